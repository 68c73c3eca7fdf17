// Inline ads and the page counter in a real window against the local sample server, with the app
// settings its knob sets: a drag on from an article shows the sample's ad page between the
// articles, and the home screen shows its page counter. Pictures of both are kept in the build
// folder. Needs Xvfb with the XTEST extension (run under xvfb-run).

#include <gtest/gtest.h>

#include "ServerOptions.h"
#include "reader_window_support.h"
#include "screens/ZVPageCountView.h"

// Last: Xlib defines names (None, Bool, …) that the headers above use.
#include "fake_pointer.h"

namespace {

using webtest::spinUntil;

class InlineAdsWindowTest : public readertest::ReaderWindowTest {
protected:
    // The sample publication served with these app settings (KEY=JSON, as the server's knob).
    void serveWithSettings(const std::vector<std::string>& settings) {
        std::vector<std::string> args;
        for (const auto& setting : settings) {
            args.push_back("--app-setting");
            args.push_back(setting);
        }
        std::string error;
        auto options = sampleserver::parseCommandLine(args, &error);
        ASSERT_TRUE(options) << error;
        ASSERT_TRUE(sampleserver::applyAppSettings(*options, publication, &error)) << error;
    }

    static inline const std::string kAdPage = "/resources_6.0.x/40374/ads/inline.html";
};

TEST_F(InlineAdsWindowTest, ADragFromTheFirstArticleShowsTheAdPageBeforeTheSecond) {
    viewtest::FakePointer pointer;
    if (!pointer.usable()) GTEST_SKIP() << "no X server with the XTEST extension";
    ASSERT_NO_FATAL_FAILURE(serveWithSettings(
        {R"(interstitialAd={"enableInline":"true","adPage":"@@SERVER@@/resources_6.0.x/40374/ads/inline.html","firstDisplayCounterArticle":"1","displayCounter":"3"})"}));
    auto* article = openFirstArticle(pointer);
    ASSERT_NE(article, nullptr);
    ASSERT_TRUE(article->isAdIndex(1)) << "an ad stands next to the opened article";
    EXPECT_FALSE(article->isAdIndex(0));
    EXPECT_FALSE(article->isAdIndex(2));
    ASSERT_TRUE(spinUntil([&] { return script("document.getElementById('title') ? 'yes' : ''") == "yes"; }, 10));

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

TEST_F(InlineAdsWindowTest, TheHomeScreenShowsThePageCounter) {
    ASSERT_NO_FATAL_FAILURE(serveWithSettings(
        {R"(pageCountInfo={"countType":2,"xOffset":20,"yOffset":70,"width":120,"height":30,"customSettings":{"color":"#1f3d5c","size":"18","font":"DejaVu Sans","startStyle":"Page ","endStyle":""}})"}));
    auto* home = launchSampleToHome();
    ASSERT_NE(home, nullptr);
    auto* paged = dynamic_cast<ZVGestureViewController*>(home);
    ASSERT_NE(paged, nullptr);
    ASSERT_TRUE(spinUntil([&] { return paged->pageCounter != nullptr; }, 10)) << "no counter on the home screen";
    EXPECT_EQ(paged->pageCounter->text().rfind("Page 1 of ", 0), 0u) << paged->pageCounter->text();
    EXPECT_EQ(paged->pageCounter->frame(), platform::Rect(20, 70, 120, 30));
    const auto shot = pictureOfWindow("page-counter-window.png");
    ASSERT_TRUE(shot);
}

}  // namespace
