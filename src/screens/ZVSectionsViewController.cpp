/*
 * Builds the sections page from a stored template and the category JSON, shows it in a web view
 * and acts on what the page sends back. loadWebRequest chooses the data, fills the template and
 * keeps the result in templateString, which later loads fall back on. Requests from the page come
 * to shouldStartLoad. The page's "finished" command and the load time-out both end in
 * pageReported, which tells a waiting owner that the page is ready. The owner is either a weakly
 * held screen or the content model, never both, and owner steps are skipped when delegate() gives
 * null.
 */
#include "screens/ZVSectionsViewController.h"

#include "appshell/ZVMainWindow.h"
#include "appshell/Zelvo_IPadAppDelegate.h"
#include "core/UIDevice+IdentifierAddition.h"
#include "core/ZVAppSettingsManager.h"
#include "core/ZVCache.h"
#include "core/ZVConstants.h"
#include "core/ZVDataSourceManager+Sections.h"
#include "core/ZVDataSourceManager.h"
#include "core/ZVUtilities.h"
#include "networking/ZVDataSource.h"
#include "platform/Log.h"
#include "platform/MainLoop.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ScrollView.h"
#include "screens/ZVHomeViewController.h"
#include "screens/ZVTemplatePageFormat.h"
#include "templates/NSURLRequest+Additions.h"
#include "templates/ZVBridgeAnswer.h"
#include "core/ZVBridgeCommandUrl.h"
#include "templates/ZVScreenServices.h"

namespace {

using platform::Json;

bool sectionsTextContains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// A missing key and a JSON null both read as "", so callers can compare the result directly
// without first checking that the setting exists.
std::string textSetting(const Json& settings, const char* key) {
    const Json* value = platform::objectForKey(settings, key);
    return value && !value->is_null() ? platform::textOf(*value) : std::string();
}

// The application delegate restarts the app from the server; false when it cannot start now (its
// failure alert is up, or it is going back to the cached content), so the caller puts the cache back.
bool requestPageFromStarting() {
    auto& app = ZVUtilities::getAppDelegate();
    // Both refusals come before the restart call, so false means that nothing was started. True
    // means only that the restart was asked for, not that it has completed.
    if (app.isRefreshAlertDisplayed() || app.launchedWithExistingCache()) return false;
    app.requestPageFromStarting();
    return true;
}

// The stored sections template, or nil.
std::optional<std::string> sectionsTemplate() {
    return ZVUtilities::getTemplateStringForTemplateName(ZVUtilities::getTemplateStringForType(static_cast<ZVTemplateType>(6)));
}

}  // namespace

// The page view is shared and may outlive this screen, so its pointer back to the screen has to be
// cleared here.
ZVSectionsViewController::~ZVSectionsViewController() {
    if (myWebView) myWebView->setPageDelegate(nullptr);
}

// ---- delegate ------------------------------------------------------------------------------------

ZVViewController* ZVSectionsViewController::delegate() const {
    // The content model is no screen, so it is reported as null. Callers that must tell it from
    // "no owner at all" read mContentModelIsDelegate.
    if (mContentModelIsDelegate) return nullptr;
    // The lock is released before returning, so the pointer is not kept alive by this call.
    // Callers that run code which may close the owner first take its shared_from_this, as
    // pageReported does.
    return dynamic_cast<ZVViewController*>(mDelegate.lock().get());
}

// Any call, even with null, ends the content model's role. A screen that no shared_ptr owns yields
// an empty weak pointer and then reads as no delegate.
void ZVSectionsViewController::setDelegate(ZVViewController* delegate) {
    mContentModelIsDelegate = false;
    mDelegate = delegate ? delegate->weak_from_this() : std::weak_ptr<platform::ViewController>();
}

void ZVSectionsViewController::setContentModelAsDelegate() {
    mDelegate.reset();
    mContentModelIsDelegate = true;
}

