/*
 * A view that wraps one web view and follows its page from load to finish. Each load resets the
 * state flags; a timer, started separately, tells the page delegate if the finish is not marked in
 * time. Toolbar templates also subscribe to named events, which arrive as notifications and are
 * passed to the page as script calls. When the keyboard shows, the page can move up above a
 * dimming overlay, and it moves back down when the keyboard hides.
 */
#include "screens/ZVCustomWebPage.h"

#include "core/ZVAppSettingsManager.h"
#include "core/ZVDataSourceManager.h"
#include "core/ZVUtilities.h"
#include "platform/Log.h"
#include "platform/ui/Application.h"
#include "platform/ui/JavaScript.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Window.h"
#include "templates/ZVBridgeAnswer.h"
#include "screens/ZVScreensShellSeam.h"

#include <algorithm>
#include <cstdio>

namespace {

// No field holds the overlay: it is found again by this tag, so no other direct subview of the
// navigation view may carry it.
constexpr int kKeyboardOverlayTag = 2325;

// The dimming overlay among the direct subviews of the navigation controller's view, or nil.
std::shared_ptr<platform::View> keyboardOverlay() {
    auto nav = ZVScreensShellSeam::navController();
    if (!nav) return nullptr;
    for (const auto& subview : nav->view().subviews())
        if (subview->tag() == kKeyboardOverlayTag) return subview;
    return nullptr;
}

}  // namespace

ZVCustomWebPage::ZVCustomWebPage(const platform::Rect& frame)
    : platform::View(frame), mWebView(platform::WebView::create({0, 0, frame.size.width, frame.size.height})) {
    mWebView->setAutoresizingMask(platform::ViewAutoresizingFlexibleWidth | platform::ViewAutoresizingFlexibleHeight);
    addSubview(mWebView);
}

// Leaves mWebView null, which is why the methods here test it before use.
ZVCustomWebPage::ZVCustomWebPage(const platform::Rect& frame, NoWebView) : platform::View(frame) {}

ZVCustomWebPage::~ZVCustomWebPage() {
    // The timer and the delegate go first, so that stopping the load cannot set off a time-out or
    // a call to the delegate. The notification centre keeps its own registrations, so each token
    // has to be handed back.
    destroyPageLoadTimer();
    mPageDelegate = nullptr;
    if (mWebView && mWebView->isLoading()) {
        // The page is going: nobody is left to hear about the cancelled load.
        mWebView->setDelegate(nullptr);
        mWebView->stopLoading();
    }
    for (const auto& [name, token] : mObservers) platform::NotificationCenter::defaultCenter().removeObserver(token);
}

ZVCustomWebPage* ZVCustomWebPage::pageOf(const platform::WebView* webView) {
    if (!webView) return nullptr;
    // The parent must be a page and this must be its own web view; another web view laid directly
    // over a page gives null.
    auto* page = dynamic_cast<ZVCustomWebPage*>(webView->superview());
    return page && page->webView() == webView ? page : nullptr;
}

// Adds nothing itself: it answers whether fewer than two of these pages lie directly in the
// navigation view. None or one gives true, two give false, and so does any higher count; without a
// navigation controller the answer is true.
bool ZVCustomWebPage::addToolBar() {
    auto navigation = ZVScreensShellSeam::navController();
    if (!navigation) return true;
    const auto& pages = navigation->view().subviews();
    const auto count = std::count_if(pages.begin(), pages.end(), [](const std::shared_ptr<platform::View>& view) {
        return dynamic_cast<ZVCustomWebPage*>(view.get()) != nullptr;
    });
    return count < 2;
}

// ---- loading -------------------------------------------------------------------------------------

void ZVCustomWebPage::prepareForLoad() {
    // A finish flag left over from the previous load would make pageLoadTimeOut treat the new page
    // as finished. The timer is not started here.
    isAppsURLFinishCalled = false;
    isPageLoadedWithTimerExpire = false;
    needToExecuteCallBack = true;
}

void ZVCustomWebPage::loadHTMLString(platform::SharedText html, const platform::Url& baseURL) {
    ZVLog("[TEMPLATE_STATE] Template loading - started %s", templateName.c_str());
    prepareForLoad();
    if (mWebView) mWebView->loadHTMLString(std::move(html), baseURL);
}

