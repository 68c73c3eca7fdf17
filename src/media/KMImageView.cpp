/*
 * Runs one load at a time for a view. setUrlPath() and reload() drop the current request, then
 * startLoad() takes the picture from memory or queues a request whose callback caches it, shows it
 * and reports the outcome. request_ is zero when nothing is pending. A memory hit reports the
 * finished load without a start event before it.
 */
#include "media/KMImageView.h"

#include "core/KMURLCache.h"
#include "media/KMURLRequestQueue.h"

KMImageView::KMImageView() = default;

KMImageView::KMImageView(const platform::Rect& frame) : platform::ImageView(frame) {}

KMImageView::~KMImageView() {
    if (auto* queue = KMURLRequestQueue::existingMainQueue()) queue->cancelRequestsWithDelegate(this);
}

void KMImageView::setDefaultImage(std::optional<platform::Image> image) {
    defaultImage_ = std::move(image);
    if (!loaded_) setImage(defaultImage_);
}

void KMImageView::setUrlPath(const std::string& url) {
    // The same URL is ignored while its picture is shown or on its way. After a failure or
    // stopLoading() neither holds, so setting it again retries.
    if (url == urlPath_ && (loaded_ || isLoading())) return;
    stopLoading();
    urlPath_ = url;
    loaded_ = false;
    if (url.empty()) {
        setImage(defaultImage_);
        return;
    }
    startLoad();
}

void KMImageView::reload() {
    if (urlPath_.empty()) return;
    stopLoading();
    loaded_ = false;
    startLoad();
}

void KMImageView::stopLoading() {
    if (request_ == 0) return;
    if (auto* queue = KMURLRequestQueue::existingMainQueue()) queue->cancelRequest(request_);
    request_ = 0;
}

void KMImageView::startLoad() {
    // Pictures already decoded (small ones, bundle and documents pictures) show at once.
    if (auto image = KMURLCache::sharedCache().imageForURL(urlPath_, false)) {
        loaded_ = true;
        setImage(image);
        imageViewDidLoadImage(*image);
        return;
    }
    setImage(defaultImage_);
    // weak_from_this() is empty unless a shared_ptr owns the view, and the callback would then
    // drop every result.
    std::weak_ptr<platform::View> weak = weak_from_this();
    const std::string url = urlPath_;
    request_ = KMURLRequestQueue::mainQueue().loadImage(
        url, maximumPixelSize_, this, [this, weak, url](const KMImageResult& result) {
            // A late result for an earlier URL leaves before request_ is cleared, since request_
            // may by then belong to a newer load.
            if (weak.expired() || url != urlPath_) return;
            request_ = 0;
            if (!result.image) {
                imageViewDidFailLoadWithError(result.error);
                return;
            }
            KMURLCache::sharedCache().storeImage(result.image, url);
            loaded_ = true;
            setImage(result.image);
            imageViewDidLoadImage(*result.image);
        });
    imageViewDidStartLoad();
}

void KMImageView::setImage(std::optional<platform::Image> image) { platform::ImageView::setImage(std::move(image)); }

void KMImageView::imageViewDidStartLoad() {
    if (delegate_) delegate_->imageViewDidStartLoad(*this);
}

void KMImageView::imageViewDidLoadImage(const platform::Image& image) {
    if (delegate_) delegate_->imageViewDidLoadImage(*this, image);
}

void KMImageView::imageViewDidFailLoadWithError(const std::optional<platform::Error>& error) {
    if (delegate_) delegate_->imageViewDidFailLoadWithError(*this, error);
}
