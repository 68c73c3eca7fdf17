// The video players: which URLs play, the movie's own end (and only its own), failures and
// stalls in virtual time, the video-site page screen's Done, the inline players, and the watched
// video's event as the analytics file receives it.

#include <gtest/gtest.h>

#include "appshell/Zelvo_IPadAppDelegate.h"
#include "core/ZVUtilities.h"
#include "engagement/AnalyticsServiceClients.h"
#include "media/YouTubeTestController.h"
#include "media/ZVMoviePlayerView.h"
#include "media/ZVVideoPlayer.h"
#include "media/ZVYoutubePlayerView.h"
#include "networking/ZVDataSource.h"
#include "platform/FileUtil.h"
#include "platform/Log.h"
#include "platform/MainLoop.h"
#include "platform/MoviePlayer.h"
#include "platform/Paths.h"
#include "platform/Url.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Application.h"
#include "platform/ui/MovieView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "support/ProcessState.h"
#include "templates/ZVViewController.h"

namespace {

using platform::Json;
using platform::MovieFinishReason;

// An article screen showing article "9" of its list.
class VideoArticleScreen : public ZVViewController {
public:
    VideoArticleScreen() : ZVViewController("ZVArticleViewController") {}
    ZVScreenKind screenKind() const override { return ZVScreenKind::Article; }
    // Picks the second entry of the list the fixture sets, so code that simply took the first
    // article would report "8" and "Other" instead.
    std::optional<std::string> shownArticleItemId() const override { return "9"; }
};

// A backend that plays until the test says otherwise; it reports progress when asked.
struct HeldBackend : platform::MoviePlayer::Backend {
    // The backend writes through a pointer to a count it does not own, so that count must outlive
    // it.
    explicit HeldBackend(int* stops) : stops(stops) {}
    void start(platform::MoviePlayer& player) override { started = &player; }
    void stop() override { ++*stops; }
    platform::MoviePlayer* started = nullptr;
    int* stops;
};

class VideoPlayersTest : public ::testing::Test {
protected:
    // The order matters: the article gets its list first, then becomes the root of the navigation
    // controller, which the app delegate and the window share. The final drain lets the window
    // settle before a test presents anything. No test hands the article to a player, so its
    // details reach an event through this shared state.
    void SetUp() override {
        zvtest::resetProcessState(loop, home);
        article = std::make_shared<VideoArticleScreen>();
        article->setArticlesDataSource(Json::array({Json{{"item_id", "8"}, {"item_title", "Other"}},
                                                    Json{{"item_id", "9"}, {"item_title", "Harbour"},
                                                         {"category_id", "44"}, {"category_title", "Coast"}}}));
        nav = std::make_shared<platform::NavigationController>(article);
        app().setNavController(nav);
        window = std::make_shared<platform::Window>(platform::Application::shared().screenBounds());
        window->setRootViewController(nav);
        window->makeKeyAndVisible();
        loop->drain();
    }
    // Queued work runs first, while the window and the navigation controller still exist. The app
    // delegate then lets go of the controller, so that it does not carry over into the next test,
    // and the process state goes last.
    void TearDown() override {
        loop->drain();
        window.reset();
        app().setNavController(nullptr);
        zvtest::releaseProcessState();
    }
    static Zelvo_IPadAppDelegate& app() { return ZVUtilities::getAppDelegate(); }
    // Movies play until the test ends them.
    void holdMovies() {
        // The factory keeps a pointer to this fixture and each backend a pointer to its count, so
        // neither may be used after the test ends.
        platform::MoviePlayer::setFactory([this](const std::string&) {
            auto backend = std::make_unique<HeldBackend>(&stops);
            // The player owns the backend; this raw pointer may dangle once the player is gone.
            // The tests use only the size of the list, as the number of movies that reached a
            // backend.
            backends.push_back(backend.get());
            return backend;
        });
    }
    // The request is set before the player is presented and started. Because the loop is drained
    // before returning, a refused movie has already failed and closed by then, so callers must
    // check whether the player is still presented. The returned pointer keeps the player alive for
    // checks after it is dismissed.
    std::shared_ptr<ZVVideoPlayer> presentPlayer(const std::string& url) {
        auto player = std::make_shared<ZVVideoPlayer>();
        player->setWebRequest(platform::UrlRequest::withString(url));
        nav->presentViewController(player, false);
        player->playVideo();
        loop->drain();
        return player;
    }
    // The video events written to the analytics file.
    std::vector<Json> videoEvents() const {
        std::vector<Json> events;
        // A file not yet written reads as empty text, which gives no events rather than an error.
        const std::string text = platform::readFile(ZVAnalyticsClients::logPath()).value_or("");
        for (size_t start = 0; start < text.size();) {
            // Without a final newline, end is npos and the length passed to substr is cut to what
            // remains, so the last line is still read.
            const size_t end = text.find('\n', start);
            // A line that does not parse, is no object or names another event is passed over, so a
            // half-written line does not count until it is complete.
            if (auto line = platform::parseJson(text.substr(start, end - start));
                line && line->is_object() && platform::textForKey(*line, "event") == "ZelvoVideoDisplay")
                events.push_back(line->value("parameters", Json::object()));
            if (end == std::string::npos) break;
            start = end + 1;
        }
        return events;
    }
    // Reads the file anew on each check, for at most 10 seconds. On a timeout it returns what was
    // last read, so callers must check the size themselves; since the wait accepts more than
    // count, their exact comparison also catches extra events already written.
    std::vector<Json> waitForVideoEvents(size_t count) {
        std::vector<Json> events;
        loop->runUntil([&] { return (events = videoEvents()).size() >= count; }, 10);
        return events;
    }

