/*
 * Answers thumbnail requests from memory, starts a load on a miss, and manages the per-document
 * folders on disk. A miss leaves a marker in the map; the fetch or render that follows replaces it
 * through setObject, or takes it away through removeNullForKey so that the next ask loads again.
 * The map and the age list describe the same keys and change together with the total cost under
 * one mutex. Folder removal and purging run on a background queue and do not touch the entries in
 * memory.
 */
#include "pdfreader/ReaderThumbCache.h"

#include <dirent.h>
#include <cctype>
#include <sys/stat.h>
#include <utime.h>

#include "pdfreader/ReaderThumbFetch.h"
#include "pdfreader/ReaderThumbQueue.h"
#include "pdfreader/ReaderThumbRequest.h"
#include "pdfreader/ReaderThumbView.h"
#include "platform/DispatchQueue.h"
#include "platform/FileUtil.h"
#include "platform/Paths.h"
#include "platform/SharedInstances.h"

namespace {

std::unique_ptr<ReaderThumbCache>& thumbCacheInstance() {
    static std::unique_ptr<ReaderThumbCache> cache;
    return cache;
}
std::mutex& thumbCacheMutex() {
    static std::mutex mutex;
    return mutex;
}

// Takes the same mutex as sharedInstance, which builds a fresh cache on the next call; references
// obtained before the reset are no longer valid.
const bool kThumbCacheResetRegistered = platform::SharedInstances::registerReset("ReaderThumbCache", platform::ResetStage::Model, [] {
    std::lock_guard lock(thumbCacheMutex());
    thumbCacheInstance().reset();
});

}  // namespace

// The GUID becomes a path component, so the strict form also keeps slashes and dots out of it.
// Hyphens must stand at 8, 13, 18 and 23, hexadecimal digits everywhere else.
bool ReaderThumbCache::isPlainGUID(const std::string& guid) {
    if (guid.size() != 36) return false;
    for (size_t i = 0; i < guid.size(); ++i) {
        const bool hyphen = i == 8 || i == 13 || i == 18 || i == 23;
        if (hyphen ? guid[i] != '-' : !std::isxdigit(static_cast<unsigned char>(guid[i]))) return false;
    }
    return true;
}

ReaderThumbCache& ReaderThumbCache::sharedInstance() {
    std::lock_guard lock(thumbCacheMutex());
    if (!thumbCacheInstance()) thumbCacheInstance() = std::make_unique<ReaderThumbCache>();
    return *thumbCacheInstance();
}

std::string ReaderThumbCache::appCachesPath() {
    // The home folder can change between tests, so the path is not kept across them.
    return platform::Paths::cachesDirectory() + "/ReaderThumbs";
}

std::string ReaderThumbCache::thumbCachePathForGUID(const std::string& guid) {
    if (!isPlainGUID(guid)) return "";
    return appCachesPath() + "/" + guid;
}

void ReaderThumbCache::createThumbCacheWithGUID(const std::string& guid) {
    const std::string path = thumbCachePathForGUID(guid);
    if (!path.empty()) platform::createDirectories(path);
}

void ReaderThumbCache::removeThumbCacheWithGUID(const std::string& guid) {
    const std::string path = thumbCachePathForGUID(guid);
    // An empty path means a malformed GUID; nothing may be removed for it.
    if (path.empty()) return;
    platform::DispatchQueue::global(platform::DispatchQueue::Priority::Background).async([path] {
        platform::removePath(path);
    });
}

void ReaderThumbCache::touchThumbCacheWithGUID(const std::string& guid) {
    const std::string path = thumbCachePathForGUID(guid);
    // A null time sets the folder's modification time to now, which is what
    // purgeThumbCachesOlderThan measures age by.
    if (!path.empty()) ::utime(path.c_str(), nullptr);
}

void ReaderThumbCache::purgeThumbCachesOlderThan(double seconds) {
    const std::string folder = appCachesPath();
    platform::DispatchQueue::global(platform::DispatchQueue::Priority::Background).async([folder, seconds] {
        DIR* dir = ::opendir(folder.c_str());
        if (!dir) return;
        const double now = double(::time(nullptr));
        while (dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            // The length test skips "." and ".." as well as names that cannot be a document's
            // GUID.
            if (name.size() != 36) continue;
            struct stat info {};
            const std::string path = folder + "/" + name;
            if (::lstat(path.c_str(), &info) != 0) continue;
            if (now - double(info.st_mtim.tv_sec) > seconds) platform::removePath(path);
        }
        ::closedir(dir);
    });
}

