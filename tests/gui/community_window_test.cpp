// The community page in the window, as a person walks it on the sample: "Harbour voices" on the
// home page, its "Shout" link clicked with the pointer, the sign-in prompt, the server's sign-in
// page, the shout screen, and Post. The page posts through the sample server, which first answers
// with its Twitter sign-in address; the reader goes through that page by itself, posts again, says
// "Your shout was posted." and the page lists the shout under "Latest shouts"
// (community-shout-posted.png). A shout that cannot reach the server is told ("Not posted") and
// its text comes back with the next "Shout" (community-shout-not-posted.png).

#include <gtest/gtest.h>

#include <string>

#include "accounts/LoginController.h"
#include "core/ZVLocalizedString.h"
#include "engagement/ZVPostingViewController.h"
#include "engagement/ZVSocialViewController.h"
#include "platform/Log.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/TextView.h"
#include "reader_window_support.h"

#include "fake_pointer.h"

namespace {

using readertest::spinUntil;

class CommunityWindowTest : public readertest::ReaderWindowTest {
protected:
    void TearDown() override {
        platform::Bundle::main().setInfoValue("ZVTwitterOAuthHost", "127.0.0.1:8089");
        ZVBuildSetting::reloadAll();
        ReaderWindowTest::TearDown();
    }

    // The sample launched to its home page, and its "Harbour voices" clicked: the community
    // screen on top with its page loaded, or nil. The sample server stands in for Twitter's
    // sign-in pages, on its own address.
    ZVSocialViewController* openCommunity(viewtest::FakePointer& pointer) {
        if (!launchSampleToHome() || !imagesArrived()) return nullptr;
        const std::string root = server->rootURL();
        platform::Bundle::main().setInfoValue("ZVTwitterOAuthHost", root.substr(root.find("//") + 2));
        ZVBuildSetting::reloadAll();
        if (!clickWhenSettled(pointer, "#community-link")) return nullptr;
        if (!spinUntil([&] { return communityPage() && !communityPage()->isLoading(); }, 30)) {
            ADD_FAILURE() << "the community page was not pushed";
            return nullptr;
        }
        return dynamic_cast<ZVSocialViewController*>(topScreen());
    }

    // The community screen's page (the screen has one page of its own), when it is on top.
    gui::GtkWebView* communityPage() {
        auto* community = dynamic_cast<ZVSocialViewController*>(topScreen());
        return community ? dynamic_cast<gui::GtkWebView*>(community->webView.get()) : nullptr;
    }
    // Clicks the community page's element once the window shows the page itself, at rest.
    bool clickInCommunity(viewtest::FakePointer& pointer, const std::string& selector) {
        return waitUntilSettled(selector, communityPage()) && clickElementOf(pointer, communityPage(), selector);
    }
    // The community page's answer to a script run without holding its bridge loads.
    std::string communityValue(const std::string& text) { return pageValueOf(communityPage(), text); }