// ---- the shared page's questions ------------------------------------------------------------------

bool ZVSectionsViewController::isSectionHaveSameCategoryForRequest(
    const std::optional<platform::UrlRequest>& request) const {
    // An unknown category on either side counts as different, so two requests without an id are
    // not taken for the same section.
    if (!request || !webRequest()) return false;
    const auto theirs = getCategoryIdForRequest(request);
    const auto ours = getCategoryIdForRequest(webRequest());
    return theirs && ours && *theirs == *ours;
}

// Hands parameterDict to the page already loaded, without rebuilding its HTML. With no web view or
// an empty dictionary no script runs, but the log line is still written.
void ZVSectionsViewController::rederContextThroughJS() {
    if (webView && parameterDict.is_object() && !parameterDict.empty())
        webView->evaluateJavaScript(ZVBridgeAnswer::plainCallbackScript(parameterDict), nullptr);
    ZVLog("PAGEPERF Section Controller callback : %s", ZVUtilities::getAppDelegate().getCurrentTime().c_str());
}

// ---- building -------------------------------------------------------------------------------------

platform::PageScript ZVSectionsViewController::sectionsScriptStatements() {
    auto& model = ZVDataSourceManager::sharedInstance();
    // Without template settings every switch below reads as "", so the skeleton and the cache
    // status are left out, while device values, localization and URL mappings are still gathered.
    const Json settings = model.sectionsTemplateSettings().value_or(Json::object());
    zvpage::SkeletonValues values;
    values.deviceId = UIDevice::deviceUniqueIdentifier();
    if (auto info = ZVUtilities::getDeviceInfo()) values.deviceInfo = platform::parseJson(*info);
    if (textSetting(settings, "fetchSkeleton") == "true") {
        const Json skeleton = model.jsonSkeleton();
        // An empty skeleton is treated like a missing one, so values.skeleton stays unset.
        if (!skeleton.is_null() && !skeleton.empty()) values.skeleton = skeleton;
    }
    if (textSetting(settings, "fetchCacheStatus") == "true") {
        if (auto delta = model.getCacheStatusDelta()) values.cacheStatusDelta = platform::parseJson(*delta);
    }
    const Json localizationURL = ZVAppSettingsManager::sharedInstance().getLocalizationURL();
    // The setting may be null or of another type; get<std::string> would throw on those, so the
    // type is checked first.
    if (localizationURL.is_string() && !localizationURL.get<std::string>().empty()) {
        const auto text = ZVCache::sharedCache().dataForPath(localizationURL.get<std::string>(), 5);
        if (text && !text->empty()) {
            // The messages go into the page as a JSON literal, never as the file's raw text.
            values.localizationMessages = platform::parseJson(*text);
            if (!values.localizationMessages)
                ZVLog("[TEMPLATE_STATE] sections page: the localization file is no JSON; its messages are left out");
        }
    }
    const Json mapping = model.urlMapping();
    if (!mapping.is_null()) values.urlMappings = mapping;
    return zvpage::sectionsOIPStatements(settings, values);
}

// Gives the same statements as loadWebRequest uses, but as finished markup; loadWebRequest passes
// them through fills.beforeHeadEnd instead.
std::string ZVSectionsViewController::otherInformations() const {
    return zvpage::scriptElement(sectionsScriptStatements()) + "</head>";
}

std::string ZVSectionsViewController::replaceParmeterStringInContent(const std::string& html) const {
    return zvpage::replaceParameterString(html, parameterDict);
}

