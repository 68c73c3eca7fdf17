#pragma once
// Base of the paged content screens (home and category pages, article lists, search, favourites,
// articles). It keeps three page views — the page on screen and its two neighbours, whose
// `index` values are the centre index − 1, the centre index and the centre index + 1 — and moves
// them from slot to slot as the user pages; it is the data source of its page-flip pager, shows a
// page indicator (dots or a counter), answers the orientation rules of paged screens and goes
// back only once the screen below has re-rendered its page.
//
// The class decides nothing about content: which page view belongs at which index, how many
// pages there are and what a swipe does come from the subclasses through the hooks below. It
// tests no bridge command of its own.
//
// Main thread only.

#include "media/AFKPageFlipper.h"
#include "platform/ui/Animation.h"
#include "platform/ui/GestureRecognizer.h"
#include "screens/ZVPageController.h"
#include "templates/ZVViewController.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class ZVNewsArticleView;
class ZVPageCountView;

class ZVGestureViewController : public ZVViewController,
                                public AFKPageFlipperDataSource,
                                public ZVPageControllerDelegate,
                                public platform::AnimationDelegate,
                                public platform::GestureRecognizerDelegate {
public:
    ZVGestureViewController();
    explicit ZVGestureViewController(std::string nibName);
    ~ZVGestureViewController() override;
    std::string className() const override { return "ZVGestureViewController"; }

    // Animation ids of page changes.
    static inline const std::string KZVNext = "Next";
    static inline const std::string KZVPrevious = "Previous";
    static inline const std::string KZVRandom = "Random";

    // ---- fields ----
    std::shared_ptr<ZVNewsArticleView> mCurrentArticleView;
    std::shared_ptr<ZVNewsArticleView> mNextArticleView;
    std::shared_ptr<ZVNewsArticleView> mPreviousArticleView;
    std::shared_ptr<ZVPageController> pageController;
    std::shared_ptr<ZVPageCountView> pageCounter;
    // Index of the page on screen. Page indexes are full-width integers.
    int32_t mCenterIndex = 0;
    // Target of a page-dot jump (set by the subclass before the jump).
    int32_t mSelectedIndex = 0;
    bool mCurrentArticlePageLoaded = false;
    // The mask last computed by supportedInterfaceOrientations.
    mutable unsigned supportedOrientationMask = 0;
    int64_t lastVisibleOrientation = 0;
    // Pan state of the section-menu pan.
    bool ignorePan = false;
    bool isRightPan = false;
    bool shouldOpenSectionMenu = false;
    bool shouldPan = false;

    ZVNewsArticleView* currentArticleView() const override { return mCurrentArticleView.get(); }
    ZVNewsArticleView* nextArticleView() const override { return mNextArticleView.get(); }
    ZVNewsArticleView* previousArticleView() const override { return mPreviousArticleView.get(); }
    // The container as the page-flip pager (nil before the view loads).
    AFKPageFlipper* pageFlipper() const;

    // ---- hooks of subclasses ----
    // A new page view for index centre + 1 (centre − 1), or nil at the end (start); nil here.
    virtual std::shared_ptr<ZVNewsArticleView> getNextNewsArticle() { return nullptr; }
    virtual std::shared_ptr<ZVNewsArticleView> getPreviousNewsArticle() { return nullptr; }
    long numberOfPagesForPageFlipper(AFKPageFlipper& flipper) override;
    int32_t getCenterIndex() override { return mCenterIndex; }
    int32_t currentArticleIndex() const override { return mCenterIndex; }
    // Sets the page's index, makes this screen its delegate and builds and loads the page.
    virtual void configurePageForIndex(ZVNewsArticleView& page, int64_t index);
    virtual void swipeLeft(const platform::Notification& notification);
    virtual void swipeRight(const platform::Notification& notification);
    void didFlipperReachInnerBound() override {}
    virtual void didFlipperReachOuterBound() {}
    // The horizontal pan of the screen's gesture view (ZVGestureViewController+Pan.cpp): drags
    // the side section menu open or closed by sliding the navigation view aside, or drags this
    // screen away to the previous sibling section (the next one in) and opens it on release, or
    // moves the page container with resistance when a sibling exists but may not be dragged.
    virtual void pan(platform::GestureRecognizer& recognizer);
    // Opening the sibling section a released swipe chose.
    void openPreviousSection();
    void openNextSection();
    // The root view's pan watches alongside the pages' own gestures.
    bool shouldRecognizeSimultaneously(platform::GestureRecognizer&, platform::GestureRecognizer&) override { return true; }

    // ---- page views ----
    // A new page view filling the container: native when the page's template names a registered
    // native page view, else a web page. Its index is set by configurePageForIndex.
    std::shared_ptr<ZVNewsArticleView> getNewsArticleViewForIndex(int64_t index);
    // The settings the template of the page at `index` registers, or nil.
    std::optional<platform::Json> registerSettingsForIndex(int64_t index);
    // Sets fetchJson and articlePagingEnabled from those settings; YES (with the class name) when
    // they ask for a native page view.
    bool isNativeUIEnabledForIndex(int64_t index, std::string* className);
    // The template HTML of the page at `index`, chosen by the screen's class.
    virtual std::optional<std::string> templateHTMLForIndex(int64_t index);

    // ---- slot rotation and paging ----
    virtual void validateViewWithName(const std::shared_ptr<ZVNewsArticleView>& view, const std::string& name);
    void prepareNextAndPrevView();
    void refreshNextAndPrevView();
    std::shared_ptr<platform::View> viewForPage(long index, AFKPageFlipper& flipper) override;
    std::shared_ptr<platform::View> getCurrentPage() override;
    std::shared_ptr<platform::View> getPageControlSelectedPage() override;
    void validatePageControl() override;
    // The end of a pager turn or of a named view animation.
    void animationDidStop(const std::string& animationID, bool finished, void* context) override;
    void animationDidFinishInOneShot() override;
    // 0 forwards (centre < index), 1 backwards (index < centre), 2 the page shown.
    int getFlipperDirectionOfIndex(int64_t index) const;
    void controllerDidSelectedAtIndex(ZVPageController& controller, int32_t index) override;
    // `view` is taken by value, as it may be one of the slots the rotation fills anew.
    virtual void animatNewsArticleViewForView(std::shared_ptr<ZVNewsArticleView> view, int transition,
                                              const std::string& animationID);

    // ---- page indicator ----
    void addPageControls(long count, int32_t selected);
    void addPageControlForArticlePage(long count, long selected);
    virtual void setPageControlIndex();
    void relaignPageContolViewForOrientation(int64_t orientation);

    // ---- orientation ----
    unsigned supportedInterfaceOrientations() const override;
    bool shouldAutorotateToInterfaceOrientation(platform::InterfaceOrientation orientation) const override;
    void willRotateToInterfaceOrientation(platform::InterfaceOrientation orientation, double duration) override;
    void didRotateFromInterfaceOrientation(platform::InterfaceOrientation fromOrientation) override;
    void resizeToolBars();
    // The mask of an "allowedOrientations" list: 30 both, 24 landscape, 6 portrait, 2 neither.
    static unsigned maskForAllowedOrientations(const platform::Json& allowed);
    // The mask of the app setting "orientation": 1 → 30, 2 → 6, 3 → 24, else 2.
    static unsigned maskForSupportedOrientationSetting(int setting);

    // ---- back navigation ----
    virtual void back();
    void popToPreviousPage();
    void previousPageDidRender(const platform::Notification& notification);
    void popToHomeView();
    bool isCurrentPageIsLoaded() const override;

    // ---- other ----
    void stopWebPageLoading();
    void reloadCurrentPage();
    // YES when the current page's template setting "paging" is not true.
    bool isScrollTemplate();
    void showNoFavoritesAlert();

    // ---- lifecycle ----
    // The view is a ZVGestureRecognizerView.
    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidUnload() override;

protected:
    // The page's template settings "paging" entry is "true".
    bool currentPageTemplatePages() const;
    void observeNotification(const std::string& name, std::function<void(const platform::Notification&)> callback);
    // The horizontal pager lets go of this screen and leaves the view.
    void detachHorizontalBrowser();
    // A page view the pager fills for `index` takes the slot of that index beside the centre
    // (current, next or previous); nil when it is no page view of ours.
    ZVNewsArticleView* takePagerPage(platform::View& view, long index);
    // The pager stopped on `index`: it becomes the centre, `current` the current page and the
    // pager's neighbours the next and previous ones (an empty neighbour slot is kept unless
    // `clearMissing`).
    void followPager(long index, platform::View* current, bool clearMissing);
    void stopObservingNotification(const std::string& name);
    // Runs `task` on a later main-loop turn (after `seconds`) while this screen is alive.
    void later(double seconds, std::function<void(ZVGestureViewController&)> task);
    static int64_t indexOf(const ZVNewsArticleView* page);
    // Whether the view is a direct subview of the container.
    bool containerHolds(const platform::View* view) const;
    // Whether the page view is shown by a web page (a template page, not a native view).
    static bool isWebPageView(const ZVNewsArticleView* page);
    // The dots (countType 1, at `dotsY`) or the counter of "pageCountInfo", made once.
    void addPageIndicator(const platform::Json& info, long count, long selected, double dotsY);
    // A swipe's move onto `page` (transition 1 from the right, else from the left): the slots turn
    // (validateViewWithName with `animationID`), the page joins the container below the page
    // controls, and a push transition of 0.25 s plays over the view; its end refreshes the
    // toolbars. The page is taken by value: turning the slots refills the one it came from.
    void pushPageWithTransition(std::shared_ptr<ZVNewsArticleView> page, int transition, const std::string& animationID);

private:
    std::vector<std::pair<std::string, platform::ObserverToken>> mNotificationTokens;
};
