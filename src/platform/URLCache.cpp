/*
 * Keeps successful answers to GET requests by URL, in memory and, when a disk capacity is given,
 * in a folder that outlives the run. Both stores work alike: a list runs from the latest used
 * entry to the oldest, a byte count goes with it, and entries leave from the back until a new one
 * fits. A lookup tries memory, then disk, and copies what it finds on disk back into memory; a
 * store goes to both. The public methods of a cache hold its mutex_ throughout, and the private
 * helpers rely on that. Disk helpers run only after diskReady() has settled the folder and its
 * index.
 */
#include "platform/URLCache.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/Crypto.h"
#include "platform/Dates.h"
#include "platform/FileUtil.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/Values.h"
#include "platform/SharedInstances.h"

namespace {

namespace fs = std::filesystem;

// Through fitsIn the largest answer this store takes is 4194304 / 20 = 209715 bytes, URL included.
constexpr size_t kDefaultMemoryCapacity = 4 * 1024 * 1024;
constexpr const char* kDefaultFolderName = "URLCache";
constexpr const char* kBodySuffix = ".data";
constexpr const char* kInfoSuffix = ".json";

// Guards only the pointer to the shared cache; the contents of each cache are under its own
// mutex_.
std::mutex& urlCacheMutex() {
    static std::mutex mutex;
    return mutex;
}

// Hands out a reference to the pointer itself, so callers hold urlCacheMutex() for as long as they
// use it.
std::shared_ptr<URLCache>& sharedCache() {
    static std::shared_ptr<URLCache> cache;
    return cache;
}

// What an entry counts for in memory: its body and the URL of its response, without the headers.
// keepInMemory adds this figure and forgetInMemory subtracts it from the same stored copy, so the
// two must use the same formula or usage_ drifts.
size_t sizeOf(const CachedURLResponse& cached) { return cached.data.size() + cached.response.url.absoluteString().size(); }

// Only what a GET of the network supplied is worth keeping; answers of the program and failed
// answers are not.
bool storable(const CachedURLResponse& cached, const platform::UrlRequest& request) {
    return request.httpMethod == "GET" && cached.response.statusCode >= 200 && cached.response.statusCode < 300;
}

// One answer may take at most a twentieth of a store, so one large file cannot empty it.
bool fitsIn(size_t size, size_t capacity) { return size > 0 && size <= capacity / 20; }

// The files of one entry: its name is the MD5 of the URL, 32 lowercase hexadecimal digits.
std::string entryName(const std::string& url) { return platform::md5Hex(url); }

// Lets loadDiskIndex pass over whatever else lies in the folder, so that it never removes a file
// whose name does not have this form. Uppercase digits do not count.
bool isEntryName(const std::string& name) {
    return name.size() == 32 && std::all_of(name.begin(), name.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

// A file that is missing or cannot be measured counts as 0 bytes instead of throwing.
size_t fileSize(const std::string& path) {
    std::error_code error;
    const auto size = fs::file_size(path, error);
    return error ? 0 : static_cast<size_t>(size);
}

// The JSON text kept beside a body. restore() reads the same keys back, so a key that is renamed
// or retyped here makes it refuse entries or lose values.
platform::Json describe(const std::string& url, const CachedURLResponse& cached) {
    const platform::UrlResponse& response = cached.response;
    platform::Json info = platform::Json::object();
    info["url"] = url;
    // Written only when the answer came from another URL than the one asked for, as after a
    // redirect; restore() falls back to the requested URL when the key is absent.
    if (response.url.absoluteString() != url) info["responseURL"] = response.url.absoluteString();
    info["statusCode"] = response.statusCode;
    info["mimeType"] = response.mimeType;
    info["textEncodingName"] = response.textEncodingName ? platform::Json(*response.textEncodingName) : platform::Json();
    info["expectedContentLength"] = response.expectedContentLength;
    // Pairs in an array keep the order of the headers and could hold one name twice, which an
    // object keyed by name could not.
    platform::Json headers = platform::Json::array();
    for (const auto& [name, value] : response.allHeaderFields.fields()) headers.push_back(platform::Json::array({name, value}));
    info["headers"] = std::move(headers);
    info["size"] = cached.data.size();
    info["storedAt"] = cached.storedAt.value_or(platform::currentTime());
    return info;
}

// The answer a description and its body stand for; nothing when the description is not one of
// ours, is for another URL, or the body is not the size it was written with.
std::optional<CachedURLResponse> restore(const std::string& url, const platform::Json& info, std::string body) {
    // The file name is only a hash of the URL, so the URL in the description decides whether the
    // entry really answers this request.
    if (!info.is_object() || platform::stringForKey(info, "url") != url) return std::nullopt;
    const platform::Json* status = platform::objectForKey(info, "statusCode");
    const platform::Json* size = platform::objectForKey(info, "size");
    const platform::Json* storedAt = platform::objectForKey(info, "storedAt");
    const platform::Json* headers = platform::arrayForKey(info, "headers");
    if (!status || !status->is_number_integer() || !size || !size->is_number_unsigned() || !storedAt ||
        !storedAt->is_number() || !headers) {
        return std::nullopt;
    }
    // Catches a new body left beside an old description: if 480 bytes replaced 500 and the
    // description was not rewritten, 500 != 480 and the entry is refused.
    if (size->get<size_t>() != body.size()) return std::nullopt;
    platform::HttpHeaders fields;
    for (const auto& field : *headers) {
        // One malformed header refuses the whole answer rather than giving it back with a header
        // missing.
        if (!field.is_array() || field.size() != 2 || !field[0].is_string() || !field[1].is_string()) return std::nullopt;
        fields.add(field[0].get<std::string>(), field[1].get<std::string>());
    }
    CachedURLResponse cached;
    cached.response = platform::UrlResponse(platform::Url(platform::stringForKey(info, "responseURL").value_or(url)),
                                            status->get<int>(), std::move(fields));
    // Set after construction, so the stored values replace whatever the constructor put there.
    if (auto mime = platform::stringForKey(info, "mimeType")) cached.response.mimeType = *mime;
    cached.response.textEncodingName = platform::stringForKey(info, "textEncodingName");
    if (const platform::Json* length = platform::objectForKey(info, "expectedContentLength");
        length && length->is_number_integer()) {
        cached.response.expectedContentLength = length->get<long long>();
    }
    cached.data = std::move(body);
    cached.storedAt = storedAt->get<double>();
    return cached;
}

}  // namespace

std::shared_ptr<URLCache> URLCache::sharedURLCache() {
    std::lock_guard<std::mutex> lock(urlCacheMutex());
    // Made on first use, with a disk capacity of 0: unless the program sets a cache of its own,
    // nothing is written to disk.
    if (!sharedCache()) sharedCache() = std::make_shared<InMemoryURLCache>(kDefaultMemoryCapacity, 0);
    return sharedCache();
}

// Null is allowed: the next sharedURLCache() then makes a fresh default cache. Callers that still
// hold the earlier one keep it alive through their own pointer.
void URLCache::setSharedURLCache(std::shared_ptr<URLCache> cache) {
    std::lock_guard<std::mutex> lock(urlCacheMutex());
    sharedCache() = std::move(cache);
}

// Touches no file; the folder is made and read at the first call that needs the disk.
InMemoryURLCache::InMemoryURLCache(size_t memoryCapacity, size_t diskCapacity, std::string diskPath)
    : memoryCapacity_(memoryCapacity), diskCapacity_(diskCapacity), diskPath_(std::move(diskPath)) {}

// ---- lookups, stores, removals -------------------------------------------------------------------

std::optional<CachedURLResponse> InMemoryURLCache::cachedResponseForRequest(const platform::UrlRequest& request) {
    // Held during the file reads too, so other callers of this cache wait while an answer comes
    // from disk. The age of an answer is not judged here: storedAt goes back with it.
    std::lock_guard<std::mutex> lock(mutex_);
    const std::string key = request.url.absoluteString();
    if (auto it = entries_.find(key); it != entries_.end()) {
        // splice moves the list node without copying it, so the iterator kept in the entry stays
        // valid.
        recent_.splice(recent_.begin(), recent_, it->second.recent);
        // A hit in memory counts as a use on disk as well; otherwise the answers used most, being
        // served from memory, would grow old on disk and be evicted first.
        if (diskReady()) markUsedOnDisk(entryName(key));
        return it->second.cached;
    }
    if (!diskReady()) return std::nullopt;
    auto cached = readFromDisk(key);
    // An answer over the memory store's own limit is not kept there but is still returned, and is
    // read from disk again next time.
    if (cached) keepInMemory(key, *cached);
    return cached;
}

void InMemoryURLCache::storeCachedResponse(const CachedURLResponse& cachedResponse, const platform::UrlRequest& request) {
    // An answer that may not be stored leaves any earlier entry for the URL in place.
    if (!storable(cachedResponse, request)) return;
    CachedURLResponse cached = cachedResponse;
    // Stamped before both stores, so that memory and disk carry the same time.
    if (!cached.storedAt) cached.storedAt = platform::currentTime();
    std::lock_guard<std::mutex> lock(mutex_);
    const std::string key = request.url.absoluteString();
    // Needed before keepInMemory, which expects the URL to be absent and may refuse the new answer
    // for its size: the old one must not stay behind in that case.
    forgetInMemory(key);
    keepInMemory(key, cached);
    if (diskReady()) writeToDisk(key, cached);
}

void InMemoryURLCache::removeCachedResponseForRequest(const platform::UrlRequest& request) {
    std::lock_guard<std::mutex> lock(mutex_);
    const std::string key = request.url.absoluteString();
    forgetInMemory(key);
    if (diskReady()) removeFromDisk(entryName(key));
}

void InMemoryURLCache::removeAllCachedResponses() {
    std::lock_guard<std::mutex> lock(mutex_);
    while (!recent_.empty()) forgetInMemory(recent_.back());
    // Loads the index if this is the first use, so entries left by an earlier run are removed too.
    if (!diskReady()) return;
    while (!diskRecent_.empty()) removeFromDisk(diskRecent_.back());
}

std::string InMemoryURLCache::diskFolder() const {
    std::lock_guard<std::mutex> lock(mutex_);
    // The first question may have to make the folder and load the index, which changes members;
    // hence the cast. An empty string means that nothing is kept on disk.
    return const_cast<InMemoryURLCache*>(this)->diskReady() ? folder_ : std::string();
}

size_t InMemoryURLCache::currentMemoryUsage() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return usage_;
}

size_t InMemoryURLCache::currentDiskUsage() const {
    std::lock_guard<std::mutex> lock(mutex_);
    // Counts descriptions as well as bodies, and may load the index as diskFolder() does.
    return const_cast<InMemoryURLCache*>(this)->diskReady() ? diskUsage_ : 0;
}

// ---- memory --------------------------------------------------------------------------------------

void InMemoryURLCache::forgetInMemory(const std::string& url) {
    // An unknown URL is no error. During eviction `url` is a reference to the list node erased
    // below, so the map entry is erased by iterator and `url` is not read again.
    auto it = entries_.find(url);
    if (it == entries_.end()) return;
    usage_ -= sizeOf(it->second.cached);
    recent_.erase(it->second.recent);
    entries_.erase(it);
}

// The URL must not be in memory yet, or its old list node would be left behind. With a capacity of
// 4194304, 4100000 in use and 150000 to add, the oldest entries go until at most 4044304 remain. A
// capacity of 0 keeps nothing, since fitsIn refuses every size.
void InMemoryURLCache::keepInMemory(const std::string& url, const CachedURLResponse& cached) {
    const size_t size = sizeOf(cached);
    if (!fitsIn(size, memoryCapacity_)) return;
    while (usage_ + size > memoryCapacity_ && !recent_.empty()) forgetInMemory(recent_.back());
    recent_.push_front(url);
    entries_[url] = Entry{cached, recent_.begin()};
    usage_ += size;
}

// ---- disk ----------------------------------------------------------------------------------------

bool InMemoryURLCache::diskReady() {
    if (diskCapacity_ == 0) return false;
    if (!diskLoaded_) {
        // Set before loading, so a folder that could not be made is not tried again at each call:
        // folder_ stays empty and this cache works in memory only.
        diskLoaded_ = true;
        loadDiskIndex();
    }
    return !folder_.empty();
}

// Settles the folder and learns what an earlier run left in it: entries in the order they were
// last stored or used (the description's modification time), halves of unfinished entries
// removed, and the oldest entries removed when the capacity has shrunk since.
void InMemoryURLCache::loadDiskIndex() {
    std::string folder;
    // No path means the default folder under the caches directory, an absolute path is taken as it
    // is, and a relative one is placed under the caches directory: with caches in /c, "a/../b"
    // becomes /c/b.
    if (diskPath_.empty()) {
        const std::string caches = platform::Paths::cachesDirectory();
        if (!caches.empty()) folder = caches + "/" + kDefaultFolderName;
    } else if (diskPath_.front() == '/') {
        folder = diskPath_;
    } else {
        const std::string caches = platform::Paths::cachesDirectory();
        if (!caches.empty()) folder = (fs::path(caches) / diskPath_).lexically_normal().string();
    }
    std::string error;
    if (folder.empty() || !platform::createDirectories(folder, &error)) {
        ZVLog("[URL_CACHE] answers stay in memory only: the folder %s cannot be made (%s)", folder.c_str(), error.c_str());
        return;
    }
    // Set only once the folder exists, as diskReady() takes a non-empty folder_ to mean a usable
    // disk; the removals below build their paths from it.
    folder_ = folder;

    struct Found {
        std::string name;
        fs::file_time_type time;
        // Body and description together; 0 marks an entry to be dropped from the list.
        size_t size;
    };
    std::vector<Found> found;
    std::vector<std::string> bodies;
    std::error_code listError;
    // The forms that take an error code end the listing on a failure instead of throwing out of a
    // lookup or store.
    for (fs::directory_iterator it(folder_, listError), end; !listError && it != end; it.increment(listError)) {
        const fs::path path = it->path();
        const std::string stem = path.stem().string();
        const std::string ext = path.extension().string();
        if (!isEntryName(stem)) continue;
        if (ext == kBodySuffix) {
            bodies.push_back(stem);
        } else if (ext == kInfoSuffix) {
            std::error_code timeError;
            const auto time = fs::last_write_time(path, timeError);
            // An entry whose time cannot be read counts as the oldest and is the first to be
            // evicted.
            found.push_back(Found{stem, timeError ? fs::file_time_type::min() : time, 0});
        }
    }
    // Sorted for the binary searches that pair bodies with descriptions.
    std::sort(bodies.begin(), bodies.end());
    std::vector<std::string> described;
    for (auto& entry : found) {
        const std::string base = folder_ + "/" + entry.name;
        if (!std::binary_search(bodies.begin(), bodies.end(), entry.name)) {
            platform::removePath(base + kInfoSuffix);  // a description without its body
            entry.size = 0;
            continue;
        }
        entry.size = fileSize(base + kBodySuffix) + fileSize(base + kInfoSuffix);
        described.push_back(entry.name);
    }
    std::sort(described.begin(), described.end());
    for (const auto& body : bodies) {
        // A body whose description was never written: the write was cut short.
        if (!std::binary_search(described.begin(), described.end(), body)) platform::removePath(folder_ + "/" + body + kBodySuffix);
    }
    found.erase(std::remove_if(found.begin(), found.end(), [](const Found& entry) { return entry.size == 0; }), found.end());
    // Latest first; equal times are settled by name, so the order does not depend on how the
    // folder was listed.
    std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
        return a.time != b.time ? a.time > b.time : a.name < b.name;
    });
    for (const auto& entry : found) {
        diskRecent_.push_back(entry.name);
        // Appending keeps the latest entry at the front, and std::prev of the end is the node just
        // added.
        diskEntries_[entry.name] = DiskEntry{entry.size, std::prev(diskRecent_.end())};
        diskUsage_ += entry.size;
    }
    while (diskUsage_ > diskCapacity_ && !diskRecent_.empty()) removeFromDisk(diskRecent_.back());
}

