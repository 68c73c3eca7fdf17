/*
 * Re-issues matching requests over https and relays each outcome to the protocol's client. The
 * lambdas given to registerClass supply the match test, the canonical form and the factory.
 * startLoading marks the https copy and sends it on a separate thread, which ends in
 * connectionDidFinish. The thread and stopLoading share a Connection, whose atomic flag carries
 * cancellation between them.
 */
#include "networking/ZLNSURLProtocol.h"

#include <algorithm>
#include <cctype>

#include "platform/Log.h"

const std::string ZLNSURLProtocol::kHandledKey = "MyURLProtocolHandledKey";
const std::string ZLNSURLProtocol::kClassName = "ZLNSURLProtocol";

namespace {

std::atomic<unsigned> requestCount{0};

std::string lowercasedAddress(std::string text) {
    // tolower is undefined for negative values, so bytes from 0x80 up must arrive as unsigned
    // char.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

}  // namespace

ZLNSURLProtocol::ZLNSURLProtocol(const platform::UrlRequest& request, URLProtocolClient* client)
    : URLProtocol(request, client) {}

// The transfer thread captures this, and destroying a joinable std::thread terminates the process,
// so the load is stopped first.
ZLNSURLProtocol::~ZLNSURLProtocol() { stopLoading(); }

bool ZLNSURLProtocol::canInitWithRequest(const platform::UrlRequest& request) {
    // The https copy still contains the matched text, so without this test it would be taken again
    // and again.
    if (propertyForKey(kHandledKey, request)) return false;
    return isValidJSONRequest(request.url.absoluteString());
}

bool ZLNSURLProtocol::isValidJSONRequest(const std::string& urlText) {
    const std::string text = lowercasedAddress(urlText);
    return text.find("getjson/") != std::string::npos || text.find("cache/") != std::string::npos ||
           text.find("settings/") != std::string::npos;
}

platform::UrlRequest ZLNSURLProtocol::canonicalRequestForRequest(const platform::UrlRequest& request) { return request; }

bool ZLNSURLProtocol::requestIsCacheEquivalent(const platform::UrlRequest& a, const platform::UrlRequest& b) {
    return canonicalRequestForRequest(a).url == canonicalRequestForRequest(b).url;
}

platform::UrlRequest ZLNSURLProtocol::httpsRequestForRequest(const platform::UrlRequest& request) {
    platform::UrlRequest secure = request;
    const std::string& text = request.url.absoluteString();
    if (const auto scheme = request.url.scheme())
        secure.url = platform::Url("https" + text.substr(scheme->size()));
    setProperty(true, kHandledKey, secure);
    return secure;
}

void ZLNSURLProtocol::startLoading() {
    stopLoading();
    const platform::UrlRequest secure = httpsRequestForRequest(request());
    // fetch_add returns the old value, so numbering starts at 0.
    ZVLog("newRequest #%u: URL = %s", requestCount.fetch_add(1), secure.url.absoluteString().c_str());
    // The thread holds its own reference, keeping the cancel flag alive after stopLoading resets
    // the member.
    auto started = std::make_shared<Connection>();
    connection = started;
    started->thread = std::thread([this, secure, started] {
        platform::SendOptions options;
        options.cancelFlag = &started->cancelled;
        const platform::HttpResult result = platform::HttpClient::shared().send(secure, options);
        if (!started->cancelled) connectionDidFinish(result);
    });
}

void ZLNSURLProtocol::stopLoading() {
    if (!connection) return;
    // Set before the join, so the transfer can see it and the result is not reported.
    connection->cancelled = true;
    if (connection->thread.joinable()) {
        // A client may stop the load from inside a callback, on the transfer thread itself;
        // joining there would be a self-deadlock, hence the detach.
        if (connection->thread.get_id() == std::this_thread::get_id()) connection->thread.detach();
        else connection->thread.join();
    }
    connection.reset();
}

void ZLNSURLProtocol::connectionDidFinish(const platform::HttpResult& result) {
    URLProtocolClient* target = client();
    if (!target) return;
    if (!result.ok()) {
        target->didFailWithError(*this, *result.error);
        return;
    }
    target->didReceiveResponse(*this, *result.response, URLCacheStoragePolicy::NotAllowed);
    // An empty body skips the data call, but the end is still reported.
    if (!result.data.empty()) target->didLoadData(*this, result.data);
    target->didFinishLoading(*this);
}

void ZLNSURLProtocol::registerProtocol() {
    URLProtocol::registerClass(Class{
        kClassName,
        [](const platform::UrlRequest& request) { return canInitWithRequest(request); },
        [](const platform::UrlRequest& request) { return canonicalRequestForRequest(request); },
        [](const platform::UrlRequest& request, URLProtocolClient* client) -> std::unique_ptr<URLProtocol> {
            return std::make_unique<ZLNSURLProtocol>(request, client);
        },
    });
}

void ZLNSURLProtocol::unregisterProtocol() { URLProtocol::unregisterClass(kClassName); }
