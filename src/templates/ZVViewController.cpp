/*
 * Carries the common behaviour of screens that show web pages: life cycle, rotation, banner ad,
 * toolbars, popovers and the three-finger exit hint. Notifications go through observe, which keeps
 * their tokens in mObservers; viewWillAppear adds the share and ad observers, viewWillDisappear
 * takes them off, and the destructor removes whatever is left. Decisions about the banner, the
 * toolbars and panning start from the current page view, whose template name and type select the
 * settings. The banner flag is common to all screens, and while it is set showBannerAd leaves the
 * layout alone. Work handed to the main loop holds the screen weakly, so it does not prolong the
 * screen's life.
 */
#include "templates/ZVBridgeAnswer.h"
#include "templates/ZVViewController.h"
#include "templates/ZVHeldCommands.h"

#include "accounts/ZVAppListScreen.h"
#include "accounts/ZVDynamicNetID_Controller_Native.h"
#include "accounts/ZVICloudManager.h"
#include "accounts/ZVViewerAccount.h"
#include "appshell/Zelvo_IPadAppDelegate.h"
#include "core/ZVAppSettingsManager.h"
#include "core/ZVConstants.h"
#include "core/ZVDataSourceManager+BackupPages.h"
#include "core/ZVDataSourceManager+Toolbars.h"
#include "core/ZVDataSourceManager.h"
#include "core/ZVUtilities.h"
#include "engagement/ZVAnalyticsFactory.h"
#include "networking/ZLImageManager.h"
#include "platform/DispatchQueue.h"
#include "platform/Log.h"
#include "platform/Bundle.h"
#include "platform/MainLoop.h"
#include "platform/UserDefaults.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/View.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Window.h"
#include "templates/ZVScreenServices.h"

#include <atomic>

namespace {
const std::string kSharePopNotificationName = "sharePopNotification";
// Set while the banner ad is laid out at its place; shared by all screens.
std::atomic<bool> gBannerShrinkFlag{false};
}  // namespace

ZVViewController::ZVViewController() = default;

ZVViewController::ZVViewController(std::string nibName) : platform::ViewController(std::move(nibName)) {}

ZVViewController::~ZVViewController() {
    // Every notification of the screen ends with it.
    auto& center = platform::NotificationCenter::defaultCenter();
    // The stored callbacks capture a bare this, so their tokens have to be removed before the
    // members they use are destroyed.
    for (const auto& [name, token] : mObservers) center.removeObserver(token);
    mObservers.clear();
    // Also ends registrations made under this screen's address whose tokens are not in mObservers.
    center.removeObserver(static_cast<const void*>(this));
    destroyLoadTimer();
    endOpeningWatch();
    handBackToolbarPages();
    // A share popover still showing must not tell a screen that is gone.
    if (iPadSharePopOver) iPadSharePopOver->setDelegate(nullptr);
    // Child screens still loading must not call back into a screen that is gone.
    for (auto* child : {&articleController, &articlesController, &homeController}) {
        // A child that has meanwhile been given another delegate keeps it; only a link back to
        // this screen is cut. The reset after it gives up this screen's share, so a child held
        // elsewhere lives on.
        if (*child && (*child)->delegate() == this) (*child)->setDelegate(nullptr);
        child->reset();
    }
}

// Works only while a shared_ptr owns the screen: shared_from_this throws std::bad_weak_ptr
// otherwise, so this cannot be called from a constructor or the destructor.
std::shared_ptr<ZVViewController> ZVViewController::sharedScreen() {
    return std::dynamic_pointer_cast<ZVViewController>(shared_from_this());
}

// ---- accessors --------------------------------------------------------------------------------

platform::WebView* ZVViewController::callingWebView() const {
    // The share taken here ends on return, so the caller gets a pointer that owns nothing and must
    // not be stored. The result is null once the view is gone, or if the view is not a WebView.
    auto view = mCallingWebView.lock();
    return dynamic_cast<platform::WebView*>(view.get());
}

void ZVViewController::setCallingWebView(platform::WebView* webView) {
    if (!webView) {
        mCallingWebView.reset();
        return;
    }
    // The web view must already be owned by a shared_ptr. If it is not, weak_from_this yields an
    // empty pointer and callingWebView returns null.
    mCallingWebView = webView->weak_from_this();
}

