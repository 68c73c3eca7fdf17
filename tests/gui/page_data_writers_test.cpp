// Every writer of page data, with values that break a page: each place a template is filled at
// (the page JSON, the whole content written in place, the ad, the app settings, the parameters in
// their three forms, the inserted oIP statements of the pages and of the sections page, the search
// term) and each answer a page gets while it shows. In a real WebKit page, each page is read to its
// end and each value reads back as exactly the value. Needs a display (run under xvfb-run).

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "WebMachinery.h"
#include "platform/URLCache.h"
#include "platform/ui/PageScript.h"
#include "screens/ZVTemplatePageFormat.h"
#include "support/PageScriptForTests.h"
#include "templates/ZVBridgeAnswer.h"
#include "web_support.h"

namespace {

using platform::Json;
using platform::PageScript;
using webtest::spinUntil;

// Each breaks a page in its own way: a comment start and a script start (between them the HTML
// parser no longer ends the element at "</script>"), the element's end, a CDATA end, the line and
// paragraph separators, NUL, both quotes, a backtick and a backslash.
const std::vector<std::string>& hostileValues() {
    // The backslash stands last in its value, so left unescaped it would swallow the quote that
    // closes the text. The upper-case tag is there because HTML matches tag names whatever their
    // case. The value with NUL is built with its length, 4, as a plain C string would end after
    // "n".
    static const std::vector<std::string> values = {
        "Cul<!--<script>ture", "town<!--<script>", "</script><script>window.__broken=1</script>", "]]>",
        "a\u2028b\u2029c",     std::string("n\0ul", 4), "it's \"quoted\"", "`${x}` \\", "<SCRIPT>",
    };
    return values;
}

// Closes the body that head() opens. Its script must stay the last one in the page: if a value
// before it kept a script element open, the parser would read this one as more script text and
// __end would stay unset.
const std::string kPageEnd = "<script>window.__end = true;</script></body></html>";

struct WritersTest : ::testing::Test {
    // Taken when the fixture is constructed, so before SetUp installs the web machinery; TearDown
    // puts this same cache back.
    std::shared_ptr<URLCache> previousCache = URLCache::sharedURLCache();
    // A pointer rather than a plain member, so that the window can be made after the machinery is
    // installed and destroyed before it is uninstalled.
    std::unique_ptr<webtest::WebWindow> screen;

    // A failed ASSERT here leaves SetUp early and gtest skips the test's body, but TearDown still
    // runs, then with no screen to reset.
    void SetUp() override {
        ASSERT_TRUE(webtest::displayReady()) << "no display: run under xvfb-run (xvfb-run -a test_gui)";
        auto error = gui::installWebMachinery();
        ASSERT_FALSE(error) << error->localizedDescription();
        screen = std::make_unique<webtest::WebWindow>();
    }
    void TearDown() override {
        // The reverse of SetUp: the web view goes while the machinery it was made under is still
        // installed.
        screen.reset();
        gui::uninstallWebMachinery();
        URLCache::setSharedURLCache(previousCache);
    }

