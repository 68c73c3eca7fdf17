#pragma once
// The page side of the generic backend: what template pages ask of other REST services, turned
// into generic-backend calls (see GenericUtilities) and answered.
//
// Two kinds of page traffic reach it from the template screens' web-view delegates:
// - page loads on the generic-backend base: the page's data is fetched (from the device store or
//   the server), stored, and the generic entity page is opened with it;
// - bridge calls "http://appsurl/v1.0/…": reads answer the page's callback with a dictionary
//   relative path → stored answer; updates ("httpMethod" PUT, DELETE, or POST with "entities")
//   send the data a page function gives and hand the server's answer to the callback.
//
// Only pages of our own reach it, and only plain JavaScript names become script (the callback
// and the page's data function); everything else is refused and logged. Bodies and answers carry
// the user's credentials and data: log lines name them by size and status only.
//
// The class holds no state; every operation is a class operation. Main thread; the server calls
// run on the high-priority global queue (a page load keeps the main loop turning while it waits).

#include <optional>
#include <string>
#include <vector>

#include "platform/UrlRequest.h"
#include "platform/Values.h"
#include "core/ZVBridgeCommandUrl.h"

namespace platform {
class WebView;
}

class GenericRequestHandler {
public:
    using Json = platform::Json;

    GenericRequestHandler() = delete;

    // A page load: false when it was taken (the web view must not load it), true when the URL is
    // not on the generic-backend base.
    static bool handleGenericRequest(const platform::UrlRequest& request, platform::WebView& webView);
    // A bridge call: false when it was taken, true when the command is no "http://appsurl/v1.0/" call.
    static bool handleGenericAppsURLRequest(const ZVBridgeCommandUrl& command, platform::WebView& webView);

    // Fetches the page's entities and the page itself, then opens the page.
    static void handleMultiEntityRequest(const platform::UrlRequest& request, platform::WebView& webView,
                                         const Json& pageInfo);
    // Sends an update call and answers the page's callback with the server's answer.
    static void handleUpdateRequest(const platform::UrlRequest& request, platform::WebView& webView);
    // Fetches one request's answer from the server and stores it when it reports success (and its
    // mapping does not turn the store off). Any thread but the main one.
    static void handleServerRequest(const std::optional<platform::UrlRequest>& request);
    // Opens the generic entity page for the page info, request and data.
    static void loadPage(const Json& pageInfo, const platform::UrlRequest& request, const std::optional<Json>& response,
                         bool isDataURL);

    // The bridge form of the generic-backend API.
    static const std::string kAppsURLPrefix;  // "http://appsurl/v1.0/"
    // At most this many entities are fetched for one page or call.
    static constexpr size_t kMaximumEntities = 32;
    // The data a page function hands to an update call is refused beyond this size.
    static constexpr size_t kMaximumPageDataBytes = 1 << 20;

private:
    // The stored answers of the requests, fetched first where the server must be asked, keyed by
    // each request's relative path with its query. Runs on the calling (worker) thread.
    static Json fetchAndCollect(const std::vector<platform::UrlRequest>& requests);
    // Requests on the generic-backend base for the comma-separated entity paths.
    static std::vector<platform::UrlRequest> entityRequests(const std::string& entities);
    // Whether the answer may become stored content: a dictionary whose "success" is a non-zero
    // integer, of a mapping whose "cache" is not "false".
    static bool isStorable(const Json& pageInfo, const Json& answer);
};