// The links to the previous and next screens are weak, so two screens that point at each other do
// not keep each other alive. Both getters return null once the other screen is gone.
ZVViewController* ZVViewController::previousController() const {
    return dynamic_cast<ZVViewController*>(mPreviousController.lock().get());
}

void ZVViewController::setPreviousController(ZVViewController* controller) {
    if (controller) mPreviousController = controller->weak_from_this();
    else mPreviousController.reset();
}

ZVViewController* ZVViewController::nextController() const {
    return dynamic_cast<ZVViewController*>(mNextController.lock().get());
}

void ZVViewController::setNextController(ZVViewController* controller) {
    if (controller) mNextController = controller->weak_from_this();
    else mNextController.reset();
}

std::string ZVViewController::startVideoTime() const {
    // One mutex guards the four time strings and the download manager list. The getters copy the
    // value while the lock is held, so a caller on another thread never reads a half-written
    // string.
    std::lock_guard<std::mutex> lock(mAtomicMutex);
    return mStartVideoTime;
}
void ZVViewController::setStartVideoTime(std::string value) {
    std::lock_guard<std::mutex> lock(mAtomicMutex);
    mStartVideoTime = std::move(value);
}
std::string ZVViewController::startDocumentViewerTime() const {
    std::lock_guard<std::mutex> lock(mAtomicMutex);
    return mStartDocumentViewerTime;
}
void ZVViewController::setStartDocumentViewerTime(std::string value) {
    std::lock_guard<std::mutex> lock(mAtomicMutex);
    mStartDocumentViewerTime = std::move(value);
}
std::string ZVViewController::startUPTime() const {
    std::lock_guard<std::mutex> lock(mAtomicMutex);
    return mStartUPTime;
}
void ZVViewController::setStartUPTime(std::string value) {
    std::lock_guard<std::mutex> lock(mAtomicMutex);
    mStartUPTime = std::move(value);
}
std::string ZVViewController::startTimeString() const {
    std::lock_guard<std::mutex> lock(mAtomicMutex);
    return mStartTimeString;
}
void ZVViewController::setStartTimeString(std::string value) {
    std::lock_guard<std::mutex> lock(mAtomicMutex);
    mStartTimeString = std::move(value);
}

// Returns a copy of the list made under the lock. The managers in it are still shared, and the
// mutex does not protect what is done to them.
std::vector<std::shared_ptr<ZVCategoryDownloadManager>> ZVViewController::catDownloadManagerArray() const {
    std::lock_guard<std::mutex> lock(mAtomicMutex);
    return mCatDownloadManagerArray;
}
void ZVViewController::setCatDownloadManagerArray(std::vector<std::shared_ptr<ZVCategoryDownloadManager>> value) {
    std::lock_guard<std::mutex> lock(mAtomicMutex);
    mCatDownloadManagerArray = std::move(value);
}

bool ZVViewController::bannerShrinkFlag() { return gBannerShrinkFlag.load(); }
void ZVViewController::setBannerShrinkFlag(bool on) { gBannerShrinkFlag.store(on); }

// This is the app-wide stack held by the app delegate, reached separately from the screen's own
// navigationController(). It can be null, and the callers in this class check for that.
std::shared_ptr<platform::NavigationController> ZVViewController::appNavigationController() {
    return ZVUtilities::getAppDelegate().navController();
}

void ZVViewController::tellOpener(ZVViewController* opener, const std::function<void(ZVViewController&)>& report) {
    if (!opener) return;
    // Keeps the opener alive until the report returns, since the report may close the opener and
    // drop its last other owner.
    const auto held = opener->weak_from_this().lock();
    report(*opener);
}

void ZVViewController::observe(const std::string& name, std::function<void(const platform::Notification&)> callback) {
    // Dropping the earlier registration first leaves one observer per name, so a screen that
    // registers twice in a row is still called once for each notification.
    stopObserving(name);
    // The screen stays alive until its callback returns (what it does may take it off the stack);
    // the observer goes with the screen, so it is alive whenever a notification comes.
    auto held = [this, callback = std::move(callback)](const platform::Notification& notification) {
        const auto screen = weak_from_this().lock();
        callback(notification);
    };
    auto token = platform::NotificationCenter::defaultCenter().addObserver(static_cast<const void*>(this), name,
                                                                           nullptr, std::move(held));
    mObservers.emplace_back(name, token);
}