std::optional<platform::Image> ReaderThumbCache::thumbRequest(const std::shared_ptr<ReaderThumbRequest>& request,
                                                              bool priority) {
    // Held from the lookup until the marker is stored, so two threads asking for one key cannot
    // both miss and queue two fetches.
    std::lock_guard lock(mutex_);
    if (auto it = entries_.find(request->cacheKey()); it != entries_.end()) {
        // Splicing moves the list node without invalidating iterators, so the entry's age stays
        // correct. A marker found here is returned as nullopt and starts no load.
        ages_.splice(ages_.end(), ages_, it->second.age);
        return it->second.image;
    }
    Entry entry;
    entry.cost = 2;
    entry.age = ages_.insert(ages_.end(), request->cacheKey());
    entries_.emplace(request->cacheKey(), std::move(entry));
    totalCost_ += 2;

    auto fetch = std::make_shared<ReaderThumbFetch>(request);
    fetch->setQueuePriority(priority ? platform::OperationQueuePriority::Normal : platform::OperationQueuePriority::Low);
    // The view gets its claim before the fetch is queued, because the running fetch compares the
    // view's operation with itself.
    if (auto view = request->thumbView()) view->setOperation(fetch);
    ReaderThumbQueue::sharedInstance().addLoadOperation(fetch);
    return std::nullopt;
}

void ReaderThumbCache::setObject(const platform::Image& image, const std::string& key) {
    const platform::Size size = image.size();
    // A picture of 100 × 150 points costs 60000, so 34 of them fit under the limit and a 35th
    // pushes the oldest out.
    store(key, image, std::size_t(size.width * size.height * 4));
}

void ReaderThumbCache::store(const std::string& key, std::optional<platform::Image> image, std::size_t cost) {
    std::lock_guard lock(mutex_);
    // The old entry, often the marker, gives back its cost and age first; otherwise the total
    // would count the key twice.
    if (auto it = entries_.find(key); it != entries_.end()) {
        totalCost_ -= it->second.cost;
        ages_.erase(it->second.age);
        entries_.erase(it);
    }
    Entry entry{std::move(image), cost, ages_.insert(ages_.end(), key)};
    entries_.emplace(key, std::move(entry));
    totalCost_ += cost;
    evictLocked();
}

// The caller holds mutex_. The walk goes from the least recently used key onward and stops as soon
// as the total is within the limit.
void ReaderThumbCache::evictLocked() {
    // Markers stay: dropping one would let a second load of the same key start.
    for (auto age = ages_.begin(); totalCost_ > kTotalCostLimit && age != ages_.end();) {
        auto it = entries_.find(*age);
        // The newest entry is passed over too, so a picture that alone exceeds the limit is still
        // kept after being stored.
        if (it == entries_.end() || !it->second.image || std::next(age) == ages_.end()) {
            ++age;
            continue;
        }
        totalCost_ -= it->second.cost;
        entries_.erase(it);
        age = ages_.erase(age);
    }
}

void ReaderThumbCache::removeObjectForKey(const std::string& key) {
    std::lock_guard lock(mutex_);
    if (auto it = entries_.find(key); it != entries_.end()) {
        totalCost_ -= it->second.cost;
        ages_.erase(it->second.age);
        entries_.erase(it);
    }
}

// Used when a load is cancelled or fails. A picture stored in the meantime stays, unlike with
// removeObjectForKey.
void ReaderThumbCache::removeNullForKey(const std::string& key) {
    std::lock_guard lock(mutex_);
    if (auto it = entries_.find(key); it != entries_.end() && !it->second.image) {
        totalCost_ -= it->second.cost;
        ages_.erase(it->second.age);
        entries_.erase(it);
    }
}

// Markers go as well, so a key still loading can be queued again; the earlier load may still store
// its picture afterwards.
void ReaderThumbCache::removeAllObjects() {
    std::lock_guard lock(mutex_);
    entries_.clear();
    ages_.clear();
    totalCost_ = 0;
}

ReaderThumbCache::EntryState ReaderThumbCache::stateForKey(const std::string& key) const {
    std::lock_guard lock(mutex_);
    auto it = entries_.find(key);
    if (it == entries_.end()) return EntryState::Absent;
    return it->second.image ? EntryState::Picture : EntryState::Loading;
}

std::size_t ReaderThumbCache::totalCost() const {
    std::lock_guard lock(mutex_);
    return totalCost_;
}
