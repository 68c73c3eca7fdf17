#pragma once
// The photo gallery's model: a photo source built once from a list of gallery entries, and its
// photos.
//
// A gallery entry is a dictionary describing one picture:
//   "FilePath"             URL text of the picture to show (http, or file:// of a local copy)
//   "HttpUrl"              the web address it came from (sharing, pinning, analytics)
//   "FileSize"             size text as the page gave it (carried, not read)
//   "FileCaption"          caption text (may hold HTML)
//   "showCaptionByDefault" boolean: open the caption area when the photo shows
//   "FileTitle", "imageTitle"  titles (read when present)
// Entries without a "FilePath" (or with an empty one) give no photo and leave no gap.
//
// Main thread only.

#include "media/KMPhoto.h"
#include "platform/Values.h"

#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class ALPhotoSource;

// The index of a photo that no source has placed yet.
inline constexpr long KMPhotoNoIndex = std::numeric_limits<long>::max();

class ALPhoto : public KMPhoto {
public:
    ALPhoto(std::string url, std::string smallURL, platform::Size size);
    ALPhoto(std::string url, std::string smallURL, platform::Size size, std::optional<std::string> caption);
    ALPhoto(std::string url, std::string smallURL, platform::Size size, std::optional<std::string> caption,
            std::optional<std::string> title);

    // 1 and 2: the URL; 3: the small URL; 4: the thumbnail URL; anything else nullopt.
    std::optional<std::string> URLForVersion(KMPhotoVersion version) const override;
    KMPhotoSource* photoSource() const override { return photoSource_; }
    void setPhotoSource(KMPhotoSource* source) { photoSource_ = source; }
    platform::Size size() const override { return size_; }
    void setSize(platform::Size size) { size_ = size; }
    long index() const override { return index_; }
    void setIndex(long index) { index_ = index; }
    std::optional<std::string> caption() const override { return caption_; }
    void setCaption(std::optional<std::string> caption) { caption_ = std::move(caption); }

    const std::string& getURL() const { return url_; }
    const std::optional<std::string>& getCaption() const { return caption_; }
    const std::optional<std::string>& getTitle() const { return title_; }
    const std::optional<std::string>& getImageTitle() const { return imageTitle; }

    std::optional<std::string> imageTitle;
    std::optional<std::string> httpUrl;

private:
    KMPhotoSource* photoSource_ = nullptr;
    std::string url_;
    std::string smallURL_;
    std::string thumbURL_;
    platform::Size size_;
    long index_ = KMPhotoNoIndex;
    std::optional<std::string> caption_;
    std::optional<std::string> title_;
};

class ALPhotoSource : public KMPhotoSource {
public:
    // Builds the photos from the entries (a JSON array of dictionaries; anything else gives none).
    explicit ALPhotoSource(const platform::Json& entries);
    ALPhotoSource(const ALPhotoSource&) = delete;
    ALPhotoSource& operator=(const ALPhotoSource&) = delete;

    std::string title() const override { return title_; }
    void setTitle(std::string title) { title_ = std::move(title); }
    long numberOfPhotos() const override { return total_; }
    long maxPhotoIndex() const override { return static_cast<long>(photos_.size()) - 1; }
    std::shared_ptr<KMPhoto> photoAtIndex(long index) const override;
    std::shared_ptr<ALPhoto> alPhotoAtIndex(long index) const;

    // Everything is there from the start: the delegates hear at once that loading has finished.
    void load(KMURLRequestCachePolicy cachePolicy, bool more) override;

private:
    std::string title_;
    std::vector<std::shared_ptr<ALPhoto>> photos_;
    // Always empty here: the gallery has all its photos from the start.
    std::vector<std::shared_ptr<ALPhoto>> morePhotos_;
    long total_ = 0;
};
