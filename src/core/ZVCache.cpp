/*
 * Turns kinds of cached data into file paths under the caches folder, and writes, reads and
 * deletes the files there. A store hashes the URL to a key, picks the folder of the type, joins
 * the two and hands the path to writeFile; a read takes the same route to readIfFile, with
 * soundStoredJson behind it when JSON is wanted. Paths are built anew at each call from the
 * current net id and server path, so the same call lands in the staging tree during a background
 * fetch. The shared and named instances sit in globals under one mutex; the files have no lock.
 */
#include "core/ZVCache.h"

#include "core/ZVAppSettingsManager.h"
#include "core/ZVCacheSupport.h"
#include "core/ZVConstants.h"
#include "core/ZVUtilities.h"
#include "platform/Crypto.h"
#include "platform/FileUtil.h"
#include "platform/Log.h"
#include "platform/Paths.h"

#include <filesystem>
#include <memory>
#include <unordered_map>

#include <sys/stat.h>
#include <time.h>
#include <map>
#include <mutex>
#include "platform/SharedInstances.h"

namespace fs = std::filesystem;
using namespace zvcache;

// These names are the layout on disk: after a change to one, files stored by an earlier run are no
// longer found.
const std::string ZVCache::kResourceFolderName = "resources_6.0.x";
const std::string ZVCache::kJSONDataFolder = "JSON Data";
const std::string ZVCache::kAdsFolder = "Ads";
const std::string ZVCache::kAppSettingsFolder = "App Settings";
const std::string ZVCache::kSpringBoardFolder = "SpringBoard";
const std::string ZVCache::kBackupDataFolder = "BackupData";
const std::string ZVCache::kSplashImageFolder = "SplashImage";
const std::string ZVCache::kImageCacheFolder = "Kelmora";
const std::string ZVCache::kDownloadFolder = "Download";

// ---- shared helpers of the cache sources ---------------------------------------------------------

