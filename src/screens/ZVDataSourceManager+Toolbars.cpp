// The toolbar pages of the content model and the screens it builds from a content URL. See
// core/ZVDataSourceManager+Toolbars.h.

#include "core/ZVDataSourceManager+Toolbars.h"

#include "appshell/Zelvo_IPadAppDelegate.h"
#include "core/ZVAppSettingsManager.h"
#include "core/ZVBridgeCommandUrl.h"
#include "core/ZVCache.h"
#include "core/ZVUtilities.h"
#include "platform/Log.h"
#include "platform/SharedInstances.h"
#include "platform/Url.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "screens/ZVCustomWebPage.h"
#include "core/ZVPageKeyValueStore.h"
#include "screens/ZVScreensShellSeam.h"
#include "screens/ZVTemplatePageFormat.h"
#include "templates/ZVScreenServices.h"
#include "templates/ZVViewController.h"
#include "templates/ZVLinkRule.h"

#include <cstdlib>

namespace {

using platform::Json;

constexpr int kDynamicToolbarKind = 12;
// Used both as the length of the fade and as the delay before a faded toolbar is hidden, so the
// two end together.
constexpr double kToolbarFadeSeconds = 0.3;
// The bottom page is prepared this much higher than its "y" says (the status bar's height).
constexpr double kBottomToolbarLift = 20;

// The device settings of one toolbar template, or nil.
std::optional<Json> deviceSettings(const ZVDataSourceManager& manager, const std::string& templateName) {
    // Looks up template name, then "tablet" or "smartphone". A missing or wrongly typed level on
    // the way gives nil, and the result is a copy that callers may keep.
    const auto all = manager.toolBarTemplateSettings();
    if (!all || !all->is_object()) return std::nullopt;
    const Json* entry = platform::objectForKey(*all, templateName);
    if (!entry || !entry->is_object()) return std::nullopt;
    const Json* device = platform::dictionaryForKey(*entry, toolbarDeviceKey());
    if (!device) return std::nullopt;
    return *device;
}

// Answers "" when the template has no settings for this device, so the checks built on it fall
// back to their defaults: displayed and not transparent.
std::string deviceText(const ZVDataSourceManager& manager, const std::string& templateName, const std::string& key) {
    const auto device = deviceSettings(manager, templateName);
    return device ? platform::textForKey(*device, key) : std::string();
}

// The toolbar template's own (device-independent) setting.
std::string toolbarSetting(const ZVDataSourceManager& manager, const std::string& templateName, const std::string& key) {
    const auto all = manager.toolBarTemplateSettings();
    const Json* entry = all && all->is_object() ? platform::objectForKey(*all, templateName) : nullptr;
    return entry && entry->is_object() ? platform::textForKey(*entry, key) : std::string();
}

// A template without a position yields nil, which equals no text, not even "", so it is never
// counted.
bool someToolbarAt(const ZVDataSourceManager& manager, const std::string& position) {
    const auto all = manager.toolBarTemplateSettings();
    if (!all || !all->is_object()) return false;
    for (const auto& item : all->items())
        if (templatePostionForName(manager, item.key()) == position) return true;
    return false;
}

// A number of the settings ("44", 44): nil when it is no number.
std::optional<double> number(const std::optional<std::string>& text) {
    // Reading stops at the first character that is no part of a number: "44px" gives 44, while
    // "auto" gives nil and the caller's default applies.
    if (!text || text->empty()) return std::nullopt;
    char* end = nullptr;
    const double value = std::strtod(text->c_str(), &end);
    if (end == text->c_str()) return std::nullopt;
    return value;
}

// Toolbars are laid out inside the navigation view, so its bounds come first; the screen size
// stands in until there is a navigation controller.
platform::Size navigationViewSize() {
    if (auto nav = ZVScreensShellSeam::navController()) return nav->view().bounds().size;
    return ZVUtilities::screenSize();
}

int statusBarOrientation() { return static_cast<int>(platform::Application::shared().statusBarOrientation()); }

// Any position other than "top" or "bottom", "" included, tells the app delegate nothing, so
// callers may pass the position of an unknown page.
void tellRendered(const std::string& position) {
    auto& app = ZVUtilities::getAppDelegate();
    if (position == "top") app.topToolBarGetRender();
    else if (position == "bottom") app.bottomToolBarGetRender();
}

// The position of a page the model keeps ("" for any other page).
std::string positionOfPage(const ZVDataSourceManager& manager, const ZVCustomWebPage* page) {
    // Compares by identity with the two pages the manager holds. A page still being built has not
    // been handed to the manager yet, so it answers "" as well.
    if (!page) return {};
    if (page == manager.getToolBarPage().get()) return "top";
    if (page == manager.getBottomToolBarPage().get()) return "bottom";
    return {};
}

// The model's answers to its toolbar pages, until a screen adopts them.
class ToolbarPagesDelegate final : public platform::WebViewDelegate, public ZVCustomWebPageDelegate {
public:
    // Catches the page's "finished" call and answers false, so the web view does not navigate to
    // that address and lose the toolbar. All other requests are decided by the link rule.
    bool shouldStartLoad(platform::WebView& webView, const platform::UrlRequest& request,
                         platform::NavigationType navigationType) override {
        const std::string url = request.url.absoluteString();
        const auto command = ZVBridgeCommandUrl::sentBy(webView, request);
        // Before a screen takes the page, its links follow the one link rule as a page of its own.
        if (!command || !command->names("finished")) return ZVLinkRule::follow(webView, request, navigationType);
        ZVLog("[TEMPLATE_STATE] toolbar webview req: %s", url.c_str());
        // The page is marked finished before it subscribes to toolbar events, so through this path
        // events are delivered to a page that has already reported itself loaded.
        webviewFinishLoadThroughCallback(ZVDataSourceManager::sharedInstance(), webView);
        if (ZVCustomWebPage* page = ZVCustomWebPage::pageOf(&webView)) page->registerToolBarsForEvents();
        return false;
    }
    void didStartLoad(platform::WebView& webView) override {
        ZVCustomWebPage* page = ZVCustomWebPage::pageOf(&webView);
        // No timer is made for a page the manager does not hold, or when the time-out setting is
        // zero or less.
        if (page && needToCreateLoadTimerForWebView(ZVDataSourceManager::sharedInstance(), &webView))
            page->createPageLoadTimer();
    }
    void loadTimeExpiredForPage(ZVCustomWebPage& page) override {
        ::loadTimeExpiredForPage(ZVDataSourceManager::sharedInstance(), page);
    }
};

// One delegate without state serves both toolbar pages. Pages keep plain pointers to it, which
// stay valid because a function-level static lives until the program ends.
ToolbarPagesDelegate& pagesDelegate() {
    static ToolbarPagesDelegate delegate;
    return delegate;
}

}  // namespace

