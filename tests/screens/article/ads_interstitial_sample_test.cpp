// Interstitials with the sample's knobs: with the app's own interstitial page set and its first
// counter at 3 (the sample server's --app-setting knob), the third article opened asks for an
// interstitial, gets no ad and shows the article.

#include "article_fixture.h"

#include "SampleServer.h"
#include "ServerOptions.h"
#include "platform/Log.h"
#include "platform/ui/Window.h"

TEST_F(ArticleTest, WithTheSampleKnobsTheThirdArticleAsksForAnInterstitialGetsNoAdAndOpens) {
    std::string error;
    sampleserver::Publication publication = zvtest::samplePublicationWithToolbars();
    auto options = sampleserver::parseCommandLine(
        {"--app-setting", R"(interstitialAd={"adPage":"@@SERVER@@/6.0/ads/40374/inline.html","firstDisplayCounterArticle":"3"})",
         "--app-setting", R"(adMob={"initialDelay":"2000"})", "--app-setting", R"(Article_AnimationType="2")"},
        &error);
    ASSERT_TRUE(options) << error;
    ASSERT_TRUE(sampleserver::applyAppSettings(*options, publication, &error)) << error;
    std::unique_ptr<sampleserver::SampleServer> server;
    ASSERT_NO_FATAL_FAILURE(zvtest::serveSamplePublication(server, publication));
    useBase(server->domainURL());
    const auto settings = platform::parseJson(zvtest::post(server->domainURL() + "settings/getSettings/" + publication.netId + "/tablet"));
    ASSERT_TRUE(settings && settings->is_object());
    ZVAppSettingsManager::sharedInstance().setAppSettingsDict(*settings);
    ASSERT_TRUE(ZVAppSettingsManager::sharedInstance().isAdMobMobBannerAdPresent());
    ASSERT_FALSE(ZVAppSettingsManager::sharedInstance().shouldShowZelvoAdsInlineWithArticle());
    fillArticles(4, 4);

    // The stack on screen: its screens appear and disappear.
    auto window = std::make_shared<platform::Window>(platform::Application::shared().screenBounds());
    window->setRootViewController(nav);
    window->makeKeyAndVisible();
    loop->drain();

    platform::LogCapture log;
    for (const char* id : {"1", "2", "3"}) {
        SCOPED_TRACE(id);
        auto screen = showArticle(id);
        ASSERT_NE(screen, nullptr);
        EXPECT_EQ(nav->topViewController(), screen.get()) << "the article shows";
        const bool third = std::string(id) == "3";
        EXPECT_EQ(log.contains("[ADS] interstitial of type 2 asked for"), third);
        EXPECT_EQ(log.contains("[ADS] no ad shown; the navigation goes on"), third);
        nav->popViewControllerAnimated(false);
        loop->drain();
    }
    EXPECT_EQ(ZVDataSourceManager::sharedInstance().getClickCount(), 0) << "the count starts again";
}
