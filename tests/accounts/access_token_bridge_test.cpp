// The access-token command: the signed-in provider's token goes to the asking page's callback, to
// our own pages only, and never into the log.

#include <gtest/gtest.h>
#include "support/WebViewForTests.h"

#include "support/PageCommandFixture.h"

#include "accounts/AccessTokenBridgeHandlers.h"
#include "core/ZVUtilities.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"
#include "templates/ZVBridgeRouteTable.h"

#include <memory>
#include <optional>
#include <string>

namespace {

// The first case below spells this value out inside its expected script, so the two must change
// together. The log check and the outside-page check search for it as a plain substring.
const std::string kToken = "tok-0b7c1f2e9d";

class AccessTokenCommand : public zvtest::PageCommandTest {
protected:
    void SetUp() override {
        startProcess();
        showPage("http://127.0.0.1:8089/6.0/categories/40374");
    }

    // Stores one provider entry under "Mail" and makes it current through "defaultProvider".
    // Without a token the access_token key is left out altogether, which is a different case from
    // the empty string that one test case passes.
    void signIn(const std::optional<std::string>& token) {
        platform::Json entry = {{"profile", {{"_ZLUserId", "u1"}}}};
        if (token) entry["access_token"] = *token;
        ASSERT_TRUE(ZVUtilities::setOAuthProviderStore(platform::Json{{"Mail", entry}}));
        platform::UserDefaults::standardUserDefaults().setObject("Mail", "defaultProvider");
    }

    // The scripts the page got for one load of `url` (which must never load).
    std::vector<std::string> ask(const std::string& url) {
        // Clearing first means the returned scripts belong to this load alone. The load has to be
        // refused even when nothing is answered, because the command address is never a page to
        // show.
        page->clearHistory();
        EXPECT_FALSE(page->simulatePageLoad(url, platform::NavigationType::Other)) << url;
        return page->scriptHistory();
    }
};

TEST_F(AccessTokenCommand, AnswersTheCallbackWithTheCurrentProvidersTokenOrNull) {
    const struct {
        const char* name;
        bool signedIn;
        std::optional<std::string> token;
        const char* script;
    } cases[] = {
        {"signed in", true, kToken, "oTmpl.gotToken({\"provider\":\"Mail\",\"access_token\":\"tok-0b7c1f2e9d\"})"},
        {"nobody signed in", false, std::nullopt, "oTmpl.gotToken(null)"},
        {"a provider without a token", true, std::nullopt, "oTmpl.gotToken(null)"},
        {"an empty token", true, std::string(), "oTmpl.gotToken(null)"},
    };
    for (const auto& c : cases) {
        if (c.signedIn) {
            signIn(c.token);
        } else {
            // The cases share one process state, so the signed-out case must erase both the store
            // and the chosen provider that the case before it left behind.
            ZVUtilities::setOAuthProviderStore(std::nullopt);
            platform::UserDefaults::standardUserDefaults().removeObjectForKey("defaultProvider");
        }
        // The capture begins after sign-in, so the token check below covers what the command
        // itself logs.
        platform::LogCapture log;
        const auto scripts = ask("http://appsurl/getAccessToken?callback=gotToken");
        std::string lines;
        for (const auto& line : log.lines()) lines += line + "\n";
        // This must stop the test before scripts[0] is read; the captured log goes into the
        // failure message.
        ASSERT_EQ(scripts.size(), 1u) << c.name << "\n" << lines;
        EXPECT_EQ(scripts[0], c.script) << c.name;
        EXPECT_FALSE(log.contains(kToken)) << c.name;
    }
}

TEST_F(AccessTokenCommand, NoCallbackOrAnUnsafeOneGetsNothing) {
    signIn(kToken);
    // The three addresses cover a callback that is absent, one that is empty, and one whose text
    // would run as script instead of naming a function.
    for (const char* url : {"http://appsurl/getAccessToken", "http://appsurl/getAccessToken?callback=",
                            "http://appsurl/getAccessToken?callback=alert(1)//"})
        EXPECT_TRUE(ask(url).empty()) << url;
}

TEST_F(AccessTokenCommand, APageThatIsNotOursIsNeverAnswered) {
    signIn(kToken);
    // The outside page shows in the screen's own web view (with the link tests installed it would
    // open in the in-app browser instead).
    ZVBridgeRouteTable::removeUrlTest(ZVBridgeUrlTest::isExternalLink);
    page->loadRequest(platform::UrlRequest(platform::Url("https://outside.example.com/")));
    loop->drain();
    // A precondition: if the outside page had not replaced our own, the checks below would be
    // asking the wrong page.
    ASSERT_FALSE(zvtest::showsOwnPage(*page));
    // The command is tried from the main frame and from a subframe, since the request can come
    // from either.
    for (bool mainFrame : {true, false}) {
        page->clearHistory();
        page->simulatePageLoad("http://appsurl/getAccessToken?callback=gotToken", platform::NavigationType::Other,
                               mainFrame);
        // Only the token's absence is required here, so a script without it, or no script, passes.
        for (const auto& script : page->scriptHistory()) EXPECT_EQ(script.find(kToken), std::string::npos);
    }
}

}  // namespace
