// The endpoint table: the exact text of every server URL the reader calls, per device kind, for a
// content base given with or without its trailing "/", and the inputs the process supplies.

#include "a_scoped_bundle.h"
#include "platform/Log.h"
#include "appshell/Zelvo_IPadAppDelegate.h"
#include "core/ZVEndpoints.h"
#include "core/ZVUtilities.h"
#include "platform/ui/Application.h"
#include "support/ProcessState.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Ends in "/", so a route in the table is joined straight on: D + "sections/2911" gives
// ".../6.0/sections/2911". Routes written with their own leading "/" are pinned with the doubled
// slash this produces, as in ".../6.0//login/2911". The server is asked for exactly that text, so
// don't tidy the expected values.
const std::string D = "http://127.0.0.1:8089/6.0/";
// Has no trailing "/", unlike the other two bases, so the resource row supplies the separator
// itself ("/2911/css/site.css").
const std::string kResources = "http://127.0.0.1:8089/resources_6.0.x";
const std::string kApi = "http://127.0.0.1:8089/v1.0/";

// The inputs are filled by position, and the last three are all bools: phone, preview, then the
// https switch. Swapping two of them still compiles and quietly tests another configuration. The
// app id is fixed at "2911", which is why that number appears in the expected routes. The URL
// shortening inputs are not set here; the test that needs them fills them by name.
ZVEndpoints endpoints(const std::string& domain, bool phone, bool preview = false, bool httpsForTokenCalls = false) {
    return ZVEndpoints(ZVEndpointInputs{domain, kResources, kApi, "2911", phone, preview, httpsForTokenCalls});
}

// One endpoint with the call that builds its URL and the complete text expected for each device
// kind. The call takes the ZVEndpoints as an argument, so the same row can be run against
// different bases and switches.
struct Row {
    const char* endpoint;
    std::function<std::string(const ZVEndpoints&)> url;
    // Both texts are written out in full because the phone marker follows no single pattern. It
    // can be a query ("?dev=smartphone"), a further query item ("&dev=smartphone"), a path segment
    // ("/smartphone") or absent, as for the article and review calls.
    std::string tablet;
    std::string phone;
    // The default is true, so a row that leaves it out is held to https by the token test. A row
    // marked false must come out of that test with its scheme untouched.
    bool carriesToken = true;  // the call's request carries the sign-in token
};

