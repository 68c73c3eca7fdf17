// The store of network answers on disk: what a run stored is found by the next one, removal and
// eviction take both files, damaged entries count as absent, and what is not worth keeping stays
// out.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/Crypto.h"
#include "platform/FileUtil.h"
#include "platform/Paths.h"
#include "platform/URLCache.h"

namespace {

namespace fs = std::filesystem;

// Exercises the URL cache through its files: an entry is a .data body and a .json description,
// both named by the MD5 of the URL. A cache object plays the part of one run of the program, so a
// test stores through one object, then opens another on the same folder and looks the answer up
// there. The new object starts with empty memory, so what it finds has to come from disk. The
// fixture gives a test its own temporary home, while small helpers build matching requests and
// answers and list the folder.
platform::UrlRequest get(const std::string& url) { return platform::UrlRequest::withString(url); }

// Leaves storedAt out, so it is empty until the cache fills it in. The URL given here should be
// the one passed to get(), since the description on disk records the answer's URL and an entry
// whose description names another one is dropped.
CachedURLResponse answer(const std::string& url, const std::string& body, int status = 200) {
    platform::HttpHeaders headers;
    headers.set("Content-Type", "image/png");
    headers.set("Cache-Control", "public, max-age=3600");
    headers.set("Date", "Sat, 12 Dec 2026 10:00:00 GMT");
    return CachedURLResponse{platform::UrlResponse(platform::Url(url), status, headers), body};
}

// Files in the cache's folder.
std::vector<std::string> filesIn(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code error;
    // With the error code passed in, a folder that does not exist gives an empty list instead of
    // an exception, so a test may call this before anything was written.
    for (const auto& entry : fs::directory_iterator(folder, error)) names.push_back(entry.path().filename().string());
    return names;
}

// Members are initialised in the order they are declared, so home has to stay above folder: the
// caches directory is asked for once the temporary home is in place.
struct UrlCacheDiskTest : ::testing::Test {
    platform::TemporaryHome home;
    const std::string folder = platform::Paths::cachesDirectory() + "/URLCache";
    const std::string logo = "http://server.test/6.0/apps/40374/images/logo.png";
};

TEST_F(UrlCacheDiskTest, AStoredAnswerIsFoundByTheNextRunAsItWasStored) {
    {
        InMemoryURLCache first(1 << 20, 1 << 20);
        // The body holds a zero byte, so its length of 6 is spelled out; without it the string
        // would end after the 4 bytes before the zero. This shows that bodies are kept as bytes,
        // not as text.
        first.storeCachedResponse(answer(logo, std::string("\x89PNG\0\x01", 6)), get(logo));
        EXPECT_EQ(first.diskFolder(), folder);
    }
    const std::string name = platform::md5Hex(logo);
    EXPECT_TRUE(platform::isRegularFile(folder + "/" + name + ".data"));
    EXPECT_TRUE(platform::isRegularFile(folder + "/" + name + ".json"));

    InMemoryURLCache next(1 << 20, 1 << 20);
    auto found = next.cachedResponseForRequest(get(logo));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->data, std::string("\x89PNG\0\x01", 6));
    EXPECT_EQ(found->response.statusCode, 200);
    EXPECT_EQ(found->response.url.absoluteString(), logo);
    EXPECT_EQ(found->response.mimeType, "image/png");
    EXPECT_EQ(found->response.valueForHTTPHeaderField("Cache-Control").value_or(""), "public, max-age=3600");
    EXPECT_EQ(found->response.valueForHTTPHeaderField("Date").value_or(""), "Sat, 12 Dec 2026 10:00:00 GMT");
    ASSERT_TRUE(found->storedAt);
    // The stored answer had no storedAt, so the cache set it. 1.7e9 seconds after 1970 falls in
    // November 2023, which rules out a count from the start of the process.
    EXPECT_GT(*found->storedAt, 1.7e9);
    // Now in memory as well.
    EXPECT_GT(next.currentMemoryUsage(), 0u);
    // Disk usage counts the description as well as the body, so capacity is shared by both files.
    EXPECT_EQ(next.currentDiskUsage(), fs::file_size(folder + "/" + name + ".data") + fs::file_size(folder + "/" + name + ".json"));
}

