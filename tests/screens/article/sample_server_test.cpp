// The article screen against the sample publication served by the local platform server: the
// content and the article template come over HTTP as the launch brings them; a tap on an article
// of the long Archive list opens it, the page reports and the screen is pushed; next and previous
// move; the page's two related links jump within the list and open a new screen; near the end of
// the held articles the list grows from the server, and the model and its cache file with it; in
// scroll mode a list grows from the model instead.

#include "article_fixture.h"

#include "SampleServer.h"
#include "ServerOptions.h"
#include "core/ZVCache.h"
#include "screens/ZVScreenFactory.h"
#include "platform/FileUtil.h"
#include "platform/Paths.h"
#include "platform/ui/ImagePicker.h"
#include "templates/ZLRequestHandler.h"

namespace {

using Json = platform::Json;

}  // namespace

TEST_F(ArticleTest, TheSamplePublicationsArticlesOpenPageRelateAndGrow) {
    std::unique_ptr<sampleserver::SampleServer> server;
    ASSERT_NO_FATAL_FAILURE(zvtest::serveSamplePublication(server));
    useBase(server->domainURL());
    const std::string net = server->publication().netId;

    // The content as the launch brings it (20 articles a category) and the article template.
    const std::string story = loadSampleContent(server->domainURL(), net);
    ASSERT_NE(story.find("http://appsurl/next"), std::string::npos) << "the article page links to the next article";
    const Json archive = modelList("208");
    ASSERT_EQ(archive.size(), 20u) << "the launch holds 20 of the Archive's 45";
    const std::string first = platform::textForKey(archive[0], "item_id");
    const std::string second = platform::textForKey(archive[1], "item_id");

    // A tap on the list's first article.
    opener->loadArticlePageForRequestHavingArticleAndArticlesId(
        platform::UrlRequest::withString(server->domainURL() + "article/" + net + "/208/" + first));
    loop->drain();
    auto screen = std::dynamic_pointer_cast<ZVArticleViewController>(opener->articleController);
    ASSERT_NE(screen, nullptr);
    ASSERT_NE(screen->currentArticleView(), nullptr);
    const std::string html = web(screen->currentArticleView()).pageHTML();
    EXPECT_NE(html.find(platform::textForKey(archive[0], "item_title").substr(0, 20)), std::string::npos);
    finish(screen->currentArticleView());
    ASSERT_EQ(nav->topViewController(), screen.get());

    // Next and previous from the page.
    finish(screen->nextArticleView());
    EXPECT_FALSE(web(screen->currentArticleView()).simulatePageLoad("http://appsurl/next"));
    loop->drain();
    EXPECT_EQ(screen->getCurrentArticleItemId(), second);
    EXPECT_FALSE(web(screen->currentArticleView()).simulatePageLoad("http://appsurl/prev"));
    loop->drain();
    EXPECT_EQ(screen->getCurrentArticleItemId(), first);

    // The related link of the same list jumps (the page names the list's second head); the other
    // opens a new article screen on its own list.
    EXPECT_FALSE(web(screen->currentArticleView()).simulatePageLoad(server->domainURL() + "article/" + net + "/208/" + second));
    loop->drain();
    EXPECT_EQ(screen->getCurrentArticleItemId(), second);
    EXPECT_EQ(nav->topViewController(), screen.get());
    const std::string other = platform::textForKey(modelList("201")[0], "item_id");
    EXPECT_FALSE(web(screen->currentArticleView()).simulatePageLoad(server->domainURL() + "article/" + net + "/201/" + other));
    loop->drain();
    auto related = std::dynamic_pointer_cast<ZVArticleViewController>(screen->articleController);
    ASSERT_NE(related, nullptr);
    EXPECT_EQ(related->articlesID(), "201");
    finish(related->currentArticleView());
    EXPECT_EQ(nav->topViewController(), related.get());
    nav->popToViewController(screen.get(), false);

    // Near the end of the 20 held, the next batch of 15 comes from the server.
    finish(screen->currentArticleView());
    screen->mNextArticleView->index = 14;
    screen->requestMoreArticlesIfRequired();
    loop->runUntil([&] { return !screen->mArticlesDownloaded; }, 10);
    loop->drain();
    EXPECT_EQ(listOf(*screen).size(), 35u);
    EXPECT_EQ(modelList("208").size(), 35u) << "the model grows with the list";
    const auto stored = ZVCache::sharedCache().dataForPath(std::string("JsonPath"), 0);
    ASSERT_TRUE(stored);
    EXPECT_NE(stored->find(platform::textForKey(listOf(*screen)[34], "item_id")), std::string::npos)
        << "and so does its cache file";

    // Scroll mode: a screen handed the first 20 grows from the model, which holds 35 now, when the
    // reader reaches the third page from its end.
    setSettings(Json{{"Article_AnimationType", "3"}});
    Json twenty = Json::array();
    for (size_t i = 0; i < 20; ++i) twenty.push_back(modelList("208")[i]);
    const std::string seventeenth = platform::textForKey(twenty[16], "item_id");
    auto scroll = std::dynamic_pointer_cast<ZVArticleViewController>(ZVScreenFactory::screenOfKind(ZVScreenKind::Article));
    ASSERT_NE(scroll, nullptr);
    scroll->setWebRequest(platform::UrlRequest::withString(server->domainURL() + "article/" + net + "/208/" + seventeenth));
    scroll->setOpenedArticle(seventeenth, "208");
    scroll->setArticlesDataSource(twenty);
    scroll->view();
    nav->pushViewController(scroll, false);
    loop->drain();
    ASSERT_NE(scroll->mHorizontalBrowserView, nullptr);
    finish(scroll->currentArticleView());
    settleNeighbours(*scroll);
    drag(*scroll, 1);
    EXPECT_EQ(scroll->getCurrentArticleItemId(), platform::textForKey(twenty[17], "item_id"));
    ASSERT_EQ(listOf(*scroll).size(), 35u);
    EXPECT_EQ(platform::textForKey(listOf(*scroll)[34], "item_id"), platform::textForKey(modelList("208")[34], "item_id"));
    EXPECT_EQ(pagerOf(*scroll).numberOfItems(), 35);
    server->stop();
}