// One row per endpoint; a changed URL fails here.
const std::vector<Row>& rows() {
    using E = const ZVEndpoints&;
    // Ids become one path segment each: "/" turns into %2F, "?" into %3F, "#" into %23, "%" into
    // %25, a space into %20, and "é" into its two UTF-8 bytes %C3%A9, while "=" stays. Dots inside
    // a longer id stay too, but an id that is just ".." becomes %2E%2E, since a client or server
    // would otherwise resolve it as a step up. Paging suffixes such as "/0/12" are joined
    // unescaped, as their slashes are meant to separate segments. Positions are written with six
    // decimals, so -3.25 gives "-3.250000".
    static const std::vector<Row> table = {
        {"app settings", [](E e) { return e.appSettings(); },
         D + "settings/getSettings/2911/tablet", D + "settings/getSettings/2911/smartphone"},
        {"cache status", [](E e) { return e.cacheStatus(); },
         D + "cache/cacheStatus/2911", D + "cache/cacheStatus/2911?dev=smartphone"},
        {"template status stamp", [](E e) { return e.templateStatusStamp(); },
         D + "cache/status/2911/4", D + "cache/status/2911/4", false},
        {"ads", [](E e) { return e.ads(); }, D + "getjson/ads/2911", D + "getjson/ads/2911?dev=smartphone"},
        {"device information", [](E e) { return e.deviceInformation("2.5", "dev-1", std::nullopt); },
         D + "device/2911/2.5/iPad/dev-1", D + "device/2911/2.5/iPhone/dev-1?dev=smartphone", false},
        {"device information with a position",
         [](E e) { return e.deviceInformation("2.5", "dev-1", std::make_pair(12.5, -3.25)); },
         D + "device/2911/2.5/iPad/dev-1/12.500000/-3.250000",
         D + "device/2911/2.5/iPhone/dev-1/12.500000/-3.250000?dev=smartphone", false},
        {"sign-in page", [](E e) { return e.login(); }, D + "/login/2911", D + "/login/2911?dev=smartphone", false},
        {"signed-in profile", [](E e) { return e.signedInProfile("https://plugins.example.test/"); },
         "https://plugins.example.test/2911/oauth/profile", "https://plugins.example.test/2911/oauth/profile"},
        {"skeleton", [](E e) { return e.skeleton(); },
         D + "getjson/skeleton/2911", D + "getjson/skeleton/2911?dev=smartphone"},
        {"whole content", [](E e) { return e.contentJson(std::nullopt); },
         D + "getjson/jsonObject/2911", D + "getjson/jsonObject/2911?dev=smartphone"},
        {"whole content, fetch paged", [](E e) { return e.contentJson(std::nullopt, "/-1/0/5"); },
         D + "getjson/jsonObject/2911/-1/0/5", D + "getjson/jsonObject/2911/-1/0/5?dev=smartphone"},
        {"category content, paged", [](E e) { return e.contentJson("73", "/0/100/0/5"); },
         D + "getjson/jsonObject/2911/73/0/100/0/5", D + "getjson/jsonObject/2911/73/0/100/0/5?dev=smartphone"},
        {"articles", [](E e) { return e.articles("73"); },
         D + "getjson/articles/2911/73", D + "getjson/articles/2911/73?dev=smartphone"},
        {"articles, paged", [](E e) { return e.articles("73", "/0/12"); },
         D + "getjson/articles/2911/73/0/12", D + "getjson/articles/2911/73/0/12?dev=smartphone"},
        {"articles of an id that would add segments or a query: one escaped segment",
         [](E e) { return e.articles("7/../3?x=1#f% é", "/0/12"); },
         D + "getjson/articles/2911/7%2F..%2F3%3Fx=1%23f%25%20%C3%A9/0/12",
         D + "getjson/articles/2911/7%2F..%2F3%3Fx=1%23f%25%20%C3%A9/0/12?dev=smartphone"},
        {"article", [](E e) { return e.article("73", "9001"); },
         D + "getjson/article/2911/73/9001", D + "getjson/article/2911/73/9001"},
        {"session length record", [](E e) { return e.sessionLengthRecord("2911", "12.500000", "dev-1", "ipad"); },
         D + "ajax/recordAppSessionLength/2911/12.500000/dev-1/ipad", D + "ajax/recordAppSessionLength/2911/12.500000/dev-1/ipad", false},
        {"article view record of ids that would climb or add segments",
         [](E e) { return e.articleViewRecord("2911", "..", "dev-1", "7/x?y", "iPad", "1"); },
         D + "ajax/recordArticleView/2911/%2E%2E/dev-1/7%2Fx%3Fy/iPad/1", D + "ajax/recordArticleView/2911/%2E%2E/dev-1/7%2Fx%3Fy/iPad/1", false},
        {"share record", [](E e) { return e.shareRecord("2911", "9001", "11", "dev-1", "iPhone"); },
         D + "ajax/recordShare/2911/9001/11/dev-1/iPhone", D + "ajax/recordShare/2911/9001/11/dev-1/iPhone", false},
        {"favourites", [](E e) { return e.favourites("dev-1"); },
         D + "getjson/favorites/2911/dev-1", D + "getjson/favorites/2911/dev-1?dev=smartphone"},
        {"favourites of a device id that would add segments: one escaped segment",
         [](E e) { return e.favourites("d/../1?x"); },
         D + "getjson/favorites/2911/d%2F..%2F1%3Fx", D + "getjson/favorites/2911/d%2F..%2F1%3Fx?dev=smartphone"},
        {"add favourite", [](E e) { return e.addFavourite("12", "dev-1"); },
         D + "ajax/addFavorite/2911/12/dev-1", D + "ajax/addFavorite/2911/12/dev-1/smartphone"},
        {"remove favourite of ids that would add segments or a query",
         [](E e) { return e.removeFavourite("1/2?x#y", "dev 1"); },
         D + "ajax/removeFavorite/2911/1%2F2%3Fx%23y/dev%201", D + "ajax/removeFavorite/2911/1%2F2%3Fx%23y/dev%201/smartphone"},
        {"all reviews", [](E e) { return e.allReviews(); }, D + "reviews/2911", D + "reviews/2911"},
        {"reviews of an item", [](E e) { return e.itemReviews("article", "9001"); },
         D + "reviews/2911/article/9001", D + "reviews/2911/article/9001"},
        {"one review, its ids each one escaped segment",
         [](E e) { return e.itemReviews("art icle", "9/0?1", std::string("..")); },
         D + "reviews/2911/art%20icle/9%2F0%3F1/%2E%2E", D + "reviews/2911/art%20icle/9%2F0%3F1/%2E%2E"},
        {"replies of a review", [](E e) { return e.reviewReplies("77"); },
         D + "reviews/reply/2911/77", D + "reviews/reply/2911/77"},
        {"one reply", [](E e) { return e.reviewReplies("77", std::string("5#x")); },
         D + "reviews/reply/2911/77/5%23x", D + "reviews/reply/2911/77/5%23x"},
        {"search page", [](E e) { return e.searchPage(); }, D + "/search/2911", D + "/search/2911?dev=smartphone"},
        {"sections page", [](E e) { return e.sectionsPage(); }, D + "sections/2911", D + "sections/2911"},
        {"all active templates", [](E e) { return e.allActiveTemplates(false); },
         D + "getjson/getAllActiveTmpl/2911", D + "getjson/getAllActiveTmpl/2911/smartphone"},
        {"all active templates, preview", [](E e) { return e.allActiveTemplates(true); },
         D + "getjson/getAllActiveTmpl/2911?preview=true", D + "getjson/getAllActiveTmpl/2911/smartphone?preview=true"},
        {"template names", [](E e) { return e.templateNames("toolbars"); },
         D + "getjson/getTmplNames/2911/toolbars", D + "getjson/getTmplNames/2911/toolbars?dev=smartphone"},
        {"single-kind template names", [](E e) { return e.singleKindTemplateNames("search"); },
         D + "/getjson/getTmplNames/2911/search", D + "/getjson/getTmplNames/2911/search"},
        {"category template by name", [](E e) { return e.categoryTemplateNamed("home"); },
         D + "categories/2911/?tmpl=home", D + "categories/2911/?tmpl=home&dev=smartphone"},
        {"articles template by name", [](E e) { return e.articlesTemplateNamed("list"); },
         D + "articles/2911/16781/list", D + "articles/2911/16781/list?dev=smartphone"},
        {"article template by name", [](E e) { return e.articleTemplateNamed("story"); },
         D + "article/2911/16781/story", D + "article/2911/16781/story?dev=smartphone"},
        {"article template of a names answer", [](E e) { return e.articleTemplateOfNamesAnswer("story"); },
         D + "/article/2911/-1/story", D + "/article/2911/-1/story?dev=smartphone"},
        {"toolbar template by name", [](E e) { return e.toolbarTemplateNamed("top"); },
         D + "toolbar/2911/top", D + "toolbar/2911/top?dev=smartphone"},
        {"favourites template", [](E e) { return e.favouritesTemplate(); },
         D + "/favorites/2911", D + "/favorites/2911?dev=smartphone"},
        {"sections template", [](E e) { return e.sectionsTemplate(); },
         D + "/sections/2911", D + "/sections/2911?dev=smartphone"},
        {"category template", [](E e) { return e.categoryTemplate(); },
         D + "/categories/2911/0", D + "/categories/2911/0?dev=smartphone"},
        {"article template", [](E e) { return e.articleTemplate(); },
         D + "/article/2911/62960333", D + "/article/2911/62960333?dev=smartphone"},
        {"publication resource", [](E e) { return e.publicationResource("css/site.css"); },
         kResources + "/2911/css/site.css", kResources + "/2911/css/site.css", false},
        {"API network base", [](E e) { return e.apiNetworkBase(); }, kApi + "2911", kApi + "2911"},
        // The slideshow page's fonts and logo.
        {"style settings", [](E e) { return e.styleSettings(); },
         D + "getjson/settings//2911", D + "getjson/settings//2911", false},
    };
    // The table is a function-local static, built on the first call and then shared, so the
    // returned reference stays valid for the loops in the tests.
    return table;
}

}  // namespace