std::optional<Json> ZVSectionsViewController::sectionsDataForCategory(const Json& list,
                                                                      const std::optional<std::string>& categoryId,
                                                                      bool ignoreCategory) {
    // ignoreCategory is tested first, so the whole list is returned even when there is no category
    // id. Otherwise a missing id finds nothing.
    const auto netId = ZVUtilities::getNetId();
    if (ignoreCategory || (categoryId && netId && *categoryId == *netId)) return list;
    std::optional<Json> found;
    if (!categoryId || !list.is_array()) return found;
    // The loop does not stop at a match, so the last one wins. With cids "7", "9", "7", asking for
    // "7" gives the third entry and asking for "8" gives nullopt. The result is the category
    // object itself, not a list holding it.
    for (const Json& category : list)
        if (category.is_object() && platform::textForKey(category, "cid") == *categoryId) found = category;
    return found;
}

std::optional<std::string> ZVSectionsViewController::sectionsCategoryId() const {
    if (!ZVAppSettingsManager::sharedInstance().getCustomPopoverInfo()) return getCategoryIdForRequest(webRequest());
    const std::string url = ZVUtilities::getAppDelegate().customPopOver_Url();
    if (url.empty()) return std::nullopt;
    // The query is cut off first so that a slash inside it cannot be taken for the last path
    // separator. "a/sections/12?x=1" becomes "a/sections/12" and then "12". Without any slash,
    // npos + 1 wraps to 0 and the whole path is the id; a trailing slash gives "", not nullopt.
    const std::string path = url.substr(0, url.find('?'));
    return path.substr(path.rfind('/') + 1);
}

void ZVSectionsViewController::loadWebRequest() {
    // Keeps this screen alive until the method returns, even if a call below leads to its last
    // outside reference being dropped. It requires that a shared_ptr already owns the screen.
    std::shared_ptr<platform::ViewController> keepAlive = shared_from_this();
    auto& model = ZVDataSourceManager::sharedInstance();
    const Json layout = ZVUtilities::sectionAttributeDictionary();
    const auto html = sectionsTemplate();
    // Only the exact text "true" selects the full data source; anything else, including a missing
    // setting, selects the skeleton.
    const Json list = textSetting(layout, "fetchData") == "true" ? model.dataSource() : model.jsonSkeleton();
    // This switch is read more loosely than fetchData: any text except "" and "false" turns it on,
    // so "true" and "1" both list every category.
    const std::string ignore = textSetting(layout, "ignoreCategory");
    const auto data = sectionsDataForCategory(list, sectionsCategoryId(), !ignore.empty() && ignore != "false");
    if (html && !html->empty() && data) {
        zvpage::PageFills fills;
        fills.parameters = parameterDict;
        fills.adStr = "[]";
        fills.jsonStr = zvpage::literal(*data);
        const auto appSettings = ZVAppSettingsManager::sharedInstance().appSettingsDict();
        fills.appSettings = zvpage::literal(appSettings ? *appSettings : Json::object());
        fills.beforeHeadEnd = {sectionsScriptStatements()};
        // The only assignment to templateString in this method, reached once both template and
        // data are present, so a failed rebuild cannot overwrite the earlier page.
        templateString = zvpage::fillPlaces(*html, fills);
    } else if (!templateString.empty()) {
        // A rebuild without template or data keeps the page the user had rather than blanking it.
        ZVLog("[TEMPLATE_STATE] sections page: no %s; the page built before is kept", html ? "data" : "template");
    }
    // Built HTML takes precedence over the web request, which is loaded only when no page has been
    // built so far. Each load through myWebView starts the page load timer, so a page that never
    // sends "finished" can still be ended by the time-out. The bare webView branches start no
    // timer.
    if (!templateString.empty()) {
        if (myWebView) {
            myWebView->loadHTMLString(templateString);
            myWebView->createPageLoadTimer();
        } else if (webView) {
            webView->loadHTMLString(templateString, platform::Url());
        }
    } else if (auto request = webRequest(); request && webView) {
        if (myWebView) {
            myWebView->loadRequest(*request);
            myWebView->createPageLoadTimer();
        } else {
            webView->loadRequest(*request);
        }
    }
    ZVLog("PAGEPERF Section Controller loaded : %s", ZVUtilities::getAppDelegate().getCurrentTime().c_str());
}

