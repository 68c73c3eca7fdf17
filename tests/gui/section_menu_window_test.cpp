// The side section menu and the search dialog in a real window against the local sample server:
// the menu's page is built at the home page's push, names its swipe pages, and shows beside the
// content when the menu slides open; the search dialog finds a launched article by a word of its
// title and hands the pick on to be opened. Pictures are kept in the build folder. Needs a display
// (run under xvfb-run).

#include <gtest/gtest.h>

#include "GtkSearchPanelPresenter.h"
#include "platform/Log.h"
#include "platform/SearchableIndex.h"
#include "platform/ui/SearchPanel.h"
#include "reader_window_support.h"
#include "support/PageScriptForTests.h"
#include "screens/ZVArticleViewController.h"
#include "screens/ZVArticlesViewController.h"
#include "screens/ZVSectionViewController.h"
// Last: it brings X11's macros.
#include "fake_pointer.h"

namespace {

using webtest::spinUntil;

class SectionMenuWindowTest : public readertest::ReaderWindowTest {};

TEST_F(SectionMenuWindowTest, TheMenuSlidesOpenShowingItsPage) {
    ZVViewController* home = launchSampleToHome();
    ASSERT_NE(home, nullptr);
    auto menu = delegate().sectionViewController();
    ASSERT_TRUE(menu);
    auto* page = dynamic_cast<gui::GtkWebView*>(menu->webView.get());
    ASSERT_NE(page, nullptr);
    // The page reported it has rendered (the sample names no sections to swipe between: drags turn
    // the articles).
    ASSERT_TRUE(spinUntil([&] { return !menu->isSectionLoading && !page->isLoading(); }, 30)) << "the menu page did not finish";
    EXPECT_EQ(page->stringByEvaluatingJavaScript("String(document.querySelectorAll('#sections li a').length)"), "7");
    EXPECT_TRUE(menu->pages().empty());

    delegate().openSectionMenuAnimated(true);
    const double width = menu->view().frame().size.width;
    ASSERT_GT(width, 0);
    ASSERT_TRUE(spinUntil([&] { return delegate().navController()->view().frame().origin.x == width; }, 5))
        << "the content did not slide aside";
    auto shown = picture("section-menu-window.png");
    ASSERT_TRUE(shown) << "no picture of the window";
    const platform::Point masthead = inPicture(*menu->webView, {width / 2, 3});
    EXPECT_TRUE(readertest::isMastheadBlue(shown->at(static_cast<int>(masthead.x), static_cast<int>(masthead.y))))
        << "the menu page is not drawn beside the content";

    delegate().closeSectionMenuAnimated(true);
    ASSERT_TRUE(spinUntil([&] { return delegate().navController()->view().frame().origin.x == 0; }, 5));
    EXPECT_FALSE(menu->isOpen());
}

TEST_F(SectionMenuWindowTest, TheSearchDialogFindsAnArticleAndHandsItOn) {
    ZVViewController* home = launchSampleToHome();
    ASSERT_NE(home, nullptr);
    // The launch put its articles into the index.
    ASSERT_TRUE(spinUntil([] { return platform::SearchableIndex::defaultSearchableIndex()->count() > 0; }, 10));

    auto panel = platform::SearchPanel::create();
    panel->present();
    auto& presenter = host_->searchPanelPresenter();
    GtkWidget* entry = presenter.entryOf(*panel);
    GtkWidget* list = presenter.listOf(*panel);
    ASSERT_NE(entry, nullptr);
    gtk_editable_set_text(GTK_EDITABLE(entry), "budget");
    ASSERT_TRUE(spinUntil([&] { return gtk_list_box_get_row_at_index(GTK_LIST_BOX(list), 0) != nullptr; }, 5))
        << "nothing found";
    ASSERT_FALSE(panel->matches().empty());
    EXPECT_EQ(panel->matches()[0].title, "Town budget passes with one vote to spare");
    EXPECT_EQ(panel->matches()[0].contentType, "article");
    picture("search-dialog-window.png");

    platform::LogCapture log;
    g_signal_emit_by_name(list, "row-activated", gtk_list_box_get_row_at_index(GTK_LIST_BOX(list), 0));
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(presenter.dialogFor(*panel), nullptr);
    EXPECT_TRUE(log.contains("SpotLight item opened=" + panel->matches()[0].uniqueIdentifier));
}

// By keys alone: Ctrl+F opens the search, the arrows go down the matches from the entry, and
// Return opens the match they reached.
TEST_F(SectionMenuWindowTest, TheSearchDialogOpensTheMatchChosenByTheArrowKeys) {
    viewtest::FakePointer keys;
    if (!keys.usable()) GTEST_SKIP() << "no X server with the XTEST extension";
    ASSERT_NE(launchSampleToHome(), nullptr);
    ASSERT_TRUE(spinUntil([] { return platform::SearchableIndex::defaultSearchableIndex()->count() > 0; }, 10));
    auto& presenter = host_->searchPanelPresenter();
    ASSERT_TRUE(keys.key("f", {"Control_L"}));
    std::shared_ptr<platform::SearchPanel> panel;
    ASSERT_TRUE(spinUntil([&] { return (panel = platform::SearchPanel::visiblePanel()) && presenter.entryOf(*panel); }, 10))
        << "Ctrl+F opened no search";
    GtkWidget* list = presenter.listOf(*panel);
    for (const char* letter : {"t", "h", "e"}) ASSERT_TRUE(keys.key(letter));
    // The matches of the whole word, not of its first letters (each letter typed searches anew).
    ASSERT_TRUE(spinUntil([&] { return panel->query() == "the" && gtk_list_box_get_row_at_index(GTK_LIST_BOX(list), 2) != nullptr; }, 10))
        << "too few found for \"" << panel->query() << "\"";
    const std::string second = panel->matches().at(1).uniqueIdentifier;
    ASSERT_NE(second, panel->matches().at(0).uniqueIdentifier);

    ASSERT_TRUE(keys.key("Down"));
    ASSERT_TRUE(keys.key("Down"));
    ASSERT_TRUE(spinUntil([&] { return gtk_list_box_get_selected_row(GTK_LIST_BOX(list)) == gtk_list_box_get_row_at_index(GTK_LIST_BOX(list), 1); }, 5))
        << "the arrows did not reach the second match";
    platform::LogCapture log;
    ASSERT_TRUE(keys.key("Return"));
    ASSERT_TRUE(spinUntil([&] { return !panel->isVisible(); }, 5)) << "Return opened nothing";
    EXPECT_EQ(presenter.dialogFor(*panel), nullptr);
    EXPECT_TRUE(log.contains("SpotLight item opened=" + second)) << "not the match the arrows chose";
}

// A match opened from the search dialog comes over the screen the search started from: back from
// it (Alt+Left) returns to that list, not to the home page.
TEST_F(SectionMenuWindowTest, BackFromAMatchOfTheSearchDialogReturnsToTheListItStartedFrom) {
    viewtest::FakePointer keys;
    if (!keys.usable()) GTEST_SKIP() << "no X server with the XTEST extension";
    ASSERT_NE(launchSampleToHome(), nullptr);
    ASSERT_TRUE(spinUntil([] { return platform::SearchableIndex::defaultSearchableIndex()->count() > 0; }, 10));
    ASSERT_TRUE(imagesArrived());
    ASSERT_TRUE(clickWhenSettled(keys, "#categories .card:nth-of-type(1)"));
    auto* news = dynamic_cast<ZVArticlesViewController*>(topScreen());
    ASSERT_TRUE(spinUntil([&] { return (news = dynamic_cast<ZVArticlesViewController*>(topScreen())) && homeWebView() && !homeWebView()->isLoading(); }, 30))
        << "the News list was not pushed";
    ASSERT_EQ(news->articleId, "101");
    const size_t depth = delegate().navController()->viewControllers().size();
    ASSERT_TRUE(waitUntilSettled("#articles .row"));

    auto& presenter = host_->searchPanelPresenter();
    ASSERT_TRUE(keys.key("f", {"Control_L"}));
    std::shared_ptr<platform::SearchPanel> panel;
    ASSERT_TRUE(spinUntil([&] { return (panel = platform::SearchPanel::visiblePanel()) && presenter.entryOf(*panel); }, 10))
        << "Ctrl+F opened no search";
    for (const char* letter : {"t", "i", "d", "e"}) ASSERT_TRUE(keys.key(letter));
    ASSERT_TRUE(spinUntil([&] { return panel->query() == "tide" && !panel->matches().empty(); }, 10)) << "nothing found for the tide";
    ASSERT_EQ(panel->matches().front().title, "How tides are predicted");
    ASSERT_TRUE(keys.key("Return"));
    ZVArticleViewController* article = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (article = dynamic_cast<ZVArticleViewController*>(topScreen())) && homeWebView() && !homeWebView()->isLoading(); }, 30))
        << "the match did not open";
    EXPECT_EQ(article->itemId.value_or(""), "5011");
    EXPECT_EQ(delegate().navController()->viewControllers().size(), depth + 1) << "the match replaced the screens below";

    // The key acts on the screen the window shows: it waits for the match on screen (the screen is
    // on top of the stack a moment before the window holds its picture for it).
    ASSERT_TRUE(screenAtRest(article, 30)) << "the window did not show the match";
    ASSERT_TRUE(keys.key("Left", {"Alt_L"}));
    ASSERT_TRUE(spinUntil([&] { return !dynamic_cast<ZVArticleViewController*>(topScreen()); }, 20)) << "Alt+Left did not leave the article";
    EXPECT_EQ(topScreen(), news) << "back from the match went to " << topScreen()->className();
}