void ZVViewController::updateWebPageOncePicturesArePreloaded(const std::string& ids) {
    // The observer is in place before the download is requested, so a notification that comes
    // early is not missed. The download itself is skipped if the screen is gone by the time the
    // main loop gets to it.
    observe(ZVJSONImagesPreloaded, [this](const platform::Notification& n) { updateWebPage(n); });
    std::weak_ptr<platform::ViewController> weak = weak_from_this();
    platform::runOnMain([weak, ids] {
        if (weak.lock()) ZLImageManager::sharedManager().downloadALLImageOfCatId(ids);
    });
}

// Removes each entry with this name. An unknown name changes nothing, which lets observe call this
// without checking first.
void ZVViewController::stopObserving(const std::string& name) {
    auto& center = platform::NotificationCenter::defaultCenter();
    for (auto it = mObservers.begin(); it != mObservers.end();) {
        if (it->first == name) {
            center.removeObserver(it->second);
            // erase returns the entry after the removed one, so the iterator may only be advanced
            // in the other branch; doing both would skip an entry.
            it = mObservers.erase(it);
        } else {
            ++it;
        }
    }
}

// This implementation has no category data to offer: it ignores both arguments and returns an
// empty optional.
std::optional<platform::Json> ZVViewController::checkCatData(ZVViewController*, const std::string&) {
    return std::nullopt;
}

// ---- view lifecycle -----------------------------------------------------------------------------

void ZVViewController::viewDidLoad() {
    platform::ViewController::viewDidLoad();
    repeatCount = 0;
    isOrientationLockedTemporarily = false;
    // With the favourites kept on the device, the cloud's copies of them and of the tags come in.
    if (ZVAppSettingsManager::sharedInstance().isFavICloudStorageEnabled()) ZVICloudManager::shared().startiCloudFavObserver();
    lastInterfaceOrientation = static_cast<int64_t>(platform::Application::shared().statusBarOrientation());
    setStartTimeString(ZVUtilities::getCurrentTimeString());
    pDFDictionary = platform::Json::object();
    // Only a screen exactly 568 high gets this treatment. The view takes that height and keeps its
    // origin and width.
    if (platform::Application::shared().screenBounds().size.height == 568) {
        platform::Rect frame = view().frame();
        frame.size.height = 568;
        view().setFrame(frame);
    }
    observe(kAppEnterForegroundNotification, [this](const platform::Notification& n) { appEnteredForeGround(n); });
    animationInProgress = false;
    requestType = 99;
    // webView may still be null here; stopBouncingOfView returns at once in that case.
    stopBouncingOfView(webView.get());
    Zelvo_IPadAppDelegate& app = ZVUtilities::getAppDelegate();
    // The backup page is prepared only if the setting asks for it, no refresh is running and the
    // app's view is already in the window. If one of these fails, this method does not try again
    // later.
    if (ZVAppSettingsManager::sharedInstance().shouldBackupArticlePage() && !app.refreshInProgress() &&
        app.isViewAddedToWindow()) {
        prepareBackupPageForType(ZVDataSourceManager::sharedInstance(), 3);
    }
    // Pairs with viewDidUnload, which sets the flag to true after it has dropped the web view.
    setShouldControllerLoadAgain(false);
    shouldSendArticleAnalytics = true;
}

void ZVViewController::viewWillAppear(bool animated) {
    platform::ViewController::viewWillAppear(animated);
    observe(kSharePopNotificationName, [this](const platform::Notification&) { receiveShareNotification(); });
    if (auto nav = appNavigationController()) {
        // Several overlays with this tag may be stacked, so the search repeats until none is
        // found. A tag search can return the view it starts from; the break then keeps the
        // navigation view in place and stops the loop from running forever.
        while (auto overlay = nav->view().viewWithTagShared(70021)) {
            if (overlay.get() == &nav->view()) break;
            overlay->removeFromSuperview();
        }
    }
    // Ends the registration made in viewDidLoad, so that observer calls appEnteredForeGround only
    // in the time between loading and appearing.
    stopObserving(kAppEnterForegroundNotification);
    if (auto* nav = navigationController()) nav->setNavigationBarHidden(true);
    // Registered before the banner is handled below, so an ad that finishes loading later still
    // reaches AdsGetSucess, which lays the banner out if that has not happened yet.
    observe(KAdsDidLoad, [this](const platform::Notification& n) { AdsGetSucess(n); });
    // adBannerView returns null in this class, so the banner is touched here only for a screen
    // that overrides it to supply one.
    if (adBannerView()) {
        if (screenShowsBanner()) showBannerAd();
        else hideBannerAd();
    }
    isControllerCreated = false;
    if (followsPageToolbarSettings()) showToolBarsBasedOnTemplateSetting();
}

