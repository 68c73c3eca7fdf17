// The native article page: what it reads from an article and its template's settings, and the
// page it draws and reports, as the page view sees it.

#include <gtest/gtest.h>

#include "support/ProcessState.h"

#include "platform/Values.h"
#include "platform/UrlRequest.h"
#include "screens/ZVNewsArticleView.h"
#include "screens/richtext/ZLNativeArticleContent.h"
#include "screens/richtext/ZLNativeArticleView.h"

#include <string>
#include <vector>

namespace {

using platform::Json;

// Builds a sample article and its template settings as JSON and checks what the native page makes
// of them at two levels. The content tests hand both straight to makeNativeArticleContent and
// inspect the returned value. The view test takes the longer path: the settings travel inside a
// template string, the article goes in as a dictionary, and refreshView turns them into columns
// and requests that a recording delegate hears. The sample builders return a new value on each
// call, so a test may alter its own copy.
std::string plain(const ZLAttributedString& text) { return text.string(); }

// The body names two boxes, {Sidebar1} and {Callout2}, but only Sidebar1 has a field, so one
// article covers a filled and an empty box. The title holds raw tags and a bare "&" while the body
// uses an entity, which shows the two being read differently.
Json article() {
    return Json{{"item_title", "Ferry <b>returns</b> & sails"},
                {"deck", "<span class=\"deck\">Two winters on the slipway.</span>"},
                {"item_description",
                 "<p>The ferry <strong>Marta</strong> sails again.</p><p>{Sidebar1}</p>"
                 "<p><img src=\"http://127.0.0.1:1/p.jpg\"/></p><p>Tickets &amp; times below.</p><p>{Callout2}</p>"},
                {"Sidebar1", "<p><strong>In numbers</strong></p><p>Built 1962.</p>"},
                {"author", "Ines Varga"},
                {"item_addDateTime", "2026-10-30 08:00:00"},
                {"category_title", "Culture"},
                {"image_url", "http://127.0.0.1:1/a.jpg"},
                {"photoviewer", "http://appsurl/imageviewer##http://127.0.0.1:1/a.jpg##Ferry"}};
}

// Numbers come both plain (2, 52) and as strings ("3", "50"), since both forms must be read. The
// tablet and smartphone styles are the same, so the expected font does not depend on which one is
// picked.
Json settings() {
    return Json{{"enabled", "true"},
                {"class", "ZLNativeArticleView"},
                {"ColorTheme", "#b3261e"},
                {"columnsInPortrait", 2},
                {"columnsInLandscape", "3"},
                {"insetTop", 52},
                {"insetBottom", "50"},
                {"nativeStyle",
                 {{"tablet", {{"body", {{"color", "#222222"}, {"font-family", "DejaVu Serif"}, {"font-size", "15px"}}}}},
                  {"smartphone", {{"body", {{"color", "#222222"}, {"font-family", "DejaVu Serif"}, {"font-size", "15px"}}}}}}}};
}

TEST(NativeArticleContent, ReadsTheArticlesFieldsThroughTheConverterAndTheMarkupReader) {
    const ZLNativeArticleContent page = makeNativeArticleContent(article(), settings());
    EXPECT_EQ(page.categoryTitle, "Culture");
    EXPECT_EQ(page.authorName, "Ines Varga");
    EXPECT_EQ(page.publicationDateString, "2026-10-30 08:00:00");
    EXPECT_EQ(page.featuredImageUrl, "http://127.0.0.1:1/a.jpg");
    EXPECT_EQ(page.themeColor, platform::Color::rgba(0xb3 / 255.0, 0x26 / 255.0, 0x1e / 255.0));
    EXPECT_EQ(page.numberOfColumnsInPortrait, 2);
    EXPECT_EQ(page.numberOfColumnsInLandscape, 3);
    EXPECT_EQ(page.insetTop, 52);
    EXPECT_EQ(page.insetBottom, 50);
    // The title is data: its tags and "&" stay characters.
    EXPECT_EQ(plain(page.articleTitle), "Ferry <b>returns</b> & sails");

    // The deck comes first, then the body; entities read, tags gone.
    const std::string body = plain(page.bodyText);
    // rfind with position 0 can match only at the very start, so this checks that the body begins
    // with the deck.
    EXPECT_EQ(body.rfind("Two winters on the slipway.", 0), 0u) << body;
    EXPECT_NE(body.find("The ferry Marta sails again."), std::string::npos) << body;
    EXPECT_NE(body.find("Tickets & times below."), std::string::npos) << body;
    EXPECT_EQ(body.find('<'), std::string::npos) << body;
    // The body's first letter is in the theme colour, its text in the body style.
    const ZLTextRun* first = page.bodyText.runAt(body.find("The ferry"));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->style.foregroundColor, page.themeColor);
    // "ferry Marta" starts four characters after "The ferry", clear of the coloured first letter,
    // so this run shows the ordinary body style, with "15px" read as 15.
    const ZLTextRun* rest = page.bodyText.runAt(body.find("ferry Marta"));
    ASSERT_NE(rest, nullptr);
    EXPECT_EQ(rest->style.font, "DejaVu Serif");
    EXPECT_EQ(rest->style.fontSize, 15);

