// The template page format: the filled page text of a template and values (golden file), the
// settings that switch each part, and the escaping of values that come from outside.

#include <gtest/gtest.h>

#include <functional>

#include "platform/FileUtil.h"
#include "platform/Values.h"
#include "screens/ZVTemplatePageFormat.h"

#include <cstdlib>
#include <limits>
#include <string>

using platform::Json;

namespace {

std::string fixture(const std::string& name) {
    auto text = platform::readFile(std::string(ZV_TEST_FIXTURES) + "/" + name);
    EXPECT_TRUE(text.has_value()) << name;
    return text.value_or(std::string());
}

zvpage::SkeletonValues valuesFrom(const Json& v) {
    zvpage::SkeletonValues values;
    values.skeleton = v["skeleton"];
    for (const auto& id : v["offlineCatIds"]) values.offlineCatIds.push_back(id.get<std::string>());
    values.cacheStatus = v["cacheStatus"];
    values.deviceId = v["deviceId"].get<std::string>();
    values.deviceInfo = v["deviceInfo"];
    values.hashValues = v["hashValues"];
    values.cacheStatusDelta = v["cacheStatusDelta"];
    values.isOffline = v["isOffline"].get<bool>();
    values.currentCategoryStamp = v["currentCategoryStamp"].get<std::string>();
    values.localizationMessages = v["localizationMessages"];
    values.urlMappings = v["urlMappings"];
    return values;
}

// A page as the page view builds it: every place of the template filled in one pass. With
// `writes`, the items are written into the page in place, as a page of the whole content is.
std::string fill(const std::string& html, const Json& input,
                 const std::function<void(platform::PageScriptWriter&)>& writes = {}) {
    const auto settings = zvpage::registerSettings(html);
    zvpage::PageFills fills;
    fills.beforeHeadEnd = {zvpage::oIPStatements(settings.value_or(Json::object()), valuesFrom(input["values"]))};
    fills.adStr = zvpage::adText(settings, input["ad"].get<std::string>());
    fills.parameters = input["parameters"];
    if (writes) {
        fills.writeJson = writes;
        fills.jsonSizeHint = input["items"].dump().size();
    } else {
        fills.jsonStr = zvpage::jsonText(settings, input["items"]);
    }
    return zvpage::fillPlaces(html, fills);
}

}  // namespace

TEST(TemplatePageFormat, FilledCategoryPageMatchesGoldenFile) {
    const std::string page = fill(fixture("category.html"), *platform::parseJson(fixture("category.json")));
    const std::string expectedPath = std::string(ZV_TEST_FIXTURES) + "/category.expected.html";
    if (std::getenv("ZV_REGENERATE_GOLDEN")) {
        ASSERT_TRUE(platform::writeFileAtomically(expectedPath, page));
    }
    EXPECT_EQ(page, fixture("category.expected.html"));
    // Content from outside cannot close the page's script element.
    EXPECT_EQ(page.find("</script><script>alert(1)"), std::string::npos);

    // The same page with its items written in place: the same bytes, and the page had room for
    // them before they were written, so it was never copied to grow (a whole content's page is
    // megabytes).
    const std::string html = fixture("category.html");
    const Json input = *platform::parseJson(fixture("category.json"));
    const auto settings = zvpage::registerSettings(html);
    int writes = 0;
    const char* before = nullptr;
    const std::string written = fill(html, input, [&](platform::PageScriptWriter& out) {
        ++writes;
        before = out.written().data();
        zvpage::appendJsonText(out, settings, &input["items"]);
        EXPECT_EQ(out.written().data(), before) << "the page grew by a copy while its items were written";
    });
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(written, page);
}

