#pragma once
// A headless world for the article screen: the article list's world (manual loop in virtual time,
// throwaway home, fresh model and delegate, an opener on the navigation stack) with category "7"
// of articles "1" … "n" on the article template "story.html", and a server base the article URLs
// are read against.

#include "../articles/articles_fixture.h"

#include "core/content/temporary_bundle.h"
#include "support/SamplePublication.h"
#include "screens/ZVArticleViewController.h"
#include "screens/ZVScreenFactory.h"
#include "templates/ZVBridgeRouteTable.h"

class ArticleTest : public ArticlesTest {
protected:
    static inline const std::string kStory = "<html><head></head><body>{jsonStr}</body></html>";
    static inline const std::string kBase = "http://127.0.0.1:8089/6.0/";

    void SetUp() override {
        ArticlesTest::SetUp();
        setSettings(Json{{"Article_AnimationType", "2"}});
        useBase(kBase);
        installBridgeHandlers();
    }

    void TearDown() override {
        ZVDomainURL.restoreBuildValue();
        ArticlesTest::TearDown();
    }

    // The content server's base: the bundle's at first, then the one given.
    void useBase(const std::string& base) {
        if (!bundle)
            bundle = std::make_unique<TemporaryBundle>(
                std::map<std::string, std::string>{{"netId", "40374"}, {"ZVDomainURL", base}});
        ZVDomainURL = base;
    }

    // Category "7" holding `held` articles of `total`; list templates that page (so swipes move).
    static void fillArticles(int held, int total) {
        fillCategory(held, total);
        auto& model = ZVDataSourceManager::sharedInstance();
        Json category = model.dataSource()[0];
        for (Json& item : category["7"]) item["article_tmpl"] = "story.html";
        model.setDataSource(Json::array({category}));
        model.setTemplateToDataSource(kStory, 3, std::string("story.html"));
    }

    // The screen's list (the screen's own accessor, not the page's question).
    static Json listOf(const ZVArticleViewController& screen) { return screen.articlesDataSource(); }

    // The model's list of a root category.
    static Json modelList(const std::string& id = "7") {
        const Json tree = ZVDataSourceManager::sharedInstance().dataSource();
        for (const Json& category : tree) {
            if (platform::textForKey(category, "cid") == id) return category.value(id, Json::array());
            for (const Json& sub : category.value("subcats", Json::array()))
                if (platform::textForKey(sub, "cid") == id) return sub.value(id, Json::array());
        }
        return Json::array();
    }

    // Article-list template settings that page (swipes move on article pages too).
    static void fillListTemplates() {
        const Json attributes{{"objCnt", "1"}, {"pObjCnt", "1"}, {"lObjCnt", "1"}, {"paging", "true"}, {"fetchAll", "false"}};
        ZVDataSourceManager::sharedInstance().setTemplateSettings(
            Json{{*ZVUtilities::getTemplateStringForType(ZVTemplateType(2)), Json::array({Json{{"list.html", attributes}}})}});
    }

    // A sample server's content as the launch brings it (20 articles a category) and its article
    // template put into the model, with list templates that page and the content marked as there;
    // answers the template's text ("" when the server did not answer).
    static std::string loadSampleContent(const std::string& domainURL, const std::string& net) {
        const auto content = platform::parseJson(zvtest::post(domainURL + "getjson/jsonObject/" + net + "/-1/0/20"));
        if (!content || !content->is_object()) return "";
        auto& model = ZVDataSourceManager::sharedInstance();
        model.setDataSource((*content)["json"]);
        const std::string story = zvtest::post(domainURL + "article/" + net + "/0/story.html");
        model.setTemplateToDataSource(story, 3, std::string("story.html"));
        fillListTemplates();
        platform::UserDefaults::standardUserDefaults().setBool(true, ZVJsonDataAvailable);
        return story;
    }

    // An article's page URL on the server base in use.
    static std::string articleUrl(const std::string& id, const std::string& list = "7") {
        return ZVDomainURL.value() + "article/40374/" + list + "/" + id;
    }

    // The opener opens article `id` of list 7 as a page link does; the screen loads off screen.
    std::shared_ptr<ZVArticleViewController> openArticle(const std::string& id, const std::string& query = "") {
        opener->loadArticlePageForRequestHavingArticleAndArticlesId(platform::UrlRequest::withString(articleUrl(id) + query));
        loop->drain();
        return std::dynamic_pointer_cast<ZVArticleViewController>(opener->articleController);
    }

    // A screen for article `id` of list 7 holding `list`, set up as an opener sets one up before
    // its view loads: off screen, reporting to the opener, unless `offScreen` is false.
    std::shared_ptr<ZVArticleViewController> makeScreen(const std::string& id, const Json& list, bool offScreen = true) {
        auto screen = std::dynamic_pointer_cast<ZVArticleViewController>(ZVScreenFactory::screenOfKind(ZVScreenKind::Article));
        if (!screen) return nullptr;
        screen->setWebRequest(platform::UrlRequest::withString(articleUrl(id)));
        screen->setOpenedArticle(id, "7");
        screen->setArticlesDataSource(list);
        if (offScreen) {
            screen->setDelegate(opener.get());
            screen->isDelayLoadingEnabled = true;
        }
        return screen;
    }

    // Opens article `id`, lets its page report and the opener push it.
    std::shared_ptr<ZVArticleViewController> showArticle(const std::string& id, const std::string& query = "") {
        auto screen = openArticle(id, query);
        if (!screen || !screen->currentArticleView()) return screen;
        finish(screen->currentArticleView());
        return screen;
    }

    // The page reports; its neighbours follow 0.2 s later.
    void finish(ZVNewsArticleView* page) {
        ASSERT_NE(page, nullptr);
        web(page).simulatePageLoad("http://appsurl/finished", platform::NavigationType::Other);
        loop->drain();
        loop->advance(0.3);
        loop->drain();
    }

    // ---- scroll mode: the horizontal pager holds the pages ----
    static ESHorizontalBrowserView& pagerOf(ZVArticleViewController& screen) { return *screen.mHorizontalBrowserView; }

    static ZVNewsArticleView* slot(ZVArticleViewController& screen, long index) {
        return dynamic_cast<ZVNewsArticleView*>(pagerOf(screen).viewAtIndex(index));
    }

    // The pager fills the page's neighbours a moment after it; they report too.
    void settleNeighbours(ZVArticleViewController& screen) {
        loop->advance(ESHorizontalBrowserView::kNeighbourFillDelay);
        loop->drain();
        for (long i : {long(screen.mCenterIndex) - 1, long(screen.mCenterIndex) + 1})
            if (ZVNewsArticleView* page = slot(screen, i)) finish(page);
    }

    // A reader's drag by `pages` pages (negative: back), let go where the finger stopped.
    void drag(ZVArticleViewController& screen, int pages) {
        auto& scroller = pagerOf(screen).scrollView();
        scroller.simulateDrag({scroller.contentOffset().x + pages * scroller.bounds().width(), 0});
        loop->drain();
    }

    std::unique_ptr<TemporaryBundle> bundle;
};