TEST_F(UrlCacheDiskTest, AGivenFolderIsUsedAndARelativeOneLiesUnderTheCaches) {
    const std::string absolute = home.path() + "/elsewhere";
    const std::pair<std::string, std::string> cases[] = {
        {"web", platform::Paths::cachesDirectory() + "/web"},
        {absolute, absolute},
    };
    for (const auto& [given, expected] : cases) {
        {
            InMemoryURLCache cache(1 << 20, 1 << 20, given);
            cache.storeCachedResponse(answer(logo, "PNG"), get(logo));
            EXPECT_EQ(cache.diskFolder(), expected);
        }
        // A new object given the same folder has to find the entry, so the name is resolved the
        // same way in each run.
        EXPECT_TRUE(InMemoryURLCache(1 << 20, 1 << 20, given).cachedResponseForRequest(get(logo))) << given;
    }
}

TEST_F(UrlCacheDiskTest, RemovalTakesBothFilesForTheNextRunToo) {
    InMemoryURLCache cache(1 << 20, 1 << 20);
    cache.storeCachedResponse(answer(logo, "PNG"), get(logo));
    cache.removeCachedResponseForRequest(get(logo));
    EXPECT_FALSE(cache.cachedResponseForRequest(get(logo)));
    EXPECT_TRUE(filesIn(folder).empty());
    EXPECT_EQ(cache.currentDiskUsage(), 0u);
    // The first object could be hiding the entry while its files remain; a fresh one knows just
    // what the folder holds.
    EXPECT_FALSE(InMemoryURLCache(1 << 20, 1 << 20).cachedResponseForRequest(get(logo)));
}

TEST_F(UrlCacheDiskTest, RemovingEverythingEmptiesMemoryAndDiskForTheNextRunToo) {
    const std::string banner = "http://server.test/6.0/apps/40374/images/banner.png";
    InMemoryURLCache cache(1 << 20, 1 << 20);
    cache.storeCachedResponse(answer(logo, "PNG"), get(logo));
    cache.storeCachedResponse(answer(banner, "PNG2"), get(banner));
    cache.removeAllCachedResponses();
    EXPECT_FALSE(cache.cachedResponseForRequest(get(logo)));
    EXPECT_EQ(cache.currentMemoryUsage(), 0u);
    EXPECT_EQ(cache.currentDiskUsage(), 0u);
    EXPECT_TRUE(filesIn(folder).empty());
    // The live object was asked for the logo and the fresh one is asked for the banner, so both
    // entries are covered.
    EXPECT_FALSE(InMemoryURLCache(1 << 20, 1 << 20).cachedResponseForRequest(get(banner)));
}

TEST_F(UrlCacheDiskTest, StoringAgainReplacesTheEntry) {
    {
        InMemoryURLCache cache(1 << 20, 1 << 20);
        cache.storeCachedResponse(answer(logo, "old picture"), get(logo));
        cache.storeCachedResponse(answer(logo, "new"), get(logo));
        // The same URL gives the same file names, so a second store leaves two files, not four.
        // The new body is shorter than the old (3 bytes against 11), so a remainder of the old one
        // would show in the lookup below.
        EXPECT_EQ(filesIn(folder).size(), 2u);
    }
    auto found = InMemoryURLCache(1 << 20, 1 << 20).cachedResponseForRequest(get(logo));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->data, "new");
}