// Runs each row once as a tablet and once as a phone. The checks are EXPECT rather than ASSERT, so
// one run reports all the URLs that changed, each with its row's label.
TEST(Endpoints, EveryURLIsPinnedForTabletsAndPhones) {
    for (const Row& row : rows()) {
        EXPECT_EQ(row.url(endpoints(D, false)), row.tablet) << row.endpoint;
        EXPECT_EQ(row.url(endpoints(D, true)), row.phone) << row.endpoint;
    }
}

// The expected texts are still those built from D, with its slash. The slash therefore has to be
// added before the route is joined; without it the first row would become
// ".../6.0settings/getSettings/2911/tablet".
TEST(Endpoints, AContentBaseWithoutItsTrailingSlashReachesTheSameRoutes) {
    const std::string bare = "http://127.0.0.1:8089/6.0";
    for (const Row& row : rows()) {
        EXPECT_EQ(row.url(endpoints(bare, false)), row.tablet) << row.endpoint;
        EXPECT_EQ(row.url(endpoints(bare, true)), row.phone) << row.endpoint;
    }
    const std::pair<const char*, const char*> bases[] = {
        {"http://h:1/6.0", "http://h:1/6.0/"}, {"http://h:1/6.0/", "http://h:1/6.0/"}, {"http://h", "http://h/"}, {"", ""}};
    for (const auto& [base, normalised] : bases) EXPECT_EQ(ZVEndpoints::withTrailingSlash(base), normalised) << base;
}

