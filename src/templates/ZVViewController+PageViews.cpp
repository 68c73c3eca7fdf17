// What the template screen asks of its page views (ZVNewsArticleView) and their web pages
// (ZVCustomWebPage): the page reports, the finish callbacks of the pages, the load timer, the
// neighbouring pages and the template of the page shown.
//
// The calls into the page view and the web page go through the screen services.

#include "templates/ZVBridgeAnswer.h"
#include "templates/ZVViewController.h"

#include "appshell/Zelvo_IPadAppDelegate.h"
#include "core/ZVAppSettingsManager.h"
#include "core/ZVConstants.h"
#include "core/ZVUtilities.h"
#include "platform/Log.h"
#include "platform/MainLoop.h"
#include "platform/UserDefaults.h"
#include "templates/ZVScreenServices.h"

namespace {

// Observers must register under exactly this text. It is posted only when the page shown finishes,
// not for a neighbour.
constexpr const char* kPageViewsDelayedBackNavigation = "delayedBackNavigation";

using zvscreens::webPageOf;
using zvscreens::webViewOfPageView;

}  // namespace

// ---- the page shown ------------------------------------------------------------------------------

platform::WebView* ZVViewController::currentPageWebView() const { return webViewOfPageView(currentArticleView()); }

std::string ZVViewController::pageTemplateNameOf(platform::WebView* webView) {
    return zvscreens::templateNameOfWebPage(webPageOf(webView));
}

// The way goes from the page view to a template name, from the name to the template's text, and
// from the text to its register settings. It ends with no value when no page is shown or no text
// is found for the name.
std::optional<platform::Json> ZVViewController::currentPageRegisterSettings() const {
    ZVNewsArticleView* page = currentArticleView();
    if (!page) return std::nullopt;
    const int type = zvscreens::templateTypeOfPageView(page);
    std::optional<std::string> name;
    // Types 4 and 5 take their name from the type itself; the other types use the name the page
    // view holds.
    if (type == 4 || type == 5) name = ZVUtilities::getTemplateStringForType(ZVTemplateType(type));
    else name = zvscreens::templateNameOfPageView(page);
    const auto text = ZVUtilities::getTemplateStringForTemplateName(name);
    if (!text) return std::nullopt;
    return zvscreens::getRegisterSettingInfoFromContent(*text);
}

// A page without settings counts as not "BottomTop", and the text must match in case.
bool ZVViewController::pageAnimationIsBottomTop() const {
    const auto settings = currentPageRegisterSettings();
    return settings && platform::textForKey(*settings, "pageAnimation") == "BottomTop";
}

// ---- page reports --------------------------------------------------------------------------------

void ZVViewController::registerPageForToolbarEvents(platform::WebView* webView) {
    if (ZVCustomWebPage* page = webPageOf(webView)) zvscreens::registerWebPageForToolbarEvents(*page);
}

void ZVViewController::tellToolbarRendered(platform::WebView* webView) {
    // The finish report is the same for toolbars and article pages, so the toolbar is recognised
    // by comparing pointers with the two toolbar pages this screen holds. An article page matches
    // neither and tells the app delegate nothing.
    ZVCustomWebPage* page = webPageOf(webView);
    if (!page) return;
    if (page == toolBarWebView.get()) {
        ZVLog("[TEMPLATE_STATE] top toolbar page rendered");
        ZVUtilities::getAppDelegate().topToolBarGetRender();
    } else if (page == bottomToolBarWebView.get()) {
        ZVLog("[TEMPLATE_STATE] bottom toolbar page rendered");
        ZVUtilities::getAppDelegate().bottomToolBarGetRender();
    }
}

