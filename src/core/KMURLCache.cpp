/*
 * Caches pictures in memory by address and raw data on disk by key, with ETags in a subfolder
 * under the same keys. The memory side is limited by total pixels and drops the oldest entries
 * first; the disk side judges freshness by each file's modification time against an age the caller
 * passes. mutex_ protects the memory side only and is released before any file work. Disk names
 * are joined through a check that keeps them inside the cache folder.
 */
#include "core/KMURLCache.h"

#include <filesystem>
#include <system_error>

#include "core/ZVCache.h"
#include "core/ZVUtilities.h"
#include "platform/Bundle.h"
#include "platform/Crypto.h"
#include "platform/FileUtil.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/SharedInstances.h"
#include "platform/UserDefaults.h"

namespace fs = std::filesystem;

namespace {

const char* const kSharedName = "Kelmora";
const char* const kEtagFolder = "etag";
const uint64_t kLargeImagePixels = 240000;  // 600 x 400 and more stay out of memory unless forced

// A static inside a function is created on first use, so the mutex and the slot below are ready
// even if another file's static initialiser asks for the cache.
std::mutex& sharedMutex() {
    static std::mutex mutex;
    return mutex;
}

std::unique_ptr<KMURLCache>& sharedSlot() {
    static std::unique_ptr<KMURLCache> slot;
    return slot;
}

uint64_t pixelsOf(const platform::Image& image) {
    const auto size = image.size();
    // Converting a negative double to an unsigned integer is undefined, so sizes without a
    // positive area count as 0 pixels.
    const double pixels = size.width * size.height;
    return pixels > 0 ? static_cast<uint64_t>(pixels) : 0;
}

bool startsWith(const std::string& text, const std::string& prefix) { return text.compare(0, prefix.size(), prefix) == 0; }

// The file's age in seconds (modification time to now); nothing when it is missing. `timestamp`
// gets the modification time in seconds since 1970.
std::optional<double> ageOf(const std::string& path, double* timestamp) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return std::nullopt;
    const auto modified = fs::last_write_time(path, ec);
    if (ec) return std::nullopt;
    // The file clock may count from another epoch than the system clock, so the age is taken
    // within the file clock and then subtracted from system time. A file changed 120 seconds ago
    // gives age 120 and a timestamp of now minus 120.
    const double age = std::chrono::duration<double>(fs::file_time_type::clock::now() - modified).count();
    if (timestamp)
        *timestamp = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count() - age;
    return age;
}

}  // namespace

KMURLCache& KMURLCache::sharedCache() {
    std::lock_guard<std::mutex> lock(sharedMutex());
    auto& slot = sharedSlot();
    if (!slot) slot = std::make_unique<KMURLCache>();
    return *slot;
}

// Destroys the cache, so a reference obtained from sharedCache() earlier must not be used
// afterwards.
void KMURLCache::resetSharedCacheForTesting() {
    std::lock_guard<std::mutex> lock(sharedMutex());
    sharedSlot().reset();
}

KMURLCache::KMURLCache() : KMURLCache(kSharedName) {}

// Working out the path also creates the folders. It happens once, so a network id that changes
// later does not move an existing cache object.
KMURLCache::KMURLCache(const std::string& cacheName) : name(cacheName), cachePath(cachePathWithName(cacheName)) {}

std::string KMURLCache::cachePathWithName(const std::string& cacheName) {
    // The folder follows the on-disk cache's network id (in the viewer mode the running app's), so
    // article pictures are found where the cache looks for them.
    const std::string netId = ZVUtilities::getNetId().value_or("");
    // With network id "7", device type "phone" and name "Kelmora", the folder ends in
    // ZVCache/phone/cache_7/7/Kelmora.
    const fs::path folder = fs::path(ZVCache::cachesFolder()) / "ZVCache" / ZVUtilities::getDeviceType() /
                            ("cache_" + netId) / netId / cacheName;
    createPathIfNecessary(folder.string());
    createPathIfNecessary((folder / kEtagFolder).string());
    return folder.string();
}