void ZVCustomWebPage::loadRequest(const platform::UrlRequest& request) {
    prepareForLoad();
    if (mWebView) mWebView->loadRequest(request);
}

void ZVCustomWebPage::loadData(const std::string& data, const std::string& mimeType,
                               const std::string& textEncodingName, const platform::Url& baseURL) {
    prepareForLoad();
    if (mWebView) mWebView->loadData(data, mimeType, textEncodingName, baseURL);
}

std::string ZVCustomWebPage::stringByEvaluatingJavaScript(const platform::PageScript& script) {
    return mWebView ? mWebView->stringByEvaluatingJavaScript(script) : std::string();
}

void ZVCustomWebPage::stopLoading() {
    if (mWebView) mWebView->stopLoading();
}

// Ends the wait for the page: with the flag set and the timer gone, no time-out is reported for
// this load.
void ZVCustomWebPage::markFinished() {
    loadingIsProgress = false;
    isAppsURLFinishCalled = true;
    destroyPageLoadTimer();
}

// ---- load time-out -------------------------------------------------------------------------------

void ZVCustomWebPage::createPageLoadTimer() {
    const double timeout = ZVAppSettingsManager::sharedInstance().getAppurlFinishTimeoutInSec();
    // A time-out of zero or less switches the watch off. A timer already running is left as it is,
    // so calling again does not extend the wait.
    if (timeout <= 0 || (mIsPageLoadTimerActive && mPageLoadTimer && mPageLoadTimer->isValid())) return;
    ZVLog("[TEMPLATE_STATE] Timer started - %s", templateName.c_str());
    // The main loop holds the callback and may outlive the page, so the timer must not own it;
    // when the page is gone the callback does nothing.
    std::weak_ptr<platform::View> weakSelf = weak_from_this();
    mPageLoadTimer = platform::MainLoop::main().scheduleTimer(timeout, false, [weakSelf](platform::Timer&) {
        if (auto self = std::dynamic_pointer_cast<ZVCustomWebPage>(weakSelf.lock())) self->pageLoadTimeOut();
    });
    mIsPageLoadTimerActive = true;
}

void ZVCustomWebPage::destroyPageLoadTimer() {
    // Called from several places, also when no timer was ever made; then it just clears the flag.
    if (mIsPageLoadTimerActive && mPageLoadTimer) {
        mPageLoadTimer->invalidate();
        mPageLoadTimer.reset();
        ZVLog("[TEMPLATE_STATE] timer destroyed");
    }
    mIsPageLoadTimerActive = false;
}

void ZVCustomWebPage::pageLoadTimeOut() {
    if (isAppsURLFinishCalled) {
        ZVLog("[TEMPLATE_STATE] appsurls/finished is called for %s", templateName.c_str());
        destroyPageLoadTimer();
        return;
    }
    ZVLog("[TEMPLATE_STATE] appsurls/finished is not called within %f secs for %s",
          ZVAppSettingsManager::sharedInstance().getAppurlFinishTimeoutInSec(), templateName.c_str());
    destroyPageLoadTimer();
    if (mPageDelegate) {
        // Set before the call, so that the delegate finds the flag in place when it looks at the
        // page.
        isPageLoadedWithTimerExpire = true;
        mPageDelegate->loadTimeExpiredForPage(*this);
    }
}

void ZVCustomWebPage::stopBouncing() {
    if (!mWebView) return;
    // Hides the indicators and stops the bounce, but leaves scrolling itself on.
    mWebView->scrollView().setShowsHorizontalScrollIndicator(false);
    mWebView->scrollView().setShowsVerticalScrollIndicator(false);
    for (const auto& subview : mWebView->subviews())
        if (auto* scroll = dynamic_cast<platform::ScrollView*>(subview.get())) scroll->setBounces(false);
}

// ---- toolbar events ------------------------------------------------------------------------------

