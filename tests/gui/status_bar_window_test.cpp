// The status bar in the window against the local sample server: the strip under the window's
// title bar keeps the publication's navy with the light clock after a gallery that hid it (a tap
// on a photo hides the bars, the strip and the bar) goes by Escape, Alt+Left or BackSpace, and
// after its related page's in-app browser goes; on a phone a sheet lies below the strip, so the
// clock is drawn over none of its bar (pictures in the build folder). Needs Xvfb (run under
// xvfb-run).

#include <gtest/gtest.h>

#include <string>

#include "media/ALThumbsViewController.h"
#include "media/DefaultPhotoViewerCustomizationController.h"
#include "engagement/InAppBrowserController.h"
#include "platform/ui/NavigationController.h"
#include "reader_window_support.h"

// Last: Xlib defines names (None, Bool, …) that the headers above use.
#include "fake_pointer.h"

namespace {

using webtest::spinUntil;

// The sample's strip ("DefaultView" of the customization file) and the light clock on it.
constexpr unsigned kNavy = 0x223447;

class StatusBarWindowTest : public readertest::ReaderWindowTest {
protected:
    platform::ViewController* top() {
        auto nav = delegate().navController();
        return nav ? nav->topViewController() : nullptr;
    }
    ALThumbsViewController* gallery() { return dynamic_cast<ALThumbsViewController*>(top()); }
    InAppBrowserController* browser() { return dynamic_cast<InAppBrowserController*>(top()); }