// ---- Settings -------------------------------------------------------------------------------------

std::string toolbarDeviceKey() { return ZVUtilities::isIpadApp() ? "tablet" : "smartphone"; }

// Both portrait directions share one key, as do both landscape ones. Any other orientation gives
// nil, so no dimension is found and the frame falls back to its defaults.
std::optional<std::string> toolbarOrientationKey(int orientation) {
    switch (static_cast<platform::InterfaceOrientation>(orientation)) {
        case platform::InterfaceOrientation::Portrait:
        case platform::InterfaceOrientation::PortraitUpsideDown: return "portrait";
        case platform::InterfaceOrientation::LandscapeLeft:
        case platform::InterfaceOrientation::LandscapeRight: return "landscape";
        default: return std::nullopt;
    }
}

// A toolbar is shown unless its device settings say "none"; a template without settings counts as
// displayed.
bool shouldDisplayToolbar(const ZVDataSourceManager& manager, const std::string& templateName) {
    return deviceText(manager, templateName, "display") != "none";
}

// A JSON null is treated like a missing position. Keeping nil apart from "" lets callers compare
// directly with "top" and "bottom".
std::optional<std::string> templatePostionForName(const ZVDataSourceManager& manager, const std::string& templateName) {
    const auto device = deviceSettings(manager, templateName);
    const Json* position = device ? platform::objectForKey(*device, "position") : nullptr;
    if (!position || position->is_null()) return std::nullopt;
    return platform::textOf(*position);
}

