/*
 * Checks how URLs are split, built, resolved against a base and escaped, and how requests and
 * responses treat their headers. Tests run mostly over tables: a row holds an input and the
 * expected answers, and one loop feeds the rows through the same calls, naming the row on failure.
 * Two rules run through the expectations: parts are handed out still percent-encoded, and a part
 * that is absent differs from one that is present but empty. The tests share no changing state, so
 * they can run in any order.
 */
#include <gtest/gtest.h>

#include "platform/LenientUrl.h"
#include "platform/Url.h"
#include "platform/UrlRequest.h"

using platform::CharacterSet;
using platform::Url;

namespace {

using Opt = std::optional<std::string>;
const Opt none = std::nullopt;

// Rows fill this by position, so the order of the fields is the order of the columns in the table;
// a field moved or inserted here shifts the meaning of the rows.
struct PartsCase {
    std::string text;
    Opt scheme, user, password, host;
    std::optional<int> port;
    std::string path;
    Opt query, fragment;
    // A trailing slash does not count, so "/x/" gives "x"; the root path gives "/" and an empty
    // path gives "".
    std::string last;
    // The text after the last dot, without the dot: "c.tar.gz" gives "gz". A leading dot starts a
    // name and no extension, so ".hidden" gives "".
    std::string extension;
};

TEST(Url, PartsAreReadRawFromTheText) {
    const std::vector<PartsCase> cases = {
        {"http://appsurl/command?x=1", "http", none, none, "appsurl", std::nullopt, "/command", "x=1", none, "command", ""},
        {"http://example.com", "http", none, none, "example.com", std::nullopt, "", none, none, "", ""},
        {"http://example.com?q", "http", none, none, "example.com", std::nullopt, "", "q", none, "", ""},
        {"http://example.com/", "http", none, none, "example.com", std::nullopt, "/", none, none, "/", ""},
        {"https://u:p@h.org:8443/a/b.json?k=v=w&z=%20#frag", "https", "u", "p", "h.org", 8443, "/a/b.json", "k=v=w&z=%20", "frag", "b.json", "json"},
        {"http://[::1]:8080/x/", "http", none, none, "::1", 8080, "/x/", none, none, "x", ""},
        {"http://[2001:db8::7]/", "http", none, none, "2001:db8::7", std::nullopt, "/", none, none, "/", ""},
        {"http://h/a%20b/c.tar.gz", "http", none, none, "h", std::nullopt, "/a%20b/c.tar.gz", none, none, "c.tar.gz", "gz"},
        {"http://h/dir/.hidden", "http", none, none, "h", std::nullopt, "/dir/.hidden", none, none, ".hidden", ""},
        {"http://h/p?", "http", none, none, "h", std::nullopt, "/p", "", none, "p", ""},
        {"http://h/p#", "http", none, none, "h", std::nullopt, "/p", none, "", "p", ""},
        {"http://h:/p", "http", none, none, "h", std::nullopt, "/p", none, none, "p", ""},
        {"file:///tmp/a%20b.txt", "file", none, none, "", std::nullopt, "/tmp/a%20b.txt", none, none, "a%20b.txt", "txt"},
        {"mailto:someone@example.com?subject=Hi%20there", "mailto", none, none, none, std::nullopt, "someone@example.com", "subject=Hi%20there", none, "someone@example.com", "com"},
        {"about:blank", "about", none, none, none, std::nullopt, "blank", none, none, "blank", ""},
        {"articles/12/34?tmpl=a", none, none, none, none, std::nullopt, "articles/12/34", "tmpl=a", none, "34", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Url url(c.text);
        // Stops the whole test at the first row that does not parse, since the checks of the parts
        // below would only repeat that one failure.
        ASSERT_TRUE(url.isValid());
        EXPECT_EQ(url.absoluteString(), c.text);
        EXPECT_EQ(url.scheme(), c.scheme);
        EXPECT_EQ(url.user(), c.user);
        EXPECT_EQ(url.password(), c.password);
        EXPECT_EQ(url.host(), c.host);
        EXPECT_EQ(url.port(), c.port);
        EXPECT_EQ(url.path(), c.path);
        EXPECT_EQ(url.query(), c.query);
        EXPECT_EQ(url.fragment(), c.fragment);
        EXPECT_EQ(url.lastPathComponent(), c.last);
        EXPECT_EQ(url.pathExtension(), c.extension);
    }
}

// An invalid URL still answers with the text it was made from, so it can be reported, but its
// parts read as absent or empty even where a piece such as the host looks readable.
TEST(Url, MalformedTextGivesAnInvalidUrlThatKeepsItsText) {
    // The rows fail for different reasons: empty text, raw spaces or non-ASCII letters, an escape
    // without two hex digits, a port that is no number or is above 65535, a second '#', brackets
    // that are unclosed or hold no IPv6 address, and characters that must be escaped.
    for (const char* text : {"", "http://h/a b", "http://h/%zz", "http://h/%4", "http://h/é",
                             "http://h:80x/", "http://h:99999/", "http://h/p#a#b", "http://h/[x]",
                             "http://[::1/", "http://h/<script>", "http://h/a\"b", "http://h/{x}"}) {
        SCOPED_TRACE(text);
        Url url(text);
        EXPECT_FALSE(url.isValid());
        EXPECT_EQ(url.absoluteString(), text);
        EXPECT_EQ(url.host(), std::nullopt);
        EXPECT_EQ(url.path(), "");
    }
}

TEST(Url, PathComponentsFollowThePlatform) {
    // The leading slash is a component of its own, while trailing and doubled slashes add nothing:
    // "//a//b" gives the same three entries as "/a/b/".
    EXPECT_EQ(Url("http://h/a/b/").pathComponents(), (std::vector<std::string>{"/", "a", "b"}));
    EXPECT_EQ(Url("http://h//a//b").pathComponents(), (std::vector<std::string>{"/", "a", "b"}));
    // A URL without a path has no components at all; one whose path is just the slash has one.
    EXPECT_EQ(Url("http://h").pathComponents(), std::vector<std::string>{});
    EXPECT_EQ(Url("http://h/").pathComponents(), std::vector<std::string>{"/"});
}

// The component is taken as plain text and escaped, and it goes into the path, ahead of any query
// and fragment. A '%' becomes "%25", so a component that is already escaped would be escaped a
// second time.
TEST(Url, AppendingAndDeletingPathComponents) {
    struct Case { std::string base, component; bool dir; std::string expected; };
    const std::vector<Case> cases = {
        {"http://h", "a", false, "http://h/a"},
        {"http://h/", "a", false, "http://h/a"},
        {"http://h/x?q=1#f", "a b", false, "http://h/x/a%20b?q=1#f"},
        {"http://h/x/", "50%;?#", false, "http://h/x/50%25%3B%3F%23"},
        {"file:///tmp", "folder", true, "file:///tmp/folder/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.base + " + " + c.component);
        // With the flag set the path ends in a slash, as "folder" does in the last row; otherwise
        // no slash is added.
        Url u = Url(c.base).appendingPathComponent(c.component, c.dir);
        EXPECT_TRUE(u.isValid());
        EXPECT_EQ(u.absoluteString(), c.expected);
    }
    // Deleting drops the query, unlike appending, which keeps it. What remains ends in a slash,
    // and the root path is left as it is.
    EXPECT_EQ(Url("http://h/a/b.png?x").deletingLastPathComponent().absoluteString(), "http://h/a/");
    EXPECT_EQ(Url("http://h/a/b/").deletingLastPathComponent().absoluteString(), "http://h/a/");
    EXPECT_EQ(Url("http://h/").deletingLastPathComponent().absoluteString(), "http://h/");
}

TEST(Url, FileUrlsAndPathsRoundTrip) {
    // The two bytes C3 A9 are one accented letter in UTF-8 and are escaped byte by byte. The '#'
    // must be escaped too, or the rest of the name would be read as a fragment.
    Url u = Url::fileUrlWithPath("/home/me/My Docs/r\xC3\xA9sum\xC3\xA9 #1.pdf");
    EXPECT_EQ(u.absoluteString(), "file:///home/me/My%20Docs/r%C3%A9sum%C3%A9%20%231.pdf");
    EXPECT_TRUE(u.isFileUrl());
    // The component stays escaped; only the file system path on the next line is decoded back to
    // the name on disk.
    EXPECT_EQ(u.lastPathComponent(), "r%C3%A9sum%C3%A9%20%231.pdf");
    EXPECT_EQ(u.fileSystemPath(), "/home/me/My Docs/r\xC3\xA9sum\xC3\xA9 #1.pdf");
    // The flag marks a folder and adds the closing slash, which the file system path leaves out
    // again.
    EXPECT_EQ(Url::fileUrlWithPath("/var/cache", true).absoluteString(), "file:///var/cache/");
    EXPECT_EQ(Url("file:///var/cache/").fileSystemPath(), "/var/cache");
    // The scheme is compared without regard to case; a URL of another scheme has no file system
    // path.
    EXPECT_EQ(Url("FILE:///x").fileSystemPath(), "/x");
    EXPECT_EQ(Url("http://h/x").fileSystemPath(), std::nullopt);
    // A relative path is taken from the current folder.
    EXPECT_EQ(Url::fileUrlWithPath("rel.txt").absoluteString().rfind("file:///", 0), 0u);
}

TEST(Url, RelativeReferencesResolveAgainstTheBase) {
    // The base has a last segment "d;p" and a query, so the rows show when each survives: "g"
    // replaces the segment and drops the query, "?y" keeps the segment, and "#s" and "" keep both.
    const Url base("http://a/b/c/d;p?q");
    // RFC 3986 section 5.4, normal and abnormal examples.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"g", "http://a/b/c/g"},           {"./g", "http://a/b/c/g"},
        {"g/", "http://a/b/c/g/"},         {"/g", "http://a/g"},
        {"//g", "http://g"},               {"?y", "http://a/b/c/d;p?y"},
        {"g?y", "http://a/b/c/g?y"},       {"#s", "http://a/b/c/d;p?q#s"},
        {"g#s", "http://a/b/c/g#s"},       {"", "http://a/b/c/d;p?q"},
        {".", "http://a/b/c/"},            {"..", "http://a/b/"},
        {"../g", "http://a/b/g"},          {"../../../g", "http://a/g"},
        {"/./g", "http://a/g"},            {"g;x=1/../y", "http://a/b/c/y"},
        {"https://other/x", "https://other/x"},
    };
    for (const auto& [ref, expected] : cases) {
        SCOPED_TRACE(ref);
        Url u = Url::withBase(ref, base);
        EXPECT_TRUE(u.isValid());
        EXPECT_EQ(u.absoluteString(), expected);
        // The reference stays readable as it was given, next to the resolved text, and the base is
        // kept along with it.
        EXPECT_EQ(u.relativeString(), ref);
        // The pointer is followed on the next line, so a null one has to end the test here.
        ASSERT_NE(u.baseUrl(), nullptr);
        EXPECT_EQ(u.baseUrl()->absoluteString(), base.absoluteString());
    }
    EXPECT_EQ(Url::withBase("a.css", Url("http://h")).absoluteString(), "http://h/a.css");
    EXPECT_EQ(Url::withBase("img.png", Url("file:///home/me/cache/page.html")).absoluteString(),
              "file:///home/me/cache/img.png");
    // The host is handed out without its brackets, so resolving has to put them back, together
    // with the port.
    EXPECT_EQ(Url::withBase("x", Url("http://[::1]:81/a/b")).absoluteString(), "http://[::1]:81/a/x");
    // An invalid reference or an invalid base makes the result invalid; neither is mended here.
    EXPECT_FALSE(Url::withBase("a b", base).isValid());
    EXPECT_FALSE(Url::withBase("g", Url("not a url")).isValid());
}

TEST(PercentEncoding, StandardSetsEscapeWhatTheirPartForbids) {
    // Holds the delimiters on which the sets differ. The path set escapes ';' and '?' where the
    // query set keeps them, and the host set keeps ':' and the brackets that an IPv6 address
    // needs. Space, '#', '%' and the non-ASCII letter are escaped under all the sets below.
    const std::string text = "a b/c?d=e&f#g%h;i@j:k+l[m]~\xC3\xA9";
    struct Case { const CharacterSet& set; std::string expected; };
    const std::vector<Case> cases = {
        {CharacterSet::urlQueryAllowed(), "a%20b/c?d=e&f%23g%25h;i@j:k+l%5Bm%5D~%C3%A9"},
        {CharacterSet::urlFragmentAllowed(), "a%20b/c?d=e&f%23g%25h;i@j:k+l%5Bm%5D~%C3%A9"},
        {CharacterSet::urlPathAllowed(), "a%20b/c%3Fd=e&f%23g%25h%3Bi@j:k+l%5Bm%5D~%C3%A9"},
        {CharacterSet::urlHostAllowed(), "a%20b%2Fc%3Fd=e&f%23g%25h;i%40j:k+l[m]~%C3%A9"},
        {CharacterSet::urlUserAllowed(), "a%20b%2Fc%3Fd=e&f%23g%25h;i%40j%3Ak+l%5Bm%5D~%C3%A9"},
        {CharacterSet::urlPasswordAllowed(), "a%20b%2Fc%3Fd=e&f%23g%25h;i%40j%3Ak+l%5Bm%5D~%C3%A9"},
        {CharacterSet::urlAllowed(), "a%20b/c?d=e&f%23g%25h;i@j:k+l%5Bm%5D~%C3%A9"},
        {CharacterSet::alphanumerics(), "a%20b%2Fc%3Fd%3De%26f%23g%25h%3Bi%40j%3Ak%2Bl%5Bm%5D%7E%C3%A9"},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(platform::addingPercentEncoding(text, cases[i].set), cases[i].expected);
        // Decoding needs no set: however much was escaped, the same text comes back.
        EXPECT_EQ(platform::removingPercentEncoding(cases[i].expected), text);
    }
    // A custom set: the query set without the characters a page value must not carry raw.
    auto value = CharacterSet::urlQueryAllowed().removing(":/=,!$&'()*+;[]@#?");
    // With the delimiters taken out of the set, a whole URL can travel as one query value: its own
    // '&' becomes "%26" and cannot end the value early.
    EXPECT_EQ(platform::addingPercentEncoding("http://x/?a=1&b=2", value), "http%3A%2F%2Fx%2F%3Fa%3D1%26b%3D2");
    // Whatever is not in the set is escaped, even plain letters: 'a' is 0x61 and 'c' is 0x63.
    EXPECT_EQ(platform::addingPercentEncoding("abc", CharacterSet::fromCharacters("b")), "%61b%63");
}

// Decoding is all or nothing. Besides broken escapes, it refuses bytes that are not valid UTF-8: a
// lead byte alone (C3), bytes that never occur (FF FE), an overlong slash (C0 AF) and a surrogate
// (ED A0 80). A '+' stays a '+' and is not turned into a space.
TEST(PercentEncoding, InvalidEscapesGiveNothing) {
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
        {"a%20b+c", "a b+c"}, {"%e2%82%ac", "\xE2\x82\xAC"}, {"plain", "plain"}, {"", ""},
        {"%", std::nullopt},  {"%2", std::nullopt},           {"%zz", std::nullopt},
        {"%C3", std::nullopt}, {"%FF%FE", std::nullopt},      {"%C0%AF", std::nullopt},
        {"%ED%A0%80", std::nullopt},
    };
    for (const auto& [in, out] : cases) {
        SCOPED_TRACE(in);
        EXPECT_EQ(platform::removingPercentEncoding(in), out);
    }
}

TEST(UrlRequest, DefaultsAndCaseInsensitiveHeadersInOrder) {
    auto r = platform::UrlRequest::withString("http://h/x");
    EXPECT_EQ(r.httpMethod, "GET");
    EXPECT_EQ(r.timeoutInterval, 60.0);
    EXPECT_EQ(r.cachePolicy, platform::UrlRequestCachePolicy::UseProtocolCachePolicy);
    EXPECT_TRUE(r.httpShouldHandleCookies);
    r.setValueForHTTPHeaderField("application/json", "Content-Type");
    r.setValueForHTTPHeaderField("Bearer 1", "Authorization");
    // Setting replaces the value under any spelling of the name, but the field keeps its place and
    // its first spelling, as the check of the second field shows.
    r.setValueForHTTPHeaderField("Bearer 2", "authorization");
    r.addValueForHTTPHeaderField("dev-1", "ZL_DEVICE_ID");
    // Adding, unlike setting, joins the new value to the present one with a comma and a space.
    r.addValueForHTTPHeaderField("dev-2", "zl_device_id");
    EXPECT_EQ(r.valueForHTTPHeaderField("AUTHORIZATION"), "Bearer 2");
    EXPECT_EQ(r.valueForHTTPHeaderField("zl_device_id"), "dev-1, dev-2");
    EXPECT_EQ(r.valueForHTTPHeaderField("Accept"), std::nullopt);
    ASSERT_EQ(r.allHTTPHeaderFields.size(), 3u);
    EXPECT_EQ(r.allHTTPHeaderFields.fields()[1].first, "Authorization");
    r.allHTTPHeaderFields.remove("content-type");
    // Removal ignores case as well and closes the gap, so the second field moves up to the front.
    EXPECT_EQ(r.allHTTPHeaderFields.fields()[0].first, "Authorization");
}

// The type and the charset come out in lower case, without quotes or surrounding spaces, and the
// charset is found behind other parameters. An empty header gives an empty type and no charset.
TEST(UrlResponse, ContentTypeGivesMimeTypeAndEncoding) {
    struct Case { std::string contentType; std::string mime; std::optional<std::string> charset; };
    const std::vector<Case> cases = {
        {"text/html; charset=UTF-8", "text/html", "utf-8"},
        {"Application/JSON", "application/json", std::nullopt},
        {" text/plain ;format=flowed; Charset=\"ISO-8859-1\"", "text/plain", "iso-8859-1"},
        {"", "", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.contentType);
        platform::HttpHeaders h;
        h.set("content-type", c.contentType);
        h.set("Content-Length", "42");
        platform::UrlResponse r(Url("http://h/"), 200, h);
        EXPECT_EQ(r.mimeType, c.mime);
        EXPECT_EQ(r.textEncodingName, c.charset);
        EXPECT_EQ(r.expectedContentLength, 42);
        EXPECT_EQ(r.valueForHTTPHeaderField("CONTENT-LENGTH"), "42");
    }
    platform::HttpHeaders gz;
    gz.set("Content-Length", "10");
    gz.set("Content-Encoding", "gzip");
    // With a content encoding, the stated length counts the compressed bytes, so the length of the
    // decoded body is unknown and reads as -1.
    EXPECT_EQ(platform::UrlResponse(Url("http://h/"), 200, gz).expectedContentLength, -1);
    auto local = platform::UrlResponse::local(Url("http://h/a.js"), "application/javascript", 12);
    // No server answered, so the status is 0; the length is the one passed in.
    EXPECT_EQ(local.statusCode, 0);
    EXPECT_EQ(local.expectedContentLength, 12);
    EXPECT_EQ(local.textEncodingName, std::nullopt);
}

}  // namespace

