// Backup pages: stored and found by kind and template name, prepared once per missing name.

#include "content_test_support.h"

#include "core/ZVConstants.h"
#include "core/ZVDataSourceManager+BackupPages.h"
#include "screens/ZVNewsArticleView.h"

using platform::Json;

namespace {

class BackupPagesTest : public ContentTest {
protected:
    // The base set-up has to run first: it resets the shared objects, and the templates must go
    // into the model the test then uses. Kind 1 gets one template and kind 3 gets two, while kinds
    // 2 and 5 are left without any on purpose.
    void SetUp() override {
        ContentTest::SetUp();
        model().setTemplateDictionary(Json{
            {"ZVCategories", Json::array({Json{{"home.html", "<html>home</html>"}}})},
            {"ZVArticle", Json::array({Json{{"a", "<html>a</html>"}}, Json{{"b", "<html>b</html>"}}})},
        });
    }
    // Takes the dictionary key of a kind, such as "ZVArticle", not its number. A kind that was
    // never stored counts as 0, the same as one with no pages left.
    size_t pagesOfKind(const std::string& key) {
        const auto& dictionary = backupPageDict(model());
        auto found = dictionary.find(key);
        return found == dictionary.end() ? 0 : found->second.size();
    }
};

TEST_F(BackupPagesTest, PreparingTheHomeKindTwiceKeepsOnePageUnderItsKindKey) {
    prepareBackupPageForType(model(), 1);
    // The single page of kind 1 is named by the kind key "ZVCategories", not by its template
    // "home.html".
    auto first = getNewsArticleForType(model(), 1, "ZVCategories");
    ASSERT_TRUE(first);
    prepareBackupPageForType(model(), 1);
    EXPECT_EQ(getNewsArticleForType(model(), 1, "ZVCategories"), first);
    EXPECT_EQ(pagesOfKind("ZVCategories"), 1u);
    EXPECT_TRUE(first->isBackUpPage());
    EXPECT_EQ(first->templateType(), 1);
    EXPECT_EQ(first->templateName(), "ZVCategories");
}

TEST_F(BackupPagesTest, ATakenPageIsPreparedAgainAndTheOthersAreKept) {
    prepareBackupPageForType(model(), 3);
    // Kind 3 gets one page for each named template in its array, here "a" and "b".
    ASSERT_EQ(pagesOfKind("ZVArticle"), 2u);
    auto a = getNewsArticleForType(model(), 3, "a");
    auto b = getNewsArticleForType(model(), 3, "b");
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->templateName(), "a");
    EXPECT_EQ(b->templateName(), "b");
    EXPECT_EQ(b->templateType(), 3);

    removeBackupPageOfType(model(), 3, "a");
    EXPECT_FALSE(isBackUPPagePresentofType(model(), 3, "a"));
    prepareBackupPageForType(model(), 3);
    auto again = getNewsArticleForType(model(), 3, "a");
    ASSERT_TRUE(again);
    // Pages are compared by identity: "a" must be a newly made page, while "b" must still be the
    // very object prepared the first time.
    EXPECT_NE(again, a);
    EXPECT_EQ(getNewsArticleForType(model(), 3, "b"), b);
}

TEST_F(BackupPagesTest, KindsWithoutNamesOrOutsideThePageKindsHaveNoPages) {
    prepareBackupPageForType(model(), 5);
    prepareBackupPageForType(model(), 2);  // no article-list templates stored
    // The whole dictionary is checked, so a kind without templates may not even leave an empty
    // entry behind.
    EXPECT_TRUE(backupPageDict(model()).empty());
    EXPECT_FALSE(isBackUPPagePresentofType(model(), 5, "ZVFavorites"));
    EXPECT_EQ(getNewsArticleForType(model(), 5, "ZVFavorites"), nullptr);

    // Stored by hand under kind 5, such a page is still not answered.
    auto page = getBackupNewsArticleViewOfType(model(), 5, "x");
    setBackUpPage(model(), page, 5, "x");
    EXPECT_FALSE(isBackUPPagePresentofType(model(), 5, "x"));
    EXPECT_EQ(getNewsArticleForType(model(), 5, "x"), nullptr);

    // Removing before anything was stored does nothing.
    removeBackupPageOfType(model(), 2, "never");
    clearBackUPArticleWithTemplateName(model(), "never");
}

TEST_F(BackupPagesTest, ANewPageHasTheBackupFrameAndStoringAgainReplacesIt) {
    auto page = getBackupNewsArticleViewOfType(model(), 2, "list.html");
    EXPECT_EQ(page->frame(), (platform::Rect{0, 0, 768, 1024}));
    EXPECT_EQ(page->backgroundColor(), platform::Color::blackColor());
    EXPECT_EQ(page->autoresizingMask(), platform::ViewAutoresizingFlexibleWidth | platform::ViewAutoresizingFlexibleHeight);
    EXPECT_EQ(page->templateType(), 2);
    EXPECT_EQ(page->templateName(), "list.html");
    // Building a page sets its kind and name but not the backup flag, which the pages made by
    // prepareBackupPageForType do carry.
    EXPECT_FALSE(page->isBackUpPage());

    setBackUpPage(model(), page, 2, "list.html");
    auto other = getBackupNewsArticleViewOfType(model(), 2, "list.html");
    setBackUpPage(model(), other, 2, "list.html");
    EXPECT_EQ(getNewsArticleForType(model(), 2, "list.html"), other);
    // A count of 2 here would mean the second page was added beside the first instead of taking
    // its place.
    EXPECT_EQ(pagesOfKind("ZVArticles"), 1u);
}

TEST_F(BackupPagesTest, ARenderedArticlePageIsAnnouncedWithTheManager) {
    const void* sender = nullptr;
    int posts = 0;
    // The observer writes to locals of this test, so it has to be removed before they go out of
    // scope.
    auto token = platform::NotificationCenter::defaultCenter().addObserver(
        KBackupPageRenderComplete, nullptr, [&](const platform::Notification& note) {
            sender = note.object;
            ++posts;
        });
    articlePageDidRender(model(), nullptr);
    // The count is read without draining the main loop, so the notification must be delivered
    // during the call itself.
    EXPECT_EQ(posts, 1);
    EXPECT_EQ(sender, &model());
    platform::NotificationCenter::defaultCenter().removeObserver(token);

    // This dictionary is keyed by template name alone, which is why clearing takes no kind.
    ZVArticleBackupDictionary articles;
    articles["a"] = getBackupNewsArticleViewOfType(model(), 3, "a");
    setArticleBackUPDict(model(), articles);
    clearBackUPArticleWithTemplateName(model(), "a");
    EXPECT_TRUE(articleBackUPDict(model()).empty());
}

}  // namespace
