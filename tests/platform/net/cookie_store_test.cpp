/*
 * Follows cookies from the Set-Cookie text to the Cookie header sent back, and to a file and back.
 * A table drives the parser with a fixed time, so that expiry dates can be compared exactly;
 * further tests fill a store from headers and ask which cookies a URL gets. The file tests save
 * one store and load it into another, then try bad files and a save that fails, each in its own
 * temporary folder. The last test changes the process-wide store and checks that a reset undoes
 * this.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "platform/CookieStore.h"
#include "platform/FileUtil.h"
#include "platform/Log.h"

using platform::CookieStore;
using platform::HttpCookie;
using platform::Url;

namespace {

// Seconds since the epoch on the system clock, the scale that expiresDate uses.
double now() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

TEST(HttpCookie, SetCookieValuesAreParsedByTheRules) {
    // Cookies without a Path attribute take theirs from this URL: "/docs/page.html" cut at its
    // last slash gives "/docs".
    const Url from("http://www.example.com/docs/page.html");
    const double t = 1'700'000'000;
    // The defaults describe a plain cookie: bound to its host, without flags or expiry. In refused
    // rows the domain and path are only fillers, since the loop moves on before comparing them.
    struct Case {
        std::string header;
        bool accepted;
        std::string domain, path;
        bool hostOnly = true, secure = false, httpOnly = false;
        std::optional<double> expires = std::nullopt;
        std::string value = "1";
    };
    const std::vector<Case> cases = {
        {"a=1", true, "www.example.com", "/docs"},
        {"a=1; Domain=.Example.COM; Path=/; Secure; HttpOnly", true, "example.com", "/", false, true, true},
        {"a=1; Domain=www.example.com", true, "www.example.com", "/docs", false},
        {"a=1; Max-Age=60", true, "www.example.com", "/docs", true, false, false, t + 60},
        {"a=1; Max-Age=0", true, "www.example.com", "/docs", true, false, false, 0.0},
        {"a=1; Expires=Wed, 09 Jun 2021 10:18:14 GMT", true, "www.example.com", "/docs", true, false, false, 1623233894.0},
        {"a=1; Expires=Wed, 09 Jun 2021 10:18:14 GMT; Max-Age=10", true, "www.example.com", "/docs", true, false, false, t + 10},
        {"a=1; Expires=not a date", true, "www.example.com", "/docs"},
        {"a=1; Path=relative", true, "www.example.com", "/docs"},
        {"a=\"quoted\"", true, "www.example.com", "/docs", true, false, false, std::nullopt, "quoted"},
        {"a=1; Domain=other.com", false, "", ""},
        {"a=1; Domain=ample.com", false, "", ""},
        {"a=1; Domain=sub.www.example.com", false, "", ""},
        {"novalue", false, "", ""},
        {"=1", false, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.header);
        auto cookie = HttpCookie::parseSetCookie(c.header, from, t);
        ASSERT_EQ(cookie.has_value(), c.accepted);
        if (!cookie) continue;
        EXPECT_EQ(cookie->name, "a");
        EXPECT_EQ(cookie->value, c.value);
        EXPECT_EQ(cookie->domain, c.domain);
        EXPECT_EQ(cookie->path, c.path);
        EXPECT_EQ(cookie->isHostOnly, c.hostOnly);
        EXPECT_EQ(cookie->isSecure, c.secure);
        EXPECT_EQ(cookie->isHTTPOnly, c.httpOnly);
        EXPECT_EQ(cookie->expiresDate, c.expires);
    }
}

TEST(CookieStore, CookiesGoOnlyWhereDomainPathAndSchemeAllow) {
    CookieStore store;
    // The page lies in the root, so "host" gets the path "/". "old" has no lifetime left and must
    // not turn up in any row below.
    store.setCookiesFromHeaders({"host=1", "wide=2; Domain=example.com; Path=/", "docs=3; Path=/docs",
                                 "safe=4; Path=/; Secure", "old=5; Path=/; Max-Age=0"},
                                Url("https://www.example.com/index.html"));
    struct Case { std::string url; std::vector<std::string> names; };
    const std::vector<Case> cases = {
        {"https://www.example.com/docs/a", {"docs", "host", "wide", "safe"}},
        {"http://www.example.com/docs", {"docs", "host", "wide"}},
        {"http://www.example.com/docsx", {"host", "wide"}},
        {"http://example.com/", {"wide"}},
        {"http://shop.example.com/docs/", {"wide"}},
        {"http://sub.www.example.com/", {"wide"}},
        {"http://badexample.com/", {}},
        {"http://127.0.0.1/", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        std::vector<std::string> names;
        for (const auto& cookie : store.cookiesForUrl(Url(c.url))) names.push_back(cookie.name);
        EXPECT_EQ(names, c.names);
    }
    EXPECT_EQ(store.cookieHeaderForUrl(Url("http://www.example.com/docs/x")), "docs=3; host=1; wide=2");
    // With no matching cookie there is no header at all, rather than an empty one.
    EXPECT_EQ(store.cookieHeaderForUrl(Url("http://other.org/")), std::nullopt);
}

TEST(CookieStore, ReplacingExpiringAndDeleting) {
    CookieStore store;
    const Url site("http://site.test/");
    store.setCookiesFromHeaders({"a=1", "b=2", "c=3; Max-Age=3600"}, site);
    store.setCookiesFromHeaders({"a=changed"}, site);
    // A replaced cookie keeps its place, so "a" still comes first.
    EXPECT_EQ(store.cookieHeaderForUrl(site), "a=changed; b=2; c=3");
    // An answer that expires a cookie removes it.
    store.setCookiesFromHeaders({"b=gone; Expires=Thu, 01 Jan 1970 00:00:01 GMT"}, site);
    EXPECT_EQ(store.cookieHeaderForUrl(site), "a=changed; c=3");
    // A cookie stored with an expiry in the past is no longer answered.
    HttpCookie stale;
    stale.name = "stale";
    stale.domain = "site.test";
    stale.expiresDate = now() - 1;
    store.setCookie(stale);
    // Only "a" and "c" are counted; the stale cookie is left out here too.
    EXPECT_EQ(store.cookies().size(), 2u);
    store.deleteCookie(store.cookies()[0]);
    EXPECT_EQ(store.cookieHeaderForUrl(site), "c=3");
    store.deleteAllCookies();
    EXPECT_TRUE(store.cookies().empty());
}

TEST(CookieStore, AcceptPolicy) {
    CookieStore store;
    store.setCookieAcceptPolicy(platform::HttpCookieAcceptPolicy::Never);
    store.setCookiesFromHeaders({"a=1"}, Url("http://a.test/"));
    EXPECT_TRUE(store.cookies().empty());
    store.setCookieAcceptPolicy(platform::HttpCookieAcceptPolicy::OnlyFromMainDocumentDomain);
    // The third argument is the page that caused the request. ads.test differs from news.test, so
    // this cookie is refused; the next call has the same host on both sides, and the one after
    // names no page, so both are accepted.
    store.setCookiesFromHeaders({"third=1"}, Url("http://ads.test/pixel"), Url("http://news.test/page"));
    store.setCookiesFromHeaders({"first=1"}, Url("http://img.news.test/x"), Url("http://img.news.test/page"));
    store.setCookiesFromHeaders({"own=1"}, Url("http://news.test/x"));
    std::vector<std::string> names;
    for (const auto& c : store.cookies()) names.push_back(c.name);
    EXPECT_EQ(names, (std::vector<std::string>{"first", "own"}));
}

class CookieFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and test name keep runs side by side apart; a folder left under the same
        // name is cleared first.
        folder = std::filesystem::temp_directory_path() /
                 ("zv-cookies-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }
    std::filesystem::path folder;
};

TEST_F(CookieFiles, SavedCookiesLoadBackWithEveryProperty) {
    CookieStore store;
    // Between them the two cookies cover both forms of each property: host-only and domain-wide,
    // with and without expiry, Secure and HttpOnly.
    store.setCookiesFromHeaders({"session=s1; HttpOnly", "kept=k; Domain=site.test; Path=/app; Secure; Max-Age=600"},
                                Url("https://www.site.test/app/x"));
    const std::string path = (folder / "cookies.json").string();
    ASSERT_EQ(store.saveToFile(path), std::nullopt);
    struct stat st{};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    CookieStore restored;
    ASSERT_EQ(restored.loadFromFile(path), std::nullopt);
    auto before = store.cookies();
    auto after = restored.cookies();
    ASSERT_EQ(after.size(), 2u);
    for (size_t i = 0; i < after.size(); ++i) {
        EXPECT_EQ(after[i].toJson(), before[i].toJson());
    }
    EXPECT_EQ(restored.cookieHeaderForUrl(Url("https://a.site.test/app/y")), "kept=k");
}

TEST_F(CookieFiles, ABadFileLeavesTheStoreAndAFailedSaveLeavesTheFile) {
    CookieStore store;
    store.setCookiesFromHeaders({"a=1"}, Url("http://site.test/"));
    platform::LogCapture log;
    // Three ways to be bad: no JSON, an object where a list is expected, and a list entry without
    // a name.
    const std::vector<std::string> bad = {"not json", "{\"name\":\"x\"}", "[{\"value\":\"no name\"}]"};
    for (const auto& text : bad) {
        SCOPED_TRACE(text);
        const std::string path = (folder / "bad.json").string();
        // The temporary stream closes at the end of the statement, so the text is on disk before
        // the load.
        std::ofstream(path) << text;
        auto error = store.loadFromFile(path);
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(store.cookieHeaderForUrl(Url("http://site.test/")), "a=1");
    }
    EXPECT_TRUE(store.loadFromFile((folder / "missing.json").string()).has_value());
    // One line for each of the three bad files and one for the missing file.
    EXPECT_EQ(log.lines().size(), 4u);

    const std::string good = (folder / "cookies.json").string();
    ASSERT_EQ(store.saveToFile(good), std::nullopt);
    // A disk that fills up while saving: the old file stays whole.
    platform::setWriteFailureForTesting([](const std::string&) { return true; });
    store.setCookiesFromHeaders({"b=2"}, Url("http://site.test/"));
    auto error = store.saveToFile(good);
    // Cleared before the assertions, since a failed ASSERT leaves the test and later writes would
    // go on failing.
    platform::setWriteFailureForTesting(nullptr);
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->code, 512);
    CookieStore check;
    ASSERT_EQ(check.loadFromFile(good), std::nullopt);
    // The file still holds just "a"; "b" was set after the good save.
    EXPECT_EQ(check.cookies().size(), 1u);
}

TEST(CookieStore, SharedStoreResetsForTests) {
    // Set before the policy changes, as Never would refuse it and the empty store below would
    // prove nothing.
    CookieStore::sharedStore().setCookiesFromHeaders({"x=1"}, Url("http://s.test/"));
    CookieStore::sharedStore().setCookieAcceptPolicy(platform::HttpCookieAcceptPolicy::Never);
    CookieStore::resetSharedStoreForTesting();
    EXPECT_TRUE(CookieStore::sharedStore().cookies().empty());
    EXPECT_EQ(CookieStore::sharedStore().cookieAcceptPolicy(), platform::HttpCookieAcceptPolicy::Always);
}

}  // namespace