TEST_F(UrlCacheDiskTest, PastTheCapacityTheLeastRecentlyStoredOrUsedGoFirstInThisRunAndTheNext) {
    // Each entry is 5000 body bytes and a description of about 300: twenty fit in 108,000 bytes
    // (one answer may take a twentieth), twenty-one do not. No memory, so every lookup reads the
    // disk.
    const std::string body(5000, 'x');
    auto url = [](char c) { return std::string("http://server.test/images/") + c + ".png"; };
    // A lookup that hits also makes the entry the most recently used, so these checks change what
    // is evicted later. Adding, dropping or reordering one alters the expectations further down.
    auto has = [&](InMemoryURLCache& cache, char c) { return cache.cachedResponseForRequest(get(url(c))).has_value(); };
    // A twentieth of this is 5400 bytes, just enough for one entry of about 5300. Twenty entries
    // take about 106,000 bytes and a twenty-first would bring them to about 111,300.
    const size_t capacity = 108000;
    {
        InMemoryURLCache cache(0, capacity);
        for (char c = 'a'; c <= 't'; ++c) cache.storeCachedResponse(answer(url(c), body), get(url(c)));
        ASSERT_TRUE(has(cache, 'a'));  // used: now the most recent
        cache.storeCachedResponse(answer(url('u'), body), get(url('u')));
        EXPECT_FALSE(has(cache, 'b'));  // the least recently stored or used
        for (char c : {'a', 'c', 'd', 't', 'u'}) EXPECT_TRUE(has(cache, c)) << c;
        EXPECT_LE(cache.currentDiskUsage(), capacity);
        // Twenty entries of two files: storing "u" pushed out "b" with both its files.
        EXPECT_EQ(filesIn(folder).size(), 40u);
    }
    // The next run knows the order: the lookups above made "c", "d", "t", "u" the most recent
    // after "a", so "e" and then "f" go first.
    InMemoryURLCache next(0, capacity);
    // The order now runs from "e" to "s", then "a", "c", "d", "t", "u". Storing "v" pushes out
    // "e", and storing "w" pushes out "f".
    for (char c : {'v', 'w'}) next.storeCachedResponse(answer(url(c), body), get(url(c)));
    EXPECT_FALSE(has(next, 'e'));
    EXPECT_FALSE(has(next, 'f'));
    for (char c : {'a', 'c', 'd', 'g', 't', 'u', 'v', 'w'}) EXPECT_TRUE(has(next, c)) << c;
    // A smaller capacity in a later run drops the oldest at once: of twenty, the ten looked up or
    // stored last stay ("h" to "s" were neither since the first run, "h" first of all).
    InMemoryURLCache smaller(0, capacity / 2);
    EXPECT_LE(smaller.currentDiskUsage(), capacity / 2);
    // Ten entries of about 5300 bytes fit in 54,000. The eight just looked up stay, along with "r"
    // and "s", the latest of those left untouched; "h" to "q" go.
    EXPECT_EQ(filesIn(folder).size(), 20u);
    for (char c : {'h', 'i', 'p'}) EXPECT_FALSE(has(smaller, c)) << c;
    // A twentieth of the smaller capacity is 2700 bytes, less than one entry, yet these are still
    // found: the limit for a single answer does not drop entries already on disk.
    for (char c : {'a', 'g', 's', 'w'}) EXPECT_TRUE(has(smaller, c)) << c;
}

TEST_F(UrlCacheDiskTest, ADamagedEntryCountsAsAbsentAndIsRemoved) {
    const std::string name = platform::md5Hex(logo);
    const std::string body = folder + "/" + name + ".data";
    const std::string info = folder + "/" + name + ".json";
    struct Case {
        const char* what;
        // Returns void because the ASSERT macros need it. A failed one leaves just the lambda, and
        // the test goes on with the checks for that case.
        std::function<void()> damage;
    };
    const Case cases[] = {
        {"a truncated body", [&] { fs::resize_file(body, 3); }},
        {"a truncated description", [&] { fs::resize_file(info, fs::file_size(info) / 2); }},
        {"garbage for a description", [&] { ASSERT_TRUE(platform::writeFileAtomically(info, "\x01\x02 not json")); }},
        {"a description of another URL",
         [&] {
             // Kept in a folder of its own so that its files do not mix with those under test. The
             // description copied from it is well formed but names another URL than the one its
             // file name stands for.
             InMemoryURLCache other(1 << 20, 1 << 20, "other");
             const std::string url = "http://server.test/other.png";
             other.storeCachedResponse(answer(url, "PNG"), get(url));
             const std::string otherInfo = other.diskFolder() + "/" + platform::md5Hex(url) + ".json";
             ASSERT_TRUE(platform::writeFileAtomically(info, *platform::readFile(otherInfo)));
         }},
        {"a description of the wrong shape", [&] { ASSERT_TRUE(platform::writeFileAtomically(info, R"({"url":5})")); }},
        {"no body", [&] { fs::remove(body); }},
    };
    for (const auto& c : cases) {
        {
            InMemoryURLCache cache(1 << 20, 1 << 20);
            cache.storeCachedResponse(answer(logo, "the picture"), get(logo));
        }
        // The storing cache is gone by now, so the damage falls between two runs and the next
        // cache has no copy in memory to answer from.
        c.damage();
        InMemoryURLCache next(1 << 20, 1 << 20);
        EXPECT_FALSE(next.cachedResponseForRequest(get(logo))) << c.what;
        EXPECT_FALSE(platform::fileExists(body)) << c.what;
        EXPECT_FALSE(platform::fileExists(info)) << c.what;
        // Bytes counted for the entry have to be taken off again when it is dropped. The checks
        // follow the lookup, so they hold whether the damage is noticed on opening or on reading.
        EXPECT_EQ(next.currentDiskUsage(), 0u) << c.what;
    }
}