namespace {

// Reads the object under the template's name and its "subscribe" entry, which maps event names to
// handler names: {"bar": {"subscribe": {"refresh": "onRefresh"}}} gives {"refresh": "onRefresh"}
// for "bar". A level that is missing gives an empty object, so callers need no checks of their
// own.
platform::Json subscriptionsOf(const std::string& templateName) {
    const auto settings = ZVDataSourceManager::sharedInstance().toolBarTemplateSettings();
    if (!settings || !settings->is_object()) return platform::Json::object();
    const platform::Json* entry = platform::objectForKey(*settings, templateName);
    if (!entry) return platform::Json::object();
    const platform::Json* subscribe = platform::objectForKey(*entry, "subscribe");
    return subscribe && subscribe->is_object() ? *subscribe : platform::Json::object();
}

}  // namespace

std::vector<std::string> ZVCustomWebPage::getAllToolBarEventsForTemplateName(const std::string& name) {
    std::vector<std::string> events;
    // Kept in a named variable because items() just refers to the object; looping over the call's
    // temporary result would leave it dangling.
    const platform::Json subscriptions = subscriptionsOf(name);
    for (const auto& item : subscriptions.items()) events.push_back(item.key());
    return events;
}

std::string ZVCustomWebPage::getAllToolBarEventsHandlerForEvent(const std::string& event, const std::string& name) {
    return platform::textForKey(subscriptionsOf(name), event);
}

std::optional<platform::PageScript> ZVCustomWebPage::toolbarEventScript(const std::string& handler, const std::string& event,
                                                const std::string& data) {
    // The data is the publisher's JSON; anything else (no data included) goes in as null, so the
    // handler always gets a complete argument list and no text becomes code.
    platform::Json value = nullptr;
    // For example, {"n":1} reaches the handler as an object, while plain text such as hello does
    // not parse and arrives as null.
    if (auto parsed = platform::parseJson(data)) value = *parsed;
    return ZVBridgeAnswer::eventHandlerScript(handler, event, value);
}

void ZVCustomWebPage::registerToolBarsForEvents() {
    for (const std::string& event : getAllToolBarEventsForTemplateName(templateName))
        observe(event, &ZVCustomWebPage::handleTriggeredEvent);
}

void ZVCustomWebPage::unregisterToolBarsForEvents() {
    // The names are looked up afresh by templateName, so it must still be the one used when
    // registering; otherwise the old registrations stay until the page is destroyed.
    for (const std::string& event : getAllToolBarEventsForTemplateName(templateName)) stopObserving(event);
}

void ZVCustomWebPage::handleTriggeredEvent(const platform::Notification& notification) {
    const std::string event = platform::textForKey(notification.userInfo, "event");
    const std::string data = platform::textForKey(notification.userInfo, "publishData");
    // The event name comes from the notification's contents, not from the name it was posted
    // under. An event with no handler of its own goes to the page's "onEventTrigger".
    std::string handler = getAllToolBarEventsHandlerForEvent(event, templateName);
    if (handler.empty()) handler = "onEventTrigger";
    const auto script = toolbarEventScript(handler, event, data);
    // No script means that the handler's name was turned down, and nothing is run in the page.
    if (!script) {
        ZVLog("[TEMPLATE_STATE] toolbar event handler of %s is no plain script name", templateName.c_str());
        return;
    }
    if (mWebView) mWebView->evaluateJavaScript(*script, nullptr);
}

void ZVCustomWebPage::observe(const std::string& name, void (ZVCustomWebPage::*handler)(const platform::Notification&)) {
    // Observing again replaces the earlier registration, so a name is never heard twice.
    stopObserving(name);
    // The centre keeps the closure, so it holds the page weakly. The page must already be owned by
    // a shared pointer: in a constructor this weak pointer would be empty and the handler would
    // not run.
    std::weak_ptr<platform::View> weakSelf = weak_from_this();
    auto token = platform::NotificationCenter::defaultCenter().addObserver(
        name, nullptr, [weakSelf, handler](const platform::Notification& notification) {
            if (auto self = std::dynamic_pointer_cast<ZVCustomWebPage>(weakSelf.lock())) ((*self).*handler)(notification);
        });
    mObservers.emplace_back(name, token);
}

void ZVCustomWebPage::stopObserving(const std::string& name) {
    for (auto it = mObservers.begin(); it != mObservers.end();) {
        if (it->first == name) {
            platform::NotificationCenter::defaultCenter().removeObserver(it->second);
            // erase returns the entry after the removed one, so the iterator is advanced only in
            // the other branch.
            it = mObservers.erase(it);
        } else {
            ++it;
        }
    }
}

