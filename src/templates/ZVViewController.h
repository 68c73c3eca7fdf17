#pragma once
// Base of every template screen: a full-screen screen whose content is one or more template pages
// (web views filled with JSON). It is the delegate of its web views and answers their bridge
// commands, opens and closes screens on the application's navigation controller, shows the
// activity and refresh overlays, and keeps the screen-level state that navigation, page loading,
// toolbars, popovers, media, sharing, favourites and downloads need.
//
// Screens have no initialiser of their own: the creator gets a screen of the kind it needs from
// the screen factory (`makeScreenOfKind`, which gives it the interface file of its class), sets
// `webRequest`, the delegate, the parameters, `isDelayLoadingEnabled` and its content, then asks
// for `view()`, which loads the view and starts the page load. A screen is pushed only when its
// page reports "http://appsurl/finished" (or its load timer expires).
//
// The methods are spread over sources by topic:
//   ZVViewController.cpp               the class itself: state, view lifecycle, rotation, banner,
//                                      toolbar settings, status-bar tap, app-list return
//   ZVViewController+Navigation.cpp    pushing, going back, transitions, sections popover,
//                                      search page, modal general page
//   ZVViewController+PageLoading.cpp   opening the home and article-list screens, page reports,
//                                      load time-outs, failures, activity wheel, refresh overlays,
//                                      look-ups in the content model
//   ZVViewController+Router.cpp        the bridge router
//   ZVViewController+DataRequests.cpp  article and category data that pages ask for, the
//                                      downloads behind them, the category file merge at launch
//   ZVViewController+RouterCommands.cpp what the router's own commands ask of the screen: prompt
//                                      answers, the mail composer, store links, page loads by kind
//   ZVViewController+IssueCommands.cpp  the download, delete and refresh commands of pages
//
// Optional operations of subclasses (asked with a "responds to" test on the platform) are virtual
// here with a default that does what "does not respond" means: nothing, or NO. What differs
// between kinds of screen is asked of the screen (its kind and capability queries), never of its
// class.
//
// Main thread only, except where an operation says otherwise.

#include "engagement/OS_6_ShareViewController.h"
#include "networking/ZVOperation.h"
#include "platform/Error.h"
#include "platform/NotificationCenter.h"
#include "platform/UrlRequest.h"
#include "platform/Values.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/EventEditViewController.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/ImagePicker.h"
#include "platform/ui/PageScript.h"
#include "platform/ui/MailComposer.h"
#include "platform/ui/PopoverController.h"
#include "platform/ui/ViewController.h"
#include "templates/NDHTMLtoPDFDelegate.h"
#include "templates/ZVActiveScreenEventSource.h"
#include "core/ZVBridgeCommandUrl.h"
#include "platform/ui/WebView.h"
#include "templates/ZVPDFScreen.h"
#include "templates/ZVPostingScreens.h"
#include "templates/ZVScreenKind.h"

#include <atomic>
#include <functional>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace platform {
class ComposeSheet;
class Image;
class ImageView;
class Label;
class PrintInteractionController;
class ProgressView;
class ShareSheet;
class StoreProductPage;
class Timer;
class View;
}  // namespace platform

class ESHorizontalBrowserView;
class NDHTMLtoPDF;
class PinterestClient;
class ALThumbsViewController;
class YouTubeTestController;
class ZVCategoryDownloadManager;
class ZVCustomPopover;
class ZVCustomWebPage;
class ZVEventEditViewController;
class ZVMoviePlayerView;
class ZVNewsArticleView;
class ZVPopoverController;
class ZVSectionsPage;
class ZVVideoPlayer;
class ZVViewController;

// Answered by an opener that shows the screen it made as a settings popover: told once the
// screen's first page has rendered, in place of the push an opener is told of otherwise.
class ZVSettingsPageLoadDelegate {
public:
    virtual ~ZVSettingsPageLoadDelegate() = default;
    virtual void settingsPageDidFinishLoadWithController(ZVViewController* screen) = 0;
};

