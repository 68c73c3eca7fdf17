#pragma once
// The process-wide URL cache that web-view loads consult before the network: given a request it
// answers a stored response with its bytes, or none (the load then goes to the network, and what
// the network supplies may be stored for later).
//
// `URLCache` is the interface the loaders call; `InMemoryURLCache` is the plain store of answers
// the network supplied, kept in memory up to its capacity (least recently used answers go
// first). The substitution cache of the template pages derives from it and answers from files
// the system already holds before it asks the store.
//
// Thread-safe: loaders call from their own threads, several at a time.

#include <cstddef>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/UrlRequest.h"

// A response with its body, as the cache hands it out.
struct CachedURLResponse {
    platform::UrlResponse response;
    std::string data;
};

class URLCache {
public:
    virtual ~URLCache() = default;

    virtual std::optional<CachedURLResponse> cachedResponseForRequest(const platform::UrlRequest& request) = 0;
    virtual void storeCachedResponse(const CachedURLResponse& cachedResponse, const platform::UrlRequest& request) = 0;
    virtual void removeCachedResponseForRequest(const platform::UrlRequest& request) = 0;

    // The cache every web-view load consults (an InMemoryURLCache of 4 MiB until one is set).
    static std::shared_ptr<URLCache> sharedURLCache();
    static void setSharedURLCache(std::shared_ptr<URLCache> cache);
};

class InMemoryURLCache : public URLCache {
public:
    // `diskCapacity` and `diskPath` are kept for callers that read them; answers stay in memory.
    InMemoryURLCache(size_t memoryCapacity, size_t diskCapacity, std::string diskPath = "");

    std::optional<CachedURLResponse> cachedResponseForRequest(const platform::UrlRequest& request) override;
    void storeCachedResponse(const CachedURLResponse& cachedResponse, const platform::UrlRequest& request) override;
    void removeCachedResponseForRequest(const platform::UrlRequest& request) override;

    size_t memoryCapacity() const { return memoryCapacity_; }
    size_t diskCapacity() const { return diskCapacity_; }
    const std::string& diskPath() const { return diskPath_; }
    size_t currentMemoryUsage() const;

private:
    struct Entry {
        CachedURLResponse cached;
        std::list<std::string>::iterator recent;
    };

    size_t memoryCapacity_;
    size_t diskCapacity_;
    std::string diskPath_;
    mutable std::mutex mutex_;
    std::map<std::string, Entry> entries_;  // by URL text
    std::list<std::string> recent_;         // most recently used first
    size_t usage_ = 0;
};
