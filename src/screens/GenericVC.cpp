/*
 * Drives one entity page from template choice and record fetch to the moment it goes on screen,
 * and reports the view when it leaves. Loading the view checks that a template exists;
 * updateContentSize then builds the HTML, but waits while the shared data source is not in or a
 * record fetch is still running. The built page reports back through shouldStartLoad as a
 * "finished" command, which leads to webpageDidFinishLoadWithController and from there to the
 * navigation stack. Until then the page may hold itself through articleController and keep its
 * opener's touches off, so the success path and the failure path both release the two.
 */
#include "screens/GenericVC.h"
#include "templates/ZVLinkRule.h"

#include "appshell/Zelvo_IPadAppDelegate.h"
#include "core/ZVBridgeCommandUrl.h"
#include "core/ZVConstants.h"
#include "core/ZVDataSourceManager.h"
#include "core/ZVUtilities.h"
#include "engagement/ZVAnalyticsFactory.h"
#include "networking/GenericBackendHandler.h"
#include "networking/GenericNWHandler.h"
#include "networking/GenericRequestHandler.h"
#include "networking/GenericUtilities.h"
#include "networking/ZVDataSource.h"
#include "platform/DispatchQueue.h"
#include "platform/Log.h"
#include "platform/MainLoop.h"
#include "platform/Url.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/WebView.h"
#include "screens/ZVNewsArticleView.h"
#include "screens/ZVScreensShellSeam.h"
#include "screens/ZVTemplatePageFormat.h"
#include "templates/NSURLRequest+Additions.h"
#include "templates/ZVScreenServices+Popovers.h"
#include "templates/ZVBridgeRouteTable.h"

#include <algorithm>
#include <cctype>