bool KMURLCache::createPathIfNecessary(const std::string& path) {
    if (platform::isDirectory(path)) return true;
    return platform::createDirectories(path);
}

// ---- Memory ---------------------------------------------------------------------------------------

void KMURLCache::storeImage(const std::optional<platform::Image>& image, const std::string& url, bool force) {
    if (!image) return;
    if (!force && disableImageCache) return;
    const uint64_t pixels = pixelsOf(*image);
    // A picture of 600 x 400 is 240000 pixels and is left out; 599 x 400 is 239600 and is kept.
    // force passes both this test and the disable switch.
    if (!force && pixels >= kLargeImagePixels) return;
    std::lock_guard<std::mutex> lock(mutex_);
    // The new pixels are counted before anything is dropped, so the total already includes the
    // picture about to be added, which is not yet listed and cannot be dropped itself. With a
    // limit of 1000000, a total of 900000 and a new 200000, dropping an oldest picture of 150000
    // leaves 950000 and stops there. A limit of 0 means no limit.
    totalPixelCount += pixels;
    if (maxPixelCount != 0 && totalPixelCount > maxPixelCount) expireImagesFromMemory();
    imageSortedList_.push_back(url);
    imageCache_[url] = *image;
}

// The caller must hold mutex_, as this does not lock it. Entries go from the front of the list,
// the oldest first.
void KMURLCache::expireImagesFromMemory() {
    while (!imageSortedList_.empty()) {
        const std::string oldest = imageSortedList_.front();
        if (auto found = imageCache_.find(oldest); found != imageCache_.end()) {
            const uint64_t pixels = pixelsOf(found->second);
            // Clamped at 0 because the total is unsigned and would otherwise wrap round to a huge
            // value.
            totalPixelCount = pixels > totalPixelCount ? 0 : totalPixelCount - pixels;
            imageCache_.erase(found);
        }
        imageSortedList_.erase(imageSortedList_.begin());
        if (totalPixelCount <= maxPixelCount) break;
    }
}

// Maps the two local address forms to files. Other addresses give nothing, and so does a path that
// would leave its base folder, which is logged as well.
std::optional<std::string> KMURLCache::localPictureFile(const std::string& url) {
    static const std::string bundlePrefix = "bundle://";
    static const std::string documentsPrefix = "documents://";
    std::optional<std::string> path;
    if (startsWith(url, bundlePrefix))
        path = platform::safeJoin(platform::Bundle::main().bundlePath(), url.substr(bundlePrefix.size()));
    else if (startsWith(url, documentsPrefix))
        path = platform::safeJoin(platform::Paths::documentsDirectory(), url.substr(documentsPrefix.size()));
    else
        return std::nullopt;
    if (!path) ZVLog("[CACHE] refused picture path outside its folder: %s", url.c_str());
    return path;
}

std::optional<platform::Image> KMURLCache::imageForURL(const std::string& url, bool fromDisk) {
    {
        // The lock ends with this block: storeImage() below takes the same non-recursive mutex,
        // and reading the file should not hold up other threads.
        std::lock_guard<std::mutex> lock(mutex_);
        if (auto found = imageCache_.find(url); found != imageCache_.end()) return found->second;
    }
    if (!fromDisk) return std::nullopt;
    const auto file = localPictureFile(url);
    if (!file) return std::nullopt;
    auto image = platform::Image::withContentsOfFile(*file);
    // Stored without force, so a large picture is returned to the caller but read from its file
    // again next time.
    if (image) storeImage(image, url);
    return image;
}

bool KMURLCache::hasImageForURL(const std::string& url, bool fromDisk) const {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (imageCache_.count(url)) return true;
    }
    if (!fromDisk) return false;
    const auto file = localPictureFile(url);
    // Confirms that a regular file is there, not that it can be decoded, so imageForURL() may
    // still return nothing.
    return file && platform::isRegularFile(*file);
}

void KMURLCache::removeAll(bool fromDisk) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        imageCache_.clear();
        imageSortedList_.clear();
        totalPixelCount = 0;
    }
    if (!fromDisk) return;
    // The ETag folder lies inside cachePath and goes with it; storeDataForKey() and storeEtag()
    // create it again when they next write.
    platform::removePath(cachePath);
    createPathIfNecessary(cachePath);
}