    std::shared_ptr<platform::ManualMainLoop> loop;
    std::unique_ptr<platform::TemporaryHome> home;
    std::shared_ptr<VideoArticleScreen> article;
    std::shared_ptr<platform::NavigationController> nav;
    std::shared_ptr<platform::Window> window;
    std::vector<HeldBackend*> backends;
    int stops = 0;
};

TEST_F(VideoPlayersTest, OnlyWebURLsAndFilesOfTheDocumentsAndCachesPlay) {
    const std::string documents = platform::Paths::documentsDirectory();
    const std::string caches = platform::Paths::cachesDirectory();
    ASSERT_TRUE(platform::createDirectories(documents));
    ASSERT_TRUE(platform::createDirectories(caches));
    // The refused rows each break one rule: no host, a scheme other than web or file, no scheme at
    // all, or a path outside the two directories. Both ".." and its escaped form "%2e%2e" must be
    // resolved before the path is judged. The documents path with "x" added shares the prefix but
    // is a different directory, so a plain prefix match is not enough. The capital HTTPS row shows
    // that the scheme's case does not matter.
    const struct {
        std::string url;
        bool plays;
    } cases[] = {
        {"http://cdn.example.org/clip.mp4", true},
        {"HTTPS://cdn.example.org/a%20b.m4v?x=1", true},
        {"http:///clip.mp4", false},
        {"ftp://cdn.example.org/clip.mp4", false},
        {"javascript:alert(1)", false},
        {"clip.mp4", false},
        {platform::Url::fileUrlWithPath(documents + "/clip.mp4").absoluteString(), true},
        {platform::Url::fileUrlWithPath(caches + "/v/clip.mp4").absoluteString(), true},
        {"file://" + documents + "/../secret.mp4", false},
        {"file://" + documents + "/%2e%2e/secret.mp4", false},
        {"file:///etc/passwd", false},
        {"file://" + documents + "x/clip.mp4", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(ZVIsPlayableVideoURL(c.url), c.plays);
    }
    // A refused file never reaches the backend, and its player closes as after a failure.
    platform::LogCapture log;
    // By the time this returns the player has been presented, has failed and has been dismissed,
    // all within the helper's drain.
    auto refused = presentPlayer("file:///etc/passwd");
    EXPECT_TRUE(platform::MoviePlayer::recordedURLs().empty());
    EXPECT_TRUE(log.contains("movie player error"));
    EXPECT_FALSE(nav->presentedViewController());
}

TEST_F(VideoPlayersTest, TheSameRequestTwiceKeepsTheFirstPlayer) {
    ZVVideoPlayer player;
    player.setWebRequest(platform::UrlRequest::withString("http://cdn.example.org/a.mp4"));
    const auto first = player.moviePlayer();
    // This is a new request object with the same URL, so the player must compare what is asked
    // for, not which object asks. Rebuilding the movie here would restart a video that is already
    // set up.
    player.setWebRequest(platform::UrlRequest::withString("http://cdn.example.org/a.mp4"));
    EXPECT_EQ(player.moviePlayer(), first);
    player.setWebRequest(platform::UrlRequest::withString("http://cdn.example.org/b.mp4"));
    EXPECT_NE(player.moviePlayer(), first);
    EXPECT_EQ(player.moviePlayer()->contentURL(), "http://cdn.example.org/b.mp4");
}

TEST_F(VideoPlayersTest, AFullScreenMovieClosesOnItsEndFailureStallOrDoneAndReportsOnce) {
    holdMovies();
    platform::MoviePlayer::setStallLimit(15);
    // What the player finds it leaves, whatever it showed.
    platform::Application::shared().setStatusBarStyle(platform::StatusBarStyle::BlackOpaque);
    // Set once before the loop and expected in all four events, so reporting must not use it up.
    // The value "default.ZelvoEventArticleTitle" stands for the article's own title: the event
    // carries videoTitle "Harbour" and no ZelvoEventArticleTitle key. A key starting with
    // "custom." passes with its value as given, and a key of neither sort is dropped.
    ZVDataSource::sharedInstance().actionValueParams = Json{{"videoTitle", "default.ZelvoEventArticleTitle"},
                                                            {"custom.channel", "coast"}, {"ignored", "x"}};
    // Each row ends the movie its own way, and all must leave the same state behind. Only the log
    // differs: a stall is told as an error just as a backend failure is, while a normal end and
    // Done are not.
    const struct {
        const char* name;
        std::function<void(ZVVideoPlayer&)> end;
        bool logsError;
    } cases[] = {
        {"played to the end", [](ZVVideoPlayer& p) { p.moviePlayer()->backendEnded(); }, false},
        {"a failure", [](ZVVideoPlayer& p) { p.moviePlayer()->backendFailed(platform::Error("gst", 3)); }, true},
        {"a stall", [this](ZVVideoPlayer&) { loop->advance(15.1); }, true},
        {"Done", [](ZVVideoPlayer& p) { p.doneButton()->sendActionsForControlEvents(platform::ControlEventTouchUpInside); },
         false},
    };
    size_t reported = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        platform::LogCapture log;
        auto player = presentPlayer("http://cdn.example.org/clip.mp4");
        ASSERT_EQ(nav->presentedViewController(), player.get());
        ASSERT_TRUE(player->moviePlayer()->isPlaying());
        // Progress holds the stall limit off.
        loop->advance(10);
        // With a limit of 15, the two waits of 10 add up to 20, yet only 10 have passed since this
        // progress, so the movie still plays. The stall case then adds 15.1, making 25.1 without
        // progress.
        player->moviePlayer()->backendProgressed();
        loop->advance(10);
        ASSERT_TRUE(player->moviePlayer()->isPlaying());

        c.end(*player);
        loop->drain();
        EXPECT_FALSE(nav->presentedViewController());
        EXPECT_FALSE(player->moviePlayer()->isPlaying());
        EXPECT_EQ(log.contains("movie player error"), c.logsError);
        EXPECT_EQ(platform::Application::shared().statusBarStyle(), platform::StatusBarStyle::BlackOpaque);
        // The analytics file is not cleared between cases, so the expected total grows from 1 to 4
        // and the last event belongs to this case. A closing reported twice would push the total
        // past it.
        const auto events = waitForVideoEvents(++reported);
        ASSERT_EQ(events.size(), reported) << "one event per closing";
        const Json& event = events.back();
        EXPECT_EQ(event["ZelvoEventVideoURL"], "http://cdn.example.org/clip.mp4");
        EXPECT_EQ(event["ZelvoEventArticleId"], "9");
        EXPECT_EQ(event["ZelvoEventCategoryId"], "44");
        EXPECT_EQ(event["videoTitle"], "Harbour");
        EXPECT_FALSE(event.contains("ZelvoEventArticleTitle"));
        EXPECT_EQ(event["custom.channel"], "coast");
        EXPECT_FALSE(event.contains("ignored"));
        EXPECT_TRUE(event.contains("ZelvoEventStartTime"));
    }
}

TEST_F(VideoPlayersTest, AnInlineMoviePlaysOnWhenAnotherMovieEnds) {
    holdMovies();
    int removed = 0;
    auto inlinePlayer = ZVMoviePlayerView::create({10, 20, 320, 180}, "http://tv.example.org/live.m3u8");
    inlinePlayer->removeHandler = [&removed] { ++removed; };
    auto other = ZVMoviePlayerView::create({0, 0, 10, 10}, "http://tv.example.org/other.mp4");
    auto full = presentPlayer("http://cdn.example.org/clip.mp4");
    // One backend for each of the three movies: the inline views start theirs without any call to
    // play.
    ASSERT_EQ(backends.size(), 3u);
    EXPECT_EQ(inlinePlayer->moviePlayerController()->controlStyle, platform::MovieControlStyle::Embedded);
    auto* view = dynamic_cast<platform::MovieView*>(inlinePlayer->subviews().front().get());
    ASSERT_TRUE(view);
    EXPECT_EQ(view->player(), inlinePlayer->moviePlayerController());
    // The movie fills its container, so it has the container's size but starts at 0,0 rather than
    // at 10,20.
    EXPECT_EQ(view->frame(), (platform::Rect{0, 0, 320, 180}));

    // One neighbour ends normally and the other fails, since either kind of finish could wrongly
    // reach a player that listens to every movie instead of its own.
    full->moviePlayer()->backendEnded();
    other->moviePlayerController()->backendFailed(platform::Error("gst", 1));
    loop->drain();
    EXPECT_EQ(removed, 0);
    EXPECT_TRUE(inlinePlayer->moviePlayerController()->isPlaying());

    // The owner is told within this call, with no drain in between. The explicit removal that
    // follows must find the work done and not call the handler again.
    inlinePlayer->moviePlayerController()->backendEnded();
    EXPECT_EQ(removed, 1);
    inlinePlayer->removeMoviePlayer();
    EXPECT_EQ(removed, 1) << "the owner hears once";

    // A movie from outside the documents and caches never starts; its owner still hears.
    int refused = 0;
    // The handler can only be set once create has returned, so the refusal has to wait for a later
    // turn of the loop; told inside create, it would reach nobody.
    auto local = ZVMoviePlayerView::create({0, 0, 10, 10}, "file:///etc/passwd");
    local->removeHandler = [&refused] { ++refused; };
    loop->drain();
    EXPECT_EQ(refused, 1);
    EXPECT_EQ(backends.size(), 3u);
}

TEST_F(VideoPlayersTest, DoneOnTheVideoPageReportsTheArticleAndRestoresTheStatusBar) {
    auto page = std::make_shared<YouTubeTestController>();
    int dismissed = 0;
    // The page tells its owner through this handler, which must be set before the button is
    // pressed to be heard.
    page->didDismissYouTubePlayer = [&dismissed](YouTubeTestController&) { ++dismissed; };
    page->loadViewWithURL(platform::Url("http://video.example.org/embed/abc"));
    EXPECT_EQ(page->videoUrl(), "http://video.example.org/embed/abc");
    EXPECT_EQ(page->view().frame().origin.y, 20);
    ASSERT_TRUE(page->youTubeView());
    EXPECT_EQ(page->youTubeView()->request().url.absoluteString(), "http://video.example.org/embed/abc");
    nav->presentViewController(page, false);
    loop->drain();
    // Hidden while the page covers the window.
    EXPECT_TRUE(platform::Application::shared().isStatusBarHidden());

    // This button acts on touch down, whereas the movie player's Done is pressed with touch up
    // inside.
    page->dismissButton()->sendActionsForControlEvents(platform::ControlEventTouchDown);
    EXPECT_EQ(dismissed, 0) << "told on the next turn";
    loop->drain();
    EXPECT_EQ(dismissed, 1);
    EXPECT_FALSE(platform::Application::shared().isStatusBarHidden());
    EXPECT_FALSE(nav->presentedViewController());
    const auto events = waitForVideoEvents(1);
    // The page was given only a URL, so the article and category ids come from the article screen
    // beneath it.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]["ZelvoEventArticleId"], "9");
    EXPECT_EQ(events[0]["ZelvoEventCategoryId"], "44");
    EXPECT_EQ(events[0]["ZelvoEventVideoURL"], "http://video.example.org/embed/abc");

    // A page that is no web page loads nothing.
    auto other = std::make_shared<YouTubeTestController>();
    // The web view is still created for a refused address; only its request stays empty, so
    // callers may use the view without a null check.
    other->loadViewWithURL(platform::Url("file:///etc/passwd"));
    EXPECT_TRUE(other->youTubeView()->request().url.absoluteString().empty());
}

TEST_F(VideoPlayersTest, TheInlineVideoSitePlayerFadesInAndOutBeforeItsOwnerHears) {
    platform::View parent(platform::Rect{0, 0, 768, 1024});
    auto player = std::make_shared<ZVYoutubePlayerView>(platform::Rect{10, 20, 300, 200});
    player->setShouldEnableWebViewBounce(false);
    player->setYoutubeURL("http://video.example.org/embed/xyz");
    int told = 0;
    player->closeHandler = [&told](ZVYoutubePlayerView&) { ++told; };
    // From here the records hold this player's fades alone: one after it opens, which is why the
    // closing fade is later read from the back.
    platform::Animations::clearRecords();
    player->playYoutubeVideoInView(parent);
    EXPECT_EQ(player->superview(), &parent);
    EXPECT_EQ(player->youtubeVideoWebView()->request().url.absoluteString(), "http://video.example.org/embed/xyz");
    ASSERT_EQ(platform::Animations::records().size(), 1u);
    EXPECT_EQ(platform::Animations::records()[0].name, "Animate");
    EXPECT_EQ(platform::Animations::records()[0].duration, 0.7);
    EXPECT_NE(player->getYoutubeVideoString().find("src=\"http://video.example.org/embed/xyz\""), std::string::npos);

    player->youtubeVideoCloseButton()->sendActionsForControlEvents(platform::ControlEventTouchUpInside);
    EXPECT_EQ(told, 0) << "the fade runs first";
    EXPECT_EQ(platform::Animations::records().back().duration, 0.7);
    // The end of the fade removes the player from its parent, drops the web view and tells the
    // owner. The test's own pointer keeps the player alive for the checks that follow.
    loop->drain();
    EXPECT_EQ(told, 1);
    EXPECT_FALSE(player->superview());
    EXPECT_FALSE(player->youtubeVideoWebView());
}

}  // namespace