    // One picture and one box hold placeholders in the same text; the box of a field the article
    // lacks (Callout2) is there with no text of its own.
    ASSERT_EQ(page.images.size(), 1u);
    EXPECT_EQ(page.images[0].fileName, "http://127.0.0.1:1/p.jpg");
    ASSERT_NE(page.bodyText.runAt(page.images[0].location), nullptr);
    EXPECT_TRUE(page.bodyText.runAt(page.images[0].location)->placeholder);
    ASSERT_EQ(page.sidebars.size(), 2u);
    EXPECT_EQ(page.sidebars[0].text, "Sidebar1");
    EXPECT_EQ(page.sidebars[0].strokeColor, page.themeColor);
    // Each paragraph ends in a newline, the last one included, and the strong tag leaves only its
    // text.
    EXPECT_EQ(plain(page.sidebars[0].content), "In numbers\nBuilt 1962.\n");
    EXPECT_EQ(page.sidebars[1].text, "Callout2");
    EXPECT_TRUE(page.sidebars[1].content.empty());
    // Locations follow the order in the article: {Sidebar1} stands before the picture's paragraph.
    EXPECT_LT(page.sidebars[0].location, page.images[0].location);
}

// Each row gives an article, its settings and the expected result. Columns of 0 and 9 give way to
// 2 and 3, and insets of -5 and 900 become 0 rather than the nearest allowed value.
TEST(NativeArticleContent, MissingOrBadFieldsAndSettingsFallBack) {
    const struct {
        const char* name;
        Json article;
        Json settings;
        long portrait;
        long landscape;
        platform::Color theme;
        bool body;
    } cases[] = {
        {"no settings", article(), nullptr, 2, 3, platform::Color::blackColor(), true},
        {"columns and insets out of range", article(),
         Json{{"columnsInPortrait", 0}, {"columnsInLandscape", 9}, {"insetTop", -5}, {"insetBottom", 900}}, 2, 3,
         platform::Color::blackColor(), true},
        {"bad theme", article(), Json{{"ColorTheme", "#GGG\"><x>"}}, 2, 3, platform::Color::blackColor(), true},
        {"the article's own theme", [] {
             Json a = article();
             // The settings in this row also name a colour, #b3261e, so the expected green shows
             // that the article's own theme wins.
             a["ColorTheme"] = "#00ff00";
             return a;
         }(),
         settings(), 2, 3, platform::Color::rgba(0, 1, 0), true},
        {"no body", Json{{"item_title", "T"}}, settings(), 2, 3, platform::Color::rgba(0xb3 / 255.0, 0x26 / 255.0, 0x1e / 255.0),
         false},
        {"not an object", Json::array({1, 2}), settings(), 2, 3,
         platform::Color::rgba(0xb3 / 255.0, 0x26 / 255.0, 0x1e / 255.0), false},
        {"a body of one tag", Json{{"item_description", "<p></p>"}}, nullptr, 2, 3, platform::Color::blackColor(), false},
    };
    for (const auto& c : cases) {
        const ZLNativeArticleContent page = makeNativeArticleContent(c.article, c.settings);
        EXPECT_EQ(page.numberOfColumnsInPortrait, c.portrait) << c.name;
        EXPECT_EQ(page.numberOfColumnsInLandscape, c.landscape) << c.name;
        EXPECT_EQ(page.themeColor, c.theme) << c.name;
        // Newlines alone do not count as a body, so a text that is empty or holds only paragraph
        // ends matches a row that expects false.
        EXPECT_EQ(page.bodyText.string().find_first_not_of("\n") != std::string::npos, c.body) << c.name;
        // The inset checks apply only to rows whose settings name insets. This skips the rest of
        // the loop body, so a check meant for every row must go above it.
        if (!c.settings.is_object() || !c.settings.contains("insetTop")) continue;
        EXPECT_EQ(page.insetTop, c.settings == settings() ? 52 : 0) << c.name;
        EXPECT_EQ(page.insetBottom, c.settings == settings() ? 50 : 0) << c.name;
    }
}

