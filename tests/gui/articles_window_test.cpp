// The article list in a real window against the local sample server, driven by the X server's
// pointer as a person would: a click on a category of the home page pushes that category's list
// once its page has rendered, a drag to the left turns to the list's next page, and the page's
// back link returns to the home page. A picture of the list is kept in the build folder. Needs
// Xvfb with the XTEST extension (run under xvfb-run).

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "CCallback.h"
#include "reader_window_support.h"
#include "screens/ZVArticlesViewController.h"

// Last: Xlib defines names (None, Bool, …) that the headers above use.
#include "fake_pointer.h"

namespace {

using webtest::spinUntil;

class ArticlesWindowTest : public readertest::ReaderWindowTest {
protected:
    // The list template shows three articles a page: the six articles of the fourth category
    // ("Culture") take two pages.
    void useThreeArticlesAPage() {
        for (auto& entry : publication.templates["articles"]) {
            if (entry.name == "book.html") continue;  // a book lists its own articles
            for (const auto& [from, to] : {std::pair<std::string, std::string>{"objCnt/10", "objCnt/3"},
                                           {"pObjCnt/10", "pObjCnt/3"},
                                           {"lObjCnt/12", "lObjCnt/3"}}) {
                const size_t at = entry.body.find(from);
                ASSERT_NE(at, std::string::npos) << entry.name << " has no " << from;
                entry.body.replace(at, from.size(), to);
            }
        }
    }