    template <class Screen>
    Screen* presentedOf() {
        auto* shown = presented();
        if (auto* navigation = dynamic_cast<platform::NavigationController*>(shown)) shown = navigation->topViewController();
        return dynamic_cast<Screen*>(shown);
    }
    static std::shared_ptr<platform::AlertView> shownAlert() {
        const auto alerts = platform::AlertView::visibleAlerts();
        return alerts.empty() ? nullptr : alerts.front();
    }
    // The posting screen the Shout link opened (the page's own script asks the server whether
    // the reader is signed in first), or nil.
    ZVPostingViewController* shoutScreen(double seconds = 20) {
        spinUntil([&] { return presentedOf<ZVPostingViewController>() != nullptr; }, seconds);
        return presentedOf<ZVPostingViewController>();
    }
    std::string latestShouts() { return communityValue("document.getElementById('shout-list').textContent"); }
};

TEST_F(CommunityWindowTest, AShoutGoesThroughTheSignInsAndShowsUnderLatestShouts) {
    viewtest::FakePointer pointer;
    if (!pointer.usable()) GTEST_SKIP() << "no X server with the XTEST extension";
    platform::LogCapture log(true);
    auto* community = openCommunity(pointer);
    ASSERT_NE(community, nullptr);
    EXPECT_EQ(latestShouts(), "");

    // Not signed in: the prompt, then the server's sign-in page; its form signs in.
    ASSERT_TRUE(clickInCommunity(pointer, "#shout-link"));
    ASSERT_TRUE(spinUntil([] { return shownAlert() != nullptr; }, 20)) << "no sign-in prompt";
    EXPECT_EQ(shownAlert()->message(), ZVLocalizedString("LoginDialogueMsgForShout"));
    shownAlert()->pressButtonAtIndex(1);
    ASSERT_TRUE(spinUntil([&] { return presentedOf<LoginController>() != nullptr; }, 20)) << "no sign-in page";
    auto* signIn = dynamic_cast<gui::GtkWebView*>(presentedOf<LoginController>()->tempWebView().get());
    ASSERT_NE(signIn, nullptr);
    ASSERT_TRUE(spinUntil([&] { return !signIn->isLoading() && signIn->stringByEvaluatingJavaScript("String(!!document.forms.login)") == "true"; }, 20));
    signIn->stringByEvaluatingJavaScript("document.forms.login.user.value = 'reader@example.org'; document.forms.login.submit(); 'sent'");

    // Signed in: the shout screen comes back by itself.
    auto* posting = shoutScreen();
    ASSERT_NE(posting, nullptr) << "the shout screen did not come back after the sign-in";
    posting->postTextView->setText("Seals on the north pier");
    posting->postComment();

    // Twitter's sign-in first (the sample's stands in), then the shout is posted and said so.
    ASSERT_TRUE(spinUntil([] { return shownAlert() != nullptr; }, 30)) << "the post was never answered";
    EXPECT_EQ(shownAlert()->title(), ZVLocalizedString("ShoutsTitle"));
    EXPECT_EQ(shownAlert()->message(), ZVLocalizedString("ShoutsMsg"));
    EXPECT_TRUE(spinUntil([&] { return latestShouts() == "Seals on the north pier"; }, 10)) << latestShouts();
    EXPECT_EQ(communityValue("String(document.getElementById('shout-empty').hidden)"), "true");
    EXPECT_EQ(server->socialPosts(), std::vector<std::string>{"shout: Seals on the north pier"});
    EXPECT_TRUE(pictureOfWindow("community-shout-posted.png"));
    shownAlert()->pressButtonAtIndex(0);
    // The Shout link is the community page's own command, not an unknown one.
    EXPECT_FALSE(log.contains("unknown command"));
}

TEST_F(CommunityWindowTest, AShoutThatCannotReachTheServerIsToldAndItsTextKept) {
    viewtest::FakePointer pointer;
    if (!pointer.usable()) GTEST_SKIP() << "no X server with the XTEST extension";
    auto* community = openCommunity(pointer);
    ASSERT_NE(community, nullptr);
    // The server goes away: the page's own calls get no answer (and so no "login" either).
    server->stop();
    ASSERT_TRUE(clickInCommunity(pointer, "#shout-link"));
    auto* posting = shoutScreen();
    ASSERT_NE(posting, nullptr);
    posting->postTextView->setText("Fog on the quay");
    posting->postComment();
    ASSERT_TRUE(spinUntil([] { return shownAlert() != nullptr; }, 30)) << "the failed post was not told";
    EXPECT_EQ(shownAlert()->title(), ZVLocalizedString("PostNotTakenTitle"));
    EXPECT_EQ(shownAlert()->message().rfind(ZVLocalizedString("PostNotTakenMsg"), 0), 0u) << shownAlert()->message();
    EXPECT_TRUE(pictureOfWindow("community-shout-not-posted.png"));
    shownAlert()->pressButtonAtIndex(0);

    // The next Shout holds what was typed.
    ASSERT_TRUE(spinUntil([] { return shownAlert() == nullptr; }, 10));
    ASSERT_TRUE(clickInCommunity(pointer, "#shout-link"));
    posting = shoutScreen();
    ASSERT_NE(posting, nullptr);
    EXPECT_EQ(posting->postTextView->text(), "Fog on the quay");
    posting->cancel();
}

}  // namespace