bool isToolbarTransparent(const ZVDataSourceManager& manager, const std::string& templateName) {
    return deviceText(manager, templateName, "transparent") == "true";
}

bool isTopToolbarExist(const ZVDataSourceManager& manager) { return someToolbarAt(manager, "top"); }

bool isBottomToolBarExist(const ZVDataSourceManager& manager) { return someToolbarAt(manager, "bottom"); }

// The answer can be nil for two reasons: the template has neither known position, or the page for
// its position has not been made yet.
std::shared_ptr<ZVCustomWebPage> getToolBarForName(const ZVDataSourceManager& manager, const std::string& templateName) {
    const auto position = templatePostionForName(manager, templateName);
    if (position == "top") return manager.getToolBarPage();
    if (position == "bottom") return manager.getBottomToolBarPage();
    return nullptr;
}

std::vector<std::string> getAllToolBarEventsForTemplateName(const std::string& templateName) {
    return ZVCustomWebPage::getAllToolBarEventsForTemplateName(templateName);
}

std::string getAllToolBarEventsHandlerForEvent(const std::string& event, const std::string& templateName) {
    return ZVCustomWebPage::getAllToolBarEventsHandlerForEvent(event, templateName);
}

// Dimensions belong to a position rather than to a named template, so each template at that
// position is visited and the last one wins. If the first top template has height 44 and the
// second has none, the answer is nil and the caller uses its default.
std::optional<std::string> getDynamicToolBarDimensionAttributeForKey(const ZVDataSourceManager& manager,
                                                                     const std::string& key,
                                                                     const std::string& position, int orientation) {
    const auto orientationKey = toolbarOrientationKey(orientation);
    const auto all = manager.toolBarTemplateSettings();
    if (!orientationKey || !all || !all->is_object()) return std::nullopt;
    std::optional<std::string> found;
    for (const auto& item : all->items()) {
        if (templatePostionForName(manager, item.key()) != position) continue;
        // The pointers taken below point into this copy, so it has to live until the value has
        // been turned into text.
        const auto device = deviceSettings(manager, item.key());
        const Json* frame = device ? platform::dictionaryForKey(*device, *orientationKey) : nullptr;
        const Json* value = frame ? platform::objectForKey(*frame, key) : nullptr;
        // The last template of the position decides, also when it lacks the attribute.
        found = value && !value->is_null() ? std::optional<std::string>(platform::textOf(*value)) : std::nullopt;
    }
    return found;
}

// Each key that is a string gets an entry, with "" when nothing is stored or the stored text
// cannot be percent-decoded. Other keys are skipped, and a list that is no array gives an empty
// object.
Json getHashValuesFromDefaults(const Json& keys) {
    Json values = Json::object();
    if (!keys.is_array()) return values;
    for (const Json& key : keys) {
        if (!key.is_string()) continue;
        const std::string name = key.get<std::string>();
        const auto stored = ZVPageKeyValueStore::valueForKey(name);
        values[name] = stored ? platform::removingPercentEncoding(*stored).value_or(std::string()) : std::string();
    }
    return values;
}

bool shouldShowAdForTemplate(const ZVDataSourceManager& manager, const std::optional<std::string>& templateName,
                             int type) {
    // Ads are on by default: only the text "false" turns them off, and a template without
    // attributes shows them.
    const auto attributes = manager.getTemplateArrtibutesForType(type, templateName);
    return !(attributes && platform::textForKey(*attributes, "displayAd") == "false");
}

// ---- Toolbar pages --------------------------------------------------------------------------------

