// What the template screen asks of its page views (ZVNewsArticleView) and their web pages
// (ZVCustomWebPage): the page reports, the finish callbacks of the pages, the load timer, the
// neighbouring pages and the template of the page shown.
//
// The calls into the page view and the web page are gathered in the helpers at the top.

#include "templates/ZVBridgeAnswer.h"
#include "templates/ZVViewController.h"

#include "appshell/Zelvo_IPadAppDelegate.h"
#include "core/ZVAppSettingsManager.h"
#include "core/ZVConstants.h"
#include "core/ZVUtilities.h"
#include "platform/Log.h"
#include "platform/MainLoop.h"
#include "platform/UserDefaults.h"
#include "screens/ZVArticlesViewController.h"
#include "screens/ZVCustomWebPage.h"
#include "screens/ZVNewsArticleView.h"
#include "templates/ZVScreenServices.h"

namespace {

constexpr const char* kDelayedBackNavigation = "delayedBackNavigation";

platform::WebView* webViewOfPage(ZVNewsArticleView* page) { return page ? page->pageWebView() : nullptr; }

ZVCustomWebPage* customPageOf(platform::WebView* webView) {
    return webView ? ZVCustomWebPage::pageOf(webView) : nullptr;
}

}  // namespace

// ---- the page shown ------------------------------------------------------------------------------

platform::WebView* ZVViewController::currentPageWebView() const { return webViewOfPage(currentArticleView()); }

std::string ZVViewController::pageTemplateNameOfView(ZVNewsArticleView* page) {
    return page ? page->templateName() : std::string();
}

int ZVViewController::pageTemplateTypeOfView(ZVNewsArticleView* page) { return page ? page->templateType() : 0; }

int64_t ZVViewController::pageIndexOfView(ZVNewsArticleView* page) {
    return page ? static_cast<int64_t>(page->index) : 0;
}

std::string ZVViewController::pageTemplateNameOf(platform::WebView* webView) {
    ZVCustomWebPage* page = customPageOf(webView);
    return page ? page->templateName : std::string();
}

std::optional<platform::Json> ZVViewController::currentPageRegisterSettings() const {
    ZVNewsArticleView* page = currentArticleView();
    if (!page) return std::nullopt;
    const int type = page->templateType();
    std::optional<std::string> name;
    if (type == 4 || type == 5) name = ZVUtilities::getTemplateStringForType(ZVTemplateType(type));
    else name = page->templateName();
    const auto text = ZVUtilities::getTemplateStringForTemplateName(name);
    if (!text) return std::nullopt;
    return zvscreens::getRegisterSettingInfoFromContent(*text);
}

bool ZVViewController::pageAnimationIsBottomTop() const {
    const auto settings = currentPageRegisterSettings();
    return settings && platform::textForKey(*settings, "pageAnimation") == "BottomTop";
}

// ---- page reports --------------------------------------------------------------------------------

void ZVViewController::registerPageForToolbarEvents(platform::WebView* webView) {
    if (ZVCustomWebPage* page = customPageOf(webView)) page->registerToolBarsForEvents();
}

void ZVViewController::tellToolbarRendered(platform::WebView* webView) {
    ZVCustomWebPage* page = customPageOf(webView);
    if (!page) return;
    // FIXME: the application delegate hears topToolBarGetRender / bottomToolBarGetRender here
    // once the launch counts rendered toolbar pages.
    if (page == toolBarWebView.get()) ZVLog("[TEMPLATE_STATE] top toolbar page rendered");
    else if (page == bottomToolBarWebView.get()) ZVLog("[TEMPLATE_STATE] bottom toolbar page rendered");
}

