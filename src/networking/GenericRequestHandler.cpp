/*
 * Takes page loads and bridge calls from template pages and answers them from the file store of
 * GenericBackendHandler or from the server through GenericNWHandler. A page load leads to loadPage
 * or, for the home URL, back to the first screen; a bridge call leads to the page's callback.
 * Bridge reads and pages with entities share fetchAndCollect, which refreshes the stored files and
 * then reads them back, so the store links fetching to answering. Web views are touched on the
 * main thread: queued work gets copies, holds the page weakly and comes back through runOnMain.
 */
#include "networking/GenericRequestHandler.h"

#include <memory>
#include <utility>

#include "appshell/Zelvo_IPadAppDelegate.h"
#include "core/ZVConstants.h"
#include "core/ZVUtilities.h"
#include "networking/GenericBackendHandler.h"
#include "networking/GenericNWHandler.h"
#include "networking/GenericUtilities.h"
#include "networking/NSMutableURLRequest+Additions.h"
#include "platform/DispatchQueue.h"
#include "platform/Log.h"
#include "platform/MainLoop.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/WebView.h"
#include "templates/NSURLRequest+Additions.h"
#include "templates/ZVBridgeAnswer.h"
#include "templates/ZVScreenServices.h"
#include "templates/ZVScreenServices+Popovers.h"

using platform::Json;

const std::string GenericRequestHandler::kAppsURLPrefix = "http://appsurl/v1.0/";

namespace {

bool genericCallTextContains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::string urlText(const platform::UrlRequest& request) { return request.url.absoluteString(); }

// The URL as log lines show it: without its query, which may carry the page's data.
std::string loggedUrlWithoutQuery(const std::string& text) { return text.substr(0, text.find('?')); }

// Missing page info, or info that is no object, becomes an empty object, so callers can look up
// keys without a check of their own.
Json pageInfoOf(const platform::UrlRequest& request) {
    auto info = GenericUtilities::getpageInfo(request);
    return info && info->is_object() ? std::move(*info) : Json::object();
}

// An empty result means that no service is mapped to the URL; handleGenericRequest then opens the
// page without data and asks neither store nor server.
std::string mappedServiceURL(const Json& pageInfo) {
    const Json* mapping = platform::dictionaryForKey(pageInfo, "mapping");
    return mapping ? platform::stringForKey(*mapping, "url").value_or("") : std::string();
}

// A name from the page that becomes script: empty is "none"; anything but a plain JavaScript name
// is refused (the call is then not performed at all).
bool isRefusedName(const std::optional<std::string>& name, const char* what) {
    if (!name || name->empty() || ZVBridgeAnswer::isAcceptableCallbackName(*name)) return false;
    ZVLog("[GENERIC_BACKEND] a generic call whose %s is no plain JavaScript name refused", what);
    return true;
}

// Where an answer goes once the server has answered: the page, held weakly (it may close
// meanwhile), and its callback.
struct PageAnswer {
    std::weak_ptr<platform::View> page;
    std::string callback;

    // Must be built while the web view is alive, hence before the work is queued. The weak pointer
    // does not keep a closed page in memory.
    PageAnswer(platform::WebView& webView, std::string name) : page(webView.weak_from_this()), callback(std::move(name)) {}
    void deliver(const Json& value) const {
        if (callback.empty()) return;
        // The lock keeps the view alive until the answer is handed over. The pointer is to the
        // View base, hence the cast; casting null gives null, so a closed page needs no test of
        // its own.
        auto view = page.lock();
        auto* webView = dynamic_cast<platform::WebView*>(view.get());
        if (!webView) {
            ZVLog("[GENERIC_BACKEND] the page closed before its answer came; nothing answered");
            return;
        }
        ZVBridgeAnswer::answer(*webView, callback, value);
    }
};

// Back to the first screen of the stack, the section menu closed: the home page is never a
// generic page.
void popToFirstScreen() {
    auto& delegate = ZVUtilities::getAppDelegate();
    // Without a navigation controller only the section menu is closed.
    if (const auto navigation = delegate.navController()) {
        const auto& stack = navigation->viewControllers();
        if (!stack.empty()) stack.front()->view().setUserInteractionEnabled(true);
        navigation->popToRootViewControllerAnimated(false);
    }
    zvscreens::closeSectionMenuAnimated(true);
}

}  // namespace

// ---- page loads ---------------------------------------------------------------------------------