void prepareDynamicToolBarWithTemplate(ZVDataSourceManager& manager, const std::string& templateText,
                                       const std::string& templateName) {
    ZVLog("[APP_STATE] loading toolbar - started");
    // A template without a position gives "", which matches neither page below: no page is made
    // and nothing is loaded.
    const std::string position = templatePostionForName(manager, templateName).value_or("");
    if (!shouldDisplayToolbar(manager, templateName)) {
        ZVLog("[APP_STATE] toolbar %s is not displayed on this device", templateName.c_str());
        // A toolbar that is not displayed is still reported as rendered, because no page will be
        // made here that could report it later.
        tellRendered(position);
        return;
    }
    const platform::Rect frame = toolbarFrameForPosition(manager, position, statusBarOrientation());
    // The limit of two toolbar pages applies only to making new ones. A position that already has
    // its page keeps it and just gets new content below.
    if (ZVCustomWebPage::addToolBar()) {
        if (position == "top" && !manager.getToolBarPage())
            manager.setToolBarWebPageView(createToolbarWebViewWithFrame(manager, frame, templateName));
        else if (position == "bottom" && !manager.getBottomToolBarPage())
            manager.setBottomToolBarView(createToolbarWebViewWithFrame(manager, frame, templateName));
    }
    // Runs after the page has been handed to the manager, since the reload finds its page there by
    // position.
    reloadToolbarContentForName(manager, templateName, templateText);
}

std::shared_ptr<ZVCustomWebPage> createToolbarWebViewWithFrame(ZVDataSourceManager& manager,
                                                               const platform::Rect& frame,
                                                               const std::string& templateName) {
    auto page = std::make_shared<ZVCustomWebPage>(frame);
    page->setBackgroundColor(platform::Color::clearColor());
    // Page and web view get the same opacity: a transparent template needs both to be non-opaque,
    // or the content beneath would not show through.
    page->setOpaque(!isToolbarTransparent(manager, templateName));
    if (auto* web = page->webView()) {
        web->setBackgroundColor(platform::Color::clearColor());
        web->setOpaque(!isToolbarTransparent(manager, templateName));
    }
    // Later reloads change the content but not this name, so hiding the toolbar and the time-out
    // log go by the template the page was made for.
    page->templateName = templateName;
    page->stopBouncing();
    // Both delegates are set before the first load, so that calls made by that load already reach
    // them.
    if (auto* web = page->webView()) web->setDelegate(&pagesDelegate());
    page->setPageDelegate(&pagesDelegate());
    // Starts with an empty page; the merged template follows through reloadToolbarContentForName
    // once the manager holds the page.
    page->loadHTMLString("");
    return page;
}

// Each missing or non-numeric value falls back by itself: width and height to the navigation
// view's size, x and y to 0. A bottom toolbar with y "980" starts at 980 - 20 = 960. A later
// orientation reset places the bottom page by its height instead.
platform::Rect toolbarFrameForPosition(const ZVDataSourceManager& manager, const std::string& position,
                                       int orientation) {
    const platform::Size screen = navigationViewSize();
    auto attribute = [&](const char* key) {
        return number(getDynamicToolBarDimensionAttributeForKey(manager, key, position, orientation));
    };
    const double width = attribute("width").value_or(screen.width);
    const double height = attribute("height").value_or(screen.height);
    const double x = attribute("x").value_or(0);
    double y = attribute("y").value_or(0);
    if (position == "bottom") y -= kBottomToolbarLift;
    return platform::Rect(x, y, width, height);
}