// Answers with JSON text: the whole list for "-1", else the "subcats" of the last category with
// that cid. No match gives nullopt, while a match without "subcats" gives the text of a JSON null,
// which getSectionsDataForRequest turns away.
std::optional<std::string> ZVSectionsViewController::getSectionsJsonDataForCatID(const std::string& categoryId) const {
    auto& model = ZVDataSourceManager::sharedInstance();
    const Json categories = model.dataSource();
    if (categoryId == "-1") return platform::toJsonText(categories);
    std::optional<std::string> answer;
    if (!categories.is_array()) return answer;
    for (const Json& category : categories) {
        if (!category.is_object() || platform::textForKey(category, "cid") != categoryId) continue;
        const Json* subcats = platform::objectForKey(category, "subcats");
        answer = platform::toJsonText(subcats ? *subcats : Json());
    }
    return answer;
}

std::optional<std::string> ZVSectionsViewController::getSectionsDataForRequest(
    const std::optional<platform::UrlRequest>& request) const {
    std::string id = getCategoryIdForRequest(request).value_or("");
    // The network id stands for the whole list, which getSectionsJsonDataForCatID knows as "-1". A
    // missing id and a missing network id both read as "" and so match too.
    if (id == ZVUtilities::getNetId().value_or("")) id = "-1";
    const auto json = getSectionsJsonDataForCatID(id);
    const auto html = sectionsTemplate();
    if (!json || json->empty() || *json == "null" || !html) {
        ZVLog("The Section template JSon Data Empty %s", id.c_str());
        return std::nullopt;
    }
    zvpage::PageFills fills;
    fills.parameters = parameterDict;
    // The data is already JSON text here, hence literalOfDump rather than the literal call that
    // loadWebRequest makes on a Json value. The page is only returned: templateString and the web
    // view stay as they are.
    fills.jsonStr = zvpage::literalOfDump(*json);
    return zvpage::fillPlaces(*html, fills);
}

// ---- bridge and page reports ----------------------------------------------------------------------

bool ZVSectionsViewController::shouldStartLoad(platform::WebView& page, const platform::UrlRequest& original,
                                               platform::NavigationType navigationType) {
    std::shared_ptr<platform::ViewController> keepAlive = shared_from_this();
    platform::UrlRequest request = original;
    const std::string raw = request.url.absoluteString();
    // Placeholders are filled before the command is read, so both the command check and the base
    // router see the final URL. URLs lacking either marker pass unchanged.
    if (sectionsTextContains(raw, "{{") && sectionsTextContains(raw, "}}")) request = ZVUtilities::substitueURLParamsInRequest(request);
    const std::string url = request.url.absoluteString();
    const bool linkClicked = navigationType == platform::NavigationType::LinkClicked;
    const auto command = ZVBridgeCommandUrl::sentBy(page, request);
    const bool refresh = command && command->names(kRefreshURL);
    // An ordinary link click goes to the base router, and its answer is ignored: false is returned
    // in any case, so the click does not navigate this web view.
    if (linkClicked && !refresh) {
        ZVViewController::shouldStartLoad(page, request, platform::NavigationType::LinkClicked);
        return false;
    }
    if (linkClicked) {
        // Only refresh clicks get this far. A refresh deletes cached files, so it is not begun
        // while another reload is running or when there is no network to fetch them again.
        if (ZVDataSourceManager::sharedInstance().isAppReloading() || !ZVUtilities::isInternetAvailable()) return true;
        refreshFromSectionsPage();
        return false;
    }
    if (command && command->names("finished")) {
        webviewFinishLoadThroughCallback(&page);
        return false;
    }
    return true;
}