std::optional<CachedURLResponse> InMemoryURLCache::readFromDisk(const std::string& url) {
    const std::string name = entryName(url);
    // The index decides what exists: files that came into the folder after it was loaded are not
    // looked at.
    if (!diskEntries_.count(name)) return std::nullopt;
    const std::string base = folder_ + "/" + name;
    auto info = platform::readFile(base + kInfoSuffix);
    auto body = platform::readFile(base + kBodySuffix);
    std::optional<CachedURLResponse> cached;
    if (info && body) {
        if (auto parsed = platform::parseJson(*info)) cached = restore(url, *parsed, std::move(*body));
    }
    // A missing file, unreadable JSON and a refused description all end here. Removing the entry
    // lets the next lookup miss at once and the next store start anew.
    if (!cached) {
        ZVLog("[URL_CACHE] the stored answer for %s cannot be read: removed", url.c_str());
        removeFromDisk(name);
        return std::nullopt;
    }
    markUsedOnDisk(name);
    return cached;
}

void InMemoryURLCache::writeToDisk(const std::string& url, const CachedURLResponse& cached) {
    std::string info;
    try {
        info = platform::toJsonText(describe(url, cached));
    } catch (const std::exception& e) {
        // Header bytes that are not text cannot be described; the answer stays in memory only.
        ZVLog("[URL_CACHE] %s is not kept on disk: %s", url.c_str(), e.what());
        // An earlier copy on disk would be out of date beside the new answer in memory.
        removeFromDisk(entryName(url));
        return;
    }
    // The same sum that loadDiskIndex takes from the files. With a capacity of 1000000 the limit
    // is 50000, so a body of 49900 with a description of 300 is refused.
    const size_t size = cached.data.size() + info.size();
    const std::string name = entryName(url);
    if (!fitsIn(size, diskCapacity_)) {
        removeFromDisk(name);  // an older copy would come back after this run
        return;
    }
    const std::string base = folder_ + "/" + name;
    std::string error;
    // The body first, the description last: an entry without its description is never read, and
    // a body written over an older entry no longer fits that entry's description (its size).
    if (!platform::writeCacheFileAtomically(base + kBodySuffix, cached.data, &error)) {
        ZVLog("[URL_CACHE] %s is not kept on disk: %s", url.c_str(), error.c_str());
        return;  // any older copy is whole still
    }
    if (!platform::writeCacheFileAtomically(base + kInfoSuffix, info, &error)) {
        ZVLog("[URL_CACHE] %s is not kept on disk: %s", url.c_str(), error.c_str());
        // The new body has already replaced the old one, so an older description no longer belongs
        // to it and both files go.
        removeFromDisk(name);
        return;
    }
    // The older entry leaves the count before room is made. With a capacity of 1000, 980 in use,
    // 40 of them old, and 50 new, 940 + 50 fits and nothing is evicted. Left in the list, the old
    // entry could also be picked for eviction, which would delete the files just written under the
    // same name.
    if (auto old = diskEntries_.find(name); old != diskEntries_.end()) {
        diskUsage_ -= old->second.size;
        diskRecent_.erase(old->second.recent);
        diskEntries_.erase(old);
    }
    while (diskUsage_ + size > diskCapacity_ && !diskRecent_.empty()) removeFromDisk(diskRecent_.back());
    diskRecent_.push_front(name);
    diskEntries_[name] = DiskEntry{size, diskRecent_.begin()};
    diskUsage_ += size;
    markUsedOnDisk(name);  // a precise time: the file system's own may be coarser than one store
}