// Turns the template into a complete page by collecting assignments to fields of oIP and placing
// them before the end of the head. Values go in as script literals, not as raw text, so quotes or
// markup inside them cannot break the script.
std::string mergedToolbarPage(const ZVDataSourceManager& manager, const std::string& templateName,
                              const std::string& templateText) {
    const Json registered = zvscreens::getRegisterSettingInfoFromContent(templateText).value_or(Json::object());
    ZVLog("[TEMPLATE_STATE] Json and Template merging begin for toolbar named: %s", templateName.c_str());
    platform::PageScript statements = "";
    // Device info that is not valid JSON is left out altogether, since a broken literal would stop
    // the whole script block, including the assignments after it.
    if (auto info = ZVUtilities::getDeviceInfo(); info) {
        if (auto literal = zvpage::literalOfJsonText(*info)) statements += "oIP.oDeviceInfo =" + *literal + ";";
    }
    // The skeleton is added only for templates that ask for it with "fetchSkeleton", and an empty
    // one is left out.
    if (toolbarSetting(manager, templateName, "fetchSkeleton") == "true") {
        const Json skeleton = manager.jsonSkeleton();
        if (!skeleton.is_null() && !skeleton.empty()) statements += "oIP.oSkeleton =" + zvpage::literal(skeleton) + ";";
    }
    // The template itself names the stored values it needs in its registered settings. Without
    // "hashValues" there, oHash is not assigned.
    if (const Json* keys = platform::objectForKey(registered, "hashValues"))
        statements += "oIP.oHash =" + zvpage::literal(getHashValuesFromDefaults(*keys)) + ";";
    // The setting may be something other than text, so its type is checked before it is read as a
    // string.
    const Json localizationURL = ZVAppSettingsManager::sharedInstance().getLocalizationURL();
    if (localizationURL.is_string() && !localizationURL.get<std::string>().empty()) {
        const auto text = ZVCache::sharedCache().dataForPath(localizationURL.get<std::string>(), 5);
        // The cached message table goes in as a value: text that is not JSON stays out.
        if (auto literal = text && !text->empty() ? zvpage::literalOfJsonText(*text) : std::nullopt)
            statements += "oIP.oLocalizationMessages =" + *literal + ";";
    }
    if (const Json mapping = manager.urlMapping(); !mapping.is_null())
        statements += "oIP.urlMappings =" + zvpage::literal(mapping) + ";";
    // Unlike the values above, a delta that is not JSON goes in as null: a template that asks for
    // the cache status finds the field assigned in either case.
    if (toolbarSetting(manager, templateName, "fetchCacheStatus") == "true") {
        const auto delta = manager.getCacheStatusDelta();
        statements += "oIP.oCacheStatusDelta =" + zvpage::literalOfJsonText(delta).value_or(platform::PageScript("null")) + ";";
    }
    // A toolbar has no items or ads of its own, so these places get an empty list and an empty
    // object, which keeps the template's script valid.
    zvpage::PageFills fills;
    fills.jsonStr = "[]";
    fills.adStr = "{}";
    fills.beforeHeadEnd = {statements};
    std::string html = zvpage::fillPlaces(templateText, fills);
    ZVLog("[TEMPLATE_STATE] Json and Template merging ended for toolbar named: %s", templateName.c_str());
    return html;
}

void reloadToolbarContentForName(ZVDataSourceManager& manager, const std::string& templateName,
                                 const std::optional<std::string>& templateText) {
    // Without template text, or for a toolbar not displayed on this device, the page keeps the
    // content it has.
    if (!templateText || !shouldDisplayToolbar(manager, templateName)) return;
    const std::string html = mergedToolbarPage(manager, templateName, *templateText);
    const auto position = templatePostionForName(manager, templateName);
    std::shared_ptr<ZVCustomWebPage> page;
    if (position == "top") page = manager.getToolBarPage();
    else if (position == "bottom") page = manager.getBottomToolBarPage();
    // When no page exists for the position, the merged text is dropped; this function does not
    // create pages.
    if (page) page->loadHTMLString(html);
}

// Refills the toolbars from cached templates, for instance after the data they are merged with has
// changed. Names that are not text, and templates with no cached text, are passed over, leaving
// their pages as they are.
void reloadDynamicToolbar(ZVDataSourceManager& manager) {
    const auto names = ZVCache::sharedCache().getArrayFromFileName("ToolbarName");
    if (!names || !names->is_array()) return;
    for (const Json& name : *names) {
        if (!name.is_string()) continue;
        const auto text = ZVCache::sharedCache().getTemplateDataOfName(name.get<std::string>(), kDynamicToolbarKind);
        if (text && !text->empty()) reloadToolbarContentForName(manager, name.get<std::string>(), *text);
    }
}