bool GenericRequestHandler::handleGenericRequest(const platform::UrlRequest& request, platform::WebView& webView) {
    const std::string text = urlText(request);
    const std::string apiBase = ZVAPIBaseURL.value();
    // The empty test has to come first: an empty string is found in every text, so without it a
    // missing API base would make this take every page load.
    if (apiBase.empty() || !genericCallTextContains(text, apiBase)) return true;

    const std::string home = ZVUtilities::getAppDelegate().homePageURLString();
    // The whole text must match, so the home URL with a query added goes on as a generic page.
    if (!home.empty() && text == home) {
        popToFirstScreen();
        return false;
    }

    Json pageInfo = pageInfoOf(request);
    if (mappedServiceURL(pageInfo).empty()) {
        loadPage(pageInfo, request, std::nullopt, false);
        return false;
    }
    // Only the presence of "entities" counts here; should the list be empty, entityRequests yields
    // nothing and the page alone is fetched.
    if (unEscapedValueForKey(request, "entities")) {
        handleMultiEntityRequest(request, webView, pageInfo);
        return false;
    }

    // This copy may lose its "dataURL" below. The store lookup, the server call and the saving all
    // use it, so they agree on one URL and thereby on one file.
    platform::UrlRequest pageRequest = request;
    std::optional<Json> data;
    bool isDataURL = false;
    if (const auto dataURL = unEscapedValueForKey(request, "dataURL"); dataURL && !dataURL->empty()) {
        data = GenericBackendHandler::fetchDataFromDataURL(*dataURL);
        // Tells loadPage that the data came from the named "dataURL" and not from the page's own
        // URL.
        isDataURL = data.has_value();
        if (!data) {
            // Nothing kept under it: the page is asked for as if it had named no data.
            if (auto stripped = GenericUtilities::stripParam("dataURL", pageRequest)) pageRequest = std::move(*stripped);
        }
    }
    // The store is asked only when the server need not be. If it has no file after all, `data`
    // stays empty and the server call below follows.
    if (!data && !GenericUtilities::serverCallRequiredForRequest(pageRequest, pageInfo))
        data = GenericBackendHandler::getData(urlText(pageRequest));
    if (!data) {
        // The page waits for its data; the window keeps answering meanwhile.
        // The worker keeps its own answer: a run that ends meanwhile leaves it behind.
        auto reply = std::make_shared<Json>();
        const platform::UrlRequest serverRequest = GenericNWHandler::formServerRequest(pageRequest, pageInfo);
        // After a false result the worker may still write to `reply`, so it is left unread and no
        // page is opened; the load still counts as taken.
        if (!platform::runOffMainThread([reply, serverRequest] { *reply = GenericNWHandler::getSyncServerResp(serverRequest); },
                                        [] { return false; }))
            return false;
        Json answer = std::move(*reply);
        // A failure is shown to the user but never kept as the page's content.
        if (isStorable(pageInfo, answer)) GenericBackendHandler::saveData(answer, urlText(pageRequest));
        else ZVLog("[GENERIC_BACKEND] the answer for %s is not kept", loggedUrlWithoutQuery(urlText(pageRequest)).c_str());
        data = std::move(answer);
    }
    loadPage(pageInfo, pageRequest, data, isDataURL);
    return false;
}

void GenericRequestHandler::handleMultiEntityRequest(const platform::UrlRequest& request, platform::WebView& /*webView*/,
                                                     const Json& pageInfo) {
    std::vector<platform::UrlRequest> requests = entityRequests(unEscapedValueForKey(request, "entities").value_or(""));
    // The page itself goes last and is not counted by the entity limit, so a full list makes 32 +
    // 1 = 33 requests.
    requests.push_back(platform::UrlRequest::withString(GenericUtilities::getExtBaseURL() +
                                                        GenericUtilities::excludeParamsFromURL(urlText(request))));
    platform::DispatchQueue::global(platform::DispatchQueue::Priority::High)
        .async([requests = std::move(requests), pageInfo, request] {
            Json results = fetchAndCollect(requests);
            // The page opens even when nothing could be collected; its response is then an empty
            // object, not nullopt.
            platform::runOnMain([pageInfo, request, results = std::move(results)] {
                loadPage(pageInfo, request, results, false);
            });
        });
}

// Opens a screen, so it belongs on the main thread; handleMultiEntityRequest gets there through
// runOnMain first.
void GenericRequestHandler::loadPage(const Json& pageInfo, const platform::UrlRequest& request,
                                     const std::optional<Json>& response, bool isDataURL) {
    zvscreens::openGenericEntityPage(pageInfo, request, response, isDataURL);
}

// ---- bridge calls -------------------------------------------------------------------------------

