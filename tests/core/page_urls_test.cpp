// Page kinds and page URLs: the kind tables, the classifier, page URL parsing and equality, the
// special-URL tests, placeholders, paths and the resource tests.

#include "a_scoped_bundle.h"
#include "core/NSString+TemplateAdditions.h"
#include "core/NSURL+Addtions.h"
#include "core/ZVUtilities.h"
#include "platform/Log.h"

#include <gtest/gtest.h>

namespace {

using platform::Json;
using platform::UrlRequest;

// The fixture bundle's bases.
const std::string B = "http://content.example.test/api/6.0/";
// PlaceholdersBecomeTheAPIHostAndTheNetworkId spells out this base without its scheme and final
// slash, so a change of the fixture's API base has to reach the literals there as well.
const std::string API = "https://platform.example.test/v1.0/";
// Unlike the two bases above, this one has no final slash, so the cases append "/js/a.js" and the
// like. Its last component, "resources_6.0.x", is what getTemplateResourceDirectory is expected to
// answer.
const std::string RES = "http://res.example.test/resources_6.0.x";

// GoogleTest builds a fresh fixture object for each TEST_F, so every test gets its own
// ScopedBundle, set up before the body runs and torn down after it.
class PageURLs : public ::testing::Test {
protected:
    ScopedBundle bundle{fixturePath("a_bundle")};
};

using Text = std::optional<std::string>;
// An empty answer is not the same as empty text, and the tables rely on the difference: in the
// getValueForKey cases "e=" expects "" while a bare "k" expects none.
const Text none = std::nullopt;

// ---- kind tables -------------------------------------------------------------------------------

TEST_F(PageURLs, KindLookupsAnswerEveryColumnOfTheKindTable) {
    // Each column after the code belongs to a different lookup, and none means that lookup has no
    // answer for the kind. The columns are independent: kind 8 has a folder but no template
    // string, kind 14 a template string but no folder.
    struct Row {
        int code;
        Text templateString, settings, folder, stored, names, screen;
    };
    // The texts cannot be derived from one another, so each is spelled out: kind 1 is "categories"
    // as a folder, "Category" as a stored path and "CategoryName" as a names file. Codes 0, 16 and
    // -3 lie outside the run 1 to 15 and must give no answer in any column, as must 11 inside it.
    const Row rows[] = {
        {1, "ZVCategories", "categories", "categories", "Category", "CategoryName", "ZVHomeViewController"},
        {2, "ZVArticles", "articles", "articles", "Articles", "ArticlesName", "ZVArticlesViewController"},
        {3, "ZVArticle", "article", "article", "Article", "ArticleName", "ZVArticleViewController"},
        {4, "ZVSearch", "search", "search", "SearchPath", "searchName", "ZVSearchViewController"},
        {5, "ZVFavorites", "favorites", "favorites", "Favorites", "favoritesName", "ZVFavoriteViewController"},
        {6, "ZVSections", "sections", "sections", "Sections", "sectionName", "ZVSectionsViewController"},
        {7, none, none, none, none, "communityName", "ZVSocialViewController"},
        {8, none, none, "social", none, "socialName", none},
        {9, "Toolbar", none, "Toolbar", none, none, none},
        {10, "Bottom_Toolbar", none, "Bottom_Toolbar", none, none, none},
        {11, none, none, none, none, none, none},
        {12, "DynamicToolbars", "toolbars", "DynamicToolbars", "DynamicToolbars", "ToolbarName", none},
        {13, none, none, "All_Template", none, none, none},
        {14, "ZVBook", none, none, none, none, none},
        {15, none, none, none, none, none, "GenericVC"},
        {0, none, none, none, none, none, none},
        {16, none, none, none, none, none, none},
        {-3, none, none, none, none, none, none},
    };
    // The code is streamed into each expectation because many rows expect the same empty answer,
    // and a failure message would otherwise not tell which kind it came from.
    for (const auto& r : rows) {
        EXPECT_EQ(ZVUtilities::getTemplateStringForType(r.code), r.templateString) << r.code;
        EXPECT_EQ(ZVUtilities::getFolderNameForType(r.code), r.folder) << r.code;
        EXPECT_EQ(ZVUtilities::getTemplateStoredFilePathForType(r.code), r.stored) << r.code;
        EXPECT_EQ(ZVUtilities::getTemplateNamesFileForType(r.code), r.names) << r.code;
        EXPECT_EQ(ZVUtilities::getViewControllerNameFromTemplateType(r.code), r.screen) << r.code;
        // The settings word maps back to its kind; kinds without one are not found by any word.
        if (r.settings) {
            EXPECT_EQ(ZVUtilities::getTemplateTypeForKeyString(*r.settings), r.code);
        }
    }
}

TEST_F(PageURLs, AttributeFoldersAndReverseLookups) {
    // Types 0 to 3 have a folder; 4 and -1 are the values just past either end and must answer
    // none.
    const std::pair<int, Text> folders[] = {{0, "js"}, {1, "css"}, {2, "misc"}, {3, "images"}, {4, none}, {-1, none}};
    for (const auto& [type, folder] : folders) EXPECT_EQ(ZVUtilities::getTemplateAttributeFolderNameForType(type), folder);

    // Here 11 is the answer for a name that is not recognised, and the match is case-sensitive:
    // "zvcategories" gives 11, not 1. The lookup does not reverse the whole table above, since
    // "DynamicToolbars" and "ZVBook" belong to kinds 12 and 14 there yet come back as 11.
    const std::pair<const char*, int> names[] = {
        {"ZVCategories", 1}, {"ZVArticles", 2}, {"ZVArticle", 3}, {"ZVSearch", 4}, {"ZVFavorites", 5},
        {"ZVSections", 6}, {"Toolbar", 9}, {"Bottom_Toolbar", 10}, {"DynamicToolbars", 11}, {"ZVBook", 11},
        {"zvcategories", 11}, {"", 11}};
    for (const auto& [name, kind] : names) EXPECT_EQ(ZVUtilities::getTemplateTypeForString(name), kind) << name;

    // The settings words are matched exactly, with 11 again for no match. "Categories" fails by
    // its capital letter, and "social" fails because it is the folder of kind 8, not a settings
    // word.
    const std::pair<const char*, int> keys[] = {{"toolbars", 12}, {"Categories", 11}, {"social", 11}, {"", 11}};
    for (const auto& [key, kind] : keys) EXPECT_EQ(ZVUtilities::getTemplateTypeForKeyString(key), kind) << key;
}

// ---- classifier --------------------------------------------------------------------------------

TEST_F(PageURLs, ClassifierAnswersTheFirstPatternThatMatches) {
    // A link can hold several patterns, so the order of the tests decides. The third case has
    // "/6.0/article/" in its query but "/6.0/categories" in its path, and answers 1. Text without
    // a known pattern, the empty string included, also answers 1, whereas 11 is expected for a
    // link that has another link right after "/6.0/".
    const std::pair<std::string, int> cases[] = {
        {B + "articles/12/34", 2},
        {B + "article/12/34/56", 3},
        {B + "categories/12?next=" + B + "article/1/2/3", 1},
        {B + "sections/12", 6},
        {B + "favorites/12", 5},
        {B + "search/12?q=x", 4},
        {B + "community/12", 7},
        {"http://x.test/6.0/http://elsewhere", 11},
        {"http://appsurl/close", 1},
        {API + "entity/5", 15},
        {API + "entity/5?back=" + B, 1},          // also names the content base: not generic
        {API + "x/6.0/articles/1", 2},            // the articles test comes first
        {"", 1},
        {"not a url at all", 1},
    };
    // The capture has to exist before the loop, because the line looked for afterwards is logged
    // by the classifier calls inside it.
    platform::LogCapture log;
    for (const auto& [url, kind] : cases) EXPECT_EQ(getTemplateTypeFromString(url), kind) << url;
    EXPECT_TRUE(log.contains("-->> is articles url: /6.0/articles"));
}

// ---- parsing -----------------------------------------------------------------------------------

TEST_F(PageURLs, URLAttributesSplitPathAndQueryBehindAnyBase) {
    // The pieces after the base are read by position: "articles" is the type, 100 the network id
    // and 7 the category id. A parameter without an equals sign, here "x", is left out of params.
    EXPECT_EQ(ZVUtilities::getURLAttributes(B + "articles/100/7?tmpl=a&x"),
              (Json{{"type", "articles"}, {"netID", "100"}, {"categoryID", "7"}, {"params", {{"tmpl", "a"}}}}));
    // A bare base is still a page link: the type is empty text, params is an empty object, and the
    // id keys are absent rather than null.
    EXPECT_EQ(ZVUtilities::getURLAttributes(B),
              (Json{{"type", ""}, {"params", Json::object()}}));
    // A fourth number after the type has no key and is dropped. In the query, "%20b" stays
    // escaped, and "c=d=e" is left out because it holds more than one equals sign.
    EXPECT_EQ(ZVUtilities::getURLAttributes(API + "article/1/2/3/4?a=%20b&c=d=e"),
              (Json{{"type", "article"}, {"netID", "1"}, {"categoryID", "2"}, {"itemID", "3"},
                    {"params", {{"a", "%20b"}}}}));
    // Having "/6.0/articles" in the path is not enough. The link must start at a known base,
    // otherwise there is no answer at all.
    EXPECT_EQ(ZVUtilities::getURLAttributes("http://other.test/6.0/articles/1"), std::nullopt);
    // An article's public page on the platform's site names the same page.
    EXPECT_EQ(ZVUtilities::getURLAttributes("https://pages.example.test/4.0/article/1/2/3"),
              (Json{{"type", "article"}, {"netID", "1"}, {"categoryID", "2"}, {"itemID", "3"}, {"params", Json::object()}}));
    // The public page form needs the version segment before "article", so the same link without
    // "4.0" is not taken as a page.
    EXPECT_EQ(ZVUtilities::getURLAttributes("https://pages.example.test/article/1/2/3"), std::nullopt);
    EXPECT_EQ(ZVUtilities::getURLAttributes(std::nullopt), std::nullopt);
    EXPECT_EQ(ZVUtilities::getURLAttributes(std::string("")), std::nullopt);
}

// This reader does not check the base, so it serves command links such as those on appsurl. It
// treats parameters as getURLAttributes does: "x" and "y=1=2" are dropped because neither has
// exactly one equals sign.
TEST_F(PageURLs, AnyURLAttributesReadOnlyTheQuery) {
    EXPECT_EQ(ZVUtilities::getAnyURLAttributes("http://appsurl/fav?id=3&x&y=1=2"), (Json{{"params", {{"id", "3"}}}}));
    // Without a query the params key is still there, holding an empty object, so an empty answer
    // is kept for an absent link.
    EXPECT_EQ(ZVUtilities::getAnyURLAttributes("http://appsurl/fav"), (Json{{"params", Json::object()}}));
    EXPECT_EQ(ZVUtilities::getAnyURLAttributes(std::nullopt), std::nullopt);
}

TEST_F(PageURLs, QueryStringParametersKeepEveryKeyAndTheRestOfTheValue) {
    // Unlike the two readers above, this one drops no named parameter. A bare "a" gets empty text,
    // and of two equal keys the later wins. Equals signs ahead of the first text are skipped, so
    // "=x" becomes the key "x" with no value, and "k==v=w" becomes k with "v=w". Equals signs at
    // the end of a value stay, which keeps base64 padding whole.
    const std::pair<std::string, Json> cases[] = {
        {"http://h/p?a&b=2", {{"a", ""}, {"b", "2"}}},
        {"http://h/p?a=1&a=2", {{"a", "2"}}},
        {"http://h/p?=x&&k==v=w", {{"x", ""}, {"k", "v=w"}}},
        {"http://h/p?tok=YWJj==", {{"tok", "YWJj=="}}},
        {"http://h/p", Json::object()},
    };
    for (const auto& [url, params] : cases)
        EXPECT_EQ(ZVUtilities::getQueryStringParametersForURL(platform::Url(url)), params) << url;
}

TEST_F(PageURLs, ValueForKeyIsRawAndKeepsEqualsSignsOfTheValue) {
    // The value is everything after the first equals sign, still escaped: "b=2=3" gives "2=3" and
    // "%3D" is not turned into "=". Callers that need plain text have to unescape it themselves.
    const auto request = UrlRequest::withString("http://appsurl/share?a=1&b=2=3&tok=YWJj%3D==&e=&k");
    const std::pair<const char*, Text> cases[] = {
        {"a", "1"}, {"b", "2=3"}, {"tok", "YWJj%3D=="}, {"e", ""}, {"k", none}, {"missing", none}, {"", none}};
    for (const auto& [key, value] : cases) EXPECT_EQ(ZVUtilities::getValueForKey(key, request), value) << key;
    EXPECT_EQ(ZVUtilities::getValueForKey("a", UrlRequest::withString("http://appsurl/share")), none);
    EXPECT_EQ(ZVUtilities::getValueForKey("a", std::nullopt), none);
    // The link names the key, but the space in its host makes it unusable as a URL, so no value is
    // found.
    EXPECT_EQ(ZVUtilities::getValueForKey("a", UrlRequest::withString("http://bad host/?a=1")), none);
}

// ---- equality ----------------------------------------------------------------------------------

TEST_F(PageURLs, PageURLEquality) {
    struct Case {
        std::string a, b;
        bool equal;
    };
    // The comparison goes by the parts of the page, not by the text. Parameters match by key and
    // value in any order, and an id present on one side only is a difference. So two identical
    // "articles" links are unequal, while links on two different bases can be equal. The last row
    // is unequal because other.test is no known base.
    const Case cases[] = {
        {B + "articles/1/2?x=1&y=2", B + "articles/1/2?y=2&x=1", true},
        {B + "articles/1", B + "articles/1", true},                // no category on both sides
        {B + "articles/1/2/3", B + "articles/1/2", false},
        {B + "articles/1/2", B + "articles/1/3", false},
        {B + "articles/1/2?x=1", B + "articles/1/2?x=2", false},
        {B + "articles", B + "articles", false},                    // no network id: never equal
        {B + "articles/1", API + "articles/1", true},               // the base is not compared
        {B + "articles/1", "http://other.test/articles/1", false},
    };
    for (const auto& c : cases) EXPECT_EQ(ZVUtilities::isURL(c.a, c.b), c.equal) << c.a << " vs " << c.b;
}

// Two comparisons are held side by side: isURLRequestEqual takes the query into account, while
// isRequest looks past it.
TEST_F(PageURLs, RequestEquality) {
    const auto a = UrlRequest::withString("http://h/p%20q?x=1");
    EXPECT_TRUE(ZVUtilities::isURLRequestEqual(a, UrlRequest::withString("http://h/p%20q?x=1")));
    EXPECT_FALSE(ZVUtilities::isURLRequestEqual(a, UrlRequest::withString("http://h/p%20q?x=2")));
    EXPECT_FALSE(ZVUtilities::isURLRequestEqual(a, std::nullopt));
    // Two absent requests are not equal either, so a caller cannot use this test to learn that
    // both are missing.
    EXPECT_FALSE(ZVUtilities::isURLRequestEqual(std::nullopt, std::nullopt));

    EXPECT_TRUE(ZVUtilities::isRequest(a, UrlRequest::withString("http://h/p%20q?y=9")));
    // An escaped and a plain space in the path count as the same, and the missing query does not
    // matter. In the next line the path itself is shorter, which does.
    EXPECT_TRUE(ZVUtilities::isRequest(a, UrlRequest::withString("http://h/p q")));
    EXPECT_FALSE(ZVUtilities::isRequest(a, UrlRequest::withString("http://h/p")));
}

// ---- special URLs ------------------------------------------------------------------------------

TEST_F(PageURLs, SpecialURLTestsAreSubstringTests) {
    using Test = bool (*)(const UrlRequest&);
    // The tests share one signature, so a function pointer lets one loop run them all. A new
    // special-URL test needs only a row with one link that passes and one that does not.
    struct Case {
        const char* name;
        Test test;
        std::string yes, no;
    };
    // Most pairs differ by as little as possible, to show which text decides. For articles,
    // favorites and search it includes the slash after the word, so B + "articles" fails.
    // "subsections" passes because "sections" may stand inside a longer word, and the popover test
    // accepts any host but insists on 6.0.
    const Case cases[] = {
        {"back", ZVUtilities::isBackButtonURL, B + "categories/1", B + "category/1"},
        {"articles back", ZVUtilities::isArticlesBackButtonURL, B + "articles/1", B + "articles"},
        {"sections", ZVUtilities::isSectionsURL, "http://x.test/subsections", "http://x.test/section"},
        {"popover", ZVUtilities::isCategoryPoPOverURL, "http://any.test/6.0/categories", "http://any.test/5.0/categories"},
        {"favourite login", ZVUtilities::isFavoriteLoginURL, B + "favorites/1", B + "favorites"},
        {"search", ZVUtilities::isSearchURL, B + "search/1", B + "search"},
        {"base", ZVUtilities::hasBaseURL, B + "x", "http://content.example.test/api/5.0/"},
        // The base is told by the link's origin and path, never by its text elsewhere in the link.
        {"base, not in a query", ZVUtilities::hasBaseURL, B + "x?u=1", "http://other.test/share?u=" + B + "x"},
        {"community", ZVUtilities::isCommunityPageURL, B + "community/1", B + "social/1"},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(c.test(UrlRequest::withString(c.yes))) << c.name;
        EXPECT_FALSE(c.test(UrlRequest::withString(c.no))) << c.name;
        // A default-constructed request has no link to search, and every test must answer false
        // for it.
        EXPECT_FALSE(c.test(UrlRequest())) << c.name << ": a request without URL text";
    }
}

TEST_F(PageURLs, URLContainsString) {
    const platform::Url url("http://appsurl/fav?id=1");
    EXPECT_TRUE(containsString(url, "appsurl/fav"));
    EXPECT_FALSE(containsString(url, "delFav"));
    // An empty search text is refused here, whereas std::string::find would report it as found at
    // position 0.
    EXPECT_FALSE(containsString(url, ""));
}

// ---- placeholders and paths --------------------------------------------------------------------

TEST_F(PageURLs, PlaceholdersBecomeTheAPIHostAndTheNetworkId) {
    // Both occurrences of {{netid}} are replaced, in the path and in the query, and 123 is the
    // fixture's network id. The scheme comes from the text, not from the API base: the request
    // below keeps its http.
    EXPECT_EQ(ZVUtilities::substitueURLParams("https://{{base_api_url}}/home/{{netid}}?n={{netid}}"),
              "https://platform.example.test/v1.0/home/123?n=123");
    EXPECT_EQ(ZVUtilities::substitueURLParams("plain"), "plain");
    auto request = UrlRequest::withString("http://{{base_api_url}}/x");
    // POST is set so that it differs from the GET expected below. The method is not carried over
    // to the substituted request, so a caller that needs another one must set it on the result.
    request.httpMethod = "POST";
    const auto substituted = ZVUtilities::substitueURLParamsInRequest(request);
    EXPECT_EQ(substituted.url.absoluteString(), "http://platform.example.test/v1.0/x");
    EXPECT_EQ(substituted.httpMethod, "GET");
}

TEST_F(PageURLs, PhotoViewerListTakesImagesThatHaveTheirCaption) {
    const std::string command = "http://appsurl/imageviewer";
    // After the command the text is read as pairs of image and caption split by "##". In the first
    // case u1 has c1, but u2 has nothing after it and is left out. Doubled separators leave empty
    // pieces, which are skipped. Unescaping comes before splitting, so "%23%23" separates as well,
    // and an escape that cannot be read, "%zz", empties the whole list.
    const std::pair<std::string, std::vector<std::string>> cases[] = {
        {command + "##u1##c1##u2", {"u1"}},
        {command + "##u1##c1##u2##c2", {"u1", "u2"}},
        {command + "##u1", {}},
        {command + "####u1####c1", {"u1"}},
        {command + "%23%23http%3A%2F%2Fh%2Fa.png%23%23cap", {"http://h/a.png"}},
        {"##u1##c1", {"u1"}},
        {command + "##bad%zz##c", {}},
    };
    for (const auto& [text, urls] : cases) EXPECT_EQ(ZVUtilities::getPhotoViewerURL(text), urls) << text;
}

TEST_F(PageURLs, ResourcePathsLoseTheResourceHost) {
    EXPECT_EQ(ZVUtilities::getTemplateResourceDirectory(), "resources_6.0.x");
    EXPECT_EQ(ZVUtilities::getDynamicPathFromURLString(RES + "/js/a.js"), "resources_6.0.x/js/a.js");
    // The host is removed wherever it stands in the text, not just at the start, so whole pieces
    // of HTML can be passed. Text without the resource host comes back unchanged.
    EXPECT_EQ(ZVUtilities::getDynamicPathFromURLString("<img src=\"" + RES + "/i.png\">"),
              "<img src=\"resources_6.0.x/i.png\">");
    EXPECT_EQ(ZVUtilities::getDynamicPathFromURLString("http://other.test/x"), "http://other.test/x");
}

TEST_F(PageURLs, DeletingTheLastPathComponentRemovesOnlyTheFinalOne) {
    // The cut is made at the last slash. "a/b/" therefore loses just its slash, because the piece
    // after it is empty, and text without a slash is returned whole instead of becoming empty.
    const std::pair<std::string, std::string> cases[] = {
        {"a/b/c/b", "a/b/c"},          // an earlier piece of the same name stays
        {"http://h/x/y.png", "http://h/x"},
        {"a/b/", "a/b"},
        {"abc", "abc"},
        {"", ""},
    };
    for (const auto& [text, result] : cases) EXPECT_EQ(ZVUtilities::deleteLastPathComponentFromURLString(text), result);
    // This is the other half of the cut: the piece after the last slash. A link ending in a slash
    // gives empty text, and an absent link gives none.
    EXPECT_EQ(ZVUtilities::getPathNameForLink(std::string("http://h/a/b.png")), "b.png");
    EXPECT_EQ(ZVUtilities::getPathNameForLink(std::string("http://h/a/")), "");
    EXPECT_EQ(ZVUtilities::getPathNameForLink(std::nullopt), none);
}

TEST_F(PageURLs, EscapingAndUnescaping) {
    // Everything except letters, digits and "-_.~" is escaped, so the result fits inside a single
    // query value but a whole link would lose its structure. A character outside ASCII is escaped
    // byte by byte in UTF-8: é becomes %C3%A9.
    EXPECT_EQ(ZVUtilities::encodedURLString("a b:/=,!$&'()*+;[]@#?é"),
              "a%20b%3A%2F%3D%2C%21%24%26%27%28%29%2A%2B%3B%5B%5D%40%23%3F%C3%A9");
    EXPECT_EQ(ZVUtilities::encodedURLString("safe-_.~09AZ"), "safe-_.~09AZ");
    // A plus sign stays a plus sign; it is not read as a space, which matches the encoder writing
    // spaces as %20.
    EXPECT_EQ(ZVUtilities::decodedURLString("a%20b%C3%A9+"), "a bé+");
    // A percent sign without two hex digits after it makes the whole text unreadable, and the
    // answer is none rather than the text as it was.
    EXPECT_EQ(ZVUtilities::decodedURLString("100%"), none);
}

TEST_F(PageURLs, ResourceKindTests) {
    struct Case {
        const char* text;
        bool image, script, css, font;
    };
    // Image, script and style tests look at the path without its query: "a.gif?x.js" is an image
    // and not a script. Upper-case and lower-case extensions both count for images.
    const Case cases[] = {
        {"http://h/a.png", true, false, false, false},
        {"http://h/a.JPG?v=2", true, false, false, false},
        {"http://h/a.jpeg", true, false, false, false},
        {"http://h/a.Png", false, false, false, false},   // mixed case is not an image
        {"http://h/a.gif?x.js", true, false, false, false},
        {"http://h/app.js?v=1", false, true, false, false},
        {"http://h/s.css", false, false, true, false},
        {"http://h/f.woff", false, false, false, true},
        {"http://h/f.svg?x", false, false, false, false}, // fonts look at the whole text
        {"http://h/f.OTF", false, false, false, true},
        {"", false, false, false, false},
    };
    // All four tests run on every text, so a row also proves that a link of one kind is refused by
    // the other three.
    for (const auto& c : cases) {
        EXPECT_EQ(ZVUtilities::isValidImageURL(c.text), c.image) << c.text;
        EXPECT_EQ(ZVUtilities::isValidJavaScriptFileUrl(c.text), c.script) << c.text;
        EXPECT_EQ(ZVUtilities::isValidCssFileUrl(c.text), c.css) << c.text;
        EXPECT_EQ(ZVUtilities::isValidFontURL(c.text), c.font) << c.text;
    }
}

TEST_F(PageURLs, URLsFoundInAText) {
    // The page link has no image extension and must be skipped. The upper-case link shows that
    // scheme and extension are matched in either case, and that the result keeps the link's own
    // spelling, its query and the order of the text.
    const std::string html =
        "<img src=\"http://h.test/i/a.png\"> <a href=\"https://h.test/page\">x</a> "
        "<img src=\"HTTP://H.TEST/b.JPG?w=2\"> <img src=\"http://h.test/c.gif\">";
    EXPECT_EQ(ZVUtilities::getHttpURLsForString(html),
              (std::vector<std::string>{"http://h.test/i/a.png", "HTTP://H.TEST/b.JPG?w=2", "http://h.test/c.gif"}));
    // Text that was searched without success gives an empty list, while empty or absent text gives
    // no list at all; callers have to handle both.
    EXPECT_EQ(ZVUtilities::getHttpURLsForString(std::string("no links")), std::vector<std::string>{});
    EXPECT_EQ(ZVUtilities::getHttpURLsForString(std::string("")), std::nullopt);
    EXPECT_EQ(ZVUtilities::getHttpURLsForString(std::nullopt), std::nullopt);

    // Of the two file links only the image is taken; the pdf is passed over.
    const std::string files = "<img src=\"file:///c/a.png\"><a href=\"file:///c/doc.pdf\">";
    EXPECT_EQ(ZVUtilities::getFileURLsForString(files), (std::vector<std::string>{"file:///c/a.png"}));
    // This link has no image extension and is still taken, because of the folder name in its path.
    const std::string cached = "<img src=\"file:///c/Kelmora/x.bin\">";
    EXPECT_EQ(ZVUtilities::getFileURLsForString(cached), (std::vector<std::string>{"file:///c/Kelmora/x.bin"}));
    EXPECT_EQ(ZVUtilities::getFileURLsForString(std::string("")), std::nullopt);
}

TEST_F(PageURLs, ValidateURL) {
    EXPECT_TRUE(ZVUtilities::validateUrl("http://www.example.test/path/page"));
    EXPECT_TRUE(ZVUtilities::validateUrl("https://a-b.test"));
    EXPECT_FALSE(ZVUtilities::validateUrl("ftp://example.test"));
    EXPECT_FALSE(ZVUtilities::validateUrl("http://example"));
    EXPECT_FALSE(ZVUtilities::validateUrl(""));
}

}  // namespace