// The side menu hands its links to the screen on top: over a pushed list its section link opens
// that section's list at once, as it does over the home page.
TEST_F(SectionMenuWindowTest, TheSideMenusSectionLinkOverAPushedListOpensThatList) {
    viewtest::FakePointer pointer;
    if (!pointer.usable()) GTEST_SKIP() << "no X server with the XTEST extension";
    ASSERT_NE(launchSampleToHome(), nullptr);
    ASSERT_TRUE(imagesArrived());
    ASSERT_TRUE(clickWhenSettled(pointer, "#categories .card:nth-of-type(1)"));
    ZVArticlesViewController* news = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (news = dynamic_cast<ZVArticlesViewController*>(topScreen())) && homeWebView() && !homeWebView()->isLoading(); }, 30))
        << "the News list was not pushed";
    ASSERT_EQ(news->articleId, "101");
    auto menu = delegate().sectionViewController();
    ASSERT_TRUE(menu);
    auto* page = dynamic_cast<gui::GtkWebView*>(menu->webView.get());
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(spinUntil([&] { return !menu->isSectionLoading && !page->isLoading(); }, 30)) << "the menu page did not finish";

    delegate().openSectionMenuAnimated(true);
    ASSERT_TRUE(spinUntil([&] { return menu->isOpen() && delegate().navController()->view().frame().origin.x > 0; }, 5));
    ASSERT_EQ(page->stringByEvaluatingJavaScript(zvtest::testScript("document.querySelectorAll('#sections li a')[3].textContent")), "Sport");
    ASSERT_TRUE(waitUntilSettled("#sections li:nth-of-type(4) a", page));
    ASSERT_TRUE(clickElementOf(pointer, page, "#sections li:nth-of-type(4) a"));
    ZVArticlesViewController* sport = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (sport = dynamic_cast<ZVArticlesViewController*>(topScreen())) && sport != news; }, 15))
        << "the menu's Sport link opened nothing over the News list";
    EXPECT_EQ(sport->articleId, "104");
}

