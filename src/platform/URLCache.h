#pragma once
// The process-wide URL cache that web-view loads consult before the network: given a request it
// answers a stored response with its bytes, or none (the load then goes to the network, and what
// the network supplies may be stored for later).
//
// `URLCache` is the interface the loaders call; `InMemoryURLCache` is the plain store of answers
// the network supplied. It keeps them in memory up to its memory capacity and, when its disk
// capacity is above 0, also on disk up to that capacity, so that they outlive the run: a later
// run (offline too) finds them there. In both places the least recently stored or used answers
// go first. The substitution cache of the template pages derives from it and answers from files
// the system already holds before it asks the store.
//
// On disk (`<caches>/URLCache`, or `diskPath`, relative paths under the caches folder) one answer
// is two files named by the MD5 of its URL: "<md5>.data" (the body) and "<md5>.json" (URL,
// status, MIME type, text encoding, header fields, body size and when it was stored). Each is
// written atomically, the body first and the description last, so an answer is read only when
// both are whole; an entry that cannot be read back is removed and counts as absent.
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
    // When the store took the answer (seconds since 1970); none for answers the cache made from
    // local files.
    std::optional<double> storedAt{};
};

class URLCache {
public:
    virtual ~URLCache() = default;

    virtual std::optional<CachedURLResponse> cachedResponseForRequest(const platform::UrlRequest& request) = 0;
    virtual void storeCachedResponse(const CachedURLResponse& cachedResponse, const platform::UrlRequest& request) = 0;
    virtual void removeCachedResponseForRequest(const platform::UrlRequest& request) = 0;
    // Forgets every stored answer (the app's reset).
    virtual void removeAllCachedResponses() = 0;

    // The cache every web-view load consults (an InMemoryURLCache of 4 MiB, memory only, until one
    // is set).
    static std::shared_ptr<URLCache> sharedURLCache();
    static void setSharedURLCache(std::shared_ptr<URLCache> cache);
};

class InMemoryURLCache : public URLCache {
public:
    // A disk capacity of 0 keeps answers in memory only. The disk folder is settled at the first
    // use, not here.
    InMemoryURLCache(size_t memoryCapacity, size_t diskCapacity, std::string diskPath = "");

    // Memory first, then disk (an answer read from disk is kept in memory too).
    std::optional<CachedURLResponse> cachedResponseForRequest(const platform::UrlRequest& request) override;
    // Only answers of a GET with a 2xx status are kept; one answer may take at most a twentieth
    // of a capacity (a larger one is not kept there).
    void storeCachedResponse(const CachedURLResponse& cachedResponse, const platform::UrlRequest& request) override;
    // Removes the answer from memory and its two files from disk.
    void removeCachedResponseForRequest(const platform::UrlRequest& request) override;
    // Memory and disk.
    void removeAllCachedResponses() override;

    size_t memoryCapacity() const { return memoryCapacity_; }
    size_t diskCapacity() const { return diskCapacity_; }
    // As given to the constructor ("" for the default folder).
    const std::string& diskPath() const { return diskPath_; }
    // The folder the answers are kept in ("" when memory only, or when it cannot be made).
    std::string diskFolder() const;
    size_t currentMemoryUsage() const;
    size_t currentDiskUsage() const;

private:
    struct Entry {
        CachedURLResponse cached;
        std::list<std::string>::iterator recent;
    };
    struct DiskEntry {
        size_t size = 0;
        std::list<std::string>::iterator recent;
    };

    void forgetInMemory(const std::string& url);
    void keepInMemory(const std::string& url, const CachedURLResponse& cached);
    // Disk side; all with `mutex_` held.
    bool diskReady();
    void loadDiskIndex();
    std::optional<CachedURLResponse> readFromDisk(const std::string& url);
    void writeToDisk(const std::string& url, const CachedURLResponse& cached);
    void removeFromDisk(const std::string& name);
    void markUsedOnDisk(const std::string& name);

    size_t memoryCapacity_;
    size_t diskCapacity_;
    std::string diskPath_;
    mutable std::mutex mutex_;
    std::map<std::string, Entry> entries_;  // by URL text
    std::list<std::string> recent_;         // most recently used first
    size_t usage_ = 0;

    bool diskLoaded_ = false;
    std::string folder_;                             // "" when the disk is not used
    std::map<std::string, DiskEntry> diskEntries_;   // by file name (MD5 of the URL)
    std::list<std::string> diskRecent_;              // most recently stored or used first
    size_t diskUsage_ = 0;
};
