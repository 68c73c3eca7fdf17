/*
 * Turns a JSON array of gallery entries into photo objects in one pass, then answers lookups by
 * position from that finished list. The constructor does the work in two steps: it collects the
 * usable entries first, then gives each photo its position and a pointer back to the source. That
 * pointer is plain while photos are handed out as shared pointers, so a photo kept longer than its
 * source must not follow it. A load request fetches nothing and reports completion at once.
 */
#include "media/ALPhotoSource.h"

#include "core/ZVLocalizedString.h"

ALPhoto::ALPhoto(std::string url, std::string smallURL, platform::Size size)
    : ALPhoto(std::move(url), std::move(smallURL), size, std::nullopt, std::nullopt) {}

ALPhoto::ALPhoto(std::string url, std::string smallURL, platform::Size size, std::optional<std::string> caption)
    : ALPhoto(std::move(url), std::move(smallURL), size, std::move(caption), std::nullopt) {}

// smallURL_ is declared before thumbURL_ and so is initialised first: the parameter is copied
// there and moved from afterwards. Swapping the two declarations would make the copy read a
// moved-from string.
ALPhoto::ALPhoto(std::string url, std::string smallURL, platform::Size size, std::optional<std::string> caption,
                 std::optional<std::string> title)
    : url_(std::move(url)),
      smallURL_(smallURL),
      thumbURL_(std::move(smallURL)),
      size_(size),
      caption_(std::move(caption)),
      title_(std::move(title)) {}

std::optional<std::string> ALPhoto::URLForVersion(KMPhotoVersion version) const {
    switch (version) {
        case KMPhotoVersionLarge:
        case KMPhotoVersionMedium:
            return url_;
        case KMPhotoVersionSmall:
            return smallURL_;
        case KMPhotoVersionThumbnail:
            return thumbURL_;
        case KMPhotoVersionNone:
        default:
            return std::nullopt;
    }
}

ALPhotoSource::ALPhotoSource(const platform::Json& entries) : title_(ZVLocalizedString("AllPhotos")) {
    if (entries.is_array()) {
        for (const platform::Json& entry : entries) {
            const auto path = platform::stringForKey(entry, "FilePath");
            if (!path || path->empty()) continue;
            // One path fills the large, small and thumbnail addresses alike, and the size stays at
            // its default.
            auto photo = std::make_shared<ALPhoto>(*path, *path, platform::Size{}, platform::stringForKey(entry, "FileCaption"),
                                                   platform::stringForKey(entry, "FileTitle"));
            photo->imageTitle = platform::stringForKey(entry, "imageTitle");
            photo->httpUrl = platform::stringForKey(entry, "HttpUrl");
            photos_.push_back(std::move(photo));
        }
    }
    // Positions count the photos kept, not the entries: with three entries of which the second has
    // no path, the third gets index 1.
    for (size_t i = 0; i < photos_.size(); ++i) {
        photos_[i]->setPhotoSource(this);
        photos_[i]->setIndex(static_cast<long>(i));
    }
    total_ = static_cast<long>(photos_.size() + morePhotos_.size());
}

std::shared_ptr<ALPhoto> ALPhotoSource::alPhotoAtIndex(long index) const {
    // Negative positions are outside the list as much as those past its end.
    if (index < 0 || index >= static_cast<long>(photos_.size())) return nullptr;
    return photos_[static_cast<size_t>(index)];
}

std::shared_ptr<KMPhoto> ALPhotoSource::photoAtIndex(long index) const { return alPhotoAtIndex(index); }

void ALPhotoSource::load(KMURLRequestCachePolicy, bool) { didFinishLoad(); }
