#pragma once
// The application delegate: one instance per process, holding the state that the launch, refresh
// and screen code of the whole system share. The state is kept in parts by topic (launch, refresh,
// window, lifecycle, network, reading: ZV<Topic>State.h), whose accessors the delegate answers as
// its own; the delegate's operations are spread over sources named by topic
// (Zelvo_IPadAppDelegate+<Topic>.cpp).
//
// Reached from everywhere through ZVUtilities::getAppDelegate(); the network layer and the screens
// reach it through their seams (networking/ZVShellSeam.h, screens/ZVScreensShellSeam.h).
//
// Threads: the state is read and written on the main thread, except the flags that the requests
// of the background queue read as well (bgFetch, isReachable, launchedWithExistingCache,
// isTimeStampFetchFailed, isBackgroundRefreshIsInProgress). Every flag and number is atomic and
// every object field is guarded by its part's lock, so any thread may read or write any of them;
// an accessor answers a copy (a shared object is held through std::shared_ptr).
// Text fields answer "" when no text is set.

#include "appshell/ZLSplashViewController.h"
#include "appshell/ZVLaunchState.h"
#include "appshell/ZVLifecycleState.h"
#include "appshell/ZVNetworkState.h"
#include "appshell/ZVReadingState.h"
#include "appshell/ZVRefreshState.h"
#include "appshell/ZVWindowState.h"
#include "networking/ZVAllTemplateDownloader.h"
#include "networking/ZVAppInfo.h"
#include "networking/ZVCategoryDownloadManager.h"
#include "networking/ZVLaunchAttempt.h"
#include "networking/ZVOperation.h"
#include "networking/ZVTemplateAttributeDownloader.h"
#include "platform/DispatchQueue.h"
#include "platform/MainLoop.h"
#include "platform/NotificationCenter.h"
#include "platform/UrlRequest.h"
#include "platform/Values.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace platform {
class NavigationController;
class View;
class ViewController;
}  // namespace platform

class ESHorizontalBrowserView;
class ZLSplashViewController;
class ZVCategoryDownloadManager;
class ZVContainerViewController;
class ZVDynamicNetID_Controller_Native;
class ZVDynamicNetID_Controller_Webview;
class ZVMainWindow;
struct ZVFailure;
class ZVSectionViewController;
class ZVViewController;

