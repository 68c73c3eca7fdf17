// A page whose web process ends while the reader goes on, in the real window against the local
// sample server: the home page's process ends, an article is opened, a process ends again, and the
// way back finds the home page loaded again, named in the window's title, and its cards opening
// their lists. Needs Xvfb with the XTEST extension (run under xvfb-run).

#include <gtest/gtest.h>
#include "support/WebViewForTests.h"

#include "reader_window_support.h"
#include "screens/ZVArticleViewController.h"
#include "screens/ZVArticlesViewController.h"

// Last: Xlib defines names (None, Bool, …) that the headers above use.
#include "fake_pointer.h"

namespace {

using webtest::spinUntil;

class CrashReturnWindowTest : public readertest::ReaderWindowTest {
protected:
    // The web process of `page` ends as a crash ends it: the engine's own report.
    static void endProcessOf(gui::GtkWebView& page) {
        g_signal_emit_by_name(page.webKitView(), "web-process-terminated", WEBKIT_WEB_PROCESS_CRASHED);
    }
    // The home page shown again after its process ended: loaded, ours, drawn, with its cards.
    bool homeBack(gui::GtkWebView& home) {
        return spinUntil(
            [&] {
                return !home.isLoading() && zvtest::showsOwnPage(home) && !home.showsEndedPage() && home.hasDrawnPage() &&
                       pageValueOf(&home, "String(document.querySelectorAll('#categories .card').length)") == "4";
            },
            30);
    }
    template <class Pointer>
    bool openListFromHome(Pointer& pointer) {
        auto listShown = [&] { return loadedOnTop<ZVArticlesViewController>(); };
        if (!imagesArrived() || !clickWhenSettled(pointer, "#categories .card:nth-of-type(4)")) return false;
        return spinUntil(listShown, 30);
    }
};

TEST_F(CrashReturnWindowTest, AHomePageWhoseProcessEndedTwiceAroundAnArticleComesBackWhole) {
    viewtest::FakePointer pointer;
    if (!pointer.usable()) GTEST_SKIP() << "no X server with the XTEST extension";
    for (const auto device : {platform::DeviceKind::Tablet, platform::DeviceKind::Phone}) {
        const std::string name = device == platform::DeviceKind::Tablet ? "tablet" : "phone";
        SCOPED_TRACE(name);
        ZVViewController* homeScreen = launchSampleToHome("", device);
        ASSERT_NE(homeScreen, nullptr) << "no home page";
        auto* home = homeWebView();
        ASSERT_NE(home, nullptr);
        ASSERT_TRUE(homeBack(*home)) << "the home page was not drawn at first";
        ASSERT_TRUE(spinUntil([&] { host_->sync(); return host_->title().find("Harbour Gazette") != std::string::npos; }, 10))
            << host_->title();
        const std::string title = host_->title();

        // 1. The home page's process ends: the page is loaded again.
        endProcessOf(*home);
        ASSERT_TRUE(homeBack(*home)) << "the home page was not loaded again after its process ended";

        // 2. An article is opened from a list.
        ASSERT_TRUE(openListFromHome(pointer)) << "a card did not open its list";
        ASSERT_TRUE(spinUntil([&] { return script("document.querySelectorAll('#articles .row').length") != "0"; }, 10));
        ASSERT_TRUE(imagesArrived() && clickWhenSettled(pointer, "#articles .row:nth-of-type(1)"));
        ASSERT_TRUE(spinUntil([&] { return loadedOnTop<ZVArticleViewController>(); }, 30)) << "the article was not pushed";

        // 3. The processes end again, the article's and the hidden home page's.
        auto* article = homeWebView();
        ASSERT_NE(article, nullptr);
        endProcessOf(*article);
        endProcessOf(*home);
        ASSERT_TRUE(spinUntil([&] { return !article->isLoading() && zvtest::showsOwnPage(*article) && !article->showsEndedPage(); }, 30))
            << "the article was not loaded again";

        // 4. Back to the home page: loaded, named, and its cards open their lists.
        delegate().navController()->popToRootViewControllerAnimated(false);
        ASSERT_TRUE(spinUntil([&] { return topScreen() == homeScreen; }, 10));
        ASSERT_EQ(homeWebView(), home);
        EXPECT_TRUE(homeBack(*home)) << "the home page is blank after the way back";
        EXPECT_TRUE(spinUntil([&] { host_->sync(); return host_->title() == title; }, 10))
            << "the window is titled \"" << host_->title() << "\"";
        pictureOfWindow("crash-return-" + name + ".png");
        EXPECT_TRUE(openListFromHome(pointer)) << "a card of the home page brought back opens nothing";
    }
}

}  // namespace
