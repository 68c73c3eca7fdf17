// The article list in a real window against the local sample server, driven by the X server's
// pointer as a person would: a click on a category of the home page pushes that category's list
// once its page has rendered, a drag to the left turns to the list's next page, and the page's
// back link returns to the home page. A picture of the list is kept in the build folder. Needs
// Xvfb with the XTEST extension (run under xvfb-run).

#include <gtest/gtest.h>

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
        const std::string path = std::string(ZV_BINARY_DIR) + "/" + name;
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

}  // namespace
