#pragma once
// The image URL cache: decoded pictures in memory within a pixel budget, and the raw bytes of
// downloaded pictures on disk under the MD5 name of their URL, with the HTTP entity tags beside
// them. Article pictures the network facade downloads are stored here; the on-disk cache finds
// them again as image type 1.
//
// Its folder is the live tree's "Kelmora" folder (never the staging tree of a background fetch),
// fixed when the instance is made. The network id comes from where the on-disk cache takes it,
// so both always name the same folder.
//
// Memory part: for the main thread. Disk part: any thread (whole files, temp + rename).

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Image.h"

class KMURLCache {
public:
    using OptText = std::optional<std::string>;

    static KMURLCache& sharedCache();
    // Tests: the next sharedCache() is a fresh instance (after the home folder changed).
    static void resetSharedCacheForTesting();

    KMURLCache();
    explicit KMURLCache(const std::string& name);

    // The folder of a cache of this name; made (with its "etag" folder) when missing.
    static std::string cachePathWithName(const std::string& name);
    // Makes a folder and its parents; whether it exists afterwards.
    static bool createPathIfNecessary(const std::string& path);

    std::string name;
    std::string cachePath;
    uint64_t totalPixelCount = 0;
    uint64_t maxPixelCount = 0;  // 0: no budget
    double invalidationAge = 86400.0;
    bool disableDiskCache = false;
    bool disableImageCache = false;

    // ---- Memory ---------------------------------------------------------------------------
    void storeImage(const std::optional<platform::Image>& image, const std::string& url, bool force = false);
    // The image in memory; with `fromDisk`, also a "bundle://" or "documents://" picture, which
    // is then kept in memory. Nothing for any other URL.
    std::optional<platform::Image> imageForURL(const std::string& url, bool fromDisk = true);
    bool hasImageForURL(const std::string& url, bool fromDisk) const;
    // Empties the memory part; with `fromDisk` the folder too (made again, empty).
    void removeAll(bool fromDisk);
    // The memory warning empties the memory part.
    void didReceiveMemoryWarning();
    size_t imagesInMemory() const;

    // ---- Disk -----------------------------------------------------------------------------
    static std::string keyForURL(const std::string& url);
    std::string cachePathForURL(const std::string& url) const;
    std::string cachePathForKey(const std::string& key) const;
    bool storeDataForURL(const std::string& data, const std::string& url);
    bool storeDataForKey(const std::string& data, const std::string& key);
    // Whether the file is there and not older than `expires` seconds.
    bool hasDataForKey(const std::string& key, double expires) const;
    OptText dataForKey(const std::string& key, double expires, double* timestamp = nullptr) const;
    OptText dataForURL(const std::string& url, double expires, double* timestamp = nullptr) const;
    bool storeEtag(const std::string& etag, const std::string& key);
    OptText etagForKey(const std::string& key) const;
    void removeKey(const std::string& key);
    // Backdates the file by the invalidation age, so that shorter ages find it expired.
    void invalidateKey(const std::string& key);
    void invalidateURL(const std::string& url);

private:
    // Where a "bundle://" or "documents://" URL points, kept inside its folder.
    static OptText localPictureFile(const std::string& url);
    void expireImagesFromMemory();

    mutable std::mutex mutex_;
    std::map<std::string, platform::Image> imageCache_;
    std::vector<std::string> imageSortedList_;
};