void ZVSectionsViewController::refreshFromSectionsPage() {
    auto& model = ZVDataSourceManager::sharedInstance();
    auto& cache = ZVCache::sharedCache();
    // Raised before any work, so that a second refresh click is turned away by shouldStartLoad.
    // Both failure paths below must lower it again, or later refreshes would stay blocked.
    model.setIsAppReloading(true);
    ZVDataSource::sharedInstance().cancelAllOperation();
    // The cached design and content go aside first, so that a restart that does not take leaves
    // the app as it was instead of with nothing to read offline.
    cache.deleteAllBackUpFile();
    // At this point no live file has been deleted, so a failed backup needs no restore; whatever
    // was set aside is dropped and the app carries on with its current cache.
    if (!cache.backUpNecessaryData()) {
        ZVLog("[CACHE_STATE] sections refresh: the cache could not be kept aside; nothing deleted");
        cache.deleteAllBackUpFile();
        model.setIsAppReloading(false);
        return;
    }
    // Must come after the successful backup, which is the only source for restoreNecessaryData if
    // the restart is refused.
    cache.deleteAllTheFilesRespectToNetId();
    if (!requestPageFromStarting()) {
        ZVLog("[CACHE_STATE] sections refresh: the restart did not start; the cached files are put back");
        // Restore first, then delete the backup; the other way round there would be nothing left
        // to restore from.
        cache.restoreNecessaryData();
        cache.deleteAllBackUpFile();
        model.setIsAppReloading(false);
        return;
    }
    // On success the reloading flag stays raised and the backup stays in place when this method
    // ends.
    displayDownloadProgress();
}

void ZVSectionsViewController::pageReported(platform::WebView*) {
    // delegate() gives null for the content model, so its loading flag has to be reset here, ahead
    // of the owner steps below.
    if (mContentModelIsDelegate) resetLoadingFlag(ZVDataSourceManager::sharedInstance());
    mOrientationMode = ZVUtilities::getDeviceCurrentOrientaion();
    if (!isDelayLoadingEnabled) return;
    // Lowered before the owner is called, so a second report, such as "finished" arriving after
    // the time-out, does not notify it twice. It is lowered even when no owner is found.
    isDelayLoadingEnabled = false;
    ZVViewController* owner = delegate();
    if (!owner) return;
    // The callback may close the owner, so a reference is held until sectionsControllerDidLoad
    // returns.
    std::shared_ptr<platform::ViewController> keepOwner = owner->shared_from_this();
    // The static_cast is unchecked and relies on only ZVHomeViewController, or classes derived
    // from it, reporting the Home kind.
    if (owner->screenKind() == ZVScreenKind::Home) static_cast<ZVHomeViewController*>(owner)->setReqStr("");
    owner->sectionsControllerDidLoad(this);
}

void ZVSectionsViewController::webviewFinishLoadThroughCallback(platform::WebView* page) {
    std::shared_ptr<platform::ViewController> keepAlive = shared_from_this();
    // The timer is stopped before the report, so a page that has finished is not reported again by
    // its time-out.
    if (myWebView) {
        myWebView->markFinished();
        myWebView->destroyPageLoadTimer();
    }
    isDoneRendering = true;
    pageReported(page);
}

// A time-out counts as rendered, so an owner waiting for a page that never sends "finished" is
// still told to go on.
void ZVSectionsViewController::loadTimeOutForPage(platform::WebView* page) {
    std::shared_ptr<platform::ViewController> keepAlive = shared_from_this();
    isDoneRendering = true;
    pageReported(page);
}

void ZVSectionsViewController::loadTimeExpiredForPage(ZVCustomWebPage& page) { loadTimeOutForPage(page.webView()); }

// Left empty because the web view's own end of loading does not mean that the page has rendered;
// that is taken from "finished" or the time-out.
void ZVSectionsViewController::webViewDidFinishLoad(platform::WebView&) {}

// Only the activity view is removed. The page is not marked as done and the owner is not told, so
// that still depends on "finished" or the time-out.
void ZVSectionsViewController::webViewDidFailLoadWithError(platform::WebView& page, const platform::Error&) {
    ZVUtilities::getAppDelegate().removeActivityView(page);
}