// With the build's "enableHttpsJson" on, no call that carries the sign-in token goes in the clear,
// whatever scheme its base was given with; the routes stay as they were.
TEST(Endpoints, WithHttpsForTokenCallsEveryCallCarryingTheTokenIsHttps) {
    const auto secured = [](const std::string& url) { return url.rfind("http://", 0) == 0 ? "https" + url.substr(4) : url; };
    for (const bool phone : {false, true}) {
        for (const Row& row : rows()) {
            const std::string plain = phone ? row.phone : row.tablet;
            const std::string url = row.url(endpoints(D, phone, false, true));
            // Checks both directions: a call with the token changes in its scheme alone, and a
            // call without it must equal the plain text exactly, so the switch may not spread to
            // those rows.
            EXPECT_EQ(url, row.carriesToken ? secured(plain) : plain) << row.endpoint;
            if (row.carriesToken) {
                // Not implied by the comparison above. A token row whose expected text had some
                // other scheme would pass through the helper unchanged and still match; this check
                // makes it fail.
                EXPECT_EQ(url.rfind("https://", 0), 0u) << row.endpoint;
            }
        }
    }
    // The scheme is matched in any case; other schemes and the switch off leave the URL alone.
    const ZVEndpoints on = endpoints("HTTP://h:1/6.0/", false, false, true);
    EXPECT_EQ(on.appSettings(), "https://h:1/6.0/settings/getSettings/2911/tablet");
    EXPECT_EQ(on.tokenCall("ftp://h/x"), "ftp://h/x");
    EXPECT_EQ(on.tokenCall("http"), "http");
    EXPECT_EQ(endpoints(D, false).tokenCall(D), D);
}

// Preview mode adds its marker to the skeleton and content object requests. Article lists and the
// cache status keep the plain device marker, even in the same launch.
TEST(Endpoints, APreviewLaunchMarksTheContentRequestsOnly) {
    struct Case {
        bool phone;
        const char* content;  // the marker of skeleton and content object requests
        const char* device;   // the marker of every other request
    };
    // The separator depends on what is already there. A tablet has no device marker, so the
    // preview marker opens the query with "?"; on a phone "?dev=smartphone" has opened it, so the
    // preview marker follows with "&".
    const Case cases[] = {{false, "?preview=true", ""}, {true, "?dev=smartphone&preview=true", "?dev=smartphone"}};
    for (const Case& c : cases) {
        const ZVEndpoints e = endpoints(D, c.phone, true);
        EXPECT_EQ(e.previewMarkerQuery(), c.content);
        EXPECT_EQ(e.deviceMarkerQuery(), c.device);
        EXPECT_EQ(e.skeleton(), D + "getjson/skeleton/2911" + c.content);
        // The marker comes after the paging suffix, so "/73/0/5" stays in the path and the query
        // ends the URL.
        EXPECT_EQ(e.contentJson("73", "/0/5"), D + "getjson/jsonObject/2911/73/0/5" + c.content);
        EXPECT_EQ(e.articles("73"), D + "getjson/articles/2911/73" + c.device);
        EXPECT_EQ(e.cacheStatus(), D + "cache/cacheStatus/2911" + c.device);
    }
}

