#pragma once
// Pixel bytes of drawn page tiles, kept for the next tile once the views let them go. A page turn
// draws a page of megabytes; fresh memory costs a page fault per 4 KiB at its first touch, which
// on a virtual machine cost as much as drawing a page of text. The pool is bounded in count and
// bytes, and a buffer much larger than a request is left for a larger one.

#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/ui/Image.h"

class PixelBufferPool : public std::enable_shared_from_this<PixelBufferPool> {
public:
    PixelBufferPool(size_t maxBuffers, size_t maxBytes) : maxBuffers_(maxBuffers), maxBytes_(maxBytes) {}

    // The pool the PDF backend draws into.
    static const std::shared_ptr<PixelBufferPool>& shared();

    // `size` bytes, every one set to `fill`: a kept buffer of the closest capacity that is at least
    // `size` and at most twice it, or new memory.
    std::vector<std::uint8_t> take(size_t size, std::uint8_t fill);
    // Keeps the buffer's memory for a later `take`, letting the oldest kept ones go to stay within
    // the bounds; a buffer larger than the byte bound alone is let go.
    void give(std::vector<std::uint8_t> bytes);

    // Pixels of the given size, every byte `fill`, whose bytes come back to this pool when the
    // last holder (an image, a drawing given up) lets them go; freed when the pool has ended first.
    std::shared_ptr<platform::Image::Pixels> pixels(int width, int height, int stride, std::uint8_t fill);

    size_t keptBuffers() const;
    size_t keptBytes() const;

private:
    const size_t maxBuffers_;
    const size_t maxBytes_;
    mutable std::mutex mutex_;
    std::vector<std::vector<std::uint8_t>> kept_;
    size_t keptBytes_ = 0;
};
