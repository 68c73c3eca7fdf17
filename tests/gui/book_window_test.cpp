// A book in a real window against the local sample server: the sample article is put into the
// reader's reading list, the list of books links it, and the link opens the book screen with the
// article on the book template. A picture of the book screen is kept in the build folder. Needs
// Xvfb with the XTEST extension (run under xvfb-run).

#include <gtest/gtest.h>

#include "reader_window_support.h"
#include "documents/ZLBookManager.h"
#include "screens/ZLBookViewController.h"
#include "screens/ZVArticleViewController.h"

// Last: Xlib defines names (None, Bool, …) that the headers above use.
#include "fake_pointer.h"

namespace {

using webtest::spinUntil;

class BookWindowTest : public readertest::ReaderWindowTest {
protected:
    // The books section lies below the article's first screen: it is brought into view first.
    void bringIntoView(const std::string& id) {
        script("document.getElementById('" + id + "').scrollIntoView({block:'center'})");
    }
    std::string text(const std::string& id) {
        return script("document.getElementById('" + id + "') ? document.getElementById('" + id + "').textContent : ''");
    }
};

TEST_F(BookWindowTest, ABookMadeFromTheSampleArticleOpensInTheBookScreen) {
    viewtest::FakePointer pointer;
    if (!pointer.usable()) GTEST_SKIP() << "no X server with the XTEST extension";
    auto* article = openFirstArticle(pointer);
    ASSERT_NE(article, nullptr);
    const auto itemId = article->getItemId();
    ASSERT_TRUE(itemId);

    bringIntoView("books");
    ASSERT_TRUE(clickInArticleWhenSettled(pointer, "#book-add"));
    ASSERT_TRUE(spinUntil([&] { return text("book-status") == "Added to your reading list."; }, 20)) << text("book-status");
    const auto stored = ZLBookManager::sharedManager().getItemIdsInBook(std::string("Reading%20list"));
    ASSERT_TRUE(stored);
    EXPECT_EQ(*stored, platform::Json::array({*itemId}));

    ASSERT_TRUE(clickElement(pointer, "#book-show"));
    ASSERT_TRUE(spinUntil([&] { return script("document.querySelectorAll('#book-list .book-link').length") == "1"; }, 20));
    bringIntoView("book-list");
    const std::string href = script("document.querySelector('#book-list .book-link').href");
    EXPECT_NE(href.find("?tmpl=book.html"), std::string::npos) << href;
    ASSERT_TRUE(clickWhenSettled(pointer, "#book-list .book-link"));
    ASSERT_TRUE(spinUntil([&] { return dynamic_cast<ZLBookViewController*>(topScreen()) && homeWebView() && !homeWebView()->isLoading(); },
                          30))
        << "the book screen was not pushed; opening: "
        << (topScreen() && topScreen()->articlesController ? topScreen()->articlesController->className() : std::string("none"));
    ASSERT_TRUE(spinUntil([&] { return text("book-title") == "Reading list"; }, 10)) << text("book-title");
    EXPECT_EQ(script("document.querySelectorAll('#articles .row').length"), "1");
    imagesArrived();
    const std::string path = webtest::outputPath("book-window.png");
    ASSERT_TRUE(spinUntil([&] { host_->sync(); return gui::waitForFrames(host_->contentWidget(), 2, 2) && !host_->saveScreenshot(path); }, 10));
}

}  // namespace