namespace {

using platform::Json;

std::string lowerCased(std::string text) {
    // std::tolower is undefined for negative values, which a plain char can hold for non-ASCII
    // bytes, hence the cast to unsigned char first.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// "music festival" -> "Music Festival".
std::string capitalizedWords(const std::string& text) {
    std::string out = text;
    bool start = true;
    for (char& c : out) {
        const auto u = static_cast<unsigned char>(c);
        if (std::isspace(u)) {
            start = true;
            continue;
        }
        // The rest of a word is lowered too, so "MUSIC festival" gives "Music Festival".
        // Whitespace alone starts a new word: "food-truck" gives "Food-truck".
        c = static_cast<char>(start ? std::toupper(u) : std::tolower(u));
        start = false;
    }
    return out;
}

// Tells an absent or non-string value (nullopt) from a string that is present but empty, which
// comes back as "".
std::optional<std::string> textOrNone(const Json& dictionary, const char* key) {
    const Json* value = platform::objectForKey(dictionary, key);
    if (!value || !value->is_string()) return std::nullopt;
    return value->get<std::string>();
}

// The record request carries the signed-in user's token to the platform's generic API only.
platform::UrlRequest recordRequest(const platform::UrlRequest& page, const Json& entity) {
    platform::UrlRequest request = GenericNWHandler::formServerRequest(page, entity);
    const std::string base = ZVAPIBaseURL.value();
    // rfind with position 0 matches just at the start, so this is a prefix test. An empty base
    // would be a prefix of any URL; it is tested first, and the header is dropped in that case
    // too.
    if (base.empty() || request.url.absoluteString().rfind(base, 0) != 0)
        request.allHTTPHeaderFields.remove("Authorization");
    return request;
}

// Whether an answer may become the page's record: a dictionary whose "success" is a non-zero
// integer.
bool isSuccessfulAnswer(const Json& answer) {
    // An answer without a "success" key is refused here, whereas openGenericEntityPage refuses a
    // handed-over record only when the key is there and zero.
    if (!answer.is_object()) return false;
    const Json* success = platform::objectForKey(answer, "success");
    return success && platform::integerValue(*success) != 0;
}

}  // namespace

GenericVC::~GenericVC() = default;

void GenericVC::setOpener(ZVViewController* opener) {
    // The opener is held weakly: it may go away while this page loads, and releaseOpener then
    // finds nothing to release. A null opener clears the earlier one.
    mOpener = opener ? opener->weak_from_this() : std::weak_ptr<platform::ViewController>();
}

std::string GenericVC::entityType() const {
    const Json* mapping = platform::dictionaryForKey(entity, "mapping");
    return mapping ? platform::textForKey(*mapping, "entity") : std::string();
}

// ---- life -------------------------------------------------------------------------------------------

void GenericVC::viewDidLoad() {
    ZVGestureViewController::viewDidLoad();
    // Comes before the build below because a server fetch sets mFetching at once.
    // updateContentSize then returns early, and the arriving answer starts the build instead.
    if (isFirstPage) loadContentForFirstPage();
    // The entity templates come with the design, before any page can name them: without one now
    // the page never comes, and the opener must not wait for it.
    if (!chooseTemplate()) {
        failToShow("no template for the entity nor its fallback");
        return;
    }
    const Json categories = ZVDataSourceManager::sharedInstance().dataSource();
    if (categories.is_array() && !categories.empty() && ZVUtilities::isJsonDataAvailabel()) {
        updateContentSize();
        return;
    }
    // With a fetch running as well, whichever ends last builds the page. If the answer comes
    // first, it sees this flag and leaves the build to the notification; if the notification comes
    // first, updateContentSize clears the flag, returns on mFetching, and the answer builds.
    mWaitingForData = true;
    observeNotification(ZVDataSourceDidAvailable, [this](const platform::Notification&) { updateContentSize(); });
}

void GenericVC::viewWillAppear(bool animated) {
    // While animationInProgress is set the base class is not told of the appearance either;
    // viewWillDisappear does the same, so the two stay paired.
    if (animationInProgress) return;
    ZVGestureViewController::viewWillAppear(animated);
    updateToolbarContent();
}

void GenericVC::viewWillDisappear(bool animated) {
    if (animationInProgress) return;
    ZVGestureViewController::viewWillDisappear(animated);
    if (platform::WebView* page = currentPageWebView()) ZVScreensShellSeam::removeActivityView(*page);
}

void GenericVC::viewDidDisappear(bool animated) {
    ZVGestureViewController::viewDidDisappear(animated);
    // Sent on leaving, since createViewEvent works out the time spent from the start time up to
    // the moment it is called.
    sendViewAnalytics();
}

// ---- the record -------------------------------------------------------------------------------------

void GenericVC::loadContentForFirstPage() {
    auto request = webRequest();
    // Without a request nothing is fetched and mFetching stays false, so the page is built with an
    // empty record.
    if (!request) return;
    bool storedDataURLCopy = false;
    if (const auto dataURL = unEscapedValueForKey(*request, "dataURL"); dataURL && !dataURL->empty()) {
        storedDataURLCopy = GenericBackendHandler::fetchDataFromDataURL(*dataURL).has_value();
        if (!storedDataURLCopy) {
            if (auto stripped = GenericUtilities::stripParam("dataURL", *request)) {
                request = *stripped;
                // The stripped request is stored as well as used here, because addOIPParams,
                // isMultiEntityPageRequest and createViewEvent read webRequest() again later.
                setWebRequest(*stripped);
            }
        }
    }
    // Taken after any stripping of "dataURL". The same text is the key for getData here and for
    // saveData on the worker, so the two must not differ.
    const std::string url = request->url.absoluteString();
    if (!GenericUtilities::serverCallRequiredForRequest(*request, entity)) {
        // When no stored copy is found, control falls through to the server fetch below, although
        // the call was not strictly required.
        if (auto stored = GenericBackendHandler::getData(url)) {
            dataSource.push_back(*stored);
            return;
        }
    } else if (storedDataURLCopy) {
        return;
    }
    // The server is asked on a worker; the page is built when the answer is in.
    mFetching = true;
    // The request, the URL and the cache choice are copied on the main thread, so the worker never
    // reads the screen's fields.
    const platform::UrlRequest serverRequest = recordRequest(*request, entity);
    // Storing is on unless the entity's "cache" reads exactly "false".
    const bool keep = platform::textForKey(entity, "cache") != "false";
    // The fetch does not keep the screen alive. If the page is gone when the answer comes, a good
    // answer is still stored for its URL, but nothing is built.
    std::weak_ptr<platform::ViewController> weakSelf = weak_from_this();
    platform::DispatchQueue::global(platform::DispatchQueue::Priority::High).async([serverRequest, url, keep, weakSelf] {
        Json answer = GenericNWHandler::getSyncServerResp(serverRequest);
        const bool success = isSuccessfulAnswer(answer);
        // A failed answer is not stored, so it cannot be taken for the record on a later opening.
        if (success && keep) GenericBackendHandler::saveData(answer, url);
        platform::runOnMain([weakSelf, answer = std::move(answer), success] {
            auto self = std::dynamic_pointer_cast<GenericVC>(weakSelf.lock());
            if (!self) return;
            self->mFetching = false;
            if (success) self->dataSource.push_back(answer);
            else ZVLog("[GENERIC] the entity record did not come: the page shows without it");
            if (!self->mWaitingForData) self->updateContentSize();
        });
    });
}

// ---- the template -------------------------------------------------------------------------------------

std::optional<Json> GenericVC::getTemplateForName(const std::optional<std::string>& name, const std::string& type) {
    const Json store = ZVDataSourceManager::sharedInstance().templateDictionary();
    const Json* list = platform::arrayForKey(store, lowerCased(type));
    // The lower-cased type is looked up first, then the type as written: "Venue" tries "venue" and
    // then "Venue".
    if (!list) list = platform::arrayForKey(store, type);
    if (!list || list->empty()) return std::nullopt;
    std::optional<std::string> wanted = name;
    if (!wanted) {
        // The default is named by an entry of the list itself. With [{"default": "basic"},
        // {"basic": "<html>"}] and no name given, wanted becomes "basic" and the second entry is
        // returned. The loop does not stop at the first match, so the last "default" entry wins.
        for (const Json& entry : *list)
            if (auto named = textOrNone(entry, "default")) wanted = named;
    }
    if (!wanted) return std::nullopt;
    // A name that was given but is not in the list ends in nullopt; the type's default is not
    // tried in its place.
    for (const Json& entry : *list)
        if (entry.is_object() && entry.contains(*wanted)) return entry;
    return std::nullopt;
}

std::optional<Json> GenericVC::chooseTemplate() const {
    // An empty templateName must become nullopt, since an empty string would be searched for as a
    // real name and the default would never be used.
    const std::optional<std::string> name = templateName.empty() ? std::nullopt : std::optional<std::string>(templateName);
    if (auto found = getTemplateForName(name, entityType())) return found;
    const Json* mapping = platform::dictionaryForKey(entity, "mapping");
    if (!mapping) return std::nullopt;
    // A missing layout stays nullopt, which makes getTemplateForName take the default template of
    // the fallback type.
    const auto layout = textOrNone(*mapping, "referred_entity_layout");
    const std::string fallback = platform::textForKey(*mapping, "referred_entity");
    if (fallback.empty()) return std::nullopt;
    return getTemplateForName(layout, fallback);
}

std::optional<std::string> GenericVC::templateHTMLForIndex(int64_t /*index*/) {
    const auto chosen = chooseTemplate();
    // Reads the first entry of the chosen dictionary, whose key is the template name and whose
    // value is the HTML. A value that is not a string counts as no template.
    if (!chosen || chosen->empty() || !chosen->begin().value().is_string()) return std::nullopt;
    return chosen->begin().value().get<std::string>();
}

// ---- the page -----------------------------------------------------------------------------------------

Json GenericVC::addOIPParams() {
    const auto request = webRequest();
    const std::string url = request ? request->url.absoluteString() : std::string();
    entityURL = GenericUtilities::excludeParamsFromURL(url);
    Json params = Json::object();
    // Later writes win: a page parameter called "url" replaces this value, while "pathParams" and
    // "entityUrl", written after the loop, replace parameters of the same name.
    params["url"] = url;
    if (parameterDict.is_object())
        for (const auto& item : parameterDict.items()) params[item.key()] = item.value();
    params["pathParams"] = textOrNone(entity, "pathParams").value_or("");
    params["entityUrl"] = entityURL;
    return params;
}

Json GenericVC::addJSON() const {
    if (!dataSource.is_array() || dataSource.empty()) return Json::object();
    // A multi-entity record is passed on as it is, while a single one is wrapped under its page.
    // With entityURL "venue/12" and record R the result is {"venue/12": R}.
    if (isMultiEntityPageRequest()) return dataSource[0];
    Json data = Json::object();
    data[entityURL] = dataSource[0];
    return data;
}

bool GenericVC::isMultiEntityPageRequest() const {
    const auto value = unEscapedValueForKey(webRequest(), "entities");
    return value && !value->empty();
}

std::string GenericVC::pageHTMLForTemplate(const std::string& html) {
    // "{adStr};" is the only ad place a generic page has; it stays an empty list. It is replaced
    // in the template alone, so that record text never becomes a place.
    const std::string templateHTML = zvpage::replaceAll(html, "{adStr};", "[];");
    zvpage::PageFills fills;
    fills.beforeHeadEnd.push_back(mCurrentArticleView ? mCurrentArticleView->skeletonStatementsForTemplate(templateHTML)
                                                      : platform::PageScript(""));
    // addOIPParams also sets entityURL, which addJSON uses as its key below, so this line must run
    // before jsonStr is filled.
    fills.beforeHeadEnd.push_back("oIP.params =" + zvpage::literal(addOIPParams()) + ";");
    if (isContentFromDataURL) {
        // Here the page gets the whole array of records, not just the first one as addJSON gives.
        fills.beforeHeadEnd.push_back("oIP.oDataURLJson =" + zvpage::literal(dataSource) + ";");
    } else {
        fills.jsonStr = zvpage::literal(addJSON());
    }
    fills.parameters = parameterDict;
    return zvpage::fillPlaces(templateHTML, fills);
}

void GenericVC::updateContentSize() {
    // failToShow may drop the page's reference to itself, which can be the last one; this copy
    // keeps the object alive until the method returns.
    std::shared_ptr<platform::ViewController> keepAlive = shared_from_this();
    // Cleared before the early return, so that an answer still on its way finds the flag down and
    // builds the page itself.
    mWaitingForData = false;
    if (mFetching || mGaveUp) return;  // built when the record is in; never after giving up
    // An all-zero frame is taken as no frame known, and the view keeps the size it has.
    const platform::Rect main = ZVUtilities::getMainViewFrame();
    if (main.size.width != 0 || main.size.height != 0 || main.origin.x != 0 || main.origin.y != 0)
        view().setFrame(platform::Rect(0, 0, main.size.width, main.size.height));
    // A page view already in the container means the page was built, so a repeated notification
    // does not load it again.
    if (mCurrentArticleView && containerHolds(mCurrentArticleView.get())) return;
    mCurrentArticleView = getNewsArticleViewForIndex(mCenterIndex);
    if (!mCurrentArticleView) {
        failToShow("no page view");
        return;
    }
    mCurrentArticleView->index = static_cast<uint64_t>(mCenterIndex);
    mCurrentArticleView->setDelegate(this);
    if (containerView) containerView->addSubview(mCurrentArticleView);
    mCurrentArticleView->setTemplateName(templateName);
    const auto chosen = chooseTemplate();
    if (!chosen || chosen->empty()) {
        failToShow("no template for the entity nor its fallback");
        return;
    }
    const auto entry = chosen->items().begin();
    // The name found by default is kept, because the view event reports templateName.
    if (templateName.empty()) templateName = entry.key();
    const std::string html = entry.value().is_string() ? entry.value().get<std::string>() : std::string();
    mCurrentArticleView->loadHTMLString(pageHTMLForTemplate(html));
}

void GenericVC::failToShow(const char* reason) {
    // Set first, so that a record or notification arriving later is turned away by
    // updateContentSize.
    mGaveUp = true;
    ZVLog("[GENERIC] the %s page cannot be shown: %s", entityType().c_str(), reason);
    releaseOpener();
    if (isViewLoaded()) ZVScreensShellSeam::removeActivityView(view());
    // Must stay the last step: dropping this reference may destroy the page when nobody else holds
    // it.
    if (articleController.get() == this) articleController.reset();
}

void GenericVC::stopLoadingController() {
    ZVGestureViewController::stopLoadingController();
    // The opener gave the page up: it no longer keeps itself.
    if (!mGaveUp) failToShow("it did not report in time");
}

void GenericVC::releaseOpener() {
    auto opener = std::dynamic_pointer_cast<ZVViewController>(mOpener.lock());
    if (!opener) return;
    opener->endOpeningWatch();
    // view() is not called on an opener whose view is not loaded, as that would load it just to
    // clear a wheel. The watch is ended before this check because it must stop in either case.
    if (!opener->isViewLoaded()) return;
    ZVScreensShellSeam::removeActivityView(opener->view());
    opener->view().setUserInteractionEnabled(true);
}

// ---- the router -------------------------------------------------------------------------------------

bool GenericVC::shouldStartLoad(platform::WebView& webView, const platform::UrlRequest& request,
                                platform::NavigationType navigationType) {
    // A return of false cancels the load. A "finished" command can drop the page's last reference
    // on the way, hence the copy.
    std::shared_ptr<platform::ViewController> keepAlive = shared_from_this();
    const std::string url = request.url.absoluteString();
    if ((navigationType == platform::NavigationType::LinkClicked || navigationType == platform::NavigationType::Other) &&
        ZVLinkRule::isBlankPage(request.url))
        return true;
    ZVLog("Generic View Controller Req:%s ", ZVBridgeRouteTable::commandWordOf(request.url).c_str());
    const auto command = ZVBridgeCommandUrl::sentBy(webView, request);
    if (command && command->names("finished")) {
        if (isViewLoaded()) view().setUserInteractionEnabled(true);
        webviewFinishLoadThroughCallback(&webView);
        return false;
    }
    // A handler answering false has dealt with the request and ends the load here; on true the
    // request goes on to the checks below and finally to the base class.
    if (command)
        if (!GenericRequestHandler::handleGenericAppsURLRequest(*command, webView)) return false;
    const std::string base = ZVAPIBaseURL.value();
    // The empty test matters: any URL starts with an empty base, and every request would go to the
    // record handler.
    if (!base.empty() && url.rfind(base, 0) == 0 && !GenericRequestHandler::handleGenericRequest(request, webView))
        return false;
    return ZVGestureViewController::shouldStartLoad(webView, request, navigationType);
}

void GenericVC::webviewFinishLoadThroughCallback(platform::WebView* webView) {
    std::shared_ptr<platform::ViewController> keepAlive = shared_from_this();
    ZVGestureViewController::webviewFinishLoadThroughCallback(webView);
    if (webView && webView == currentPageWebView()) {
        // Capturing the bare this is fine because the call waits for the block to end and
        // keepAlive holds the page meanwhile.
        platform::runOnMainAndWait([this] { webpageDidFinishLoadWithController(this); });
    }
}

void GenericVC::webpageDidFinishLoadWithController(ZVViewController* screen) {
    if (!screen) return;
    std::shared_ptr<platform::ViewController> keepAlive = shared_from_this();
    if (isViewLoaded()) ZVScreensShellSeam::removeActivityView(view());
    releaseOpener();
    if (isFirstPage) {
        // Cleared at the first report, so when a reload reports again the page takes the
        // navigation branch instead of being installed as home twice.
        isFirstPage = false;
        // Home is installed on a later loop turn, after this method and the web view callback that
        // led here have returned. The hook may not be set, so it is tested before the call.
        platform::MainLoop::main().postAfter(0, [] {
            if (auto push = ZVHomePageCalls::installed().pushHomePage) push();
        });
    } else if (auto nav = appNavigationController()) {
        auto shown = screen->sharedScreen();
        const auto stack = nav->viewControllers();
        // Compared by identity over the whole stack, not just its top; pushing a controller that
        // is already in the stack must not happen.
        const bool alreadyShown = std::find(stack.begin(), stack.end(), shown) != stack.end();
        const Json* clear = platform::objectForKey(parameterDict, "clearStack");
        const bool clearStack = clear && platform::boolValue(*clear);
        if (alreadyShown) {
            // The page was rendered again (a reload): it is on screen already.
        } else if (screen->isOriginatedFromSection.load() || clearStack) {
            ZVScreensShellSeam::closeSectionMenuAnimated(true);
            // Keeps the root and drops what lies between: [root, A, B] becomes [root, shown]. With
            // an empty stack the page becomes the only screen.
            std::vector<std::shared_ptr<platform::ViewController>> kept;
            if (!stack.empty()) kept.push_back(stack.front());
            kept.push_back(shown);
            nav->setViewControllers(std::move(kept), true);
        } else {
            nav->pushViewController(shown, true);
        }
    }
    // Done after the navigation step, when a pushed page is held by the stack and no longer needs
    // its own reference.
    if (articleController.get() == this) articleController.reset();
    if (isViewLoaded()) view().setUserInteractionEnabled(true);
}

// ---- analytics --------------------------------------------------------------------------------------

Json GenericVC::createViewEvent(std::string* eventName) {
    // Fields are written in rising priority: page parameters replace the standard ones above, and
    // the shared valuesDict replaces both where keys are equal.
    Json event = ZVDataSource::getAnalyticsDataDict();
    event["ZelvoEventTemplateName"] = templateName;
    const std::string start = startTimeString();
    event["ZelvoEventStartTime"] = start;
    event["ZelvoEventTimeSpent"] = ZVUtilities::timeSpentOnEvent(start);
    const auto request = webRequest();
    event["ZelvoEventURL"] = request ? request->url.absoluteString() : std::string();
    if (auto pathParams = textOrNone(entity, "pathParams")) event["ZelvoEventPathParams"] = *pathParams;
    if (parameterDict.is_object())
        for (const auto& item : parameterDict.items()) event[item.key()] = item.value();
    const Json values = ZVDataSource::sharedInstance().valuesDict;
    std::optional<std::string> name;
    if (values.is_object()) {
        for (const auto& item : values.items()) event[item.key()] = item.value();
        name = textOrNone(values, "events");
    }
    // A text under "events" in valuesDict names the event; otherwise the name is built from the
    // entity type, so "venue" gives "ZelvoVenueView".
    if (eventName) *eventName = name.value_or("Zelvo" + capitalizedWords(entityType()) + "View");
    return event;
}

void GenericVC::sendViewAnalytics() {
    // Read on the main thread, where the screen's fields change; only the sending leaves it.
    std::string name;
    Json event = createViewEvent(&name);
    platform::DispatchQueue::global(platform::DispatchQueue::Priority::High)
        .async([event = std::move(event), name = std::move(name)]() mutable {
            // Without an analytics sender the event is dropped.
            if (AnalyticDelegate* sender = ZVAnalyticsFactory::sharedInstance().getAnalyticSender())
                sender->sendCustomEvent(event, name);
        });
}

// ---- opening from a link ------------------------------------------------------------------------------

namespace zvscreens {

void openGenericEntityPage(const platform::Json& pageInfo, const platform::UrlRequest& request,
                           const std::optional<platform::Json>& record, bool isDataURL) {
    const std::string url = request.url.absoluteString();
    // The query is cut from the logged URL. When there is no '?', find gives npos and substr keeps
    // the whole text.
    ZVLog("[GENERIC] opening the entity page for %s (template %s, %s data%s)", url.substr(0, url.find('?')).c_str(),
          valueForKey(request, "tmpl").value_or("none").c_str(), record ? "with" : "without",
          isDataURL ? ", from a data URL" : "");
    auto page = std::dynamic_pointer_cast<GenericVC>(makeScreenOfKind(ZVScreenKind::Generic));
    if (!page) return;
    // These fields must be set before page->view() at the end, because loading the view runs
    // viewDidLoad, which reads the entity, the template name and the records.
    page->setWebRequest(request);
    page->isContentFromDataURL = isDataURL;
    page->entity = pageInfo.is_object() ? pageInfo : Json::object();
    page->templateName = valueForKey(request, "tmpl").value_or("");
    page->setParameterForWebRequest(request);
    // A failure answer is no record: the page shows with empty data.
    const Json* success = record && record->is_object() ? platform::objectForKey(*record, "success") : nullptr;
    // Only a "success" that is present and zero marks a failure; a record without the key is
    // accepted.
    const bool failed = success && platform::integerValue(*success) == 0;
    page->dataSource = record && !failed ? Json::array({*record}) : Json::array();
    page->isOriginatedFromSection.store(ZVUtilities::getAppDelegate().isOriginatedFromSection());
    page->currentOrientation = ZVScreensShellSeam::deviceOrientaion();
    auto nav = ZVScreensShellSeam::navController();
    auto* top = nav ? dynamic_cast<ZVViewController*>(nav->topViewController()) : nullptr;
    if (top && top->isViewLoaded()) {
        // The opener is blocked and registered before the page's view loads, since viewDidLoad may
        // fail at once and releaseOpener must then find the opener to give its touches back.
        top->view().setUserInteractionEnabled(false);
        ZVScreensShellSeam::setActivityViewForView(top->view());
        page->setOpener(top);
        // The opener waits for the page as it waits for any screen it opens, and gives it up
        // when it does not report in time.
        top->watchOpening(page);
    }
    // The page keeps itself until it is shown or gives up.
    page->articleController = page;
    // Called for its effect, not its result: it loads the view and so starts the build. The local
    // page pointer keeps the object alive even if failToShow drops articleController during this
    // call.
    page->view();
}

}  // namespace zvscreens