// The delegate is also the delegate of the launch downloads (names lists, templates, all
// templates, template resources, content JSON, single categories), of the splash's launch steps
// and of its own alerts.
class Zelvo_IPadAppDelegate : public platform::ApplicationDelegate,
                              public ZVOperationDelegate,
                              public ZVAllTemplateDownloaderDelegate,
                              public ZVTemplateAttributeDownloaderDelegate,
                              public ZVCategoryDownloadManagerDelegate,
                              public ZLSplashLaunchSteps,
                              public platform::AlertViewDelegate,
                              public ZVLaunchState,
                              public ZVRefreshState,
                              public ZVWindowState,
                              public ZVLifecycleState,
                              public ZVNetworkState,
                              public ZVReadingState,
                              public platform::LocationManagerDelegate {
public:
    Zelvo_IPadAppDelegate();
    ~Zelvo_IPadAppDelegate() override;
    Zelvo_IPadAppDelegate(const Zelvo_IPadAppDelegate&) = delete;
    Zelvo_IPadAppDelegate& operator=(const Zelvo_IPadAppDelegate&) = delete;

    // The process's delegate (made on first use). The launch hands sharedPointer() to
    // platform::Application::setDelegate so that the application's events reach it.
    static Zelvo_IPadAppDelegate& sharedInstance();
    static std::shared_ptr<Zelvo_IPadAppDelegate> sharedPointer();
    // Replaces the process's delegate with a fresh one (tests). The old one lives on only for
    // whoever still holds it (sharedPointer(), the application it was handed to, work of its
    // launch queue) and goes with the last of them.
    static void resetSharedInstance();

    // ---- Fields without accessors ---------------------------------------------------------------
    // unused
    std::atomic<int> mIsViewShrinked{0};
    // categories re-requested by updateCategories are downloading
    std::atomic<bool> mCategoryUpdateIsInProgress{false};
    // template caching runs
    std::atomic<bool> mIsTemplateCachingIsInPrgoress{false};
    // unused
    std::atomic<int> mLaunchType{0};
    // a refresh upon JSON change runs
    std::atomic<bool> mJsonRefreshIsProgress{false};
    // unused
    std::atomic<bool> mIsImageDownloadInProgres{false};
    // the clean-refresh failure alert is on screen (read through isRefreshAlertDisplayed)
    std::atomic<bool> mIsCleanRefreshIsInFailedAlertDisplayed{false};
    // What failed in a launch that goes on from the cached content: noted when the relaunch from
    // the cache is decided, then told over the home page it shows (main thread; a new launch
    // attempt other than that relaunch forgets it).
    std::optional<ZVFailureText> failureToTell_;
    // What the launch refused while it went on without it, told over the home page once it shows,
    // each in turn (main thread; a new launch attempt forgets them).
    std::vector<ZVFailureText> failuresToTellOverHome_;
    // What ended a launch, said once the launch's transfers have all ended (main thread; a new
    // launch attempt forgets it).
    std::optional<ZVFailureText> launchEndToTell_;
    // The last failure the launch met (main thread; a new launch timer forgets it): what the
    // timer tells when nothing of the launch is on its way at its end and no home page has come
    // (a launch that goes on from its cached content again and again, each time failing).
    std::optional<ZVFailureText> lastLaunchFailure_;
    // The launch timer's watch of the transfers: how many had ended when it began, and the turns
    // of the loop it has watched since without one ending (main thread).
    std::uint64_t launchTransfersEndedAtWatch_ = 0;
    int launchTimerQuietTurns_ = 0;
    void watchLaunchTransfers(ZVLaunchAttempt::Number attempt);
    void showSlowNetworkAlert();
    // "DataSource_Available" has been posted for this launch
    std::atomic<bool> mIsNotificationSend{false};
    // lifecycle flag
    std::atomic<bool> appEnteredForeground{false};
    // page viewer shown
    std::atomic<bool> mIsPageViewerViewAdded{false};
    // the content request of this launch has been started
    std::atomic<bool> mHomePageTemplateDidLoad{false};
    // template resources to cache
    std::atomic<int> mTemplateAttributeToDownloadCount{0};
    // template resources cached
    std::atomic<int> mTemplateAttributeDownloadedCount{0};
    // template caching progress
    std::atomic<float> mTemplateCachingProgress{0};
    // the bottom toolbar page has rendered or does not exist
    std::atomic<bool> mIsBottomPageGetRendered{false};
    // the top toolbar page has rendered or does not exist
    std::atomic<bool> mIsTopPageGetRendered{false};
    // dynamic toolbars expected
    std::atomic<int> mNoOfToolBars{0};
    // dynamic toolbars ready
    std::atomic<int> mNoOfToolBarsDownloaded{0};
    // the second launch stage has run
    std::atomic<bool> loadRemainingUIForAppLaunch{false};
    // a generic home page waits for templates and content
    std::atomic<bool> genericHomePageLoadingPending{false};

    // The articles of a fetch a swipe started: handed to the pager whose fetch it was.
    void swipeFetchFinished(const platform::Json& items);

    // ---- Accessors of the delegate's own (the others come with the state parts) -----------------
    // start time of the launch attempt (read-only)
    double interval() const { return mInterval.load(); }
    // launch timing; not read
    double totalTimeInterval() const { return mTotalTimeInterval.load(); }
    void setTotalTimeInterval(double value) { mTotalTimeInterval.store(value); }
    // the launch timer
    std::shared_ptr<platform::Timer> appLaunchGlobalTimer() const { std::lock_guard<std::mutex> lock(mutex_); return appLaunchGlobalTimer_; }
    void setAppLaunchGlobalTimer(std::shared_ptr<platform::Timer> value) { std::lock_guard<std::mutex> lock(mutex_); appLaunchGlobalTimer_ = std::move(value); }
    // the clean-refresh failure alert is on screen
    bool isRefreshAlertDisplayed() const { return mIsCleanRefreshIsInFailedAlertDisplayed.load(); }

    // ---- Launch timer (Zelvo_IPadAppDelegate+LaunchTimer.cpp) -----------------------------------
    // Stops the launch timer unless the home page is already in the window (argument ignored).
    void resetAppLaunchTimer(bool unused);
    // Stops the launch timer; from any thread, the work is done on the main thread.
    void destroyAppLaunchTimer();
    void destroyAppLaunchTimerOnMainThread();

    // ---- Window, overlays and orientation (Zelvo_IPadAppDelegate+WindowOverlays.cpp) ----------
    // The dimming overlay of the window (tag 7777) with its spinner (tag 7776); added once.
    void addOverlayView();
    void removeOverlayView();
    // Shows the instant-navigation overlay (tag 70021) on the navigation view when the app
    // settings ask for it for this page kind ("article", ...).
    void isInstantNavigationRequired(const std::string& pageKind);
    // The banner-ad placeholder, made on first use and kept in bannerAdPlaceHolder.
    std::shared_ptr<platform::View> getBannerAdPlaceHolderView();
    // The orientations the window may take (application:supportedInterfaceOrientationsForWindow:).
    std::optional<unsigned> supportedInterfaceOrientationsForWindow(platform::Application& app,
                                                                    platform::Window* window) override;
    // The orientation mask the Info.plist's "UISupportedInterfaceOrientations" allows.
    unsigned getPlistOrientation() const;
    // Follows the reachability of the network in isReachable.
    void startReachability();
    // `object`: the platform::Reachability carried by the reachability-change notification.
    void reachabilityChanged(const void* object);
    void stopReachability();
    // Taps on the status bar reach the top screen.
    void touchesBegan(const std::vector<platform::Touch>& touches, const platform::Event& event) override;

    // ---- Activity and progress overlays (Zelvo_IPadAppDelegate+ActivityOverlays.cpp) -----------
    // The busy wheel of a host view (tag 12), in the look the app settings choose.
    void setActivityViewForView(platform::View& view);
    void setActivityViewForView(platform::View& view, int xOffset, int yOffset);
    void removeActivityView(platform::View& view);
    void displayActivityWheelforView(platform::View& view);
    void displayActivityWheelForView(platform::View& view, int xOffset, int yOffset);
    void removeActivityWheel(platform::View& view);
    // Not called by the app: the wheel replaced by a loading box holding `progressView` (a
    // platform::ProgressView), grown by 25 points.
    void updateActivityView(platform::View& view, const std::shared_ptr<platform::View>& progressView);
    std::shared_ptr<platform::View> getOnlyLoadingViewForView(platform::View& view);
    void animateActivityView(platform::View& view, const std::shared_ptr<platform::View>& progressView);
    // The preload indicator: an optional message over the toolbar progress bar (tag 12).
    void addCustomPreloadIndicatorToView(platform::View& view, const platform::Rect& rect, const std::string& message,
                                         const std::string& showFlag, const std::string& tint, float alpha);
    // Styles a progress bar (a platform::ProgressView) at `height` points with a tint or the bar images.
    void progressImageOverlay(platform::View& progressView, float height, const std::string& tint, float alpha);
    void setActivityViewViewInArticlePage(platform::View& view);
    void removeActivityViewInArticlePage(platform::View& view);
    // Not called by the app: fades out and removes, or fades in.
    void removeViewFromSuperViewWithAnimation(const std::shared_ptr<platform::View>& view);
    void addViewWithAnimation(platform::View& view);
    // The rotating sync icon of the window (tag 786) while content images preload.
    void runSpinAnimationOnView(bool show);
    // The monitor and observer kept by startReachability.
    struct ReachabilityState;
    std::shared_ptr<ReachabilityState> reachabilityState_;

    // ---- Version check, Settings reset and cache clean-up (Zelvo_IPadAppDelegate+VersionCheck.cpp) ----
    // User default "NeedToShowCancelOnNetworkError": once the design is completely cached, a
    // failed refresh or launch goes on with the cached content without asking. Kept across runs;
    // the setter synchronizes the defaults.
    bool needToShowCancelButtonOnNetworkError() const;
    void setNeedToShowCancelButtonOnNetworkError(bool value);
    // The launch's cache-status step, on "backgroundOperationQueue"; NO ends the launch there.
    bool performCleanUPcache();
    // A new build behaves as a reset asked for in the Settings.
    void checkVersionUpdate();
    bool isNewVersion();
    void setCurrentVersionToUserDefault();
    void resetUserDefaults();
    // The Settings reset: clears every cache, cookie (unless kept by the build), document and
    // default, keeping "install_date"; only when "enabled_preference" is on.
    void checkAndValidateAppSetting();
    bool isNeedToClearTheCacheFromSettings();
    void clearAllData();
    void clearCachedData(bool clearData, bool andCachedTemplate);
    // Update while the app runs, after a cache status (main thread).
    void updateApplication();
    bool isAnyCategoryUpdated();
    // Offline top-up: the categories kept for offline reading ("CatDownloaded") whose stored list
    // is missing or shorter than its total (main thread).
    void startDownloadedIssueDownload();
    std::vector<std::string> categoriesToTopUp() const;
    // The top-up is a step of the content's: once the whole content is in and before it is
    // announced, the content's stamp is held back when a kept category is short; it is committed
    // when every top-up download has brought its category (main thread).
    void holdBackContentForTopUp();
    void offlineTopUpEnded(const std::string& categoryId, bool succeeded);
    // Whether the template stamp on the server differs from the one seen last (blocking GET).
    bool isNeedToClearTheCachedTemplate();
    void setAppReadStateToUserDefault();
    bool getAppReadState();
    // Clears "CompleteDownload": the launch requests the content JSON again.
    void resetDownloadedFlag();
    // First-run information ("install_date", "version", "package", "package_number",
    // "major_version", "minor_version"), written once, then the support log "logs.txt".
    void saveSettingsParams();
    void captureLogs();
    std::string logFileDefaultInfo();

    // ---- Reachability, location and device information (Zelvo_IPadAppDelegate+Reachability.cpp) ----
    using Location = platform::Location;
    bool isInternetAvailable();
    // Posts the device information to the platform (main thread; the answer arrives on the main
    // queue and is not read). Sent only when the URL's host is one of the build's platform server
    // bases: it carries the device id and, when known, the position.
    void updateLocationInBackground();
    // The device-information URL: short form without a location, long form with it; phones add
    // "?dev=smartphone".
    std::string deviceInformationURL();
    static bool isPlatformHost(const platform::Url& url);
    // Location callbacks: a kept location manager reports through the two overrides below; this
    // machine's manager reports no position and no geocoder exists. (The accessors of the same
    // names stay visible beside them.)
    using ZVNetworkState::locationManager;
    using ZVNetworkState::reverseGeocoder;
    void locationManager(const std::shared_ptr<void>& manager, const Location& newLocation,
                         const std::optional<Location>& oldLocation);
    void locationManager(const std::shared_ptr<void>& manager, const platform::Error& error);
    void reverseGeocoder(const std::shared_ptr<void>& geocoder, const std::string& placemarkCountryCode);
    void reverseGeocoder(const std::shared_ptr<void>& geocoder, const platform::Error& error);
    void locationManagerDidUpdate(platform::LocationManager& manager, const Location& newLocation,
                                  const std::optional<Location>& oldLocation) override;
    void locationManagerDidFail(platform::LocationManager& manager, const platform::Error& error) override;
    // Stops the content image caching when the connection turns to the mobile network while the
    // home page preloads images (not called by the app).
    void registerReachablityStatus();
    void handleReachability(const void* object);
    // Image-download timing marks (not called by the app).
    void setInterval(double interval);
    double getInterval();
    double getTotalTimeInterval();
    void displayTiming();
    // The observation of registerReachablityStatus; letting it go stops observing.
    std::shared_ptr<void> reachabilityStatusObserver_;

    // ---- Entry and launch sequence (Zelvo_IPadAppDelegate+Launch.cpp) --------------------------
    // Installs the substitution URL cache (10 MiB memory, 50 MiB disk) before any web view exists.
    // Also installs the hooks through which the lower layers reach the delegate.
    bool willFinishLaunchingWithOptions(platform::Application& app, const platform::Json& options) override;
    // Window, splash, second-stage flag; answers YES.
    bool didFinishLaunchingWithOptions(platform::Application& app, const platform::Json& options) override;
    virtual void addCustomSplashScreen();
    // Shows the splash that `make` makes as the root of a new main navigation (bar hidden), unless
    // a splash is on top already.
    void installSplashScreen(const std::function<std::shared_ptr<ZLSplashViewController>()>& make);
    // The second launch stage (the splash asks 0.1 s after it appeared); once per process.
    void loadinRemainingForAppLaunch() override;
    void adLogoDisplayFinished() override;
    void cutomizeStatusBar(const std::string& url) override;
    // Starts (or restarts) a launch attempt: timer, checks, then the requests on
    // "backgroundOperationQueue".
    void requestDataForAppLaunch();

    // ---- Viewer mode (Zelvo_IPadAppDelegate+ViewerMode.cpp) ----
    // The build's switch "viewerMode" (Info.plist; --viewer-mode / --no-viewer-mode for a run).
    static bool isViewerMode();
    // The viewer mode's entry as the window's content: the native sign-in screen when no account
    // is stored, else the account's app list rebuilt from "applistStr"; either the root of a new
    // navigation controller with a hidden bar.
    void displayUITogetNet();
    // The sign-in screen kept for its app-list reader; made once.
    std::shared_ptr<platform::ViewController> getLoginController_Native();
    // The viewer mode's web entry, made on first use (nothing asks for it yet).
    std::shared_ptr<ZVDynamicNetID_Controller_Webview> getDynamicController();
    // The sign-in URL when the sign-in gate applies.
    std::optional<std::string> isLoginRequired();
    void showLoginPage(const std::string& url);
    void refreshQuitToLaunch();
    void doOneTimeSetUp();
    // From any thread; forwarded to the main thread without waiting.
    void createAppLaunchTimer();
    void createAppLaunchTimerFromMainThread();
    // The launch timer's action. It judges the launch's transfers (ZVLaunchTransfers in
    // networking/ZVLaunchAttempt.h), not the clock: with none on its way it says nothing (what ended them is said as they end);
    // with some, it watches them for a few turns of the loop, and says the connection is slow
    // only when none of them ended meanwhile.
    void appLaunchTimer();
    // A launch that cannot go on for a failure the launch timer was left to tell (a time-out, no
    // connection): said as soon as no transfer of the launch is on its way (main thread).
    void tellWhatEndedTheLaunch(const std::optional<ZVFailure>& failure);
    // What a launch with nothing on its way and no home page ends on: the failure it met, else
    // the last answer it needed that failed, else that it stopped.
    ZVFailureText whatEndedTheLaunch(ZVLaunchAttempt::Number attempt) const;
    // Launch record ("performance.csv"), first-run keys and support log.
    void viewLoading();
    static bool isIOS5();
    static bool isIOS6();
    static bool isIOS7();
    static bool isIOS8();
    static bool isIOS9();
    bool isAccessTokenExpired();
    void appSettingDownloaded();
    // The serial queue of the launch requests (made by the second stage; null before).
    std::shared_ptr<platform::DispatchQueue> backgroundOperationQueue() const { std::lock_guard<std::mutex> lock(mutex_); return backgroundOperationQueue_; }
    // Retry of the slow-network alert: a new launch timer and the launch again.
    void retryRequests();
    // Answers of the delegate's alerts (the slow-network alert of tag 1 and the network alerts).
    void clickedButtonAtIndex(platform::AlertView& alert, long buttonIndex) override;
    // The hooks of the network layer, the home screen, the category downloads and the splash.
    void installLaunchHooks();
    // backgroundOperationQueue, made on first use.
    std::shared_ptr<platform::DispatchQueue> launchQueue();
    // The sign-in page shown by showLoginPage (null before), with its OAuth and landing URLs.
    std::shared_ptr<ZVViewController> signInPage() const;
    std::string signInOAuthURL() const { std::lock_guard<std::mutex> lock(mutex_); return signInOAuthURL_; }
    std::string signInLandingURL() const { std::lock_guard<std::mutex> lock(mutex_); return signInLandingURL_; }
private:
    // Step 7 of the launch (on the queue) and step 8 (back on the main thread).
    void runLaunchRequests();
    void launchRequestsDidFinish();
    // The retry of a launch that has no cached design: a new launch attempt.
    void retryLaunchFromScratch();
    void setSignInPage(const std::shared_ptr<ZVViewController>& page, const std::string& oAuthURL, const std::string& landingURL);
    // fields of Entry and launch sequence
    std::shared_ptr<ZVViewController> signInPage_;
    std::string signInOAuthURL_;
    std::string signInLandingURL_;
public:

    // ---- Content launch and home page push (Zelvo_IPadAppDelegate+HomePage.cpp) ---------------
    void launchApp();
    void addHomePage();
    void loadGenericHomePageIfNotLoaded();
    virtual void pushHomePage();
    // Image preloading starts 1.0 s after the home page is in the window.
    void startImagePreloadTimer();
    // The ad-view analytics event (banner ads), when a sender is chosen.
    void sendAdMobAnalytics();
    void pushHomePageToWindow();
    void removeRefreshMsgView();
    bool isAppLaunched() const { return isViewAddedToWindow(); }
    void validateNetwork();
    // Progress of the launch and refresh downloads (done of total); from any thread.
    void updateDownloadProgressLabelX(int done, int total);
    void userInteratcionOfWindow(bool enabled);
    void updateCategoryAfterLanch();
    void addBottomNetId();

    // ---- Template acquisition at launch (Zelvo_IPadAppDelegate+Templates.cpp) -----------------
    // The launch's template step: an accepted or forced design update installs its bundles first
    // (on a worker); otherwise, or when none installs, requestTemplatesAfterDesignStep fetches the
    // templates.
    void requstCategoryData();
    void requestTemplatesAfterDesignStep();
    void requstSearchTemplate();
    void requstSectionsTemplate();
    void requestFavoritesPage();
    void getAllTemplates();
    bool needToFetchAllTemplate();
    void requestCategoryTemplatesName();
    void requestDiffrentArticleTemplate();
    void requestArticleTemplatesName();
    void requestToolbarTemplatesName();
    void requestCategoryTemplatesName(const std::string& name);
    void requestArticlesTemplateWithName(const std::string& name);
    void requestArticleTemplateWithName(const std::string& name);
    void getSearchTemplate();
    void getFavTemplate();
    void getSectionsTemplate();
    void requestCategoryTemplate();
    void requestArticlesTemplate();
    void requestArticleTemplate();
    // Download callbacks.
    void dataDownloadDidFinish(ZVDataDownloader& download) override;
    void templateDidFinish(ZVTemplateDownloader& download) override;
    void allTemplateDownloadDidFinish(ZVAllTemplateDownloader& download) override;
    void recievedAllTemplateInfo(const platform::Json& answer, bool needToCache);
    // Storing (under the delegate's template lock).
    void setTemplateToDataSource(const std::string& html, int templateType, const std::optional<std::string>& templateName);
    void setTemplateToDataSource(const std::string& html, const std::string& entity, const std::string& templateName);
    void setTemplateToDataSource(const std::string& html, int templateType);
    void registerWithUserDefaultForkey(const std::string& key);
    // Names lists.
    void writeCategoryTemplateNames(const platform::Json& names);
    void writeArticlesTemplateNames(const platform::Json& names);
    void writeArticleTemplateNames(const platform::Json& names);
    void writeToolbarTemplateNames(const platform::Json& names);
    void writeTemplateNames(const platform::Json& names, int templateType);
    void removeArticlesTemplateFromCache(const std::string& path);
    // Tests.
    bool isTemplateAvailableInCacheForType(int templateType);
    bool isAllArticleTemplateDownloaded();
    bool isAllArticlesTemplateDownloaded();
    std::optional<std::string> getTemplateForType(int templateType);
    bool isSectionTemplateAvailableFromBundle();
    // The readiness judge (main thread).
    void updateDownloadingStatus();
    void updateDynamicToolbarDownloadCount();
    // The lock of the template store's changes (recursive: storing calls storing).
    std::recursive_mutex& templateLock() { return templateLock_; }

    // ---- Page services (Zelvo_IPadAppDelegate+PageServices.cpp) --------------------------------
    std::string getBaseURLReplacedString(const std::string& html);
    std::shared_ptr<platform::View> getAndSetProgressView();
    void removeProgresViewFromToolBar(const std::string& status);
    void removeProgresViewFromToolBarForFalse();
    void bringProgressViewToFront();
    void showProgresViewOnTop();
    void requestDynamicToolbar();
    void requestDynamicToolBarTemplateWithName(const std::string& name);
    void topToolBarGetRender();
    // Lays the toolbar pages out again for `orientation` when every orientation is allowed.
    void resetToolBarFrameOnOrientationChange(int orientation);
    void bottomToolBarGetRender();
    void registerKeyboardNotifiction();
    void willShowKeyBoard(const platform::Notification& notification);
    void willHideKeyBoard(const platform::Notification& notification);
    bool isIpadApp();
    std::string getCurrentTime();
    bool isKelmoraCustomizationEnnabled() { return false; }
    bool isVessaKelmoraCustomizationEnabled() { return false; }
    void fourTap(const std::shared_ptr<void>& /*gesture*/) {}
    void setTotalIntervalTime(double value) { mTotalTimeInterval.store(value); }

    // ---- Template page settings and resource caching (Zelvo_IPadAppDelegate+TemplateCaching.cpp) ----
    platform::Json getPageControllerInfoFromContent(const std::string& html);
    std::optional<platform::Json> getRegisterSettingInfoFromContent(const std::string& html);
    std::optional<platform::Json> getToolBarAttributeInfoFromContent(const std::string& html);
    void cacheTemplateIcons();
    // After a home page is shown: the design's resources not yet on disk are fetched in the
    // background. The cached ones stay live until all the new ones have arrived, so an offline
    // start meanwhile starts from them as before.
    void cacheMissingTemplateResources();
    void downloadTemplatesAttributes();
    void templateAttributeDownloadDidFinish(ZVTemplateAttributeDownloader& download) override;
    void templateAttributeDownloadDidFail(ZVTemplateAttributeDownloader& download) override;
    int getTotalTemplateSentForAttributeDownload();
    float getTotalTemplateAttributeDownloadFinishCount();
    bool isTemplateAttributesGetDownloaded();
    void resetAllQuollTemplateCachingFlags();
    void setQuollTemplateCachingFinishedInUserDefault();
    bool isQUollTemplateCachingFinished();
    void resetTemplateCachingFinishedFlagInUserDefault();
    void handleNoNetWorkConditionWhileQuollTemplateCaching();
    // A cancelled resource download counts as answered, and as failed.
    void templateAttributeDidCancel(ZVTemplateAttributeDownloader& download) override;
    // The templates whose resources failed in the last caching run ("<kind>/<name>"), in answer order.
    std::vector<std::string> templateCachingFailures() const;
    // Every named template of the stored template store is a file of the cache and every
    // resource the stored templates refer to is present (staged ones while a new design's
    // resources are fetched): a start without the server can show the whole design.
    bool isDesignCompletelyOnDisk();
private:
    // One answer of the caching run; ends the run when it is the last one.
    void templateAttributeAnswered(ZVTemplateAttributeDownloader& download, bool succeeded);
    // fields of Template page settings and resource caching
    mutable std::mutex cachingRunMutex_;
    std::vector<std::string> cachingRunPending_;    // answers still awaited ("<kind>/<name>")
    std::vector<std::string> cachingRunFailures_;   // answered with a failure or a cancel
public:

    // ---- Content JSON at launch (Zelvo_IPadAppDelegate+ContentJson.cpp) ------------------------
    void requestSkeletonAndCategoryDataBasedOnPreload();
    void requestSkeletonAndCategoryDataWithCategoryID(const std::optional<std::string>& unused);
    void requestSkeletonAndCategoryData();
    void jsonDidFinish(ZVJsonDownloader& download) override;
    bool isApplicationDelegate() const override { return true; }
    bool updateCategories();
    void requestCategoryDataForId(const std::string& categoryId);
    void categoryDataDownloadDidFinish(ZVCategoryDownloadManager& manager) override;
    void cleanupMemoryForCategoryDownloader(ZVCategoryDownloadManager& manager);
    std::optional<std::string> getCatIdFromURLString(const std::string& url);
    std::optional<std::string> getCatIdFromRequest(const platform::UrlRequest& request);
    platform::Json getMostRecentCategoriesMergedData(const platform::Json& categories) { return categories; }
    void writeJsonOfDataSource(const platform::Json& object, const std::string& key);
    // Stores a whole content answer: a file per category, the content and the skeleton. Answers
    // the content's JSON text.
    std::optional<std::string> storeWholeContent(const platform::Json& categories, const platform::Json& skeleton);
    std::optional<std::string> getDefaultTemplateForType(int templateType);
    void setRootViewControllerUserInteraction(bool enabled);
    void enableRootViewControllerUserInteraction(bool enabled) { setRootViewControllerUserInteraction(enabled); }
    void enableUserInteratcionOfWindow(bool enabled);
    // The content request of the launch: its URL, whether it is the category-and-skeleton form
    // (policy with a prefetch list) and the ids of that list. The "latest" policy asks the cache
    // status synchronously on the calling thread.
    struct ContentRequest {
        std::string url;
        bool categoryAndSkeleton = false;
        std::vector<std::string> prefetchList;
    };
    ContentRequest getContentRequestForLaunch();
    // Where the screens' prefetched categories go: the screen (still alive, on the main thread) and
    // [answer bytes, category id], or an empty array when nothing could be read. Installed by the
    // template screens (their processTheData); without it the delivery is logged and dropped.
    using PrefetchedCategoryReceiver = std::function<void(platform::ViewController& screen, const platform::Json& data)>;
    void setPrefetchedCategoryReceiver(PrefetchedCategoryReceiver receiver);
    // The sign-in profile of a content answer's "context", merged into the provider store only for
    // the provider signed in now; tokens are never taken from content. YES when merged.
    bool mergeSignedInProfileFromContext(const platform::Json& context);
private:
    void startContentRequest(const ContentRequest& request);
    void fetchPrefetchList(const std::vector<std::string>& ids);
    void contentDownloadFailed(const char* reason, const ZVFailure* failure = nullptr);
    // fields of Content JSON at launch
    mutable std::mutex contentMutex_;
    PrefetchedCategoryReceiver prefetchedCategoryReceiver_;
    std::vector<std::shared_ptr<ZVCategoryDownloadManager>> categoryManagers_;  // kept until they report
public:

    // ---- Launch support (Zelvo_IPadAppDelegate+LaunchSupport.cpp) ------------------------------
    // The least of the ads, alert-answer, relaunch and screen-choice steps that the launch calls.
    void requestAdsJsonData();
    void adJsonDidFinish(ZVAdJsonDownloader& download) override;
    // Fetches the sponsor picture off the main thread and keeps it when the server answers a
    // picture (Zelvo_IPadAppDelegate+Sponsor.cpp).
    void requestSponserPageImageURL();
    // The page kind of the home page URL (1 when none is known).
    int getTemplateType();
    // A new screen for a page kind (home, article list, article, …).
    std::shared_ptr<ZVViewController> getViewControllerFromTemplateType(int templateType);
    void prepareViewContollerAttribute(ZVViewController& screen);
    std::optional<std::string> getCategoryIdForString(const std::optional<std::string>& url);
    platform::ViewController* getTopViewController();
    void removeImageViewAsSplashScreen();
    void showNetworkErrorPage();
    // The common failure path of content, category and template downloads. `failure`, when the
    // caller knows it, is told over the cached home page if the launch goes on from the cache.
    void displayNetWorkErrorOnCleanRefresh(const std::optional<ZVFailure>& failure = std::nullopt);
    // A refresh that failed (the cause when known; unknown: the device is offline, or the refresh
    // did not end in time): the page that asked hears it in the failure's words, as its callback's
    // second argument {"status":"false","reason":…,"message":…}, and the callback is spent, so
    // nothing later tells that page the refresh succeeded. Nothing when no page waits.
    void tellRefreshFailure(const std::optional<ZVFailure>& failure);
    // Goes on with the cached content.
    void relaunchAppOnErrorInBackgroundRefresh();
    // Tells, in the in-app banner over the home page, what failed in a launch that went on and
    // what it shows in its place (words of ZVFailureWords::wordsOverHome); the home page stays
    // usable under it.
    void tellFailureOverHome(const ZVFailureText& words);
    // A download of the launch refused while the launch goes on (the design's common bundle):
    // told over the home page, at once when it shows, else when it is pushed.
    void tellLaunchRefusalOverHome(const ZVFailureText& words);
    // A new launch attempt (the launch, its retry, a start from scratch): what the earlier
    // attempts still report is ignored from now on, and the flag of a failure alert that is not on
    // screen (raised by them for a cached relaunch that will not come now) is lowered.
    ZVLaunchAttempt::Number beginLaunchAttempt(const char* why);

    // Deletes the cached ads when the cache status marks them updated.
    void clearCachedAdData();
    // The home page URL of the content server and network id ("?dev=smartphone" on phones).
    std::string getHomePageURLString();
    // The page kind of the stored "HomePageURL" (1 when `url` or it is missing); the stored URL
    // becomes homePageURLString.
    int getTemplateTypeFromURL(const std::optional<std::string>& url);

    // ---- Restarts, relaunch, clean refresh and app switching (Zelvo_IPadAppDelegate+Restart.cpp) ----
    // Restart from scratch: the content model emptied, settings and cache status asked again, a new
    // home screen replacing the stack once it has rendered. The cache is backed up first and comes
    // back if the restart fails; the wiping form (new version, Settings reset) keeps nothing.
    void requestPageFromStarting();
    void requestPageFromStartingWipingCache();
    // Restart on the data already on disk: no cache deleted, no cache status asked.
    void requestPageFromStartingForBackGround();
    void addRefreshedHomePage();
    void pushRefreshedHomePage();
    // The requests after a restart's settings: category data (ads, design, templates), the
    // sections, search and favourites pages.
    void requestCategoryDataAndTemplatesFromStarting();
    // Makes `controller` the window's root after a 0.65 s view transition with these
    // platform::AnimationOptions (nothing asks for it yet).
    void transitionToViewController(std::shared_ptr<platform::ViewController> controller, unsigned transition);
    // Clears everything of the current app before another one starts.
    void resetAllAppData();
    // Stops downloads, the top screen's page loads and the toolbar pages.
    void stopCurrentlyRunningProcess();
    void performCleanRefresh();
    // Leaves this app for the one the app-switch defaults name: only an app of the stored app list
    // or the build's own, and only online (offline: alert 305, nothing changed).
    void switchApp();
    // The app switch's target when it is this build's app or one of the account's apps.
    static std::optional<ZVAppInfo> knownAppForSwitch(const std::string& netId, const std::string& baseURL);
    // Online: wipes the app's data keeping favourites and tags, then launches again from the splash.
    void resetAndReLaunchApp();
    void resetToHomeApp();

    // ---- Refresh driver and refresh upon JSON change (Zelvo_IPadAppDelegate+Refresh.cpp) ---------
    // Runs the refresh a refresh command URL ("http://appsurl/refresh?type=..&tab=..&cb=..") asks
    // for; `label` only names where it came from.
    void doRefresh(const std::string& url, const std::string& label);
    void type2Refresh(const std::string& url);
    void launchAppFromForeground();
    bool isB2FRefreshPossible();
    void overlayIfNeededForB2FRefresh();
    // The foreground refresh check of an activation; false when the activation ends there.
    bool foregroundRefreshCheck();
    // Refreshes the skeleton and changed categories in place; ends in updateJsonRefreshStates.
    void refreshUponJsonChange();
    void updateJsonRefreshStates();
    bool isJsonRefreshIsInProgress() const { return mJsonRefreshIsProgress.load(); }
    // YES when the content has as many root categories as when the refresh started and every
    // screen of the stack that can tell finds its own data whole.
    bool isJsonDataConsistentAfterJsonRefresh();
    // The refresh in place behind a new splash, with the templates and the sections, search and
    // favourites pages asked for again (nothing asks for it yet).
    void refreshUponJsonChangeCatStore();
    // A cache-status request on "backgroundOperationQueue"; when anything changed, updateApplication
    // on the main thread (nothing asks for it yet).
    void updateAppOnRemoteNotification();
    // Once after an offline picture failure ("ImageCaching_Reload"): the pictures are preloaded
    // again when the internet answers.
    void cacheJsonImageBasedOnUserDefault();
private:
    void restartFromScratch(bool keepBackup);
    void clearContentForRestart();
    void pushPreviewArticleOnRefresh();
    // The foreground cache-status request is running on the launch queue.
    std::atomic<bool> foregroundCheckRunning_{false};
public:

    // ---- Lifecycle (Zelvo_IPadAppDelegate+Lifecycle.cpp) ------------------------------------------
    // The return to the foreground (the Settings reset, push registration renewed,
    // "EnterForeground_Notification", the foreground launch check) and the activation (template
    // caching resumed, a staged background fetch reported, the foreground refresh, the overlay
    // removed), both held while a client issue download runs online; resigning and the background
    // stop the timers, close the analytics session, save cookies and ask the desktop's
    // background-fetch service for fetches when the app settings enable them.
    void applicationWillEnterForeground(platform::Application& app) override;
    void applicationDidBecomeActive(platform::Application& app) override;
    void applicationWillResignActive(platform::Application& app) override;
    void applicationDidEnterBackground(platform::Application& app) override;
    void applicationDidReceiveMemoryWarning(platform::Application& app) override;
    void handleEventsForBackgroundURLSession(platform::Application& app, const std::string& identifier,
                                             std::function<void()> completion) override;
    bool willContinueUserActivityWithType(platform::Application& app, const std::string& type) override;
    // Resumes template caching interrupted by the background (not on the first launch).
    void checkAndDownloadRemainingTemplatesAndOtherResources();
    // The idle timer: 60 s without a touch end the active period. The main window moves it on
    // every touch and starts a new period when none runs.
    static constexpr double kIdleTimeout = 60.0;
    void resetIdleTimer();
    void idleTimerExceeded();
    // Session time: a period runs from startSessionTime to the first of the idle timeout and
    // resigning; each period adds to `sessionLength` once.
    void startSessionTime();
    void recordSessionTime();
    // The viewer menu's reset event and the deep-link event (the campaign keys of the opening
    // request, the page's "custom." events first, then the deep-link event itself).
    void sendAppResetEventAnalytics();
    void sendDeepLinkAnalytics(platform::Json& event, const platform::UrlRequest& request);
private:
    std::atomic<bool> sessionPeriodOpen_{false};
public:

    // ---- Background fetch and staged data (Zelvo_IPadAppDelegate+BackgroundFetch.cpp) ------------
    // A fetch stages what changed on the server under "bgFetch_<netId>" (the cache writes there
    // while `bgFetch` is set); its parts report through bgFetchComplete / bgFetchFailed from any
    // thread. One fetch runs at a time and answers its completion once: new data when staged, no
    // data when nothing changed, fetch is off or staged data still waits, failed on a failure or
    // the 30 s expiry in the background. A failed or expired fetch cancels its other parts and
    // keeps staging on until they have ended; then the staging tree goes, so no part ever writes
    // into the live cache. The report reaches the page on activation (or after the last part of a
    // fetch still running then); the staged data is applied by the refresh-on-launch, the page or
    // the foreground refresh.
    bool isBackgroundFetchEnabled() const;
    void performFetchWithCompletionHandler(platform::Application& app,
                                           std::function<void(platform::BackgroundFetchResult)> completion) override;
    void doBgFetch(std::function<void(platform::BackgroundFetchResult)> completion = nullptr);
    void updateApplicationFromBG();
    // Requests the changed categories (roots with their articles cached, then their subcategories).
    platform::Json updateCategoriesFromBG();
    void bgFetchComplete();
    void bgFetchFailed();
    void bgFetchExpired();
    void updateTemplateAboutBgFetch();
    void applyBgFetch();
    void applyBgFetchData();
    // Drops what a fetch that never ended (its run was ended half way) left staged: such a stage
    // is never applied. Answers whether there was one.
    bool dropUnfinishedFetch();
    void moveTSfromBgToCache();
    void moveBgFetchToNormalCache();
    void moveDataAlone();
    void moveAllFilesFrom(const std::string& source, const std::string& destination);
    void timeStampUpdateForData();
    void updateDSFromBG();
    void updateDataAlone();
    void deleteBgFetchData();
    // A fetch's parts are still running (its session is open).
    bool isBackgroundFetchRunning() const;
    // The running fetch is given up as a failed one is (the run is ending): its parts are
    // cancelled, and its staging goes once they have ended. Nothing of it is applied.
    void abandonBackgroundFetch(const char* why);
private:
    platform::Json changedCategoriesFromBG(bool request);
    void endBackgroundFetch(platform::BackgroundFetchResult result);
    void dropBackgroundFetch(const char* why);
    void finishDroppedFetch();
    struct BackgroundFetchSession {
        bool running = false;   // parts still to report
        bool dropped = false;   // failed or expired: the staging goes once the parts have ended
        int pendingParts = 0;
        std::function<void(platform::BackgroundFetchResult)> completion;
        std::shared_ptr<platform::Timer> expiry;
        std::shared_ptr<platform::Timer> dropLimit;
        std::shared_ptr<platform::Timer> quietWatch;  // a dropped fetch: ends it once no download is in flight
    };
    mutable std::mutex fetchMutex_;
    BackgroundFetchSession fetch_;
public:

    // ---- Push notifications (Zelvo_IPadAppDelegate+Push.cpp) ------------------------------------
    // The system's push calls go unchanged to the push service (NotificationFactory); without one
    // (push notifications off) they do nothing and an opened URL is not taken.
    void didRegisterForRemoteNotificationsWithDeviceToken(platform::Application& app, const std::string& token) override;
    void didFailToRegisterForRemoteNotificationsWithError(platform::Application& app, const platform::Error& error) override;
    void didReceiveRemoteNotification(platform::Application& app, const platform::Json& userInfo) override;
    void didReceiveRemoteNotificationWithFetchHandler(
        platform::Application& app, const platform::Json& userInfo,
        std::function<void(platform::BackgroundFetchResult)> completion) override;
    bool openURL(platform::Application& app, const platform::Url& url, const std::string& sourceApplication) override;
    // A picked search result: opened by the search indexer once the home page is in the window
    // (systems before 9 take it and open nothing).
    bool continueUserActivity(platform::Application& app, const platform::Json& activity) override;
    // Asks the push service to register (launch set-up and each return to the foreground).
    void registerForPushNotifications();
    // The notification the app was started with (launch options "remoteNotification"), handed to
    // the push service once: at the second launch stage, or at the launch's set-up when the app
    // settings (and so the service) were not there yet.
    // A URL opened before the app settings (and so the service) are in waits here, the last one
    // only, and goes to the service with the launch notification.
    void handLaunchNotificationToPushService();
private:
    bool launchNotificationHandedOver_ = false;
    std::optional<std::pair<platform::Url, std::string>> earlyOpenedURL_;
public:

    // ---- Analytics (Zelvo_IPadAppDelegate+Analytics.cpp) -----------------------------------------
    // When the analytics settings hold "flurry": the Flurry client's session with its
    // "apiKey", background sessions on. Called once the launch requests are done.
    void startAnalyticsSession();
    // The session's end on the analytics sender: the start stamp and `sessionLengthTime`.
    void sendSessionAnalytics();
    // ---- Services for screens (Zelvo_IPadAppDelegate+ScreenServices.cpp) --------------------------
    // Routes a page URL through the top screen's router: the back command with its toolbar page,
    // category and list URLs and "customview" commands through the top screen, an article URL
    // through the first article list from the top down (none: nothing). The web view handed to the
    // router is the top screen's current page, else its toolbar page; without one the URL is
    // logged and dropped. Anything else is logged and ignored. Main thread.
    void navigateToRequest(const std::string& urlString);
    // Offline: the no-connection alert. Else a non-empty URL opens in a new in-app browser pushed
    // on the stack, after the status-bar style of an outside page.
    void loadInAppBrowserWithRequest(const std::string& urlString);
    // The articles of a category and its subcategories (both names answer the same).
    platform::Json getCatAndSubCatArticlesArrayForCatId(const std::string& categoryId);
    platform::Json getJsonDataForCatId(const std::string& categoryId);
    // Keeps a location manager: the old one loses its delegate and stops; the new one reports to
    // this delegate and starts. The same manager again changes nothing.
    void setLocationManager(std::shared_ptr<platform::LocationManager> manager);
    // Stops observing the keyboard's will-show and will-hide notifications.
    void removeKeyBoardObserver();

    // ---- Section menu (Zelvo_IPadAppDelegate+SectionMenu.cpp) -------------------------------------
    // The layout is the section settings' "style" (2: the menu slides in over the content from the
    // edge "animationType" names; else the content slides aside by the menu's "width"). Opening
    // does nothing when the menu is open or the build's "disableSection" is on; closing always
    // lays the content back and, when the menu was open, sends its view event. Main thread.
    void openSectionMenuAnimated(bool animated);
    void closeSectionMenuAnimated(bool animated);
    // The section-menu view event on the analytics sender, when there is one.
    void sendSectionAnalytics();
    // The view event's parameters: the common analytics keys, the menu's start time and time
    // spent, its category id and title ("-" when empty) and the section template's name.
    platform::Json createSectionEventDict();
    // The launch timer and the page-load timer of the top screen (or of the home screen being
    // prepared while the splash is on top).
    void destroyAllTimers();

private:
    mutable std::mutex mutex_;
    std::recursive_mutex templateLock_;
    std::shared_ptr<platform::DispatchQueue> backgroundOperationQueue_;
    std::atomic<double> mInterval{0};
    std::atomic<double> mTotalTimeInterval{0};
    std::shared_ptr<platform::Timer> appLaunchGlobalTimer_;
};
