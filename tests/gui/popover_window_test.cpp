// The floating panel, the app's own arrowed popover box and a generic entity page in a real
// window against the local sample server: the article's "Tide table" opens its page in the panel
// over the article, a box drawn with its frame and arrow holds a screen beside an anchor, and the
// article's "Summer regatta" opens the event's page with its fetched record. Pictures are kept in
// the build folder. Needs Xvfb with the XTEST extension (run under xvfb-run).

#include <gtest/gtest.h>

#include "reader_window_support.h"
#include "support/PageScriptForTests.h"
#include "screens/GenericVC.h"
#include "screens/ZVCustomPopover.h"
#include "screens/ZVPopoverController.h"

// Last: Xlib defines names (None, Bool, …) that the headers above use.
#include "fake_pointer.h"

namespace {

using webtest::spinUntil;

class PopoverWindowTest : public readertest::ReaderWindowTest {
protected:
    std::string panelScript(ZVCustomPopover& panel, const std::string& text) {
        return panel.popOverWebView ? panel.popOverWebView->stringByEvaluatingJavaScript(zvtest::testScript(text)) : "";
    }
};

TEST_F(PopoverWindowTest, ThePanelTheArrowedBoxAndAnEventPageAreDrawn) {
    viewtest::FakePointer pointer;
    if (!pointer.usable()) GTEST_SKIP() << "no X server with the XTEST extension";
    auto* article = openFirstArticle(pointer);
    ASSERT_NE(article, nullptr);
    script("document.getElementById('events').scrollIntoView()");

    // The panel: the tide table over the article, where the link put it.
    ASSERT_TRUE(clickInArticleWhenSettled(pointer, "#popover-link"));
    ASSERT_TRUE(spinUntil([&] { return article->customPopOverController && article->customPopOverController->isPopOverPresented; }, 15));
    auto panel = article->customPopOverController;
    ASSERT_TRUE(spinUntil([&] { return panelScript(*panel, "document.getElementById('tides') ? 'yes' : ''") == "yes"; }, 15));
    EXPECT_EQ(panel->view().frame(), platform::Rect(160, 140, 440, 320));
    ASSERT_NE(panel->popOverCloseButton, nullptr) << "no autoclose: the panel has its close button";
    const auto withPanel = pictureOfWindow("popover-panel-window.png", [&](const viewtest::Picture& p) {
        const auto at = inPicture(panel->view(), {220, 12});
        return p.count(platform::Rect(at.x - 20, at.y - 4, 40, 8), 0x1f3d5c, 12) > 100;
    });
    ASSERT_TRUE(withPanel) << "the panel's page title was not drawn";
    article->removeCustomPopOverWithAnimated(false);

    // The arrowed box: a plain screen in the frame, the arrow on its top edge pointing at the anchor.
    auto content = std::make_shared<platform::ViewController>();
    content->view().setBackgroundColor(platform::Color::rgba(0xc0 / 255.0, 0x30 / 255.0, 0x30 / 255.0));
    auto box = ZVPopoverController::initWithPopoverContentViewController(content);
    box->setPopoverWindow(delegate().window());
    box->setBackgroundImage(platform::Image::named("Settings_Bg.png"));
    box->setArrowImage(platform::Image::named("SettingsArrow.png"));
    ASSERT_TRUE(box->arrowImage()) << "the arrow image is one of the app's resources";
    box->setContentViewControllerSize({240, 160});
    box->presentPopoverFromRect({200, 80, 40, 20}, false, ZVPopoverController::ArrowUp);
    const auto withBox = pictureOfWindow("popover-box-window.png", [&](const viewtest::Picture& p) {
        const auto middle = inPicture(content->view(), {120, 80});
        return p.count(platform::Rect(middle.x - 10, middle.y - 10, 20, 20), 0xc03030, 12) > 300;
    });
    ASSERT_TRUE(withBox) << "the box's content was not drawn";
    // The arrow takes its room above the frame, centred under the anchor: the content starts below it.
    const auto arrowView = box->arrowImageView();
    ASSERT_NE(arrowView, nullptr);
    EXPECT_EQ(arrowView->frame().origin.y, 0);
    // Content with the default borders (20 at the sides and the bottom) and the arrow's room.
    EXPECT_EQ(box->popoverBGView()->frame(), platform::Rect(80, 100, 280, 192));
    EXPECT_EQ(box->popoverBGView()->frame().origin.x + arrowView->frame().midX(), 220) << "the arrow points at the anchor";
    const auto inArrowRoom = inPicture(*box->popoverBGView(), {150, 5});
    const auto belowIt = inPicture(*box->popoverBGView(), {150, 16});
    EXPECT_EQ(withBox->count(platform::Rect(inArrowRoom.x - 1, inArrowRoom.y - 1, 3, 3), 0xc03030, 12), 0);
    EXPECT_EQ(withBox->count(platform::Rect(belowIt.x - 1, belowIt.y - 1, 3, 3), 0xc03030, 12), 9);
    box->dismissPopoverView();

    // The event page: fetched from the platform's generic API and shown on top once rendered.
    ASSERT_TRUE(clickWhenSettled(pointer, "#event-link"));
    ASSERT_TRUE(spinUntil([&] { return dynamic_cast<GenericVC*>(topScreen()) && homeWebView() && !homeWebView()->isLoading(); }, 30))
        << "the event page was not pushed";
    ASSERT_TRUE(spinUntil([&] { return script("document.getElementById('event-title').textContent") == "Summer regatta"; }, 15));
    EXPECT_EQ(script("document.getElementById('event-place').textContent"), "Outer harbour");
    ASSERT_TRUE(pictureOfWindow("entity-page-window.png"));
}

}  // namespace