// ---- screens opened from the page -------------------------------------------------------------------

void ZVSectionsViewController::loadArticlePageForRequest(const std::optional<platform::UrlRequest>& request) {
    if (!request) return;
    // "index" counts by being present, whatever its value, while "includeSubCats" has to be
    // exactly "true".
    if (valueForKey(request, "index") || valueForKey(request, "includeSubCats") == "true")
        loadArticlePageWithIndexOrSubCats(*request);
    else
        loadArticlePageForRequestHavingArticleAndArticlesId(*request);
}

void ZVSectionsViewController::webpageDidFinishLoadWithController(ZVViewController* screen) {
    std::shared_ptr<platform::ViewController> keepAlive = shared_from_this();
    endOpeningWatch();
    // The opening has ended: its delayed wheel, still to come, shows nowhere.
    stillLoading = false;
    zvscreens::setRootViewControllerUserInteraction(true);
    if (!webView) return;
    ZVUtilities::getAppDelegate().removeActivityView(*webView);
    const bool list = screen && screen->screenKind() == ZVScreenKind::Articles;
    // A reference to the member, not a copy, so the reset at the end empties the right slot. A
    // null screen counts as an article, because only the Articles kind selects articlesController.
    std::shared_ptr<ZVViewController>& opened = list ? articlesController : articleController;
    if (opened) {
        // Holds the opened screen through the dismissal and the push, even if the member is
        // emptied meanwhile.
        std::shared_ptr<ZVViewController> keep = opened;
        if (ZVAppSettingsManager::sharedInstance().getCustomPopoverInfo()) {
            if (auto window = ZVUtilities::getAppDelegate().window()) window->setPopOverController(nullptr);
        }
        ZVViewController* owner = delegate();
        if (owner) {
            std::shared_ptr<platform::ViewController> keepOwner = owner->shared_from_this();
            // The popover goes away before the new screen is pushed. The push is waited for, so
            // the raw owner captured by the lambda stays valid under keepOwner.
            owner->dismissSectionsPopover();
            platform::runOnMainAndWait([owner, keep] { owner->pushViewController(keep); });
        } else {
            // The content model keeps the page while it loads; it shows no popover and pushes nothing.
            ZVLog("[APP_STATE] sections page: nobody to show %s", keep->className().c_str());
        }
        view().setUserInteractionEnabled(true);
    }
    opened.reset();
}

void ZVSectionsViewController::categoryPageDidFinishRender(ZVViewController* home) {
    // The popover is closed before the base class does its own handling of the rendered home page.
    if (ZVViewController* owner = delegate()) owner->dismissSectionsPopover();
    ZVViewController::categoryPageDidFinishRender(home);
}

// Replaces the whole navigation stack with this one screen, so there is nothing beneath it to go
// back to. A null screen or a missing navigation controller leaves the stack alone.
void ZVSectionsViewController::push(const std::shared_ptr<ZVViewController>& screen) {
    auto nav = appNavigationController();
    if (!screen || !nav) return;
    ZVLog("Sections:push:Set VC:%s", screen->className().c_str());
    nav->setViewControllers({screen}, true);
}

void ZVSectionsViewController::back() {
    if (auto* nav = navigationController()) nav->popToRootViewControllerAnimated(true);
}

void ZVSectionsViewController::cancel() {
    if (presentingViewController()) dismissViewController(true);
}

void ZVSectionsViewController::dismissSectionsPopoverView() {
    if (ZVViewController* owner = delegate()) owner->dismissSectionsPopover();
}

// Looks one level deep only; scroll views nested further down keep their behaviour.
void ZVSectionsViewController::stopWebPageBouncing(platform::View* view) {
    if (!view) return;
    for (const auto& child : view->subviews()) {
        if (auto* scroll = dynamic_cast<platform::ScrollView*>(child.get())) {
            scroll->setBounces(false);
            scroll->setScrollEnabled(false);
        }
    }
}

