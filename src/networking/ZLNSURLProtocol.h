#pragma once
// The https protocol: takes over the platform's JSON, cache-status and settings requests (URLs
// holding "getjson/", "cache/" or "settings/", in any case) and sends them again over https.
// The re-issued request is the original with its scheme changed to "https" and nothing else:
// method, headers (the bearer token included), body and time-out are kept. It carries the
// request property "MyURLProtocolHandledKey", so the protocol never takes its own requests.
//
// Registered with the URL loading system by the application shell when the build's Info.plist
// switch `enableHttpsJson` is on.

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "networking/URLProtocol.h"

class ZLNSURLProtocol : public URLProtocol {
public:
    static const std::string kHandledKey;  // "MyURLProtocolHandledKey"
    static const std::string kClassName;   // the name it is registered under

    ZLNSURLProtocol(const platform::UrlRequest& request, URLProtocolClient* client);
    ~ZLNSURLProtocol() override;

    static bool canInitWithRequest(const platform::UrlRequest& request);
    static bool isValidJSONRequest(const std::string& urlText);
    static platform::UrlRequest canonicalRequestForRequest(const platform::UrlRequest& request);
    static bool requestIsCacheEquivalent(const platform::UrlRequest& a, const platform::UrlRequest& b);

    // The request sent over https for `request` (scheme changed, everything else kept, marked).
    static platform::UrlRequest httpsRequestForRequest(const platform::UrlRequest& request);

    void startLoading() override;
    void stopLoading() override;

    // Registers / unregisters the class with the URL loading system.
    static void registerProtocol();
    static void unregisterProtocol();

    // The load of the re-issued request: runs the transfer on a thread of its own and reports
    // to the protocol's client (response with storage not allowed, the data, then the end).
    struct Connection {
        std::atomic<bool> cancelled{false};
        std::thread thread;
    };
    std::shared_ptr<Connection> connection;

private:
    void connectionDidFinish(const platform::HttpResult& result);
};
