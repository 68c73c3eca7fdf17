#pragma once
// The URL cache of the template pages: every image, script, style-sheet and font request of a
// web view is answered from files the system already holds (template resources, downloaded
// content images, documents, scaled images) before the network is used, which is what makes the
// pages work offline. Anything else, and anything not found locally, goes to the plain store of
// network answers it derives from.
//
// Scaled images: URLs of the image-scaling service ("<scheme>://<scaling host>/<rule>/.../zlimage/
// <unscaled URL without its scheme>") are answered from the scaled file in the document folder,
// made on the spot from the unscaled file when that is on disk, or else the unscaled image is
// downloaded in the background (this load then goes to the network).
//
// Files served from here are not stored again in the network store. Names taken from URLs are
// joined under their folder only when they stay inside it.

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/URLCache.h"
#include "platform/OperationQueue.h"
#include "platform/Values.h"

// Keys of the scaled-image information.
extern const std::string kScaledImageUrl;         // "scaledImageUrl"
extern const std::string kScaledImageFilePath;    // "scaledImageFilePath"
extern const std::string kOriginalImageUrl;       // "originalImageUrl"
extern const std::string kOriginalImageFilePath;  // "originalImageFilePath"

class LocalSubstitutionCache : public InMemoryURLCache {
public:
    // The capacities the application shell installs it with.
    static constexpr size_t kMemoryCapacity = 10 * 1024 * 1024;
    static constexpr size_t kDiskCapacity = 50 * 1024 * 1024;

    LocalSubstitutionCache(size_t memoryCapacity = kMemoryCapacity, size_t diskCapacity = kDiskCapacity,
                           std::string diskPath = "");
    ~LocalSubstitutionCache() override;

    // Queue of the unscaled-image downloads, made on first use.
    std::shared_ptr<platform::OperationQueue> opQueue();

    std::optional<CachedURLResponse> cachedResponseForRequest(const platform::UrlRequest& request) override;
    void storeCachedResponse(const CachedURLResponse& cachedResponse, const platform::UrlRequest& request) override;
    void removeCachedResponseForRequest(const platform::UrlRequest& request) override;

    // MIME type by the ending of the URL text without its query ("" for fonts and the rest).
    static std::string mimeTypeForPath(const std::string& urlText);
    // A scaled image: from disk, scaled now from the unscaled file, or nothing after starting the
    // unscaled image's download.
    std::optional<CachedURLResponse> handleScaledImageUrlRequest(const platform::UrlRequest& request);
    // Downloads the unscaled image on opQueue, writes it and its scaled image.
    void downloadOriginalImageFromUrl(const platform::Json& imageInfo);
    // Scales the unscaled bytes by the rule of the scaled URL and writes the PNG to the scaled
    // path; the PNG bytes, or nothing when the image or the rule is unusable.
    static std::optional<std::string> storeScaledImageData(const std::string& imageData, const platform::Json& imageInfo);

    // The image-scaling service's host (Info.plist "ZVImageScalingHost"; "" switches scaled-image
    // handling off).
    static std::string scalingHost();
    static void setScalingHost(std::optional<std::string> host);

    // The file of a cache picture named by the reserved host of window pages; nothing outside the
    // picture folders.
    static std::optional<std::string> localPictureFile(const std::string& url);
    // Whether the file lies in one of those picture folders (category, article and ad pictures).
    static bool isPictureFile(const std::string& path);

private:
    std::optional<std::string> localFileForRequest(const platform::UrlRequest& request, bool& isImage,
                                                   bool& goesToNetwork);
    std::optional<CachedURLResponse> responseFromFile(const platform::UrlRequest& request, const std::string& path,
                                                      const std::string& mimePath);

    std::mutex queueMutex_;
    std::shared_ptr<platform::OperationQueue> opQueue_;
};