TEST(Endpoints, TheCurrentTableTakesTheBuildSettingsTheDeviceKindAndThePreviewMode) {
    // A named local, so it lasts until the end of the test and covers each later call to
    // current(). The addresses and the id "123" expected below belong to this fixture bundle.
    ScopedBundle bundle{fixturePath("a_bundle")};
    // Comes before the device kind and preview mode are set. Both are held by process-wide
    // objects, so the test starts by releasing what earlier tests left and then sets its own
    // values.
    zvtest::releaseProcessState();
    platform::Application::shared().setDeviceKind(platform::DeviceKind::Phone);
    ZVUtilities::getAppDelegate().setPreviewMode(true);

    // Changes made further down are checked through fresh calls to current(), not through this
    // object, which serves only the checks up to the first skeleton URL.
    const ZVEndpoints e = ZVEndpoints::current();
    EXPECT_EQ(e.inputs().domain, "http://content.example.test/api/6.0/");
    EXPECT_EQ(e.inputs().resourceBase, "http://res.example.test/resources_6.0.x");
    EXPECT_EQ(e.inputs().apiBase, "https://platform.example.test/v1.0/");
    EXPECT_EQ(e.inputs().netId, "123");
    EXPECT_TRUE(e.inputs().phone);
    EXPECT_TRUE(e.inputs().preview);
    EXPECT_FALSE(e.inputs().httpsForTokenCalls);
    // The inputs taken together: the bundle's base and id, then the phone marker, then the preview
    // marker.
    EXPECT_EQ(e.skeleton(), "http://content.example.test/api/6.0/getjson/skeleton/123?dev=smartphone&preview=true");

    // The build's https switch reaches the calls that carry the token.
    platform::Bundle::main().setInfoValue("enableHttpsJson", true);
    // Only the scheme differs from the skeleton URL above; host, route and markers are the same.
    EXPECT_EQ(ZVEndpoints::current().skeleton(), "https://content.example.test/api/6.0/getjson/skeleton/123?dev=smartphone&preview=true");
    platform::Bundle::main().setInfoValue("enableHttpsJson", false);

    // A content base replaced for another app moves every URL with it.
    ZVDomainURL = std::string("http://other.example.test/6.0");
    // The replacement base has no trailing slash, yet the URL has one, so current() normalises a
    // replaced base too. Preview mode is still on and leaves this URL unmarked.
    EXPECT_EQ(ZVEndpoints::current().appSettings(), "http://other.example.test/6.0/settings/getSettings/123/smartphone");
    // The analytics records stay on the content base the run started with.
    EXPECT_EQ(ZVEndpoints::current().shareRecord("123", "1", "0", "d", "iPhone"),
              "http://content.example.test/api/6.0/ajax/recordShare/123/1/0/d/iPhone");
    // The content base is a global that outlives the test, so the build's value is put back before
    // the process state is released.
    ZVDomainURL.restoreBuildValue();

    zvtest::releaseProcessState();
}

// The service's token is part of the URL's query, so whoever logs a failed request would log the
// token with it. The test first shows that the token is in the URL, then that logging the same URL
// hides it.
TEST(Endpoints, TheShorteningServicesTokenNeverReachesALogLine) {
    ZVEndpointInputs inputs{"http://h/6.0/", kResources, kApi, "2911", false, false, false};
    // The shortening base has no trailing "/"; the built URL supplies it before "v3/shorten".
    inputs.urlShorteningBase = "https://short.example";
    inputs.urlShorteningToken = "tok-123456789";
    const std::string url = ZVEndpoints(inputs).urlShortening("http://h/a?b=1");
    // The long URL is a query value here, so it is escaped more widely than a path segment: ":",
    // "/" and "=" are encoded as well. "a?b=1" becomes "a%3Fb%3D1", which keeps its own query from
    // being read as further parameters of the shortening call.
    EXPECT_EQ(url, "https://short.example/v3/shorten?format=txt&access_token=tok-123456789&longUrl=http%3A%2F%2Fh%2Fa%3Fb%3D1");
    // Set up before the line is logged, so that the line is there to be examined.
    platform::LogCapture log;
    // The caller passes the URL unmasked, so the hiding has to happen in the logging itself, not
    // at each place that logs.
    ZVLog("GET %s failed", url.c_str());
    EXPECT_FALSE(log.contains("tok-123456789"));
    // Needed beside the check above, which would also pass if nothing had been logged. The
    // placeholder shows that the line arrived with the token replaced.
    EXPECT_TRUE(log.contains("<hidden>"));
}
