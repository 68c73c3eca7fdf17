// The book screen: a book link opens the stored book on pages of the book template (the link's
// "tmpl", else "book.html"), a deep link's record stands even when the store lacks the book, a
// book that is nowhere gives an alert and the opener its touches back, its articles open over
// the book's items, and leaving it sends one view event.

#include "articles_fixture.h"

#include <mutex>

#include "core/ZVCache.h"
#include "core/ZVLocalizedString.h"
#include "documents/ZLBookManager.h"
#include "engagement/AnalyticsServiceClients.h"
#include "platform/DispatchQueue.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/HeadlessWebView.h"
#include "screens/ZLBookViewController.h"
#include "screens/ZVArticleViewController.h"

namespace {

using platform::Json;

// Keeps the data of each "ZelvoBookView" event, whichever of the two tracking calls brought it,
// and drops events of other names, so the size of the list is the number of book views sent. The
// mutex covers both recording and reading, because an event may be recorded off the test's thread.
class BookViews : public OmnitureClient {
public:
    void trackAction(const std::string& name, const Json& data) override { record(name, data); }
    void trackActionFromBackground(const std::string& name, const Json& data) override { record(name, data); }
    // Returns a copy made under the lock, so a caller can go on reading it while further events
    // are recorded.
    std::vector<Json> views() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return views_;
    }

private:
    void record(const std::string& name, const Json& data) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (name == "ZelvoBookView") views_.push_back(data);
    }
    mutable std::mutex mutex_;
    std::vector<Json> views_;
};

// The title follows from the id: item("31") is titled "t31". The items share category 7, the one
// the article links below name.
Json item(const std::string& id) { return Json{{"item_id", id}, {"category_id", "7"}, {"item_title", "t" + id}}; }

// The name stays percent-encoded because the same text is the key in the store and the last path
// part of the link. Only the view event is expected to carry it decoded.
const Json kBook = {{"book_name", "Summer%20reads"},
                    {"bookid", 12},
                    {"bitlyId", "bk12"},
                    {"owner_id", "me"},
                    // Two articles and a presentation a page made, kept under its short-link id.
                    {"book_content", Json::array({item("31"), item("32"), item("cc9")})}};

class BookScreenTest : public ArticlesTest {
protected:
    // The base fixture comes first, since the rest builds on it. The recorder is installed before
    // a test opens a screen, so no view event can go past it.
    void SetUp() override {
        ArticlesTest::SetUp();
        fillCategory(2, 2);
        auto& model = ZVDataSourceManager::sharedInstance();
        // The {jsonStr} placeholder is where the record lands in the page; the first test looks
        // for the book's name in that HTML.
        model.setTemplateToDataSource("<html><head></head><body>BOOK {jsonStr}</body></html>", 2, std::string("book.html"));
        views = std::make_shared<BookViews>();
        ZVAnalyticsClients::install(views, nullptr);
        // The store is a dictionary keyed by book name, and it is written before the manager sets
        // up its content. A failed write is fatal here, so the test body does not run against an
        // empty store.
        ASSERT_TRUE(ZVCache::sharedCache().storeStringOfTypeForPath(Json{{"Summer%20reads", kBook}}.dump(), 0,
                                                                    std::string("book")));
        ZLBookManager::sharedManager().initContentDictionary();
    }
    // Background work is awaited while the recorder is still installed, and the clients are
    // cleared before the base fixture goes.
    void TearDown() override {
        platform::DispatchQueue::awaitGlobalWork(5);
        ZVAnalyticsClients::install(nullptr, nullptr);
        ArticlesTest::TearDown();
    }
    // The name goes in as it is, so it must be encoded already, and a query brings its own "?".
    static std::string bookURL(const std::string& name, const std::string& query = "") {
        return "http://127.0.0.1:8089/6.0/books/40374/me/" + name + query;
    }
    // Draining the loop runs the work the load has queued. The result is null when the opener
    // holds no controller or one of another class, so callers assert it before use.
    std::shared_ptr<ZLBookViewController> openBook(const std::string& url) {
        opener->loadBooksPage(platform::UrlRequest::withString(url));
        loop->drain();
        return std::dynamic_pointer_cast<ZLBookViewController>(opener->articlesController);
    }

    std::shared_ptr<BookViews> views;
};

TEST_F(BookScreenTest, AStoredBookShowsOnTheBookTemplateOrTheOneTheLinkNames) {
    const struct {
        std::string query;
        std::string templateName;
    } cases[] = {{"", "book.html"}, {"?tmpl=first.html", "first.html"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.templateName);
        auto book = openBook(bookURL("Summer%20reads", c.query));
        ASSERT_NE(book, nullptr);
        EXPECT_EQ(book->bookInfoDict, kBook);
        EXPECT_EQ(book->articlesDataSource(), kBook["book_content"]) << "the pager pages through the book's items";
        ASSERT_NE(book->currentArticleView(), nullptr);
        EXPECT_EQ(book->currentArticleView()->templateType(), 14);
        EXPECT_EQ(book->currentArticleView()->templateName(), c.templateName);
        const std::string html = web(book->currentArticleView()).pageHTML();
        EXPECT_NE(html.find("Summer%20reads"), std::string::npos) << "every page gets the book record";
        // Tells a found book from a missing one, which also yields a screen but with an alert.
        EXPECT_EQ(platform::AlertView::visibleAlerts().size(), 0u);
    }
}

