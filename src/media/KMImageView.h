#pragma once
// The network image view of the media screens: an image view whose URL path, when set, shows the
// picture of that URL from the image URL cache's memory at once, or else shows the default image
// and asks the image request queue for it (disk cache, revalidation, network). The view hears of
// the load through imageViewDidStartLoad, imageViewDidLoadImage and imageViewDidFailLoadWithError,
// which subclasses override, and tells its delegate the same.
//
// A view's requests end with it: a new URL path, stopLoading() and the view's end cancel them.
//
// Main thread only.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/Error.h"
#include "platform/ui/ImageView.h"

class KMImageView;

class KMImageViewDelegate {
public:
    virtual ~KMImageViewDelegate() = default;
    virtual void imageViewDidStartLoad(KMImageView&) {}
    virtual void imageViewDidLoadImage(KMImageView&, const platform::Image&) {}
    virtual void imageViewDidFailLoadWithError(KMImageView&, const std::optional<platform::Error>&) {}
};

class KMImageView : public platform::ImageView {
public:
    KMImageView();
    explicit KMImageView(const platform::Rect& frame);
    ~KMImageView() override;
    std::string className() const override { return "KMImageView"; }

    const std::string& urlPath() const { return urlPath_; }
    // "" clears the view to its default image.
    void setUrlPath(const std::string& url);
    // Loads the current URL path again, even when its picture is shown.
    void reload();
    void stopLoading();
    bool isLoading() const { return request_ != 0; }
    // The picture of the URL path is on screen.
    bool isLoaded() const { return loaded_; }

    const std::optional<platform::Image>& defaultImage() const { return defaultImage_; }
    // Shown while nothing else is (also at once when no picture is shown yet).
    void setDefaultImage(std::optional<platform::Image> image);

    // Pixels a picture is decoded to at most (zero: its own size, within the queue's bound).
    platform::Size maximumPixelSize() const { return maximumPixelSize_; }
    void setMaximumPixelSize(platform::Size size) { maximumPixelSize_ = size; }

    KMImageViewDelegate* delegate() const { return delegate_; }
    void setDelegate(KMImageViewDelegate* delegate) { delegate_ = delegate; }

    // Shows an image; subclasses may refuse one (a page keeps its preview over the default image).
    virtual void setImage(std::optional<platform::Image> image);

    // ---- load events, overridden by subclasses ----
    virtual void imageViewDidStartLoad();
    virtual void imageViewDidLoadImage(const platform::Image& image);
    virtual void imageViewDidFailLoadWithError(const std::optional<platform::Error>& error);

private:
    void startLoad();

    std::string urlPath_;
    std::optional<platform::Image> defaultImage_;
    platform::Size maximumPixelSize_;
    KMImageViewDelegate* delegate_ = nullptr;
    std::uint64_t request_ = 0;
    bool loaded_ = false;
};
