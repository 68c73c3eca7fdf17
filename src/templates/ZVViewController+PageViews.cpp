// What the template screen asks of its page views (ZVNewsArticleView) and their web pages
// (ZVCustomWebPage): the page reports, the finish callbacks of the pages, the load timer, the
// neighbouring pages and the template of the page shown.
//
// The calls into the page view and the web page are gathered in the helpers at the top.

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

platform::WebView* webViewOfPage(ZVNewsArticleView* page) { return page ? &page->webView() : nullptr; }

// Finish bookkeeping of a template web page.
struct PageState {
    bool finished = false;
    bool owesCallback = false;
};

// FIXME: read from the template web page once it keeps its finish flags; until then a page
// counts as not finished.
PageState pageStateOf(platform::WebView*) { return {}; }
void clearOwedCallback(platform::WebView*) {}
void destroyPageLoadTimerOf(platform::WebView*) {}

}  // namespace

// ---- the page shown ------------------------------------------------------------------------------

platform::WebView* ZVViewController::currentPageWebView() const { return webViewOfPage(currentArticleView()); }

std::string ZVViewController::pageTemplateNameOfView(ZVNewsArticleView* page) {
    return page ? page->templateName() : std::string();
}

int ZVViewController::pageTemplateTypeOfView(ZVNewsArticleView* page) { return page ? page->templateType() : 0; }

// FIXME: the page view's index once the page view keeps one.
int64_t ZVViewController::pageIndexOfView(ZVNewsArticleView*) { return 0; }

// FIXME: the web page's template name once the web page keeps it; until then the page's URL.
std::string ZVViewController::pageTemplateNameOf(platform::WebView* webView) {
    return webView ? webView->request().url.absoluteString() : std::string();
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

// FIXME: the page subscribes to its template's toolbar events once the web page offers them.
void ZVViewController::registerPageForToolbarEvents(platform::WebView*) {}

void ZVViewController::tellToolbarRendered(platform::WebView* webView) {
    if (!webView) return;
    // FIXME: the application delegate hears topToolBarGetRender / bottomToolBarGetRender here
    // once the toolbar pages are web pages.
}

void ZVViewController::webviewFinishLoadThroughCallback(platform::WebView* webView) {
    if (!webView) return;
    destroyPageLoadTimerOf(webView);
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
        const std::string context = webView->stringByEvaluatingJavaScript("_getContext()");
        if (auto* toolbar = dynamic_cast<platform::WebView*>(static_cast<platform::View*>(toolBarWebView.get())))
            toolbar->stringByEvaluatingJavaScript("_setContext('" + zvscreens::singleQuotedContent(context) + "')");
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
        clearOwedCallback(webView);
    };
    platform::WebView* current = currentPageWebView();
    if (!current || !pageStateOf(current).finished) return;
    if (pageStateOf(current).owesCallback) schedule(current);
    for (ZVNewsArticleView* neighbour : {getNextPage(), getPreviousPage()}) {
        platform::WebView* page = webViewOfPage(neighbour);
        if (page && pageStateOf(page).finished && pageStateOf(page).owesCallback) schedule(page);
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
        destroyPageLoadTimerOf(webView);
    }
}

// ---- screens opened from here --------------------------------------------------------------------

std::string ZVViewController::failedScreenId(ZVViewController* screen) {
    return getCategoryIdForRequest(screen ? screen->webRequest() : std::nullopt).value_or("(null)");
}

bool ZVViewController::isArticlesScreen(const ZVViewController* screen) {
    return dynamic_cast<const ZVArticlesViewController*>(screen) != nullptr;
}