// Escape closes the search dialog while its entry has the focus (an entry keeps Escape to itself
// unless the dialog takes it first).
TEST_F(SectionMenuWindowTest, EscapeInTheSearchEntryClosesTheSearchDialog) {
    viewtest::FakePointer keys;
    if (!keys.usable()) GTEST_SKIP() << "no X server with the XTEST extension";
    ASSERT_NE(launchSampleToHome(), nullptr);
    auto& presenter = host_->searchPanelPresenter();
    ASSERT_TRUE(keys.key("f", {"Control_L"}));
    std::shared_ptr<platform::SearchPanel> panel;
    ASSERT_TRUE(spinUntil([&] { return (panel = platform::SearchPanel::visiblePanel()) && presenter.entryOf(*panel); }, 10))
        << "Ctrl+F opened no search";
    for (const char* letter : {"f", "e", "r"}) ASSERT_TRUE(keys.key(letter));
    ASSERT_TRUE(spinUntil([&] { return panel->query() == "fer"; }, 10)) << "the typing did not reach the entry";
    ASSERT_TRUE(keys.key("Escape"));
    EXPECT_TRUE(spinUntil([&] { return !panel->isVisible() && presenter.dialogFor(*panel) == nullptr; }, 5))
        << "Escape left the search dialog open";
}

}  // namespace