TEST_F(UrlCacheDiskTest, ABodyWithoutItsDescriptionIsALeftOverAndRemoved) {
    // No cache has stored anything yet in this test, so it makes the folder itself.
    ASSERT_TRUE(platform::createDirectories(folder));
    const std::string leftOver = folder + "/" + platform::md5Hex(logo) + ".data";
    ASSERT_TRUE(platform::writeFileAtomically(leftOver, "half"));
    ASSERT_TRUE(platform::writeFileAtomically(folder + "/notes.txt", "not ours"));
    InMemoryURLCache cache(1 << 20, 1 << 20);
    EXPECT_FALSE(cache.cachedResponseForRequest(get(logo)));
    EXPECT_FALSE(platform::fileExists(leftOver));
    EXPECT_TRUE(platform::fileExists(folder + "/notes.txt"));  // files not of the cache are left alone
}

TEST_F(UrlCacheDiskTest, OnlySuccessfulGetAnswersAreKept) {
    struct Case {
        const char* method;
        int status;
        bool kept;
    };
    const Case cases[] = {{"GET", 200, true}, {"GET", 204, true},  {"POST", 200, false}, {"HEAD", 200, false},
                          {"GET", 304, false}, {"GET", 404, false}, {"GET", 500, false}};
    for (const auto& c : cases) {
        {
            InMemoryURLCache cache(1 << 20, 1 << 20);
            platform::UrlRequest request = get(logo);
            request.httpMethod = c.method;
            cache.storeCachedResponse(answer(logo, "body", c.status), request);
            // Looks up with GET whatever method was stored, so a POST or HEAD answer kept under
            // the same URL would be found and fail the row.
            EXPECT_EQ(cache.cachedResponseForRequest(get(logo)).has_value(), c.kept) << c.method << " " << c.status;
        }
        EXPECT_EQ(InMemoryURLCache(1 << 20, 1 << 20).cachedResponseForRequest(get(logo)).has_value(), c.kept)
            << c.method << " " << c.status;
        // The rows share one home, so a kept answer has to go before the next row: the one from
        // GET 204 would otherwise be found by the POST row, which expects nothing.
        InMemoryURLCache(1 << 20, 1 << 20).removeCachedResponseForRequest(get(logo));
    }
}

TEST_F(UrlCacheDiskTest, WithoutDiskCapacityAnswersStayInMemory) {
    {
        InMemoryURLCache cache(1 << 20, 0);
        cache.storeCachedResponse(answer(logo, "PNG"), get(logo));
        EXPECT_TRUE(cache.cachedResponseForRequest(get(logo)));
        EXPECT_EQ(cache.diskFolder(), "");
    }
    // Checked before the next line opens a cache that does have disk capacity, as that one may
    // create the folder.
    EXPECT_FALSE(platform::fileExists(folder));
    EXPECT_FALSE(InMemoryURLCache(1 << 20, 1 << 20).cachedResponseForRequest(get(logo)));
}

TEST_F(UrlCacheDiskTest, AnAnswerTooLargeForMemoryIsStillKeptOnDisk) {
    const std::string big(200 * 1024, 'p');
    // One answer may take a twentieth of a capacity: 52,428 bytes of this memory, but 2,621,440 of
    // this disk. The body of 204,800 bytes lies between the two.
    InMemoryURLCache cache(1 << 20, 50 << 20);  // memory takes at most 52 KiB per answer
    cache.storeCachedResponse(answer(logo, big), get(logo));
    EXPECT_EQ(cache.currentMemoryUsage(), 0u);
    // Memory usage is zero at this point, so the same object has to read the body back from disk.
    auto found = cache.cachedResponseForRequest(get(logo));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->data, big);
}

}  // namespace