class ZVViewController : public platform::ViewController,
                         public platform::WebViewDelegate,
                         public platform::AlertViewDelegate,
                         public ZVOperationDelegate,
                         public platform::MailComposerDelegate,
                         public platform::ImagePickerControllerDelegate,
                         public NDHTMLtoPDFDelegate,
                         public ZVPDFViewControllerDelegate,
                         public ZVSettingsPageLoadDelegate,
                         public ZVPostingDelegate,
                         public ZVActiveScreenEventSource,
                         public OS_6_ShareViewDelegate,
                         public platform::PopoverControllerDelegate {
public:
    ZVViewController();
    explicit ZVViewController(std::string nibName);
    ~ZVViewController() override;

    std::string className() const override { return "ZVViewController"; }

    // The screen as a shared pointer (screens always live in one: the stack holds them).
    std::shared_ptr<ZVViewController> sharedScreen();

    // ==== Fields and properties ==================================================================
    // Plain properties are public members named after the property; properties that subclasses
    // override are virtual accessors.

    // ---- Page, request and page context ----
    // The screen's main web view, for screens with one page; its delegate is the screen.
    std::shared_ptr<platform::WebView> webView;
    // The screen's own template web page where a subclass keeps one.
    std::shared_ptr<ZVCustomWebPage> myWebView;
    // The page URL that the screen shows; set by whoever creates the screen, before its view loads.
    virtual std::optional<platform::UrlRequest> webRequest() const { return mWebRequest; }
    virtual void setWebRequest(const platform::UrlRequest& request) { mWebRequest = request; }
    virtual void resetWebRequest() { mWebRequest.reset(); }
    // Kept while an interstitial ad is shown, loaded when the ad is dismissed.
    std::optional<platform::UrlRequest> backUpWebRequest;
    // Article-page request that waits until the category-loading box is removed.
    std::optional<platform::UrlRequest> redirectionUrlRequest;
    // URL to open once a preload finishes.
    std::string redirectionURLAfterPreload;
    // Request and web view of a command that waits for the user's answer to a confirmation alert.
    platform::Json backUpRequestInfo;
    // The script the kept request's page gets on the alert's cancel (keepBackUpRequest).
    std::optional<platform::PageScript> mBackUpCallbackScript;
    // The web view (page or toolbar) that sent the bridge command being answered (not retained).
    platform::WebView* callingWebView() const;
    void setCallingWebView(platform::WebView* webView);
    // Web view and callback name of an open prompt alert.
    std::shared_ptr<platform::WebView> promptAlertTriggeredWebview;
    std::string promptTriggeredCallBack;
    // JSON context handed over with a photo-gallery command.
    std::string contextJson;
    // The query parameters of `webRequest`, substituted into the page's parameter placeholders.
    platform::Json parameterDict = platform::Json::object();
    // Template name chosen for the screen's page.
    std::string templateName;
    // Category and template information handed to a screen opened from a toolbar context.
    platform::Json categoryIdInfo;
    // The toolbar context string last read from the toolbar page.
    std::string toolBarContext;
    // Item id of the article that a posting command concerns.
    std::string articleitemId;
    // Page callback name of the pending "getjson/articles/" command, and whether it is pending.
    std::string getJsonCallBackMethod;
    bool isGetJSONArticlesReq = false;
    // The screen's article array (the paged list screens override the accessors).
    virtual platform::Json articlesDataSource() const { return mArticlesDataSource; }
    virtual void setArticlesDataSource(platform::Json articles) { mArticlesDataSource = std::move(articles); }
    // The screen fetches its page data after it is created.
    std::atomic<bool> fetchJson{false};
    // Article pages opened from the screen may be paged.
    bool articlePagingEnabled = false;

    // ---- Screens and controllers that this screen creates or presents ----
    // The child screen being loaded, by its kind (ZVScreenKind): home, article list, article,
    // favourites and search.
    std::shared_ptr<ZVViewController> homeController;
    std::shared_ptr<ZVViewController> articlesController;
    std::shared_ptr<ZVViewController> articleController;
    std::shared_ptr<ZVViewController> favController;
    std::shared_ptr<ZVViewController> searchController;
    std::shared_ptr<platform::NavigationController> settingsController;
    // The shared sections screen (of kind Sections) shown in the sections popover.
    std::shared_ptr<ZVViewController> sectionViewController;
    // The screen from which this one was pushed with a slide transition (not retained).
    ZVViewController* previousController() const;
    void setPreviousController(ZVViewController* controller);
    // Accessor only (not retained).
    ZVViewController* nextController() const;
    void setNextController(ZVViewController* controller);
    // View that holds the page views of paged screens.
    std::shared_ptr<platform::View> containerView;
    // Horizontal article pager of paged screens.
    std::shared_ptr<ESHorizontalBrowserView> mHorizontalBrowserView;

    // ---- Toolbars, popovers and overlays ----
    std::shared_ptr<ZVCustomWebPage> toolBarWebView;
    std::shared_ptr<ZVCustomWebPage> bottomToolBarWebView;
    std::shared_ptr<ZVPopoverController> popOverController;
    std::shared_ptr<ZVCustomPopover> customPopOverController;
    std::shared_ptr<platform::PopoverController> sectionsPopover;
    bool isPopOverVisible = false;
    platform::Rect mPoPOverRect;
    int32_t mArrowDirection = 0;
    bool iSNeedToDisplayAsPoPover = false;
    // The updating-content box (tag 5908) and its label.
    std::shared_ptr<platform::View> reloadView;
    std::shared_ptr<platform::Label> downloadProgress;
    // Download progress bar; while it is a subview, no activity wheel is added.
    std::shared_ptr<platform::ProgressView> progressView;
    // The category-loading box.
    std::shared_ptr<platform::View> loadingView;
    // The native search field.
    std::shared_ptr<platform::ImageView> searchBar;
    std::shared_ptr<platform::View> searchField;
    std::shared_ptr<platform::View> clearButton;
    // The share sheet being shown.
    std::shared_ptr<platform::ShareSheet> activityVC;

    // ---- Media, sharing and documents ----
    std::shared_ptr<ZVMoviePlayerView> moviePlayerView;
    // The embedded video-site players over the page.
    std::vector<std::shared_ptr<platform::View>> youTubePlayers;
    std::shared_ptr<platform::View> youTubeOverlayView;
    std::shared_ptr<YouTubeTestController> youTubeController;
    std::shared_ptr<ZVVideoPlayer> videoPlayer;
    std::string videoUrl;
    std::string startVideoTime() const;
    void setStartVideoTime(std::string value);
    // Share data of one share command; the in-app browser overrides the accessors.
    virtual platform::Json shareDict() const { return mShareDict; }
    virtual void setShareDict(platform::Json value) { mShareDict = std::move(value); }
    std::shared_ptr<OS_6_ShareViewController> iPhoneShareViewController;
    std::shared_ptr<platform::PopoverController> iPadSharePopOver;
    // Pin client (not retained by the platform; kept here for the screen's life).
    std::shared_ptr<PinterestClient> pinterest;
    std::string twitterText;
    // The text of the last post the page did not take, offered again by the next posting screen
    // (the shout's or the tweet's) and feed screen; cleared once the page posts one.
    std::string mUnpostedText;
    std::string mUnpostedFeedText;
    std::string mailRecipient;
    bool mPostToFBAlert = false;
    std::shared_ptr<ZVEventEditViewController> eventEditor;
    // ---- calendar ----
    // Events a page adds to the calendar (ZVViewController+Calendar.cpp): the dates are checked,
    // the shared event store is asked for access (its answer comes off the main thread) and the
    // editor is shown; when it completes the page hears whether the event was saved. A page whose
    // dates are missing or whose calendar refuses access is answered false, as a cancel is.
    void createEvent(const std::string& title, std::optional<double> start, std::optional<double> end,
                     const std::optional<std::string>& callBack, const std::optional<std::string>& msg);
    // Shows the editor over the screen.
    void loadEventAdderController(const std::shared_ptr<ZVEventEditViewController>& editor);
    // An alert with info's "title" and "msg" and one localized "Ok" button, told to no one.
    void showAlertWithInfo(const platform::Json& info);
    // The editor's delegate call (the screen hears it through `calendarEditDelegate`).
    void eventEditViewController(platform::EventEditViewController& editor, platform::EventEditViewAction action);
    // Appends a saved event's identifier to the user default "calendarEntries".
    static void saveCalendarEventIdentifier(const std::string& identifier);
    class CalendarEditDelegate;
    std::shared_ptr<CalendarEditDelegate> calendarEditDelegate;
    // ---- end of calendar ----
    platform::Json pDFDictionary;
    // The page-to-PDF converter this screen keeps until it has reported.
    std::shared_ptr<NDHTMLtoPDF> PDFCreator;
    void setPDFCreator(std::shared_ptr<NDHTMLtoPDF> creator) { PDFCreator = std::move(creator); }
    // The converter's reports: the loading overlay goes and the converter is let go; a written
    // PDF opens in the PDF screen, pushed over this one, with the PDF dictionary filled for it.
    void HTMLtoPDFDidSucceed(NDHTMLtoPDF& converter) override;
    void HTMLtoPDFDidFail(NDHTMLtoPDF& converter) override;
    // Removes the loading overlay (tag 988) from the navigation controller's view.
    void removeLoading();
    // The PDF screen this screen opened (its view anchors the print panel), while it shows.
    std::shared_ptr<platform::ViewController> pdfViewController;
    // The print controller of the PDF's print panel, once one was shown.
    std::shared_ptr<platform::PrintInteractionController> printInteraction;
    // The PDF file the PDF screen shows ("" before one opened).
    const std::string& pdfFilePath() const { return mPDFFilePath; }
    // The PDF screen's buttons (ZVPDFViewControllerDelegate) and the PDF share panel's.
    void displayPDFActivityView() override;
    void closePDF() override;
    // Prints the PDF when "print" is "true": the print panel, anchored in the PDF screen on tablets.
    void previewPressed() override;
    // Mails the PDF: attached as "<name>.pdf", subject "emailSubj", HTML body "emailBody".
    void emailPressed() override;
    // ---- mail ----
    // The article e-mail ("http://appsurl/email", the no-connection alert's retry): the composer
    // when the internet is available, else the no-connection alert (tag 3).
    void sendEmail();
    // The article e-mail: subject, source link and body as the current page answers them, to
    // `mailRecipient` when one is set (then cleared); the no-mail-account alert when no mail can be
    // kept.
    void displayMailComposer();
    // The support mail: "logs.txt" attached, offered while "send_mail" is set (one at a time
    // however many screens appear).
    void displayMailComposerSheet();
    // The e-mail of the share data: its message, its link (shortened when it asks for it) and its
    // picture, fetched behind the loading veil.
    void displayMailComposerInIos6();
    // Removes the loading veil and shows the composer.
    void presentMailComposerControllerAnimated(std::shared_ptr<platform::MailComposer> composer, bool animated);
    // The Facebook (0) or Twitter (1) compose sheet for the share data.
    void shareContentOfType(int64_t type);
    // Removes the loading veil and shows the sheet.
    void presentControllerAnimated(std::shared_ptr<platform::ComposeSheet> sheet, bool animated);
    // What becomes of every composer whose delegate is this screen: a cancel clears "send_mail"; a
    // sent support mail clears it, any other sent mail is an "Email" share of the article; a
    // message that could not be kept is told to the user.
    void mailComposeController(platform::MailComposer& composer, platform::MailComposeResult result,
                               const std::optional<platform::Error>& error);
    // The body of the share-data e-mail: the message and a new line, then the link; a link that asks
    // for a short one ("shortenURL=true") is `shortLink` (the link without the marker when no short
    // one came) and also takes the place of every "[[sharelink]]".
    static std::string shareMailBody(const std::optional<std::string>& message, const std::optional<std::string>& link,
                                     const std::optional<std::string>& shortLink);
    // The text of a compose sheet: Twitter's is cut to 117 characters, then to one less than the
    // room that 160 leaves beside the picture address and the link, when that room is at least 1.
    static std::string composeSheetText(int64_t type, std::string text, const std::string& link,
                                        const std::optional<std::string>& imageAddress);
    // The compose sheet the screen shows, until it finishes.
    std::shared_ptr<platform::ComposeSheet> composeSheet;
    // The loading veil (tag 19911) over the navigation controller's view while a picture is fetched.
    void showLoadingVeil();
    void removeLoadingVeil();
    std::string startDocumentViewerTime() const;
    void setStartDocumentViewerTime(std::string value);
    std::string cameraCaptureCallBack;

    // ---- Downloads and refresh ----
    std::string downloadCallBack;
    std::string downloadProgressUpdateCallback;
    std::string downloadCategoryId;
    // The home screen overrides these accessors.
    virtual std::vector<std::shared_ptr<ZVCategoryDownloadManager>> catDownloadManagerArray() const;
    virtual void setCatDownloadManagerArray(std::vector<std::shared_ptr<ZVCategoryDownloadManager>> value);
    platform::Json catDownloaded = platform::Json::array();
    std::optional<platform::UrlRequest> categoryURL;
    bool isIssueDownload = false;
    bool preloadImages = false;

    // ---- Flags and screen state ----
    // A screen that this screen created is still loading its page; the activity wheel may be
    // shown only while it is set.
    bool stillLoading = false;
    // The screen was created to load its page before it is pushed; its page gets a load timer.
    bool isDelayLoadingEnabled = false;
    bool isControllerCreated = false;
    bool isFirstPage = false;
    bool isPreviousPageLoading = false;
    // The screen's page has reported that it finished.
    bool isDoneRendering = false;
    // A push or pop transition of this screen is running.
    bool animationInProgress = false;
    bool needPopAnimation = false;
    // The screen must reload its page before it is shown again (its view was unloaded); the
    // favourites screen overrides the getter.
    virtual bool shouldControllerLoadAgain() const { return mShouldControllerLoadAgain; }
    void setShouldControllerLoadAgain(bool value) { mShouldControllerLoadAgain = value; }
    bool shouldSendArticleAnalytics = false;
    std::atomic<bool> isOriginatedFromSection{false};
    bool mIsLazyLoadingTheNextPage = false;
    bool mISNextPageGetRendered = false;
    bool mISNeedToPushNextPageForTransition = false;
    bool mIsIncrementalFetching = false;
    bool mIsParentController = false;
    // While set, the screen refuses to rotate.
    bool isOrientationLockedTemporarily = false;
    int64_t currentOrientation = 0;
    int64_t lastInterfaceOrientation = 0;
    platform::Point location;
    int64_t repeatCount = 0;
    bool isVideoRedirect = false;
    bool mIsAdsNeedTODisplayed = false;
    bool didInterstitialAdPresented = false;
    bool isAdNowGetDismissed = false;
    // The article screen overrides these accessors.
    virtual bool didDisplayAdFirstTime() const { return mDidDisplayAdFirstTime; }
    virtual void setDidDisplayAdFirstTime(bool value) { mDidDisplayAdFirstTime = value; }
    int32_t requestType = 0;
    std::string startUPTime() const;
    void setStartUPTime(std::string value);
    std::string startTimeString() const;
    void setStartTimeString(std::string value);

    // ---- Accessors with no other use ----
    std::optional<platform::UrlRequest> catRequest;
    int64_t zoomOrientation = 0;
    bool isNeedToRefreshSettings = false;
    bool shouldEvaluateJavascript = false;
    std::shared_ptr<platform::Timer> loadingTimer;
    std::string documentViewerUrl;
    std::string moreOfferURL;
    std::shared_ptr<platform::ViewController> sectionsController;
    std::string startSessionTime;
    std::shared_ptr<platform::AlertView> customAlertView;

    // Process-wide: set while the banner ad is laid out at its place.
    static bool bannerShrinkFlag();
    static void setBannerShrinkFlag(bool on);

    // ==== Screen kind and capabilities ===========================================================
    // What the base screen and the shell ask of a screen instead of its class. Each concrete
    // screen answers its own; the defaults are those of a plain template screen.
    virtual ZVScreenKind screenKind() const { return ZVScreenKind::Template; }
    // Pushing the screen cuts the stack to its first screen (the list screens: home, article
    // lists, favourites, search).
    virtual bool clearsStackOnPush() const { return false; }
    // Going back to the screen after it lost its view loads its request again (favourites).
    virtual bool reloadsRequestWhenReturnedTo() const { return false; }
    // The current page's template settings hide or show the toolbars when the screen appears
    // (not on the splash screens).
    virtual bool followsPageToolbarSettings() const { return true; }
    // The banner ad is laid out again when the screen rotates (not in the in-app browser and the
    // sign-in page).
    virtual bool adjustsBannerOnRotation() const { return true; }
    // A screen that lists a category's articles keeps the category id and the list URL; others
    // keep nothing.
    virtual void setListedCategory(const std::string& /*categoryId*/, const std::string& /*urlString*/) {}
    // Links of the screen's page open in a new screen (kept by the general screen, which shows
    // one page modally; others ignore it).
    virtual void setOpenLinkInNewVC(bool /*open*/) {}
    // The screen's event as the app leaves the foreground (ZVActiveScreenEventSource); a plain
    // template screen has none.
    std::optional<ZVScreenAnalyticsEvent> activeScreenEvent() override { return std::nullopt; }

    // ==== Hooks of subclasses ====================================================================
    // The position of the page now shown in the screen's list; 0 in the base (the paged screens
    // override).
    virtual int32_t currentArticleIndex() const { return 0; }
    // The page view now shown and its neighbours; nil in the base (the paged screens override).
    virtual ZVNewsArticleView* currentArticleView() const { return nullptr; }
    virtual ZVNewsArticleView* nextArticleView() const { return nullptr; }
    virtual ZVNewsArticleView* previousArticleView() const { return nullptr; }
    // The web view of the current page (`newsArticleListPage` of `currentArticleView`), or nil.
    // Every script that the screen runs in its current page goes there.
    virtual platform::WebView* currentPageWebView() const;
    // The way back (platform/ui/WayBack.h): a pushed template screen's is its page's back link;
    // it leaves as the page's "back" command does, asking nothing of the page.
    platform::View* ownWayBackControl() override;
    bool leaveByOwnControl() override;
    // The screen that opened this one and is told when its page reports; nil in the base. Screens
    // that have one override both (the setter of the base keeps nothing).
    virtual ZVViewController* delegate() const { return nullptr; }
    virtual void setDelegate(ZVViewController* /*delegate*/) {}
    // Runs `report` on `opener`, the screen a prepared screen reports to, holding the opener until
    // it returns: what the opener then does (a push, a pop, a new stack) may take it off the stack,
    // which may have held its last reference. Every report of a screen to its opener goes here, as
    // every page command goes through shouldStartLoad and every notification through observe(),
    // which hold their screen the same way.
    static void tellOpener(ZVViewController* opener, const std::function<void(ZVViewController&)>& report);
    // Whether the page at an index holds an ad (answered by the screens that show ads).
    virtual bool isAdIndex(int32_t /*index*/) const { return false; }
    virtual void resetMemberVariable() {}
    // The page is shown again (after a pop, a closed player, popover or menu): "_callback(-2)",
    // with the parameters kept for it (ZVViewController+UrlLoading.cpp).
    virtual void callJSForWebViewContentAlignMent();
    // Opens what a page link points to; the base has no list of its own to open it from.
    virtual void loadArticlePageForRequest(const std::optional<platform::UrlRequest>& request);
    virtual bool needPushNewControllerAfterRotatotion() const { return false; }
    virtual void replaceArticleImages(const platform::Json& /*images*/) {}
    virtual void callJSForDownloadFinished(const std::string& /*callback*/, bool /*status*/) {}
    virtual bool Article_HardCode(const platform::Json& /*article*/, const std::string& /*categoryId*/) { return false; }
    // A home screen opened for a category page takes its template, kind and category; others
    // ignore it.
    virtual void setOpenedCategory(const std::optional<std::string>& /*templateName*/, bool /*subCategoryPage*/,
                                   const std::optional<std::string>& /*categoryId*/) {}
    // An article screen takes the article it opens on and the list the article belongs to; others
    // ignore it.
    virtual void setOpenedArticle(const std::optional<std::string>& /*itemId*/, const std::string& /*articlesId*/) {}
    // An article-list screen takes the template settings of its first page; others ignore it.
    virtual void setFirstPageTemplate(const std::optional<std::string>& /*templateName*/,
                                      const std::optional<platform::Json>& /*settings*/) {}
    // Whether the screen already shows the list of the request.
    virtual bool isPageRenderedForRequest(const platform::UrlRequest& /*request*/) const { return false; }
    // The current page of a paged screen has loaded (asked of the home screen by loadCategoryPage).
    virtual bool isCurrentPageIsLoaded() const { return isDoneRendering; }
    // Stops loading of the current, next and previous pages and destroys their load timers.
    virtual void stopLoadingController();
    virtual void setParameterForWebRequest(const std::optional<platform::UrlRequest>& request);

    // ==== Base template screen (ZVViewController.cpp) ============================================
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void viewDidUnload() override;
    // Subclasses refresh; the base only logs.
    virtual void appEnteredForeGround(const platform::Notification& notification);
    // Pending deep-link refresh of the home page.
    virtual void refreshApp();
    // Enables touches on the toolbar pages and the screen's view.
    void enableUserInteraction();
    void willRotateToInterfaceOrientation(platform::InterfaceOrientation orientation, double duration) override;
    void didRotateFromInterfaceOrientation(platform::InterfaceOrientation fromOrientation) override;
    // Runs "oTmpl.resetView(0)" (portrait) or "oTmpl.resetView(90)" (landscape) in the current page.
    void adjustViewsForOrientation(int64_t orientation);
    virtual void orientationChanged();
    bool shouldAutorotate() const override;
    void showBannerAd();
    void hideBannerAd();
    void AdsGetSucess(const platform::Notification& notification);
    void adjustBannerViewPosition(int64_t orientation);
    // Whether this screen shows the banner ad (`mIsAdsNeedTODisplayed`).
    bool screenShowsBanner() const { return mIsAdsNeedTODisplayed; }
    // Hides or shows the toolbars by the current page's template settings.
    void showToolBarsBasedOnTemplateSetting();
    // Whether a pan may open the section menu.
    bool shouldShowSectionOnPan();
    void receiveShareNotification();
    void addOverLayer();

    // ---- Sharing (ZVViewController+Share.cpp, +ShareEvent.cpp) ----
    // The share command's target: 0 the share sheet, 1 Facebook, 2 Twitter, 3 e-mail.
    void share(int64_t target);
    // The share panel's buttons: 0 Facebook, 1 Twitter, 2 e-mail.
    void shareDataForType(int64_t type, const std::string& startTime) override;
    // The share sheet (or the share panel) for the share data.
    void displayActivityView();
    // The link with the tracking parameters of `medium`, shortened when it asks for it. Reaches
    // the short-link services: not on the main thread when the link carries a shortening marker.
    static std::optional<std::string> appendMediuminUrl(const std::optional<std::string>& link,
                                                        const std::string& medium, const platform::Json& shareDict);
    static std::string removeShortURLParam(std::string link);
    // Pins the share data's picture through the pin client.
    void pinIt() override;
    // Builds the share event on the main thread and sends it from a worker.
    void sendShareAnalytics(const std::string& channel, const std::string& source);
    // The share event's parameters and name, as the navigation stack and the share data stand.
    std::pair<platform::Json, std::string> shareAnalyticsEvent(const std::string& channel, const std::string& source);
    // Takes the share panel away: the phone's panel off its view, the tablet's popover closed.
    void dissmissShareController() override;
    // Shows the app's own share panel made from the phone's or the tablet's interface file: on a
    // phone over `phoneView` (kept in `iPhoneShareViewController`), on a tablet in a popover of
    // the panel's size anchored at `anchor` in `tabletView` (kept in `iPadSharePopOver`).
    void presentSharePanel(const char* phoneInterface, const char* tabletInterface, bool pinterest,
                           platform::View* phoneView, platform::View* tabletView, const platform::Rect& anchor,
                           unsigned arrowDirection);
    // Where a tablet's share popover points: a zero-size rectangle at the share data's "x" and "y"
    // (upright) or "xLand" and "yLand" (lying), each text read as an integer.
    static platform::Rect sharePopoverAnchor(const platform::Json& share, bool portrait);
    // The share data's "arrowDirection": "bottom" down, "right" right, "left" left, else up.
    static unsigned sharePopoverArrowDirection(const platform::Json& share);    // The share sheet's end: the chosen target's work and its event.
    void shareSheetDidFinish(const std::string& activityType, bool completed);
    // The article an analytics event of this screen is about (the article screens' current one).
    virtual std::optional<platform::Json> currentArticleItem() const { return std::nullopt; }
    void popoverControllerDidDismissPopover(platform::PopoverController& popover) override;
    // Runs "oTmpl.scrollToTop()" in the current page.
    virtual void statusBarTappedAction();
    void initStartUpTime();
    // Every direct subview that is a scroll view stops bouncing.
    static void stopBouncingOfView(platform::View* view);
    void updateLocation(platform::Point pointInView);
    // Returns from a running app to the viewer-mode app list.
    void handleTapFrom();
    void unRegisterNotification();
    void tapInfoAlert();
    void removeTapView();

    // ==== Article and category data requests (ZVViewController+DataRequests.cpp) ================
    // Pages ask for article data after they are shown ("http://appsurl/getjson/articles/<id>?…");
    // the answer is "oTmpl.<callback>(<articles>)". Every command gets exactly one answer: the
    // articles asked for, or, when more cannot be had (offline, the server fails, the app holds
    // its maximum, a request is already running), the articles the app holds.

    // "getjson/articles/" without "currCatTS": "cnt" articles of the category (all without it),
    // or with "includeSubCats" those of the category and its sub-categories; more are asked of the
    // server when the app holds fewer than wanted.
    virtual void fetchArticlesForUrl(const platform::UrlRequest& request);
    // The GET request for `count` more articles of the category, after those the model holds.
    platform::UrlRequest getArtclesRequestForItems(int64_t count, const std::string& categoryId) const;
    // A JSON download asked through the network facade ended (screens with downloads of their own
    // override it and call this one while `isGetJSONArticlesReq` is set).
    void jsonDidFinish(ZVJsonDownloader& download) override;
    // "getjson/articles/" with "currCatTS": the page's data, only when the app holds newer data.
    virtual void bgfetchArticlesForUrl(const platform::UrlRequest& request);
    // Hands the refreshed data of the screen's list to the page's "cb" after a refresh.
    virtual void sendBgFetchData(const platform::UrlRequest& request, platform::WebView* webView);
    // The article array of a root category or of one of its direct sub-categories; nullopt when
    // neither holds the id or its list is no array.
    std::optional<platform::Json> getCatorSubCatJson(const std::string& categoryId) const;
    // Replaces the screen's article list by the array's items; appends the array's items to it.
    void setArticlesItemDataSource(const platform::Json& items);
    void updateArticlesItemDataSource(const platform::Json& items);
    // Asks the network facade for the request's JSON with this screen as the download's delegate.
    void requestJsonItemsForRequest(const platform::UrlRequest& request, bool isFetchAllRequest);
    // Hands `contextJson` to getRelatedArticlesIds.
    void checkDataForArticleIds();
    // What a screen does with the context of related articles; nothing in the base.
    virtual void getRelatedArticlesIds(const std::string& /*context*/) {}
    // Merges a downloaded category file ([JSON data {"json", "skeleton"}, category id]) into the
    // content model and stores it under its root category's id.
    void processTheData(const platform::Json& parameters);
    // The id of the root category that is or directly holds the category (only two levels).
    static std::optional<std::string> getRootCat(const platform::Json& skeleton, const std::string& categoryId);
    // Asks the server for the cache status of all tabs (off the main thread).
    void getCache();
    // The category-loading box over the navigation controller's view: shown with a message while
    // a list's articles are fetched (or a download's error texts), removed once they came or failed.
    virtual void removeLoadingViewOnSuccess(bool success);
    virtual void addLoadingViewWithMessage(const std::string& message, const std::string& description);

    // ==== Screen navigation (ZVViewController+Navigation.cpp) ====================================
    // Shows the new screen (the navigation controller passed in is not used: the application's is).
    virtual void navigateTo(const std::shared_ptr<ZVViewController>& screen,
                            platform::NavigationController* navigationController = nullptr);
    // Cuts the stack to its first screen when the new screen is a home, article-list, favourites
    // or search screen.
    void cleanStack(const std::shared_ptr<ZVViewController>& screen, platform::NavigationController* navigationController);
    // The "SlideAndScale" transition: kind 1 forward (pushes `screen`), 2 back (pops this screen).
    // Answers whether the transition ran (NO when the settings name no usable transition).
    bool slideNavigationAnimation(int64_t kind, const std::shared_ptr<ZVViewController>& screen,
                                  platform::NavigationController* navigationController);
    // The screen's view rendered into an image of the view's bounds size.
    std::optional<platform::Image> imageSnapshot();
    void handleSectionsNavigation(const std::shared_ptr<ZVViewController>& screen);
    void bottomToTopAnimation(const std::shared_ptr<ZVViewController>& screen);
    void processNewViewControllerDisplayRequest(const std::shared_ptr<ZVViewController>& screen, bool animated);
    virtual void navigateBack();
    virtual void navigateBack(uint64_t count);
    void displaySectionsPageWithRequest(const platform::UrlRequest& request);
    void sectionsControllerDidLoad(ZVViewController* sections);
    // While the kept sections page's first load has not reported, it keeps the request and this
    // screen waits (wheel on, touches off) for it to show the sections; answers whether it waits.
    bool waitForSectionsPage(ZVSectionsPage& page, const platform::UrlRequest& request);
    void dismissSectionsPopover();
    // "%@/%@" of the absolute URL and the network id; nil when either is missing.
    std::optional<platform::UrlRequest> getSectionURLRequest(const std::optional<platform::UrlRequest>& request);
    void orientationDidChange();
    void displaySearchPageWithRequest(const platform::UrlRequest& request, const std::string& searchItem);
    virtual void searchPageDidFinishLoadWithController(ZVViewController* search);
    // The native search field. The platform layer has no text input yet: the field is a plain
    // view and its text is `searchFieldText`, which the text input will write.
    std::string searchFieldText;
    void showSearchField();
    void hideSearchField();
    void clear();
    void keyboardWillHide(const platform::Notification& notification);
    bool textFieldShouldReturn();
    virtual void loadViewControllerWithURLString(const std::string& urlString, const std::string& title);
    void pushViewController(const std::shared_ptr<ZVViewController>& screen);
    void setViewController(const std::shared_ptr<ZVViewController>& screen);
    void sectionDidClickOnRequest(const platform::UrlRequest& request);
    bool navigationAlreadyHasViewController(const ZVViewController* screen) const;

    // ==== Page loading and overlays (ZVViewController+PageLoading.cpp) ===========================
    // Opens the home screen for the request, or returns to the one on the stack.
    void loadCategoryPage(const platform::UrlRequest& request);
    // The home screen's page reported (or timed out): push it.
    virtual void categoryPageDidFinishRender(ZVViewController* home);
    void popToCategoryController();
    // The first home screen on this screen's navigation stack.
    std::shared_ptr<ZVViewController> getFirstOccuranceOfCategoryController() const;
    // Opens an article-list screen.
    void loadArticlesPageForRequest(const std::optional<platform::UrlRequest>& request);
    // The new screen's page reported (or timed out): push it.
    virtual void webpageDidFinishLoadWithController(ZVViewController* screen);
    void loadSocialPage(const std::optional<platform::UrlRequest>& request);
    virtual void communityPageDidFinishLoadWithController(ZVViewController* screen);
    // ---- page posting ----
    // Posting through the page (ZVViewController+Posting.cpp): the page's own functions post,
    // after the native text entry and, when the network asks for it, its sign-in page. The page
    // asked is the current page (`currentPageWebView`), else the screen's own web view; typed
    // text and the device id reach its functions as JSON string literals.
    // "http://appsurl/tw" and the retry of alert tag 2: the posting screen when online, else the
    // no-connection alert (tag 2).
    void twitterThis();
    // The posting screen, showing the text of a tweet the page did not take, else the page's
    // "getTwitterText()" unescaped.
    void showPostingUI();
    // Posts a tweet through the page ("postToTwitter"): "success" shows the "TwitterTitle" alert;
    // an answer holding the Twitter OAuth address opens that page 2.0 s later, only as an http(s)
    // URL on the configured host; any other answer is told (`tellPostNotTaken`). The social page
    // posts a shout instead.
    void postComment(const std::string& text) override;
    void setTwitterText(const std::string& text) override { twitterText = text; }
    // The Twitter sign-in page for `request`, presented as a form sheet in its own navigation.
    virtual void showTwitterController(const platform::UrlRequest& request);
    // The Twitter page completed the sign-in: `twitterText` is posted again.
    void controllerDidTweetSucessfully(platform::ViewController* page) override;
    // "http://appsurl/fb" and the retry of alert tag 4: the feed screen when signed in, else the
    // navigation controller's sign-in prompt ("FacebookLoginMessage"); offline, the alert (tag 4).
    void postToFaceBook();
    // Whether the page's "isUserLoggedIn(<device id>)" answer lacks "login".
    virtual bool isUserLoggedIn();
    // The feed screen, showing the text of a feed post the page did not take, else the page's
    // "getFacebookText()" unescaped.
    void showFeedEditingUI();
    // Posts the feed through the page ("postToFacebook"): "success" shows the "FaceBookTitle"
    // alert; any other answer is told (`tellPostNotTaken`).
    void postFeed(const std::string& text) override;
    // The web sign-in page closed after a sign-in: a pending feed post opens its editor 2.0 s later.
    void refreshPage() override;
    // A sign-in page was cancelled: the pending feed post is dropped.
    void modelWillCancel() override;
    // What the page's answer to a post says. The OAuth marker is the build setting
    // "ZVTwitterOAuthHost" followed by "/oauth"; only posts that go to Twitter
    // (`mayAskTwitterSignIn`) read it, and the sign-in page is the answer, trimmed, when that is an
    // http(s) URL on that host.
    static ZVPostAnswer readPostAnswer(const std::string& answer, bool mayAskTwitterSignIn);
    // A post the page did not take (`answer` neither Posted nor TwitterSignIn): told to the person
    // in the failure words (ZVFailureWords::wordsForUntakenPost), never silently dropped; `what`
    // names the post ("shout", "tweet", "Facebook post"). Its text stays with the screen.
    static void tellPostNotTaken(const std::string& what, const ZVPostAnswer& answer);
    // Alert tag 101's retry: the Twitter sign-in page for the navigation controller's
    // `twitterLoginUrlString` (a web address); nothing when there is none.
    void showTwitterSignInHeldByNavigation();
    // The web view the posting scripts run in; nil when the screen has none.
    platform::WebView* postingPageWebView() const;
    // Presents a posting screen or sign-in page the page-posting way: in a navigation controller
    // (its bar hidden unless `withBar`), form sheet, cross-dissolve, animated; answers the wrapper.
    std::shared_ptr<platform::NavigationController> presentPostingScreen(
        const std::shared_ptr<platform::ViewController>& screen, bool withBar);
    // ---- end of page posting ----
    // Loads `webRequest` into `webView`.
    virtual void loadWebRequest();
    virtual void reloadWebPage() {}
    // Web-view callbacks; the router (shouldStartLoad) is in the router's section below.
    void didStartLoad(platform::WebView& webView) override { webViewDidStartLoad(webView); }
    void didFinishLoad(platform::WebView& webView) override { webViewDidFinishLoad(webView); }
    void didFailLoad(platform::WebView& webView, const platform::Error& error) override {
        webViewDidFailLoadWithError(webView, error);
    }
    virtual void webViewDidStartLoad(platform::WebView& /*webView*/) {}
    virtual void webViewDidFinishLoad(platform::WebView& webView) { storeLinkLoadEnded(webView); }
    // Removes the activity wheel from that web view.
    virtual void webViewDidFailLoadWithError(platform::WebView& webView, const platform::Error& error);
    // A page reported "http://appsurl/finished".
    virtual void webviewFinishLoadThroughCallback(platform::WebView* webView);
    // Runs the pending finish callbacks of the current, next and previous pages.
    void invokeCallback();
    // Tells the page that it is shown.
    void informWebviewUponFinishLoad(platform::WebView* webView);
    ZVNewsArticleView* getNextPage() const;
    ZVNewsArticleView* getPreviousPage() const;
    // Whether the page gets a load timer.
    virtual bool needToCreateLoadTimerForWebView(platform::WebView* webView);
    // The page's load timer expired.
    virtual void loadTimeExpiredForPage(platform::WebView* webView);
    // A timed-out page is treated as finished; subclasses extend it to push the screen.
    virtual void loadTimeOutForPage(platform::WebView* webView);
    // A page failed.
    virtual void webViewFailedWithErrorMessage(platform::WebView* webView, const std::string& message);
    virtual void loadingFailedWithController(ZVViewController* screen);
    virtual void loadTimeOutForController(ZVViewController* screen);
    // The parent's clean-up of a failed child.
    void cleanUpFailedController(ZVViewController* screen);
    // Every opening of a screen ends: the opener watches it while it waits (for a child's page
    // report, or for a screen on the stack to render again). The watch ends with the report or the
    // failure; when its time runs out first, `openingTimedOut` takes the failure path: the wheel
    // goes, touches come back and a half-made child is dropped. `screen` is the child being made,
    // nil for a wait on a screen already on the stack.
    void watchOpening(const std::shared_ptr<ZVViewController>& screen);
    void endOpeningWatch();
    bool isWatchingOpening() const;
    virtual void openingTimedOut();
    // Seconds an opening may take: the page's own finish time-out (so its timer, which may push
    // the page anyway, speaks first) and a margin.
    static double openingTimeLimit();
    virtual void createLoadTimer() {}
    virtual void destroyLoadTimer() {}
    virtual void loadTimeExpired() {}
    void displayActivityWheelOnView(platform::View* view);
    void displayDownloadProgressOverlay();
    void removeDownloadProgressOverlay();
    void displayDownloadProgress();
    // From any thread (the label is set on the main thread, waited for).
    void updateDownloadProgressLabelX(double x, double y);
    void removeReloadViewFromSuperView();
    void resetIsAppReloading();
    // The articles of a category (an empty array when the category or its articles are missing).
    platform::Json getDataSourceForId(const std::string& categoryId) const;
    // Finds the category dictionary with the id in `data` and its sub-categories, depth first.
    static void getDataForData(const platform::Json& data, const std::string& categoryId, platform::Json& out);
    // Appends the category's articles when they form an array.
    static void getArticlesForCategory(const platform::Json& category, platform::Json& array);
    // Combined article list of "categoryIdArray", "duplicateFilterKey", "sortingKey", "sortingOrder".
    platform::Json articleDataSourceForParameters(const platform::Json& parameters) const;
    std::optional<std::string> getFirstCategoryID() const;
    std::optional<std::string> getFirstArticleIdOfCategory(const std::string& categoryId) const;
    bool isArticlesTemplateAvailable() const;
    // The last path component of the URL before any "?".
    static std::optional<std::string> getCategoryIdForRequest(const std::optional<platform::UrlRequest>& request);
    // Re-checks a category kept for offline reading; the base has nothing to re-check.
    virtual std::optional<platform::Json> checkCatData(ZVViewController* screen, const std::string& categoryId);

    // ---- Ads, refresh command ----
    // The banner view of the ad controller, nil while none is shown; the banner is re-created
    // when the orientation changed.
    virtual std::shared_ptr<platform::View> adBannerView() const;
    virtual void recreateBannerAd();
    // Performs the page's refresh command for the request in the web view
    // (ZVViewController+IssueCommands.cpp).
    virtual void processRefreshRequest(const platform::UrlRequest& request, platform::WebView* webView);

    // ---- ads ----
    // Interstitials between pages, the banner's and interstitial's refresh per page, and the
    // sponsor page (ZVViewController+Ads.cpp). The ad controller of this build shows no ad: when a
    // presented interstitial shows nothing (`ZVAdsController::isAdPresent` still NO) the navigation
    // it interrupted goes on at once.
    // Whether an interstitial is due for the link being followed; counts the link.
    virtual bool isAdsGetLoaded();
    // For an article URL: keeps the request as `backUpWebRequest`, asks for the interstitial and
    // answers YES (the navigation is cancelled); otherwise restarts the link count and answers NO.
    bool shouldLoadAdWithBackUpRequest(const platform::UrlRequest& request);
    // Presents the interstitial when due, else counts the link.
    void requestForAds();
    // The paged screens' moves: `requestType` = type, then requestForAds.
    virtual void loadAdWithRequestType(int32_t type);
    // The interstitial was closed (or nothing was shown): the kept navigation goes on.
    virtual void willDismissTheAds();
    void refreshFooterAndInterstitialAdsFor(const platform::UrlRequest& request);
    // "index", "video", "gallery", "article" or nil.
    std::optional<std::string> getAdTypeForRequest(const platform::UrlRequest& request) const;
    // The "category_title" of the category (or sub-category) with the id; nil when none.
    std::optional<std::string> getAdSectionForCategoryId(const std::optional<std::string>& categoryId) const;
    // The path piece after the network id; nil when the URL has none.
    static std::optional<std::string> getCategoryIdForAllRequest(const platform::UrlRequest& request);
    // The default interstitial page on the content server.
    std::optional<std::string> getDefaultAdPageForZelvoInterstitial() const;
    bool isHrefCountEqualToIntertitialCount();
    void incrementTheHrefCount();
    void presentIntertialAds();
    static bool isSponserPageURLRequest(const platform::UrlRequest& request);
    // The sponsor's link: the whole "link" value of the query, unescaped once; nil when none.
    static std::optional<std::string> getSponserPageURLFromRequest(const platform::UrlRequest& request);
    // Opens the sponsor screen for a page URL naming the sponsor image (the opener checks that
    // the image is cached).
    void loadSponserImagePageForRequest(const platform::UrlRequest& request);
    void expandViewWithAnimation(const std::shared_ptr<platform::View>& view);
    void collapseViewWithAnimation(const std::shared_ptr<platform::View>& view);
    void animationDidStop(const std::string& animationID, bool finished, const std::shared_ptr<platform::View>& view);
    // The sponsor screen's hooks (answered by the sponsor screen): show the link's image and its
    // close button.
    virtual void loadSponserImageViewWithURLString(const std::optional<std::string>& /*link*/) {}
    virtual void showSponserCloseButton() {}
    // Set while the kept request is loaded again after the interstitial: that load is not asked
    // about ads a second time.
    std::optional<platform::UrlRequest> mResumedAdRequest;
    // The router's ads questions and commands, installed with the other bridge handlers.
    static void installAdsBridgeHandlers();
    // ---- end of ads ----

    // ==== Link handling (ZVViewController+Links.cpp) =============================================
    // Case-sensitive substring tests on the URL's absolute text, asked by the router in its order.
    // Not external: our content server, bridge commands, mail, video sites and files, articles,
    // videos, store links; every other link is, unless it is a sponsor page.
    bool isExternalLink(const platform::UrlRequest& request) const;
    // On the content server and under "/article/".
    bool isArticleURL(const platform::UrlRequest& request) const;
    // ".mov", ".m4v" or ".mp4" anywhere in the URL.
    static bool isVideoURL(const platform::UrlRequest& request);
    // The store's web host (ZVAppStoreHost) anywhere in the URL.
    static bool isiTunesLink(const platform::UrlRequest& request);
    // Neither "http…" nor "mailto…" at its start.
    static bool isOtherAppUrl(const platform::UrlRequest& request);
    // Opens the in-app browser on the request (the no-connection alert offline; nothing while
    // another screen is being made); an article page's first-finish redirect parks it instead.
    virtual void loadInAppBrowserWithRequest(const platform::UrlRequest& request);
    // The store's item id of a store link: the last path part that begins with "id", without
    // those two letters, as a number; nullopt when there is none or it is empty.
    static std::optional<int64_t> iTunesAppIdFromUrl(const platform::Url& url);
    // Shows the store's page for the item; a missing id or a page that does not load shows the
    // "Error!" alert. The overlay goes in every case.
    void presentAppStoreForID(const std::optional<int64_t>& itemId);
    void productViewControllerDidFinish(platform::StoreProductPage* page);
    // The store page being shown (kept until it is done with).
    std::shared_ptr<platform::StoreProductPage> storeProductPage;
    // The sections page in the app's own popover ("customPopover" is "true"): the kept sections
    // screen is re-used; the popover shows at once or once the page has loaded.
    void showSocialPostPopoverInRect(const platform::Rect& rect, int32_t arrowDirection,
                                     const platform::UrlRequest& request);
    std::shared_ptr<platform::View> getContainerView() const { return containerView; }
    // Reloads the screen's pages; screens with pages of their own override it.
    virtual void reloadWebviews() {}

    // ==== Page loading by URL kind (ZVViewController+UrlLoading.cpp) =============================
    // URL readers: none changes state; a nil request gives nil, -1 or NO.
    static std::optional<std::string> getArticleIdForRequest(const std::optional<platform::UrlRequest>& request);
    static std::optional<std::string> getArticlesIDFromRequest(const std::optional<platform::UrlRequest>& request);
    static int64_t getCategoryIndexForRequest(const std::optional<platform::UrlRequest>& request);
    static int64_t getArticleIndexForRequest(const std::optional<platform::UrlRequest>& request);
    // YES on an article screen whose list is the request's list.
    bool isArticleParentRequest(const std::optional<platform::UrlRequest>& request) const;
    static bool isVideoURLForRequest(const std::optional<platform::UrlRequest>& request);
    static bool isImageORPhotoURL(const std::optional<platform::UrlRequest>& request);
    static std::optional<std::string> getVideoAttributeForRequest(const std::optional<platform::UrlRequest>& request);
    static std::optional<std::string> getVideoLinkStringFromRequest(const std::optional<platform::UrlRequest>& request);
    static std::optional<std::vector<std::string>> getQueryStringParametersFromString(const std::optional<std::string>& url);
    static bool isCategoryURLRequest(const std::optional<platform::UrlRequest>& request);
    static std::optional<std::string> getCategoryIdFromTheQueryStringURLRequest(
        const std::optional<platform::UrlRequest>& request);
    static bool isSubCategoryAndCustomTemplateURLRequest(const std::optional<platform::UrlRequest>& request);
    static bool isCustomCategoryTemplateURLRequest(const std::optional<platform::UrlRequest>& request);
    static bool isSubCategoryURLRequest(const std::optional<platform::UrlRequest>& request);
    // The articles id the screen shows (an article screen's list, an article-list screen's
    // category); empty elsewhere.
    virtual std::string articlesID() const { return std::string(); }
    // What the router sets on an article screen it opens for a picture or a video of an article;
    // screens of other kinds take none of it.
    virtual void setItemId(const std::optional<std::string>& /*itemId*/) {}
    virtual void setArticlesID(const std::string& /*articlesId*/) {}
    virtual void setVideoLinkURL(const std::string& /*url*/) {}
    virtual void setIsVideoLinkPresent(bool /*present*/) {}
    // The template of the list page on screen (an article screen's current page); none elsewhere.
    virtual std::optional<std::string> currentListPageTemplateName() const { return std::nullopt; }
    // The page showing a deep-linked article (an article screen's page on screen); none elsewhere.
    virtual platform::WebView* deepArtWebView() const { return nullptr; }

    // Loaders: each builds its screen off screen and pushes it when its page has rendered.
    virtual void loadSubCategoryPageWithTemplateName(const std::optional<std::string>& templateName,
                                                     const std::string& subCategoryId, const platform::UrlRequest& request);
    virtual void loadCategoryPageWithTemplateName(const std::optional<std::string>& templateName,
                                                  const std::optional<std::string>& categoryId,
                                                  const platform::UrlRequest& request);
    virtual void loadSubCategoryPageWithID(const std::string& subCategoryId, const platform::UrlRequest& request);
    virtual void loadArticlesPageWithTemplateName(const std::optional<std::string>& templateName,
                                                  const std::string& articlesId,
                                                  const std::optional<platform::UrlRequest>& request);
    virtual void loadBooksPage(const platform::UrlRequest& request);
    virtual void loadFavoritesPage(const platform::UrlRequest& request);
    std::shared_ptr<ZVViewController> createNewArticleViewControllerForRequest(const platform::UrlRequest& request);
    void loadArticlePageWithIndexOrSubCats(const platform::UrlRequest& request);
    void loadFirstArticlePage();
    void loadArticlePageForRequestHavingArticleAndArticlesId(const platform::UrlRequest& request);
    void loadArticlePageFromNonMainWebView(const platform::UrlRequest& request);
    void loadArticlePageForRequestHavingArticleAndArticlesId(const platform::UrlRequest& request, bool fromMainWebView);
    virtual void articlePageDidRender(ZVViewController* screen);
    virtual void favoritesPageDidFinishLoadWithController(ZVViewController* screen);
    virtual void showFavoritesDownloadError();
    void displaySearchPageWithRequest(const platform::UrlRequest& request);
    // Replaces the navigation stack by the screen alone.
    void push(const std::shared_ptr<ZVViewController>& screen);
    void setAppVersion();
    void setDeviceType();
    void addAnimationView(platform::View& view);
    void removeAnimationView(platform::View& view);
    void cancelCategoryLoadingOperation();
    // Category fetch of a screen.
    // (The home screen downloads several categories and answers its page itself: it overrides them.)
    virtual void fetchCategoryIncrementallyForRequest(const std::optional<platform::UrlRequest>& request,
                                                      const platform::Json& categoryIds);
    virtual void requestCategoryDataForId(const std::string& categoryId);
    virtual void categoryDataDownloadDidFinish(const std::shared_ptr<ZVCategoryDownloadManager>& manager);
    virtual void categoryDataDidFail(const std::shared_ptr<ZVCategoryDownloadManager>& manager);
    // Page shown again.
    void willDismissController();
    void didDismissController();
    void postPreviousPageRenderedNotification();
    void didDismissYouTubePlayer();

    // ---- Launch and install analytics ----
    // When they are sent is fixed by the page reports above; what they send belongs to the
    // launch analytics.
    virtual void sendLaunchAnalytics(const std::string& launchType);
    virtual void sendInstallAnalytics();
    // ---- launch analytics ----
    // (ZVViewController+LaunchAnalytics.cpp) The launch event carries the launch type and, once,
    // the source a notification left ("ZelvoLaunchSource", removed when sent); the install event
    // carries what the analytics settings' "installEvent" group adds, whose "custom." events go out
    // first. Both start from the common analytics fields and the start time.
    // The analytics parameters a command carries ("analytics", percent-decoded once by the caller):
    // decoded once more, read as JSON and kept as the action parameters of the network facade for
    // the events that follow; text that is no JSON dictionary (or none) clears them.
    static void saveURLParamsForAnalytics(const std::optional<std::string>& text);

    // ---- Bridge router (ZVViewController+Router.cpp) ----
    // The router overrides platform::WebViewDelegate::shouldStartLoad (the web-view delegate's
    // question before every load); subclasses with commands of their own override it and call
    // ZVViewController::shouldStartLoad.
    // The decision for every load one of the screen's web views is about to start: true lets the
    // web view load the request, false means the router consumed it (the rows are in
    // ZVBridgeRouteTable). Pages that are not our own get no command.
    bool shouldStartLoad(platform::WebView& webView, const platform::UrlRequest& request,
                         platform::NavigationType navigationType) override;
    // A command of the page that its web view could not read: the page function it names gets
    // its failure (ZVBridgeAnswer::answerUnreadableCommand).
    void didRefuseUnreadableCommand(platform::WebView& webView, const std::string& text) override;
    // A frame's link a person clicked (an ad's, aimed at the whole page or a new window): shown
    // in the in-app browser, never routed as the page's (ZVViewController+Links.cpp).
    void didClickFrameLink(platform::WebView& webView, const platform::UrlRequest& request) override;
    // Whether the top screen of the application's navigation stack is a template screen (the
    // sections page among them) or the side section menu.
    static bool isTopVCHasWebRequest();
    // False when the top screen already shows the request's page (an open section menu then
    // closes); true otherwise.
    static bool shouldLoadNewRequest(const platform::UrlRequest& request);
    // A route to a screen of a kind this build does not make is refused: logged with the
    // request's command word, and nothing on screen changes (no wheel, touches stay on). Answers
    // whether it refused.
    static bool refusesRouteToUnbuiltScreen(ZVScreenKind kind, const std::optional<platform::UrlRequest>& request);
    // ---- end of Bridge router ----

    // ==== Favourites and tags (ZVViewController+Favorites.cpp, +FavoritesCommands.cpp) ===========
    // The favourites list ("FavoriteJson") and the tag table ("tags") are two JSON files of the
    // cache's JSON-data directory; every operation reads the file it needs afresh and writes it
    // whole. In device mode (app setting isFavICloudStorageEnabled) the favourites live on the
    // device, mirrored to the cloud store's documents after each change and copied back when a
    // screen loads; otherwise the server keeps them and the file is its cached copy. Answers go to the
    // page that sent the command, through ZVBridgeAnswer; a nil web view gets no answer.
    // Main thread, except the server calls, which run on backgroundOperationQueue.

    // The dispatcher of the favourites commands: NO when it took the URL, YES when it is none of them.
    bool favRelatedRequest(const ZVBridgeCommandUrl& command, platform::WebView* webView);
    // The stored list and table; nil when missing, unreadable or empty.
    static std::optional<platform::Json> getFavItemsList();
    static std::optional<platform::Json> getTagsInfo();
    // Writes the list / table as compact JSON (and mirrors it to the cloud store when asked).
    static bool writeFavItemsList(const platform::Json& list, bool mirrorToCloud);
    static bool writeTagsInfo(const platform::Json& table);
    // The first name equal to `name` when both are lower-cased, or nil.
    static std::optional<std::string> isListHasCaseInSensitiveString(const std::vector<std::string>& names,
                                                                     const std::string& name);
    static void addFavItemId(const std::string& itemId, const std::string& tags);
    static void removeItem(const std::string& itemIds, const std::string& tags);
    // The names of the tags that held the id, joined with ","; nil when none did.
    static std::optional<std::string> deleteItemFromAllTags(const std::string& itemId);
    // JSON text: the tag names of an item, or the whole table without an id; nil when empty.
    static std::optional<std::string> fetchAllTags(const std::optional<std::string>& itemId);
    static std::optional<platform::Json> getFavItemIdsForTag(const std::string& tag);
    static std::optional<platform::Json> getFavItemsListForTags(const std::string& tags);
    static std::optional<std::string> getFavItemsForTags(const std::string& tags);
    // Whether / which entry of the list has the id as the text form of its "item_id".
    static bool isArticlePresentInArrayWithItemId(const std::string& itemId, const platform::Json& list);
    static std::optional<platform::Json> articleWithItemId(const std::string& itemId, const platform::Json& list);
    // The content model's article with that id (categories in order, sub-categories depth first).
    static std::optional<platform::Json> getItemForItemID(const std::string& itemId);
    static std::optional<platform::Json> getSubCatItem(const platform::Json& categories, const std::string& itemId);
    // Adds the content items of the request's "item_id" to the list (for "fav/addTag").
    static void addFavTagForRequest(const platform::UrlRequest& request);
    // Server add / remove: a bodiless POST, synchronous on the calling thread (never the main
    // thread). YES only for a 2xx answer whose text contains "success"; `requestError` tells a
    // request that got no answer from an answer that said no.
    static bool addFavItemInServer(const std::string& itemId, bool* requestError = nullptr);
    static bool removeFavItemInServer(const std::string& itemId, bool* requestError = nullptr);
    void addMultipleItemsToFavourites(const std::string& itemIds, const std::optional<std::string>& tag,
                                      const std::optional<std::string>& callback, platform::WebView* webView);
    // The command handlers.
    void addToFavoritesWithRequest(const platform::UrlRequest& request, platform::WebView* webView);
    void deleteFavoritesWithRequest(const platform::UrlRequest& request, platform::WebView* webView);
    void isFavoritedForRequest(const platform::UrlRequest& request, platform::WebView* webView);
    void listofTagsForRequest(const platform::UrlRequest& request, platform::WebView* webView);
    void listofItemsForTagsForRequest(const platform::UrlRequest& request, platform::WebView* webView);
    void addTagForRequest(const platform::UrlRequest& request, platform::WebView* webView);
    void removeTagForRequest(const platform::UrlRequest& request, platform::WebView* webView);
    void deleteTagForRequest(const platform::UrlRequest& request, platform::WebView* webView);
    void renameTagForRequest(const platform::UrlRequest& request, platform::WebView* webView);
    // The current article through the page script ("fav", "delFav" without an id).
    void addToFavorites();
    void addArticleToFavorites();
    void deleteFavoritedArticle();
    void displayFavoriteConfirmAlertForRequest(const platform::UrlRequest& request, platform::WebView* webView);
    // The kept request of a retry or confirmation alert: the request, the page that sent it and,
    // for commands that answer on cancel, the script to run then (none: nothing runs).
    void keepBackUpRequest(const platform::UrlRequest& request, platform::WebView* webView,
                           const std::optional<platform::PageScript>& callbackScript);
    platform::WebView* backUpRequestPage() const;
    void clearBackUpRequest();
    // The cancel button of a retry or confirmation alert: the kept answer runs in its page.
    void runBackUpCallbackAndClear();
    // The retry of a kept request: its page loads it again (the router repeats the command).
    void reloadBackUpRequest();
    // The favourites alert tags (5, 9, 13, 14); answers whether the tag was one of them.
    bool favouritesAlertClicked(platform::AlertView& alert, long buttonIndex);
    // The favourites screen marks itself for a reload; others ignore it.
    virtual void setNeedToRefreshFavorites(bool /*refresh*/) {}

    // ---- Favourites analytics (ZVViewController+FavoritesAnalytics.cpp) ----
    // Favourite event ("Add", "Remove") and tag event ("Add", "Modify"). The parameters are read
    // on the main thread when the operation happened; the sender gets them on
    // backgroundOperationQueue (the high-priority global queue when asked).
    void sendFavAnalytics(const std::string& type, const std::optional<platform::Json>& item = std::nullopt,
                          const std::optional<std::string>& tags = std::nullopt, bool onHighPriorityQueue = false);
    void sendTagAnalytics(const std::optional<platform::Json>& item, const std::string& type,
                          const std::optional<std::string>& tags, const std::optional<std::string>& modifyAction);
    // What the two builders send: nil for the favourite event without an item off an article screen.
    std::optional<platform::Json> favouriteEventParameters(const std::string& type, const std::optional<platform::Json>& item,
                                                           const std::optional<std::string>& tags) const;
    static platform::Json tagEventParameters(const std::optional<platform::Json>& item, const std::string& type,
                                             const std::optional<std::string>& tags,
                                             const std::optional<std::string>& modifyAction);

    // ==== What the router's commands ask of the screen (ZVViewController+RouterCommands.cpp) ======
    // A prompt alert (tag 2342) keeps the web view that asked and its callback name with the alert
    // itself, so that each prompt's answer goes to its own page even when another prompt came in
    // before the tap. `promptAlertTriggeredWebview` and `promptTriggeredCallBack` name the latest.
    void keepPromptAnswerTarget(const platform::AlertView& alert, platform::WebView& webView,
                                const std::string& callback);
    // Runs "oTmpl['<callback>'](<value>)" in the web view of that prompt and forgets both; nothing
    // when the prompt kept no callback or its page is gone.
    void triggerPromptJS(const platform::AlertView& alert, const std::string& value);
    // The prompt's buttons: the second (index 1) answers "true", any other "false".
    void clickedButtonAtIndex(platform::AlertView& alert, long buttonIndex) override;
    // The mail composer the screen presented (mailto, the article, share-data and support mails),
    // until the user keeps or cancels it.
    std::shared_ptr<platform::MailComposer> mailComposer;
    void mailComposeControllerDidFinish(platform::MailComposer& composer, platform::MailComposeResult result,
                                        const std::optional<platform::Error>& error) override;
    // ---- Photos a page asked for (ZVViewController+Photos.cpp) ----
    // The picker the screen presented for "http://appsurl/capture", until it closes.
    std::shared_ptr<platform::ImagePickerController> imagePicker;
    // Presents a picker of pictures for the page's photo command (the callback is kept in
    // `cameraCaptureCallBack`).
    void presentImagePickerForCapture();
    // The picked picture goes into the next photo slot as PNG and the page hears
    // {"imagePath": <the slot file>}; a picture that cannot be kept, or a chosen file that is no
    // picture, answers {"imagePath": null, "success": false, "reason": …} and keeps nothing.
    void imagePickerControllerDidFinishPickingImage(platform::ImagePickerController& picker,
                                                    const platform::Image& image,
                                                    const platform::Json& editingInfo) override;
    void imagePickerControllerDidFailPicking(platform::ImagePickerController& picker,
                                             const platform::Error& error) override;
    void imagePickerControllerDidCancel(platform::ImagePickerController& picker) override;
    // The page that hears the photo's answer: the current page view's, else the screen's own.
    platform::WebView* photoAnswerWebView() const;

    // ---- Media commands (ZVViewController+Media.cpp) ----
    // The gallery a page asks for ("http://appsurl/imageviewer?list=…&captions=…"): gallery entries
    // from the list (a local copy of a picture preferred) and the page's settings, parked while
    // an article's redirect waits, else pushed. Dropped while another screen is being made.
    void loadPhotoGallery(const platform::UrlRequest& request);
    // The gallery the last photo command opened, while it lives.
    std::weak_ptr<ALThumbsViewController> galleryController;
    // The share popover's position: "x", "y", "xLand", "yLand", "arrowDirection" from the query
    // (raw), else "740", "1024-50", "1020", "768-50", "top".
    static platform::Json getImageViewerShareInfoFromRequest(const platform::UrlRequest& request);
    // Whether the URL is the video viewer command ("http://appsurl/videoviewer?").
    static bool shouldLoadVideoForRequest(const platform::UrlRequest& request);
    // A link of the video site: the no-server alert offline; the site's page (embed page of the
    // id) when the build plays videos in a web view; else the native path (`playVideo`), or the
    // in-app browser for a link without an id.
    void loadVideoInYoutubePlayer(const platform::UrlRequest& request);
    // The id after the first "v=" (up to "&"), else the last path component when "link=" occurs.
    static std::optional<std::string> getYoutubeIDForRequest(const std::optional<platform::UrlRequest>& request);
    // Native play of a watch page: thumbnail check, then the best H.264 stream ("hd720",
    // "medium", "small", "live"); none: the unsupported-format alert.
    void playVideo(const std::string& watchURL);
    // Told when the player was parked instead of shown.
    virtual void videoLoaded() {}
    // The end of native play: the top page re-aligns after 0.02 s, the video event is sent, and
    // after 0.2 s the screen goes back `backIndex` − 1 screens.
    void dismissMoviePlayer();
    void nagivateBackAfterDelayForVideoPlayEnd();
    // A video file, full screen (one at a time).
    void loadVideoInMoviePlayer(const platform::UrlRequest& request);
    // A player embedded in the page at the frame the page gives ("videoLeft", "videoTop",
    // "videoWidth", "videoHeight"); nothing without an id or for an empty or negative frame.
    void putYoutubePlayerViewInView(platform::View& container, const platform::UrlRequest& request, bool animated);
    // "v" of the text's query, else its last "/" part.
    static std::optional<std::string> getYouTubeVideoIdFromYoutubeURLString(const std::string& url);
    // The overlay player ("url" at "pdfleft"/"pdftop"/"pdfwidth"/"pdfheight") and the inline
    // movie player ("liveTVURL" at the video frame keys).
    void putPDFPlayerViewInView(platform::View& container, const platform::UrlRequest& request, bool animated);
    void addMoviePlayerInView(platform::View& container, const platform::UrlRequest& request);
    // Closing the players.
    void youTubeVideoClosed();
    void removeMoviePlayer();
    void clsoseAllYoutubeVideoPlayer();
    void closeYouTubePlayer(platform::View* player);
    // The video event goes to the analytics sender: gathered here (main thread), sent from the
    // high-priority global queue.
    void sendVideoAnalytics();
    platform::Json createVideoEventDict() const;
    platform::Json createDocumentEventDict() const;
    // The article a screen shows, for the events of what plays over it (none but on article
    // screens).
    virtual std::optional<std::string> shownArticleItemId() const { return std::nullopt; }

    // A store link loads in `webView` under the application's overlay; the overlay goes when that
    // load ends or fails. Meanwhile the network is probed off the main thread: when it cannot be
    // reached, the overlay goes and the connection alert shows.
    void showOverlayWhileStoreLinkLoads(platform::WebView& webView);
    void storeLinkLoadEnded(platform::WebView& webView);
    // The page's back link ("categories/…" on a list): the base goes back one screen; the paged
    // screens override it (the article list returns to the root screen).
    virtual void back();

    // ==== Issue download, delete and refresh commands (ZVViewController+IssueCommands.cpp) ========
    // "http://appsurl/download/<ids>?…" keeps categories (and their pictures) for offline reading or
    // fetches one file ("targetUrl"); "http://appsurl/delete/<id>?…" drops a kept category;
    // "http://appsurl/refresh?…" asks for a content refresh. The two commands answer YES when the
    // URL is not theirs (no "?" or another command), else they perform it and answer NO.
    bool shouldDownloadIssueRequest(const ZVBridgeCommandUrl& command, platform::WebView* webView);
    bool shouldDeleteDownloadedIssueForRequest(const ZVBridgeCommandUrl& command, platform::WebView* webView);
    // "DownloadProgressNotification" ({"progress": 0…1}): even whole percentages go to the page's
    // progress callback as "oTmpl.<callback>(0.380000)".
    void updateProgress(const platform::Notification& notification);
    void removeDownloadProgressNotif();
    // The end of a download: the page is told (or loads the URL it named), the busy state ends.
    // While the screen waits for the pictures ("JSONImagesDownloaded") it goes on only once they
    // are all in, or when the picture server cannot be reached.
    virtual void updateWebPage(const std::optional<platform::Notification>& notification);
    // The failure answer: the connection alert that fits (or, while the server answers, one in
    // the words of what the download met), then "oTmpl.<callback>(false)".
    virtual void downloadFailedCallBack();
    // The single file: a grey cover (tag 111) with the message and a spinner over the navigation
    // controller's view, then, one loop turn later, the transfer.
    void showLoadingAnimationWithMessage(const std::string& message, const std::string& targetUrl,
                                         const std::string& filePath);
    // One single-file transfer: what to fetch, where it goes, whom to tell and the spinner.
    struct SingleFileRequest {
        std::string targetUrl;
        std::string filePath;
        std::string callback;
        std::shared_ptr<platform::View> spinner;
    };
    // Fetches the file on a worker. Only a whole 2xx body that is no error page is kept, and it
    // reaches `filePath` only once complete; the page hears "oTmpl.<callback>('file://<path>')" or
    // "oTmpl.<callback>('false')", and the cover and spinner go.
    void startRequest(const SingleFileRequest& request);
    // The page that sent the last download command (`myWebView` of the command); nil once gone.
    platform::WebView* downloadCommandWebView() const;
    // Preloads the pictures of the categories `ids` ("all", "skeleton" or ids joined by ",") and
    // updates the page once they are in.
    void updateWebPageOncePicturesArePreloaded(const std::string& ids);

    // ---- Toolbars and popovers of the screen (used by navigation) ----
    // Removes the screen's custom template popover from its superview and marks it closed.
    virtual void removeCustomPopOverWithAnimated(bool animated);
    // Stores the "params" attribute of the request's URL as `parameterDict`; nil: nothing.
    // (declared above as setParameterForWebRequest)
    // Evaluates "oTmpl.%@()" with `categoryIdInfo` (a text) in the current page of the top
    // screen and answers the parsed array; nil when `categoryIdInfo` is no text or the answer is
    // empty or no array.
    std::optional<platform::Json> getJSONFromTemplate();
    // ---- Toolbars and popovers of the screen (ZVViewController+Toolbars.cpp) ----
    // The screen adopts the content model's top (bottom) toolbar page: it becomes the page's
    // delegate and the page floats over the navigation controller's view. A page of zero size is
    // shrunk to 0.1 × 0.1 and hidden. Nothing without a page, without room, or when it is there.
    void addToolBarToTheNavigationController();
    void addBottomToolBarToTheNavigationController();
    // Removing a page also gives it back to the content model as its delegate.
    void removeToolBarWebViewFromNavController();
    void removeBottomToolBarWebViewFromNavController();
    // Gives back the pages this screen adopted whose delegate it still is (a screen that goes away).
    void handBackToolbarPages();
    // Hands the page context to the toolbars 0.2 s later.
    virtual void updateToolbarContent();
    // Reads the current page's context and hands it to the toolbar pages and the section menu
    // (article screens: only when it changed, with their position in the list).
    void updateToolbarContentAfterDelay();
    void updateBottomToolbarContent();
    // Keeps the context's "analytics" keys, values and "type" with the network facade.
    static void saveContextAnalytics(const std::string& context);
    // The last context handed to the bottom toolbar from an article screen ("" none).
    static std::string bottomBarContext();
    // "http://appsurl/popover/?url=…&x=…&y=…&w=…&h=…&autoclose=…".
    void loadPopOverForRequest(const platform::UrlRequest& request);
    void showCustomPopOver(const std::shared_ptr<ZVCustomPopover>& popover, bool animated);
    void finishedPopOverPresentAnimation();
    void finishedPopOverRemoveAnimation();
    // A link tapped in the custom popover: the popover closes (not for the sections page) and the
    // request goes through this screen's router as if the current page had loaded it.
    void tappedURL_InPopOver(const platform::UrlRequest& request);
    // The native popover: a screen for the "url" query value, shown from the "x", "y", "w", "h"
    // rectangle once its page has rendered.
    void loadPageWithPopoverForRequest(const platform::UrlRequest& request);
    void showControllerPopoverInRect(const platform::Rect& rect, int32_t arrowDirection,
                                     const platform::UrlRequest& request);
    void settingsPageDidFinishLoadWithController(ZVViewController* screen) override;
    // The screen shown in the native popover while its page loads, then while it shows.
    std::shared_ptr<ZVViewController> popoverScreen;
    // After a rotation with the section menu shown: the menu's width and height, both toolbar
    // pages beside it.
    void orientaionDidChange();
    // After a rotation on tablets: a share popover that shows is closed and the share sheet opened
    // again for the new orientation; for the PDF view the print panel is closed first.
    void resetNativePopoverIfVisible();
    void resetPDFPopoverIfVisible() override;

    // The page settings the current page's template registers ("oIP.registerSettings"), or nil.
    std::optional<platform::Json> currentPageRegisterSettings() const;
    // The current page's template asks to slide in from the bottom ("pageAnimation" "BottomTop").
    bool pageAnimationIsBottomTop() const;

protected:
    // The application's navigation controller, or nil.
    static std::shared_ptr<platform::NavigationController> appNavigationController();
    // Closes the tablet's share popover when it shows; answers whether it did.
    bool dismissSharePopoverIfVisible();
    // Runs a script in the current page; nothing without one.
    void runScriptInCurrentPage(const platform::PageScript& script);
    // What the failed download of an issue met, for the words its failure is told in (kept until
    // the failure is told).
    std::optional<ZVFailure> mIssueDownloadFailure;

private:
    // Page-view helpers (ZVViewController+PageViews.cpp).
    static std::string pageTemplateNameOf(platform::WebView* webView);
    static void registerPageForToolbarEvents(platform::WebView* webView);
    void tellToolbarRendered(platform::WebView* webView);
    static std::string failedScreenId(ZVViewController* screen);

    void observe(const std::string& name, std::function<void(const platform::Notification&)> callback);
    void stopObserving(const std::string& name);
    void finishSlideTransition(int64_t kind, const std::shared_ptr<ZVViewController>& screen,
                               platform::NavigationController* navigationController);
    // A sections screen opening a list: the wheel on the top screen after 0.75 s and, unless the
    // next page is lazily loaded, no touches on the root screen. Answers whether this is one.
    bool showSectionsOpeningWheel();

    std::optional<platform::UrlRequest> mWebRequest;
    std::weak_ptr<platform::View> mCallingWebView;
    std::weak_ptr<platform::ViewController> mPreviousController;
    std::weak_ptr<platform::ViewController> mNextController;
    platform::Json mShareDict;
    platform::Json mArticlesDataSource;
    std::vector<std::shared_ptr<ZVCategoryDownloadManager>> mCatDownloadManagerArray;
    bool mShouldControllerLoadAgain = false;
    bool mDidDisplayAdFirstTime = false;
    mutable std::mutex mAtomicMutex;
    std::string mStartUPTime;
    std::string mStartVideoTime;
    std::string mStartTimeString;
    std::string mStartDocumentViewerTime;
    std::string mPDFFilePath;
    // The composer of the PDF's mail while it shows, and the end of it.
    std::shared_ptr<platform::MailComposer> mPDFMailComposer;
    void pdfMailDidFinish(platform::MailComposer& composer);
    // Notification registrations of this screen, by name.
    std::vector<std::pair<std::string, platform::ObserverToken>> mObservers;
    // A request for more articles of a page's data request is on its way.
    bool mIsFetchingMoreArticles = false;
    // Web view and callback name of each prompt alert being shown.
    struct PromptAnswerTarget {
        std::weak_ptr<platform::View> webView;
        std::string callback;
    };
    std::vector<std::pair<const platform::AlertView*, PromptAnswerTarget>> mPromptAnswerTargets;
    // Logs a screen load that a later part brings ("pending: <title>") and gives the page its
    // touches back.
    void pending(const char* operation, const char* issue, const platform::UrlRequest* request = nullptr);
    // The web view whose store link loads under the application's overlay.
    std::weak_ptr<platform::View> mStoreLinkWebView;
    // Issue commands (ZVViewController+IssueCommands.cpp): the page of the last download command,
    // whether a category of the running download failed, and the rest of the command once the
    // network probe (run on a worker) has answered.
    std::weak_ptr<platform::View> mDownloadWebView;
    bool mIssueDownloadFailed = false;
    void continueIssueDownload(const platform::UrlRequest& request, bool networkReachable);
    void finishIssueDownloadOffline();
    void refreshWithCacheStatus(const platform::UrlRequest& request, platform::WebView* webView);
    bool isObserving(const std::string& name) const;
    // Every category download of the screen has ended: the page is told (after the pictures when
    // the screen preloads them).
    void categoryDownloadsEnded();
    // Store links shown under the overlay so far; a probe's answer concerns its own link only.
    uint64_t mStoreLinkCount = 0;
    // An article missing from its list has had its list fetched again once.
    bool mRetriedMissingArticle = false;
    // The social page being loaded, kept until its page has loaded (it has no field of its own).
    std::shared_ptr<ZVViewController> mLoadingSocialScreen;
    // The watch of the opening this screen waits for (watchOpening) and the child it makes.
    std::shared_ptr<platform::Timer> mOpeningTimer;
    std::weak_ptr<platform::ViewController> mOpeningScreen;
    // The page of the kept request (backUpRequestInfo).
    std::weak_ptr<platform::View> mBackUpRequestPage;
    // Touches of the screen's view.
    void setFavouritesTouches(bool enabled);
};