void ZVViewController::viewDidAppear(bool animated) {
    platform::ViewController::viewDidAppear(animated);
    // The support mail is offered while it is pending (not by the splash screens).
    if (screenKind() != ZVScreenKind::Splash && platform::UserDefaults::standardUserDefaults().boolForKey("send_mail"))
        displayMailComposerSheet();
    enableUserInteraction();
    refreshApp();
    // What its page asked for while another screen covered it.
    ZVHeldCommands::replay(*this);
    // The home page is on screen again: the only screen of its stack.
    if (auto* nav = navigationController(); nav && nav->viewControllers().size() == 1 && zvscreens::topMostZVViewController()) {
        // Sent from a background queue so that appearing does not wait for it. The block captures
        // nothing and therefore does not depend on this screen staying alive.
        platform::DispatchQueue::global(platform::DispatchQueue::Priority::High).async([] {
            ZVAnalyticsFactory::sharedInstance().getAnalyticSender()->sendHomeDisplayEvent();
        });
    }
}

void ZVViewController::viewWillDisappear(bool animated) {
    platform::ViewController::viewWillDisappear(animated);
    stopObserving(kSharePopNotificationName);
    // Closed without animation, because the screen under the popover is itself leaving.
    removeCustomPopOverWithAnimated(false);
    stopObserving(KAdsDidLoad);
}

void ZVViewController::viewDidDisappear(bool animated) { platform::ViewController::viewDidDisappear(animated); }

void ZVViewController::viewDidUnload() {
    platform::ViewController::viewDidUnload();
    // The popover has to come off the screen before the reset below, since the call needs the live
    // object.
    if (customPopOverController) zvscreens::removeScreenPopover(*customPopOverController, false);
    customPopOverController.reset();
    webView.reset();
    settingsController.reset();
    // Leaves a null value; viewDidLoad turns it into an empty object again before the screen is
    // used.
    pDFDictionary = platform::Json();
    setShouldControllerLoadAgain(true);
}

void ZVViewController::appEnteredForeGround(const platform::Notification&) { ZVLog("Super class should implement"); }

// Reloads the home page once after a deep link has left a refresh pending. It acts only if this
// screen's request is for the home page address, the app's stack holds a single screen, the
// pending mark is set and no deep link is still waiting.
void ZVViewController::refreshApp() {
    Zelvo_IPadAppDelegate& app = ZVUtilities::getAppDelegate();
    auto& defaults = platform::UserDefaults::standardUserDefaults();
    const auto request = webRequest();
    auto nav = appNavigationController();
    if (!request || app.homePageURLString() != request->url.absoluteString()) return;
    if (!nav || nav->viewControllers().size() != 1) return;
    // With a deep link address still stored the method returns and keeps the pending mark, so a
    // later appearance can do the refresh.
    if (!defaults.boolForKey("B2FDeeplinkRefreshPending") || defaults.objectForKey("deepLinkUrl")) return;
    ZVLog("[APP_STATE] Refresh on Home page [%s] for deeplink started", className().c_str());
    const platform::Json setting = ZVAppSettingsManager::sharedInstance().getBackgroundToForegroundRefresh();
    // The mark is cleared before the request starts, so the next viewDidAppear does not refresh
    // again. It is cleared even when the setting holds no address and nothing is loaded.
    defaults.removeObjectForKey("B2FDeeplinkRefreshPending");
    defaults.synchronize();
    if (setting.is_string() && !setting.get<std::string>().empty()) {
        processRefreshRequest(platform::UrlRequest(platform::Url(setting.get<std::string>())), webView.get());
    }
}

void ZVViewController::enableUserInteraction() {
    zvscreens::enableToolbarPages();
    view().setUserInteractionEnabled(true);
}

