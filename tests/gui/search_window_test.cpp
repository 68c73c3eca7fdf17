// The search and the outside pages in a real window against the local sample server, driven by the
// X server's pointer and keyboard: a term typed into the top toolbar's search box opens the search
// results screen with the server's results over the screen it was typed in, an article's
// "target=articles" link shows the outside site in the URL screen between the toolbars, and the
// same kind of link to one of our own lists opens that list. Pictures are kept in the build folder. Needs Xvfb with the XTEST
// extension (run under xvfb-run).

#include <gtest/gtest.h>

#include "core/ZVConstants.h"
#include "core/ZVDataSourceManager.h"
#include "platform/ui/MailComposer.h"
#include "platform/ui/OutsideOpener.h"
#include "platform/ui/WayBack.h"
#include "reader_window_support.h"
#include "screens/ZLURLViewController.h"
#include "screens/ZVCustomWebPage.h"
#include "screens/ZVSearchViewController.h"
#include "support/PageScriptForTests.h"

#include "OutsideSite.h"

// Last: Xlib defines names (None, Bool, …) that the headers above use.
#include "fake_pointer.h"

namespace {

using webtest::spinUntil;

class SearchWindowTest : public readertest::ReaderWindowTest {
protected:
    // The URL screen on top once its outside page has loaded `url` (within 30 s), or nullptr.
    ZLURLViewController* urlScreenShowing(const std::string& url) {
        ZLURLViewController* shown = nullptr;
        const bool loaded = spinUntil(
            [&] {
                shown = dynamic_cast<ZLURLViewController*>(topScreen());
                auto* page = shown ? homeWebView() : nullptr;
                return page && !page->isLoading() && page->request().url.absoluteString() == url;
            },
            30);
        return loaded ? shown : nullptr;
    }
    // Clicks the centre of the element `selector` of a web view with the X server's pointer.
    bool clickIn(viewtest::FakePointer& pointer, gui::GtkWebView& web, const std::string& selector) {
        spinUntil([&] { host_->sync(); return gtk_widget_get_mapped(web.widget()); }, 10);
        const auto centre = platform::parseJson(web.stringByEvaluatingJavaScript(zvtest::testScript(
            "JSON.stringify((function(r){return [r.left+r.width/2,r.top+r.height/2];})"
            "(document.querySelector('" + selector + "').getBoundingClientRect()))")));
        if (!centre || !centre->is_array() || centre->size() != 2) return false;
        int x = 0, y = 0;
        if (!pointer.screenPoint(web.widget(), {(*centre)[0].get<double>(), (*centre)[1].get<double>()}, x, y)) return false;
        pointer.moveTo(x, y);
        pointer.press(true);
        pointer.press(false);
        return true;
    }
    // Types `term` and Return into the top toolbar's search box.
    void searchFor(viewtest::FakePointer& pointer, const std::string& term) {
        gui::GtkWebView* bar = toolbarPage();
        ASSERT_NE(bar, nullptr);
        ASSERT_TRUE(waitUntilSettled("#term", bar));
        ASSERT_TRUE(clickElementOf(pointer, bar, "#term"));
        ASSERT_TRUE(spinUntil([&] { return bar->stringByEvaluatingJavaScript("String(document.activeElement.id)") == "term"; }, 10))
            << "the search box did not take the focus";
        ASSERT_TRUE(pointer.type(term + "\n")) << "no key codes on this X server";
    }
    // Whether the results screen comes, its page loaded and holding something that `selector`
    // finds, within `seconds`.
    bool resultsShow(const std::string& selector, double seconds = 30) {
        return spinUntil(
            [&] {
                return dynamic_cast<ZVSearchViewController*>(topScreen()) && homeWebView() && !homeWebView()->isLoading() &&
                       script("String(document.querySelectorAll('" + selector + "').length)") != "0";
            },
            seconds);
    }
};

TEST_F(SearchWindowTest, ATermTypedIntoTheToolbarsSearchBoxOpensTheServersResults) {
    viewtest::FakePointer pointer;
    if (!pointer.usable()) GTEST_SKIP() << "no X server with the XTEST extension";
    publication = zvtest::samplePublicationWithToolbars();
    ZVViewController* home = launchSampleToHome();
    ASSERT_NE(home, nullptr);
    auto top = ZVDataSourceManager::sharedInstance().getToolBarPage();
    ASSERT_TRUE(top);
    gui::GtkWebView* bar = toolbarPage();
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(spinUntil([&] { return bar->stringByEvaluatingJavaScript("String(!!document.getElementById('term'))") == "true"; }, 10));

    spinUntil([&] { host_->sync(); return false; }, 1);
    ASSERT_TRUE(clickIn(pointer, *bar, "#term"));
    ASSERT_TRUE(spinUntil([&] { return bar->stringByEvaluatingJavaScript("String(document.activeElement.id)") == "term"; }, 5))
        << "the search box did not take the focus";
    ASSERT_TRUE(pointer.type("storm\n")) << "no key codes on this X server";

    ZVSearchViewController* search = nullptr;
    ASSERT_TRUE(spinUntil(
        [&] {
            search = dynamic_cast<ZVSearchViewController*>(topScreen());
            return search && homeWebView() && !homeWebView()->isLoading() &&
                   script("String(document.querySelectorAll('#results .result').length)") != "0";
        },
        30))
        << "no results screen";
    EXPECT_EQ(search->searchString, "storm");
    EXPECT_EQ(script("document.getElementById('search-term').textContent"), "Results for “storm”");
    const std::string first = script("document.querySelector('#results .result h3').textContent");
    EXPECT_NE(first.find("Storm"), std::string::npos) << first;
    bool asked = false;
    for (const auto& request : server->requests()) asked = asked || request.path.find("/ajax/search/40374/storm") != std::string::npos;
    EXPECT_TRUE(asked) << "the results did not come from the server";
    EXPECT_EQ(top->superview(), &delegate().navController()->view()) << "the toolbars stay over the results";

    const auto picture = pictureOfWindow("search-window.png");
    ASSERT_TRUE(picture) << "no picture of the window";
}

// A search whose server holds its answer, then fails it: the results screen tells the failure in
// the failure words, never "Nothing found". (The wheel that shows the wait is checked where the
// search screen and the views are tested.)
TEST_F(SearchWindowTest, ASearchThatWaitsAndFailsIsToldAsAFailure) {
    viewtest::FakePointer pointer;
    if (!pointer.usable()) GTEST_SKIP() << "no X server with the XTEST extension";
    publication = zvtest::samplePublicationWithToolbars();
    ASSERT_NE(launchSampleToHome(), nullptr);
    server->addRouteKnob({.path = "/6.0/ajax/search/*", .status = 500, .body = "<html>down</html>", .contentType = "text/html",
                          .delayMs = 2000});
    ASSERT_NO_FATAL_FAILURE(searchFor(pointer, "tide"));
    ASSERT_TRUE(resultsShow("#results .failed")) << "no results screen telling the failure";
    const std::string told = script("document.querySelector('#results .failed').textContent");
    EXPECT_NE(told.find("The search: HTTP status 500."), std::string::npos) << told;
    EXPECT_EQ(script("document.body.textContent.indexOf('Nothing found')"), "-1");
    EXPECT_TRUE(pictureOfWindow("search-failed.png"));
}

// The results come over the screen the search was typed in: going back from them returns to
// that article, not to the home page.
TEST_F(SearchWindowTest, BackFromTheResultsReturnsToTheScreenTheSearchStartedFrom) {
    viewtest::FakePointer pointer;
    if (!pointer.usable()) GTEST_SKIP() << "no X server with the XTEST extension";
    publication = zvtest::samplePublicationWithToolbars();
    auto* article = openFirstArticle(pointer);
    ASSERT_NE(article, nullptr);
    const size_t depth = delegate().navController()->viewControllers().size();
    ASSERT_GE(depth, 3u) << "home, list, article";
    ASSERT_NO_FATAL_FAILURE(searchFor(pointer, "harbour"));
    ASSERT_TRUE(resultsShow("#results .result")) << "no results screen";
    EXPECT_EQ(delegate().navController()->viewControllers().size(), depth + 1) << "the results replaced the screens below";

    ASSERT_TRUE(screenAtRest(topScreen()));
    // The search box keeps the focus across the way back: what is typed right after it lands there
    // whole, though the window still shows the results while the article comes.
    gui::GtkWebView* bar = toolbarPage();
    ASSERT_NE(bar, nullptr);
    bar->stringByEvaluatingJavaScript("var t = document.getElementById('term'); t.value = ''; t.focus(); ''");
    ASSERT_TRUE(pointer.key("Left", {"Alt_L"}));
    ASSERT_TRUE(pointer.type("harbour")) << "no key codes on this X server";
    ASSERT_TRUE(spinUntil([&] { return !dynamic_cast<ZVSearchViewController*>(topScreen()) && homeWebView() && !homeWebView()->isLoading(); }, 20))
        << "Alt+Left did not leave the results";
    EXPECT_EQ(topScreen(), article) << "back from the results went to " << topScreen()->className();
    EXPECT_TRUE(spinUntil([&] { return bar->stringByEvaluatingJavaScript("document.getElementById('term').value") == "harbour"; }, 10))
        << "the search box holds \"" << bar->stringByEvaluatingJavaScript("document.getElementById('term').value") << "\"";
    const auto picture = pictureOfWindow("search-back.png");
    EXPECT_TRUE(picture) << "no picture of the window";
}

TEST_F(SearchWindowTest, ATargetArticlesLinkShowsTheOutsidePageInTheURLScreen) {
    viewtest::FakePointer pointer;
    if (!pointer.usable()) GTEST_SKIP() << "no X server with the XTEST extension";
    sampleserver::OutsideSite outside;
    ASSERT_TRUE(outside.start(0));
    publication = zvtest::samplePublicationWithToolbars();
    startServer();
    server->setOutsideRoot(outside.rootURL());
    makeBundle();
    newWindowedProcess();
    launchInWindow();
    ASSERT_TRUE(waitForHomePage());
    ASSERT_TRUE(clickWhenSettled(pointer, "#categories .card:nth-of-type(4)"));
    ASSERT_TRUE(spinUntil([&] { return dynamic_cast<ZVArticlesViewController*>(topScreen()) && homeWebView() && !homeWebView()->isLoading(); },
                          30));
    ASSERT_TRUE(spinUntil([&] { return script("document.querySelectorAll('#articles .row').length") != "0"; }, 10));
    ASSERT_TRUE(clickWhenSettled(pointer, "#articles .row:nth-of-type(1)"));
    ASSERT_TRUE(spinUntil([&] { return dynamic_cast<ZVArticleViewController*>(topScreen()) && homeWebView() && !homeWebView()->isLoading(); },
                          30));
    ASSERT_TRUE(spinUntil([&] { return script("String(!!document.getElementById('outside-panel-link'))") == "true"; }, 10));
    ASSERT_TRUE(clickWhenSettled(pointer, "#outside-panel-link"));

    ZLURLViewController* shown = urlScreenShowing(outside.rootURL() + "/");
    ASSERT_NE(shown, nullptr) << "the outside page did not show in the URL screen";
    EXPECT_EQ(homeWebView()->stringByEvaluatingJavaScript("document.title"), "Outside site");
    auto top = ZVDataSourceManager::sharedInstance().getToolBarPage();
    ASSERT_TRUE(top);
    EXPECT_EQ(top->superview(), &delegate().navController()->view()) << "the outside page sits between the toolbars";
    EXPECT_EQ(shown->toolBarWebView, top);

    const auto picture = pictureOfWindow("url-window.png");
    ASSERT_TRUE(picture) << "no picture of the window";
    outside.stop();
}

// The outside page in the URL screen follows the outside pages' link rule, clicked as a reader
// clicks: "Write to the desk" opens the mail composer, "The app in the store" the store's web page
// on the desktop, "Open in the desktop browser" the desktop's browser; the screen stays, and
// nothing is left unsaid.
TEST_F(SearchWindowTest, TheURLScreensMailStoreAndExternalLinksDoWhatTheySay) {
    viewtest::FakePointer pointer;
    if (!pointer.usable()) GTEST_SKIP() << "no X server with the XTEST extension";
    sampleserver::OutsideSite outside;
    ASSERT_TRUE(outside.start(0));
    ASSERT_NE(openFirstArticle(pointer, outside.rootURL()), nullptr);
    auto desktop = std::make_shared<platform::RecordingOutsideOpener>();
    platform::Application::shared().setOutsideOpener(desktop);
    ASSERT_TRUE(spinUntil([&] { return script("String(!!document.getElementById('outside-panel-link'))") == "true"; }, 10));
    ASSERT_TRUE(clickInArticleWhenSettled(pointer, "#outside-panel-link"));
    ZLURLViewController* shown = urlScreenShowing(outside.rootURL() + "/");
    ASSERT_NE(shown, nullptr) << "the outside page did not show in the URL screen";

    const struct {
        const char* link;
        std::string opened;  // what the desktop was handed, "" for the composer
    } cases[] = {
        {"#mail", ""},
        {"#store", "https://" + ZVAppStoreHost.value() + "/app/id123456"},
        {"#external", outside.rootURL() + "/external?external=true"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.link);
        const size_t before = desktop->opened().size();
        ASSERT_TRUE(clickWhenSettled(pointer, c.link));
        if (c.opened.empty()) {
            std::shared_ptr<platform::MailComposer> composer;
            ASSERT_TRUE(spinUntil([&] { return (composer = platform::MailComposer::topComposer()) && composer->isVisible(); }, 10))
                << "no mail composer";
            EXPECT_NE(host_->mailComposerPresenter().dialogFor(*composer), nullptr) << "the composer is not shown in the window";
            EXPECT_EQ(composer->message().toRecipients, std::vector<std::string>{"desk@example.org"});
            EXPECT_EQ(composer->message().subject, "Hello");
            composer->cancel();
        } else {
            ASSERT_TRUE(spinUntil([&] { return desktop->opened().size() > before; }, 10)) << "nothing went to the desktop";
            EXPECT_EQ(desktop->opened().back(), c.opened);
        }
        spinUntil([] { return false; }, 0.3);
        EXPECT_EQ(topScreen(), shown) << "the URL screen did not stay";
        EXPECT_EQ(homeWebView()->request().url.absoluteString(), outside.rootURL() + "/") << "the page left the site";
        EXPECT_TRUE(platform::AlertView::visibleAlerts().empty()) << platform::AlertView::visibleAlerts().back()->message();
    }
    outside.stop();
}

// A page's "target=articles" link to a list of the content server (the home page's own link to
// Sport, as it builds it, with the target added) opens that list with its rows, as the link
// without the target would: shown as an outside page it stayed empty.
TEST_F(SearchWindowTest, ATargetArticlesLinkToOneOfOurListsOpensTheListWithItsRows) {
    viewtest::FakePointer pointer;
    if (!pointer.usable()) GTEST_SKIP() << "no X server with the XTEST extension";
    publication = zvtest::samplePublicationWithToolbars();
    ASSERT_NE(launchSampleToHome(), nullptr);
    const std::string link =
        script("(function(){var a=document.createElement('a');a.id='sport-here';a.textContent='Sport, in the reader';"
               "a.style.cssText='display:block;font-size:32px;padding:8px';"
               "a.href=oTmpl.categoryURL({cid:104,articles_tmpl:'list.html'})+'&target=articles';"
               "document.getElementById('categories').before(a);return a.href;})()");
    ASSERT_NE(link.find("/articles/40374/104?"), std::string::npos) << link;
    ASSERT_TRUE(clickWhenSettled(pointer, "#sport-here"));

    ASSERT_TRUE(spinUntil(
        [&] {
            auto* list = dynamic_cast<ZVArticlesViewController*>(topScreen());
            return list && !dynamic_cast<ZLURLViewController*>(list) && homeWebView() && !homeWebView()->isLoading() &&
                   script("String(document.querySelectorAll('#articles .row').length)") == "6";
        },
        30))
        << "no list of Sport with its rows on top (" << (topScreen() ? topScreen()->className() : "nothing") << ")";
    EXPECT_EQ(script("document.querySelector('#articles .row h3').textContent"), "Chess club beats the city team");
    EXPECT_TRUE(waitUntilSettled("#articles .row:nth-of-type(1)")) << "the rows are not drawn";
    const auto picture = pictureOfWindow("target-list-window.png");
    ASSERT_TRUE(picture) << "no picture of the window";
}

// Terms that look like markup or end a script string, typed into the toolbar's box one after the
// other: each opens a results page that finishes, shows the term as text and its results (or
// that none were found), and no activity wheel stays over it.
TEST_F(SearchWindowTest, TermsThatLookLikeMarkupShowTheirResultsPageWithTheTermAsText) {
    viewtest::FakePointer pointer;
    if (!pointer.usable()) GTEST_SKIP() << "no X server with the XTEST extension";
    publication = zvtest::samplePublicationWithToolbars();
    ASSERT_NE(launchSampleToHome(), nullptr);
    gui::GtkWebView* bar = toolbarPage();
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(spinUntil([&] { return pageValueOf(bar, "String(!!document.getElementById('term'))") == "true"; }, 10));
    const auto wheelIn = [](const platform::View& view, const auto& self) -> bool {
        if (view.isHidden()) return false;
        if (view.tag() == 12) return true;
        for (const auto& subview : view.subviews())
            if (self(*subview, self)) return true;
        return false;
    };
    const std::string terms[] = {"town<!--<script>", "town", "it's </script> `x`\u2028]]> \\ \"q\""};
    for (const std::string& term : terms) {
        SCOPED_TRACE(term);
        const auto* before = topScreen();
        ASSERT_TRUE(waitUntilSettled("#term", bar));
        ASSERT_TRUE(clickElementOf(pointer, bar, "#term"));
        // The box takes the term as typed (the X keyboard types no markup characters).
        pageValueOf(bar, ("document.getElementById('term').value = " + platform::PageScript::literal(platform::Json(term)) +
                          ", document.getElementById('term').focus(), 'set'").text());
        ASSERT_TRUE(spinUntil([&] { return pageValueOf(bar, "String(document.activeElement.id)") == "term"; }, 10));
        ASSERT_TRUE(pointer.key("Return")) << "no key codes on this X server";

        ZVSearchViewController* search = nullptr;
        const std::string heading = "Results for “" + term + "”";
        ASSERT_TRUE(spinUntil(
            [&] {
                search = dynamic_cast<ZVSearchViewController*>(topScreen());
                return search && search != before && homeWebView() && !homeWebView()->isLoading() &&
                       platform::parseJson(pageValue("JSON.stringify(document.getElementById('search-term').textContent)")) ==
                           platform::Json(heading);
            },
            30))
            << "the results page did not finish: " << topScreen()->className() << " "
            << pageValue("document.body.innerHTML");
        EXPECT_EQ(search->searchString, term);
        EXPECT_NE(pageValue("String(document.querySelectorAll('#results .result, #results .empty').length)"), "0");
        if (term == "town") {
            EXPECT_EQ(pageValue("String(document.querySelectorAll('#results .result').length)"), "4");
        }
        EXPECT_TRUE(spinUntil([&] { return !wheelIn(*delegate().window(), wheelIn); }, 10)) << "a wheel stays over the results";
    }
}

// A link of the outside page in the URL screen whose server takes the request and never answers:
// the screen shows its loading state at once, and within the page's bound the load is stopped and
// told in the failure words; the screen stays on the page it showed, named after it.
TEST_F(SearchWindowTest, AStalledLinkInTheURLScreenShowsItsLoadingStateAndEndsInTheFailureWords) {
    viewtest::FakePointer pointer;
    if (!pointer.usable()) GTEST_SKIP() << "no X server with the XTEST extension";
    // A server that takes connections (the system's backlog) and never reads or answers.
    const int silent = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(silent, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(bind(silent, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(silent, 8), 0);
    ASSERT_EQ(getsockname(silent, reinterpret_cast<sockaddr*>(&address), &length), 0);
    const std::string stalled = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/slow";
    struct Closer {
        int fd;
        ~Closer() { close(fd); }
    } closer{silent};

    sampleserver::OutsideSite outside;
    ASSERT_TRUE(outside.start(0));
    ASSERT_NE(openFirstArticle(pointer, outside.rootURL()), nullptr);
    ASSERT_TRUE(spinUntil([&] { return script("String(!!document.getElementById('outside-panel-link'))") == "true"; }, 10));
    ASSERT_TRUE(clickInArticleWhenSettled(pointer, "#outside-panel-link"));
    ZLURLViewController* shown = urlScreenShowing(outside.rootURL() + "/");
    ASSERT_NE(shown, nullptr) << "the outside page did not show in the URL screen";
    auto indicator = [&] { return shown->view().viewWithTag(ZLURLViewController::kIndicatorTag) != nullptr; };
    ASSERT_FALSE(indicator());
    script("var a = document.createElement('a'); a.id = 'stalled'; a.href = '" + stalled +
           "'; a.textContent = 'Slow page'; a.style.cssText = 'display:block;font-size:40px';"
           "document.body.insertBefore(a, document.body.firstChild); 'ok'");
    ASSERT_TRUE(clickWhenSettled(pointer, "#stalled"));
    EXPECT_TRUE(spinUntil(indicator, 1)) << "no loading state while the link's page loads";
    ASSERT_TRUE(spinUntil([] { return !platform::AlertView::visibleAlerts().empty(); }, 30)) << "the stall was never told";
    EXPECT_EQ(platform::AlertView::visibleAlerts().back()->message(), "The request timed out.");
    EXPECT_FALSE(indicator());
    EXPECT_EQ(topScreen(), shown) << "the URL screen did not stay";
    EXPECT_FALSE(homeWebView()->isLoading()) << "the stalled load goes on";
    EXPECT_EQ(script("location.href"), outside.rootURL() + "/") << "the page left what it showed";
    EXPECT_TRUE(platform::wayBackControl(*shown)) << "no way back";
    EXPECT_NE(host_->title().find("Outside site"), std::string::npos) << host_->title();
}

}  // namespace
