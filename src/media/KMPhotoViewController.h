#pragma once
// The full-screen photo browser: one photo at a time on black, paged by KMScrollView with
// KMPhotoView pages, a bottom toolbar with previous and next, the position as its title ("3 of
// 12"), a "See All" button that opens the thumbnail grid, bars that a tap hides and shows, and the
// large picture of the centre photo loaded a moment after a page change.
//
// It is a base: the photo gallery (ALThumbsViewController) derives from it and overrides its hooks
// and factories (createPhotoView, createThumbsViewController, updateChrome, the scroll view's
// calls). Its model is the photo source.
//
// Main thread only. Its timers end with it.

#include "media/KMModelViewController.h"
#include "media/KMPhoto.h"
#include "media/KMPhotoView.h"
#include "media/KMScrollView.h"
#include "media/KMStyleSheet.h"
#include "media/KMThumbsViewController.h"
#include "platform/MainLoop.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/Toolbar.h"

#include <limits>
#include <memory>
#include <optional>
#include <string>

class KMPhotoViewController : public KMModelViewController,
                              public KMScrollViewDataSource,
                              public KMScrollViewDelegate,
                              public KMThumbsViewControllerDelegate {
public:
    // The toolkit's "no photo" index.
    static constexpr long kNoPhotoIndex = std::numeric_limits<long>::max();
    // Height of the toolbar upright and lying.
    static constexpr double kToolbarHeight = 44;
    static constexpr double kLandscapeToolbarHeight = 34;
    // Seconds before the centre photo's large picture is asked for after a page change, and
    // after a page animation ends.
    static constexpr double kLargeImageDelay = 0.5;
    static constexpr double kAfterAnimationDelay = 0.25;
    static constexpr double kSlideshowInterval = 5.0;
    static constexpr double kBarsFadeDuration = 0.3;
    // The activity label that covers the pager.
    static constexpr int kActivityLabelTag = 96;
    static constexpr const char* kDefaultImageURL = "bundle://Kelmora.bundle/images/photoDefault.png";
    static constexpr const char* kNextIconURL = "bundle://Kelmora.bundle/images/nextIcon.png";
    static constexpr const char* kPreviousIconURL = "bundle://Kelmora.bundle/images/previousIcon.png";
    static constexpr const char* kFullscreenDownURL = "bundle://Kelmora.bundle/images/btn_videoPlayer_fullscreen_dwn.png";
    static constexpr const char* kFullscreenUpURL = "bundle://Kelmora.bundle/images/btn_videoPlayer_fullscreen_up.png";

    KMPhotoViewController();
    explicit KMPhotoViewController(std::shared_ptr<KMPhoto> photo);
    explicit KMPhotoViewController(std::shared_ptr<KMPhotoSource> photoSource);
    ~KMPhotoViewController() override;
    std::string className() const override { return "KMPhotoViewController"; }

    // ---- model and selection ----
    const std::shared_ptr<KMPhotoSource>& photoSource() const { return _photoSource; }
    void setPhotoSource(std::shared_ptr<KMPhotoSource> photoSource);
    const std::shared_ptr<KMPhoto>& centerPhoto() const { return _centerPhoto; }
    void setCenterPhoto(std::shared_ptr<KMPhoto> photo);
    long centerPhotoIndex() const { return _centerPhotoIndex; }
    const std::optional<platform::Image>& defaultImage() const { return _defaultImage; }
    void setDefaultImage(std::optional<platform::Image> image) { _defaultImage = std::move(image); }
    const std::optional<KMStyle>& captionStyle() const { return _captionStyle; }
    void setCaptionStyle(std::optional<KMStyle> style) { _captionStyle = std::move(style); }

    void moveToPhotoAtIndex(long index, bool withDelay);
    void moveToPhoto(const std::shared_ptr<KMPhoto>& photo);

    // ---- hooks and factories ----
    virtual void didMoveToPhoto(const std::shared_ptr<KMPhoto>& /*photo*/, const std::shared_ptr<KMPhoto>& /*fromPhoto*/) {}
    virtual std::shared_ptr<KMPhotoView> createPhotoView();
    virtual std::shared_ptr<KMThumbsViewController> createThumbsViewController();
    virtual void updateChrome();
    // The photos the position counts: pages after the last photo (a subclass's own) are not photos.
    virtual long countedPhotos() const;
    virtual void showThumbnails();
    virtual void nextAction();
    virtual void previousAction();
    // Whether the browser shows its bottom toolbar; nullopt: it does not say (it shows).
    virtual std::optional<bool> needToShowBottomToolbarAnswer() const { return std::nullopt; }

    // ---- parts ----
    KMScrollView* scrollView() const { return _scrollView.get(); }
    platform::Toolbar* toolbar() const { return _toolbar.get(); }
    platform::View* innerView() const { return _innerView.get(); }
    platform::BarButtonItem* nextButton() const { return _nextButton.get(); }
    platform::BarButtonItem* previousButton() const { return _previousButton.get(); }
    KMThumbsViewController* thumbsController() const { return _thumbsController.get(); }
    const std::optional<std::string>& statusText() const { return _statusText; }
    bool isLargeImageLoadPending() const { return _loadTimer != nullptr; }
    bool isSlideshowRunning() const { return _slideshowTimer != nullptr; }

    KMPhotoView* centerPhotoView();
    KMPhotoView* statusView();
    void showProgress(double progress);
    void showStatus(const std::optional<std::string>& text);
    void showCaptions(bool show);
    // Fades the navigation bar and the toolbar in or out (0.3 s when animated).
    void showBars(bool show, bool animated);
    // The bars show: there is no navigation bar, or it is not faded out.
    bool isShowingChrome();
    void updatePhotoView();
    void updateVisiblePhotoViews();
    void resetVisiblePhotoViews();
    void loadImages();
    void startImageLoadTimer(double delay);
    void cancelImageLoadTimer();
    void moveToNextValidPhoto();
    void updateToolbarWithOrientation(platform::InterfaceOrientation orientation);
    void playAction();
    void pauseAction() override;
    void fullscreenAction(platform::BarButtonItem& sender);
    void showActivity(const std::optional<std::string>& text);
    platform::View* rotatingFooterView() const { return _toolbar.get(); }

    // ---- view controller ----
    void loadView() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void willAnimateRotationToInterfaceOrientation(platform::InterfaceOrientation orientation, double duration) override;
    bool shouldAutorotateToInterfaceOrientation(platform::InterfaceOrientation orientation) const override;
    platform::StatusBarStyle preferredStatusBarStyle() const override { return platform::StatusBarStyle::LightContent; }

    // ---- model states ----
    bool shouldLoad() override { return false; }
    bool shouldLoadMore() override { return !_centerPhoto; }
    bool canShowModel() override { return _photoSource && _photoSource->numberOfPhotos() > 0; }
    void didRefreshModel() override;
    void didLoadModel(bool firstTime) override;
    void showLoading(bool show) override;
    void showEmpty(bool show) override;
    void showError(bool show) override;
    void modelDidFinishLoad(KMModel& model) override;
    void modelDidFailLoadWithError(KMModel& model, const platform::Error& error) override;

    // ---- the scroll view ----
    long numberOfPagesInScrollView(KMScrollView& scrollView) override;
    std::shared_ptr<platform::View> scrollViewPageAtIndex(KMScrollView& scrollView, long index) override;
    platform::Size scrollViewSizeOfPageAtIndex(KMScrollView& scrollView, long index) override;
    void scrollViewDidMoveToPageAtIndex(KMScrollView& scrollView, long index) override;
    void scrollViewWillBeginDragging(KMScrollView& scrollView) override;
    void scrollViewDidEndDecelerating(KMScrollView& scrollView) override;
    bool scrollViewShouldZoom(KMScrollView& scrollView) override;
    void scrollViewDidBeginZooming(KMScrollView& scrollView) override;
    void scrollViewDidEndZooming(KMScrollView& scrollView) override;
    void scrollViewWillRotate(KMScrollView& scrollView, int toOrientation) override;
    void scrollViewDidRotate(KMScrollView& scrollView) override;
    void scrollViewTapped(KMScrollView& scrollView, const platform::Touch& touch) override;

    // ---- the thumbnail grid ----
    void thumbsViewControllerDidSelectPhoto(KMThumbsViewController& grid, const std::shared_ptr<KMPhoto>& photo) override;
    bool thumbsViewControllerShouldNavigateToPhoto(KMThumbsViewController&, const std::shared_ptr<KMPhoto>&) override {
        return false;
    }

protected:
    void showPhotoInView(const std::shared_ptr<KMPhoto>& photo, KMPhotoView& page);
    platform::NavigationBar* navigationBarOfStack() const;

    std::shared_ptr<KMPhoto> _centerPhoto;
    long _centerPhotoIndex = 0;
    std::shared_ptr<platform::View> _innerView;
    std::shared_ptr<KMScrollView> _scrollView;
    std::shared_ptr<KMPhotoView> _photoStatusView;
    std::shared_ptr<platform::Toolbar> _toolbar;
    std::shared_ptr<platform::BarButtonItem> _nextButton;
    std::shared_ptr<platform::BarButtonItem> _previousButton;
    std::shared_ptr<platform::BarButtonItem> mFullscreenButton;
    std::shared_ptr<platform::BarButtonItem> _playButton;
    std::optional<KMStyle> _captionStyle;
    std::optional<platform::Image> _defaultImage;
    std::optional<std::string> _statusText;
    std::shared_ptr<platform::Timer> _slideshowTimer;
    std::shared_ptr<platform::Timer> _loadTimer;
    bool _delayLoad = false;
    std::shared_ptr<KMThumbsViewController> _thumbsController;
    std::shared_ptr<KMPhotoSource> _photoSource;

private:
    void setUpNavigation();
    std::shared_ptr<platform::BarButtonItem> replaceToolbarItemWithTag(int tag, std::shared_ptr<platform::BarButtonItem> item);
};

// The browser's own texts ("Photo", "%d of %d", "See All", …) from the toolkit's table.
std::string KMLocalizedString(const std::string& key);
