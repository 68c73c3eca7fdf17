// The horizontal pager in a real window against the local sample server, with the X server's
// pointer: on a publication whose home and list screens page with the pager, a drag to the left
// that starts on the home page's web view shows the next home page, and on a category's list the
// next list page; with the page flip, the leaf is drawn while the drag holds it. Pictures are
// kept in the build folder. Needs Xvfb with the XTEST extension (run under xvfb-run).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "media/AFKPageFlipper.h"
#include "media/ESHorizontalBrowserView.h"
#include "reader_window_support.h"
#include "screens/ZVArticlesViewController.h"
#include "screens/ZVHomeViewController.h"
#include "screens/ZVNewsArticleView.h"

// Last: Xlib defines names (None, Bool, …) that the headers above use.
#include "fake_pointer.h"
#include "screen_grab.h"

namespace {

using webtest::spinUntil;

class PagerWindowTest : public readertest::ReaderWindowTest {
protected:
    void SetUp() override {
        readertest::ReaderWindowTest::SetUp();
        if (!pointer.usable()) GTEST_SKIP() << "no X server with the XTEST extension";
    }

    ZVGestureViewController* topScreen() {
        auto nav = delegate().navController();
        return nav ? dynamic_cast<ZVGestureViewController*>(nav->topViewController()) : nullptr;
    }

    static gui::GtkWebView* webOf(ZVNewsArticleView* page) {
        return page ? dynamic_cast<gui::GtkWebView*>(page->pageWebView()) : nullptr;
    }

    // The pager's page `index` of the top screen has rendered (it reported "finished").
    bool rendered(long index) {
        ZVGestureViewController* screen = topScreen();
        auto* page = screen && screen->mHorizontalBrowserView
                         ? dynamic_cast<ZVNewsArticleView*>(screen->mHorizontalBrowserView->viewAtIndex(index))
                         : nullptr;
        return page && page->webPage() && page->webPage()->isAppsURLFinishCalled && webOf(page) && !webOf(page)->isLoading();
    }

    // The top screen is on page `index` and the window shows that page's web view in its middle.
    bool showsPage(long index) {
        ZVGestureViewController* screen = topScreen();
        if (!screen || screen->mCenterIndex != index || !screen->mHorizontalBrowserView) return false;
        auto* page = dynamic_cast<ZVNewsArticleView*>(screen->mHorizontalBrowserView->viewAtIndex(index));
        if (!page || page != screen->currentArticleView() || !webOf(page)) return false;
        host_->sync();
        const platform::Size size = delegate().window()->bounds().size;
        GtkWidget* shown = gtk_widget_pick(host_->contentWidget(), size.width / 2, size.height / 2, GTK_PICK_DEFAULT);
        GtkWidget* current = webOf(page)->widget();
        return shown == current || (shown && gtk_widget_is_ancestor(shown, current));
    }

    // A drag of the pointer to the left from `from` (points of the current page's web view),
    // quick as a swipe and past half the page: the pager then shows the next page whether or not
    // the release counts as a flick (a busy X server may stamp the release well after the last
    // move, and a finger that rested before it lets go flicks nothing).
    void dragLeft(platform::Point from) {
        int x = 0, y = 0;
        ASSERT_TRUE(pointer.screenPoint(homeWebView()->widget(), from, x, y));
        const int width = gtk_widget_get_width(homeWebView()->widget());
        const int steps = std::max(6, (width * 6 / 10 + 29) / 30);
        pointer.moveTo(x, y);
        pointer.press(true, 0.02);
        for (int step = 1; step <= steps; ++step) pointer.moveTo(x - 30 * step, y, 0.02);
        pointer.press(false);
    }

    // A place of the current page without a link, at 80 % of its width.
    platform::Point placeWithoutLink() {
        const auto start = platform::parseJson(script(
            "JSON.stringify((function(){var x=Math.round(innerWidth*0.8);for(var y=innerHeight-20;y>60;y-=20){"
            "var e=document.elementFromPoint(x,y);if(!e||!e.closest('a'))return [x,y];}return [x,40];})())"));
        if (!start || !start->is_array() || start->size() != 2) return {200, 40};
        return {(*start)[0].get<double>(), (*start)[1].get<double>()};
    }

    void keepPicture(const std::string& name) {
        const std::string path = webtest::outputPath(name);
        host_->sync();
        gui::waitForFrames(host_->contentWidget(), 2, 2);
        EXPECT_FALSE(host_->saveScreenshot(path)) << "no picture of the window";
    }

