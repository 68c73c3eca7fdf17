// The one encoder of answers to pages: callback names checked, values JSON-encoded, quoted texts
// escaped, against hostile input.

#include <gtest/gtest.h>

#include "platform/Log.h"
#include "platform/MainLoop.h"
#include "platform/ui/HeadlessWebView.h"
#include "templates/ZVBridgeAnswer.h"

#include <functional>
#include <memory>
#include <string>

namespace {

using platform::Json;

TEST(BridgeAnswer, CallbackNamesMustBePlainJavaScriptNames) {
    const struct {
        const char* name;
        bool accepted;
    } cases[] = {
        {"gotData", true},
        {"ns.gotData", true},
        {"$cb_2", true},
        {"", false},
        {"2cb", false},
        {"cb()", false},
        {"cb;alert(1)", false},
        {"alert(1)//", false},
        {"cb%28%29", false},
        {"a..b", false},
        {"cb ", false},
        {"cb\n", false},
        {"constructor['x']", false},
        {"</script><script>x", false},
    };
    platform::LogCapture log;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto script = ZVBridgeAnswer::callbackScript(c.name, Json(1));
        EXPECT_EQ(script.has_value(), c.accepted);
        EXPECT_EQ(ZVBridgeAnswer::callbackScriptWithoutValue(c.name).has_value(), c.accepted);
        EXPECT_EQ(ZVBridgeAnswer::promptAnswerScript(c.name, true).has_value(), c.accepted);
        EXPECT_EQ(ZVBridgeAnswer::progressScript(c.name, 0.5).has_value(), c.accepted);
        EXPECT_EQ(ZVBridgeAnswer::eventHandlerScript(c.name, "e", Json()).has_value(), c.accepted);
    }
    EXPECT_TRUE(log.contains("[BRIDGE] callback name refused"));
    // The refused name itself is never written to the log.
    EXPECT_FALSE(log.contains("alert(1)"));
}

TEST(BridgeAnswer, ScriptsHaveTheirExactForms) {
    EXPECT_EQ(ZVBridgeAnswer::callbackScript("done", Json{{"success", true}}), "oTmpl.done({\"success\":true})");
    EXPECT_EQ(ZVBridgeAnswer::callbackScript("done", Json(nullptr)), "oTmpl.done(null)");
    EXPECT_EQ(ZVBridgeAnswer::callbackScriptWithoutValue("getState"), "oTmpl.getState()");
    EXPECT_EQ(ZVBridgeAnswer::promptAnswerScript("answer", false), "oTmpl['answer'](false)");
    EXPECT_EQ(ZVBridgeAnswer::progressScript("progress", 0.25), "oTmpl.progress(0.250000)");
    EXPECT_EQ(ZVBridgeAnswer::plainCallbackScript(Json{{"a", 1}}), "_callback({\"a\":1})");
    EXPECT_EQ(ZVBridgeAnswer::delayedCallbackScript(Json(3)), "setTimeout(function(){ _callback(3); }, 10)");
    EXPECT_EQ(ZVBridgeAnswer::pageShownAgainScript(std::nullopt), "_callback(-2)");
    EXPECT_EQ(ZVBridgeAnswer::pageShownAgainScript(Json{{"k", "v"}}), "_callback(-2,{\"k\":\"v\"})");
    EXPECT_EQ(ZVBridgeAnswer::triggerScript("menuOpen"), "_trigger('menuOpen')");
    EXPECT_EQ(ZVBridgeAnswer::setContextScript("{\"a\":1}"), "_setContext('{\"a\":1}')");
}

TEST(BridgeAnswer, HostileValuesStayData) {
    const Json value = {{"title", "</script><script>alert(1)</script>"},
                        {"quote", "it's \"quoted\""},
                        {"separator", "a\xE2\x80\xA8z"}};
    const auto script = ZVBridgeAnswer::callbackScript("cb", value);
    ASSERT_TRUE(script);
    EXPECT_EQ(script->text().find("</"), std::string::npos);
    EXPECT_NE(script->text().find("<\\/script>"), std::string::npos);
    EXPECT_NE(script->text().find("\\u2028"), std::string::npos);
    EXPECT_NE(script->text().find("it's \\\"quoted\\\""), std::string::npos);

    // Texts between single quotes: an apostrophe or a line break cannot end the string.
    EXPECT_EQ(ZVBridgeAnswer::setContextScript("Bob's page\n</script>"), "_setContext('Bob\\'s page\\n<\\/script>')");
    EXPECT_EQ(ZVBridgeAnswer::triggerScript("x');alert(1);('"), "_trigger('x\\');alert(1);(\\'')");
}

// The script with the contents of its string literals left out: what runs as code. A string
// that never ends is left out to the end, and reported by `closed`.
std::string codeOutsideStrings(const std::string& script, bool* closed) {
    std::string code;
    char quote = 0;
    for (size_t i = 0; i < script.size(); ++i) {
        const char c = script[i];
        if (quote) {
            if (c == '\\')
                ++i;
            else if (c == quote)
                quote = 0, code += c;
        } else {
            code += c;
            if (c == '\'' || c == '"') quote = c;
        }
    }
    *closed = quote == 0;
    return code;
}

