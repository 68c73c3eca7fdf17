#pragma once
// A headless world for the article list: the home screens' world (manual loop in virtual time,
// throwaway home, fresh model and delegate) with a category of articles, two list templates that
// page into each other, and an opener on the navigation stack.

#include "../home/home_fixture.h"

#include "core/ZVConstants.h"
#include "core/ZVDataSourceManager.h"
#include "platform/ui/NavigationController.h"
#include "screens/ZVArticlesViewController.h"
#include "templates/ZVScreenServices.h"
#include "media/ESHorizontalBrowserView.h"

class ListOpener : public ZVViewController {
public:
    std::string className() const override { return "ListOpener"; }
    void webpageDidFinishLoadWithController(ZVViewController* screen) override {
        rendered.push_back(screen);
        ZVViewController::webpageDidFinishLoadWithController(screen);
    }
    void settingsPageDidFinishLoadWithController(ZVViewController* screen) override { popovers.push_back(screen); }
    std::vector<ZVViewController*> rendered;
    std::vector<ZVViewController*> popovers;
};

class ArticlesTest : public HomeTest {
protected:
    static inline const std::string kList = "<html><head></head><body>{jsonStr}</body></html>";

    void SetUp() override {
        HomeTest::SetUp();
        setSettings(Json{{"Articles_AnimationType", "2"}});
        nav = std::make_shared<platform::NavigationController>();
        ZVUtilities::getAppDelegate().setNavController(nav);
        opener = std::make_shared<ListOpener>();
        nav->pushViewController(opener, false);
        opener->view();
        // The root's page has rendered: going back to it waits for nothing.
        opener->isDoneRendering = true;
    }

    // Category "7" holding `held` articles of a category of `total`, and the list templates.
    static void fillCategory(int held, int total, int perPage = 2, const std::string& fetchAll = "false") {
        Json articles = Json::array();
        for (int i = 1; i <= held; ++i)
            articles.push_back(Json{{"item_id", std::to_string(i)}, {"category_id", "7"}, {"item_title", "t" + std::to_string(i)},
                                    {"articles_tmpl", "first.html"}});
        fillCategory("7", articles, total, perPage, fetchAll);
    }
    // Category `cid` holding `articles` of a category of `total`; the list templates "first.html"
    // and "second.html" (paging templates of `perPage` items, or fetch-all ones) and "single.html"
    // (one page).
    static void fillCategory(const std::string& cid, Json articles, int total, int perPage, const std::string& fetchAll) {
        // The server states the category's total on its first article.
        if (!articles.empty()) articles[0]["total_records"] = total;
        Json category{{"cid", cid}, {cid, articles}};
        auto& model = ZVDataSourceManager::sharedInstance();
        model.setDataSource(Json::array({category}));
        Json settings = Json::array();
        for (const char* name : {"first.html", "second.html"}) {
            model.setTemplateToDataSource(kList, 2, std::string(name));
            const Json attributes{{"objCnt", std::to_string(perPage)}, {"pObjCnt", std::to_string(perPage)},
                                  {"lObjCnt", std::to_string(perPage)}, {"paging", fetchAll == "true" ? "false" : "true"},
                                  {"fetchAll", fetchAll}};
            settings.push_back(Json{{name, attributes}});
        }
        // A template that shows everything on one page (no page control).
        model.setTemplateToDataSource(kList, 2, std::string("single.html"));
        settings.push_back(Json{{"single.html", Json{{"paging", "false"}, {"fetchAll", "false"}}}});
        model.setTemplateSettings(Json{{*ZVUtilities::getTemplateStringForType(ZVTemplateType(2)), settings}});
        // As the launch does once the content JSON is stored.
        platform::UserDefaults::standardUserDefaults().setBool(true, ZVJsonDataAvailable);
    }

    // The opener opens the list of category `cid` with the first template.
    std::shared_ptr<ZVArticlesViewController> openList(const std::string& cid = "7") {
        opener->loadArticlesPageWithTemplateName(std::string("first.html"), cid,
                                                 platform::UrlRequest::withString(kListBase + cid + "?tmpl=first.html"));
        loop->drain();
        return std::dynamic_pointer_cast<ZVArticlesViewController>(opener->articlesController);
    }

    static inline const std::string kListBase = "http://127.0.0.1:8089/6.0/articles/40374/";
    static inline const std::string kListUrl = kListBase + "7?tmpl=first.html";
    std::shared_ptr<platform::NavigationController> nav;
    std::shared_ptr<ListOpener> opener;
};