// The page view's side: what a template page's owner hears.
class Owner : public ZLNativeUIViewDelegate {
public:
    std::vector<std::string> requests;
    int finished = 0;
    bool handlesWebViewRequests() const override { return true; }
    // Records each address in the order it arrives and returns true to let the load go on.
    bool shouldStartLoad(ZLNativeUIView&, const platform::UrlRequest& request, platform::NavigationType) override {
        requests.push_back(request.url.absoluteString());
        return true;
    }
    void didFinishLoad(ZLNativeUIView&) override { ++finished; }
};

class NativeArticleViewTest : public ::testing::Test {
protected:
    void SetUp() override { zvtest::resetProcessState(loop, home); }
    // Runs before the fixture's members are destroyed, so the loop and the temporary home still
    // exist while the process state is released.
    void TearDown() override { zvtest::releaseProcessState(); }
    std::shared_ptr<platform::ManualMainLoop> loop;
    std::unique_ptr<platform::TemporaryHome> home;
};

TEST_F(NativeArticleViewTest, TheTemplateNamesItAndItDrawsTheArticleInColumnsThenReportsFinished) {
    ZVNewsArticleView page(platform::Rect(0, 0, 768, 1024), Json{{"UIType", "native"}, {"UIClassName", "ZLNativeArticleView"}});
    // The cast checks that the class named by UIClassName was really created, and gives access to
    // its own members.
    auto* native = dynamic_cast<ZLNativeArticleView*>(page.nativeUIView());
    ASSERT_NE(native, nullptr);
    Owner owner;
    native->setPageDelegate(&owner);
    // The settings reach the view as a script call in the template, under the "nativeUI" key, not
    // as a direct argument.
    native->templateString = "<script>oIP.registerSettings('" + Json{{"nativeUI", settings()}}.dump() + "');</script>";
    Json long_article = article();
    std::string body;
    // Sixty extra paragraphs go in front of the sample body so that the text needs more than one
    // page.
    for (int i = 0; i < 60; ++i) body += "<p>Paragraph " + std::to_string(i) + " of the ferry's long story goes on.</p>";
    long_article["item_description"] = body + long_article["item_description"].get<std::string>();
    native->setJsonDict(long_article);
    native->refreshView();

    // The pages lie between the toolbars the template names; two columns a page in portrait (its
    // setting), several pages, the delegate told.
    ZelvoTextView& text = *native->textView();
    EXPECT_EQ(text.frame(), platform::Rect(0, 52, 768, 1024 - 52 - 50));
    EXPECT_EQ(text.numberOfColumns, 2);
    EXPECT_GT(native->totalPages(), 1);
    // Half the column count, rounded up: with two columns a page, five columns give (5 + 1) / 2 =
    // 3 pages, the last one half full.
    EXPECT_EQ(native->totalPages(), (int64_t(text.columnViews().size()) + 1) / 2);
    EXPECT_EQ(text.categoryTitle, "Culture");
    // Comparing the whole list also shows that refreshing sent no other request.
    EXPECT_EQ(owner.requests, std::vector<std::string>{"http://appsurl/finished"});
    EXPECT_EQ(owner.finished, 1);

    // The featured picture's tap opens the article's gallery through the page's bridge.
    ASSERT_TRUE(native->photoViewerUrl);
    native->openPhotoViewer();
    ASSERT_EQ(owner.requests.size(), 2u);
    EXPECT_EQ(owner.requests[1].rfind("http://appsurl/imageviewer", 0), 0u);

    // A new size lays the columns out again.
    const auto before = text.columnViews().front();
    native->setFrame(platform::Rect(0, 0, 1024, 768));
    // Runs the layout now, so the check below sees the columns for the 1024 by 768 size.
    native->layoutIfNeeded();
    EXPECT_NE(text.columnViews().front(), before);
    // The owner is declared after the page and so is destroyed before it. Clearing the delegate
    // keeps the view from holding a pointer to a dead object while the page is torn down.
    native->setPageDelegate(nullptr);
}

}  // namespace