// ---- rotation -----------------------------------------------------------------------------------

void ZVViewController::willRotateToInterfaceOrientation(platform::InterfaceOrientation orientation, double duration) {
    platform::ViewController::willRotateToInterfaceOrientation(orientation, duration);
    dismissSectionsPopover();
    ZVUtilities::setInterfaceOrientaion(static_cast<int>(orientation));
    // The status bar's orientation at this moment decides, not the one passed in.
    adjustViewsForOrientation(static_cast<int64_t>(platform::Application::shared().statusBarOrientation()));
    orientationChanged();
}

// Tells the current page which way it is turned: orientations 1 and 2 send a reset to 0, 3 and 4 a
// reset to 90. For any other value the script stays empty and is still passed on.
void ZVViewController::adjustViewsForOrientation(int64_t orientation) {
    ZVLog("Called on orientation change");
    platform::PageScript script = "";
    if (orientation == 1 || orientation == 2)
        script = ZVBridgeAnswer::resetViewScript(0);
    else if (orientation == 3 || orientation == 4)
        script = ZVBridgeAnswer::resetViewScript(90);
    runScriptInCurrentPage(script);
}

void ZVViewController::orientationChanged() { ZVLog("Now orientationChanged method wont be called"); }

void ZVViewController::didRotateFromInterfaceOrientation(platform::InterfaceOrientation fromOrientation) {
    platform::ViewController::didRotateFromInterfaceOrientation(fromOrientation);
    if (adjustsBannerOnRotation()) adjustBannerViewPosition(static_cast<int64_t>(fromOrientation));
    if (auto nav = appNavigationController()) {
        const platform::Rect frame = nav->view().frame();
        ZVLog("self.navigationController.view.frame:{{%g, %g}, {%g, %g}}", frame.origin.x, frame.origin.y,
              frame.size.width, frame.size.height);
        // The cover view with this tag is fitted to the navigation view's new frame. The second
        // test guards against the tag search returning the navigation view itself.
        if (platform::View* cover = nav->view().viewWithTag(19911); cover && cover != &nav->view()) cover->setFrame(frame);
    }
    orientationChanged();
}

bool ZVViewController::shouldAutorotate() const { return !isOrientationLockedTemporarily; }

// ---- banner ad ----------------------------------------------------------------------------------

std::shared_ptr<platform::View> ZVViewController::adBannerView() const { return nullptr; }

// Does nothing here. adjustBannerViewPosition calls it when the orientation it is given differs
// from the remembered one, so a screen with its own banner can override it to build a new one.
void ZVViewController::recreateBannerAd() {}

// Lays the banner out at the top or bottom edge of the navigation view. The page's template is
// asked first, and a refusal actively hides the banner; a missing banner, placeholder or
// navigation controller just ends the call with nothing moved.
void ZVViewController::showBannerAd() {
    ZVNewsArticleView* page = currentArticleView();
    const std::optional<std::string> name =
        page ? std::optional<std::string>(zvscreens::templateNameOfPageView(page)) : std::optional<std::string>();
    // Without a current page the check still runs, with no name and type 0.
    if (!shouldShowAdForTemplate(ZVDataSourceManager::sharedInstance(), name, page ? zvscreens::templateTypeOfPageView(page) : 0)) {
        hideBannerAd();
        return;
    }
    auto banner = adBannerView();
    // A set flag means the banner is already in place, so repeated calls do nothing. To force a
    // new layout the flag must be cleared first, as adjustBannerViewPosition does after a
    // rotation.
    if (!banner || bannerShrinkFlag() || !screenShowsBanner()) return;
    auto placeholder = ZVUtilities::getAppDelegate().getBannerAdPlaceHolderView();
    auto nav = appNavigationController();
    if (!placeholder || !nav) return;
    placeholder->setHidden(false);
    const platform::Rect bounds = nav->view().bounds();
    const platform::Rect bannerFrame = banner->frame();
    const platform::Json position = ZVAppSettingsManager::sharedInstance().getAdmobPosition();
    const bool top = position.is_string() && position.get<std::string>() == "top";
    // Only the exact text "top" selects the upper edge; a missing or different setting means the
    // bottom. With bounds 1024 high and a banner 90 high, y is 934.
    const double y = top ? 0 : bounds.size.height - bannerFrame.size.height;
    placeholder->setFrame(platform::Rect(0, y, bounds.size.width, bannerFrame.size.height));
    // Centres the banner horizontally: 728 wide in 1024 gives x = 148. Its y is 0 for both edges,
    // because the placeholder's frame carries the vertical choice.
    banner->setFrame(platform::Rect((bounds.size.width - bannerFrame.size.width) * 0.5, 0, bannerFrame.size.width,
                                    bannerFrame.size.height));
    ZVLog("Pos : %s", platform::textOf(position).c_str());
    setBannerShrinkFlag(true);
}

