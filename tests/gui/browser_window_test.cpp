// The in-app browser in a window: an outside link opens it with its bars (a picture is kept as
// browser_window.png in the build folder), a followed link enables the back arrow, back and close
// return, and a mail link reaches the desktop's opener. Needs a display (run under xvfb-run).

#include <gtest/gtest.h>

#include "reader_window_support.h"
#include "support/PageScriptForTests.h"

#include "OutsideSite.h"
#include "engagement/InAppBrowserController.h"
#include "platform/ui/Button.h"
#include "platform/ui/MailComposer.h"
#include "platform/ui/OutsideOpener.h"

namespace {

using webtest::spinUntil;

class BrowserWindowTest : public readertest::ReaderWindowTest {
protected:
    InAppBrowserController* browser() {
        auto nav = delegate().navController();
        return nav ? dynamic_cast<InAppBrowserController*>(nav->topViewController()) : nullptr;
    }
    gui::GtkWebView* browserPage() { return browser() ? dynamic_cast<gui::GtkWebView*>(browser()->webView.get()) : nullptr; }
    bool pageShows(const std::string& path) {
        auto* page = browserPage();
        return page && !page->isLoading() && page->request().url.absoluteString() == outside.rootURL() + path;
    }
    std::string browserValue(const std::string& text) {
        auto answer = std::make_shared<std::optional<std::string>>();
        browserPage()->evaluateJavaScript(zvtest::testScript(text), [answer](const std::string& result, const std::optional<platform::Error>&) {
            *answer = result;
        });
        spinUntil([answer] { return answer->has_value(); }, 10);
        return answer->value_or("");
    }
    void openBrowser(ZVViewController& home) {
        home.isControllerCreated = false;
        home.loadInAppBrowserWithRequest(platform::UrlRequest(platform::Url(outside.rootURL() + "/")));
        ASSERT_TRUE(spinUntil([&] { return pageShows("/"); }, 20)) << "the outside page did not load in the browser";
    }
    platform::Button* bottomButton(int tag) {
        return dynamic_cast<platform::Button*>(browser()->bottomToolbarViewBrowser->viewWithTag(tag));
    }

    sampleserver::OutsideSite outside;
};

TEST_F(BrowserWindowTest, OutsideLinksOpenTheBrowserWithItsBarsAndBackAndCloseReturn) {
    ASSERT_TRUE(outside.start(0));
    startServer();
    makeBundle();
    newWindowedProcess();
    launchInWindow();
    auto opener = std::make_shared<platform::RecordingOutsideOpener>();
    platform::Application::shared().setOutsideOpener(opener);
    ASSERT_TRUE(waitForHomePage());
    auto* home = dynamic_cast<ZVViewController*>(delegate().navController()->topViewController());
    ASSERT_NE(home, nullptr);

    openBrowser(*home);
    ASSERT_TRUE(browser()->topToolbarViewBrowser && browser()->bottomToolbarViewBrowser);
    ASSERT_TRUE(spinUntil([&] { return browser()->titleLabel()->text() == "Outside site"; }, 10));
    EXPECT_FALSE(bottomButton(2001)->isEnabled());

    // The window's picture shows both bars in the customization file's colour (34, 52, 71).
    const auto picture = pictureOfWindow("browser_window.png", [](const viewtest::Picture& p) {
        return p.count(platform::Rect(0, 0, 2000, 2000), 0x223447, 4) > 2 * 700 * 40;
    });
    ASSERT_TRUE(picture) << "no picture of the window";
    EXPECT_GT(picture->count(platform::Rect(0, 0, 2000, 2000), 0x223447, 4), 2 * 700 * 40) << "the bars are not drawn";

    // The outside page's bridge load was refused: no alert came up.
    EXPECT_TRUE(platform::AlertView::visibleAlerts().empty());

    // A followed link enables the back arrow; back returns to the first page.
    browserValue("document.getElementById('second').click(); 'clicked'");
    ASSERT_TRUE(spinUntil([&] { return pageShows("/second"); }, 20));
    ASSERT_TRUE(spinUntil([&] { return bottomButton(2001)->isEnabled(); }, 5));
    EXPECT_TRUE(bottomButton(2001)->simulateTap());
    ASSERT_TRUE(spinUntil([&] { return pageShows("/"); }, 20));
    EXPECT_TRUE(spinUntil([&] { return bottomButton(2002)->isEnabled(); }, 5));

    // A mail link opens the reader's mail composer over the browser, which stays.
    browserValue("document.getElementById('mail').click(); 'clicked'");
    std::shared_ptr<platform::MailComposer> composer;
    ASSERT_TRUE(spinUntil([&] { return (composer = platform::MailComposer::topComposer()) && composer->isVisible(); }, 10));
    EXPECT_EQ(composer->message().toRecipients, std::vector<std::string>{"desk@example.org"});
    composer->cancel();
    EXPECT_NE(browser(), nullptr);

    // The top bar's back arrow closes; so does a "back://close" link.
    auto* backArrow = dynamic_cast<platform::Button*>(browser()->topToolbarViewBrowser->subviews().front().get());
    ASSERT_NE(backArrow, nullptr);
    EXPECT_TRUE(backArrow->simulateTap());
    ASSERT_TRUE(spinUntil([&] { return browser() == nullptr; }, 10));
    openBrowser(*home);
    browserValue("document.getElementById('close').click(); 'clicked'");
    ASSERT_TRUE(spinUntil([&] { return browser() == nullptr; }, 10));
    EXPECT_EQ(delegate().navController()->topViewController(), home);
    outside.stop();
}

}  // namespace
