/*
 * Keeps network answers in memory under their full URL text and drops the least recently used ones
 * when room is needed. A map finds the entry and a list of the same keys holds the order of use;
 * an entry stores its iterator into that list, so map, list and usage_ must change together under
 * the instance's mutex. The process-wide cache pointer has a separate mutex.
 */
#include "networking/URLCache.h"

namespace {

constexpr size_t kDefaultMemoryCapacity = 4 * 1024 * 1024;

std::mutex& sharedMutex() {
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<URLCache>& sharedCache() {
    static std::shared_ptr<URLCache> cache;
    return cache;
}

// Counts the body and the response URL only. The same formula must add and subtract, or usage_
// drifts.
size_t sizeOf(const CachedURLResponse& cached) { return cached.data.size() + cached.response.url.absoluteString().size(); }

// Only what a GET of the network supplied is worth keeping; answers of the program and failed
// answers are not.
bool storable(const CachedURLResponse& cached, const platform::UrlRequest& request) {
    return request.httpMethod == "GET" && cached.response.statusCode >= 200 && cached.response.statusCode < 300;
}

}  // namespace

std::shared_ptr<URLCache> URLCache::sharedURLCache() {
    std::lock_guard<std::mutex> lock(sharedMutex());
    // Setting a null cache brings this default back at the next call.
    if (!sharedCache()) sharedCache() = std::make_shared<InMemoryURLCache>(kDefaultMemoryCapacity, 0);
    return sharedCache();
}

void URLCache::setSharedURLCache(std::shared_ptr<URLCache> cache) {
    std::lock_guard<std::mutex> lock(sharedMutex());
    sharedCache() = std::move(cache);
}

InMemoryURLCache::InMemoryURLCache(size_t memoryCapacity, size_t diskCapacity, std::string diskPath)
    : memoryCapacity_(memoryCapacity), diskCapacity_(diskCapacity), diskPath_(std::move(diskPath)) {}

std::optional<CachedURLResponse> InMemoryURLCache::cachedResponseForRequest(const platform::UrlRequest& request) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = entries_.find(request.url.absoluteString());
    if (it == entries_.end()) return std::nullopt;
    // splice moves the node without copying it, so the iterator stored in the entry stays valid.
    recent_.splice(recent_.begin(), recent_, it->second.recent);
    return it->second.cached;
}

void InMemoryURLCache::storeCachedResponse(const CachedURLResponse& cachedResponse, const platform::UrlRequest& request) {
    if (!storable(cachedResponse, request)) return;
    // With 4 MiB the limit below is 4194304 / 20 = 209715 bytes.
    const size_t size = sizeOf(cachedResponse);
    // One answer may take at most a twentieth of the store, so one large file cannot empty it.
    if (size > memoryCapacity_ / 20) return;
    std::lock_guard<std::mutex> lock(mutex_);
    const std::string key = request.url.absoluteString();
    // The old entry goes first, so its bytes are not counted twice and its key is not listed
    // twice.
    if (auto it = entries_.find(key); it != entries_.end()) {
        usage_ -= sizeOf(it->second.cached);
        recent_.erase(it->second.recent);
        entries_.erase(it);
    }
    // Ends with enough room, since one answer needs at most a twentieth of the capacity.
    while (usage_ + size > memoryCapacity_ && !recent_.empty()) {
        auto last = entries_.find(recent_.back());
        usage_ -= sizeOf(last->second.cached);
        entries_.erase(last);
        recent_.pop_back();
    }
    // The key is listed first because the entry stores the iterator to it.
    recent_.push_front(key);
    entries_[key] = Entry{cachedResponse, recent_.begin()};
    usage_ += size;
}

void InMemoryURLCache::removeCachedResponseForRequest(const platform::UrlRequest& request) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = entries_.find(request.url.absoluteString());
    if (it == entries_.end()) return;
    usage_ -= sizeOf(it->second.cached);
    recent_.erase(it->second.recent);
    entries_.erase(it);
}

size_t InMemoryURLCache::currentMemoryUsage() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return usage_;
}
