// The sample publication's toolbar pages in a real window: both render (their own scripts report
// to the launch), float over the home page at the top and the bottom of the navigation view, and
// are pictured with it. Needs a display (run under xvfb-run).

#include <gtest/gtest.h>

#include "reader_window_support.h"
#include "core/ZVDataSourceManager.h"
#include "screens/ZVCustomWebPage.h"

namespace {

using webtest::spinUntil;

class ToolbarsWindowTest : public readertest::ReaderWindowTest {};

TEST_F(ToolbarsWindowTest, TheHomePageShowsBetweenItsToolbars) {
    publication = zvtest::samplePublicationWithToolbars();
    startServer();
    makeBundle();
    newWindowedProcess();
    launchInWindow();
    ASSERT_TRUE(waitForHomePage());
    auto& model = ZVDataSourceManager::sharedInstance();
    auto top = model.getToolBarPage();
    auto bottom = model.getBottomToolBarPage();
    ASSERT_TRUE(top && bottom);
    EXPECT_TRUE(top->isAppsURLFinishCalled) << "the top toolbar's own script reported";
    EXPECT_TRUE(bottom->isAppsURLFinishCalled) << "the bottom toolbar's own script reported";
    auto nav = delegate().navController();
    ASSERT_TRUE(nav);
    EXPECT_EQ(top->superview(), &nav->view());
    EXPECT_EQ(bottom->superview(), &nav->view());
    const platform::Rect bounds = nav->view().bounds();
    EXPECT_EQ(top->frame().origin.y, 0);
    EXPECT_DOUBLE_EQ(bottom->frame().origin.y + bottom->frame().size.height, bounds.size.height);
    EXPECT_FALSE(top->isHidden());
    EXPECT_FALSE(bottom->isHidden());
    ASSERT_TRUE(spinUntil(
        [&] { return top->stringByEvaluatingJavaScript("document.getElementById('term') ? 'yes' : 'no'") == "yes"; },
        10))
        << "the top toolbar shows its search box";

    const std::string path = webtest::outputPath("toolbars-window.png");
    host_->sync();
    ASSERT_TRUE(gui::waitForFrames(host_->contentWidget(), 2, 2));
    const auto failed = host_->saveScreenshot(path);
    ASSERT_FALSE(failed) << failed->localizedDescription();
    auto picture = viewtest::Picture::load(path);
    ASSERT_TRUE(picture);
}

}  // namespace