void ZVViewController::hideBannerAd() {
    auto placeholder = ZVUtilities::getAppDelegate().getBannerAdPlaceHolderView();
    auto nav = appNavigationController();
    if (placeholder && nav) {
        const platform::Rect bounds = nav->view().bounds();
        const double h = placeholder->frame().size.height;
        placeholder->setHidden(true);
        // Besides being hidden, the placeholder is parked a full banner height below the bottom
        // edge: with bounds 1024 high and h = 90 it goes to y = 1114.
        placeholder->setFrame(platform::Rect(0, bounds.size.height + h, bounds.size.width, h));
    }
    // Cleared even when the placeholder or the navigation controller is missing, so the next
    // showBannerAd is free to lay the banner out.
    setBannerShrinkFlag(false);
}

void ZVViewController::AdsGetSucess(const platform::Notification&) {
    if (screenShowsBanner() && !bannerShrinkFlag()) showBannerAd();
}

void ZVViewController::adjustBannerViewPosition(int64_t orientation) {
    if (adBannerView() && screenShowsBanner()) {
        // Without this, showBannerAd would take the banner as already placed and keep the frames
        // worked out before the rotation.
        setBannerShrinkFlag(false);
        showBannerAd();
    }
    if (auto placeholder = ZVUtilities::getAppDelegate().getBannerAdPlaceHolderView()) placeholder->setHidden(false);
    if (orientation != lastInterfaceOrientation) {
        lastInterfaceOrientation = orientation;
        recreateBannerAd();
    }
}

// ---- template settings of the current page ------------------------------------------------------

void ZVViewController::showToolBarsBasedOnTemplateSetting() {
    // A page without a template name, or no page at all, passes false to hideToolbar. The same
    // happens when the template has no settings, because only the exact text "true" counts.
    ZVNewsArticleView* page = currentArticleView();
    const std::string name = page ? zvscreens::templateNameOfPageView(page) : std::string();
    if (name.empty()) {
        hideToolbar(ZVDataSourceManager::sharedInstance(), false);
        return;
    }
    const auto settings = ZVDataSourceManager::sharedInstance().getTemplateArrtibutesForType(zvscreens::templateTypeOfPageView(page), name);
    std::string value = settings ? platform::textForKey(*settings, KToolBarStatus) : std::string();
    // An ad page overrides its template: whatever the settings say, hideToolbar gets true.
    if (isAdIndex(static_cast<int32_t>(zvscreens::indexOfPageView(page)))) value = "true";
    hideToolbar(ZVDataSourceManager::sharedInstance(), value == "true");
}

bool ZVViewController::shouldShowSectionOnPan() {
    ZVNewsArticleView* page = currentArticleView();
    const std::string name = page ? zvscreens::templateNameOfPageView(page) : std::string();
    if (name.empty()) return true;
    const auto settings = ZVDataSourceManager::sharedInstance().getTemplateArrtibutesForType(zvscreens::templateTypeOfPageView(page), name);
    // Panning is allowed unless the template says exactly "false". Missing settings, a missing key
    // or a page without a template name all leave it on.
    return !(settings && platform::textForKey(*settings, KAllowRightPanning) == "false");
}

// ---- sharing overlay, popovers, status bar, touches ---------------------------------------------

void ZVViewController::receiveShareNotification() {
    std::weak_ptr<platform::ViewController> weakSelf = weak_from_this();
    // The notification may arrive on another thread, so the work moves to the main one and the
    // sender waits until it is done. The weak pointer covers a screen that goes away before its
    // turn.
    platform::runOnMainAndWait([weakSelf] {
        if (auto self = std::dynamic_pointer_cast<ZVViewController>(weakSelf.lock())) self->addOverLayer();
    });
}