void ZVViewController::webviewFinishLoadThroughCallback(platform::WebView* webView) {
    if (!webView) return;
    if (ZVCustomWebPage* page = customPageOf(webView)) page->destroyPageLoadTimer();
    isDoneRendering = true;
    registerPageForToolbarEvents(webView);
    if (webView == currentPageWebView())
        platform::NotificationCenter::defaultCenter().postNotificationName(kDelayedBackNavigation);
    tellToolbarRendered(webView);
    std::weak_ptr<platform::ViewController> weakSelf = weak_from_this();
    platform::MainLoop::main().postAfter(0.1, [weakSelf] {
        if (auto self = std::dynamic_pointer_cast<ZVViewController>(weakSelf.lock())) self->invokeCallback();
    });
    if (platform::UserDefaults::standardUserDefaults().objectForKey("deepLinkUrl")) {
        ZVUtilities::getAppDelegate().setRemDeepLink(false);
        std::weak_ptr<platform::View> weakPage = webView->weak_from_this();
        platform::MainLoop::main().post([weakSelf, weakPage] {
            auto self = std::dynamic_pointer_cast<ZVViewController>(weakSelf.lock());
            auto page = std::dynamic_pointer_cast<platform::WebView>(weakPage.lock());
            if (self && page) self->informWebviewUponFinishLoad(page.get());
        });
        const std::string context = ZVBridgeAnswer::run(*webView, ZVBridgeAnswer::getContextScript()).value_or("");
        if (toolBarWebView) toolBarWebView->stringByEvaluatingJavaScript(ZVBridgeAnswer::setContextScript(context));
    }
    updateToolbarContent();
}

void ZVViewController::invokeCallback() {
    auto schedule = [this](platform::WebView* webView) {
        std::weak_ptr<platform::ViewController> weakSelf = weak_from_this();
        std::weak_ptr<platform::View> weakPage = webView->weak_from_this();
        platform::MainLoop::main().post([weakSelf, weakPage] {
            auto self = std::dynamic_pointer_cast<ZVViewController>(weakSelf.lock());
            auto page = std::dynamic_pointer_cast<platform::WebView>(weakPage.lock());
            if (self && page) self->informWebviewUponFinishLoad(page.get());
        });
        if (ZVCustomWebPage* page = customPageOf(webView)) page->needToExecuteCallBack = false;
    };
    platform::WebView* current = currentPageWebView();
    ZVCustomWebPage* currentPage = customPageOf(current);
    if (!currentPage || !currentPage->isAppsURLFinishCalled) return;
    if (currentPage->needToExecuteCallBack) schedule(current);
    for (ZVNewsArticleView* neighbour : {getNextPage(), getPreviousPage()}) {
        platform::WebView* webView = webViewOfPage(neighbour);
        ZVCustomWebPage* page = customPageOf(webView);
        if (page && page->isAppsURLFinishCalled && page->needToExecuteCallBack) schedule(webView);
    }
}

// The neighbours are the page views of index + 1 and index - 1 of the paged screens.
ZVNewsArticleView* ZVViewController::getNextPage() const { return nextArticleView(); }

ZVNewsArticleView* ZVViewController::getPreviousPage() const { return previousArticleView(); }

bool ZVViewController::needToCreateLoadTimerForWebView(platform::WebView* webView) {
    return isDelayLoadingEnabled && webView && webView == currentPageWebView();
}

void ZVViewController::stopLoadingController() {
    for (ZVNewsArticleView* page : {currentArticleView(), nextArticleView(), previousArticleView()}) {
        platform::WebView* webView = webViewOfPage(page);
        if (!webView) continue;
        if (webView->isLoading()) webView->stopLoading();
        if (ZVCustomWebPage* custom = customPageOf(webView)) custom->destroyPageLoadTimer();
    }
}

// ---- screens opened from here --------------------------------------------------------------------

std::string ZVViewController::failedScreenId(ZVViewController* screen) {
    return getCategoryIdForRequest(screen ? screen->webRequest() : std::nullopt).value_or("(null)");
}

bool ZVViewController::isArticlesScreen(const ZVViewController* screen) {
    return dynamic_cast<const ZVArticlesViewController*>(screen) != nullptr;
}
