// The app's own share panel in a real window against the local sample server, served with
// "enableIOS7Share" "false": the article's share link shows the panel in a popover over the
// article, drawn with its buttons, and a click on Facebook hands the share to the screen and closes
// the panel. A picture is kept in the build folder. Needs Xvfb with the XTEST extension (run under
// xvfb-run).

#include <gtest/gtest.h>

#include "engagement/OS_6_ShareViewController.h"
#include "platform/Log.h"
#include "platform/ui/ComposeSheet.h"
#include "platform/ui/PopoverController.h"
#include "reader_window_support.h"

// Last: Xlib defines names (None, Bool, …) that the headers above use.
#include "fake_pointer.h"

namespace {

using webtest::spinUntil;

class SharePanelWindowTest : public readertest::ReaderWindowTest {};

TEST_F(SharePanelWindowTest, TheArticlesShareLinkShowsThePanelAndAButtonReachesTheScreen) {
    viewtest::FakePointer pointer;
    if (!pointer.usable()) GTEST_SKIP() << "no X server with the XTEST extension";
    ASSERT_NO_FATAL_FAILURE(serveWithSettings({R"(enableIOS7Share="false")"}));
    auto* article = openFirstArticle(pointer);
    ASSERT_NE(article, nullptr);

    ASSERT_TRUE(clickInArticleWhenSettled(pointer, "article .share"));
    ASSERT_TRUE(spinUntil([&] { return article->iPadSharePopOver && article->iPadSharePopOver->isPopoverVisible(); }, 10))
        << "the share link did not show the panel";
    auto* panel = dynamic_cast<OS_6_ShareViewController*>(article->iPadSharePopOver->contentViewController());
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->interfaceFile(), OS_6_ShareViewController::kTabletInterface);

    // The mail button's blue tile is drawn in the popover.
    const auto shot = pictureOfWindow("share-panel-window.png", [&](const viewtest::Picture& p) {
        const auto mail = inPicture(*panel->mailBtn, {27, 27});
        return p.count(platform::Rect(mail.x - 15, mail.y - 15, 30, 30), 0x3c8dde, 16) > 200;
    });
    ASSERT_TRUE(shot);
    const auto mail = inPicture(*panel->mailBtn, {27, 27});
    EXPECT_GT(shot->count(platform::Rect(mail.x - 15, mail.y - 15, 30, 30), 0x3c8dde, 16), 200)
        << "the panel's mail button was not drawn";

    // The Facebook button closes the panel and composes the share data in the network's sheet.
    ASSERT_TRUE(clickView(pointer, *panel->facebookBtn, {27, 27}));
    ASSERT_TRUE(spinUntil([&] { return article->iPadSharePopOver == nullptr; }, 10)) << "the panel did not close";
    ASSERT_TRUE(spinUntil([&] { return platform::ComposeSheet::topSheet() != nullptr; }, 10))
        << "the Facebook button composed nothing";
    const auto sheet = platform::ComposeSheet::topSheet();
    EXPECT_EQ(sheet->serviceTitle(), "Facebook");
    EXPECT_FALSE(sheet->urls().empty()) << "the article's link is in the sheet";
    EXPECT_TRUE(sheet->cancel());
}

}  // namespace