// The platform this runs on is past the system version whose share sheet needed the overlay.
void ZVViewController::addOverLayer() {}

// Serves two kinds of popover. If the share popover closed, its object is released and
// isPopOverVisible stays as it was; for any other popover only that flag is cleared.
void ZVViewController::popoverControllerDidDismissPopover(platform::PopoverController& popover) {
    if (iPadSharePopOver && iPadSharePopOver.get() == &popover) iPadSharePopOver.reset();
    else isPopOverVisible = false;
}

void ZVViewController::statusBarTappedAction() { runScriptInCurrentPage(ZVBridgeAnswer::scrollToTopScript()); }

void ZVViewController::initStartUpTime() { setStartUPTime(ZVUtilities::getCurrentTimeString()); }

void ZVViewController::stopBouncingOfView(platform::View* view) {
    if (!view) return;
    // Looks at direct subviews only; a scroll view nested deeper keeps its bounce.
    for (const auto& subview : view->subviews())
        if (auto* scroll = dynamic_cast<platform::ScrollView*>(subview.get())) scroll->setBounces(false);
}

void ZVViewController::updateLocation(platform::Point pointInView) { location = pointInView; }

void ZVViewController::unRegisterNotification() { stopObserving(ZVDataSourceDidAvailable); }

void ZVViewController::runScriptInCurrentPage(const platform::PageScript& script) {
    // Without a current page the script is dropped, not kept for later.
    if (platform::WebView* page = currentPageWebView()) ZVBridgeAnswer::send(*page, script);
}

// An absent request leaves the previous parameters in place, while a request without a "params"
// object replaces them with an empty one.
void ZVViewController::setParameterForWebRequest(const std::optional<platform::UrlRequest>& request) {
    if (!request) return;
    const auto attributes = ZVUtilities::getURLAttributes(request->url.absoluteString());
    const platform::Json* params = attributes ? platform::objectForKey(*attributes, "params") : nullptr;
    // The dictionary is copied, because params points into attributes, which ends with this
    // method.
    parameterDict = params && params->is_object() ? *params : platform::Json::object();
}

// ---- three-finger exit hint ---------------------------------------------------------------------

namespace {

// The two boxes are in the window together, and separate tags let removeTapView find each one.
constexpr int kTapInfoPortraitTag = 555;
constexpr int kTapInfoLandscapeTag = 556;

// Builds one hint box with fixed vertical positions, so the frame has to be at least 370 high to
// hold the button. In the 300 by 400 frame used below, the title spans 20 to 50, the hint 60 to
// 120, the picture 130 to 310 and the button 330 to 370, starting at x = 110.
std::shared_ptr<platform::View> makeTapInfoBox(const platform::Rect& frame, int tag, const std::string& title,
                                               const std::function<void()>& onOk) {
    auto box = std::make_shared<platform::View>(frame);
    box->setBackgroundColor(platform::Color::blackColor());
    box->setAlpha(0.7);
    box->setTag(tag);
    auto titleLabel = std::make_shared<platform::Label>(platform::Rect(0, 20, frame.size.width, 30));
    titleLabel->setFont(platform::Font::boldSystemFont(20));
    titleLabel->setTextColor(platform::Color::whiteColor());
    titleLabel->setTextAlignment(platform::TextAlignment::Center);
    titleLabel->setText(title);
    box->addSubview(titleLabel);
    auto hint = std::make_shared<platform::Label>(platform::Rect(10, 60, frame.size.width - 20, 60));
    hint->setFont(platform::Font::systemFont(20));
    hint->setTextColor(platform::Color::whiteColor());
    // Zero means no limit on the number of lines, so the hint can wrap within its width.
    hint->setNumberOfLines(0);
    hint->setText("Tap anywhere with 3 fingers to exit this app.");
    box->addSubview(hint);
    auto image = std::make_shared<platform::ImageView>(platform::Image::named("threetap.jpeg"));
    image->setFrame(platform::Rect(50, 130, frame.size.width - 100, 180));
    box->addSubview(image);
    auto ok = std::make_shared<platform::Button>(platform::Rect(frame.size.width / 2 - 40, 330, 80, 40));
    ok->setImage(platform::Image::named("ok.png"));
    ok->addAction([onOk](platform::Control&) { onOk(); }, platform::ControlEventTouchUpInside);
    box->addSubview(ok);
    return box;
}

}  // namespace

