// The article screen's extras in a real window against the local sample server, with the app
// settings its knob sets: a drag on from an article shows the sample's ad page between the
// articles, a paged list shows its page counter, the sample's native-page article is drawn by the
// plain native page view and its native-text article in columns over two pages. Pictures of each are kept in the build folder. Needs Xvfb with
// the XTEST extension (run under xvfb-run).

#include <gtest/gtest.h>

#include "core/ZVDataSourceManager.h"
#include "reader_window_support.h"
#include "screens/ZLNativeUIView.h"
#include "screens/ZVPageCountView.h"
#include "screens/richtext/ZLNativeArticleView.h"

// Last: Xlib defines names (None, Bool, …) that the headers above use.
#include "fake_pointer.h"

namespace {

using webtest::spinUntil;

class InlineAdsWindowTest : public readertest::ReaderWindowTest {
protected:
    static inline const std::string kAdPage = "/6.0/ads/40374/inline.html";
};

TEST_F(InlineAdsWindowTest, ADragFromTheFirstArticleShowsTheAdPageBeforeTheSecond) {
    viewtest::FakePointer pointer;
    if (!pointer.usable()) GTEST_SKIP() << "no X server with the XTEST extension";
    ASSERT_NO_FATAL_FAILURE(serveWithSettings(
        {R"(interstitialAd={"enableInline":"true","adPage":"@@SERVER@@/6.0/ads/40374/inline.html","firstDisplayCounterArticle":"1","displayCounter":"3"})"}));
    auto* article = openFirstArticle(pointer);
    ASSERT_NE(article, nullptr);
    ASSERT_TRUE(article->isAdIndex(1)) << "an ad stands next to the opened article";
    EXPECT_FALSE(article->isAdIndex(0));
    EXPECT_FALSE(article->isAdIndex(2));
    ASSERT_TRUE(spinUntil([&] { return script("document.getElementById('title') ? 'yes' : ''") == "yes"; }, 10));

    // The ad page beside it has loaded its ad (and so counts as finished): the drag may turn.
    ASSERT_TRUE(spinUntil(
        [&] {
            auto* next = article->nextArticleView();
            return next && next->isAdPage && next->webPage() && next->webPage()->isAppsURLFinishCalled;
        },
        20))
        << "the ad page did not load its ad";
    ASSERT_TRUE(dragPageLeft(pointer)) << "no place without a link on the page";
    ASSERT_TRUE(spinUntil([&] { return article->mCenterIndex == 1; }, 10)) << "the drag did not turn the page";
    ASSERT_TRUE(spinUntil(
        [&] {
            auto* web = homeWebView();
            return web && web->request().url.absoluteString() == server->rootURL() + kAdPage && !web->isLoading() &&
                   script("document.getElementById('inline-ad') ? 'yes' : ''") == "yes";
        },
        20))
        << "the ad page is on screen";
    const auto shot = pictureOfWindow("inline-ad-window.png");
    ASSERT_TRUE(shot);
}

// The README's settings: the ad comes after the third article, on a page view the pager uses
// again. It draws its picture, counts as finished, and the drags go on past it.
TEST_F(InlineAdsWindowTest, DragsGoOnPastAnAdThatComesLaterInTheList) {
    viewtest::FakePointer pointer;
    if (!pointer.usable()) GTEST_SKIP() << "no X server with the XTEST extension";
    ASSERT_NO_FATAL_FAILURE(serveWithSettings(
        {R"(interstitialAd={"enableInline":"true","adPage":"@@SERVER@@/6.0/ads/40374/inline.html","firstDisplayCounterArticle":"2","displayCounter":"3"})"}));
    auto* article = openFirstArticle(pointer);
    ASSERT_NE(article, nullptr);
    int32_t ad = 0;
    while (ad < 10 && !article->isAdIndex(ad)) ++ad;
    ASSERT_GE(ad, 2) << "the ad comes after a few articles";
    ASSERT_LT(ad, 10);
    auto pageShown = [&](int32_t index) {
        return article->mCenterIndex == index && homeWebView() && !homeWebView()->isLoading();
    };
    // Up to the ad, then onto it and past it: every drag turns one page.
    for (int32_t index = 1; index <= ad + 1; ++index) {
        SCOPED_TRACE(index);
        ASSERT_TRUE(spinUntil(
            [&] {
                auto* next = article->nextArticleView();
                return next && next->webPage() && next->webPage()->isAppsURLFinishCalled;
            },
            30))
            << "the next page did not finish";
        ASSERT_TRUE(dragPageLeft(pointer)) << "no place without a link on the page";
        ASSERT_TRUE(spinUntil([&] { return pageShown(index); }, 10)) << "the drag did not turn the page";
        if (index != ad) continue;
        // The ad page itself, with its banner picture drawn.
        ASSERT_TRUE(spinUntil(
            [&] {
                return homeWebView()->request().url.absoluteString() == server->rootURL() + kAdPage &&
                       script("(function(i){return i&&i.complete&&i.naturalWidth>0?'yes':''})"
                              "(document.querySelector('#inline-ad img'))") == "yes";
            },
            20))
            << "the ad page's picture did not load";
        EXPECT_TRUE(pictureOfWindow("inline-ad-later-window.png"));
    }
}

TEST_F(InlineAdsWindowTest, TheArchiveListShowsThePageCounter) {
    ASSERT_NO_FATAL_FAILURE(serveWithSettings(
        {R"(pageCountInfo={"countType":2,"xOffset":20,"yOffset":70,"width":120,"height":30,"customSettings":{"color":"#1f3d5c","size":"18","font":"DejaVu Sans","startStyle":"Page ","endStyle":""}})"}));
    auto* home = launchSampleToHome();
    ASSERT_NE(home, nullptr);
    // The Archive's list pages (the sample's home page shows all on one page, without a counter).
    home->loadArticlesPageWithTemplateName(std::string("list.html"), "208",
                                           platform::UrlRequest::withString(server->domainURL() + "articles/40374/208?tmpl=list.html"));
    ASSERT_TRUE(spinUntil([&] { return dynamic_cast<ZVArticlesViewController*>(topScreen()) != nullptr; }, 30)) << "the list was not pushed";
    auto* paged = dynamic_cast<ZVGestureViewController*>(topScreen());
    ASSERT_TRUE(spinUntil([&] { return paged->pageCounter != nullptr; }, 10)) << "no counter on the list screen";
    EXPECT_EQ(paged->pageCounter->text().rfind("Page 1 of ", 0), 0u) << paged->pageCounter->text();
    EXPECT_EQ(paged->pageCounter->frame(), platform::Rect(20, 70, 120, 30));
    const auto shot = pictureOfWindow("page-counter-window.png");
    ASSERT_TRUE(shot);
}

TEST_F(InlineAdsWindowTest, TheNativePageArticleShowsItsTitleAndTextInLabels) {
    // With the toolbar pages over the screen, as the reader shows the sample.
    publication = zvtest::samplePublicationWithToolbars();
    auto* home = launchSampleToHome();
    ASSERT_NE(home, nullptr);
    // As a link on the home page opens an article of the Film list.
    home->loadArticlePageForRequestHavingArticleAndArticlesId(
        platform::UrlRequest::withString(server->domainURL() + "article/40374/207/5028"));
    ASSERT_TRUE(spinUntil([&] { return dynamic_cast<ZVArticleViewController*>(topScreen()) != nullptr; }, 30))
        << "the native page's finished report did not push the article";
    auto* article = dynamic_cast<ZVArticleViewController*>(topScreen());
    ZVNewsArticleView* page = article->currentArticleView();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(page->isViewNative());
    auto* plain = dynamic_cast<ZLPlainNativePageView*>(page->nativeUIView());
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->titleLabel()->text(), "Restored silent film screened with live piano");
    EXPECT_NE(plain->textLabel()->text().find("This article is part of the sample publication"), std::string::npos);
    // The title begins below the top toolbar, whole.
    auto toolbar = ZVDataSourceManager::sharedInstance().getToolBarPage();
    ASSERT_TRUE(toolbar && toolbar->webView());
    ASSERT_TRUE(spinUntil([&] { return !toolbar->webView()->isHidden() && toolbar->webView()->window(); }, 20));
    const platform::Rect bar = toolbar->webView()->convertRectToView(toolbar->webView()->bounds(), nullptr);
    const platform::Rect title = plain->titleLabel()->convertRectToView(plain->titleLabel()->bounds(), nullptr);
    EXPECT_GE(title.minY(), bar.maxY()) << "the title lies under the toolbar: title at " << title.minY()
                                        << ", toolbar to " << bar.maxY();
    const auto shot = pictureOfWindow("native-page-window.png");
    ASSERT_TRUE(shot);
    EXPECT_TRUE(spinUntil([&] { host_->sync(); return host_->title().find(plain->titleLabel()->text()) != std::string::npos; }, 10))
        << "the window does not name the native page: " << host_->title();
}

TEST_F(InlineAdsWindowTest, TheNativeTextArticleShowsItsColumnsAndADragReachesPageTwo) {
    auto* home = launchSampleToHome();
    ASSERT_NE(home, nullptr);
    home->loadArticlePageForRequestHavingArticleAndArticlesId(
        platform::UrlRequest::withString(server->domainURL() + "article/40374/207/5080"));
    ASSERT_TRUE(spinUntil([&] { return dynamic_cast<ZVArticleViewController*>(topScreen()) != nullptr; }, 30))
        << "the native page's finished report did not push the article";
    ZVNewsArticleView* page = dynamic_cast<ZVArticleViewController*>(topScreen())->currentArticleView();
    ASSERT_NE(page, nullptr);
    auto* native = dynamic_cast<ZLNativeArticleView*>(page->nativeUIView());
    ASSERT_NE(native, nullptr);
    ZelvoTextView& text = *native->textView();
    ASSERT_GE(native->totalPages(), 2) << "the sample's body fills two pages";
    ASSERT_GE(text.columnViews().size(), 3u);
    // The first column holds the deck, drawn; the body's picture and both boxes have their views.
    const auto& drawing = text.columnViews()[0]->drawing();
    ASSERT_TRUE(drawing && drawing->pixels());
    size_t pictures = 0, boxes = 0;
    for (const auto& column : text.columnViews()) {
        pictures += column->imageViews().size();
        boxes += column->sidebarViews().size();
    }
    EXPECT_EQ(pictures, 1u);
    EXPECT_EQ(boxes, 2u);
    ASSERT_TRUE(spinUntil([&] { return text.featuredImageView() && text.featuredImageView()->image().has_value(); }, 10))
        << "the featured picture did not load";
    ASSERT_TRUE(pictureOfWindow("native-article-window.png"));
    EXPECT_TRUE(spinUntil([&] { host_->sync(); return host_->title().find("The old ferry returns to the island crossing") != std::string::npos; }, 10))
        << "the window does not name the native article: " << host_->title();

    text.simulateDrag({0, text.bounds().size.height * 0.6});
    ASSERT_TRUE(spinUntil([&] { return text.contentOffset().y == text.bounds().size.height; }, 10))
        << "the drag did not reach the second page";
    EXPECT_EQ(native->currentPage(), 1);
    ASSERT_TRUE(pictureOfWindow("native-article-window-page2.png"));
}

}  // namespace