void resetDynamicToolBarFrameForOrientaion(ZVDataSourceManager& manager, int /*orientation*/) {
    // The orientation passed in is ignored; the status bar's present orientation selects the
    // settings.
    const int orientation = statusBarOrientation();
    platform::Size screen = navigationViewSize();
    // While another screen is presented, the size without the status bar replaces the navigation
    // view's size, which shifts the defaults and the bottom toolbar's position.
    if (auto nav = ZVScreensShellSeam::navController(); nav && nav->presentedViewController())
        screen = ZVUtilities::screenSizeWithoutStatusBar();
    auto attribute = [&](const char* key, const char* position) {
        return number(getDynamicToolBarDimensionAttributeForKey(manager, key, position, orientation));
    };
    // If either side is below 1, both become 0: a toolbar with height "0" and width 768 collapses
    // to 0 by 0 instead of keeping its width.
    auto sized = [](double width, double height) {
        return width < 1 || height < 1 ? platform::Size{0, 0} : platform::Size{width, height};
    };
    if (auto top = manager.getToolBarPage()) {
        const double width = attribute("width", "top").value_or(screen.width);
        const double height = attribute("height", "top").value_or(screen.height);
        const platform::Size size = sized(width, height);
        top->setFrame(platform::Rect(attribute("x", "top").value_or(0), attribute("y", "top").value_or(0), size.width,
                                     size.height));
    }
    if (auto bottom = manager.getBottomToolBarPage()) {
        const double width = attribute("width", "bottom").value_or(screen.width);
        const double height = attribute("height", "bottom").value_or(screen.height);
        // The bottom page is anchored to the lower edge and its "y" setting is not used here. On a
        // screen 1024 high, a height of 44 gives 980; with a keyboard 264 high showing, and a page
        // that follows it, 980 - 264 = 716.
        double y = screen.height - height;
        if (bottom->shouldRespondToKeyBoardEvent() && bottom->isKeyboardPresent) y -= bottom->keyBoardHeight;
        const platform::Size size = sized(width, height);
        bottom->setFrame(platform::Rect(attribute("x", "bottom").value_or(0), y, size.width, size.height));
    }
    // Done after both frames are set, so the top toolbar lies above its sibling views wherever
    // they overlap.
    if (auto top = manager.getToolBarPage(); top && top->superview()) top->superview()->bringSubviewToFront(top.get());
}

// Switches both pages at once without a fade. Setting alpha along with the hidden flag matters:
// showing puts alpha back to 1, so a delayed hide left over from an animated fade finds the page
// visible and leaves it alone.
void hideToolbar(ZVDataSourceManager& manager, bool hide) {
    for (const auto& page : {manager.getToolBarPage(), manager.getBottomToolBarPage()}) {
        if (!page || !shouldDisplayToolbar(manager, page->templateName)) continue;
        page->setHidden(hide);
        page->setAlpha(hide ? 0.0 : 1.0);
    }
}

void showToolbar(platform::View& view, bool animated) {
    if (!view.isHidden()) return;
    view.setHidden(false);
    if (!animated) {
        view.setAlpha(1.0);
        return;
    }
    // The view is already unhidden but fully transparent here, so the fade has something to bring
    // in and the page does not flash up first.
    view.setAlpha(0.0);
    // The animation block may outlive the view, hence the weak pointer. The view has to be owned
    // by a shared_ptr; otherwise the lock fails and alpha stays at 0.
    std::weak_ptr<platform::View> weak = view.weak_from_this();
    platform::View::animate(kToolbarFadeSeconds, [weak] {
        if (auto shown = weak.lock()) shown->setAlpha(1.0);
    });
}