void ZVViewController::tapInfoAlert() {
    auto& defaults = platform::UserDefaults::standardUserDefaults();
    const auto threetap = defaults.objectForKey("threetap");
    // The hint appears only if "threetap" is stored as an empty string. A missing entry, one of
    // another type or one with text in it ends the call.
    if (!threetap || !threetap->is_string() || !threetap->get<std::string>().empty()) return;
    platform::Window* window = platform::Application::shared().keyWindow();
    if (!window) return;
    const std::string title = defaults.objectForKey("appTitle") ? platform::textOf(*defaults.objectForKey("appTitle")) : "";
    const platform::Rect portrait = platform::Application::shared().screenBoundsForOrientation(platform::InterfaceOrientation::Portrait);
    const platform::Rect landscape =
        platform::Application::shared().screenBoundsForOrientation(platform::InterfaceOrientation::LandscapeLeft);
    std::weak_ptr<platform::ViewController> weakSelf = weak_from_this();
    // The window holds the boxes and their buttons hold this action, so a strong pointer here
    // would keep the screen alive for as long as a box is showing.
    auto onOk = [weakSelf] {
        if (auto self = std::dynamic_pointer_cast<ZVViewController>(weakSelf.lock())) self->removeTapView();
    };
    auto centred = [](const platform::Rect& screen) {
        // Centres a 300 by 400 box by taking off half its size: a screen of 768 by 1024 gives the
        // origin (234, 312).
        return platform::Rect(screen.size.width / 2 - 150, screen.size.height / 2 - 200, 300, 400);
    };
    window->addSubview(makeTapInfoBox(centred(portrait), kTapInfoPortraitTag, title, onOk));
    window->addSubview(makeTapInfoBox(centred(landscape), kTapInfoLandscapeTag, title, onOk));
    // Written only after the boxes are in the window. If there was no key window above, the entry
    // stays empty and the hint can still be shown later.
    defaults.setObject("not_null", "threetap");
}

// Takes away both boxes, whichever button was tapped. The inner loop also catches duplicates with
// the same tag, and the break ends it if the search returns the window itself.
void ZVViewController::removeTapView() {
    platform::Window* window = platform::Application::shared().keyWindow();
    if (!window) return;
    for (int tag : {kTapInfoPortraitTag, kTapInfoLandscapeTag}) {
        while (auto box = window->viewWithTagShared(tag)) {
            if (box.get() == window) break;
            box->removeFromSuperview();
        }
    }
}

void ZVViewController::handleTapFrom() {
    auto& defaults = platform::UserDefaults::standardUserDefaults();
    const platform::Json* buildNetId = platform::Bundle::main().objectForInfoDictionaryKey("netId");
    const auto dynamicNetId = defaults.objectForKey("Dynamic_netId");
    // Both ids are compared as text, so a number and a string with the same digits match. Equal
    // ids mean there is nothing to do; if either one is missing, the method goes on.
    if (buildNetId && dynamicNetId && platform::textOf(*buildNetId) == platform::textOf(*dynamicNetId)) return;
    defaults.setObject("tapDone", "tapDone");
    defaults.synchronize();
    // The viewer mode's app list, built from the account's stored list, over the window's screen.
    auto& app = ZVUtilities::getAppDelegate();
    if (auto* native = dynamic_cast<ZVDynamicNetID_Controller_Native*>(app.getLoginController_Native().get()))
        native->delegate = this;
    // If no list is stored, the parser gets an empty string instead.
    const std::vector<ZVAppInfo> apps = ZVDynamicNetID_Controller_Native::createDataSourceFromJsonString(
        defaults.stringForKey(ZVViewerAccount::kAppListKey).value_or(""));
    auto list = ZVAppListScreenForApps(apps);
    auto window = platform::Application::shared().keyWindow();
    auto root = window ? window->rootViewController() : nullptr;
    // By this point "tapDone" is already stored and the delegate set; neither is undone when the
    // list cannot be shown.
    if (!list || !root) {
        ZVLog("[APP_STATE] the app list cannot be shown now");
        return;
    }
    root->presentViewController(list, true);
}
