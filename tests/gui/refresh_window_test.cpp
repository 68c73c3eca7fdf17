// The reader in a real window while the server's publication changes: minimizing and restoring
// the window asks what changed; a new design is offered in a dialog, a new article appears on the
// home page. Pictures are kept in the build folder. Needs a display (run under xvfb-run).

#include <gtest/gtest.h>

#include "reader_window_support.h"
#include "networking/ZLUserDrivenDesignUpdater.h"
#include "networking/ZVDataSource.h"

namespace {

using webtest::spinUntil;

class RefreshWindowTest : public readertest::ReaderWindowTest {
protected:
    // What minimizing and restoring the window does, with the refresh interval passed. The return
    // refreshes only a reader that is not preloading pictures (it then leaves the refresh to the
    // next return): on a busy machine the launch's preloading may still run, and is let end first.
    void minimizeAndRestore() {
        ASSERT_TRUE(preloadEnded()) << "the launch's pictures are still being preloaded";
        host_->setDrivesApplicationLifecycle(true);
        host_->windowMinimizedChanged(true);
        platform::UserDefaults::standardUserDefaults().removeObjectForKey("ZLLastRefreshDateTime");
        host_->windowMinimizedChanged(false);
        host_->setDrivesApplicationLifecycle(false);
    }

    // The launch's preload run has begun (after the design's resources are stored) and ended.
    bool preloadEnded() {
        auto& source = ZVDataSource::sharedInstance();
        return spinUntil(
            [&] { return source.preloadRunTotal() > 0 && source.getPreloadedImageCount() <= 0 && !source.progressView; }, 120);
    }

    // The sample launched to its home page, then a new design on the server and the return to the
    // foreground: the design's prompt, or nullptr when it did not come.
    std::shared_ptr<platform::AlertView> newDesignPrompt() {
        if (!launchSampleToHome() || !server->bumpEdition(0)) return nullptr;
        minimizeAndRestore();
        if (!spinUntil([] { return ZLUserDrivenDesignUpdater::shared().versionUpdateDailogDisplayed(); }, 20)) return nullptr;
        return platform::AlertView::topAlert();
    }

    // The sample on `device`, a new design announced, the home page's Refresh clicked: the prompt,
    // then its Install (pictured as `picture`).
    void refreshAndInstall(platform::DeviceKind device, const std::string& picture) {
        ASSERT_TRUE(launchSampleToHome("", device));
        ASSERT_TRUE(server->bumpEdition(0));
        pageValue("document.getElementById('refresh-link').click(); 'clicked'");
        ASSERT_TRUE(spinUntil([] { return ZLUserDrivenDesignUpdater::shared().versionUpdateDailogDisplayed(); }, 20))
            << "the page's Refresh did not offer the new design";
        auto prompt = platform::AlertView::topAlert();
        ASSERT_TRUE(prompt);
        EXPECT_EQ(prompt->title(), "A new look");
        EXPECT_NE(host_->alertPresenter().dialogFor(*prompt), nullptr) << "the prompt is a dialog over the window";
        installFrom(*prompt, picture);
    }