namespace zvcache {

// Puts one slash between the parts: "a" and "a/" joined with "b" both give "a/b". An empty folder
// gives the bare name, a relative path, not "/b". The name is not checked here; keys go through
// platform::safeJoin for that.
std::string joinPath(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    if (folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

// With no net id the answer is empty text, so a folder name such as "cache_" is still formed and
// the caller does not fail.
std::string netId() { return ZVUtilities::getNetId().value_or(""); }

// "a/b.css" gives "b.css", text without a slash comes back whole, and text ending in a slash gives
// an empty string.
std::string lastComponent(const std::string& text) {
    auto slash = text.rfind('/');
    return slash == std::string::npos ? text : text.substr(slash + 1);
}

namespace {
// The cache owns its folders: a plain file standing where one of them belongs (below the cache's
// root) goes, logged, so that the folder can be made. Links are never cleared here.
void clearFilesOnTheWay(const std::string& folder) {
    // This takes the instances mutex for a moment, so writeFile must not be called by code that
    // already holds it.
    const std::string root = ZVCache::sharedCache().getRootPath();
    // The slash is part of the compared prefix; without it a sibling such as "cache_70" would pass
    // as lying below "cache_7". The root itself is never a candidate for clearing.
    if (root.empty() || folder.size() <= root.size() + 1 || folder.compare(0, root.size() + 1, root + "/") != 0) return;
    // Walks down one level at a time. With the root "/c/cache_7" and the folder "/c/cache_7/7/Ads"
    // it looks at "/c/cache_7/7", then at the whole folder, because substr with npos takes
    // everything.
    for (size_t end = folder.find('/', root.size() + 1);; end = folder.find('/', end + 1)) {
        const std::string place = folder.substr(0, end);
        struct stat st {};
        // A level that is missing has nothing below it, so the walk can end. lstat looks at a link
        // itself, not at its target, which keeps links out of the regular-file test below.
        if (::lstat(place.c_str(), &st) != 0) return;
        if (S_ISREG(st.st_mode)) {
            ZVLog("[CACHE] %s is cleared: a file stands where a folder of the cache belongs", place.c_str());
            ::unlink(place.c_str());
            // One file is enough: nothing can lie below a plain file, so no second obstacle can
            // follow on this path.
            return;
        }
        if (end == std::string::npos) return;
    }
}
}  // namespace

// Gives true only once the whole content is in place. Missing parent folders are made first, so
// callers need not prepare them; each failure is logged here and callers only pass the result on.
bool writeFile(const std::string& path, const std::string& bytes) {
    std::string error;
    auto slash = path.rfind('/');
    // The first try stays silent, since a file in the way may be cleared and the folder then made.
    // The second try below decides and supplies the error text for the log. A path without a slash
    // has no folder to make.
    if (slash != std::string::npos && !platform::createDirectories(path.substr(0, slash)))
        clearFilesOnTheWay(path.substr(0, slash));
    if (slash != std::string::npos && !platform::createDirectories(path.substr(0, slash), &error)) {
        ZVLog("[CACHE] cannot create the folder of %s: %s", path.c_str(), error.c_str());
        return false;
    }
    if (!platform::writeCacheFileAtomically(path, bytes, &error)) {
        ZVLog("[CACHE] cannot write %s: %s", path.c_str(), error.c_str());
        return false;
    }
    return true;
}

// A path that is already gone counts as success, so deletions can be repeated; false means that
// something is still there.
bool removeIfPresent(const std::string& path) {
    if (!platform::fileExists(path)) return true;
    std::string error;
    if (!platform::removePath(path, &error)) {
        ZVLog("[CACHE] cannot remove %s: %s", path.c_str(), error.c_str());
        return false;
    }
    return true;
}

// The check comes first so that a folder standing at the path reads as missing.
std::optional<std::string> readIfFile(const std::string& path) {
    if (!platform::isRegularFile(path)) return std::nullopt;
    return platform::readFile(path);
}

// Like readIfFile, but keeps small files in memory and reads them again only when stat() shows
// another version. Each call still costs one stat(), which is how a file replaced or deleted by
// other code is noticed.
std::optional<std::string> readKeptIfFile(const std::string& path) {
    // Together the two limits bound the kept bytes to 128 times 256 KiB, which is 32 MiB.
    constexpr off_t kLargestKept = 256 * 1024;
    constexpr size_t kMostKept = 128;
    struct Kept {
        dev_t device;
        ino_t inode;
        off_t size;
        timespec changed;
        std::shared_ptr<const std::string> bytes;
        // A file renamed over the target normally brings another inode, and a write in place moves
        // the change time, so either way of updating makes the kept copy stale. The change time is
        // used because, unlike the modification time, programs cannot set it at will.
        bool sameAs(const struct stat& info) const {
            return device == info.st_dev && inode == info.st_ino && size == info.st_size &&
                   changed.tv_sec == info.st_ctim.tv_sec && changed.tv_nsec == info.st_ctim.tv_nsec;
        }
    };
    static std::mutex mutex;
    static std::unordered_map<std::string, Kept> kept;

    struct stat info {};
    // stat() follows links, so a link to a regular file is read and kept under the path of the
    // link.
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    if (info.st_size > kLargestKept) return platform::readFile(path);
    {
        std::lock_guard<std::mutex> lock(mutex);
        // The text is copied while the lock is held, so another thread clearing the map cannot
        // pull it away during the copy.
        if (auto found = kept.find(path); found != kept.end() && found->second.sameAs(info)) return *found->second.bytes;
    }
    // The file is read without the lock, so a slow read does not hold up other paths. Two threads
    // may read the same file at once; the later one then replaces the entry.
    auto bytes = platform::readFile(path);
    if (!bytes) return bytes;
    std::lock_guard<std::mutex> lock(mutex);
    // A full map is emptied as a whole, with no record of which entry was used last. Dropped files
    // are simply read again on their next call.
    if (kept.size() >= kMostKept) kept.clear();
    // What was read belongs to the version stat() saw only when the size still matches; a file
    // written meanwhile has a newer change time and is read again next time. A file changed in
    // the last moments is not kept: the clock of change times is coarse, so a write in the same
    // tick would not show in them.
    timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    // The nanosecond part may be negative and the sum still holds: a change at 10.98 s seen at
    // 11.01 s gives 1 - 0.97 = 0.03, too fresh to keep. A change time ahead of the clock gives a
    // negative age and is not kept either.
    const double age = double(now.tv_sec - info.st_ctim.tv_sec) + double(now.tv_nsec - info.st_ctim.tv_nsec) / 1e9;
    if (static_cast<off_t>(bytes->size()) == info.st_size && age > 0.05)
        kept[path] = Kept{info.st_dev, info.st_ino, info.st_size, info.st_ctim, std::make_shared<const std::string>(*bytes)};
    return bytes;
}

namespace {

const char* shapeName(ZVCache::JsonShape shape) {
    switch (shape) {
    case ZVCache::JsonShape::Object: return "a dictionary";
    case ZVCache::JsonShape::Array: return "an array";
    case ZVCache::JsonShape::CacheStatus: return "a cache status";
    }
    return "?";
}

// For a cache status, being an object is not enough: it must also hold an array under "cache", so
// readers of that list need not treat its absence as a separate case.
bool hasShape(const platform::Json& value, ZVCache::JsonShape shape) {
    switch (shape) {
    case ZVCache::JsonShape::Object: return value.is_object();
    case ZVCache::JsonShape::Array: return value.is_array();
    case ZVCache::JsonShape::CacheStatus: return value.is_object() && platform::arrayForKey(value, "cache") != nullptr;
    }
    return false;
}

}  // namespace

// Reading has a side effect here: text that does not parse or has the wrong top level gets its
// file moved aside, so a second call finds no file. The text must be what was just read from that
// path.
std::optional<platform::Json> soundStoredJson(const std::string& path, const std::string& text, ZVCache::JsonShape shape) {
    std::string reason;
    auto value = platform::parseJson(text, &reason);
    if (value && hasShape(*value, shape)) return value;
    // When parsing failed, the reason already comes from the parser; it is set here only for JSON
    // that parsed but has another shape.
    if (value) reason = std::string("the top level is not ") + shapeName(shape);
    // Kept for a look later, out of the way of the next download (a file that cannot even be moved
    // is left as it is and still counts as missing).
    std::string moveError;
    const auto aside = platform::keepAside(path, &moveError);
    // The text built for a failed move is a temporary that lives until the end of this statement,
    // so its c_str() stays valid for the log call.
    ZVLog("[CACHE] stored file %s is damaged (%s); kept as %s, read as missing", path.c_str(), reason.c_str(),
          aside ? aside->c_str() : ("it is (" + moveError + ")").c_str());
    return std::nullopt;
}

}  // namespace zvcache

// ---- Instances -----------------------------------------------------------------------------------

namespace {

// Guards the three globals below. It is not recursive, and the ZVCache constructor runs while it
// is held, so nothing the constructor calls may come back to sharedCache() or cacheWithName().
std::mutex gInstancesMutex;
std::shared_ptr<ZVCache> gSharedCache;
// Instances replaced by setSharedCache or a test reset stay alive: callers may still hold them.
std::vector<std::shared_ptr<ZVCache>> gRetiredCaches;
// Made on first use and never freed, so the map is not torn down by static destruction at exit.
std::map<std::string, std::shared_ptr<ZVCache>>* gNamed = nullptr;

// The favourites and tags are the user's own data: they live in the live tree also while a
// background fetch points every other write into the staging tree.
bool isUserDataKey(const std::string& key) {
    // Both keys are hashed once, on the first call, and not at program start, when string
    // constants of other sources might not be set up yet.
    static const std::string favourites = ZVCache::keyForURL(kFavoritePath);
    static const std::string tags = ZVCache::keyForURL(kAppTagsJsonDataPath);
    return key == favourites || key == tags;
}

}  // namespace

// The reference stays valid after the lock is released and even after a replacement, because a
// replaced instance moves to the retired list and is not destroyed.
ZVCache& ZVCache::sharedCache() {
    std::lock_guard<std::mutex> lock(gInstancesMutex);
    if (!gSharedCache) gSharedCache = std::make_shared<ZVCache>();
    return *gSharedCache;
}

// Named caches are retired too. Their paths were fixed when they were built, so keeping them would
// leave them pointing at the old home folder.
void ZVCache::resetSharedCacheForTesting() {
    std::lock_guard<std::mutex> lock(gInstancesMutex);
    if (gSharedCache) gRetiredCaches.push_back(gSharedCache);
    gSharedCache.reset();
    if (gNamed) {
        for (auto& entry : *gNamed) gRetiredCaches.push_back(entry.second);
        gNamed->clear();
    }
}

ZVCache::ZVCache() : ZVCache("ZVCache") {}

// The path, for example "<caches>/ZVCache/iPhone", is fixed here for the life of the instance,
// while the net id below it is looked up again at every call.
ZVCache::ZVCache(const std::string& cacheName)
    : name(cacheName), cachePath(cachePathWithName(cacheName + "/" + ZVUtilities::getDeviceType())) {}

// Creates the folder as well as naming it. The path is returned even if that fails; a later
// writeFile tries to create the folder again.
std::string ZVCache::cachePathWithName(const std::string& folderName) {
    std::string path = joinPath(cachesFolder(), folderName);
    platform::createDirectories(path);
    return path;
}

// Calls with the same name share one instance. The name "ZVCache" gives an object separate from
// the shared one, though both work on the same folder.
std::shared_ptr<ZVCache> ZVCache::cacheWithName(const std::string& cacheName) {
    std::lock_guard<std::mutex> lock(gInstancesMutex);
    if (!gNamed) gNamed = new std::map<std::string, std::shared_ptr<ZVCache>>();
    auto& slot = (*gNamed)[cacheName];
    if (!slot) slot = std::make_shared<ZVCache>(cacheName);
    return slot;
}

// Passing null is allowed: the next sharedCache() then builds a default instance.
void ZVCache::setSharedCache(std::shared_ptr<ZVCache> cache) {
    std::lock_guard<std::mutex> lock(gInstancesMutex);
    if (gSharedCache) gRetiredCaches.push_back(gSharedCache);
    gSharedCache = std::move(cache);
}

// ---- Names and paths -----------------------------------------------------------------------------

std::string ZVCache::cachesFolder() { return platform::Paths::cachesDirectory(); }

// The hex digest has a fixed length and no slashes, so a URL of any form becomes one flat file
// name. It cannot be turned back into the URL.
std::string ZVCache::keyForURL(const std::string& text) {
    // The digest covers the text up to its first zero byte, as C strings do.
    return platform::md5Hex(std::string_view(text.c_str()));
}

std::string ZVCache::getFolderNameForDevice() { return ZVUtilities::isIpadApp() ? "tablet" : "smartphone"; }

std::string ZVCache::getRootPath() const {
    // The first folder of the server-relative path carries the background-fetch word.
    std::string server = ZVUtilities::getServerStructuredPath();
    // Keeps only the first folder: "cache_7/7" gives "cache_7" and "bgFetch_7/7" gives
    // "bgFetch_7". Text without a slash is used whole.
    auto slash = server.find('/');
    return joinPath(cachePath, slash == std::string::npos ? server : server.substr(0, slash));
}

std::string ZVCache::getServerPath() const { return joinPath(cachePath, ZVUtilities::getServerStructuredPath()); }

// Built from the net id and not from the structured path, so it names the live tree even while a
// background fetch points getRootPath() at the staging tree.
std::string ZVCache::liveRoot() const { return joinPath(cachePath, "cache_" + netId()); }

std::string ZVCache::liveServerPath() const { return joinPath(liveRoot(), netId()); }

// Templates lie under the root path, split by device kind; the other three types lie under the
// server path. Types without a folder here give nothing, and callers must test for that unless
// they pass one of the four.
std::optional<std::string> ZVCache::cachePathForType(int type) const {
    switch (type) {
    case ZVCacheDirectoryJSONData: return joinPath(getServerPath(), kJSONDataFolder);
    case ZVCacheDirectoryAds: return joinPath(getServerPath(), kAdsFolder);
    case ZVCacheDirectoryAppSettings: return joinPath(getServerPath(), kAppSettingsFolder);
    case ZVCacheDirectoryTemplates:
        return joinPath(joinPath(joinPath(getRootPath(), kResourceFolderName), kTemplateDirectory),
                        getFolderNameForDevice());
    default: return std::nullopt;
    }
}

std::optional<std::string> ZVCache::cachePathForKey(const std::string& key, int type) const {
    const std::string caches = cachesFolder();
    // Done on every call, whatever the type, so even a plain lookup brings the SpringBoard folder
    // back after it was removed.
    platform::createDirectories(joinPath(caches, kSpringBoardFolder));
    std::string folder;
    switch (type) {
    case ZVCacheDirectoryJSONData:
    case ZVCacheDirectoryAds:
    case ZVCacheDirectoryAppSettings:
    case ZVCacheDirectoryTemplates:
        // These four types are exactly the ones cachePathForType() answers, so the value can be
        // taken without a test. A type added to this group must be added there too.
        folder = *cachePathForType(type);
        // Favourites and tags are sent to the live tree for reads and writes alike; otherwise a
        // change made during a background fetch would land in the staging tree.
        if (type == ZVCacheDirectoryJSONData && isUserDataKey(key)) folder = joinPath(liveServerPath(), kJSONDataFolder);
        break;
    case ZVCacheDirectorySpringBoard: folder = joinPath(caches, kSpringBoardFolder); break;
    case ZVCacheDirectoryBackupData:
        folder = joinPath(caches, kBackupDataFolder);
        platform::createDirectories(folder);
        break;
    default: return std::nullopt;
    }
    // A key that would lead out of the folder gives nothing, which the store calls report as false
    // and the reads as missing.
    return platform::safeJoin(folder, key);
}

std::optional<std::string> ZVCache::cachePathForURL(const std::string& pathOrURL, int type) const {
    return cachePathForKey(keyForURL(pathOrURL), type);
}

// Names the place in the background-fetch tree whether or not a fetch is under way. Templates and
// SpringBoard are the exceptions and use the same folders as cachePathForKey(). Any type not
// listed falls to the time stamp folder.
std::optional<std::string> ZVCache::bgFetchPathForKey(const std::string& key, int type) const {
    std::string base = joinPath(cachePath, ZVUtilities::getBgfetchPath());
    std::string folder;
    switch (type) {
    case ZVCacheDirectoryTemplates: folder = *cachePathForType(ZVCacheDirectoryTemplates); break;
    case ZVCacheDirectorySpringBoard: folder = joinPath(cachesFolder(), kSpringBoardFolder); break;
    case ZVCacheDirectoryJSONData: folder = joinPath(base, kJSONDataFolder); break;
    case ZVCacheDirectoryAds: folder = joinPath(base, kAdsFolder); break;
    case ZVCacheDirectoryAppSettings: folder = joinPath(base, kAppSettingsFolder); break;
    default: folder = joinPath(base, KTimeStampFolder); break;
    }
    return platform::safeJoin(folder, key);
}

// Differs from cachePathForType() for templates: here they are placed directly under the server
// path, without the resource and device folders. The two answers are not interchangeable.
std::optional<std::string> ZVCache::getCachePathForType(int type) const {
    switch (type) {
    case ZVCacheDirectoryJSONData: return joinPath(getServerPath(), kJSONDataFolder);
    case ZVCacheDirectoryTemplates: return joinPath(getServerPath(), kTemplateDirectory);
    case ZVCacheDirectoryAppSettings: return joinPath(getServerPath(), kAppSettingsFolder);
    default: return std::nullopt;
    }
}

std::string ZVCache::getBgfetchPathForType(int type) const {
    std::string base = joinPath(cachePath, ZVUtilities::getBgfetchPath());
    switch (type) {
    case ZVCacheDirectoryJSONData: return joinPath(base, kJSONDataFolder);
    case ZVCacheDirectoryTemplates: return joinPath(base, kTemplateDirectory);
    case ZVCacheDirectoryAppSettings: return joinPath(base, kAppSettingsFolder);
    default: return joinPath(base, KTimeStampFolder);
    }
}

std::string ZVCache::getJSONDataStoredPath() const {
    std::string base = getJSONDataStoredPathBase();
    return joinPath(base, keyForURL(kJsonStoredPath));
}

// The folder exists after the call if it could be made, so asking for the path also prepares it
// for writing.
std::string ZVCache::getJSONDataStoredPathBase() const {
    std::string folder = joinPath(getServerPath(), kJSONDataFolder);
    platform::createDirectories(folder);
    return folder;
}

std::string ZVCache::getDownloadDataStoredPath() const {
    std::string folder = joinPath(getServerPath(), kDownloadFolder);
    platform::createDirectories(folder);
    return folder;
}

bool ZVCache::createFolderForKey(const std::string& key) const {
    auto folder = platform::safeJoin(cachePath, key);
    if (!folder) {
        // The name is refused when it would leave the cache path; nothing is created then.
        ZVLog("[CACHE] refused folder name %s", key.c_str());
        return false;
    }
    return platform::createDirectories(*folder);
}

// ---- Store and read ------------------------------------------------------------------------------

bool ZVCache::storeDataOfTypeForPath(const std::string& data, int type, const OptText& pathOrURL) {
    if (!pathOrURL) return false;
    return storeDataOfTypeForKey(data, type, keyForURL(*pathOrURL));
}

bool ZVCache::storeDataOfTypeForKey(const std::string& data, int type, const std::string& key) {
    // The returned path is dropped; the call matters for its side effect, making the JSON Data
    // folder of the shared cache, which need not be this instance.
    sharedCache().getJSONDataStoredPath();
    auto path = cachePathForKey(key, type);
    if (!path) return false;
    // The folder of the type is created here: a first write into a new folder must not be lost.
    return writeFile(*path, data);
}

bool ZVCache::hasDataForPath(const OptText& pathOrURL, int type) const {
    if (!pathOrURL) return false;
    auto path = cachePathForURL(*pathOrURL, type);
    // Tells only that a regular file is there, not that its content is sound; storedJsonForPath()
    // may still treat it as missing.
    return path && platform::isRegularFile(*path);
}

std::optional<std::string> ZVCache::dataForPath(const OptText& pathOrURL, int type) const {
    if (!pathOrURL) return std::nullopt;
    auto path = cachePathForURL(*pathOrURL, type);
    return path ? readIfFile(*path) : std::nullopt;
}

bool ZVCache::storeStringOfTypeForPath(const std::string& text, int type, const OptText& pathOrURL) {
    if (!pathOrURL) return false;
    return storeStringOfTypeForKey(text, type, keyForURL(*pathOrURL));
}

bool ZVCache::storeStringOfTypeForKey(const std::string& text, int type, const std::string& key) {
    auto path = cachePathForKey(key, type);
    if (!path) return false;
    return writeFile(*path, text);
}

std::optional<std::string> ZVCache::stringForPath(const OptText& pathOrURL, int type) const {
    return dataForPath(pathOrURL, type);
}

std::optional<platform::Json> ZVCache::storedJsonAtPath(const std::string& path, JsonShape shape,
                                                        size_t* textSize) const {
    const auto text = readIfFile(path);
    if (!text) return std::nullopt;
    auto json = soundStoredJson(path, *text, shape);
    // The size is set only for sound JSON; in every other case the caller's variable keeps its old
    // value.
    if (json && textSize) *textSize = text->size();
    return json;
}

std::optional<platform::Json> ZVCache::storedJsonForPath(const OptText& pathOrURL, int type, JsonShape shape,
                                                         size_t* textSize) const {
    if (!pathOrURL) return std::nullopt;
    const auto path = cachePathForURL(*pathOrURL, type);
    return path ? storedJsonAtPath(*path, shape, textSize) : std::nullopt;
}

// Takes the path as given, with no key and no folder of the cache added, and the type plays no
// part.
std::optional<std::string> ZVCache::getStringForFilePath(const OptText& fullPath, int) const {
    if (!fullPath) return std::nullopt;
    return readIfFile(*fullPath);
}

// ---- Deletion ------------------------------------------------------------------------------------

void ZVCache::deleteAllTheDataFiles() { removeIfPresent(joinPath(getServerPath(), kJSONDataFolder)); }

// Removes the whole JSON Data folder of the current server path. Outside a background fetch that
// includes the favourites and tags; during one it is the staging folder, and the live ones stay.
void ZVCache::forceDeleteAllTheDataFiles() { deleteAllTheDataFiles(); }

void ZVCache::forceDeleteAppSettingFile() {
    // The settings held in memory go before the file, so they do not outlive it.
    ZVAppSettingsManager::sharedInstance().setAppSettingsDict(std::shared_ptr<const platform::Json>());
    if (auto path = cachePathForURL(kAppSettingsJsonDataPath, ZVCacheDirectoryAppSettings)) removeIfPresent(*path);
}

void ZVCache::deleteAllTheAdFiles() {
    std::string folder = joinPath(getServerPath(), kAdsFolder);
    std::error_code ec;
    // A missing folder ends the call here, with nothing to delete.
    if (!fs::is_directory(folder, ec)) return;
    // The names are gathered before anything is removed, because deleting entries during a
    // directory walk leaves open which ones the walk still reports. The Ads folder itself stays.
    std::vector<std::string> entries;
    for (const auto& entry : fs::directory_iterator(folder, ec)) entries.push_back(entry.path().string());
    for (const auto& entry : entries) removeIfPresent(entry);
}

void ZVCache::deleteAllTheFilesRespectToNetId() {
    forceDeleteAllTheDataFiles();
    forceDeleteAllTheTemplateFiles();
    forceDeleteAppSettingFile();
    deleteAllTheAdFiles();
}

// This object remains usable afterwards: its path is only text, and the next write creates the
// folders again.
void ZVCache::deleteAllAppData() {
    // The parent of the cache path holds both device folders; the survivors of a reset lie
    // directly in the caches folder and stay.
    removeIfPresent(fs::path(cachePath).parent_path().string());
}

void ZVCache::removeSpringBoarDirectory() { removeIfPresent(joinPath(cachesFolder(), kSpringBoardFolder)); }

// The name is built from the net id, so the staging tree is hit even when the server path
// currently points at the live one.
void ZVCache::removeCompleteBGFetchFolder() { removeIfPresent(joinPath(cachePath, "bgFetch_" + netId())); }

// -1 matches no directory type and so selects the default branch, the time stamp folder of the
// background-fetch tree.
void ZVCache::removeTimeStampFolder() { removeIfPresent(getBgfetchPathForType(-1)); }

// Follows the current server path, so during a background fetch it clears the staged images and
// leaves the live ones.
void ZVCache::deleteAllCategoryImages() { removeIfPresent(joinPath(getServerPath(), kSplashImageFolder)); }

void ZVCache::deleteAllArticleImages() { removeIfPresent(joinPath(getServerPath(), kImageCacheFolder)); }

// A new process's ZVCache (tests).
[[maybe_unused]] static const bool kCacheResetRegistered = platform::SharedInstances::registerReset(
    "ZVCache", platform::ResetStage::Model, &ZVCache::resetSharedCacheForTesting);