// ---- keyboard ------------------------------------------------------------------------------------

void ZVCustomWebPage::registerKeyboardShowNotifiction() {
    observe(platform::kKeyboardWillShowNotification, &ZVCustomWebPage::willShowKeyBoard);
}

void ZVCustomWebPage::registerKeyBoardHideNotifiction() {
    observe(platform::kKeyboardWillHideNotification, &ZVCustomWebPage::willHideKeyBoard);
}

void ZVCustomWebPage::unRegisterKeyboardShowNotifiction() { stopObserving(platform::kKeyboardWillShowNotification); }

void ZVCustomWebPage::unRegisterKeyBoardHideNotifiction() { stopObserving(platform::kKeyboardWillHideNotification); }

double ZVCustomWebPage::keyboardHeightFrom(const platform::Notification& notification) const {
    const std::string text = platform::textForKey(notification.userInfo, platform::kKeyboardFrameEndUserInfoKey);
    double x = 0, y = 0, w = 0, h = 0;
    // Expects text such as "{{0, 264}, {320, 216}}", which gives a height of 216. Unless all four
    // numbers are read the height is 0, and the page then does not move for the keyboard.
    if (std::sscanf(text.c_str(), " {{%lf , %lf} , {%lf , %lf}}", &x, &y, &w, &h) != 4) return 0;
    const platform::Rect screenFrame(x, y, w, h);
    platform::Window* window = platform::Application::shared().keyWindow();
    // The frame is converted into the page's own coordinates, where the height can differ from the
    // one in the text. Without a key window the numbers are used as they stand.
    const platform::Rect local = window ? convertRectFromView(screenFrame, window) : screenFrame;
    return local.size.height;
}

void ZVCustomWebPage::willShowKeyBoard(const platform::Notification& notification) {
    // A repeated notification while the keyboard is up must not move the page a second time. The
    // flag is set before the next test, so it is kept also for pages that do not respond.
    if (isKeyboardPresent) return;
    isKeyboardPresent = true;
    if (!mShouldRespondToKeyBoardEvent) return;
    addOverLay();
    keyBoardHeight = keyboardHeightFrom(notification);
    // The limit is the lowest origin at which the whole page still fits on the screen. With 460
    // points of height, a page 44 tall at y = 416 and a keyboard of 216, the limit is 416 and the
    // page moves to 200.
    const double limit = ZVUtilities::screenSizeWithoutStatusBar().height - frame().size.height;
    platform::Rect moved = frame();
    moved.origin.y = std::min(moved.origin.y - keyBoardHeight, limit);
    platform::View::animate(0.3, [this, moved] { setFrame(moved); });
}

void ZVCustomWebPage::willHideKeyBoard(const platform::Notification& notification) {
    isKeyboardPresent = false;
    // The overlay is the sign that the page was moved up; without it there is nothing to undo.
    if (!keyboardOverlay()) return;
    removeOverlay();
    const double height = keyboardHeightFrom(notification);
    const double limit = ZVUtilities::screenSizeWithoutStatusBar().height - frame().size.height;
    platform::Rect moved = frame();
    // Continues the example above: 200 + 216 gives 416 again. The limit keeps the page on the
    // screen if the height reported on hiding is larger than the one on showing.
    moved.origin.y = std::min(moved.origin.y + height, limit);
    platform::View::animate(0.3, [this, moved] { setFrame(moved); });
}

void ZVCustomWebPage::addOverLay() {
    auto nav = ZVScreensShellSeam::navController();
    if (!nav) return;
    if (keyboardOverlay()) return;
    platform::View& root = nav->view();
    auto overlay = std::make_shared<platform::View>(root.bounds());
    overlay->setBackgroundColor(platform::Color::grayColor());
    overlay->setAlpha(0.5);
    overlay->setTag(kKeyboardOverlayTag);
    root.addSubview(overlay);
    root.bringSubviewToFront(overlay.get());
    // Must follow the overlay's own move to the front, so that the page ends up above it and is
    // not dimmed. This works just for a page lying directly in the navigation view.
    if (superview() == &root) root.bringSubviewToFront(this);
}

void ZVCustomWebPage::removeOverlay() {
    if (auto overlay = keyboardOverlay()) overlay->removeFromSuperview();
}