void ZVViewController::webviewFinishLoadThroughCallback(platform::WebView* webView) {
    if (!webView) return;
    // The page has reported, so its load timer goes before anything else is done; left running, it
    // could still fire for a page that is already finished.
    if (ZVCustomWebPage* page = webPageOf(webView)) zvscreens::destroyWebPageLoadTimer(*page);
    isDoneRendering = true;
    registerPageForToolbarEvents(webView);
    // Pages on either side load too and arrive here as well; this test keeps their reports from
    // setting off the delayed back navigation.
    if (webView == currentPageWebView())
        platform::NotificationCenter::defaultCenter().postNotificationName(kPageViewsDelayedBackNavigation);
    tellToolbarRendered(webView);
    // The screen may be closed before the delayed work runs. The weak pointer lets the task find
    // that out and do nothing, without keeping the screen alive.
    std::weak_ptr<platform::ViewController> weakSelf = weak_from_this();
    platform::MainLoop::main().postAfter(0.1, [weakSelf] {
        if (auto self = std::dynamic_pointer_cast<ZVViewController>(weakSelf.lock())) self->invokeCallback();
    });
    if (platform::UserDefaults::standardUserDefaults().objectForKey("deepLinkUrl")) {
        ZVUtilities::getAppDelegate().setRemDeepLink(false);
        // The page is held weakly as well, since its view can be released before the main loop
        // gets to the task; the callback needs both screen and page.
        std::weak_ptr<platform::View> weakPage = webView->weak_from_this();
        platform::MainLoop::main().post([weakSelf, weakPage] {
            auto self = std::dynamic_pointer_cast<ZVViewController>(weakSelf.lock());
            auto page = std::dynamic_pointer_cast<platform::WebView>(weakPage.lock());
            if (self && page) self->informWebviewUponFinishLoad(page.get());
        });
        // During a deep link the context is read from the page that finished and handed to the top
        // toolbar's page. A script without an answer hands over an empty text.
        const std::string context = ZVBridgeAnswer::run(*webView, ZVBridgeAnswer::getContextScript()).value_or("");
        if (toolBarWebView) zvscreens::runScriptInWebPage(*toolBarWebView, ZVBridgeAnswer::setContextScript(context));
    }
    updateToolbarContent();
}

// Neighbours get their callback only after the page shown has reported. If the next page finishes
// first, its call ends at the test of the current page; when the current page then finishes, both
// are scheduled, the current one first.
void ZVViewController::invokeCallback() {
    auto schedule = [this](platform::WebView* webView) {
        std::weak_ptr<platform::ViewController> weakSelf = weak_from_this();
        std::weak_ptr<platform::View> weakPage = webView->weak_from_this();
        platform::MainLoop::main().post([weakSelf, weakPage] {
            auto self = std::dynamic_pointer_cast<ZVViewController>(weakSelf.lock());
            auto page = std::dynamic_pointer_cast<platform::WebView>(weakPage.lock());
            if (self && page) self->informWebviewUponFinishLoad(page.get());
        });
        // The debt is cleared on scheduling and not when the task runs. Otherwise a second call
        // before the main loop gets there would schedule the same callback twice.
        if (ZVCustomWebPage* page = webPageOf(webView)) zvscreens::setWebPageOwesFinishCallback(*page, false);
    };
    // A page owes its callback once it has reported and until the callback is scheduled.
    auto owesCallback = [](const ZVCustomWebPage* page) {
        return page && zvscreens::webPageReportedFinish(*page) && zvscreens::webPageOwesFinishCallback(*page);
    };
    platform::WebView* current = currentPageWebView();
    ZVCustomWebPage* currentPage = webPageOf(current);
    if (!currentPage || !zvscreens::webPageReportedFinish(*currentPage)) return;
    if (owesCallback(currentPage)) schedule(current);
    // A neighbour that is still loading, or has had its callback already, is passed over; its own
    // finish report brings it here again.
    for (ZVNewsArticleView* neighbour : {getNextPage(), getPreviousPage()}) {
        platform::WebView* webView = webViewOfPageView(neighbour);
        if (owesCallback(webPageOf(webView))) schedule(webView);
    }
}

// The neighbours are the page views of index + 1 and index - 1 of the paged screens.
ZVNewsArticleView* ZVViewController::getNextPage() const { return nextArticleView(); }

ZVNewsArticleView* ZVViewController::getPreviousPage() const { return previousArticleView(); }

// Only the page shown gets a load timer, and only while delayed loading is switched on; a null
// view never does.
bool ZVViewController::needToCreateLoadTimerForWebView(platform::WebView* webView) {
    return isDelayLoadingEnabled && webView && webView == currentPageWebView();
}

// The timer is destroyed even when the page is no longer loading, so none of the three pages keeps
// one that could fire after the stop.
void ZVViewController::stopLoadingController() {
    for (ZVNewsArticleView* page : {currentArticleView(), nextArticleView(), previousArticleView()}) {
        platform::WebView* webView = webViewOfPageView(page);
        if (!webView) continue;
        if (webView->isLoading()) webView->stopLoading();
        if (ZVCustomWebPage* custom = webPageOf(webView)) zvscreens::destroyWebPageLoadTimer(*custom);
    }
}

// ---- screens opened from here --------------------------------------------------------------------

std::string ZVViewController::failedScreenId(ZVViewController* screen) {
    // With no screen, or no category in its request, the text "(null)" is returned, so callers
    // always have something to print.
    return getCategoryIdForRequest(screen ? screen->webRequest() : std::nullopt).value_or("(null)");
}