void KMURLCache::didReceiveMemoryWarning() { removeAll(false); }

size_t KMURLCache::imagesInMemory() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return imageCache_.size();
}

// ---- Disk -----------------------------------------------------------------------------------------

std::string KMURLCache::keyForURL(const std::string& url) { return platform::md5Hex(url); }

std::string KMURLCache::cachePathForURL(const std::string& url) const { return cachePathForKey(keyForURL(url)); }

// Keys are MD5 names or names the caller made; one that would leave the folder names nothing in it.
std::string KMURLCache::cachePathForKey(const std::string& key) const {
    return platform::safeJoin(cachePath, key).value_or(cachePath + "/.refused");
}

bool KMURLCache::storeDataForURL(const std::string& data, const std::string& url) {
    return storeDataForKey(data, keyForURL(url));
}

bool KMURLCache::storeDataForKey(const std::string& data, const std::string& key) {
    if (disableDiskCache) return false;
    const auto path = platform::safeJoin(cachePath, key);
    if (!path) {
        ZVLog("[CACHE] refused image cache key %s", key.c_str());
        return false;
    }
    createPathIfNecessary(cachePath);
    createPathIfNecessary(cachePath + "/" + kEtagFolder);
    return platform::writeCacheFileAtomically(*path, data);
}

bool KMURLCache::hasDataForKey(const std::string& key, double expires) const {
    const auto age = ageOf(cachePathForKey(key), nullptr);
    // The limit is inclusive: with expires 60, a file aged exactly 60 seconds still counts. A
    // missing file never does.
    return age && *age <= expires;
}

std::optional<std::string> KMURLCache::dataForKey(const std::string& key, double expires, double* timestamp) const {
    const std::string path = cachePathForKey(key);
    // timestamp is filled in before the age test, so a caller learns the modification time of an
    // expired file too; for a missing file it is left untouched.
    const auto age = ageOf(path, timestamp);
    if (!age || *age > expires) return std::nullopt;
    return platform::readFile(path);
}

std::optional<std::string> KMURLCache::dataForURL(const std::string& url, double expires, double* timestamp) const {
    return dataForKey(keyForURL(url), expires, timestamp);
}

bool KMURLCache::storeEtag(const std::string& etag, const std::string& key) {
    const auto path = platform::safeJoin(cachePath + "/" + kEtagFolder, key);
    if (!path) return false;
    createPathIfNecessary(cachePath + "/" + kEtagFolder);
    return platform::writeCacheFileAtomically(*path, etag);
}

std::optional<std::string> KMURLCache::etagForKey(const std::string& key) const {
    const auto path = platform::safeJoin(cachePath + "/" + kEtagFolder, key);
    if (!path || !platform::isRegularFile(*path)) return std::nullopt;
    return platform::readFile(*path);
}

void KMURLCache::removeKey(const std::string& key) {
    const auto path = platform::safeJoin(cachePath, key);
    if (path && platform::isRegularFile(*path)) platform::removePath(*path);
}

// Makes the data look old instead of deleting it. If invalidationAge were 1000, a request with
// expires 600 would now miss, while one with expires 2000 could still read the file until it ages
// further.
void KMURLCache::invalidateKey(const std::string& key) {
    const auto path = platform::safeJoin(cachePath, key);
    std::error_code ec;
    if (!path || !fs::is_regular_file(*path, ec)) return;
    const auto backdated = fs::file_time_type::clock::now() -
                           std::chrono::duration_cast<fs::file_time_type::duration>(std::chrono::duration<double>(invalidationAge));
    // A failure is swallowed through ec, and the file then keeps its former age.
    fs::last_write_time(*path, backdated, ec);
}

void KMURLCache::invalidateURL(const std::string& url) { invalidateKey(keyForURL(url)); }

[[maybe_unused]] static const bool kKMURLCacheResetRegistered = platform::SharedInstances::registerReset(
    "KMURLCache", platform::ResetStage::Model, &KMURLCache::resetSharedCacheForTesting);
