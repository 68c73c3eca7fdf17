// The article screen in a real window against the local sample server, driven by the X server's
// pointer: a click on a category card opens its list, a click on the list's first article opens
// the article (pushed once its page has rendered), and a drag to the left shows the next article.
// A picture of the article is kept in the build folder. Needs Xvfb with the XTEST extension (run
// under xvfb-run).

#include <gtest/gtest.h>

#include "reader_window_support.h"
#include "screens/ZVArticleViewController.h"
#include "screens/ZVArticlesViewController.h"
#include "screens/ZVNewsArticleView.h"

// Last: Xlib defines names (None, Bool, …) that the headers above use.
#include "fake_pointer.h"

namespace {

using webtest::spinUntil;

class ArticleWindowTest : public readertest::ReaderWindowTest {
protected:
    std::string shownTitle() { return script("document.getElementById('title') ? document.getElementById('title').textContent : ''"); }
};

TEST_F(ArticleWindowTest, AClickOnAListsArticleOpensItAndADragShowsTheNextArticle) {
    viewtest::FakePointer pointer;
    if (!pointer.usable()) GTEST_SKIP() << "no X server with the XTEST extension";
    auto* article = openFirstArticle(pointer);
    ASSERT_NE(article, nullptr);
    EXPECT_EQ(article->articlesID(), "104");
    EXPECT_EQ(article->mCenterIndex, 0);
    ASSERT_TRUE(spinUntil([&] { return !shownTitle().empty(); }, 10)) << "the article page shows its title";
    const std::string first = shownTitle();
    // A drag turns only onto a page that has reported it is ready (else it bounces back), and a
    // screen still sliding in takes no drag: both are waited for on a loaded machine.
    ASSERT_TRUE(spinUntil(
        [&] {
            ZVNewsArticleView* next = article->nextArticleView();
            const ZVCustomWebPage* page = next ? next->webPage() : nullptr;
            return page && (page->isAppsURLFinishCalled || page->isPageLoadedWithTimerExpire);
        },
        30))
        << "the next article is not ready";
    ASSERT_TRUE(spinUntil([&] { return !host_->isSliding(&article->view()); }, 10)) << "the article screen still slides in";

    // A drag to the left, beside the page's links, shows the next article.
    ASSERT_TRUE(dragPageLeft(pointer)) << "no place without a link on the page";
    ASSERT_TRUE(spinUntil([&] { return article->mCenterIndex == 1; }, 10)) << "the drag did not show the next article";
    ASSERT_TRUE(spinUntil([&] { return !shownTitle().empty() && shownTitle() != first; }, 10)) << "the page on screen is the next";
    // The window names the article shown, not the one before it (still beside it in the pager).
    const std::string next = shownTitle();
    EXPECT_TRUE(spinUntil([&] { return host_->title().find(next) != std::string::npos; }, 10)) << host_->title();
    const std::string path = webtest::outputPath("article-window.png");
    ASSERT_TRUE(spinUntil([&] { host_->sync(); return gui::waitForFrames(host_->contentWidget(), 2, 2) && !host_->saveScreenshot(path); }, 10));
}

TEST_F(ArticleWindowTest, ARelatedLinkOfTheSameListJumpsThroughThePager) {
    viewtest::FakePointer pointer;
    if (!pointer.usable()) GTEST_SKIP() << "no X server with the XTEST extension";
    auto* article = openFirstArticle(pointer);
    ASSERT_NE(article, nullptr);
    ASSERT_NE(article->mHorizontalBrowserView, nullptr) << "the sample's tablet settings page articles through the pager";
    ASSERT_TRUE(spinUntil([&] { return !shownTitle().empty(); }, 10));
    const std::string first = shownTitle();
    // The article screen may still slide in: a click aimed at where the link was misses it.
    ASSERT_TRUE(clickInArticleWhenSettled(pointer, "#related-same"));
    ASSERT_TRUE(spinUntil([&] { return article->mCenterIndex == 1 && !article->mHorizontalBrowserView->isMovingToNextOrPrevPage(); }, 10))
        << "the link did not jump within the list";
    EXPECT_EQ(topScreen(), article) << "no new screen";
    ASSERT_TRUE(spinUntil([&] { return !shownTitle().empty() && shownTitle() != first; }, 10)) << "the page on screen is the related one";
    const std::string path = webtest::outputPath("article-related-window.png");
    ASSERT_TRUE(spinUntil([&] { host_->sync(); return gui::waitForFrames(host_->contentWidget(), 2, 2) && !host_->saveScreenshot(path); }, 10));
}

TEST_F(ArticleWindowTest, TheArticlesDocumentLinkKeepsThePdfShowingItsPercentage) {
    viewtest::FakePointer pointer;
    if (!pointer.usable()) GTEST_SKIP() << "no X server with the XTEST extension";
    ASSERT_NE(openFirstArticle(pointer), nullptr);
    const auto status = [&] { return script("document.getElementById('doc-status').textContent"); };
    ASSERT_TRUE(clickInArticleWhenSettled(pointer, "#doc-link"));
    std::vector<std::string> seen;
    ASSERT_TRUE(spinUntil([&] {
        const std::string now = status();
        if (seen.empty() || seen.back() != now) seen.push_back(now);
        return now == "Kept on this device (100 %)";
    }, 30)) << (seen.empty() ? std::string() : seen.back());
    // Percentages below 100 show as they come ("Downloading 42 %"); a small file may bring only the last.
    for (const auto& text : seen)
        EXPECT_TRUE(text.empty() || text.rfind("Downloading ", 0) == 0 || text == "Kept on this device (100 %)") << text;
    ASSERT_TRUE(clickElement(pointer, "#doc-list"));
    ASSERT_TRUE(spinUntil([&] { return status() == "Kept: annual-report.pdf (succeeded)"; }, 10)) << status();
    const std::string path = webtest::outputPath("article-document-window.png");
    ASSERT_TRUE(spinUntil([&] { host_->sync(); return gui::waitForFrames(host_->contentWidget(), 2, 2) && !host_->saveScreenshot(path); }, 10));
}

}  // namespace
