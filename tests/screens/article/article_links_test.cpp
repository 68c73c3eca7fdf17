// Links that a page sends about articles and that the shared router answers with an article
// screen: the picture and video of an article, a video whose link names its article, a link back
// to an article screen on the stack, and an event sent while a deep-linked article is on top.

#include "article_fixture.h"
#include "media/ALThumbsViewController.h"

#include "platform/Log.h"
#include "platform/UserDefaults.h"

#include <algorithm>

namespace {

// Article pages send links as if a reader had tapped them, and each test then reads the navigation
// stack, the opened screen's state or the page's script history to see how the link was answered.
// The tests share one path: the inherited helpers fill the model and show article "1", tap() fires
// a link from the page on screen and runs the loop dry, and top() reads what ended up on the
// stack. A page must be showing before tap() is called, because it uses the screen's current
// article view without a null check. Tests that send several links pop back between them, so that
// each starts from a known stack.
class ArticleLinksTest : public ArticleTest {
protected:
    // Sends `url` from the page on screen of `screen` as a tapped link.
    bool tap(ZVArticleViewController& screen, const std::string& url) {
        // The result says whether the web view would go on to load the link itself; false means
        // the link was taken over, which is what the tests expect of links answered by a screen or
        // an event.
        const bool loads = web(screen.currentArticleView()).simulatePageLoad(url, platform::NavigationType::LinkClicked);
        loop->drain();
        return loads;
    }
    std::shared_ptr<ZVArticleViewController> top() const {
        // The cast gives null when the last screen is of another kind, so callers assert on the
        // result before using it.
        auto shown = nav->viewControllers().back();
        return std::dynamic_pointer_cast<ZVArticleViewController>(shown);
    }
};

TEST_F(ArticleLinksTest, PictureAndVideoLinksOpenAnArticleScreenOnTheirItem) {
    fillArticles(3, 3);
    auto screen = showArticle("1");
    ASSERT_NE(screen, nullptr);
    const std::string media = "http://127.0.0.1:8089/6.0/video/40374?v=clip";
    {
        SCOPED_TRACE("a video: its article alone, from the content model, under the player");
        // The capture has to exist before the tap, since the line it looks for is logged while the
        // link is handled.
        platform::LogCapture log;
        EXPECT_FALSE(tap(*screen, media + "&imageURL=NO&articleid=2"));
        auto opened = top();
        ASSERT_NE(opened, nullptr);
        // A non-null top() is not enough: if nothing had been pushed, it would return the tapping
        // screen itself.
        ASSERT_NE(opened, screen);
        EXPECT_EQ(opened->itemId, std::optional<std::string>("2"));
        ASSERT_EQ(listOf(*opened).size(), 1u);
        EXPECT_EQ(platform::textForKey(listOf(*opened)[0], "item_id"), "2");
        EXPECT_TRUE(log.contains("[BRIDGE] video file")) << "the full-screen player is asked for";
        // Without this pop the next block could find this block's screen on top and take it for a
        // newly opened one.
        nav->popToViewController(screen.get(), false);
    }
    {
        SCOPED_TRACE("a video of an article the model does not hold: no list is made up");
        EXPECT_FALSE(tap(*screen, media + "&imageURL=NO&articleid=404"));
        auto opened = top();
        ASSERT_NE(opened, nullptr);
        ASSERT_NE(opened, screen);
        // The id from the link is kept even though no article matches it; only the list stays
        // empty.
        EXPECT_EQ(opened->itemId, std::optional<std::string>("404"));
        EXPECT_TRUE(listOf(*opened).empty());
        nav->popToViewController(screen.get(), false);
    }
    {
        SCOPED_TRACE("a picture: this screen's list, the link kept as the video link, the gallery over it");
        EXPECT_FALSE(tap(*screen, "http://appsurl/imageviewer?p=clip.jpg&imageURL=YES"));
        const auto stack = nav->viewControllers();
        // Guards the index below: the gallery is last, so the article screen under it is at size -
        // 2.
        ASSERT_GE(stack.size(), 3u);
        EXPECT_NE(dynamic_cast<ALThumbsViewController*>(stack.back().get()), nullptr) << "the gallery opens";
        EXPECT_EQ(std::count_if(stack.begin(), stack.end(),
                                [](const auto& c) { return dynamic_cast<ALThumbsViewController*>(c.get()) != nullptr; }),
                  1)
            << "once";
        auto opened = std::dynamic_pointer_cast<ZVArticleViewController>(stack[stack.size() - 2]);
        ASSERT_NE(opened, nullptr);
        ASSERT_NE(opened, screen);
        EXPECT_TRUE(opened->isVideoLinkPresent);
        // The stored link has lost its "&imageURL=YES" ending but keeps the p parameter.
        EXPECT_EQ(opened->videoLinkURL, "http://appsurl/imageviewer?p=clip.jpg");
        EXPECT_EQ(listOf(*opened), listOf(*screen));
        nav->popToViewController(screen.get(), false);
    }
}

TEST_F(ArticleLinksTest, AVideoNamingItsArticleOpensThatArticleOnThisList) {
    fillArticles(3, 3);
    auto screen = showArticle("1");
    ASSERT_NE(screen, nullptr);
    // The media commands decide which links the video viewer takes; here, the viewer's own.
    ZVBridgeRouteTable::installUrlTest(ZVBridgeUrlTest::shouldLoadVideoForRequest,
                                       [](const ZVRouteContext& c) { return c.isCommand("http://appsurl/videoviewer"); });
    // Percent-encoded so that it travels as a single query value; decoded, it equals
    // articleUrl("3"), with list 7 and article 3 as its last two segments.
    const std::string redirect = "http%3A%2F%2F127.0.0.1%3A8089%2F6.0%2Farticle%2F40374%2F7%2F3";
    EXPECT_FALSE(tap(*screen, "http://appsurl/videoviewer?redirect=" + redirect));
    auto opened = top();
    ASSERT_NE(opened, nullptr);
    ASSERT_NE(opened, screen);
    EXPECT_EQ(opened->itemId, std::optional<std::string>("3"));
    // The whole three-article list is carried over, unlike the video link with an articleid, which
    // yields a list of one.
    EXPECT_EQ(listOf(*opened), listOf(*screen));
}

TEST_F(ArticleLinksTest, ALinkBackToAnArticleScreenPopsToItUnlessItsPagesArePaged) {
    fillArticles(3, 3);
    auto& model = ZVDataSourceManager::sharedInstance();
    Json tree = model.dataSource();
    tree.push_back(Json{{"cid", "9"}, {"9", Json::array({Json{{"item_id", "91"}, {"article_tmpl", "story.html"}}})}});
    model.setDataSource(tree);
    for (const bool paged : {false, true}) {
        SCOPED_TRACE(paged ? "paged article pages" : "article pages not paged");
        const Json story{{"story.html", Json{{"paging", paged ? "true" : "false"}}}};
        // Starts from the settings already in the model, so only the entry for type 3 is replaced
        // and the others survive; the second pass overwrites the first pass's value.
        Json settings = model.templateSettings().value_or(Json::object());
        settings[*ZVUtilities::getTemplateStringForType(ZVTemplateType(3))] = Json::array({story});
        model.setTemplateSettings(settings);
        auto first = showArticle("1");
        ASSERT_NE(first, nullptr);
        ASSERT_NE(first->currentArticleView(), nullptr);
        // An article of another list on top of it.
        auto other = std::dynamic_pointer_cast<ZVArticleViewController>(ZVScreenFactory::screenOfKind(ZVScreenKind::Article));
        ASSERT_NE(other, nullptr);
        // The request, article and list are set before view() makes the screen load, and its page
        // must exist before finish() can report for it.
        other->setWebRequest(platform::UrlRequest::withString(articleUrl("91", "9")));
        other->setOpenedArticle("91", "9");
        other->setArticlesDataSource(Json::array({Json{{"item_id", "91"}, {"article_tmpl", "story.html"}}}));
        nav->pushViewController(other, false);
        other->view();
        loop->drain();
        finish(other->currentArticleView());
        // If `first` were already on top, the unpaged case would pass without any pop having
        // happened.
        ASSERT_EQ(nav->topViewController(), other.get());
        // The link is the lower screen's own request URL, so it names list 7 while the page
        // sending it belongs to list 9.
        tap(*other, first->webRequest()->url.absoluteString());
        loop->advance(1.0);
        loop->drain();
        if (paged) {
            EXPECT_NE(nav->topViewController(), first.get()) << "the paged screen keeps its place";
        } else {
            EXPECT_EQ(nav->topViewController(), first.get());
        }
        // Drops both article screens, so the paged pass starts from the opener as the first pass
        // did.
        nav->popToViewController(opener.get(), false);
    }
}

TEST_F(ArticleLinksTest, AnEventReachesTheDeepLinkedArticleToo) {
    fillArticles(2, 2);
    auto screen = showArticle("1");
    ASSERT_NE(screen, nullptr);
    auto& defaults = platform::UserDefaults::standardUserDefaults();
    auto& page = web(screen->currentArticleView());
    // Everything after "trigger/" in the link, query included, arrives as the one quoted argument.
    const std::string event = "_trigger('refreshed?x=1')";
    const auto sent = [&] {
        // The history keeps growing, so only entries added after this index are counted; without
        // it the second send would give 1 + 2 = 3 instead of 2.
        const size_t before = page.scriptHistory().size();
        EXPECT_FALSE(tap(*screen, "http://appsurl/trigger/refreshed?x=1"));
        const auto& history = page.scriptHistory();
        return std::count(history.begin() + static_cast<long>(before), history.end(), event);
    };
    // The article on screen is both the list page and the deep-linked page: it hears the event
    // twice while a deep link is being opened, once otherwise.
    EXPECT_EQ(sent(), 1);
    // Only this stored value differs between the two sends, so the rise from 1 to 2 comes from it.
    defaults.setObject(articleUrl("1"), "deepLinkUrl");
    EXPECT_EQ(sent(), 2);
    // The defaults object is shared, so the key is taken out again; EXPECT lets the test run on
    // after a wrong count, so this line is still reached.
    defaults.removeObjectForKey("deepLinkUrl");
}

}  // namespace
