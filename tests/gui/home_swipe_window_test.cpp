// Swipes between the home pages of a large publication on a phone, with real pointer events from
// the X server: one drag turns exactly one page and the window shows that page, also when the drag
// starts on a card (a link of the page), which then neither drags the link nor opens it. Needs
// Xvfb with the XTEST extension (xvfb-run has it).

#include <gtest/gtest.h>

#include "platform/Log.h"

#include <string>

#include "reader_window_support.h"
#include "screens/ZVHomeViewController.h"
#include "screens/ZVNewsArticleView.h"

#include "fake_pointer.h"

namespace {

using webtest::spinUntil;

class HomeSwipeWindowTest : public readertest::ReaderWindowTest {
protected:
    void SetUp() override {
        readertest::ReaderWindowTest::SetUp();
        if (!pointer.usable()) GTEST_SKIP() << "no X server with the XTEST extension";
    }

    ZVHomeViewController* home() {
        auto nav = delegate().navController();
        return nav ? dynamic_cast<ZVHomeViewController*>(nav->topViewController()) : nullptr;
    }

    static gui::GtkWebView* webOf(ZVNewsArticleView* page) {
        return page ? dynamic_cast<gui::GtkWebView*>(page->pageWebView()) : nullptr;
    }

    // The title of the first card of the page, once the page has drawn its cards.
    static std::string firstCardOf(ZVNewsArticleView* page) {
        auto* web = webOf(page);
        if (!web || web->isLoading()) return "";
        return web->stringByEvaluatingJavaScript(
            "(function(){var h=document.querySelector('#categories .card h2');return h?h.textContent:'';})()");
    }

    // The home screen is on page `page` (4 categories a page): its centre, the page view of the
    // centre holding categories 4·page + 1 …, and that page's web view is what the window shows
    // in the middle of the screen.
    bool showsPage(int page) {
        ZVHomeViewController* screen = home();
        if (!screen || screen->mCenterIndex != page) return false;
        const std::string title = firstCardOf(screen->currentArticleView());
        const std::string number = " " + std::to_string(4 * page + 1);
        if (title.size() < number.size() || title.compare(title.size() - number.size(), number.size(), number) != 0)
            return false;
        host_->sync();
        const platform::Size size = delegate().window()->bounds().size;
        GtkWidget* shown = gtk_widget_pick(host_->contentWidget(), size.width / 2, size.height / 2, GTK_PICK_DEFAULT);
        GtkWidget* current = webOf(screen->currentArticleView())->widget();
        return shown == current || (shown && gtk_widget_is_ancestor(shown, current));
    }

    // A quick drag of the pointer from `from` (points of the window's content) by `dx`.
    void drag(platform::Point from, double dx) {
        int x = 0, y = 0;
        ASSERT_TRUE(pointer.screenPoint(host_->contentWidget(), from, x, y));
        pointer.moveTo(x, y);
        pointer.press(true, 0.02);
        for (int step = 1; step <= 6; ++step) pointer.moveTo(x + int(dx * step / 6), y, 0.02);
        pointer.press(false);
    }

    // The point of the window's content at the middle of the first card's picture.
    platform::Point firstCardPoint() {
        auto* web = webOf(home()->currentArticleView());
        const auto box = platform::parseJson(web->stringByEvaluatingJavaScript(
            "JSON.stringify((function(){var r=document.querySelector('#categories .card img').getBoundingClientRect();"
            "return [r.left+r.width/2,r.top+r.height/2];})())"));
        graphene_point_t in = GRAPHENE_POINT_INIT(0, 0), out;
        if (box && box->is_array() && box->size() == 2) in = GRAPHENE_POINT_INIT((*box)[0].get<float>(), (*box)[1].get<float>());
        EXPECT_TRUE(gtk_widget_compute_point(web->widget(), host_->contentWidget(), &in, &out));
        return {out.x, out.y};
    }

    viewtest::FakePointer pointer;
};

TEST_F(HomeSwipeWindowTest, OneDragTurnsOneHomePageAlsoFromACard) {
    launchLargePublicationOnAPhone();
    ASSERT_TRUE(waitForHomePage());
    ASSERT_TRUE(home());
    ASSERT_EQ(home()->categoriesCount(), 13u);
    ASSERT_TRUE(spinUntil([this] { return showsPage(0); }, 20)) << "the first page is not shown";

    // From the masthead, which is no link, to the left: the next page.
    const double width = delegate().window()->bounds().size.width;
    drag({width - 60, 44}, -160);
    EXPECT_TRUE(spinUntil([this] { return showsPage(1); }, 10)) << "centre " << home()->mCenterIndex;

    // From a card, to the left and back: the link is neither dragged nor opened.
    drag(firstCardPoint(), -160);
    EXPECT_TRUE(spinUntil([this] { return showsPage(2); }, 10)) << "centre " << home()->mCenterIndex;
    drag(firstCardPoint(), 160);
    EXPECT_TRUE(spinUntil([this] { return showsPage(1); }, 10)) << "centre " << home()->mCenterIndex;
    viewtest::spinFor(0.5);
    ASSERT_TRUE(home()) << "a category page was opened";
    EXPECT_TRUE(showsPage(1));
    EXPECT_TRUE(home()->view().isUserInteractionEnabled()) << "a category page is being opened";

    // A click on the card still reaches the bridge: its category opens, or is refused with a log
    // line where the build has no screen for it.
    int x = 0, y = 0;
    ASSERT_TRUE(pointer.screenPoint(host_->contentWidget(), firstCardPoint(), x, y));
    platform::LogCapture log;
    pointer.moveTo(x, y);
    pointer.press(true);
    pointer.press(false);
    EXPECT_TRUE(spinUntil([&] {
        return !home() || !home()->view().isUserInteractionEnabled() || log.contains("screen is not part of this build");
    }, 10)) << "the card's click did not reach the bridge";
}

}  // namespace