// Every kind of script that carries text from outside, against hostile texts: nothing may end
// the script element, break out of its string or literal, or split the script over lines.
TEST(BridgeAnswer, HostileTextsStayDataInEveryKindOfScript) {
    const std::string hostile[] = {
        "</script><script>alert(1)</script>",
        "x');alert(1);('",
        "x\");alert(1);(\"",
        "line\nbreak\rreturn",
        "sep\xE2\x80\xA8"
        "arator\xE2\x80\xA9",
        "back\\slash\\",
        "bad \xff utf-8",
    };
    const struct {
        const char* kind;
        std::function<std::string(const std::string&)> make;
    } kinds[] = {
        {"callback",
         [](const std::string& t) {
             return ZVBridgeAnswer::callbackScript("cb", Json{{"t", t}})->text();
         }},
        {"plain callback", [](const std::string& t) { return ZVBridgeAnswer::plainCallbackScript(Json(t)).text(); }},
        {"delayed callback", [](const std::string& t) { return ZVBridgeAnswer::delayedCallbackScript(Json(t)).text(); }},
        {"shown again", [](const std::string& t) { return ZVBridgeAnswer::pageShownAgainScript(Json::array({t})).text(); }},
        {"trigger", [](const std::string& t) { return ZVBridgeAnswer::triggerScript(t).text(); }},
        {"set context", [](const std::string& t) { return ZVBridgeAnswer::setContextScript(t).text(); }},
        {"event handler",
         [](const std::string& t) {
             return ZVBridgeAnswer::eventHandlerScript("onEvent", t, Json{{"d", t}})->text();
         }},
        {"launch callback", [](const std::string& t) { return ZVBridgeAnswer::launchCallbackScript(t).text(); }},
    };
    for (const auto& kind : kinds) {
        for (const auto& text : hostile) {
            SCOPED_TRACE(std::string(kind.kind) + ": " + text);
            const std::string script = kind.make(text);
            EXPECT_EQ(script.find("</"), std::string::npos) << script;
            EXPECT_EQ(script.find_first_of("\n\r"), std::string::npos) << script;
            EXPECT_EQ(script.find("\xE2\x80\xA8"), std::string::npos) << script;
            EXPECT_EQ(script.find("\xE2\x80\xA9"), std::string::npos) << script;
            // The text stays inside string literals: none of it runs as code.
            bool closed = false;
            const std::string code = codeOutsideStrings(script, &closed);
            EXPECT_TRUE(closed) << script;
            EXPECT_EQ(code.find("alert"), std::string::npos) << code;
        }
    }
}

TEST(BridgeAnswer, ScriptsWithoutOutsideTextHaveTheirExactForms) {
    EXPECT_EQ(ZVBridgeAnswer::getContextScript(), "(typeof _getContext === 'function' ? _getContext() : '')");
    EXPECT_EQ(ZVBridgeAnswer::resetViewScript(0), "oTmpl.resetView(0)");
    EXPECT_EQ(ZVBridgeAnswer::resetViewScript(90), "oTmpl.resetView(90)");
    EXPECT_EQ(ZVBridgeAnswer::scrollToTopScript(), "oTmpl.scrollToTop()");
    EXPECT_EQ(ZVBridgeAnswer::documentHtmlScript(), "document.documentElement.outerHTML");
    EXPECT_EQ(ZVBridgeAnswer::launchCallbackScript(""), "setTimeout(function(){ _callback(-1); }, 10)");
    EXPECT_EQ(ZVBridgeAnswer::launchCallbackScript("story"), "setTimeout(function(){ _callback(-1,'story'); }, 10)");
    EXPECT_EQ(ZVBridgeAnswer::eventHandlerScript("onEventTrigger", "menuOpen", Json{{"a", 1}}),
              "oTmpl.onEventTrigger(\"menuOpen\",{\"a\":1})");
    EXPECT_EQ(ZVBridgeAnswer::eventHandlerScript("on(x)", "menuOpen", Json()), std::nullopt);
}

TEST(BridgeAnswer, AnswersRunInThePageOnlyForAcceptedNames) {
    auto loop = std::make_shared<platform::ManualMainLoop>();
    platform::MainLoop::setMain(loop);
    {
        platform::HeadlessWebView page;
        // Answers are sent without waiting for the page: the result says whether one was sent.
        EXPECT_TRUE(ZVBridgeAnswer::answer(page, "cb", Json("ok")));
        EXPECT_FALSE(ZVBridgeAnswer::answer(page, "cb);evil(", Json("ok")));
        EXPECT_TRUE(ZVBridgeAnswer::answerWithoutValue(page, "ready"));
        EXPECT_EQ(page.scriptHistory(), (std::vector<std::string>{"oTmpl.cb(\"ok\")", "oTmpl.ready()"}));
    }
    loop->drain();
    platform::MainLoop::setMain(nullptr);
}

}  // namespace