TEST(Url, WebUrlsAreHttpOrHttpsWithAHost) {
    const struct {
        const char* text;
        bool web;
    } cases[] = {
        {"http://example.org/a", true},   {"HTTPS://example.org", true},  {"https:///no-host", false},
        {"file:///tmp/a.mp4", false},     {"javascript:alert(1)", false}, {"ftp://example.org/a", false},
        {"zelvo40374://host/article", false}, {"example.org/a", false},   {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(platform::Url(c.text).isWebUrl(), c.web) << c.text;
}

// User and password are left out, a port is kept even when it is the scheme's default, and an IPv6
// host gets its brackets back. Without a host the answer is "", not an absent value.
TEST(Url, TheAuthorityNamesTheServerAsAnAddressWritesIt) {
    const struct {
        const char* text;
        const char* authority;
    } cases[] = {
        {"http://example.org/a", "example.org"},        {"http://127.0.0.1:8089/oauth", "127.0.0.1:8089"},
        {"https://user:pw@example.org:443/", "example.org:443"}, {"http://[::1]:8080/x", "[::1]:8080"},
        {"http://[::1]/", "[::1]"},                     {"file:///tmp/a", ""},
        {"not a url", ""},                              {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(platform::Url(c.text).authority(), c.authority) << c.text;
}

// Text that is already a URL passes unchanged, so "%20" does not become "%2520". Otherwise the
// offending characters are escaped in place: the first '#' still starts the fragment and a second
// becomes "%23", and brackets survive in the host but not in the path. A port that is no number
// cannot be mended by escaping.
TEST(Url, ReadLenientlyTextIsEscapedWhereItIsNoUrl) {
    const struct {
        const char* text;
        const char* read;  // nullptr: still invalid
    } cases[] = {
        {"http://appsurl/addhash?key=k&value=a%20b", "http://appsurl/addhash?key=k&value=a%20b"},  // well-formed: as it is
        {"http://appsurl/addhash?key=k&value=a\\b", "http://appsurl/addhash?key=k&value=a%5Cb"},
        {"ios-log:console:#iOS#a b", "ios-log:console:#iOS%23a%20b"},
        {"http://appsurl/x?q=50%&t={\"a\":1}|^`", "http://appsurl/x?q=50%25&t=%7B%22a%22:1%7D%7C%5E%60"},
        {"http://[::1]:8080/a[1]", "http://[::1]:8080/a%5B1%5D"},
        {"http://appsurl/caf\xC3\xA9", "http://appsurl/caf%C3%A9"},
        {"http://appsurl:port/x", nullptr},
        {"no scheme at all", "no%20scheme%20at%20all"},  // a relative reference, but readable
    };
    for (const auto& c : cases) {
        const platform::Url url = platform::urlReadLeniently(c.text);
        // A null expectation has to be handled before the comparison below, which needs a real
        // string.
        if (!c.read) {
            EXPECT_FALSE(url.isValid()) << c.text;
            continue;
        }
        EXPECT_TRUE(url.isValid()) << c.text;
        EXPECT_EQ(url.absoluteString(), c.read) << c.text;
    }
    // The parts read as in the escaped text.
    const platform::Url hash = platform::urlReadLeniently("http://appsurl/log?a=1#one#two");
    EXPECT_EQ(hash.query(), "a=1");
    EXPECT_EQ(hash.fragment(), "one%23two");
}