    // Serves the publication, launches the reader as a phone in the window and waits for its
    // home screen; nil when it does not come.
    ZVHomeViewController* launchPhoneToHome() {
        startServer();
        makeBundle();
        newWindowedProcess();
        platform::Application::shared().setDeviceKind(platform::DeviceKind::Phone);
        launchInWindow();
        if (!waitForHomePage()) return nullptr;
        return dynamic_cast<ZVHomeViewController*>(topScreen());
    }

    viewtest::FakePointer pointer;
};

TEST_F(PagerWindowTest, DragsOverTheHomePageAndAListShowTheirNextPage) {
    // 12 categories of 6 articles on a phone: three home pages of four categories, lists of two
    // pages of three articles.
    publication = sampleserver::Publication::generate(12, 6, zvtest::samplePublication());
    ASSERT_TRUE(publication.setPageAnimationType(3));
    for (auto& entry : publication.templates["articles"])
        for (const auto& [from, to] : {std::pair<std::string, std::string>{"objCnt/10", "objCnt/3"},
                                       {"pObjCnt/10", "pObjCnt/3"},
                                       {"lObjCnt/12", "lObjCnt/3"}}) {
            const size_t at = entry.body.find(from);
            if (at != std::string::npos) entry.body.replace(at, from.size(), to);
        }
    auto* home = launchPhoneToHome();
    ASSERT_NE(home, nullptr);
    ASSERT_NE(home->mHorizontalBrowserView, nullptr) << "the home screen pages with the pager";
    ASSERT_GE(home->categoriesCount(), 2u);
    ASSERT_TRUE(spinUntil([&] { return showsPage(0); }, 20)) << "the first home page is not shown";

    // The neighbour renders a moment later; a drag from the page's middle then shows it.
    ASSERT_TRUE(spinUntil([&] { return rendered(1); }, 20)) << "the second home page did not render";
    dragLeft(placeWithoutLink());
    ASSERT_TRUE(spinUntil([&] { return showsPage(1); }, 10)) << "centre " << home->mCenterIndex;
    keepPicture("pager-home-window.png");
    viewtest::spinFor(0.5);
    EXPECT_EQ(topScreen(), home) << "the drag opened a category";

    // A click on the page's first card opens its list, which pages with the pager too.
    const std::string box = script("JSON.stringify((function(r){return [r.left+r.width/2,r.top+r.height/2];})"
                                   "(document.querySelector('#categories .card').getBoundingClientRect()))");
    const auto centre = platform::parseJson(box);
    ASSERT_TRUE(centre && centre->is_array() && centre->size() == 2) << box;
    int x = 0, y = 0;
    ASSERT_TRUE(pointer.screenPoint(homeWebView()->widget(), {(*centre)[0].get<double>(), (*centre)[1].get<double>()}, x, y));
    pointer.moveTo(x, y);
    pointer.press(true);
    pointer.press(false);
    ASSERT_TRUE(spinUntil([&] { return dynamic_cast<ZVArticlesViewController*>(topScreen()) != nullptr; }, 30))
        << "the category's list was not pushed";
    auto* list = dynamic_cast<ZVArticlesViewController*>(topScreen());
    ASSERT_NE(list->mHorizontalBrowserView, nullptr) << "the list pages with the pager";
    ASSERT_TRUE(spinUntil([&] { return rendered(0) && rendered(1); }, 20)) << "the list's second page did not render";
    ASSERT_TRUE(spinUntil([&] { return showsPage(0); }, 10));
    dragLeft(placeWithoutLink());
    ASSERT_TRUE(spinUntil([&] { return showsPage(1); }, 10)) << "centre " << list->mCenterIndex;
    keepPicture("pager-list-window.png");
}

// With the page flip the leaf follows the pointer: every frame the window puts on screen while
// the drag holds the leaf shows the turn (the page coming in beyond the leaf), from the first one
// drawn after the lift. The window must not keep a still picture of the page it started on in
// front until pages it cannot show (the turn's pages, transparent while its layers show their
// pictures) have drawn: an engine that draws only what is on screen never draws them, and the
// still picture stayed for seconds.
TEST_F(PagerWindowTest, AFlipDragOverTheHomePageDrawsTheLeafWhileItIsHeld) {
    viewtest::ScreenGrab screen;
    if (!screen.usable()) GTEST_SKIP() << "no X server to read the window back from";
    publication = sampleserver::Publication::generate(12, 6, zvtest::samplePublication());
    ASSERT_TRUE(publication.setPageAnimationType(1));
    auto* home = launchPhoneToHome();
    ASSERT_NE(home, nullptr);
    AFKPageFlipper* flipper = home->pageFlipper();
    ASSERT_NE(flipper, nullptr) << "the home screen pages with the flip";
    ASSERT_TRUE(spinUntil([&] { return script("Array.from(document.images).every(function(i){return i.complete;})") == "true"; }, 20));
    ASSERT_TRUE(waitUntilSettled("#categories .card"));
    GtkWidget* toplevel = GTK_WIDGET(host_->gtkWindow());
    ASSERT_TRUE(gui::waitForFrames(toplevel, 2, 5));
    const auto before = screen.window(toplevel);
    ASSERT_TRUE(before);
    viewtest::ScreenGrab::save(*before, webtest::outputPath("flip-home-before.png"));

    // Each frame the window draws once it shows the lift (the page the drag started on is
    // transparent there), as the X server has it.
    std::vector<viewtest::Picture> held;
    auto afterPaint = gui::SignalConnection::connect<void(GdkFrameClock*)>(
        gtk_widget_get_frame_clock(toplevel), "after-paint", [&](GdkFrameClock*) {
            GtkWidget* page = flipper->flipAnimationLayer() && flipper->currentView()
                                  ? host_->widgetForView(flipper->currentView().get())
                                  : nullptr;
            if (!page || gtk_widget_get_opacity(page) > 0 || held.size() >= 3) return;
            if (auto frame = screen.window(toplevel)) held.push_back(std::move(*frame));
        });

    // Pressed at 85 % of the page's width and moved at once to 55 %: the leaf rises three tenths
    // of the way through its turn and stays there. It covers the inner part of the right half;
    // the next page shows beyond it, at the right edge.
    gui::GtkWebView* web = homeWebView();
    const double width = web->bounds().width(), height = web->bounds().height();
    int x = 0, y = 0, to = 0, unused = 0;
    ASSERT_TRUE(pointer.screenPoint(web->widget(), {width * 0.85, height * 0.6}, x, y));
    ASSERT_TRUE(pointer.screenPoint(web->widget(), {width * 0.55, height * 0.6}, to, unused));
    pointer.moveTo(x, y);
    pointer.press(true, 0.02);
    pointer.moveTo(to, y, 0.02);
    ASSERT_TRUE(spinUntil([&] { return flipper->flipAnimationLayer() != nullptr; }, 10)) << "the drag did not lift a leaf";
    ASSERT_TRUE(spinUntil([&] { gtk_widget_queue_draw(toplevel); return held.size() >= 3; }, 10)) << "the window drew no frame of the lift";
    afterPaint.disconnect();
    viewtest::ScreenGrab::save(held.front(), webtest::outputPath("flip-home-held.png"));

    // The strip at the right edge of the page shows the page coming in, not the page shown.
    const auto from = viewtest::ScreenGrab::inWindow(web->widget(), {width * 0.9, height * 0.3});
    const auto end = viewtest::ScreenGrab::inWindow(web->widget(), {width * 0.98, height * 0.9});
    ASSERT_TRUE(from && end);
    for (size_t frame = 0; frame < held.size(); ++frame) {
        int changed = 0, all = 0;
        for (int py = int(from->y); py < int(end->y); ++py)
            for (int px = int(from->x); px < int(end->x); ++px, ++all) {
                const unsigned a = before->at(px, py), b = held[frame].at(px, py);
                int most = 0;
                for (int shift : {0, 8, 16}) most = std::max(most, std::abs(int((a >> shift) & 0xff) - int((b >> shift) & 0xff)));
                changed += most > 24 ? 1 : 0;
            }
        ASSERT_GT(all, 0);
        EXPECT_GT(changed * 100 / all, 30) << "frame " << frame << " of the held turn shows the page it started on";
    }

    // Carried past the middle and let go, the page turns.
    int last = 0;
    ASSERT_TRUE(pointer.screenPoint(web->widget(), {width * 0.1, height * 0.6}, last, unused));
    for (int step = 1; step <= 4; ++step) pointer.moveTo(to + (last - to) * step / 4, y, 0.02);
    pointer.press(false);
    ASSERT_TRUE(spinUntil([&] { return home->mCenterIndex == 1 && flipper->flipAnimationLayer() == nullptr; }, 10))
        << "the turn did not complete";
}

}  // namespace