    // Scripts written by hand in this test go through here, and each ends in a string value: hence
    // the String(...), JSON.stringify(...) and closing 'ok' of the callers. The scripts under test
    // are evaluated directly instead.
    std::string ask(const std::string& script) {
        return screen->webView->stringByEvaluatingJavaScript(zvtest::testScript(script));
    }
    // The page's value of `expression`, as JSON.
    std::optional<Json> valueOf(const std::string& expression) {
        // Through JSON a NUL, a quote or a line separator comes back unchanged, and the text "1"
        // stays apart from the number 1. The result is empty when what the page returned does not
        // parse.
        return platform::parseJson(ask("JSON.stringify(" + expression + ")"));
    }
};

// One writer of a page: the page it builds holding `value`, and where the page keeps it.
struct PageWriter {
    const char* name;
    std::function<std::string(const std::string& value)> page;
    // A JavaScript expression evaluated once the page has loaded. It gives either the value itself
    // or an array in which each element must equal the value, for writers that fill several
    // places.
    const char* readBack;
};

// Declares oIP and got before `inHead`, since the scripts that follow assign to their members. The
// body is left open for the caller to add to and for kPageEnd to close.
std::string head(const std::string& inHead) {
    return "<html><head><script>var oIP = {params: {}}; var got = {};</script>" + inHead + "</head><body>";
}

// The settings that make the inserted script carry every value it can.
const Json kAllStatements = {{"fetchSkeleton", "true"}, {"fetchOfflineCatIds", "true"}, {"fetchCacheStatus", "true"},
                             {"hashValues", Json::array({"k"})}};

// The same value goes into all the fields, bare or one level down, so that one comparison serves
// for whatever a readBack array lists.
zvpage::SkeletonValues everyValue(const std::string& value) {
    zvpage::SkeletonValues values;
    values.skeleton = Json::array({{{"category_title", value}}});
    // One id only: the test expects oIP.oOfflineCatIds to equal the value itself, which a second
    // id would prevent.
    values.offlineCatIds = {value};
    values.cacheStatus = Json{{"v", value}};
    values.deviceId = value;
    values.deviceInfo = Json{{"v", value}};
    // The key has to be the "k" that kAllStatements asks for under hashValues, and that the
    // readBack reads as oIP.oHash.k.
    values.hashValues = Json{{"k", value}};
    values.cacheStatusDelta = Json{{"v", value}};
    values.currentCategoryStamp = value;
    values.localizationMessages = Json{{"v", value}};
    values.urlMappings = Json{{"v", value}};
    return values;
}

// A page whose head script starts its parameters with `script` (each of the initialiser's forms).
std::function<std::string(const std::string&)> parametersPage(std::string script) {
    // The script is captured by copy because the returned function is kept in the table long after
    // this call has ended.
    return [script](const std::string& v) {
        zvpage::PageFills fills;
        fills.parameters = Json{{"t", v}};
        // The {} in the script is the place that is filled. With the value "]]>", `oIP.params =
        // {};` becomes an assignment of an object whose t is that text, and the rest of the script
        // copies t to got.v. Left unfilled, got.v would be undefined.
        return zvpage::fillPlaces(head("<script>" + script + "</script>") + kPageEnd, fills);
    };
}

const std::vector<PageWriter>& pageWriters() {
    static const std::vector<PageWriter> writers = {
        {"page JSON",
         [](const std::string& v) {
             zvpage::PageFills fills;
             fills.jsonStr = zvpage::jsonText(std::nullopt, Json{{"t", v}});
             // The place stands where an expression is expected, so the fill has to be a complete
             // JavaScript literal for `.t` to be read from it.
             return zvpage::fillPlaces(head("") + "<script>got.v = {jsonStr}.t;</script>" + kPageEnd, fills);
         },
         "got.v"},
        {"whole content written in place",
         [](const std::string& v) {
             zvpage::PageFills fills;
             const Json all = Json::array({{{"category_title", v}}});
             // The content is appended to the page while it is being filled rather than handed
             // over as a finished string. The pointer is to the lambda's own copy of `all`, which
             // lives as long as `fills` does.
             fills.writeJson = [all](platform::PageScriptWriter& page) { zvpage::appendJsonText(page, std::nullopt, &all); };
             return zvpage::fillPlaces(head("") + "<script>got.v = {jsonStr}[0].category_title;</script>" + kPageEnd, fills);
         },
         "got.v"},
        {"stored content text written in place",
         [](const std::string& v) {
             zvpage::PageFills fills;
             // Unlike the row above, this one starts from JSON that is already text, so the value
             // has been through dump() once before the page writer sees it.
             const std::string stored = Json::array({{{"category_title", v}}}).dump();
             fills.writeJson = [stored](platform::PageScriptWriter& page) {
                 zvpage::appendJsonTextOfDump(page, std::nullopt, stored);
             };
             return zvpage::fillPlaces(head("") + "<script>got.v = {jsonStr}[0].category_title;</script>" + kPageEnd, fills);
         },
         "got.v"},
        {"ad",
         [](const std::string& v) {
             zvpage::PageFills fills;
             fills.adStr = zvpage::adText(std::nullopt, Json{{"t", v}}.dump());
             return zvpage::fillPlaces(head("") + "<script>got.v = {adStr}.t;</script>" + kPageEnd, fills);
         },
         "got.v"},
        {"app settings",
         [](const std::string& v) {
             zvpage::PageFills fills;
             fills.appSettings = zvpage::literal(Json{{"t", v}});
             // The template has this place inside double quotes, yet `.t` is read straight from
             // it: the fill must replace the quotes along with the place, as a string literal
             // would have no member t.
             return zvpage::fillPlaces(head("") + "<script>got.v = \"{appSettings}\".t;</script>" + kPageEnd, fills);
         },
         "got.v"},
        {"parameters", parametersPage("oIP.params = {};got.v = oIP.params.t;"), "got.v"},
        {"parameters as a '…' text", parametersPage("oIP.params = '{}';got.v = JSON.parse(oIP.params).t;"), "got.v"},
        {"parameters as a \"…\" text", parametersPage("oIP.params = \"{}\";got.v = JSON.parse(oIP.params).t;"), "got.v"},
        {"inserted statements",
         [](const std::string& v) {
             // The statements go in after head()'s own script, which has created oIP by then. The
             // readBack covers all ten values that everyValue sets.
             return zvpage::insertScriptBeforeHeadEnd(head("") + kPageEnd, zvpage::oIPStatements(kAllStatements, everyValue(v)));
         },
         "[oIP.oSkeleton[0].category_title, oIP.oOfflineCatIds, oIP.oCacheStatus.v, oIP.oDeviceId, oIP.oDeviceInfo.v,"
         " oIP.oHash.k, oIP.oCacheStatusDelta.v, oIP.currCatTS, oIP.oLocalizationMessages.v, oIP.urlMappings.v]"},
        {"sections page statements",
         [](const std::string& v) {
             // Same settings and values as the row above, but six are read back: the offline ids,
             // the cache status, the hash and the category stamp are not among them.
             return zvpage::insertScriptBeforeHeadEnd(head("") + kPageEnd,
                                                      zvpage::sectionsOIPStatements(kAllStatements, everyValue(v)));
         },
         "[oIP.oSkeleton[0].category_title, oIP.oDeviceId, oIP.oDeviceInfo.v, oIP.oCacheStatusDelta.v,"
         " oIP.oLocalizationMessages.v, oIP.urlMappings.v]"},
        {"search term", [](const std::string& v) { return zvpage::appendSearchTerm(head("") + kPageEnd, v); },
         "oIP.params.searchterm"},
    };
    return writers;
}

// Each pair of writer and value gets a page load of its own, so neither flag can be left over from
// the page before.
TEST_F(WritersTest, TableTestEveryPagePlaceReadsToItsEndAndHoldsTheValueAsText) {
    for (const PageWriter& writer : pageWriters()) {
        for (const std::string& value : hostileValues()) {
            SCOPED_TRACE(std::string(writer.name) + " with " + ::testing::PrintToString(value));
            screen->webView->loadHTMLString(writer.page(value), platform::Url());
            ASSERT_TRUE(screen->waitForLoad());
            // The two flags catch different breaks: __end is missing when the parser or a script
            // stopped short of the last element, and __broken is set when the value's own script
            // element was run.
            EXPECT_EQ(ask("String(window.__end === true && !window.__broken)"), "true") << "the page was not read to its end";
            const auto got = valueOf(writer.readBack);
            ASSERT_TRUE(got) << ask("document.documentElement.outerHTML");
            if (got->is_array()) {
                for (const Json& each : *got) EXPECT_EQ(each, Json(value));
            } else {
                EXPECT_EQ(*got, Json(value));
            }
        }
    }
}

// One answer a page gets: the script, and where the page's functions keep what they were given.
struct AnswerWriter {
    const char* name;
    // An optional because promptAnswerScript, for one, may give no script; builders that return a
    // plain PageScript convert to it.
    std::function<std::optional<PageScript>(const std::string& value)> script;
    const char* readBack;  // over `calls`: each call's name and arguments
};

// The page functions the answers call, each keeping its arguments (oTmpl's functions too).
const std::string kAnswerPage =
    "<html><head><script>var calls = [];"
    "function keeper(name) { return function () { calls.push([name].concat(Array.prototype.slice.call(arguments))); }; }"
    "['_callback','_setHash','_trigger','_setContext','_setArtDevID','_setVersion','_setDeviceType','addFavorite',"
    "'removeFavorite','postToTwitter','postToFacebook','_shout','isUserLoggedIn'].forEach(function (n) { window[n] = keeper(n); });"
    "var oTmpl = new Proxy({}, {get: function (target, name) { return keeper('oTmpl.' + String(name)); }});"
    "</script></head><body></body></html>";

// Index 0 of a recorded call is the function's name, so calls[0][1] is the first argument of the
// first call and calls[1][1] that of the second. A value that is itself sent in an array is read
// by element, as in calls[0][1][0], because the test takes an array result for a list of values to
// compare.
const std::vector<AnswerWriter>& answerWriters() {
    static const std::vector<AnswerWriter> writers = {
        {"callback value", [](const std::string& v) { return ZVBridgeAnswer::callbackScript("cb", Json{{"t", v}}); },
         "calls[0][1].t"},
        {"callback values",
         [](const std::string& v) { return ZVBridgeAnswer::callbackScriptWithValues("cb", {Json(v), Json::array({v})}); },
         "[calls[0][1], calls[0][2][0]]"},
        {"quoted JSON text of the documents",
         [](const std::string& v) { return ZVBridgeAnswer::quotedTextCallbackScript("cb", Json{{"t", v}}.dump()); },
         "JSON.parse(calls[0][1]).t"},
        {"quoted plain text", [](const std::string& v) { return ZVBridgeAnswer::quotedTextCallbackScript("cb", v); },
         "calls[0][1]"},
        {"event handler",
         [](const std::string& v) { return ZVBridgeAnswer::eventHandlerScript("onEvent", v, Json{{"t", v}}); },
         "[calls[0][1], calls[0][2].t]"},
        {"page data", [](const std::string& v) { return ZVBridgeAnswer::plainCallbackScript(Json::array({v})); },
         "calls[0][1][0]"},
        {"list data (apostrophes escaped)",
         [](const std::string& v) { return ZVBridgeAnswer::articleContentScript(Json{{"t", v}}); }, "calls[0][1][0].t"},
        {"page shown again", [](const std::string& v) { return ZVBridgeAnswer::pageShownAgainScript(Json{{"t", v}}); },
         "calls[0][2].t"},
        {"stored value (hash)", [](const std::string& v) { return ZVBridgeAnswer::setHashScript(v); }, "calls[0][1]"},
        {"event", [](const std::string& v) { return ZVBridgeAnswer::triggerScript(v); }, "calls[0][1]"},
        {"toolbar context", [](const std::string& v) { return ZVBridgeAnswer::setContextScript(v); }, "calls[0][1]"},
        {"published data", [](const std::string& v) { return ZVBridgeAnswer::publishDataScript(v, Json{{"t", v}}.dump()); },
         "[calls[0][1], calls[0][2].t]"},
        {"favourites (device id)",
         [](const std::string& v) { return ZVBridgeAnswer::addFavoriteScript(v) + ";" + ZVBridgeAnswer::removeFavoriteScript(v); },
         "[calls[0][1], calls[1][1]]"},
        {"article device id", [](const std::string& v) { return ZVBridgeAnswer::setArtDevIDScript(v); }, "calls[0][1]"},
        {"version and device type",
         [](const std::string& v) { return ZVBridgeAnswer::setVersionScript(v) + ";" + ZVBridgeAnswer::setDeviceTypeScript(v); },
         "[calls[0][1], calls[1][1]]"},
        {"typed post", [](const std::string& v) { return ZVBridgeAnswer::postToTwitterScript(v, v); },
         "[calls[0][1], calls[0][2]]"},
        {"shout", [](const std::string& v) { return ZVBridgeAnswer::shoutScript(7, v); }, "calls[0][2]"},
        {"prompt answer on a quoted name",
         [](const std::string& v) {
             // The prompt answer takes no hostile value, so a hash script carrying one follows it.
             // Reading the second call also shows that the answer before it was a complete
             // statement.
             return ZVBridgeAnswer::promptAnswerScript("cb", true).value() + ";" + ZVBridgeAnswer::setHashScript(v);
         },
         "calls[1][1]"},
    };
    return writers;
}

TEST_F(WritersTest, TableTestEveryAnswerReachesItsPageFunctionWithTheValueAsText) {
    // One page serves the whole table: the values arrive in evaluated scripts, not in the page's
    // HTML, so nothing needs loading again.
    screen->webView->loadHTMLString(kAnswerPage, platform::Url());
    ASSERT_TRUE(screen->waitForLoad());
    for (const AnswerWriter& writer : answerWriters()) {
        for (const std::string& value : hostileValues()) {
            SCOPED_TRACE(std::string(writer.name) + " with " + ::testing::PrintToString(value));
            // Emptying `calls` makes the indexes of readBack count from this answer's first call,
            // and clearing the flag keeps one value's failure from being reported for the next.
            ask("calls = []; window.__broken = 0; 'ok'");
            const auto script = writer.script(value);
            ASSERT_TRUE(script);
            // Evaluated as the PageScript the builder returned, without testScript, so the
            // escaping checked is the builder's own.
            screen->webView->stringByEvaluatingJavaScript(*script);
            const auto got = valueOf(writer.readBack);
            ASSERT_TRUE(got) << script->text() << " → " << ask("JSON.stringify(calls)");
            if (got->is_array()) {
                for (const Json& each : *got) EXPECT_EQ(each, Json(value)) << script->text();
            } else {
                EXPECT_EQ(*got, Json(value)) << script->text();
            }
            EXPECT_EQ(ask("String(!window.__broken)"), "true");
        }
    }
}

// The scripts that hand a page its data on a later turn: the value arrives the same.
TEST_F(WritersTest, DataHandedOnALaterTurnArrivesAsText) {
    // These scripts have not necessarily called their functions when the evaluation returns, so
    // the calls are waited for rather than read at once.
    screen->webView->loadHTMLString(kAnswerPage, platform::Url());
    ASSERT_TRUE(screen->waitForLoad());
    for (const std::string& value : hostileValues()) {
        SCOPED_TRACE(::testing::PrintToString(value));
        ask("calls = []; 'ok'");
        screen->webView->stringByEvaluatingJavaScript(ZVBridgeAnswer::incrementalDataScript(Json{{"t", value}}));
        screen->webView->stringByEvaluatingJavaScript(ZVBridgeAnswer::blockedDataScript(Json(value), Json{{"t", value}}));
        screen->webView->stringByEvaluatingJavaScript(ZVBridgeAnswer::launchCallbackScript(value));
        // One call is expected from each of the three scripts; the loop has to run meanwhile for
        // the page to reach its later turn.
        ASSERT_TRUE(spinUntil([&] { return ask("String(calls.length)") == "3"; }, 10)) << ask("JSON.stringify(calls)");
        // The order counts too: calls[0] has to be the incremental data, calls[1] the blocked
        // data, with the value both bare and under t, and calls[2] the launch callback. An empty
        // result does not equal the array, so an unreadable answer fails here as well.
        EXPECT_EQ(valueOf("[calls[0][1].t, calls[1][1], calls[1][2].t, calls[2][2]]"),
                  Json::array({value, value, value, value}));
    }
}

}  // namespace
