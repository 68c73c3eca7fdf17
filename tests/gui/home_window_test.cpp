// The reader launched in a real window against the local sample server, as the windowed run does:
// the home page drawn by WebKit (not blank, not the splash), a bridge command of the page reaching
// native code and its answer reaching a page, and a second start with the server stopped that
// still shows the home page with its style sheet, its masthead and its content pictures from the
// local caches (the pictures from the web views' URL cache on disk); after a first run without a
// window, the pictures its preload run kept show offline, also in a list never opened. Pictures
// are kept in the build folder. Needs a display (run under xvfb-run).

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "own_time.h"
#include "reader_window_support.h"
#include "networking/ZVDataSource.h"
#include "screens/ZVArticlesViewController.h"
#include "platform/Shutdown.h"
#include "platform/UserDefaults.h"
#include "platform/ui/ToastView.h"

namespace {

using webtest::spinUntil;

class HomeWindowTest : public readertest::ReaderWindowTest {
protected:
    // A start in the window with the server stopped, going on with the cached content when the
    // launch offers it, to the home page.
    bool launchOfflineInWindow() {
        server->stop();
        newWindowedProcess(platform::NotReachable);
        launchInWindow();
        const bool shown = spinUntil(
            [this] {
                for (const auto& alert : platform::AlertView::visibleAlerts())
                    if (alert->tag() == 1534) return alert->pressButtonAtIndex(0);
                return delegate().isViewAddedToWindow();
            },
            20);
        return shown && waitForHomePage();
    }
};

TEST_F(HomeWindowTest, TheHomePageShowsInTheWindowAndTalksToNativeCode) {
    startServer();
    makeBundle();
    newWindowedProcess();
    launchInWindow();
    ASSERT_TRUE(waitForHomePage());
    expectHomePageDrawn("home-window.png");

    // A bridge command the page sends reaches the router, and the native answer reaches the
    // page's callback: the device information, as the template's own "deviceinfo" call asks it.
    ASSERT_TRUE(pageSends(
        "window.__device = ''; oTmpl.gotDevice = function (info) { window.__device = JSON.stringify(info); };"
        "oTmpl.bridge('deviceinfo?callback=gotDevice'); 'sent'",
        [this] { return !pageValue("window.__device").empty(); }))
        << "no native answer reached the page";
    EXPECT_NE(pageValue("window.__device").find("device_id"), std::string::npos) << pageValue("window.__device");
    // The page is still the home page: the command was taken, not loaded.
    EXPECT_EQ(script("document.querySelectorAll('#categories .card').length"), "4");
}

// A server value holding an unclosed comment before a script start, written into the page's data
// script, would keep that script element open to the page's end: the home page would stay blank.
TEST_F(HomeWindowTest, AContentValueHoldingACommentAndAScriptStartStaysTextOfTheHomePage) {
    const std::string title = "News <!-- <script> and <SCRIPT";
    publication.categories[0]["category_title"] = title;
    publication.categories[1]["subcats"][0]["category_title"] = "<!--<script>";
    startServer();
    makeBundle();
    newWindowedProcess();
    launchInWindow();
    ASSERT_TRUE(waitForHomePage());
    EXPECT_EQ(script("document.querySelectorAll('#categories .card').length"), "4");
    EXPECT_EQ(script("document.querySelector('#categories .card h2').textContent"), title);
    EXPECT_EQ(script("document.querySelectorAll('#categories .card')[1].querySelector('.chip').textContent"),
              "<!--<script>");
    expectHomePageDrawn("home-window-comment-value.png");
}

TEST_F(HomeWindowTest, AStartWithTheServerStoppedShowsTheHomePageFromTheCache) {
    startServer();
    makeBundle();
    // The first launch fetches design and content; the template resources are cached from the
    // next launch on (after the home page is shown), as the launch does it.
    for (int run = 0; run < 2; ++run) {
        newWindowedProcess();
        launchInWindow();
        ASSERT_TRUE(waitForHomePage()) << "online run " << run;
    }
    const std::string resources = server->resourceURL() + "/40374/";
    ASSERT_TRUE(spinUntil(
        [&] {
            auto& cache = ZVCache::sharedCache();
            return cache.isFilePresentForAlphaServerForURL(resources + "css/gazette.css") &&
                   cache.isFilePresentForAlphaServerForURL(resources + "js/gazette.js") &&
                   cache.isFilePresentForAlphaServerForURL(resources + "images/masthead.png");
        },
        30))
        << "the template resources were not cached";
    spinUntil([] { return platform::BackgroundWork::inFlight() == 0; }, 20);

    platform::LogCapture log(true);
    // Offline, the launch offers to go on with the cached content.
    ASSERT_TRUE(launchOfflineInWindow());
    // The style sheet, the script and the masthead picture from the reader's cache, the category
    // pictures from the URL cache on disk that the online runs filled (the pixels show them all).
    expectHomePageDrawn("home-window-offline.png");
    EXPECT_GE(gui::webProxy()->counts().fromCache, 3u + 4u);
}

TEST_F(HomeWindowTest, PicturesAHeadlessFirstRunPreloadedShowWithTheServerStoppedAlsoInAListNeverOpened) {
    startServer();
    makeBundle();
    // The first run has no window: no page ever loads a picture, only the preload run keeps them.
    newProcess();
    launch();
    ASSERT_TRUE(runToHomePage());
    auto& facade = ZVDataSource::sharedInstance();
    ASSERT_TRUE(runUntil([&] { return facade.preloadRunTotal() > 0 && facade.getPreloadedImageCount() <= 0; }, 60))
        << "the preload run did not end";
    settle();

    ASSERT_TRUE(launchOfflineInWindow());
    // Every category picture of the home page, by its pixels.
    expectHomePageDrawn("home-window-preloaded.png");

    // A list no page showed before: its article pictures come from the preloaded folders too.
    pageValue("document.querySelector('#categories .card:nth-of-type(2)').click(); 'clicked'");
    ASSERT_TRUE(spinUntil(
        [&] {
            auto nav = delegate().navController();
            return nav && dynamic_cast<ZVArticlesViewController*>(nav->topViewController()) && homeWebView() &&
                   !homeWebView()->isLoading();
        },
        30))
        << "the list was not pushed";
    ASSERT_TRUE(spinUntil([this] { return allImagesShown(); }, 20)) << "pictures of the list are missing";
    const std::string path = webtest::outputPath("list-window-preloaded.png");
    ASSERT_TRUE(spinUntil([&] { host_->sync(); return gui::waitForFrames(host_->contentWidget(), 2, 2) && !host_->saveScreenshot(path); }, 10));
}

// A launch over a good cache whose content answer fails (HTTP 500) after the server announced a
// changed category shows the cached home page, with no alert in its way and the banner telling
// what failed, never the splash spinning with nothing coming; the next launch, with the server
// well again, brings the announced article.
TEST_F(HomeWindowTest, AWarmLaunchWhoseContentFailsShowsTheCachedHomeAndTheNextLaunchTheNewEdition) {
    startServer();
    makeBundle();
    newWindowedProcess();
    launchInWindow();
    ASSERT_TRUE(waitForHomePage());
    // The design is cached whole: a later launch has a good cache to go on with.
    ASSERT_TRUE(spinUntil([] { return platform::UserDefaults::standardUserDefaults().boolForKey("NeedToShowCancelOnNetworkError"); }, 60))
        << "the design was not cached";
    spinUntil([] { return platform::BackgroundWork::inFlight() == 0; }, 20);

    ASSERT_TRUE(server->bumpEdition(5, "102"));
    sampleserver::RouteKnob failing;
    failing.path = "/6.0/getjson/jsonObject/*";
    failing.status = 500;
    failing.body = "<html><body>Internal Server Error</body></html>";
    failing.contentType = "text/html";
    server->addRouteKnob(failing);

    newWindowedProcess();
    launchInWindow();
    int cancelled = 0;
    const bool shown = spinUntil(
        [&] {
            for (const auto& alert : platform::AlertView::visibleAlerts()) {
                ++cancelled;
                return alert->pressButtonAtIndex(0);
            }
            return delegate().isViewAddedToWindow();
        },
        30);
    ASSERT_TRUE(shown) << "the splash stayed (" << cancelled << " alerts cancelled)";
    EXPECT_EQ(cancelled, 0) << "an alert stood between the person and the cached home page";
    ASSERT_TRUE(waitForHomePage());
    EXPECT_EQ(script("document.querySelectorAll('#categories .card').length"), "4");
    // What failed is told over the home page, in the failure's own words.
    std::string told;
    EXPECT_TRUE(spinUntil(
        [&] {
            auto* banner = dynamic_cast<platform::ToastView*>(delegate().window()->viewWithTag(platform::ToastView::kTag));
            told = banner ? banner->textLabel().text() : "";
            return !told.empty();
        },
        10))
        << "nothing told what failed";
    EXPECT_EQ(told, "The server failed: The content: HTTP status 500. The content kept from before is shown.");
    expectHomePageDrawn("warm-launch-content-500.png");

    // The server well again: the next launch asks again and shows the announced article.
    server->clearRouteKnobs();
    newWindowedProcess();
    launchInWindow();
    ASSERT_TRUE(waitForHomePage());
    EXPECT_TRUE(spinUntil([&] { return pageValue("document.body.textContent.indexOf('Second edition: 102') >= 0") == "true"; }, 20))
        << "the announced article did not come";
}

// A first launch, with nothing kept to show, whose content answer fails says why at once; its
// Cancel ends the reader as closing the window does, never leaving the splash spinning with
// nothing coming.
TEST_F(HomeWindowTest, AFirstLaunchWhoseFailureIsCancelledEndsTheReader) {
    startServer();
    makeBundle();
    sampleserver::RouteKnob failing;
    failing.path = "/6.0/getjson/jsonObject/*";
    failing.status = 500;
    server->addRouteKnob(failing);
    newWindowedProcess();
    int endsAsked = 0;
    platform::setTerminationHandler([&endsAsked] { ++endsAsked; });
    struct HandlerEnd {
        ~HandlerEnd() { platform::setTerminationHandler(nullptr); }
    } handlerEnd;
    launchInWindow();
    std::shared_ptr<platform::AlertView> failure;
    ASSERT_TRUE(spinUntil(
        [&] {
            for (const auto& alert : platform::AlertView::visibleAlerts())
                if (alert->tag() == 1536) failure = alert;  // a refused answer: the content's 500
            return failure != nullptr;
        },
        30))
        << "the launch did not say why it cannot go on";
    EXPECT_NE(failure->message().find("The content: HTTP status 500."), std::string::npos) << failure->message();
    ASSERT_TRUE(failure->pressButtonAtIndex(0));
    EXPECT_TRUE(spinUntil([&] { return endsAsked == 1; }, 5)) << "Cancel left the splash with nothing coming";
    EXPECT_TRUE(platform::isTerminationRequested());
    EXPECT_FALSE(delegate().isViewAddedToWindow());
}

// A publication of 50 sections of 100 articles on a tablet: the home page has a card for each
// section, and each card's "Keep offline" label needs what the reader keeps. The page's own asks
// leave one at a time, about once a second while the page is not yet shown; none of them may hold
// the page's "finished", so the home page shows within 2 s of its content being there (the
// program's own time: on a busy machine, less its main thread's wait for a core).
TEST_F(HomeWindowTest, TheHomePageOfALargePublicationShowsWithinTwoSecondsOfItsContent) {
    publication = sampleserver::Publication::generate(50, 100, zvtest::samplePublication());
    startServer();
    makeBundle();
    newWindowedProcess();
    platform::Application::shared().setDeviceKind(platform::DeviceKind::Tablet);
    Zelvo_IPadAppDelegate& reader = delegate();
    // When the model first held the content and when the home page was put in the window, seen
    // from a thread of the test's own (the main thread is the one being timed).
    // The main thread's wait for a core is noted with each: the bound is the program's own time.
    std::atomic<gint64> available{0}, shown{0}, waitedAtAvailable{0}, waitedAtShown{0};
    std::atomic<bool> watching{true};
    const long mainThread = owntime::threadId();
    std::thread watch([&] {
        while (watching.load()) {
            if (!available.load()) {
                bool held = false;
                ZVDataSourceManager::sharedInstance().readDataSource(
                    [&](const platform::Json& categories) { held = categories.is_array() && !categories.empty(); });
                if (held) {
                    waitedAtAvailable = owntime::waitedForACore(mainThread);
                    available = g_get_monotonic_time();
                }
            }
            if (!shown.load() && reader.isViewAddedToWindow()) {
                waitedAtShown = owntime::waitedForACore(mainThread);
                shown = g_get_monotonic_time();
            }
            g_usleep(5000);
        }
    });
    launchInWindow();
    const bool home = waitForHomePage(120);
    watching = false;
    watch.join();
    ASSERT_TRUE(home) << "no home page";
    // Put in the window between two looks of the watcher: now is a later time than that.
    if (!shown.load()) {
        waitedAtShown = owntime::waitedForACore(mainThread);
        shown = g_get_monotonic_time();
    }
    ASSERT_TRUE(available.load() && shown.load()) << "the content was not seen in the model (" << available.load()
                                                  << ") or the home page not put in the window (" << shown.load() << ")";
    const double starved = std::max<gint64>(0, waitedAtShown.load() - waitedAtAvailable.load()) / 1e6;
    const double seconds = (shown.load() - available.load()) / 1e6 - starved;
    std::printf("the home page of 50 sections showed %.2f s after its content, in the program's own time (its main "
                "thread waited %.2f s more for a core)\n", seconds, starved);
    EXPECT_LT(seconds, 2.0) << "the home page waited for its page timer or its asks";
    EXPECT_EQ(script("String(document.querySelectorAll('#categories .card').length)"), "50");
    // The kept labels still come, once the page shows.
    EXPECT_TRUE(spinUntil([&] { return script("String(document.querySelectorAll('.keep').length)") == "50"; }, 10));
}

}  // namespace
