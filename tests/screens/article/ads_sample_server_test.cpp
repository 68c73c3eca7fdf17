// In-list ads and article analytics against the sample publication, with the app settings the
// sample server serves through its --app-setting knob: drags through a category's articles meet
// the sample's inline ad page at the configured counts, each article left is reported to the
// local analytics record with its time spent, and the platform receives its article-view records.

#include "article_fixture.h"

#include "SampleServer.h"
#include "ServerOptions.h"
#include "engagement/AnalyticsServiceClients.h"
#include "engagement/ZVZelvoAnalytics.h"
#include "platform/Bundle.h"
#include "platform/FileUtil.h"
#include "platform/HttpClient.h"
#include "platform/Reachability.h"
#include "support/TransferBody.h"

#include <algorithm>

namespace {

using Json = platform::Json;

}  // namespace

TEST_F(ArticleTest, WithInlineAdsAndAnalyticsOnDragsMeetTheAdPageAndLeftArticlesAreReported) {
    platform::Reachability::setForcedStatus(platform::ReachableViaWiFiNetwork);
    std::string error;
    sampleserver::Publication publication = zvtest::samplePublicationWithToolbars();
    auto options = sampleserver::parseCommandLine(
        {"--app-setting",
         R"(interstitialAd={"enableInline":"true","adPage":"@@SERVER@@/6.0/ads/40374/inline.html","firstDisplayCounterArticle":"2","displayCounter":"3"})",
         "--app-setting", R"(analytics={"events":{}})", "--app-setting", R"(Article_AnimationType="3")"},
        &error);
    ASSERT_TRUE(options) << error;
    ASSERT_TRUE(sampleserver::applyAppSettings(*options, publication, &error)) << error;
    std::unique_ptr<sampleserver::SampleServer> server;
    ASSERT_NO_FATAL_FAILURE(zvtest::serveSamplePublication(server, publication));
    // The platform's records go to the build's content base.
    platform::Bundle::main().setInfoValue("ZVDomainURL", server->domainURL());
    ZVBuildSetting::reloadAll();
    useBase(server->domainURL());
    const std::string net = publication.netId;

    // The app settings and the content as the launch brings them.
    const auto settings = platform::parseJson(zvtest::post(server->domainURL() + "settings/getSettings/" + net + "/tablet"));
    ASSERT_TRUE(settings && settings->is_object());
    ZVAppSettingsManager::sharedInstance().setAppSettingsDict(*settings);
    ASSERT_TRUE(ZVAppSettingsManager::sharedInstance().shouldShowZelvoAdsInlineWithArticle());
    ASSERT_FALSE(loadSampleContent(server->domainURL(), net).empty());
    const Json news = modelList("201");
    ASSERT_EQ(news.size(), 4u);
    auto id = [&](size_t i) { return platform::textForKey(news[i], "item_id"); };

    opener->loadArticlePageForRequestHavingArticleAndArticlesId(
        platform::UrlRequest::withString(server->domainURL() + "article/" + net + "/201/" + id(0)));
    loop->drain();
    auto screen = std::dynamic_pointer_cast<ZVArticleViewController>(opener->articleController);
    ASSERT_NE(screen, nullptr);
    ASSERT_NE(screen->mHorizontalBrowserView, nullptr);
    finish(screen->currentArticleView());
    ASSERT_EQ(nav->topViewController(), screen.get());

    // First counter 2, then every 3: two articles after the opened one, then the ad.
    const Json list = listOf(*screen);
    ASSERT_EQ(list.size(), 5u);
    EXPECT_TRUE(screen->isAdIndex(3));
    const std::string adPage = server->domainURL() + "ads/" + net + "/inline.html";
    EXPECT_EQ(list[3]["adURL"], adPage);

    for (int step = 0; step < 3; ++step) {
        settleNeighbours(*screen);
        drag(*screen, 1);
    }
    loop->advance(1);
    loop->drain();
    EXPECT_EQ(screen->mCenterIndex, 3);
    ZVNewsArticleView* ad = slot(*screen, 3);
    ASSERT_NE(ad, nullptr);
    EXPECT_TRUE(ad->isAdPage);
    EXPECT_EQ(web(ad).request().url.absoluteString(), adPage) << "the ad page loads after a blank page";
    const platform::HttpResult served = platform::HttpClient::shared().send(platform::UrlRequest::withString(adPage));
    EXPECT_NE(transferBody(served).find("Advertisement"), std::string::npos) << "the sample serves the inline ad page";
    settleNeighbours(*screen);
    drag(*screen, 1);
    EXPECT_EQ(screen->mCenterIndex, 4);

    // Three articles were left: each is in the local record with its time spent, and reached
    // the platform as an article-view record.
    const std::string record = ZVAnalyticsClients::logPath();
    auto articleEvents = [&] {
        size_t n = 0;
        const std::string text = platform::readFile(record).value_or("");
        for (size_t at = text.find("\"ZelvoArticleDisplay\""); at != std::string::npos; at = text.find("\"ZelvoArticleDisplay\"", at + 1)) ++n;
        return n;
    };
    // The records are queued before they count as in flight: wait until the server has them.
    auto viewsReceived = [&] {
        size_t n = 0;
        for (const auto& request : server->requests())
            if (request.path.find("/ajax/recordArticleView/") != std::string::npos) ++n;
        return n;
    };
    EXPECT_TRUE(loop->runUntil(
        [&] { return articleEvents() >= 3 && viewsReceived() >= 3 && ZVZelvoAnalytics::recordsInFlight() == 0; }, 10));
    const std::string lines = platform::readFile(record).value_or("");
    for (size_t i = 0; i < 3; ++i) EXPECT_NE(lines.find("\"ZelvoEventArticleId\":\"" + id(i) + "\""), std::string::npos) << id(i);
    EXPECT_NE(lines.find("\"ZelvoEventTimeSpent\""), std::string::npos);
    std::vector<std::string> views;
    for (const auto& request : server->requests())
        if (request.path.find("/ajax/recordArticleView/") != std::string::npos) views.push_back(request.path);
    ASSERT_EQ(views.size(), 3u);
    // The records go out side by side, in any order.
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(std::count_if(views.begin(), views.end(),
                                [&](const std::string& path) { return path.find("/" + net + "/" + id(i) + "/") != std::string::npos; }),
                  1)
            << id(i);
}
