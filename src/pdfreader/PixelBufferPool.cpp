#include "pdfreader/PixelBufferPool.h"

#include <algorithm>

const std::shared_ptr<PixelBufferPool>& PixelBufferPool::shared() {
    // Three pages stay shown while paging; the one let go makes room for the one drawn next. Four
    // buffers of a 1024-pixel square tile cover a page's tiles at every zoom of a phone or tablet.
    // Never destroyed: tile workers still drawing while the process exits give their bytes back
    // after the statics are gone.
    static const auto* pool = new std::shared_ptr<PixelBufferPool>(std::make_shared<PixelBufferPool>(4, 16u << 20));
    return *pool;
}

std::vector<std::uint8_t> PixelBufferPool::take(size_t size, std::uint8_t fill) {
    std::vector<std::uint8_t> bytes;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto best = kept_.end();
        for (auto it = kept_.begin(); it != kept_.end(); ++it) {
            const size_t capacity = it->capacity();
            if (capacity < size || capacity / 2 > size) continue;
            if (best == kept_.end() || capacity < best->capacity()) best = it;
        }
        if (best != kept_.end()) {
            keptBytes_ -= best->capacity();
            bytes = std::move(*best);
            kept_.erase(best);
        }
    }
    // Within the capacity: no new memory, and its pages are already touched.
    bytes.assign(size, fill);
    return bytes;
}

void PixelBufferPool::give(std::vector<std::uint8_t> bytes) {
    const size_t capacity = bytes.capacity();
    if (capacity == 0 || capacity > maxBytes_ || maxBuffers_ == 0) return;
    std::vector<std::vector<std::uint8_t>> dropped;  // freed once the lock is let go
    std::lock_guard<std::mutex> lock(mutex_);
    // The oldest make room: the sizes let go lately are those drawn now (thumbnails let go by
    // their cache would otherwise keep the places of the page tiles).
    while (!kept_.empty() && (kept_.size() >= maxBuffers_ || keptBytes_ + capacity > maxBytes_)) {
        keptBytes_ -= kept_.front().capacity();
        dropped.push_back(std::move(kept_.front()));
        kept_.erase(kept_.begin());
    }
    keptBytes_ += capacity;
    kept_.push_back(std::move(bytes));
}

std::shared_ptr<platform::Image::Pixels> PixelBufferPool::pixels(int width, int height, int stride, std::uint8_t fill) {
    auto made = std::make_unique<platform::Image::Pixels>();
    made->width = width;
    made->height = height;
    made->stride = stride;
    made->bytes = take(size_t(std::max(stride, 0)) * size_t(std::max(height, 0)), fill);
    std::weak_ptr<PixelBufferPool> pool = weak_from_this();
    return std::shared_ptr<platform::Image::Pixels>(made.release(), [pool](platform::Image::Pixels* held) {
        std::unique_ptr<platform::Image::Pixels> owned(held);
        if (auto alive = pool.lock()) alive->give(std::move(owned->bytes));
    });
}

size_t PixelBufferPool::keptBuffers() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return kept_.size();
}

size_t PixelBufferPool::keptBytes() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return keptBytes_;
}
