// The image URL cache: which pictures stay in memory, the disk part with its ages and entity
// tags, and where its folder is.

#include "core/KMURLCache.h"
#include "store_test_support.h"

#include "platform/Crypto.h"

#include <filesystem>

namespace {

// The header of a PNG of this size: enough for the size to be read.
std::string pngOfSize(uint32_t width, uint32_t height) {
    // The length is passed with each literal because some of them contain zero bytes, where a
    // plain C string would end.
    std::string bytes("\x89PNG\r\n\x1a\n", 8);
    bytes += std::string("\0\0\0\x0dIHDR", 8);
    // Width and height are written with the highest byte first, as PNG requires: 600 is 0x258 and
    // becomes 00 00 02 58.
    for (uint32_t value : {width, height})
        for (int shift = 24; shift >= 0; shift -= 8) bytes += static_cast<char>((value >> shift) & 0xff);
    bytes += std::string("\x08\x06\0\0\0\0\0\0\0", 9);
    return bytes;
}

// Dereferences the result without a check, so it relies on withData accepting a header that has no
// pixel data after it.
platform::Image imageOfSize(uint32_t width, uint32_t height) { return *platform::Image::withData(pngOfSize(width, height)); }

class ImageUrlCacheTest : public StoreTest {
protected:
    // The shared cache is used where the folder or the link with ZVCache matters. Tests that count
    // pixels build a cache of their own under another name.
    KMURLCache& images() { return KMURLCache::sharedCache(); }
};

TEST_F(ImageUrlCacheTest, LargePicturesStayOutOfMemoryUnlessForced) {
    struct Case {
        uint32_t width, height;
        bool force;
        bool kept;
    };
    // The edge lies between 599 by 400, which is 239,600 pixels and kept, and 600 by 400, which is
    // 240,000 and left out. Force keeps a picture of either size and even one of 2000 by 2000.
    const Case cases[] = {{599, 400, false, true}, {600, 400, false, false}, {600, 400, true, true}, {2000, 2000, true, true}};
    for (const Case& c : cases) {
        // A new cache per case starts its pixel count at zero, so the total below belongs to this
        // picture alone.
        KMURLCache cache("MemoryRule");
        cache.storeImage(imageOfSize(c.width, c.height), "http://host/p.png", c.force);
        EXPECT_EQ(cache.hasImageForURL("http://host/p.png", false), c.kept) << c.width << "x" << c.height << " force " << c.force;
        EXPECT_EQ(cache.totalPixelCount, c.kept ? uint64_t(c.width) * c.height : 0u);
    }
}

TEST_F(ImageUrlCacheTest, BudgetExpiresTheOldestAndATwiceStoredUrlIsSubtractedOnce) {
    KMURLCache cache("Budget");
    // No budget: nothing is ever expired by count.
    for (int i = 0; i < 5; ++i) cache.storeImage(imageOfSize(100, 100), "u" + std::to_string(i));
    EXPECT_EQ(cache.imagesInMemory(), 5u);
    cache.removeAll(false);
    EXPECT_EQ(cache.totalPixelCount, 0u);

    // A budget of 25,000 holds two pictures of 10,000 pixels but not three.
    cache.maxPixelCount = 25000;
    cache.storeImage(imageOfSize(100, 100), "a");
    cache.storeImage(imageOfSize(100, 100), "a");  // counted and listed twice
    EXPECT_EQ(cache.totalPixelCount, 20000u);
    cache.storeImage(imageOfSize(100, 100), "b");  // 30000 > budget: "a" goes, once
    EXPECT_FALSE(cache.hasImageForURL("a", false));
    EXPECT_TRUE(cache.hasImageForURL("b", false));
    // The total reached 30,000 with "b". Expiring "a" took off 10,000 once, although it had been
    // counted twice, which leaves 20,000.
    EXPECT_EQ(cache.totalPixelCount, 20000u);
}

TEST_F(ImageUrlCacheTest, DiskEntriesHaveAgesEtagsAndInvalidation) {
    const std::string url = "http://127.0.0.1/6.0/apps/40374/images/a5001.jpg";
    const std::string key = KMURLCache::keyForURL(url);
    EXPECT_EQ(key, platform::md5Hex(url));
    // The large age limit shows that the entry is missing, not merely too old.
    EXPECT_FALSE(images().hasDataForKey(key, 1e9));
    EXPECT_TRUE(images().storeDataForURL("JPEG", url));
    EXPECT_TRUE(images().hasDataForKey(key, 60));
    double stamp = 0;
    EXPECT_EQ(images().dataForURL(url, 60, &stamp), std::optional<std::string>("JPEG"));
    // The stamp starts at 0 and is filled in through the pointer when the data is found.
    EXPECT_GT(stamp, 1e9);

    EXPECT_FALSE(images().etagForKey(key).has_value());
    // The quotes are part of an HTTP entity tag and have to come back with it.
    EXPECT_TRUE(images().storeEtag("\"abc\"", key));
    EXPECT_EQ(images().etagForKey(key), std::optional<std::string>("\"abc\""));

    // Invalidated: missing for any age below a day, there for longer ones.
    images().invalidateKey(key);
    // An invalidated entry stays on disk but counts as about a day old. Limits of 0, 60 and 86,000
    // seconds therefore miss it, while 86,460 still finds it.
    for (double age : {0.0, 60.0, 86000.0}) EXPECT_FALSE(images().hasDataForKey(key, age)) << age;
    EXPECT_TRUE(images().hasDataForKey(key, 86400 + 60));
    EXPECT_FALSE(images().dataForKey(key, 60).has_value());

    // An http picture only on disk is no memory image: the bytes are read instead.
    EXPECT_FALSE(images().imageForURL(url).has_value());
    images().removeKey(key);
    EXPECT_FALSE(images().hasDataForKey(key, 1e9));
}

TEST_F(ImageUrlCacheTest, FolderIsTheCachesImageFolderWhateverTheViewerModeId) {
    // The cache finds article pictures where this cache stores them.
    EXPECT_EQ(images().cachePath, liveServer() + "/Kelmora");
    EXPECT_TRUE(platform::isDirectory(liveServer() + "/Kelmora/etag"));
    const std::string url = "http://host/x.jpg";
    images().storeDataForURL("bytes", url);
    // Stored through one class and found through the other, so both must derive the same folder
    // and file name from a URL.
    EXPECT_TRUE(cache().hasSplashImageForPath(url, ZVCacheImageURLCache));

    for (const char* viewerId : {"", "99999"}) {
        platform::UserDefaults::standardUserDefaults().setString(viewerId, "KNetId");
        EXPECT_EQ(KMURLCache::cachePathWithName("Kelmora"), liveServer() + "/Kelmora") << "KNetId '" << viewerId << "'";
    }
}

TEST_F(ImageUrlCacheTest, LocalPicturesStayInsideTheirFolder) {
    write(platform::Paths::documentsDirectory() + "/pics/p.png", pngOfSize(10, 10));
    EXPECT_TRUE(images().hasImageForURL("documents://pics/p.png", true));
    // Loading the picture from disk also puts it in memory, which is why the next check finds it
    // without looking on disk.
    EXPECT_TRUE(images().imageForURL("documents://pics/p.png").has_value());
    EXPECT_TRUE(images().hasImageForURL("documents://pics/p.png", false));  // now in memory

    // A readable picture is put outside the folder, so that a refusal can come from the path and
    // not just from a missing file.
    write(home() + "/outside.png", pngOfSize(10, 10));
    // The last URL enters the existing pics folder before climbing out, so looking at the start of
    // the path would not be enough to refuse it.
    for (const char* url : {"documents://../outside.png", "documents:///etc/passwd", "bundle://../../outside.png",
                            "documents://pics/../../outside.png"}) {
        EXPECT_FALSE(images().hasImageForURL(url, true)) << url;
        EXPECT_FALSE(images().imageForURL(url).has_value()) << url;
    }
}

TEST_F(ImageUrlCacheTest, RemoveAllFromDiskLeavesAnEmptyFolder) {
    images().storeDataForURL("bytes", "http://host/a.jpg");
    images().storeImage(imageOfSize(10, 10), "http://host/a.jpg");
    images().removeAll(true);
    EXPECT_EQ(images().imagesInMemory(), 0u);
    EXPECT_TRUE(platform::isDirectory(images().cachePath));
    // The folder itself remains, but nothing in it does, not even the etag folder.
    EXPECT_TRUE(std::filesystem::is_empty(images().cachePath));
}

}  // namespace
