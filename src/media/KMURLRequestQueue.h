#pragma once
// The image request queue of the media screens: loads pictures for network image views on threads
// of its own and answers on the main thread.
//
// A request for an http(s) URL looks in the image URL cache first: bytes younger than the cache's
// invalidation age are used as they are; older bytes with an entity tag are revalidated with
// "If-None-Match" (a 304 keeps them and makes them young again). Only a 2xx answer whose body
// decodes is stored, with its entity tag; an error page, an empty or undecodable body and a picture
// larger than the reader draws (platform::Image::isDrawable) are failures and leave the cache as it
// was, so the picture is asked again.
//
// "bundle://", "documents://" and "file://" URLs are read from the disk, and only from inside the
// resources, documents and caches folders (checked after joining, links included); every other
// URL fails as unsupported.
//
// Pictures larger than a request's `maximumPixelSize` are decoded down to it, so that a page holds
// no more pixels than it can show.
//
// Requests carry an owner; cancelRequestsWithDelegate() drops every request of an owner (its page
// went away): the transfer stops and the handler never runs.
//
// Main thread only (the work itself runs on the queue's threads).

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/Error.h"
#include "platform/OperationQueue.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Image.h"

// Errors of pictures that arrived but cannot be shown.
extern const std::string kKMImageErrorDomain;
enum KMImageErrorCode : long {
    KMImageErrorUndecodable = 1,  // empty, not a picture, or broken
    KMImageErrorTooLarge = 2,     // larger than the reader draws (platform::Image::isDrawable)
};

struct KMImageResult {
    std::optional<platform::Image> image;
    std::optional<platform::Error> error;
    bool fromCache = false;  // the bytes came from the disk cache (fresh or revalidated)
};

class KMURLRequestQueue {
public:
    using Handler = std::function<void(const KMImageResult&)>;

    // Seconds a request may wait without progress.
    static constexpr double kDefaultTimeout = 30;

    static KMURLRequestQueue& mainQueue();
    // The main queue when it exists (nothing is made for a view that only cancels its requests).
    static KMURLRequestQueue* existingMainQueue();

    KMURLRequestQueue();
    ~KMURLRequestQueue();
    KMURLRequestQueue(const KMURLRequestQueue&) = delete;
    KMURLRequestQueue& operator=(const KMURLRequestQueue&) = delete;

    double timeout = kDefaultTimeout;

    // Starts loading `url` for `delegate`; `handler` runs later on the main thread unless the
    // request is cancelled first. A zero `maximumPixelSize` keeps the picture's own size. Answers
    // the request's number.
    std::uint64_t loadImage(const std::string& url, platform::Size maximumPixelSize, const void* delegate,
                            Handler handler);
    void cancelRequest(std::uint64_t request);
    void cancelRequestsWithDelegate(const void* delegate);
    // Requests started and not yet answered or cancelled.
    size_t pendingCount() const { return pending_.size(); }

    // The decoded picture of `bytes`, at most `maximumPixelSize` (when not zero); an error of
    // kKMImageErrorDomain when they are no picture or too large. Any thread.
    static KMImageResult decodeImage(const std::string& bytes, platform::Size maximumPixelSize);
    // Where a local picture URL points, kept inside its folder; nullopt for other URLs or paths
    // that leave their folder.
    static std::optional<std::string> localFileForURL(const std::string& url);

private:
    struct Pending {
        const void* delegate = nullptr;
        std::shared_ptr<platform::Operation> operation;
        Handler handler;
    };
    void finish(std::uint64_t request, const KMImageResult& result);

    std::unique_ptr<platform::OperationQueue> queue_;
    std::map<std::uint64_t, Pending> pending_;
    std::uint64_t nextRequest_ = 1;
    std::shared_ptr<bool> alive_;
};

// The text a page shows for a failed load: "Connection Timed Out", "No Internet Connection",
// "Connection error" for other URL errors, "Error" for errors of any other domain.
std::string KMDescriptionForError(const platform::Error& error);