    // The prompt's Install: the reader starts again on the new design, whose home page comes into
    // the window with its style sheet, its script and its pictures (pictured as `picture`).
    void installFrom(platform::AlertView& prompt, const std::string& picture) {
        ASSERT_TRUE(prompt.pressButtonAtIndex(0));
        ASSERT_TRUE(spinUntil([this] { return !delegate().isViewAddedToWindow(); }, 10)) << "the reader starts again";
        ASSERT_TRUE(waitForHomePage());
        EXPECT_NE(pageValue("document.body.innerHTML").find("Second edition of the design"), std::string::npos)
            << "the home page is the new design's";
        expectHomePageDrawn(picture);
    }
};

TEST_F(RefreshWindowTest, ANewDesignIsOfferedInADialogOnTheReturnToTheForeground) {
    auto prompt = newDesignPrompt();
    ASSERT_TRUE(prompt);
    EXPECT_EQ(prompt->title(), "A new look");
    EXPECT_NE(host_->alertPresenter().dialogFor(*prompt), nullptr) << "the prompt is a dialog over the window";
    // Left unanswered: the dialog goes with the alert.
    prompt->dismissWithClickedButtonIndex(0, false);
    EXPECT_EQ(host_->alertPresenter().dialogFor(*prompt), nullptr);
}

// Accepting the new design resets and relaunches the reader on it: the bundle's home page comes
// into the window with its style sheet, its script and its pictures.
TEST_F(RefreshWindowTest, AnAcceptedDesignShowsItsHomePageStyled) {
    auto prompt = newDesignPrompt();
    ASSERT_TRUE(prompt);
    installFrom(*prompt, "design-installed-home.png");
}

// The page's own Refresh after the server announced a new design, on a tablet and on a phone: the
// design is offered in a dialog over the window, and its Install brings the new design's home page.
TEST_F(RefreshWindowTest, ANewDesignIsOfferedByThePagesRefreshAndInstalled) {
    for (const auto device : {platform::DeviceKind::Tablet, platform::DeviceKind::Phone}) {
        const bool phone = device == platform::DeviceKind::Phone;
        SCOPED_TRACE(phone ? "phone" : "tablet");
        refreshAndInstall(device, phone ? "design-installed-from-refresh-phone.png" : "design-installed-from-refresh.png");
        if (HasFatalFailure()) return;
    }
}

TEST_F(RefreshWindowTest, AfterACategoryChangedTheReturnShowsItsNewArticleOnTheHomePage) {
    ASSERT_TRUE(launchSampleToHome());
    const std::string shown = "document.body.innerText.indexOf('Second edition: 101') >= 0";
    ASSERT_EQ(script(shown), "false");
    ASSERT_TRUE(server->bumpEdition(5, "101"));
    minimizeAndRestore();
    ASSERT_TRUE(spinUntil(
        [&] { return delegate().isViewAddedToWindow() && homeWebView() && !homeWebView()->isLoading() && script(shown) == "true"; },
        60))
        << "the new article did not reach the home page";
    EXPECT_FALSE(delegate().window()->viewWithTag(7777)) << "the overlay is gone";
    expectHomePageDrawn("home-window-refreshed.png");
}

TEST_F(RefreshWindowTest, AFetchWhileMinimizedIsReportedToThePageAndItsArticleShownOnTheReturn) {
    ASSERT_TRUE(launchSampleToHome());
    auto& app = platform::Application::shared();
    app.setBackgroundFetchDelay(0.5);
    const std::string shown = "document.body.innerText.indexOf('Second edition: 101') >= 0";
    ASSERT_TRUE(server->bumpEdition(5, "101"));
    // As in minimizeAndRestore: a return while the launch still preloads leaves the fetch staged.
    ASSERT_TRUE(preloadEnded()) << "the launch's pictures are still being preloaded";
    host_->setDrivesApplicationLifecycle(true);
    host_->windowMinimizedChanged(true);
    ASSERT_TRUE(spinUntil([&] { return !app.backgroundFetchResults().empty(); }, 30)) << "no fetch while minimized";
    EXPECT_EQ(app.backgroundFetchResults().front(), platform::BackgroundFetchResult::NewData);
    EXPECT_EQ(script(shown), "false") << "the page on screen keeps the live content meanwhile";
    platform::LogCapture log;
    platform::UserDefaults::standardUserDefaults().removeObjectForKey("ZLLastRefreshDateTime");
    host_->windowMinimizedChanged(false);
    host_->setDrivesApplicationLifecycle(false);
    EXPECT_TRUE(log.contains("the fetch is reported to the page's backgroundFetchStatus"));
    ASSERT_TRUE(spinUntil(
        [&] { return delegate().isViewAddedToWindow() && homeWebView() && !homeWebView()->isLoading() && script(shown) == "true"; },
        60))
        << "the fetched article did not reach the home page";
    EXPECT_TRUE(log.contains("the background fetch is applied"));
    expectHomePageDrawn("home-window-fetched.png");
}

TEST_F(RefreshWindowTest, TheRefreshLinkBringsANewArticleIntoThePageInPlace) {
    ASSERT_TRUE(launchSampleToHome());
    ZVViewController* home = topScreen();
    const std::string shown = "document.body.innerText.indexOf('Second edition: 101') >= 0";
    ASSERT_TRUE(server->bumpEdition(5, "101"));
    pageValue("document.getElementById('refresh-link').click(); 'clicked'");
    ASSERT_TRUE(spinUntil([&] { return homeWebView() && script(shown) == "true"; }, 60)) << "the page was not refreshed";
    EXPECT_EQ(script("document.getElementById('refresh-link').textContent"), "Refreshed");
    EXPECT_EQ(topScreen(), home) << "the same screen, refreshed in place";
    EXPECT_FALSE(delegate().isJsonRefreshIsInProgress());
}

}  // namespace