TEST(TemplatePageFormat, StatementsFollowTheSettings) {
    zvpage::SkeletonValues values;
    values.deviceId = "d";
    struct Case {
        const char* settings;
        const char* expected;
    } cases[] = {
        // No settings: only the statements that are always there.
        {"{}", "oIP.oDeviceId ='d';oIP.oDeviceInfo =(null);oIP.isOffline =false;"},
        // A skeleton asked for but not held still gives a complete statement.
        {R"({"fetchSkeleton":"true"})", "oIP.oSkeleton =null;oIP.oDeviceId ='d';oIP.oDeviceInfo =(null);oIP.isOffline =false;"},
        // fetchCacheStatus other than "true": the status without its delta.
        {R"({"fetchCacheStatus":"false"})",
         "oIP.oCacheStatus = (null);oIP.oDeviceId ='d';oIP.oDeviceInfo =(null);oIP.isOffline =false;"},
        {R"({"fetchCacheStatus":"true"})",
         "oIP.oCacheStatus = (null);oIP.oDeviceId ='d';oIP.oDeviceInfo =(null);oIP.oCacheStatusDelta =(null);"
         "oIP.isOffline =false;"},
        // Offline ids asked for but none downloaded: nothing.
        {R"({"fetchOfflineCatIds":"true"})", "oIP.oDeviceId ='d';oIP.oDeviceInfo =(null);oIP.isOffline =false;"},
        {R"({"hashValues":["a"]})", "oIP.oDeviceId ='d';oIP.oDeviceInfo =(null);oIP.oHash ={};oIP.isOffline =false;"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(zvpage::oIPStatements(*platform::parseJson(c.settings), values).text(), c.expected) << c.settings;
}

TEST(TemplatePageFormat, TextsBetweenQuotesCannotBreakTheScript) {
    zvpage::SkeletonValues values;
    values.deviceId = "x';alert(1);'";
    values.currentCategoryStamp = "</script>";
    values.offlineCatIds = {"1'"};
    const std::string s = zvpage::oIPStatements(Json{{"fetchOfflineCatIds", "true"}}, values).text();
    EXPECT_NE(s.find("oIP.oOfflineCatIds ='1\\'';"), std::string::npos) << s;
    EXPECT_NE(s.find("oIP.oDeviceId ='x\\';alert(1);\\'';"), std::string::npos) << s;
    EXPECT_NE(s.find("oIP.currCatTS ='<\\/script>';"), std::string::npos) << s;

    const std::string search = zvpage::appendSearchTerm("<head></head>", "it's </script>");
    EXPECT_EQ(search, "<head><script language=\"javascript\" type=\"text/javascript\">oIP.params ={'searchterm':'it\\'s "
                      "<\\/script>'}</script></head>");
}

TEST(TemplatePageFormat, ScriptGoesBeforeEveryHeadEnd) {
    EXPECT_EQ(zvpage::insertScriptBeforeHeadEnd("a</head>b</head>", "S;"),
              "a<script language=\"javascript\" type=\"text/javascript\">S;</script></head>b"
              "<script language=\"javascript\" type=\"text/javascript\">S;</script></head>");
    EXPECT_EQ(zvpage::insertScriptBeforeHeadEnd("<body>no head end</body>", "S;"), "<body>no head end</body>");
}

TEST(TemplatePageFormat, JsonAndAdPlaceholders) {
    const std::string noSettings = "{jsonStr}|{adStr}";
    const std::string dataOff = "oIP.registerSettings('{\"fetchData\":\"false\",\"fetchAd\":\"no\"}');{jsonStr}|{adStr}";
    const std::string dataOn = "oIP.registerSettings('{\"fetchData\":\"true\"}');{jsonStr}";
    const Json items = Json::array({Json{{"id", 1}}});
    EXPECT_EQ(zvpage::replaceJsonString(noSettings, zvpage::registerSettings(noSettings), items), "[{\"id\":1}]|{adStr}");
    EXPECT_EQ(zvpage::replaceJsonString(dataOn, zvpage::registerSettings(dataOn), items),
              "oIP.registerSettings('{\"fetchData\":\"true\"}');[{\"id\":1}]");
    EXPECT_EQ(zvpage::replaceJsonString(dataOff, zvpage::registerSettings(dataOff), items).substr(dataOff.size() - 17),
              "[]|{adStr}");
    EXPECT_EQ(zvpage::replaceJsonString("{jsonStr}", std::nullopt, std::nullopt), "null");

    EXPECT_EQ(zvpage::replaceAdString(noSettings, std::string("{\"a\":\"</b>\"}")), "{jsonStr}|{\"a\":\"<\\/b>\"}");
    EXPECT_EQ(zvpage::replaceAdString(noSettings, std::nullopt), "{jsonStr}|\"\"");
    EXPECT_EQ(zvpage::replaceAdString(noSettings, std::string("alert(1)")), "{jsonStr}|\"\"");
    EXPECT_NE(zvpage::replaceAdString(dataOff, std::string("{}")).find("|{}"), std::string::npos);
}

TEST(TemplatePageFormat, ParameterInitialisersReceiveTheParameters) {
    const Json parameters{{"id", "7"}};
    struct Case {
        const char* html;
        const char* expected;
    } cases[] = {
        {"oIP.params = {};", "oIP.params = {\"id\":\"7\"};"},
        {"oIP.params={};x;OIP.PARAMS  =  '{}';", "oIP.params={\"id\":\"7\"};x;OIP.PARAMS  =  '{\"id\":\"7\"}';"},
        {"oIP.params = {a:1};", "oIP.params = {a:1};"},
        {"no initialiser", "no initialiser"},
        // Between the template's quotes the JSON goes in as a string of that quote kind.
        {"oIP.params=\"{}\";", "oIP.params=\"{\\\"id\\\":\\\"7\\\"}\";"},
    };
    for (const auto& c : cases) EXPECT_EQ(zvpage::replaceParameterString(c.html, parameters), c.expected) << c.html;
    const Json hostile{{"q", "it's \"x\" </script>"}};
    EXPECT_EQ(zvpage::replaceParameterString("oIP.params='{}';", hostile),
              R"(oIP.params='{"q":"it\'s \\"x\\" <\/script>"}';)");
    EXPECT_EQ(zvpage::replaceParameterString("oIP.params=\"{}\";", hostile),
              R"(oIP.params="{\"q\":\"it's \\\"x\\\" <\/script>\"}";)");
    EXPECT_EQ(zvpage::replaceParameterString("oIP.params = {};", Json::object()), "oIP.params = {};");
    EXPECT_EQ(zvpage::replaceParameterString("oIP.params = {};", std::nullopt), "oIP.params = {};");
    EXPECT_EQ(zvpage::replaceParameterString("oIP.params = {};", Json{{"t", "</script>"}}),
              "oIP.params = {\"t\":\"<\\/script>\"};");
}

// Values put into the page are never searched for places: a title or an ad key holding a
// placeholder, a head end or a quote stays text inside its own literal.
TEST(TemplatePageFormat, FilledValuesAreNotFilledAgain) {
    const std::string html =
        "<head><script>oIP.params = {};</script></head><body><script>var ads={adStr};render({jsonStr});</script></body>";
    const std::string title = "News {adStr} {jsonStr} </head> oIP.params = {};";
    zvpage::PageFills fills;
    fills.beforeHeadEnd = {"oIP.oSkeleton =" + zvpage::literal(Json{{"title", title}}) + ";"};
    fills.adStr = zvpage::adText(std::nullopt, std::string(R"({"+alert(1)+":"{jsonStr}"})"));
    fills.parameters = Json{{"p", title}};
    fills.jsonStr = zvpage::jsonText(std::nullopt, Json::array({Json{{"title", title}}}));
    const std::string t = R"("News {adStr} {jsonStr} <\/head> oIP.params = {};")";
    EXPECT_EQ(zvpage::fillPlaces(html, fills),
              "<head><script>oIP.params = {\"p\":" + t + "};</script>"
              "<script language=\"javascript\" type=\"text/javascript\">oIP.oSkeleton ={\"title\":" + t + "};</script></head>"
              R"(<body><script>var ads={"+alert(1)+":"{jsonStr}"};render([{"title":)" + t + "}]);</script></body>");
    // Each place alone leaves the others as they are.
    EXPECT_EQ(zvpage::fillPlaces(html, {}), html);
}

TEST(TemplatePageFormat, ControlSettingsAndTheirDefaults) {
    EXPECT_EQ(zvpage::getPageControllerInfoFromContent(fixture("category.html")),
              (Json{{"objCnt", "3"}, {"pObjCnt", "2"}, {"lObjCnt", "4"}}));
    const Json defaults{{"objCnt", "1"}, {"pObjCnt", "1"}, {"lObjCnt", "1"}, {"paging", "true"}};
    EXPECT_EQ(zvpage::getPageControllerInfoFromContent("<html></html>"), defaults);
    EXPECT_EQ(zvpage::getPageControllerInfoFromContent("<!-- CONTROL_SETTINGS\nfoo/1\n-->"), defaults);
    EXPECT_EQ(zvpage::getPageControllerInfoFromContent("<!-- CONTROL_SETTINGS\npaging/ false \nhideToolbar/true-->"),
              (Json{{"paging", "false"}, {"hideToolbar", "true"}}));
}

TEST(TemplatePageFormat, SettingsBeyondTheirWindowCountAsAbsent) {
    const std::string near = "oIP.registerSettings('{\"fetchData\":\"false\"}');";
    const std::string far = "oIP.registerSettings('{\"fetchData\":\"false\"," + std::string(820, ' ') + "\"x\":1}');";
    EXPECT_TRUE(zvpage::registerSettings(near).has_value());
    EXPECT_FALSE(zvpage::registerSettings(far).has_value());
}

TEST(TemplatePageFormat, CategoryPageSizesAndSlices) {
    struct Case {
        const char* attributes;  // "" for none
        int count, previousLandscape, portrait, landscape;
    } cases[] = {
        {"", 10, 6, 4, 6},                                                   // no attributes: 4, landscape kept
        {R"({"paging":"FALSE"})", 10, 6, 10, 10},                            // one page holds all
        {R"({"paging":"true","pObjCnt":"2","lObjCnt":"3","objCnt":"5"})", 10, 6, 2, 3},
        {R"({"pObjCnt":"0","lObjCnt":"3","objCnt":"5"})", 10, 6, 5, 5},     // a zero count: objCnt for both
        {R"({"objCnt":"0"})", 10, 6, 4, 4},                                  // no usable count: the default
        {R"({"objCnt":"3"})", 10, 6, 3, 3},
    };
    for (const auto& c : cases) {
        const std::optional<Json> attributes =
            *c.attributes ? platform::parseJson(c.attributes) : std::optional<Json>();
        EXPECT_EQ(zvpage::categoryPageSizes(attributes, c.count, c.previousLandscape),
                  std::make_pair(c.portrait, c.landscape))
            << c.attributes;
    }
    const Json source = Json::array({0, 1, 2, 3, 4});
    EXPECT_EQ(zvpage::slice(source, 1, 2), Json::array({2, 3}));
    EXPECT_EQ(zvpage::slice(source, 2, 2), Json::array({4}));  // the last page holds the rest
    EXPECT_TRUE(zvpage::slice(source, 3, 2).empty());          // past the end
    EXPECT_TRUE(zvpage::slice(source, 0, 0).empty());
    EXPECT_EQ(zvpage::slice(source, 0, 5), source);
}

// A template may name any page size: a page takes what exists, at once, whatever the size or the
// page asked for (a walk over the named size took seconds per page at every start).
TEST(TemplatePageFormat, AHugePageSizeCostsNoMoreThanTheItemsThatExist) {
    const Json source = Json::array({0, 1, 2, 3, 4});
    const int huge = std::numeric_limits<int>::max();
    const auto [portrait, landscape] = zvpage::categoryPageSizes(Json{{"objCnt", std::to_string(huge)}}, 5, 4);
    EXPECT_EQ(portrait, huge);
    for (long long page = 0; page < 100; ++page) {
        SCOPED_TRACE(page);
        EXPECT_EQ(zvpage::slice(source, page, landscape), page == 0 ? source : Json::array());
    }
    EXPECT_TRUE(zvpage::slice(source, std::numeric_limits<long long>::max(), huge).empty());
    EXPECT_TRUE(zvpage::slice(source, std::numeric_limits<long long>::max(), 2).empty());
}
