// Favourites in a real window against the local sample server, driven by the X server's pointer:
// the star of an article row adds the article on the server (the page hears "true"), the list's
// back link returns home, and the home page's favourites link opens the favourites screen, whose
// page shows the starred article, and the window is named "Favourites" as the page is; a list opened
// again shows the kept article's star filled. A page's own favourites link opens it over a list, an article
// and an article opened from a link of another (the screen that opens it leaves the stack as it is
// pushed); the top toolbar's keeps the stack, and Back from it returns to the list. Pictures of the favourites screen are kept in the build folder. Needs Xvfb with the
// XTEST extension (run under xvfb-run).

#include <gtest/gtest.h>

#include "core/ZVDataSourceManager.h"
#include "reader_window_support.h"
#include "screens/ZVArticleViewController.h"
#include "screens/ZVArticlesViewController.h"
#include "screens/ZVCustomWebPage.h"
#include "screens/ZVFavoriteViewController.h"

// Last: Xlib defines names (None, Bool, …) that the headers above use.
#include "fake_pointer.h"

namespace {

using webtest::spinUntil;

enum class Opener;

class FavouritesWindowTest : public readertest::ReaderWindowTest {
protected:
    void openFavouritesOver(Opener from, const std::string& name);
};

TEST_F(FavouritesWindowTest, AStarredArticleShowsInTheFavouritesScreen) {
    viewtest::FakePointer pointer;
    if (!pointer.usable()) GTEST_SKIP() << "no X server with the XTEST extension";
    ZVViewController* home = launchSampleToHome();
    ASSERT_NE(home, nullptr);

    ASSERT_TRUE(clickWhenSettled(pointer, "#categories .card:nth-of-type(1)"));
    ASSERT_TRUE(spinUntil(
        [&] { return dynamic_cast<ZVArticlesViewController*>(topScreen()) && homeWebView() && !homeWebView()->isLoading(); },
        30))
        << "the category's list was not pushed";
    ASSERT_TRUE(spinUntil([&] { return pageValue("document.querySelectorAll('#articles .row .star').length") != "0"; }, 10));
    const std::string title = pageValue("document.querySelector('#articles .row h3').textContent");
    const std::string itemId = pageValue("document.querySelector('#articles .row .star').id.substring(5)");
    ASSERT_FALSE(itemId.empty());

    // The star: the server adds it, then the page hears true and fills the star.
    ASSERT_TRUE(clickWhenSettled(pointer, "#articles .row .star"));
    ASSERT_TRUE(spinUntil([&] { return pageValue("document.getElementById('star-" + itemId + "').className") == "star on"; }, 20))
        << "the page did not hear that the favourite was added";
    bool added = false;
    for (const auto& r : server->requests()) added = added || r.path.find("/ajax/addFavorite/40374/" + itemId + "/") != std::string::npos;
    EXPECT_TRUE(added);

    ASSERT_TRUE(clickWhenSettled(pointer, "a.back"));
    ASSERT_TRUE(spinUntil([&] { return topScreen() == home && homeWebView() && !homeWebView()->isLoading(); }, 20));

    // The list opened again (as after a restart: a new page) reads the kept favourites and fills
    // the star of the article kept.
    ASSERT_TRUE(clickWhenSettled(pointer, "#categories .card:nth-of-type(1)"));
    ASSERT_TRUE(spinUntil(
        [&] { return dynamic_cast<ZVArticlesViewController*>(topScreen()) && homeWebView() && !homeWebView()->isLoading(); },
        30));
    EXPECT_TRUE(spinUntil([&] { return pageValue("document.getElementById('star-" + itemId + "').className") == "star on"; }, 20))
        << "the kept favourite shows an empty star on a new page";
    ASSERT_TRUE(clickWhenSettled(pointer, "a.back"));
    ASSERT_TRUE(spinUntil([&] { return topScreen() == home && homeWebView() && !homeWebView()->isLoading(); }, 20));

    ASSERT_TRUE(spinUntil([&] { return pageValue("String(!!document.getElementById('favourites-link'))") == "true"; }, 10));
    ASSERT_TRUE(clickWhenSettled(pointer, "#favourites-link"));
    ASSERT_TRUE(spinUntil(
        [&] { return dynamic_cast<ZVFavoriteViewController*>(topScreen()) && homeWebView() && !homeWebView()->isLoading(); },
        30))
        << "the favourites screen was not pushed";
    ASSERT_TRUE(spinUntil([&] { return pageValue("document.querySelectorAll('#favourites .tile').length") != "0"; }, 10))
        << pageValue("(function(){var h=document.documentElement.outerHTML;var i=h.indexOf(\"renderFavourites(\");return h.substring(i, i+600);})()");
    EXPECT_NE(pageValue("document.getElementById('favourites').textContent").find(title), std::string::npos);
    // The window is named as the page names itself.
    EXPECT_TRUE(spinUntil([&] { return host_->title().find("Favourites") != std::string::npos; }, 10)) << host_->title();
    EXPECT_EQ(host_->title().find("Favorites"), std::string::npos) << host_->title();

    const std::string path = webtest::outputPath("favourites-window.png");
    ASSERT_TRUE(spinUntil(
        [&] {
            host_->sync();
            return gui::waitForFrames(host_->contentWidget(), 2, 2) && !host_->saveScreenshot(path);
        },
        10));
    EXPECT_TRUE(viewtest::Picture::load(path).has_value());
}

// Favourites opened over a screen of the given kind (a launch of its own: each needs a fresh
// home) by a link of that screen's page that does not keep the stack: the screen that opens
// favourites leaves the stack as favourites is pushed, inside its own handler.
enum class Opener { List, Article, LinkedArticle };

void FavouritesWindowTest::openFavouritesOver(Opener from, const std::string& name) {
    viewtest::FakePointer pointer;
    if (!pointer.usable()) GTEST_SKIP() << "no X server with the XTEST extension";
    publication = zvtest::samplePublicationWithToolbars();
    ZVViewController* opener = nullptr;
    if (from == Opener::List) {
        ASSERT_NE(launchSampleToHome(), nullptr);
        ASSERT_TRUE(imagesArrived());
        ASSERT_TRUE(clickWhenSettled(pointer, "#categories .card:nth-of-type(4)"));
        ASSERT_TRUE(spinUntil([&] { return loadedOnTop<ZVArticlesViewController>(); }, 30)) << "the category's list was not pushed";
        opener = topScreen();
    } else {
        auto* article = openFirstArticle(pointer);
        ASSERT_NE(article, nullptr);
        opener = article;
        if (from == Opener::LinkedArticle) {
            // A link to an article of another list: a new article screen takes the first one's place.
            ASSERT_TRUE(spinUntil([&] { return script("String(!!document.getElementById('related-other'))") == "true"; }, 10));
            ASSERT_TRUE(clickInArticleWhenSettled(pointer, "#related-other"));
            ASSERT_TRUE(spinUntil([&] { return loadedOnTop<ZVArticleViewController>() && topScreen() != article; }, 30))
                << "the linked article was not pushed";
            opener = topScreen();
        }
    }
    ASSERT_GE(delegate().navController()->viewControllers().size(), 2u);

    // A favourites link of the page itself, without the stack marker, at the top of its text.
    const std::string server = script("oIP.base");
    ASSERT_FALSE(server.empty());
    script("(function(){var a=document.createElement('a');a.id='favourites-here';a.textContent='Favourites';"
           "a.style.cssText='display:block;padding:12px;font-size:20px';a.href='" + server + "favorites/40374';"
           "document.body.insertBefore(a,document.body.firstChild);})()");
    ASSERT_TRUE(clickWhenSettled(pointer, "#favourites-here"));
    ASSERT_TRUE(spinUntil([&] { return loadedOnTop<ZVFavoriteViewController>(); }, 30)) << "the favourites screen was not pushed";
    // Favourites clears the stack down to the home screen; the screen that opened it is gone.
    const auto stack = delegate().navController()->viewControllers();
    ASSERT_EQ(stack.size(), 2u);
    EXPECT_NE(stack[0].get(), opener);
    EXPECT_TRUE(stack[1]->view().isUserInteractionEnabled());
    EXPECT_TRUE(pictureOfWindow("favourites-from-" + name + ".png"));
}

TEST_F(FavouritesWindowTest, FavouritesOpensOverAList) { openFavouritesOver(Opener::List, "list"); }

TEST_F(FavouritesWindowTest, FavouritesOpensOverAnArticle) { openFavouritesOver(Opener::Article, "article"); }

TEST_F(FavouritesWindowTest, FavouritesOpensOverAnArticleOpenedFromALink) {
    openFavouritesOver(Opener::LinkedArticle, "linked-article");
}

// The top toolbar's "Favourites" keeps the stack: its back link returns to the list it was
// opened over.
TEST_F(FavouritesWindowTest, TheToolbarsFavouritesOverAListGoesBackToTheList) {
    viewtest::FakePointer pointer;
    if (!pointer.usable()) GTEST_SKIP() << "no X server with the XTEST extension";
    publication = zvtest::samplePublicationWithToolbars();
    ASSERT_NE(launchSampleToHome(), nullptr);
    ASSERT_TRUE(imagesArrived());
    ASSERT_TRUE(clickWhenSettled(pointer, "#categories .card:nth-of-type(4)"));
    ASSERT_TRUE(spinUntil([&] { return loadedOnTop<ZVArticlesViewController>(); }, 30)) << "the category's list was not pushed";
    ZVViewController* list = topScreen();

    auto toolbar = ZVDataSourceManager::sharedInstance().getToolBarPage();
    ASSERT_TRUE(toolbar);
    ASSERT_TRUE(spinUntil([&] { return toolbar->isAppsURLFinishCalled; }, 20)) << "the top toolbar never reported";
    // The list slides in, and the window draws it frames later: a click before then goes nowhere.
    auto* toolbarPage = dynamic_cast<gui::GtkWebView*>(toolbar->webView());
    ASSERT_TRUE(waitUntilSettled("#favourites-link", toolbarPage)) << "the list and its toolbar never settled";
    ASSERT_TRUE(clickElementOf(pointer, toolbarPage, "#favourites-link"));
    ASSERT_TRUE(spinUntil([&] { return loadedOnTop<ZVFavoriteViewController>(); }, 30)) << "the favourites screen was not pushed";
    const auto stack = delegate().navController()->viewControllers();
    ASSERT_EQ(stack.size(), 3u);
    EXPECT_EQ(stack[1].get(), list);

    ASSERT_TRUE(clickWhenSettled(pointer, "a.back"));
    ASSERT_TRUE(spinUntil([&] { return topScreen() == list && !host_->isSliding(&list->view()); }, 20)) << "Back did not return to the list";
    EXPECT_EQ(delegate().navController()->viewControllers().size(), 2u);
    EXPECT_TRUE(pictureOfWindow("favourites-back-to-list.png"));
}

}  // namespace