    // The window's picture, taken once the list's page shows in it; the masthead's blues at its
    // top tell the list template (drawn with its style sheet) from a blank or white window.
    void expectListDrawn(const std::string& name) {
        const std::string path = webtest::outputPath(name);
        std::optional<viewtest::Picture> picture;
        int left = 0, top = 0, width = 0;
        spinUntil(
            [&] {
                host_->sync();
                graphene_rect_t bounds;
                if (!homeWebView() || !gtk_widget_compute_bounds(homeWebView()->widget(), host_->contentWidget(), &bounds))
                    return false;
                left = static_cast<int>(bounds.origin.x);
                top = static_cast<int>(bounds.origin.y);
                width = static_cast<int>(bounds.size.width);
                if (width <= 200 || !gtk_widget_get_mapped(homeWebView()->widget()) ||
                    !gui::waitForFrames(host_->contentWidget(), 2, 2) || host_->saveScreenshot(path))
                    return false;
                picture = viewtest::Picture::load(path);
                return picture && readertest::isMastheadBlue(picture->at(left + width - 30, top + 3));
            },
            10);
        ASSERT_TRUE(picture) << "no picture of the window";
        EXPECT_TRUE(readertest::isMastheadBlue(picture->at(left + width - 30, top + 3)))
            << std::hex << picture->at(left + width - 30, top + 3);
    }
};

TEST_F(ArticlesWindowTest, ACategoryClickPushesItsListADragTurnsItsPageAndTheBackLinkReturnsHome) {
    viewtest::FakePointer pointer;
    if (!pointer.usable()) GTEST_SKIP() << "no X server with the XTEST extension";
    useThreeArticlesAPage();
    startServer();
    makeBundle();
    newWindowedProcess();
    launchInWindow();
    ASSERT_TRUE(waitForHomePage());
    ZVViewController* home = topScreen();
    ASSERT_NE(home, nullptr);
    ASSERT_EQ(script("document.querySelectorAll('#categories .card').length"), "4");

    // A click on the fourth category's card: its list renders off screen, then is pushed. (The
    // page lays itself out again as its pictures arrive: the click waits for the card to rest.)
    ASSERT_TRUE(imagesArrived());
    ASSERT_TRUE(clickWhenSettled(pointer, "#categories .card:nth-of-type(4)"));
    ASSERT_TRUE(spinUntil(
        [&] { return dynamic_cast<ZVArticlesViewController*>(topScreen()) && homeWebView() && !homeWebView()->isLoading(); },
        30))
        << "the category's list was not pushed";
    auto* list = dynamic_cast<ZVArticlesViewController*>(topScreen());
    EXPECT_EQ(list->articleId, "104");
    ASSERT_TRUE(spinUntil([&] { return script("document.querySelectorAll('#articles .row').length") == "6"; }, 10))
        << "the list's page holds the category's articles";
    expectListDrawn("article-list-window.png");
    ASSERT_TRUE(spinUntil([&] { return list->articlesCount() == 2; }, 10)) << "the first page names a second one";

    // A drag to the left over the page turns to the next page.
    ASSERT_TRUE(dragPageLeft(pointer)) << "no place without a link on the page";
    ASSERT_TRUE(spinUntil([&] { return list->mCenterIndex == 1; }, 10)) << "the drag did not turn the page";
    EXPECT_EQ(list->currentArticleView() ? int64_t(list->currentArticleView()->index) : -1, 1);
    ASSERT_TRUE(spinUntil([&] { return homeWebView() && !homeWebView()->isLoading(); }, 10));

    // The page's back link returns to the home page.
    // The turned page is drawn again as its pictures arrive: the click waits for the window to settle.
    ASSERT_TRUE(spinUntil([&] { return script("document.querySelectorAll('a.back').length") == "1"; }, 10));
    ASSERT_TRUE(clickInArticleWhenSettled(pointer, "a.back"));
    ASSERT_TRUE(spinUntil([&] { return topScreen() == home; }, 10)) << "back did not return home";
}

// The share of white pixels the X server shows over `widget` (every fourth pixel each way).
std::optional<double> whiteShareOnScreen(viewtest::FakePointer& pointer, GtkWidget* widget) {
    using GetImage = XImage* (*)(Display*, ::Window, int, int, unsigned, unsigned, unsigned long, int);
    static const auto getImage = reinterpret_cast<GetImage>(dlsym(dlopen("libX11.so.6", RTLD_NOW), "XGetImage"));
    int left = 0, top = 0, right = 0, bottom = 0;
    if (!getImage || !pointer.screenPoint(widget, {0, 0}, left, top) ||
        !pointer.screenPoint(widget, {double(gtk_widget_get_width(widget)), double(gtk_widget_get_height(widget))}, right, bottom) ||
        right <= left || bottom <= top)
        return std::nullopt;
    GdkDisplay* gdkDisplay = gdk_display_get_default();
    Display* display = static_cast<Display*>(gdk_x11_display_get_xdisplay(gdkDisplay));
    // Only what lies on the screen (a tall window may reach below it).
    left = std::max(left, 0), top = std::max(top, 0);
    right = std::min(right, DisplayWidth(display, DefaultScreen(display)));
    bottom = std::min(bottom, DisplayHeight(display, DefaultScreen(display)));
    if (right <= left || bottom <= top) return std::nullopt;
    gdk_x11_display_error_trap_push(gdkDisplay);
    XImage* image = getImage(display, DefaultRootWindow(display), left, top, unsigned(right - left), unsigned(bottom - top), ~0ul, ZPixmap);
    gdk_x11_display_error_trap_pop_ignored(gdkDisplay);
    if (!image) return std::nullopt;
    size_t white = 0, all = 0;
    for (int y = 0; y < image->height; y += 4) {
        for (int x = 0; x < image->width; x += 4, ++all) white += (image->f.get_pixel(image, x, y) & 0xffffff) == 0xffffff;
    }
    image->f.destroy_image(image);
    return all ? double(white) / double(all) : 0.0;
}

// A category's list comes in over the home page without a white window between them: while the
// list's new page is not yet in its widget (with compositing the engine hands its first frame over
// well after the page ran), the window goes on showing the home page. Every frame the window draws
// from the click until the list shows is looked at. (CTest runs this test with compositing too.)
TEST_F(ArticlesWindowTest, ACategoryListComesInWithoutAWhiteFrameBetweenItAndTheHomePage) {
    viewtest::FakePointer pointer;
    if (!pointer.usable()) GTEST_SKIP() << "no X server with the XTEST extension";
    ASSERT_NE(launchSampleToHome(), nullptr);
    ASSERT_TRUE(imagesArrived());
    ASSERT_TRUE(waitUntilSettled("#categories .card:nth-of-type(1)"));

    // The share of white on the screen over the window's content at each of its frames from here
    // on, as the X server holds it (whatever drew it: a picture of the window would leave out
    // what the engine did not hand over yet).
    std::vector<double> whiteShares;
    GtkWidget* content = host_->contentWidget();
    using Tick = gui::BoxFor<gboolean(GtkWidget*, GdkFrameClock*)>;
    const guint tick = gtk_widget_add_tick_callback(
        content, &Tick::Box::call, Tick::make([&](GtkWidget* widget, GdkFrameClock*) -> gboolean {
            if (auto share = whiteShareOnScreen(pointer, widget)) whiteShares.push_back(*share);
            gtk_widget_queue_draw(widget);  // the clock goes on ticking while nothing else changes
            return G_SOURCE_CONTINUE;
        }, G_SOURCE_REMOVE),
        &Tick::Box::destroy);
    ASSERT_TRUE(spinUntil([&] { return whiteShares.size() >= 3; }, 10)) << "no frames drawn";
    const double homeWhite = whiteShares.back();
    EXPECT_LT(homeWhite, 0.5) << "the home page itself is mostly white";

    ASSERT_TRUE(clickElement(pointer, "#categories .card:nth-of-type(1)"));
    const bool listShown = spinUntil(
        [&] {
            host_->sync();
            return dynamic_cast<ZVArticlesViewController*>(topScreen()) && homeWebView() && !homeWebView()->isLoading() &&
                   homeWebView()->hasDrawnPage() && !host_->isHoldingPreviousLook();
        },
        30);
    const size_t framesUntilShown = whiteShares.size();
    spinUntil([&] { return whiteShares.size() >= framesUntilShown + 5; }, 10);  // and a few frames more
    gtk_widget_remove_tick_callback(content, tick);
    ASSERT_TRUE(listShown) << "the category's list was not shown";
    ASSERT_TRUE(spinUntil([&] { return script("document.querySelectorAll('#articles .row').length") == "2"; }, 10));
    int whiteFrames = 0;
    for (double share : whiteShares) whiteFrames += share > 0.6;
    EXPECT_EQ(whiteFrames, 0) << "of " << whiteShares.size() << " frames, " << whiteFrames << " were mostly white";
}

}  // namespace