    // The strip's rows of a picture of the window: the status bar's 20 points across it.
    platform::Rect stripArea(const viewtest::Picture& picture) {
        return {0, 0, double(picture.width), 20 * host_->drawingScale() - 1};
    }
    // Whether the picture's strip is navy (nearly all of it) with a light clock on it.
    bool stripIsNavyWithALightClock(const viewtest::Picture& picture) {
        const platform::Rect strip = stripArea(picture);
        const int all = int(strip.width()) * int(strip.height());
        return picture.count(strip, kNavy, 24) > all * 8 / 10 && picture.count(strip, 0xffffff, 60) > 10;
    }
    void expectNavyStrip(const std::string& name) {
        const auto picture = pictureOfWindow(name, [&](const viewtest::Picture& p) { return stripIsNavyWithALightClock(p); });
        ASSERT_TRUE(picture) << name;
        const platform::Rect strip = stripArea(*picture);
        EXPECT_TRUE(stripIsNavyWithALightClock(*picture))
            << name << ": " << picture->count(strip, kNavy, 24) << " navy and " << picture->count(strip, 0xffffff, 60)
            << " light pixels of " << int(strip.width()) * int(strip.height()) << " in the strip";
    }
    // Opens the article's gallery and hides its bars (and with them the strip and the status bar)
    // by a click on the photo.
    void openGalleryAndHideItsBars(viewtest::FakePointer& pointer) {
        ASSERT_TRUE(clickInArticleWhenSettled(pointer, "#photos-link"));
        ASSERT_TRUE(spinUntil([&] { return gallery() != nullptr && !delegate().navController()->isTransitioning(); }, 30))
            << "the gallery did not open";
        ALThumbsViewController* g = gallery();
        ASSERT_TRUE(spinUntil([&] { return g->centerPhotoView() && g->centerPhotoView()->isLoaded(); }, 30)) << "no photo";
        ASSERT_TRUE(spinUntil([&] { host_->sync(); return !host_->isSliding(&g->view()); }, 10)) << "the gallery kept sliding";
        const platform::Rect bounds = g->view().bounds();
        auto hidden = [&] { return !g->isShowingChrome() && platform::Application::shared().isStatusBarHidden(); };
        ASSERT_TRUE(clickView(pointer, g->view(), {bounds.midX(), bounds.midY()}));
        ASSERT_TRUE(spinUntil(hidden, 10)) << "the click did not hide the bars";
    }
    // The key `way` with the pointer resting on the window (the keys go to the window under it).
    bool press(viewtest::FakePointer& pointer, const std::string& way) {
        int x = 0, y = 0;
        if (!pointer.screenPoint(host_->contentWidget(), {200, 300}, x, y)) return false;
        pointer.moveTo(x, y);
        return way == "Alt+Left" ? pointer.key("Left", {"Alt_L"}) : pointer.key(way);
    }
};

TEST_F(StatusBarWindowTest, TheStripComesBackAsTheGalleryFoundItHoweverItGoes) {
    viewtest::FakePointer pointer;
    if (!pointer.usable()) GTEST_SKIP() << "no X server with the XTEST extension";
    auto* article = openFirstArticle(pointer);
    ASSERT_NE(article, nullptr);
    ASSERT_TRUE(imagesArrived());
    expectNavyStrip("status-bar-article.png");
    auto nav = delegate().navController();

    for (const std::string way : {"Escape", "Alt+Left", "BackSpace"}) {
        SCOPED_TRACE(way);
        openGalleryAndHideItsBars(pointer);
        if (HasFatalFailure()) return;
        ASSERT_TRUE(press(pointer, way));
        ASSERT_TRUE(spinUntil([&] { return top() == article && !nav->isTransitioning(); }, 20)) << "the gallery did not go";
        expectNavyStrip("status-bar-after-gallery-" + way + ".png");
    }

    // The related page (its strip coloured for an outside address) opens the in-app browser over
    // the article, which gives the strip back as the gallery found it when it goes.
    openGalleryAndHideItsBars(pointer);
    if (HasFatalFailure()) return;
    ALThumbsViewController* g = gallery();
    ASSERT_TRUE(press(pointer, "End"));
    ASSERT_TRUE(spinUntil([&] { return g->centerPhotoIndex() == g->photoSource()->maxPhotoIndex() && !g->scrollView()->isAnimating(); }, 10));
    auto* related = dynamic_cast<DefaultPhotoViewerCustomizationController*>(g->customClassInstance().get());
    ASSERT_NE(related, nullptr);
    ASSERT_TRUE(spinUntil([&] { return related->tableView1 && !related->jsonArray.empty(); }, 20)) << "no related articles";
    related->tableViewDidSelectRowAtIndexPath(*related->tableView1, {0, 0});
    ASSERT_TRUE(spinUntil([&] { return browser() != nullptr && !nav->isTransitioning(); }, 20)) << "no browser";
    // The key acts on the screen the window shows: it waits for the browser on screen.
    ASSERT_TRUE(windowShows(browser(), 30)) << "the window did not show the browser";
    ASSERT_TRUE(press(pointer, "Escape"));
    ASSERT_TRUE(spinUntil([&] { return top() == article && !nav->isTransitioning(); }, 20)) << "the browser did not go";
    expectNavyStrip("status-bar-after-browser.png");
}

// A sheet on a phone (the About page's, with its bar) lies below the strip: the strip's rows
// stay navy with the clock, and the sheet's bar begins under them.
TEST_F(StatusBarWindowTest, APhonesSheetLiesBelowTheStrip) {
    auto* home = launchSampleToHome("", platform::DeviceKind::Phone);
    ASSERT_NE(home, nullptr);
    expectNavyStrip("status-bar-phone-home.png");
    home->loadViewControllerWithURLString(server->rootURL() + "/6.0/about/40374", "About");
    ASSERT_TRUE(spinUntil([&] { return presented() != nullptr; }, 20)) << "no sheet";
    platform::ViewController* sheet = presented();
    auto* wrapper = dynamic_cast<platform::NavigationController*>(sheet);
    ASSERT_NE(wrapper, nullptr);
    ASSERT_FALSE(wrapper->isNavigationBarHidden());
    ASSERT_TRUE(spinUntil([&] { return !sheet->isBeingPresented(); }, 10));
    EXPECT_GE(sheet->view().convertRectToView(sheet->view().bounds(), nullptr).minY(), 20);
    expectNavyStrip("status-bar-phone-sheet.png");
    // The sheet's bar (light, with its title) lies right under the strip.
    const auto picture = pictureOfWindow("status-bar-phone-sheet-bar.png");
    ASSERT_TRUE(picture);
    const platform::Point barTop = inPicture(wrapper->navigationBar(), {0, 0});
    EXPECT_GE(barTop.y, 20 * host_->drawingScale() - 1);
}

}  // namespace
