/*
 * Turns a stored PNG file into a picture in the cache and on the view, or passes the same request
 * on to a render when there is no usable file. The helpers at the top are shared with the render,
 * so both follow the same rules for cancelling, claiming a view and delivering. A view's operation
 * acts as its claim: it moves from fetch to render and is cleared when the work ends.
 */
#include "pdfreader/ReaderThumbFetch.h"

#include "core/ZVPixbuf.h"
#include "pdfreader/ReaderThumbCache.h"
#include "pdfreader/ReaderThumbRender.h"
#include "pdfreader/ReaderThumbRequest.h"
#include "pdfreader/ReaderThumbView.h"
#include "platform/FileUtil.h"
#include "platform/Log.h"
#include "platform/MainLoop.h"

namespace reader_thumbs {

std::string thumbFilePath(const ReaderThumbRequest& request) {
    const std::string folder = ReaderThumbCache::thumbCachePathForGUID(request.guid());
    return folder.empty() ? "" : folder + "/" + request.thumbName() + ".png";
}

void clearViewOperation(const ReaderThumbRequest& request, const platform::Operation* operation) {
    auto view = request.thumbView();
    // Only this operation's own claim is cleared: the view may already wait for a newer one.
    if (view && view->operation().get() == operation) view->setOperation(nullptr);
}

// The view's claim is cleared first, since that needs the view the next step takes from the
// request. Without removing the marker, later asks for the key would find it and never start a
// load.
void cancelRequest(ReaderThumbRequest& request, const platform::Operation* operation) {
    clearViewOperation(request, operation);
    request.setThumbView(nullptr);
    ReaderThumbCache::sharedInstance().removeNullForKey(request.cacheKey());
}

void deliver(const ReaderThumbRequest& request, const platform::Image& image) {
    auto view = request.thumbView();
    if (!view) return;
    // The tag is read now and compared again on the main loop, because the view may have been
    // given to another request by then.
    const std::size_t tag = request.targetTag();
    platform::runOnMain([view, tag, image] {
        if (view->targetTag() == tag) view->showImage(image);
    });
}

}  // namespace reader_thumbs

// The base is initialized before request_, so the GUID is read before the pointer is moved from.
ReaderThumbFetch::ReaderThumbFetch(std::shared_ptr<ReaderThumbRequest> request)
    : ReaderThumbOperation(request->guid()), request_(std::move(request)) {}

std::string ReaderThumbFetch::thumbFileURL() const { return reader_thumbs::thumbFilePath(*request_); }

void ReaderThumbFetch::cancel() {
    platform::Operation::cancel();
    reader_thumbs::cancelRequest(*request_, this);
}

void ReaderThumbFetch::main() {
    const std::string path = thumbFileURL();
    if (!path.empty() && platform::isRegularFile(path)) {
        ZVPixbuf pixbuf;
        if (auto encoded = platform::Image::withContentsOfFile(path)) pixbuf = ZVDecodePixbuf(*encoded);
        if (auto image = ZVPixelImage(pixbuf.get(), request_->scale())) {
            // Kept even when cancelled meanwhile: the next ask answers from memory.
            ReaderThumbCache::sharedInstance().setObject(*image, request_->cacheKey());
            if (!isCancelled()) reader_thumbs::deliver(*request_, *image);
            reader_thumbs::clearViewOperation(*request_, this);
            return;
        }
        // A damaged file would keep the page without a thumbnail for good: it goes, and the page
        // is drawn again below.
        ZVLog("[ReaderThumbFetch] %s cannot be decoded; it is removed and drawn again", path.c_str());
        platform::removePath(path);
    }
    // Checked after the file attempt, so a cancelled fetch starts no render. Its marker was
    // already removed by cancel().
    if (isCancelled()) {
        reader_thumbs::clearViewOperation(*request_, this);
        return;
    }
    auto render = std::make_shared<ReaderThumbRender>(request_);
    render->setQueuePriority(queuePriority());
    // The claim passes to the render only if the view still waits for this fetch; cancelling the
    // view's operation then reaches the render. A newer claim is left alone.
    if (auto view = request_->thumbView()) {
        if (view->operation().get() == this) view->setOperation(render);
    }
    (queue_ ? *queue_ : ReaderThumbQueue::sharedInstance()).addWorkOperation(render);
}
