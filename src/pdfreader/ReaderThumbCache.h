#pragma once
// Thumbnails in memory, and where their PNG files live.
//
// An entry is a finished picture or the null marker (nullopt), which says that a load for the key
// is under way: a second ask for the same key starts nothing. Pictures cost width × height × 4 of
// their size in points; past 2 MiB the least recently used pictures go.
//
// Files: "<caches>/ReaderThumbs/<document GUID>/<thumbnail name>.png", a folder of their own, so
// that clearing thumbnails never meets another cache.

#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/ui/Image.h"

class ReaderThumbRequest;

class ReaderThumbCache {
public:
    static constexpr std::size_t kTotalCostLimit = 2097152;

    static ReaderThumbCache& sharedInstance();

    // "<caches>/ReaderThumbs", computed once per home folder.
    static std::string appCachesPath();
    // Whether a GUID has the UUID form (36 characters of hexadecimal digits and hyphens), the only
    // names a thumbnail folder takes.
    static bool isPlainGUID(const std::string& guid);
    // The folder of a document's thumbnails; "" for a GUID that is not a plain name.
    static std::string thumbCachePathForGUID(const std::string& guid);
    static void createThumbCacheWithGUID(const std::string& guid);
    // Removes the folder on a background queue.
    static void removeThumbCacheWithGUID(const std::string& guid);
    // Marks the folder as used now.
    static void touchThumbCacheWithGUID(const std::string& guid);
    // On a background queue, removes every document folder untouched for longer than `seconds`.
    static void purgeThumbCachesOlderThan(double seconds);

    // The picture for the request, or nullopt (the null marker) while it is loaded: a miss stores the
    // marker and queues a fetch (at normal priority when `priority`, else low).
    std::optional<platform::Image> thumbRequest(const std::shared_ptr<ReaderThumbRequest>& request, bool priority);

    void setObject(const platform::Image& image, const std::string& key);
    void removeObjectForKey(const std::string& key);
    // Removes the entry only while it is the null marker.
    void removeNullForKey(const std::string& key);
    void removeAllObjects();

    // For tests: what the key holds (absent, marker, picture) and the cost held.
    enum class EntryState { Absent, Loading, Picture };
    EntryState stateForKey(const std::string& key) const;
    std::size_t totalCost() const;

private:
    struct Entry {
        std::optional<platform::Image> image;
        std::size_t cost = 0;
        std::list<std::string>::iterator age;
    };
    void store(const std::string& key, std::optional<platform::Image> image, std::size_t cost);
    void evictLocked();

    mutable std::mutex mutex_;
    std::map<std::string, Entry> entries_;
    std::list<std::string> ages_;  // most recently used last
    std::size_t totalCost_ = 0;
};