bool GenericRequestHandler::handleGenericAppsURLRequest(const ZVBridgeCommandUrl& command, platform::WebView& webView) {
    const platform::UrlRequest& request = command.request();
    // A command is made only for a page that may send it (ZVBridgeCommandUrl::sentBy).
    if (!command.names(kAppsURLPrefix)) return true;
    const auto callback = unEscapedValueForKey(request, "callback");
    // The refusal comes before anything is fetched or sent, and false still marks the call as
    // taken, so the web view does not load it.
    if (isRefusedName(callback, "callback")) return false;
    const auto entities = unEscapedValueForKey(request, "entities");
    const std::string method = valueForKey(request, "httpMethod").value_or("");
    const bool hasEntities = entities && !entities->empty();
    // PUT and DELETE are updates with or without entities, while POST is one only with them: a
    // POST without entities is answered as a read, as is a missing method. The comparison is
    // case-sensitive, so "put" would be a read as well.
    if (method == "PUT" || method == "DELETE" || (method == "POST" && hasEntities)) {
        handleUpdateRequest(request, webView);
        return false;
    }

    // The callback and the entity list steer the call and are no part of what is asked for, so
    // they are removed from this copy before its URL is moved to the API base. `request` keeps
    // both.
    platform::UrlRequest read = request;
    if (callback && !callback->empty())
        if (auto stripped = GenericUtilities::stripParam("callback", read)) read = std::move(*stripped);
    std::vector<platform::UrlRequest> requests;
    if (hasEntities) {
        requests = entityRequests(*entities);
        if (auto stripped = GenericUtilities::stripParam("entities", read)) read = std::move(*stripped);
    }
    // The page's own call comes after its entities; in the answer each is found under its own
    // relative path.
    requests.push_back(GenericUtilities::replaceAppsURLFromRequest(read));

    PageAnswer target(webView, callback.value_or(""));
    platform::DispatchQueue::global(platform::DispatchQueue::Priority::High)
        .async([requests = std::move(requests), target = std::move(target)] {
            Json results = fetchAndCollect(requests);
            // Delivering runs script in the page, so the results go back to the main thread, where
            // the page is looked up again.
            platform::runOnMain([target, results = std::move(results)] { target.deliver(results); });
        });
    return false;
}

void GenericRequestHandler::handleUpdateRequest(const platform::UrlRequest& request, platform::WebView& webView) {
    const auto callback = unEscapedValueForKey(request, "callback");
    const std::string method = valueForKey(request, "httpMethod").value_or("");
    const auto dataFunction = valueForKey(request, "postDataAPI");
    // The callback is tested here as well because this operation can also be called directly. A
    // refusal ends the update before the page's function is run.
    if (isRefusedName(callback, "callback") || isRefusedName(dataFunction, "data function")) return;

    // The page's data, asked of its function now, on the main thread.
    Json data = Json::object();
    if (dataFunction && !dataFunction->empty()) {
        const auto script = ZVBridgeAnswer::callbackScriptWithoutValue(*dataFunction);
        const std::string text = script ? webView.stringByEvaluatingJavaScript(*script) : std::string();
        // The limit is 1 << 20 = 1,048,576 bytes: data of exactly that size passes, and one byte
        // more stops the whole update instead of being cut. The callback is not called in that
        // case.
        if (text.size() > kMaximumPageDataBytes) {
            ZVLog("[GENERIC_BACKEND] the page's data is %zu bytes, more than an update may carry; nothing sent",
                  text.size());
            return;
        }
        auto parsed = text.empty() ? std::nullopt : platform::parseJson(text);
        // The text {"a":1} is sent as it is; an array such as [1] or broken text leaves `data` as
        // {}, and the update still goes out.
        if (parsed && parsed->is_object()) data = std::move(*parsed);
        else if (!text.empty()) ZVLog("[GENERIC_BACKEND] the page's data is no JSON object; sending none");
    }

    // The call's own URL (the page's parameters that name no data left out) on the API base; the
    // answer kept for it is dropped, so that the next read fetches what the update changed.
    const platform::UrlRequest target = GenericUtilities::replaceAppsURLFromRequest(
        platform::UrlRequest::withString(GenericUtilities::excludeParamsFromURL(urlText(request))));
    // The file goes before the update is sent, so it is dropped even when the server then refuses
    // the change.
    GenericBackendHandler::deleleFile(GenericUtilities::createFileNameFromUrl(urlText(target)));

    const Json pageInfo = pageInfoOf(target);
    platform::UrlRequest serverRequest(target.url);
    ZVLog("serReq=%s (%s)", loggedUrlWithoutQuery(urlText(target)).c_str(), method.c_str());
    setAccessToken(serverRequest);
    // The request travels as POST whatever the page asked for; the wanted method, such as DELETE,
    // is passed to httpBodyFromDict for the body.
    serverRequest.httpMethod = "POST";
    serverRequest.setKind(platform::RequestKind::ContentJson);
    serverRequest.setValueForHTTPHeaderField("application/json", "Content-Type");
    serverRequest.httpBody = GenericUtilities::httpBodyFromDict(data, pageInfo, method);

    const bool authenticates = genericCallTextContains(urlText(target), "/authenticate");
    PageAnswer page(webView, callback.value_or(""));
    platform::DispatchQueue::global(platform::DispatchQueue::Priority::High)
        .async([serverRequest = std::move(serverRequest), page = std::move(page), authenticates] {
            Json answer = GenericNWHandler::getSyncServerResp(serverRequest);
            platform::runOnMain([page, authenticates, answer = std::move(answer)]() mutable {
                // A bare value or an empty answer is not handed on. The failure dictionary is
                // neither, so the page does learn of a failed update.
                if (page.callback.empty() || !(answer.is_object() || answer.is_array()) || answer.empty()) return;
                // Wraps the answer under its path, the shape that reads have too: {"success":"1"}
                // becomes {"/authenticate":{"success":"1"}}.
                if (authenticates) answer = Json{{"/authenticate", std::move(answer)}};
                page.deliver(answer);
            });
        });
}