void hideToolbar(platform::View& view, bool animated) {
    if (!animated) {
        view.setHidden(true);
        view.setAlpha(0.0);
        return;
    }
    // The page stays in place, fading, until the fade has run its time.
    platform::View::animate(kToolbarFadeSeconds, [&view] { view.setAlpha(0.0); });
    std::weak_ptr<platform::View> weak = view.weak_from_this();
    platform::MainLoop::main().postAfter(kToolbarFadeSeconds, [weak] {
        // The alpha check skips a toolbar that was made visible again during the delay: its alpha
        // is no longer 0, so it is not hidden.
        if (auto faded = weak.lock(); faded && faded->alpha() == 0.0) faded->setHidden(true);
    });
}

// ---- The model as the toolbar pages' delegate -------------------------------------------------------

bool needToCreateLoadTimerForWebView(const ZVDataSourceManager& manager, const platform::WebView* webView) {
    // A time-out of zero or less switches the load timer off, and a page that does not report is
    // then waited for without limit.
    if (ZVAppSettingsManager::sharedInstance().getAppurlFinishTimeoutInSec() <= 0) return false;
    return !positionOfPage(manager, ZVCustomWebPage::pageOf(webView)).empty();
}

// Any custom page that owns the web view is marked finished, but only a page held by the manager
// as top or bottom is reported to the app delegate.
void webviewFinishLoadThroughCallback(ZVDataSourceManager& manager, platform::WebView& webView) {
    ZVCustomWebPage* page = ZVCustomWebPage::pageOf(&webView);
    if (!page) return;
    page->markFinished();
    const std::string position = positionOfPage(manager, page);
    if (!position.empty()) ZVLog("[TEMPLATE_STATE] %s toolbar page rendered", position.c_str());
    tellRendered(position);
}

void loadTimeExpiredForPage(ZVDataSourceManager& manager, ZVCustomWebPage& page) {
    ZVLog("Load timer expired for webpage = %s", page.templateName.c_str());
    loadTimeOutForPage(manager, page);
}

// Sends the app delegate the same message as a real finish, so a toolbar that stays silent does
// not hold up whatever waits for it. The page itself is not marked finished here.
void loadTimeOutForPage(ZVDataSourceManager& manager, ZVCustomWebPage& page) {
    const std::string position = positionOfPage(manager, &page);
    if (!position.empty()) ZVLog("[TEMPLATE_STATE] %s toolbar page did not report; counted as rendered", position.c_str());
    tellRendered(position);
}

// Takes what follows the last slash of the whole address: "a/b/c" gives "c", "a/b/" gives "", and
// an address without a slash is returned whole. A slash inside a query counts too.
std::string getHashKeyFromRequest(const platform::UrlRequest& request) {
    const std::string url = request.url.absoluteString();
    const size_t slash = url.rfind('/');
    return slash == std::string::npos ? url : url.substr(slash + 1);
}

platform::WebViewDelegate& toolbarPagesDelegate() { return pagesDelegate(); }

// ---- Screens from a content URL -----------------------------------------------------------------------

namespace {

// The delay flag is set before the view is first asked for, so anything done while the view is
// made already sees it. Callers configure the screen fully before coming here.
std::shared_ptr<ZVViewController> prepared(std::shared_ptr<ZVViewController> screen) {
    if (!screen) return nullptr;
    screen->isDelayLoadingEnabled = true;
    screen->view();
    return screen;
}

std::string attributeText(const std::optional<Json>& attributes, const char* key) {
    return attributes ? platform::textForKey(*attributes, key) : std::string();
}

}  // namespace

// Chooses the screen by the "type" attribute of the URL. An unknown type, or a URL without
// attributes, gives nil, so callers must be ready for no screen.
std::shared_ptr<ZVViewController> loadViewControllerForRequest(ZVDataSourceManager& manager,
                                                               const std::string& urlString) {
    const std::string type = attributeText(ZVUtilities::getURLAttributes(urlString), "type");
    if (type == "categories") return loadHomeViewControllerForRequest(manager, urlString);
    if (type == "articles") return loadArticlesViewControllerForRequest(manager, urlString);
    if (type == "article") return loadArticleViewControllerForRequest(manager, urlString);
    return nullptr;
}