// The sample article's notebook: the page keeps a note, reads it back, and takes a photo that
// lands in a photo slot; a chosen file that is no picture keeps nothing.
TEST_F(ArticleTest, TheSampleArticlesNotebookKeepsANoteAndAPhoto) {
    std::unique_ptr<sampleserver::SampleServer> server;
    ASSERT_NO_FATAL_FAILURE(zvtest::serveSamplePublication(server));
    useBase(server->domainURL());
    const std::string net = server->publication().netId;
    const std::string story = loadSampleContent(server->domainURL(), net);
    ASSERT_NE(story.find("http://appsurl/capture?callback=photoTaken"), std::string::npos);
    const std::string first = platform::textForKey(modelList("208")[0], "item_id");
    opener->loadArticlePageForRequestHavingArticleAndArticlesId(
        platform::UrlRequest::withString(server->domainURL() + "article/" + net + "/208/" + first));
    loop->drain();
    auto screen = std::dynamic_pointer_cast<ZVArticleViewController>(opener->articleController);
    ASSERT_NE(screen, nullptr);
    finish(screen->currentArticleView());
    auto& page = web(screen->currentArticleView());
    // The answers of the notebook's commands among the scripts the screen runs in its page.
    auto answers = [&page] {
        std::vector<std::string> found;
        for (const auto& script : page.scriptHistory())
            if (script.rfind("oTmpl.noteKept", 0) == 0 || script.rfind("_setHash", 0) == 0 ||
                script.rfind("oTmpl.photoTaken", 0) == 0)
                found.push_back(script);
        return found;
    };

    // The note, as the page's script sends it, and read back when the page opens again.
    page.clearHistory();
    EXPECT_FALSE(page.simulatePageLoad("http://appsurl/addhash?key=readerNote&value=Buy%20a%20map&callback=noteKept"));
    EXPECT_FALSE(page.simulatePageLoad("http://appsurl/gethash/readerNote"));
    EXPECT_EQ(answers(), (std::vector<std::string>{"oTmpl.noteKept(1)", "_setHash('Buy%20a%20map')"}));

    // A photo: a picture, then a file that is none.
    const std::string dir = platform::Paths::tmpDirectory();
    const std::string picture = dir + "/harbour.jpg";
    const auto jpeg = platform::readFile(sampleserver::defaultPublicationDir() + "/documents/harbour-map.jpg");
    ASSERT_TRUE(jpeg);
    platform::writeFileAtomically(picture, *jpeg);
    const std::string text = dir + "/notes.jpg";
    platform::writeFileAtomically(text, "reading notes");
    for (const std::string& file : {picture, text}) {
        platform::ImagePickerController::queuePickedFile(file);
        page.clearHistory();
        EXPECT_FALSE(page.simulatePageLoad("http://appsurl/capture?callback=photoTaken"));
        loop->drain();
    }
    ASSERT_EQ(answers().size(), 1u);
    EXPECT_EQ(answers()[0].rfind(R"(oTmpl.photoTaken({"imagePath":null,"success":false)", 0), 0u);
    const auto kept = platform::Image::withContentsOfFile(ZLRequestHandler::photoSlotPath(1));
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->mimeType(), "image/png");
    EXPECT_FALSE(platform::fileExists(ZLRequestHandler::photoSlotPath(2)));
}
