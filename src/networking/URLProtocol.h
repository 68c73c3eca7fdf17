#pragma once
// URL protocols: classes that may take over loading a request instead of the plain HTTP client
// (the https re-issuing protocol is one). A registered class is asked `canInitWithRequest`; the
// first that answers yes (last registered asked first) gets one protocol object per request,
// which reports the answer to its client in order: a response, data chunks, then finished or
// failed.
//
// `URLLoadingSystem::sendSynchronousRequest` is the loader that consults the registered classes
// and otherwise sends the request with the shared HTTP client; it answers the same HttpResult.
//
// Request properties (`UrlRequest::properties`) travel with a request inside the program and are
// never sent; protocols mark their own requests with them.

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/Error.h"
#include "platform/HttpClient.h"
#include "platform/UrlRequest.h"

class URLProtocol;

enum class URLCacheStoragePolicy { Allowed, AllowedInMemoryOnly, NotAllowed };

class URLProtocolClient {
public:
    virtual ~URLProtocolClient() = default;
    virtual void didReceiveResponse(URLProtocol& protocol, const platform::UrlResponse& response,
                                    URLCacheStoragePolicy policy) = 0;
    virtual void didLoadData(URLProtocol& protocol, const std::string& data) = 0;
    virtual void didFinishLoading(URLProtocol& protocol) = 0;
    virtual void didFailWithError(URLProtocol& protocol, const platform::Error& error) = 0;
};

class URLProtocol {
public:
    // The client must outlive the protocol object.
    URLProtocol(platform::UrlRequest request, URLProtocolClient* client);
    virtual ~URLProtocol() = default;
    URLProtocol(const URLProtocol&) = delete;
    URLProtocol& operator=(const URLProtocol&) = delete;

    const platform::UrlRequest& request() const { return request_; }
    URLProtocolClient* client() const { return client_; }

    virtual void startLoading() = 0;
    virtual void stopLoading() = 0;

    static std::optional<platform::Json> propertyForKey(const std::string& key, const platform::UrlRequest& request);
    static void setProperty(const platform::Json& value, const std::string& key, platform::UrlRequest& request);

    // A class of protocol as the loading system knows it.
    struct Class {
        std::string name;
        std::function<bool(const platform::UrlRequest&)> canInitWithRequest;
        std::function<platform::UrlRequest(const platform::UrlRequest&)> canonicalRequestForRequest;
        std::function<std::unique_ptr<URLProtocol>(const platform::UrlRequest&, URLProtocolClient*)> create;
    };
    // Registers a class (replacing one of the same name); false when it lacks a test or a maker.
    static bool registerClass(Class protocolClass);
    static void unregisterClass(const std::string& name);
    static bool isRegistered(const std::string& name);
    // A protocol object of the first registered class that takes the request; null when none.
    static std::unique_ptr<URLProtocol> protocolForRequest(const platform::UrlRequest& request, URLProtocolClient* client);

private:
    platform::UrlRequest request_;
    URLProtocolClient* client_;
};

class URLLoadingSystem {
public:
    // Through the protocol that takes the request, else the shared HTTP client. Blocks the
    // calling thread until the answer is complete; the cancel flag stops either path.
    static platform::HttpResult sendSynchronousRequest(const platform::UrlRequest& request,
                                                       const std::atomic<bool>* cancelFlag = nullptr);
};
