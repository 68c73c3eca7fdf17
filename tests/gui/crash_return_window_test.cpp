// A page whose web process ends while the reader goes on, in the real window against the local
// sample server: the home page's process ends, an article is opened, a process ends again, and the
// way back finds the home page loaded again, named in the window's title, and its cards opening
// their lists. And the process the page views share killed again and again: every view comes back
// or says so in words that work, and no frame of the window is white meanwhile. Needs Xvfb with
// the XTEST extension (run under xvfb-run).

#include <gtest/gtest.h>
#include "support/WebViewForTests.h"

#include <signal.h>

#include <map>
#include <vector>

#include "frame_recorder.h"
#include "reader_window_support.h"
#include "core/ZVDataSourceManager.h"
#include "platform/Log.h"
#include "platform/ui/PopoverController.h"
#include "screens/ZVArticleViewController.h"
#include "screens/ZVArticlesViewController.h"
#include "screens/ZVFavoriteViewController.h"
#include "screens/ZVSearchViewController.h"
#include "screens/ZVSectionsViewController.h"
#include "support/SamplePublication.h"

// Last: Xlib defines names (None, Bool, …) that the headers above use.
#include "fake_pointer.h"

namespace {

using webtest::spinUntil;

class CrashReturnWindowTest : public readertest::ReaderWindowTest {
protected:
    // The web process of `page` ends as a crash ends it: the engine's own report.
    static void endProcessOf(gui::GtkWebView& page) {
        g_signal_emit_by_name(page.webKitView(), "web-process-terminated", WEBKIT_WEB_PROCESS_CRASHED);
    }
    // The home page shown again after its process ended: loaded, ours, drawn, with its cards.
    bool homeBack(gui::GtkWebView& home) {
        return spinUntil(
            [&] {
                return !home.isLoading() && zvtest::showsOwnPage(home) && !home.showsEndedPage() && home.hasDrawnPage() &&
                       pageValueOf(&home, "String(document.querySelectorAll('#categories .card').length)") == "4";
            },
            30);
    }
    template <class Pointer>
    bool openListFromHome(Pointer& pointer) {
        auto listShown = [&] { return loadedOnTop<ZVArticlesViewController>(); };
        if (!imagesArrived() || !clickWhenSettled(pointer, "#categories .card:nth-of-type(4)")) return false;
        return spinUntil(listShown, 30);
    }
};

TEST_F(CrashReturnWindowTest, AHomePageWhoseProcessEndedTwiceAroundAnArticleComesBackWhole) {
    viewtest::FakePointer pointer;
    if (!pointer.usable()) GTEST_SKIP() << "no X server with the XTEST extension";
    for (const auto device : {platform::DeviceKind::Tablet, platform::DeviceKind::Phone}) {
        const std::string name = device == platform::DeviceKind::Tablet ? "tablet" : "phone";
        SCOPED_TRACE(name);
        ZVViewController* homeScreen = launchSampleToHome("", device);
        ASSERT_NE(homeScreen, nullptr) << "no home page";
        auto* home = homeWebView();
        ASSERT_NE(home, nullptr);
        ASSERT_TRUE(homeBack(*home)) << "the home page was not drawn at first";
        ASSERT_TRUE(spinUntil([&] { host_->sync(); return host_->title().find("Harbour Gazette") != std::string::npos; }, 10))
            << host_->title();
        const std::string title = host_->title();

        // 1. The home page's process ends: the page is loaded again.
        endProcessOf(*home);
        ASSERT_TRUE(homeBack(*home)) << "the home page was not loaded again after its process ended";

        // 2. An article is opened from a list.
        ASSERT_TRUE(openListFromHome(pointer)) << "a card did not open its list";
        ASSERT_TRUE(spinUntil([&] { return script("document.querySelectorAll('#articles .row').length") != "0"; }, 10));
        ASSERT_TRUE(imagesArrived() && clickWhenSettled(pointer, "#articles .row:nth-of-type(1)"));
        ASSERT_TRUE(spinUntil([&] { return loadedOnTop<ZVArticleViewController>(); }, 30)) << "the article was not pushed";

        // 3. The processes end again, the article's and the hidden home page's.
        auto* article = homeWebView();
        ASSERT_NE(article, nullptr);
        endProcessOf(*article);
        endProcessOf(*home);
        ASSERT_TRUE(spinUntil([&] { return !article->isLoading() && zvtest::showsOwnPage(*article) && !article->showsEndedPage(); }, 30))
            << "the article was not loaded again";

        // 4. Back to the home page: loaded, named, and its cards open their lists.
        delegate().navController()->popToRootViewControllerAnimated(false);
        ASSERT_TRUE(spinUntil([&] { return topScreen() == homeScreen; }, 10));
        ASSERT_EQ(homeWebView(), home);
        EXPECT_TRUE(homeBack(*home)) << "the home page is blank after the way back";
        EXPECT_TRUE(spinUntil([&] { host_->sync(); return host_->title() == title; }, 10))
            << "the window is titled \"" << host_->title() << "\"";
        pictureOfWindow("crash-return-" + name + ".png");
        EXPECT_TRUE(openListFromHome(pointer)) << "a card of the home page brought back opens nothing";
    }
}

// Every web view in `view`'s tree.
void forEachWebView(platform::View& view, const std::function<void(gui::GtkWebView&)>& visit) {
    if (auto* web = dynamic_cast<gui::GtkWebView*>(&view)) visit(*web);
    for (const auto& subview : view.subviews()) forEachWebView(*subview, visit);
}

// The share of a frame that is white.
double whiteShare(const viewtest::Picture& picture) {
    return picture.count(platform::Rect(0, 0, picture.width, picture.height), 0xffffff, 12) /
           (double(picture.width) * picture.height);
}

// The web process the page views share killed five times, 6 s apart by the pages' crash clock (a
// crash loop: more ends than the bound allows within its minute), as the system kills it. After
// each kill every page shown comes back, or says that it stays ended, before the next. Afterwards
// the toolbars are back and each of their links opens its view (Sections, Favourites, About, the
// search), the home page's words load it again at one click, no screen change logs a script that
// failed, and no frame the window painted meanwhile was white.
TEST_F(CrashReturnWindowTest, FiveKillsOfTheWebProcessInAMinuteLeaveEveryViewWorkingAndNoFrameWhite) {
    viewtest::FakePointer pointer;
    if (!pointer.usable()) GTEST_SKIP() << "no X server with the XTEST extension";
    publication = zvtest::samplePublicationWithToolbars();
    ZVViewController* homeScreen = launchSampleToHome();
    ASSERT_NE(homeScreen, nullptr) << "no home page";
    gui::GtkWebView* home = homeWebView();
    ASSERT_NE(home, nullptr);
    ASSERT_TRUE(homeBack(*home)) << "the home page was not drawn at first";
    auto& model = ZVDataSourceManager::sharedInstance();
    ASSERT_TRUE(model.getToolBarPage() && model.getBottomToolBarPage());
    gui::GtkWebView* bar = toolbarPage();
    auto* bottom = dynamic_cast<gui::GtkWebView*>(model.getBottomToolBarPage()->webView());
    ASSERT_TRUE(bar && bottom);
    auto drawn = [](gui::GtkWebView& page) { return !page.isLoading() && page.pageDrawing() == gui::GtkWebView::PageDrawing::Drawn; };
    ASSERT_TRUE(spinUntil([&] { return drawn(*bar) && drawn(*bottom); }, 20)) << "the toolbars were not drawn at first";

    gint64 now = g_get_monotonic_time();
    forEachWebView(*delegate().window(), [&](gui::GtkWebView& page) { page.setCrashClock([&] { return now; }); });
    platform::LogCapture log;
    viewtest::FrameRecorder<double> frames(host_->contentWidget(), whiteShare, false);
    // The engine's report of an end reaches the views a moment after the kill.
    std::map<gui::GtkWebView*, int> ends;
    std::vector<gui::SignalConnection> heard;
    for (gui::GtkWebView* page : {home, bar, bottom})
        heard.push_back(gui::SignalConnection::connect<void(WebKitWebView*, WebKitWebProcessTerminationReason)>(
            page->webKitView(), "web-process-terminated",
            [&ends, page](WebKitWebView*, WebKitWebProcessTerminationReason) { ++ends[page]; }));
    for (int round = 1; round <= 5; ++round) {
        SCOPED_TRACE("kill " + std::to_string(round));
        now += 6 * G_USEC_PER_SEC;
        // Every web process is killed once none is starting (the engine ends the program when one
        // it is starting ends).
        int killed = 0;
        for (const std::string& pid : webtest::startedWebProcessIds(30)) {
            ASSERT_EQ(kill(std::stoi(pid), SIGKILL), 0) << pid;
            ++killed;
        }
        ASSERT_GT(killed, 0) << "no web process to kill";
        ASSERT_TRUE(spinUntil([&] { return ends[home] == round && ends[bar] == round && ends[bottom] == round; }, 20))
            << "the pages did not hear of the end";
        // The home page is back, or its words are (from the fourth kill on); the toolbars are back.
        ASSERT_TRUE(spinUntil([&] { return drawn(*home) && drawn(*bar) && drawn(*bottom); }, 60)) << "the pages did not come back";
    }
    EXPECT_TRUE(home->showsEndedPage()) << "five ends in a minute are no crash loop";
    EXPECT_FALSE(bar->showsEndedPage() || bottom->showsEndedPage()) << "a toolbar holds words it has no room for";

    // The home page's words load it again, at a click on their control (found by the engine
    // itself: the program's scripts do not run in the words).
    ASSERT_TRUE(screenAtRest(homeScreen));
    const auto control = platform::parseJson(webtest::engineText(
        *home, "var r = document.getElementById('load-again').getBoundingClientRect();"
               "JSON.stringify([r.left + r.width / 2, r.top + r.height / 2])"));
    ASSERT_TRUE(control && control->is_array() && control->size() == 2);
    int x = 0, y = 0;
    ASSERT_TRUE(pointer.screenPoint(home->widget(), {(*control)[0].get<double>(), (*control)[1].get<double>()}, x, y));
    pointer.moveTo(x, y);
    pointer.press(true);
    pointer.press(false);
    ASSERT_TRUE(homeBack(*home)) << "Load it again did not bring the home page back";

    // Each link of the toolbar opens its view.
    ASSERT_TRUE(waitUntilSettled("#sections-link", bar));
    ASSERT_TRUE(clickElementOf(pointer, bar, "#sections-link"));
    auto sections = [&]() -> gui::GtkWebView* {
        for (const auto& popover : platform::PopoverController::visiblePopovers(delegate().window().get()))
            if (auto* page = dynamic_cast<ZVSectionsViewController*>(popover->contentViewController()))
                return dynamic_cast<gui::GtkWebView*>(page->webView.get());
        return nullptr;
    };
    ASSERT_TRUE(spinUntil([&] { return sections() && !sections()->isLoading() &&
                                       pageValueOf(sections(), "String(document.querySelectorAll('#sections li a').length)") == "7"; }, 30))
        << "Sections did not open";
    ASSERT_TRUE(pointer.key("Escape"));
    ASSERT_TRUE(spinUntil([&] { return sections() == nullptr; }, 10)) << "the sections stay";

    ASSERT_TRUE(screenAtRest(homeScreen) && waitUntilSettled("#favourites-link", bar));
    ASSERT_TRUE(clickElementOf(pointer, bar, "#favourites-link"));
    ASSERT_TRUE(spinUntil([&] { return loadedOnTop<ZVFavoriteViewController>(); }, 30)) << "Favourites did not open";
    ASSERT_TRUE(screenAtRest(topScreen()));
    ASSERT_TRUE(pointer.key("Left", {"Alt_L"}));
    ASSERT_TRUE(spinUntil([&] { return topScreen() == homeScreen; }, 20)) << "back from Favourites did not reach home";

    ASSERT_TRUE(screenAtRest(homeScreen) && waitUntilSettled("#about-link", bar));
    ASSERT_TRUE(clickElementOf(pointer, bar, "#about-link"));
    ASSERT_TRUE(spinUntil([&] { return presented() != nullptr; }, 20)) << "About did not open";
    ASSERT_TRUE(spinUntil([&] { return pagesDrawnIn(presented()->view()); }, 20)) << "the About page was not drawn";
    ASSERT_TRUE(pointer.key("Escape"));
    ASSERT_TRUE(spinUntil([&] { return presented() == nullptr; }, 10)) << "the About sheet stays";

    ASSERT_TRUE(screenAtRest(homeScreen) && waitUntilSettled("#term", bar));
    ASSERT_TRUE(clickElementOf(pointer, bar, "#term"));
    ASSERT_TRUE(spinUntil([&] { return gui::GtkWebView::isTyping(bar->widget()); }, 10)) << "the search box did not take the focus";
    ASSERT_TRUE(pointer.type("harbour\n")) << "no key codes on this X server";
    auto found = [&] { return script("String(document.querySelectorAll('#results .result').length)"); };
    ASSERT_TRUE(spinUntil([&] { return loadedOnTop<ZVSearchViewController>() && found() != "0"; }, 30)) << "the search found nothing";
    pictureOfWindow("crash-loop-search.png");

    // A script the program sends to a page that is not there (the ended page, its words) fails.
    for (const std::string& line : log.lines()) EXPECT_EQ(line.find("TypeError"), std::string::npos) << line;
    ASSERT_FALSE(frames.frames().empty());
    for (size_t i = 0; i < frames.frames().size(); ++i)
        EXPECT_LT(frames.frames()[i], 0.5) << "frame " << i << " of " << frames.frames().size() << " is mostly white";
}

}  // namespace
