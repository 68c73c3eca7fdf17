// A click on a category of the sample home page while the build has no article-list screen (the
// test withholds it from the screen factory): the
// route is refused and the home page stays usable in the window — no wheel, its touches on (the
// engine's widget takes clicks again), the page not replaced, and a second click refused too. The
// touch switch of a screen reaches its web view's widget. Needs a display (run under xvfb-run).

#include <gtest/gtest.h>

#include "reader_window_support.h"

#include "platform/Log.h"
#include "screens/ZVScreenFactory.h"

namespace {

using webtest::spinUntil;

using UnbuiltRouteWindowTest = readertest::ReaderWindowTest;

constexpr int kWheelTag = 12;

TEST_F(UnbuiltRouteWindowTest, ACategoryClickIsRefusedAndTheHomePageStaysUsable) {
    startServer();
    makeBundle();
    newWindowedProcess();
    ZVScreenFactory::withholdKindForTesting(ZVScreenKind::Articles, true);
    launchInWindow();
    ASSERT_TRUE(waitForHomePage());
    auto* home = dynamic_cast<ZVViewController*>(delegate().navController()->topViewController());
    ASSERT_NE(home, nullptr);
    gui::GtkWebView* web = homeWebView();
    ASSERT_NE(web, nullptr);
    ASSERT_EQ(script("document.querySelectorAll('#categories .card').length"), "4");

    platform::LogCapture log(true);
    for (int click = 1; click <= 2; ++click) {
        SCOPED_TRACE(click);
        const size_t before = log.lines().size();
        pageValue("document.querySelector('#categories .card').click(); 'clicked'");
        ASSERT_TRUE(spinUntil(
            [&] {
                const auto lines = log.lines();
                for (size_t i = before; i < lines.size(); ++i)
                    if (lines[i].find("refused: the article list screen is not part of this build") != std::string::npos)
                        return true;
                return false;
            },
            10))
            << "the route was not refused";
        spinUntil([] { return false; }, 0.3);
        EXPECT_EQ(home->view().viewWithTag(kWheelTag), nullptr) << "a wheel spins over the home page";
        EXPECT_TRUE(home->view().isUserInteractionEnabled());
        EXPECT_EQ(home->articlesController, nullptr);
        EXPECT_EQ(delegate().navController()->topViewController(), home);
        EXPECT_TRUE(gtk_widget_get_can_target(web->widget()));
        // The page is still the home page.
        EXPECT_EQ(pageValue("document.querySelectorAll('#categories .card').length"), "4");
    }

    // The screen's touch switch reaches the engine's widget, and back.
    home->view().setUserInteractionEnabled(false);
    EXPECT_TRUE(spinUntil([&] { return !gtk_widget_get_can_target(web->widget()); }, 5));
    home->view().setUserInteractionEnabled(true);
    EXPECT_TRUE(spinUntil([&] { return gtk_widget_get_can_target(web->widget()); }, 5));
}

}  // namespace