// ---- shared steps -------------------------------------------------------------------------------

void GenericRequestHandler::handleServerRequest(const std::optional<platform::UrlRequest>& request) {
    if (!request) return;
    const Json pageInfo = pageInfoOf(*request);
    // Holds the thread until the server has answered. The answer is not returned; fetchAndCollect
    // picks it up from the store.
    const Json answer = GenericNWHandler::getSyncServerResp(GenericNWHandler::formServerRequest(*request, pageInfo));
    // An answer that may not be stored leaves an earlier file of the same URL untouched.
    if (isStorable(pageInfo, answer)) GenericBackendHandler::saveData(answer, urlText(*request));
    else ZVLog("[GENERIC_BACKEND] the answer for %s is not kept", loggedUrlWithoutQuery(urlText(*request)).c_str());
}

Json GenericRequestHandler::fetchAndCollect(const std::vector<platform::UrlRequest>& requests) {
    Json results = Json::object();
    // The requests run one after another, so the time taken adds up over the list.
    for (const platform::UrlRequest& request : requests) {
        if (GenericUtilities::serverCallRequiredForRequest(request, pageInfoOf(request))) handleServerRequest(request);
        const std::string text = urlText(request);
        // Reads the store whether or not a fetch was made or succeeded: an older answer still
        // counts, and a request with none leaves its key out. Of two requests with the same
        // relative path, the later one wins.
        if (auto stored = GenericBackendHandler::getData(text))
            results[GenericUtilities::getRelativePathFor(text)] = std::move(*stored);
    }
    return results;
}

std::vector<platform::UrlRequest> GenericRequestHandler::entityRequests(const std::string& entities) {
    std::vector<platform::UrlRequest> requests;
    const std::string base = GenericUtilities::getExtBaseURL();
    size_t start = 0;
    // `start` may equal the size, where substr still gives an empty text: "a," ends that way. For
    // "a,,b" the parts are "a", an empty one that is skipped, and "b".
    while (start <= entities.size()) {
        const size_t comma = entities.find(',', start);
        const std::string part = entities.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        if (!part.empty()) {
            // Tested before adding, and only for parts that are not empty, so exactly 32 entities
            // pass without the log line and the 33rd ends the loop.
            if (requests.size() == kMaximumEntities) {
                ZVLog("[GENERIC_BACKEND] more than %zu entities asked for; the rest are left out", kMaximumEntities);
                break;
            }
            requests.push_back(platform::UrlRequest::withString(base + part));
        }
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return requests;
}

bool GenericRequestHandler::isStorable(const Json& pageInfo, const Json& answer) {
    // A mapping without "cache" compares unequal and does not stop the storing; only the text
    // "false" does.
    if (platform::stringForKey(pageInfo, "cache") == std::optional<std::string>("false")) return false;
    if (!answer.is_object()) return false;
    const Json* success = platform::objectForKey(answer, "success");
    if (!success) return false;
    // A boolean is taken as it stands. Other values go through their text form, so 1 and "1" both
    // allow storing while 0 and "0" do not.
    if (success->is_boolean()) return success->get<bool>();
    return platform::integerValue(platform::textOf(*success)) != 0;
}
