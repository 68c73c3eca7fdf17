/*
 * Opens the PDF, draws one page at thumbnail size and publishes the result in order: memory cache,
 * view, then PNG file. The view therefore does not wait for encoding or writing. A failed drawing
 * removes the cache marker, while a failed write is only logged and leaves the picture in memory.
 */
#include "pdfreader/ReaderThumbRender.h"

#include <cmath>

#include "core/ZVPixbuf.h"
#include "pdfreader/PDFDocument.h"
#include "pdfreader/ReaderThumbCache.h"
#include "pdfreader/ReaderThumbFetch.h"
#include "pdfreader/ReaderThumbRequest.h"
#include "platform/FileUtil.h"
#include "platform/Log.h"

namespace {

// Truncates, then steps down to an even number: 125.9 gives 124, and anything from 0 up to below 2
// gives 0.
double evenWhole(double value) {
    int whole = int(value);
    if (whole % 2 != 0) --whole;
    return whole;
}

}  // namespace

ReaderThumbRender::ReaderThumbRender(std::shared_ptr<ReaderThumbRequest> request)
    : ReaderThumbOperation(request->guid()), request_(std::move(request)) {}

std::string ReaderThumbRender::thumbFileURL() const { return reader_thumbs::thumbFilePath(*request_); }

void ReaderThumbRender::cancel() {
    platform::Operation::cancel();
    reader_thumbs::cancelRequest(*request_, this);
}

// A page of 400 × 500 in a thumbnail of 100 × 130 scales by 100 / 400 = 0.25 to 100 × 125, made
// even as 100 × 124. In a square of 100 × 100 the height decides instead: 100 / 500 = 0.2 gives 80
// × 100.
platform::Size ReaderThumbRender::targetSizeFor(platform::Size page, platform::Size thumb) {
    const double pw = page.width, ph = page.height, tw = thumb.width, th = thumb.height;
    if (pw <= 0 || ph <= 0) return {};
    double scale = 0;
    if (ph <= pw) scale = th < tw ? th / ph : tw / pw;
    else scale = th > tw ? tw / pw : th / ph;
    return {evenWhole(pw * scale), evenWhole(ph * scale)};
}

void ReaderThumbRender::main() {
    const auto path = request_->fileURL().fileSystemPath();
    PDFDocumentRef document = path ? CGPDFDocumentCreateUsingUrl(*path, request_->password()) : nullptr;
    const platform::Size page = document ? document->pageSize(request_->thumbPage()) : platform::Size{};
    const platform::Size target = targetSizeFor(page, request_->thumbSize());
    const double scale = request_->scale();
    const platform::Size pixels{std::trunc(target.width * scale), std::trunc(target.height * scale)};
    std::optional<platform::Image> image;
    // A document that did not open has an empty page size and so no pixels; this test also keeps
    // the null document from being used.
    if (pixels.width > 0 && pixels.height > 0) {
        image = document->renderPage(request_->thumbPage(), platform::Rect(0, 0, page.width, page.height), scale, pixels);
    }
    if (!image) {
        // Tried again on the next ask.
        ReaderThumbCache::sharedInstance().removeNullForKey(request_->cacheKey());
        reader_thumbs::clearViewOperation(*request_, this);
        return;
    }
    // Replaces the marker even when the render was cancelled, so the finished picture can answer
    // the next ask; cancelling only withholds the delivery.
    ReaderThumbCache::sharedInstance().setObject(*image, request_->cacheKey());
    if (!isCancelled()) reader_thumbs::deliver(*request_, *image);

    // The file is written even for a cancelled render: the work is done, the next ask loads it.
    const std::string file = thumbFileURL();
    ZVPixbuf pixbuf = ZVPixbufFromPixels(*image);
    std::optional<std::string> png = pixbuf ? ZVEncodePng(pixbuf.get()) : std::nullopt;
    std::string error;
    // The file name is empty when the GUID is not in plain form, and then no folder is created
    // either.
    if (file.empty() || !png) {
        ZVLog("[ReaderThumbRender] thumbnail %s is not encoded", request_->thumbName().c_str());
    } else {
        ReaderThumbCache::createThumbCacheWithGUID(request_->guid());
        if (!platform::writeCacheFileAtomically(file, *png, &error))
            ZVLog("[ReaderThumbRender] %s is not written: %s", file.c_str(), error.c_str());
    }
    reader_thumbs::clearViewOperation(*request_, this);
}
