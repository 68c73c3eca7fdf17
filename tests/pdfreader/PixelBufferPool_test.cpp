/*
 * Checks the pool that lends pixel buffers for pictures and takes their memory back when the last
 * holder lets go. Each request gives width, height, bytes per row and a fill byte, and the size of
 * the buffer is height times bytes per row. Reuse is proven by comparing data addresses taken
 * while a buffer was still held. The tests then cover the bounds on count and bytes, which kept
 * buffer a request gets, and pictures that outlive their pool.
 */
#include <gtest/gtest.h>

#include "pdfreader/PixelBufferPool.h"

namespace {

TEST(PixelBufferPoolTest, BytesLetGoAreTakenAgainWithinTheirBounds) {
    auto pool = std::make_shared<PixelBufferPool>(2, 1000);
    auto first = pool->pixels(10, 10, 40, 0xff);  // 400 bytes
    ASSERT_EQ(first->bytes.size(), 400u);
    const std::uint8_t* memory = first->bytes.data();
    // Leaves a byte that is not 0xff, so the count of 0x7f below fails if old contents survive the
    // reuse.
    first->bytes[7] = 0;
    first.reset();
    EXPECT_EQ(pool->keptBuffers(), 1u);
    EXPECT_EQ(pool->keptBytes(), 400u);

    // A smaller picture of at least half the size takes the same memory, every byte filled anew.
    auto second = pool->pixels(5, 10, 20 * 1, 0x7f);  // 200 bytes
    EXPECT_EQ(second->bytes.data(), memory);
    EXPECT_EQ(second->bytes.size(), 200u);
    EXPECT_EQ(std::count(second->bytes.begin(), second->bytes.end(), 0x7f), 200);
    EXPECT_EQ(pool->keptBuffers(), 0u);
    second.reset();

    // Far smaller, or larger: new memory; the kept buffer waits for one it suits.
    auto small = pool->pixels(1, 1, 4, 0);
    // The 400 bytes are in the pool all this time, so a new allocation cannot land on their
    // address by chance.
    EXPECT_NE(small->bytes.data(), memory);
    auto large = pool->pixels(20, 20, 80, 0);
    EXPECT_NE(large->bytes.data(), memory);
    EXPECT_EQ(pool->keptBuffers(), 1u);
}

TEST(PixelBufferPoolTest, ThePoolKeepsToItsCountAndBytesAndPicksTheClosestFit) {
    struct Case {
        const char* what;
        size_t maxBuffers, maxBytes;
        std::vector<size_t> letGo;
        size_t keptAfter;
    };
    const Case cases[] = {
        {"count bound", 2, 1 << 20, {100, 100, 100}, 2},
        {"bytes bound", 8, 250, {100, 100, 100}, 2},
        {"a buffer above the bytes bound alone", 8, 250, {300}, 0},
        {"nothing to keep", 0, 1 << 20, {100}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto pool = std::make_shared<PixelBufferPool>(c.maxBuffers, c.maxBytes);
        std::vector<std::shared_ptr<platform::Image::Pixels>> held;
        // With one row of `size` bytes, each buffer is exactly as large as the table says. All are
        // held together, so no request is served from an earlier one.
        for (size_t size : c.letGo) held.push_back(pool->pixels(int(size / 4), 1, int(size), 0));
        held.clear();
        EXPECT_EQ(pool->keptBuffers(), c.keptAfter);
    }

    {
        // Full of small buffers (thumbnails), a large one let go later takes the oldest place.
        auto pool = std::make_shared<PixelBufferPool>(2, 1 << 20);
        auto a = pool->pixels(25, 1, 100, 0), b = pool->pixels(25, 1, 100, 0), large = pool->pixels(100, 1, 400, 0);
        const std::uint8_t* largeMemory = large->bytes.data();
        a.reset();
        b.reset();
        large.reset();
        EXPECT_EQ(pool->keptBuffers(), 2u);
        // 100 + 400: one small buffer gave way to the large one, the other stayed.
        EXPECT_EQ(pool->keptBytes(), 500u);
        EXPECT_EQ(pool->pixels(100, 1, 400, 0)->bytes.data(), largeMemory);
    }

    auto pool = std::make_shared<PixelBufferPool>(4, 1 << 20);
    auto big = pool->pixels(100, 1, 400, 0), fit = pool->pixels(60, 1, 240, 0);
    const std::uint8_t* fitMemory = fit->bytes.data();
    big.reset();
    fit.reset();
    // Both kept buffers could hold 220 bytes, as 220 is more than half of 400 and of 240. The 400
    // went back first, so taking the oldest match would fail here.
    EXPECT_EQ(pool->pixels(55, 1, 220, 0)->bytes.data(), fitMemory);
}

TEST(PixelBufferPoolTest, PicturesOutlivingThePoolFreeTheirBytes) {
    auto pool = std::make_shared<PixelBufferPool>(4, 1 << 20);
    auto held = pool->pixels(4, 4, 16, 0xff);
    auto image = platform::Image::withPixels(std::shared_ptr<const platform::Image::Pixels>(held), 2.0);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixelSize(), (platform::Size{4, 4}));
    EXPECT_EQ(image->size(), (platform::Size{2, 2}));
    pool.reset();
    // After this the image is the last owner of the 64 bytes (4 rows of 16).
    held.reset();
    EXPECT_EQ(image->pixels()->bytes.size(), 64u);
    image.reset();  // no pool to go back to: freed
}

}  // namespace
