// The one encoder of answers to pages: callback names checked, values JSON-encoded, quoted texts
// escaped, against hostile input.

#include <gtest/gtest.h>

#include "platform/Log.h"
#include "platform/MainLoop.h"
#include "platform/ui/HeadlessWebView.h"
#include "templates/ZVBridgeAnswer.h"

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
    EXPECT_EQ(script->find("</"), std::string::npos);
    EXPECT_NE(script->find("<\\/script>"), std::string::npos);
    EXPECT_NE(script->find("\\u2028"), std::string::npos);
    EXPECT_NE(script->find("it's \\\"quoted\\\""), std::string::npos);

    // Texts between single quotes: an apostrophe or a line break cannot end the string.
    EXPECT_EQ(ZVBridgeAnswer::setContextScript("Bob's page\n</script>"), "_setContext('Bob\\'s page\\n<\\/script>')");
    EXPECT_EQ(ZVBridgeAnswer::triggerScript("x');alert(1);('"), "_trigger('x\\');alert(1);(\\'')");
}

TEST(BridgeAnswer, AnswersRunInThePageOnlyForAcceptedNames) {
    auto loop = std::make_shared<platform::ManualMainLoop>();
    platform::MainLoop::setMain(loop);
    {
        platform::HeadlessWebView page;
        page.setScriptAnswer("oTmpl.cb(\"ok\")", "fine");
        EXPECT_EQ(ZVBridgeAnswer::answer(page, "cb", Json("ok")), "fine");
        EXPECT_EQ(ZVBridgeAnswer::answer(page, "cb);evil(", Json("ok")), std::nullopt);
        EXPECT_EQ(ZVBridgeAnswer::answerWithoutValue(page, "ready"), "");
        EXPECT_EQ(page.scriptHistory(), (std::vector<std::string>{"oTmpl.cb(\"ok\")", "oTmpl.ready()"}));
    }
    loop->drain();
    platform::MainLoop::setMain(nullptr);
}

}  // namespace
