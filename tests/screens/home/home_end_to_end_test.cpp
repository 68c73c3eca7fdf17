// The home screen from cached design and content: the sample publication is served by the local
// platform server, its home template and content JSON are fetched over HTTP and kept in the
// on-disk cache, a fresh content model is loaded from that cache, and the home screen built from
// it hands the page's HTML to the (headless) web view, which reports "finished".

#include "home_fixture.h"

#include "core/ZVCache.h"
#include "core/ZVConstants.h"
#include "screens/ZVTemplatePageFormat.h"
#include "support/SamplePublication.h"

namespace {

using Json = platform::Json;

}  // namespace

TEST_F(HomeTest, TheSamplePublicationsHomePageRendersFromTheCache) {
    std::unique_ptr<sampleserver::SampleServer> server;
    ASSERT_NO_FATAL_FAILURE(zvtest::serveSamplePublication(server));
    const std::string net = server->publication().netId;
    TemporaryBundle bundle(std::map<std::string, std::string>{{"netId", net},
                                                              {"ZVDomainURL", server->domainURL()},
                                                              {"ZVBaseResourceURL", server->resourceURL()},
                                                              {"ZVBasePNSURL", server->pnsURL()},
                                                              {"ZVAPIBaseURL", server->apiURL()}});
    ZVCache::resetSharedCacheForTesting();

    // The design and the content, as the launch keeps them.
    const std::string homeTemplate = zvtest::post(server->domainURL() + "categories/" + net + "/?tmpl=home.html");
    ASSERT_NE(homeTemplate.find("{jsonStr}"), std::string::npos);
    const std::string content = zvtest::post(server->domainURL() + "getjson/jsonObject/" + net);
    ASSERT_FALSE(content.empty());
    auto& cache = ZVCache::sharedCache();
    ASSERT_TRUE(cache.storeTemplateContent(homeTemplate, std::string("home.html"), 1));
    ASSERT_TRUE(cache.storeArray(Json::array({"home.html"}), JSCategoryNameURL));
    ASSERT_TRUE(cache.storeDataOfTypeForPath(content, 0, std::string("JsonPath")));
    server->stop();

    // A fresh model from the cache alone (no longer the first launch, which reads the seed).
    ZVUtilities::setFirstLaunchOfApp(true);
    ZVDataSourceManager::resetSharedInstanceForTesting();
    auto& model = ZVDataSourceManager::sharedInstance();
    model.reloadTemplateDataSourceFromDisk();
    const auto cachedTemplate = model.getCategoryTemplateContentForName(std::string("home.html"));
    ASSERT_TRUE(cachedTemplate);
    model.setCategoryTemplateAttribute(zvpage::getPageControllerInfoFromContent(*cachedTemplate), std::string("home.html"));
    const auto cachedContent = cache.stringForPath(std::string("JsonPath"), 0);
    ASSERT_TRUE(cachedContent);
    const auto parsed = platform::parseJson(*cachedContent);
    ASSERT_TRUE(parsed && parsed->is_object());
    ASSERT_TRUE((*parsed)["json"].is_array());
    model.setDataSource((*parsed)["json"]);
    model.setJsonSkeleton((*parsed)["skeleton"]);

    // The launch's home screen.
    auto screen = std::make_shared<ZVHomeViewController>();
    screen->setCategoryTemplateName("home.html");
    screen->setWebRequest(platform::UrlRequest::withString(server->domainURL() + "categories/" + net));
    screen->isDelayLoadingEnabled = true;
    ZVUtilities::getAppDelegate().setTempViewController(screen);
    screen->view();
    loop->drain();
    ASSERT_NE(screen->currentArticleView(), nullptr);
    auto& page = web(screen->currentArticleView());
    const std::string html = page.pageHTML();
    const std::string firstTitle = platform::textForKey((*parsed)["json"][0], "category_title");
    ASSERT_FALSE(firstTitle.empty());
    EXPECT_NE(html.find("\"" + firstTitle + "\""), std::string::npos) << "the page holds the first category";
    EXPECT_EQ(html.find("{jsonStr}"), std::string::npos);
    EXPECT_NE(html.find("oIP."), std::string::npos) << "the page script is inserted";
    EXPECT_LT(html.find("oIP."), html.find("</head>"));
    EXPECT_EQ(pushes, 0) << "nothing is pushed before the page reports";

    EXPECT_FALSE(page.simulatePageLoad("http://appsurl/finished", platform::NavigationType::Other));
    loop->drain();
    EXPECT_TRUE(screen->isDoneRendering);
    EXPECT_EQ(pushes, 1);
}