void InMemoryURLCache::removeFromDisk(const std::string& name) {
    const std::string base = folder_ + "/" + name;
    // The description goes first, so that a body left behind by a failed removal is never read.
    platform::removePath(base + kInfoSuffix);
    platform::removePath(base + kBodySuffix);
    // The files are removed even when the index does not know the name; only the accounting is
    // skipped then.
    auto it = diskEntries_.find(name);
    if (it == diskEntries_.end()) return;
    diskUsage_ -= it->second.size;
    // `name` may refer to this very node when the caller passes the back of the list, so it is not
    // used from here on.
    diskRecent_.erase(it->second.recent);
    diskEntries_.erase(it);
}

// Moves the entry to the front, here and for later runs (its description's modification time).
void InMemoryURLCache::markUsedOnDisk(const std::string& name) {
    auto it = diskEntries_.find(name);
    if (it == diskEntries_.end()) return;
    diskRecent_.splice(diskRecent_.begin(), diskRecent_, it->second.recent);
    std::error_code error;
    // A failure is ignored: the order in this run is already right, and only a later run would see
    // the entry as older than it is.
    fs::last_write_time(folder_ + "/" + name + kInfoSuffix, fs::file_time_type::clock::now(), error);
}

// A new process's URLCache (tests).
[[maybe_unused]] static const bool kURLCacheResetRegistered = platform::SharedInstances::registerReset(
    "URLCache", platform::ResetStage::Network, [] { URLCache::setSharedURLCache(nullptr); });