std::shared_ptr<ZVViewController> loadHomeViewControllerForRequest(ZVDataSourceManager& manager,
                                                                   const std::string& urlString) {
    auto screen = makeScreenOfKind(ZVScreenKind::Home);
    if (!screen) return nullptr;
    const platform::UrlRequest request{platform::Url(urlString)};
    screen->setWebRequest(request);
    const auto attributes = ZVUtilities::getURLAttributes(urlString);
    const Json* params = attributes ? platform::dictionaryForKey(*attributes, "params") : nullptr;
    std::optional<std::string> templateName;
    // A "tmpl" parameter wins whenever it is present, even if empty. Without it the first template
    // name of type 1 is used, and if there is none the name stays nil.
    if (params && platform::hasKey(*params, "tmpl")) {
        templateName = platform::textForKey(*params, "tmpl");
    } else if (auto names = manager.getTemplateNamesForType(1); names && !names->empty()) {
        templateName = names->front();
    }
    // The flag is passed along with the text so that the screen can tell a category that is
    // present but empty from no category at all.
    const bool category = params && platform::hasKey(*params, "category");
    screen->setOpenedCategory(templateName, category,
                              category ? std::optional<std::string>(platform::textForKey(*params, "category"))
                                       : std::nullopt);
    screen->setParameterForWebRequest(request);
    return prepared(screen);
}

std::shared_ptr<ZVViewController> loadArticlesViewControllerForRequest(ZVDataSourceManager& /*manager*/,
                                                                       const std::string& urlString) {
    auto screen = makeScreenOfKind(ZVScreenKind::Articles);
    if (!screen) return nullptr;
    const platform::UrlRequest request{platform::Url(urlString)};
    screen->setWebRequest(request);
    // The category ID is "" when the URL has no attributes; the full URL goes with it unchanged.
    screen->setListedCategory(attributeText(ZVUtilities::getURLAttributes(urlString), "categoryID"), urlString);
    screen->setParameterForWebRequest(request);
    return prepared(screen);
}

std::shared_ptr<ZVViewController> loadArticleViewControllerForRequest(ZVDataSourceManager& manager,
                                                                      const std::string& urlString) {
    auto screen = makeScreenOfKind(ZVScreenKind::Article);
    if (!screen) return nullptr;
    screen->setParameterForWebRequest(platform::UrlRequest{platform::Url(urlString)});
    // The parameters come from the URL as given, while the web request gets the decoded form, in
    // which "a%20b" reads "a b". If decoding fails, the given URL is used for both.
    const std::string unescaped = platform::removingPercentEncoding(urlString).value_or(urlString);
    screen->setWebRequest(platform::UrlRequest{platform::Url(unescaped)});
    const auto attributes = ZVUtilities::getURLAttributes(urlString);
    const std::string itemId = attributeText(attributes, "itemID");
    const std::string categoryId = attributeText(attributes, "categoryID");
    ZVLog("--->> item id: %s", itemId.c_str());
    screen->setOpenedArticle(itemId, categoryId);
    screen->setArticlesDataSource(manager.getAllArticlesForCategoryID(categoryId));
    return prepared(screen);
}

// Answers a copy of the first entry whose "item_id" matches; entries that are not objects are
// skipped, and later duplicates are not reached.
std::optional<Json> getArticleOfId(const std::string& itemId, const Json& articles) {
    if (!articles.is_array()) return std::nullopt;
    for (const Json& entry : articles)
        if (entry.is_object() && platform::textForKey(entry, "item_id") == itemId) return entry;
    return std::nullopt;
}

std::optional<Json> article(const ZVDataSourceManager& manager, const std::string& itemId,
                            const std::string& categoryId) {
    // The article list is a temporary here, which works because the entry comes back as a copy and
    // not as a reference into the list. An empty entry counts as not found.
    auto found = getArticleOfId(itemId, manager.getAllArticlesForCategoryID(categoryId));
    if (!found || found->empty()) return std::nullopt;
    return found;
}