// ---- lifecycle ----------------------------------------------------------------------------------------

void ZVSectionsViewController::viewDidLoad() {
    // The page view is made only when there is none, which is also the case after viewDidUnload. A
    // view set earlier is kept as it is, without being added or given a delegate here.
    if (!myWebView) {
        myWebView = std::make_shared<ZVCustomWebPage>(view().bounds());
        myWebView->setAutoresizingMask(platform::ViewAutoresizingFlexibleWidth | platform::ViewAutoresizingFlexibleHeight);
        myWebView->templateName = "ZVSections";
        myWebView->setPageDelegate(this);
        view().addSubview(myWebView);
    }
    // webView is the view inside myWebView, not a second one. It is set before the base
    // viewDidLoad runs, so the base class already finds it.
    webView = myWebView->webViewShared();
    if (webView) webView->setDelegate(this);
    ZVViewController::viewDidLoad();
    const platform::Rect main = ZVUtilities::getMainViewFrame();
    // A frame of all zeros is taken as not known and leaves the view's frame alone. Otherwise only
    // the size is used and the origin is put at 0, 0.
    if (main.size.width != 0 || main.size.height != 0 || main.origin.x != 0 || main.origin.y != 0)
        view().setFrame(platform::Rect(0, 0, main.size.width, main.size.height));
    navigationItem().title = "Sections";
    if (webView) {
        webView->setOpaque(false);
        webView->setBackgroundColor(platform::Color::clearColor());
        stopWebPageBouncing(webView.get());
    }
    if (auto* nav = navigationController()) nav->setNavigationBarHidden(true);
    // After an unload the last built HTML is still in templateString, so the new web view gets the
    // same page without another build.
    if (needToLoadSection && myWebView) myWebView->loadHTMLString(templateString);
}

void ZVSectionsViewController::viewDidUnload() {
    // Another holder may keep the page view alive after the reset, so it must stop calling this
    // screen first.
    if (myWebView) myWebView->setPageDelegate(nullptr);
    myWebView.reset();
    ZVViewController::viewDidUnload();
    needToLoadSection = true;
}

bool ZVSectionsViewController::shouldAutorotateToInterfaceOrientation(platform::InterfaceOrientation orientation) const {
    const int value = static_cast<int>(orientation);
    // Compares the numeric values of the orientation enum, so it depends on that numbering.
    // Setting 2 allows values 1 and 2, setting 3 allows 3 and 4, and any other setting allows all;
    // with setting 3, for example, value 1 is refused.
    switch (ZVAppSettingsManager::sharedInstance().getSupportedOrientation()) {
        case 2: return value == 1 || value == 2;
        case 3: return value == 3 || value == 4;
        default: return true;
    }
}

// ---- the shared page, for the template screens ---------------------------------------------------------

namespace zvscreens {

std::shared_ptr<ZVViewController> sharedSectionsPage() { return ZVDataSourceManager::sharedInstance().sectionViewController(); }

void setSharedSectionsPage(const std::shared_ptr<ZVViewController>& page) {
    // A null page casts to null and goes on to clear the shared page. A screen of another class
    // also casts to null, so the check on page tells the two apart and keeps the current page.
    auto sections = std::dynamic_pointer_cast<ZVSectionsViewController>(page);
    if (page && !sections) {
        ZVLog("[APP_STATE] %s is no sections page; not kept", page->className().c_str());
        return;
    }
    ZVDataSourceManager::sharedInstance().setSectionViewController(sections);
}

// Gives null for a null screen and for one that does not implement ZVSectionsPage, so callers must
// test the result.
ZVSectionsPage* sectionsPageOf(ZVViewController* screen) { return dynamic_cast<ZVSectionsPage*>(screen); }

}  // namespace zvscreens
