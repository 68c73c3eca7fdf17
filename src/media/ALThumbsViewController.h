#pragma once
// The full-screen photo gallery that template pages ("http://appsurl/imageviewer") and photo
// documents open: the photo browser with what the publication adds around it — a customizer's
// look (toolbars, caption panels, pages of its own among the photos), a close button, and the
// closing that waits for the screen below to have drawn its page again.
//
// Sources by topic:
//   ALThumbsViewController.cpp             loading, chrome, pages, taps, rotation, closing
//   ALThumbsViewController+Caption.cpp     the caption template and the built-in caption area
//   ALThumbsViewController+Analytics.cpp   interstitial ads, photo events, the active-screen event
//
// The opener sets the configuration below, then pushes the gallery (or parks it while an article's
// redirect completes). The window's orientation answer tests for this class (every orientation
// while it shows).
//
// Main thread only. Its timers end with it.

#include "core/CustomizationFactoryInterface.h"
#include "media/KMPhotoViewController.h"
#include "platform/NotificationCenter.h"
#include "platform/Values.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/MailComposer.h"
#include "platform/ui/PopoverController.h"
#include "templates/ZVActiveScreenEventSource.h"
#include "templates/ZVGalleryShareSource.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class ALPhoto;
class OS_6_ShareViewController;
class PinterestClient;
namespace platform {
class ComposeSheet;
class ShareSheet;
enum class ComposeSheetResult;
}  // namespace platform