TEST_F(BookScreenTest, ABookThatIsNowhereGivesAnAlertAndTheOpenerItsTouchesBack) {
    // The store's single key is "Summer%20reads", so "Gone" finds nothing, yet the screen object
    // itself is still made.
    auto book = openBook(bookURL("Gone"));
    ASSERT_NE(book, nullptr);
    EXPECT_EQ(book->currentArticleView(), nullptr) << "no pages";
    // Fatal, because back() on an empty list would be undefined.
    ASSERT_NE(platform::AlertView::visibleAlerts().size(), 0u);
    EXPECT_EQ(platform::AlertView::visibleAlerts().back()->message(), ZVLocalizedString("Book_Doesnt_Exist"));
    EXPECT_TRUE(opener->view().isUserInteractionEnabled());
}

TEST_F(BookScreenTest, ADeepLinkedRecordStandsAndItsMarkIsRemoved) {
    auto& defaults = platform::UserDefaults::standardUserDefaults();
    // The mark holds the same URL that the screen is given as its request below.
    defaults.setObject(Json(bookURL("Elsewhere")), "deepLinkUrl");
    auto book = std::dynamic_pointer_cast<ZLBookViewController>(makeScreenOfKind(ZVScreenKind::Book));
    ASSERT_NE(book, nullptr);
    // With its name changed the record differs from the stored one, so equality at the end shows
    // that the lookup did not replace it.
    Json supplied = kBook;
    supplied["book_name"] = "Elsewhere";
    book->bookInfoDict = supplied;
    book->setWebRequest(platform::UrlRequest::withString(bookURL("Elsewhere")));
    book->setDelegate(opener.get());
    book->isDelayLoadingEnabled = true;
    // The record, request, delegate and flag are in place before the view is first asked for; the
    // drain then runs what that queued.
    book->view();
    loop->drain();
    EXPECT_EQ(book->bookInfoDict, supplied) << "the store lacks the book; the supplied record stands";
    EXPECT_NE(book->currentArticleView(), nullptr);
    EXPECT_FALSE(defaults.stringForKey("deepLinkUrl").has_value());
}

TEST_F(BookScreenTest, ArticlesOpenOverTheBooksItemsAndLeavingSendsOneViewEvent) {
    auto book = openBook(bookURL("Summer%20reads"));
    ASSERT_NE(book, nullptr);
    // The page reports that it has rendered, after which the book is expected on top of the stack.
    web(book->currentArticleView()).simulatePageLoad("http://appsurl/finished", platform::NavigationType::Other);
    loop->drain();
    ASSERT_EQ(nav->topViewController(), book.get());

    // Both paths name article 32. In the second link customContentId wins over the path, so the
    // presentation cc9 opens instead.
    const struct {
        const char* url;
        const char* itemId;
    } links[] = {
        {"http://127.0.0.1:8089/6.0/article/40374/7/32", "32"},
        {"http://127.0.0.1:8089/6.0/article/40374/7/32?customContentId=cc9", "cc9"},
    };
    for (const auto& link : links) {
        SCOPED_TRACE(link.url);
        book->loadArticlePageForRequest(platform::UrlRequest::withString(link.url));
        loop->drain();
        auto article = std::dynamic_pointer_cast<ZVArticleViewController>(book->articleController);
        ASSERT_NE(article, nullptr);
        EXPECT_EQ(article->getItemId(), link.itemId);
        EXPECT_EQ(article->articlesDataSource(), kBook["book_content"]);
        // Dropping the article makes sure the next round sees only a controller made by its own
        // link, and touches are turned on again so both links start from the same state.
        book->articleController.reset();
        book->view().setUserInteractionEnabled(true);
    }

    book->viewWillDisappear(false);
    book->viewDidDisappear(false);
    // Waits for the first event, then lets background work finish, so a second event would have
    // arrived before the count is checked.
    ASSERT_TRUE(loop->runUntil([&] { return !views->views().empty(); }, 10));
    platform::DispatchQueue::awaitGlobalWork(5);
    const auto sent = views->views();
    ASSERT_EQ(sent.size(), 1u);
    // The ids are joined by commas in the order of the book's items, the presentation included.
    EXPECT_EQ(sent[0]["ZelvoEventItemIds"], "31,32,cc9");
    EXPECT_EQ(sent[0]["ZelvoEventBookName"], "Summer reads");
    EXPECT_EQ(sent[0]["ZelvoEventBitlyID"], "bk12");
    EXPECT_TRUE(sent[0].contains("ZelvoEventTimeSpent"));
    EXPECT_FALSE(sent[0].contains("ZelvoEventOperation"));
    // The active-screen question answers the same event.
    const auto active = book->activeScreenEvent();
    ASSERT_TRUE(active);
    EXPECT_EQ(active->name, "ZelvoBookView");
}

}  // namespace