class ALThumbsViewController : public KMPhotoViewController,
                               public ZVGalleryShareSource,
                               public ZVActiveScreenEventSource {
public:
    // The marker a custom page's placeholder address holds, and that address's start.
    static constexpr const char* kCustomViewMarker = "-customview-fake-url.jpg-";
    static constexpr const char* kCustomViewURLPrefix = "http://static.zelvo.invalid/88670397-customview-fake-url.jpg-";
    // Tags: the screen marker for "http://appsurl/back", the close button, a custom page's view in
    // its photo page, the share button, the share button of the customizer's top toolbar.
    static constexpr int kScreenMarkerTag = 5005;
    static constexpr int kCloseButtonTag = 2342;
    static constexpr int kCustomPageTag = 123;
    static constexpr int kShareButtonTag = 34343;
    static constexpr int kCustomizerShareButtonTag = 1022;
    // The bottom-right square whose taps open or close the caption panel.
    static constexpr double kCaptionCornerSize = 40;

    ALThumbsViewController();
    ~ALThumbsViewController() override;
    std::string className() const override { return "ALThumbsViewController"; }

    // ---- configuration (set by the opener before the view loads) ----
    // The photos: a JSON array of gallery entries (see media/ALPhotoSource.h); null until set.
    platform::Json imagePathArray;
    void setImagePathArray(platform::Json entries) { imagePathArray = std::move(entries); }
    int centerIndex = 0;
    std::optional<std::string> albumbTitle;
    bool needToShowTopToolbar = false;
    bool needToShowBottomToolbar = false;
    bool needToShowShare = false;
    bool disableZoom = false;
    std::optional<std::string> contextJson;
    // The whole bridge URL text ("#" written "%23").
    std::optional<std::string> queryString;
    // Share data and the share popover's position.
    platform::Json shareDict;
    bool isPinterestEnabled = false;
    platform::Json galleryShareData() const override { return shareDict; }

    // ---- customizer and its views ----
    const std::shared_ptr<PhotoViewerCustomizationInterface>& customClassInstance() const { return customClassInstance_; }
    const std::vector<PhotoViewerCustomizationInterface::CustomView>& customViewsArray() const { return customViewsArray_; }
    platform::View* topToolbarView() const { return topToolbarView_.get(); }
    platform::View* bottomToolbarView() const { return bottomToolbarView_.get(); }
    platform::View* customCaptionView() const { return customCaptionView_.get(); }
    platform::Button* closeButton() const { return closeButton_.get(); }

    // ---- screen state ----
    int currentIndex() const { return mCurrentIndex; }
    bool isTapDisabled() const { return disableTap; }
    bool animationInProgress = false;
    // Closing waits for the screen below to draw its page again.
    bool isWaitingForPreviousPage() const { return previousPageWait_ != nullptr; }

    // ---- own operations ----
    // Closes the gallery (the close and back buttons, the customizer's close).
    void backButton();
    // The way back (platform/ui/WayBack.h): the close button, else the close of the customizer's
    // bars the gallery shows.
    platform::View* ownWayBackControl() override;
    bool leaveByOwnControl() override {
        backButton();
        return true;
    }
    void previousPageDidRender();
    void createCustomCloseButton();
    void unhideNavBar();
    double getToolBarHeight();
    void alignPreviousControllerWebContent();
    // Shares the photo on screen (the share button, the customizer's share button).
    void share();
    // The gallery shows no web page.
    std::optional<platform::UrlRequest> webRequest() const { return std::nullopt; }

    // ---- caption ----
    // The caption template ("{{@1}}" stands for the caption); nil until one is stored or fetched.
    std::optional<std::string> captionHtml;
    // Where the caption template comes from, as the page named it.
    std::optional<std::string> captionHtmlUrl;
    // The stored template's file in the cache's templates folder (one for all galleries).
    static constexpr const char* kCaptionTemplateFileName = "photoCaptionName";
    // The longest the template's fetch may wait, and the most bytes it may take.
    static constexpr double kCaptionTemplateTimeout = 3.0;
    static constexpr long long kCaptionTemplateMaximumBytes = 256 * 1024;
    // Takes the stored template as `captionHtml`. Without one, and online, fetches `url` (http or
    // https) on a worker: a 200 answer with a UTF-8 body is stored and becomes `captionHtml` on
    // the main thread, where the next chrome update uses it; anything else changes nothing. Called
    // by the opener right after it makes the gallery. `timeout` is for tests.
    void downloadCaptionHTML(const std::string& url, double timeout = kCaptionTemplateTimeout);
    // The stored template, or nil (an empty file counts as none).
    std::optional<std::string> getStoredCaptionHtml() const;
    // The built-in caption area, used when the customizer makes no caption panels: a translucent
    // strip above the bottom toolbar holding the album title, the photo's image title and its
    // caption. Made on first need, removed when a photo has none of the three texts.
    std::shared_ptr<platform::View> descriptionView;
    std::shared_ptr<platform::Label> titleCaptionLabel;
    std::shared_ptr<platform::Label> imageTitleLabel;
    std::shared_ptr<platform::Label> descriptionCaptionLabel;
    // Never made; kept for customizers that look for them.
    std::shared_ptr<platform::View> headerView;
    std::shared_ptr<platform::Label> indexLabel;
    std::shared_ptr<platform::Label> authorLabel;
    void createCaptionView();
    // The strip and its labels back at the frames createCaptionView gives them.
    void resetDescriptionViewFrames();
    // Fills the strip with the texts of the photo at `index` and stacks the labels that have text.
    void resetCaptionViewAttributesForIndex(int index);
    // Height of `text` in the caption's font wrapped at words within `width`: at most 1200, at
    // least 60 points.
    double getHeightForString(const std::string& text, double width) const;
    void hideBottomCaptionView(bool hide);
    // Whether the photo on screen has neither caption nor title.
    bool isDesciptionEmpty() const;

    // ---- ads and analytics ----
    // Photo changes counted since the gallery loaded or since the last ad decision.
    int mSwipeCount = 0;
    // An ad has been presented from this gallery: the regular interval applies from then on.
    bool didDisplayAdFirstTime = false;
    // Start stamp of the photo on screen, and of the current visit (nil after the close event).
    std::optional<std::string> startTimeString;
    std::optional<std::string> albumSessionStartTime;
    bool isCloseButtonTapped = false;
    // The highest page index reached during the visit.
    int64_t maxImageIndexViewed = 0;
    // Asks for an interstitial when the photo changes have reached the interval.
    void requestForAds();
    void refreshGalleryAds();
    // Told by the interstitial when it closes.
    void willDismissTheAds();
    // The photo event of a photo: the common analytics parameters with its times, titles and the
    // article the gallery was opened from. Main thread.
    platform::Json createPhotoEventDict(const std::shared_ptr<ALPhoto>& photo);
    // Sends the photo event of a photo (and, while closing, the close event): gathered here, on
    // the main thread, and handed to the analytics sender on a worker.
    void sendPhotoAnalytics(const std::shared_ptr<ALPhoto>& photo);
    // The photo on screen, or nil.
    std::shared_ptr<ALPhoto> getPhotoInfo() const;
    // "ZelvoPhotoDisplay" with the photo event of the photo on screen.
    std::optional<ZVScreenAnalyticsEvent> activeScreenEvent() override;

    // ---- overrides of the browser ----
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void updateChrome() override;
    long countedPhotos() const override;
    void showThumbnails() override;
    void didMoveToPhoto(const std::shared_ptr<KMPhoto>& photo, const std::shared_ptr<KMPhoto>& fromPhoto) override;
    // The gallery says whether the browser's toolbar shows: a picture document's gallery has none.
    std::optional<bool> needToShowBottomToolbarAnswer() const override { return needToShowBottomToolbar; }
    std::shared_ptr<platform::View> scrollViewPageAtIndex(KMScrollView& scrollView, long index) override;
    void scrollViewDidMoveToPageAtIndex(KMScrollView& scrollView, long index) override;
    void scrollViewTapped(KMScrollView& scrollView, const platform::Touch& touch) override;
    bool scrollViewShouldAutorotateToInterfaceOrientation(KMScrollView& scrollView, int orientation) override;
    void willRotateToInterfaceOrientation(platform::InterfaceOrientation orientation, double duration) override;
    void didRotateFromInterfaceOrientation(platform::InterfaceOrientation fromOrientation) override;
    bool shouldAutorotateToInterfaceOrientation(platform::InterfaceOrientation) const override { return true; }
    bool shouldAutorotate() const override { return true; }
    unsigned supportedInterfaceOrientations() const override;
    bool shouldAutomaticallyForwardRotationMethods() const override { return true; }

    // ---- sharing ----
    // The photo on screen goes out through the share sheet, or through the app's own share panel
    // (mail, Twitter, Facebook, Pinterest) when the app setting "enableIOS7Share" is "false". Its
    // texts come from the page's values (`queryString`) or from `contextJson`'s "share" object;
    // links carry the channel word and a GUID made for each share, and are shortened on a worker
    // when they ask for it. Each finished share is reported through the screen below.
    //
    // The share button (tag 34343), when sharing is on: the navigation item's right item.
    void createShareButton();
    // The share data from the context JSON.
    void shareCustom();
    // The page's share values of a bridge URL (or of a bare query) into `valuesDict`.
    void getValuesForKeysFromRequest(const std::string& url);
    // The tracked link of this share (the GUID in `valuesDict`); shortened only off the main thread.
    std::string appendMediumInUrl(const std::string& link, const std::string& medium);
    // The same for a GUID: the channel word ("unknown" when empty) and the GUID appended; a link
    // with "shortenURL=true" is shortened (a worker's call; the long link when no short one comes).
    static std::string appendMediumInUrl(const std::string& link, const std::string& medium, const std::string& guid);
    // The share panel or the share sheet.
    void displayActivityView();
    // The share panel's buttons: 0 Facebook, 1 Twitter, 2 mail (the start time is not used).
    void shareDataForType(int64_t type, const std::string& startTime);
    void pinIt();
    void dissmissShareController();
    // The compose sheet of Facebook (0) or Twitter (any other type).
    void shareContentOfType(int64_t type);
    void displayMailComposerInIos6();
    void presentMailComposerControllerAnimated(std::shared_ptr<platform::MailComposer> composer, bool animated);
    void presentControllerAnimated(std::shared_ptr<platform::ComposeSheet> sheet, bool animated);
    void mailComposeController(platform::MailComposer& composer, platform::MailComposeResult result,
                               const std::optional<platform::Error>& error);
    // The share sheet's end: the chosen target's event and the details it misses.
    void shareSheetDidFinish(const std::string& activityType, bool completed);
    // "sharePopNotification": a provider is at work (any thread).
    void receiveShareNotification();
    void addOverLayer();
    void popoverControllerDidDismissPopover(platform::PopoverController& popover);
    // After a caption re-layout: a share popover that shows opens again where it belongs.
    void resetShareButtonFrame();
    // The channel word of a share-sheet target ("Others" for any target not named).
    static std::string channelForActivityType(const std::string& activityType);
    // The twelve page keys that share values may come in.
    static const std::vector<std::string> keysArray;

    std::shared_ptr<PinterestClient> pinterest;
    std::shared_ptr<OS_6_ShareViewController> iPhoneShareViewController;
    std::shared_ptr<platform::PopoverController> iPadSharePopOver;
    std::shared_ptr<platform::ShareSheet> activityVC;
    std::shared_ptr<platform::MailComposer> mailComposer;
    std::shared_ptr<platform::ComposeSheet> composeSheet;
    // The page's share values of the last share, with its "ZelvoShareGUID".
    platform::Json valuesDict = platform::Json::object();

private:
    class ShareDelegate;
    void composeSheetDidFinish(int64_t type, platform::ComposeSheetResult result);
    // The tracked links of a share are in (on the main thread): the targets show.
    void shareLinksDidArrive(uint64_t share, const std::vector<std::pair<std::string, std::string>>& links);
    void sendShareEvent(const std::string& channel);
    // Closes the tablet's share popover when it shows; answers whether it did.
    bool dismissSharePopoverIfVisible();
    void startObservingSharePop();
    void stopObservingSharePop();
    std::shared_ptr<ShareDelegate> shareDelegate_;
    std::optional<platform::ObserverToken> sharePopToken_;
    std::shared_ptr<platform::View> shareOverlay_;
    // Counts the shares begun; the links of an earlier share that come in late are dropped.
    uint64_t shareCount_ = 0;
    // ---- end of sharing ----

private:
    bool answers(PhotoViewerCustomizationInterface::Operation operation) const;
    void insertCustomPages();
    void endPreviousPageWait();
    void popGallery();
    // The screen under the gallery on its navigation stack, or nil.
    std::shared_ptr<platform::ViewController> screenBelow() const;
    // The entry at the photo position, or null.
    platform::Json entryAt(long index) const;
    // The interval of photo changes between two interstitials; nil without interstitial settings.
    std::optional<long long> adInterval() const;
    // The close event built from the photo event of the photo on screen.
    platform::Json createCloseEventDict(const platform::Json& photoEvent, const std::shared_ptr<ALPhoto>& photo) const;
    // The photo on screen's caption-area texts: album title, image title, caption.
    void captionTextsForIndex(int index, std::string& title, std::string& imageTitle, std::string& caption) const;

    std::shared_ptr<PhotoViewerCustomizationInterface> customClassInstance_;
    std::vector<PhotoViewerCustomizationInterface::CustomView> customViewsArray_;
    std::shared_ptr<platform::View> topToolbarView_;
    std::shared_ptr<platform::View> bottomToolbarView_;
    std::shared_ptr<platform::View> customCaptionView_;
    std::shared_ptr<platform::Button> closeButton_;
    int mCurrentIndex = 0;
    bool disableTap = false;
    // While viewDidLoad sets the photo source and the opening photo: those moves are the first
    // display, not changes.
    bool settingUpPhotos_ = false;
    // Photo changes since the gallery loaded; the opening photo is none.
    int photoChanges_ = 0;
    // The wait for the screen below: its page's render, or the time limit.
    std::shared_ptr<platform::Timer> previousPageWait_;
    std::optional<platform::ObserverToken> previousPageToken_;
    std::weak_ptr<platform::ViewController> previousPageScreen_;
    bool redirectCleared_ = false;
};
