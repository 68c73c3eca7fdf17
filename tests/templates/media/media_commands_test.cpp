// The media commands of pages, sent as bridge URLs: the gallery a page asks for (its entries,
// local copies, settings), the video site's links down to the player they would open, embedded
// players, going back after a video and the video event.

#include "templates/commands/commands_fixture.h"

#include "core/ZVCache.h"
#include "core/ZVLocalizedString.h"
#include "documents/ZLDocumentManager.h"
#include "engagement/AnalyticsServiceClients.h"
#include "engagement/InAppBrowserController.h"
#include "media/ALThumbsViewController.h"
#include "media/MediaBridgeHandlers.h"
#include "media/YouTubeTestController.h"
#include "media/ZVMoviePlayerView.h"
#include "media/ZVVideoPlayer.h"
#include "media/ZVYoutubePlayerView.h"
#include "platform/MoviePlayer.h"
#include "platform/ui/Window.h"
#include "media/ZVVideoSiteParser.h"
#include "networking/ZVDataSource.h"
#include "platform/Bundle.h"
#include "templates/ZVGestureHost.h"
#include "platform/DispatchQueue.h"
#include "platform/FileUtil.h"

#include <httplib.h>

#include <filesystem>
#include <thread>

namespace {

using platform::Json;
using platform::UrlRequest;

// A parser of the video site whose answers a test sets.
class ScriptedParser : public ZVVideoSiteParser {
public:
    // Ids are read by the real local parser, so links are told apart by its rules; just the
    // thumbnail and the streams are scripted.
    std::optional<std::string> videoIdForURL(const std::string& url) const override {
        return ZVLocalVideoSiteParser().videoIdForURL(url);
    }
    // The question is recorded at once, but the answer is posted to the main loop and reaches the
    // caller when the test drains it. thumbnailError is read when the posted task runs, not when
    // the question is asked, and the task holds a plain this, so the parser must outlive it.
    void thumbnailForWatchURL(const std::string& watchURL, int sizeCode, ThumbnailCompletion completion) override {
        asked.push_back("thumbnail " + watchURL + " " + std::to_string(sizeCode));
        platform::MainLoop::main().post([this, completion] { completion(thumbnailError); });
    }
    // Answers the way thumbnailForWatchURL does. Both write to the same list, so asked also shows
    // the order in which the two questions came.
    void h264StreamsForWatchURL(const std::string& watchURL, StreamsCompletion completion) override {
        asked.push_back("streams " + watchURL);
        platform::MainLoop::main().post([this, completion] { completion(streams); });
    }
    // No value means that the thumbnail succeeded.
    std::optional<platform::Error> thumbnailError;
    // Maps the name of a quality to the address of its stream. An empty object means that the site
    // offers no stream.
    Json streams = Json::object();
    std::vector<std::string> asked;
};

// The screen under test. Its override counts the calls of videoLoaded and does not pass them on to
// the base class, so a test can tell whether a video was reported as loaded.
class MediaScreen : public CommandScreen {
public:
    using CommandScreen::CommandScreen;
    void videoLoaded() override { ++videoLoadedCalls; }
    int videoLoadedCalls = 0;
};

class MediaCommandsTest : public CommandsTest {
protected:
    // The base fixture goes first, because nav and loop, used below, are not set up here. The
    // bundle's host setting is cleared before a link is sent, since the addresses of the video
    // site are built from it.
    void SetUp() override {
        CommandsTest::SetUp();
        installMediaBridgeHandlers();
        // The video site's addresses below are those of its default host, whatever the bundle's
        // Info.plist names (it points at the sample server).
        platform::Bundle::main().setInfoValue("videoSiteHost", nullptr);
        // Players are presented over the window's navigation.
        window = std::make_shared<platform::Window>(platform::Rect(0, 0, 768, 1024));
        // The screen sits in nav and nav in the window, so a player presented by a command is
        // found through nav->presentedViewController().
        window->setRootViewController(nav);
        window->makeKeyAndVisible();
        media = std::make_shared<MediaScreen>("MediaScreen", "http://127.0.0.1:8089/6.0/categories/777");
        nav->pushViewController(media, false);
        // The result is dropped: the view is asked for before the screen's page is used on the
        // next line.
        media->view();
        media->page->setDelegate(media.get());
        // The page is loaded and the loop drained here, so that no task of this first load is
        // still waiting when a test sends its command.
        media->page->loadHTMLString("<html><body>page</body></html>", platform::Url());
        loop->drain();
    }
    // The page holds the screen as a raw delegate pointer, so it is cleared first, while the
    // screen still exists. The probe server must be stopped before the fixture goes: destroying a
    // std::thread that is still joinable ends the whole program.
    void TearDown() override {
        media->page->setDelegate(nullptr);
        stopServer();
        window.reset();
        CommandsTest::TearDown();
    }
    // Acts like a tap on a link in the page. The result says whether the page may load the address
    // itself, so the tests expect false for a link that the app handles.
    bool sendMedia(const std::string& url) {
        return media->page->simulatePageLoad(url, platform::NavigationType::LinkClicked);
    }
    // The video site's server: something answers the reachability probe.
    void serveProbe() {
        // Binding comes before the thread starts, so the port is already known when the probe
        // address is built. The system picks a free port, which keeps the test from clashing with
        // another server on the machine.
        server = std::make_unique<httplib::Server>();
        server->Get("/probe", [](const httplib::Request&, httplib::Response& res) { res.set_content("ok", "text/plain"); });
        const int port = server->bind_to_any_port("127.0.0.1");
        // listen_after_bind blocks until stop() is called, hence the thread of its own.
        serving = std::thread([this] { server->listen_after_bind(); });
        ZVDataSource::sharedInstance().setReachabilityProbeURL("http://127.0.0.1:" + std::to_string(port) + "/probe");
    }
    // Does nothing when no server was started, so TearDown can call it after any test. The order
    // matters: stop() makes the listening call return, join() waits for it, and only then may the
    // server be destroyed, because the thread still uses it until then.
    void stopServer() {
        if (!server) return;
        server->stop();
        serving.join();
        server.reset();
    }
    // The setting lives in the main bundle and is shared by the process, so a test that depends on
    // it sets it before sending its link.
    static void playInWebView(bool on) { platform::Bundle::main().setInfoValue("playYoutubeInWebView", on); }
    // Joins title and message with " / ", the same form in which the tests below write the alerts
    // they expect.
    std::vector<std::string> alertTexts() const {
        std::vector<std::string> texts;
        for (const auto& alert : platform::AlertView::visibleAlerts())
            texts.push_back(alert->title() + " / " + alert->message());
        return texts;
    }
    // The screen keeps a weak pointer to its gallery, so this is null when none was made or when
    // the gallery is already gone.
    std::shared_ptr<ALThumbsViewController> gallery() const { return media->galleryController.lock(); }
    // Needs a living gallery. The shared pointer made here ends with the call, so the reference
    // stays good only while something else, such as the navigation stack, holds the gallery.
    const Json& records() const { return gallery()->imagePathArray; }

    std::shared_ptr<platform::Window> window;
    std::shared_ptr<MediaScreen> media;
    // Null unless a test calls serveProbe().
    std::unique_ptr<httplib::Server> server;
    std::thread serving;
};

// ---- the gallery ----------------------------------------------------------------------------------

TEST_F(MediaCommandsTest, TheListIsReadInPairsWithTheirCaptionsAndStartIndex) {
    // The second address holds an escaped space, and the record must give it back with its "%20"
    // still in place.
    const std::string A = "http://img.example.org/a.jpg", B = "http://img.example.org/b%20c.jpg";
    const struct {
        const char* name;
        // "%23%23" is the escaped "##" that separates the items, which alternate between an
        // address and its size. So A##320*240##B##640*480 is four items and gives two photos,
        // while A##320*240##B leaves B without a size and gives one.
        std::string query;
        std::vector<std::string> paths;
        // No value means that the record has no caption. The captions are split at commas between
        // the two unescapings: "Sea%252C%20sky" first becomes "Sea%2C sky", which holds no comma
        // to split at, and then "Sea, sky".
        std::vector<std::optional<std::string>> captions;
        // Counted from zero. With two photos index=1 is the second one; with a single photo the
        // same index is out of range and becomes 0.
        int centre;
    } cases[] = {
        {"two pairs", "list=" + A + "%23%23320*240%23%23" + B + "%23%23640*480&captions=One,Two&index=1",
         {A, B}, {"One", "Two"}, 1},
        {"an unpaired last item is ignored", "list=" + A + "%23%23320*240%23%23" + B, {A}, {std::nullopt}, 0},
        {"one item gives no photo", "list=" + A, {}, {}, 0},
        {"no list", "title=Empty", {}, {}, 0},
        {"empty items are dropped", "list=%23%23" + A + "%23%23%23%23320*240%23%23", {A}, {std::nullopt}, 0},
        {"index -1 starts at the first", "list=" + A + "%23%231*1%23%23" + B + "%23%231*1&index=-1", {A, B},
         {std::nullopt, std::nullopt}, 0},
        {"index past the end starts at the first", "list=" + A + "%23%231*1&index=1", {A}, {std::nullopt}, 0},
        {"captions are unescaped twice", "list=" + A + "%23%231*1&captions=Sea%252C%20sky", {A}, {"Sea, sky"}, 0},
        // "#" inside a value is escaped before the query is read, so the value is read whole.
        {"a raw # inside a value", "list=" + A + "%23%231*1&captions=No.#1", {A}, {"No.#1"}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each page command comes from the page on screen.
        nav->popToViewController(media.get(), false);
        // Forgets the gallery of the previous case. Otherwise gallery() could return the old one
        // and hide that the new command made none.
        media->galleryController.reset();
        EXPECT_FALSE(sendMedia("http://appsurl/imageviewer?" + c.query));
        ASSERT_TRUE(gallery());
        EXPECT_EQ(nav->topViewController(), gallery().get()) << "the gallery is pushed";
        // Without a complete pair the record list stays JSON null and does not become an empty
        // array, so code that reads it has to allow for null.
        if (c.paths.empty()) {
            EXPECT_TRUE(records().is_null());
        } else {
            // An assertion and not an expectation, because the loop below indexes the records by
            // the number of expected paths.
            ASSERT_EQ(records().size(), c.paths.size());
            for (size_t i = 0; i < c.paths.size(); ++i) {
                EXPECT_EQ(records()[i]["FilePath"], c.paths[i]);
                EXPECT_EQ(platform::stringForKey(records()[i], "FileCaption"), c.captions[i]);
            }
        }
        // Checked twice: first the index as the command set it, then, once the view has been asked
        // for, the photo at which the gallery really stands.
        EXPECT_EQ(gallery()->centerIndex, c.centre);
        gallery()->view();
        EXPECT_EQ(gallery()->centerPhotoIndex(), c.centre) << "the gallery opens on that photo";
        if (c.paths.empty()) {
            EXPECT_EQ(gallery()->statusText(), "This photo set contains no photos.");
        }
        // This flag makes the screen drop gallery requests while it is set, so it has to be down
        // again after each gallery or the next one would never open.
        EXPECT_FALSE(media->isControllerCreated);
    }
}

// One request sets nearly every option and a second leaves them out, which shows both the effect
// of each key and its default.
TEST_F(MediaCommandsTest, TheGallerySettingsFollowThePage) {
    sendMedia("http://appsurl/imageviewer?list=http://h.example/a.jpg%23%23320*240&title=Harbour%20days"
              "&defaultShowCaption=false&displayTopToolbar=false&enableShare=true&x=12&arrow=left"
              "&disableZoom=true&enablePinterest=true&contextJson=%7B%22a%22%3A1%7D");
    ASSERT_TRUE(gallery());
    const ALThumbsViewController& g = *gallery();
    // The key's presence counts, not its value.
    EXPECT_EQ(records()[0]["showCaptionByDefault"], true);
    EXPECT_EQ(records()[0]["FileSize"], "320*240");
    EXPECT_EQ(records()[0]["HttpUrl"], "http://h.example/a.jpg");
    EXPECT_EQ(g.albumbTitle, "Harbour days");
    EXPECT_FALSE(g.needToShowTopToolbar);
    EXPECT_TRUE(g.needToShowBottomToolbar);
    EXPECT_TRUE(g.needToShowShare);
    // x and arrow come from the request, the latter stored as arrowDirection. The other three were
    // not sent and show the defaults, which are kept as text: "1024-50" is not worked out to 974.
    EXPECT_EQ(g.shareDict, (Json{{"x", "12"}, {"y", "1024-50"}, {"xLand", "1020"}, {"yLand", "768-50"}, {"arrowDirection", "left"}}));
    EXPECT_TRUE(g.disableZoom);
    EXPECT_TRUE(g.isPinterestEnabled);
    EXPECT_EQ(g.contextJson, "{\"a\":1}");

    nav->popToViewController(media.get(), false);
    // The value counts for disableZoom: "true" turned it on above, while "yes" leaves it off.
    // Without enableShare there is no share dictionary at all, and without defaultShowCaption the
    // captions start hidden.
    sendMedia("http://appsurl/imageviewer?list=http://h.example/a.jpg%23%23320*240&disableZoom=yes");
    EXPECT_EQ(records()[0]["showCaptionByDefault"], false);
    EXPECT_TRUE(gallery()->needToShowTopToolbar);
    EXPECT_FALSE(gallery()->needToShowShare);
    EXPECT_TRUE(gallery()->shareDict.is_null());
    EXPECT_FALSE(gallery()->disableZoom);
}

TEST_F(MediaCommandsTest, ALocalCopyOfAPictureIsPreferredAndNamesStayInsideTheDocumentFolder) {
    const std::string cached = "http://img.example.org/cached.png";
    const std::string stored = "http://img.example.org/docs/stored.jpg";
    // Escaped twice: the list's own unescaping leaves "%2F" in the last component.
    const std::string sneaky = "http://img.example.org/docs/..%252F..%252Fsecret.jpg";
    // The cache itself names the place where it would look for this picture, so the test needs no
    // knowledge of how the names of cached files are built.
    const auto cachePath = ZVCache::sharedCache().getLocalPathOfImage(cached, 1);
    ASSERT_TRUE(cachePath);
    // The folder may not exist yet in a fresh test environment, and the write below needs it.
    std::filesystem::create_directories(std::filesystem::path(*cachePath).parent_path());
    ASSERT_TRUE(platform::writeFileAtomically(*cachePath, "png bytes"));
    const auto storedPath = ZLDocumentManager().getFilePathFor(stored, std::string("stored.jpg"));
    ASSERT_TRUE(storedPath);
    std::filesystem::create_directories(std::filesystem::path(*storedPath).parent_path());
    // The bytes are no real picture. They need not be, since the test compares addresses and does
    // not show the images.
    ASSERT_TRUE(platform::writeFileAtomically(*storedPath, "jpeg bytes"));

    // The order in the list fixes the records: 0 is in the cache, 1 is in the document folder and
    // 2 has a last component that unescapes to a path.
    sendMedia("http://appsurl/imageviewer?list=" + cached + "%23%231*1%23%23" + stored + "%23%231*1%23%23" + sneaky +
              "%23%231*1");
    ASSERT_EQ(records().size(), 3u);
    // A local copy is given as a file address and percent-encoded, so the expected text is encoded
    // in the same way; a space in the folder's path would otherwise make the two differ.
    EXPECT_EQ(records()[0]["FilePath"], platform::addingPercentEncoding("file://" + *cachePath, platform::CharacterSet::urlAllowed()));
    EXPECT_EQ(records()[1]["FilePath"], platform::addingPercentEncoding("file://" + *storedPath, platform::CharacterSet::urlAllowed()));
    // The last component unescapes to a path, which is no file name: the web address stays.
    EXPECT_EQ(records()[2]["FilePath"], "http://img.example.org/docs/..%252F..%252Fsecret.jpg");
    // The web address is kept next to the local one, so the record still knows where the picture
    // came from.
    EXPECT_EQ(records()[0]["HttpUrl"], cached);
}

TEST_F(MediaCommandsTest, AGalleryRequestWhileAnotherScreenIsMadeIsDropped) {
    // Set by hand to put the screen in the state of already making another one. The command is
    // still taken from the page, hence the false below, but nothing is pushed.
    media->isControllerCreated = true;
    platform::LogCapture log;
    EXPECT_FALSE(sendMedia("http://appsurl/imageviewer?list=http://h.example/a.jpg%23%231*1"));
    EXPECT_FALSE(gallery());
    EXPECT_EQ(nav->topViewController(), media.get());
}

// ---- videos ---------------------------------------------------------------------------------------

TEST_F(MediaCommandsTest, VideoIdsOfRequestsAndOfEmbedLinks) {
    const struct {
        const char* url;
        // The two readers differ on embed links. For embed/xyz9?link=page the request gives "xyz9"
        // while the text gives "xyz9?link=page", query included. Without a query the request gives
        // no id, and for a bare embed/ the text gives an empty string and not a missing value.
        std::optional<std::string> ofRequest, ofText;
    } cases[] = {
        {"http://www.youtube.com/watch?v=abc123&t=10", "abc123", "abc123"},
        {"http://www.youtube.com/watch?v=abc123", "abc123", "abc123"},
        {"http://www.youtube.com/embed/xyz9?link=page", "xyz9", "xyz9?link=page"},
        {"http://www.youtube.com/embed/xyz9", std::nullopt, "xyz9"},
        {"http://www.youtube.com/embed/", std::nullopt, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(ZVViewController::getYoutubeIDForRequest(UrlRequest(platform::Url(c.url))), c.ofRequest);
        EXPECT_EQ(ZVViewController::getYouTubeVideoIdFromYoutubeURLString(c.url), c.ofText);
    }
    // A missing request is accepted and has no id.
    EXPECT_EQ(ZVViewController::getYoutubeIDForRequest(std::nullopt), std::nullopt);
}

TEST_F(MediaCommandsTest, TheLocalParserReadsOnlyPlainIdsAndAddressesCarryThemAsOneSegment) {
    const ZVLocalVideoSiteParser parser;
    EXPECT_EQ(parser.videoIdForURL("https://www.youtube.com/watch?v=dQw4w9WgXcQ&list=x"), "dQw4w9WgXcQ");
    EXPECT_EQ(parser.videoIdForURL("https://youtu.be/dQw4w9WgXcQ"), "dQw4w9WgXcQ");
    EXPECT_EQ(parser.videoIdForURL("https://www.youtube.com/embed/dQw4w9WgXcQ"), "dQw4w9WgXcQ");
    // The value unescapes to "a/../b", which is not a plain id, so the parser gives none instead
    // of a shortened one.
    EXPECT_EQ(parser.videoIdForURL("https://www.youtube.com/watch?v=a%2F..%2Fb"), std::nullopt);
    EXPECT_EQ(parser.videoIdForURL("https://www.youtube.com/channel/news"), std::nullopt);
    platform::Bundle::main().setInfoValue("videoSiteHost", nullptr);
    // Characters that would end a path segment are escaped: "/" becomes %2F, "?" becomes %3F and
    // "#" becomes %23. The whole id therefore stays one segment of the address.
    EXPECT_EQ(ZVVideoEmbedAddress("a/../b?c#d"), "http://www.youtube.com/embed/a%2F..%2Fb%3Fc%23d");
    EXPECT_EQ(ZVVideoWatchAddress("id 1"), "http://www.youtube.com/watch?v=id%201");
    const struct {
        // A host name, with or without a port, is taken as it stands. A setting with a path, an
        // empty or six-digit port, or no host before the colon is ignored as a whole, and the
        // default host is used.
        const char* setting;
        const char* watch;
    } hosts[] = {
        {"video.example.org", "http://video.example.org/watch?v=x"},
        {"127.0.0.1:8089", "http://127.0.0.1:8089/watch?v=x"},
        {"evil.example/path?", "http://www.youtube.com/watch?v=x"},
        {"evil.example:80/x", "http://www.youtube.com/watch?v=x"},
        {"evil.example:", "http://www.youtube.com/watch?v=x"},
        {"evil.example:123456", "http://www.youtube.com/watch?v=x"},
        {":80", "http://www.youtube.com/watch?v=x"},
    };
    for (const auto& h : hosts) {
        // The last setting stays in the bundle after the loop; SetUp clears it before the next
        // test of this fixture.
        platform::Bundle::main().setInfoValue("videoSiteHost", h.setting);
        EXPECT_EQ(ZVVideoWatchAddress("x"), h.watch) << h.setting;
    }
}

// A link passes several decisions in turn: web view or native, connection, thumbnail, then the
// choice of a stream. Each case stops at a different one. A native player is either presented or,
// while a redirect is under way, parked as the redirect controller.
TEST_F(MediaCommandsTest, EachVideoSiteDecisionEndsInItsAlertOrItsPlayer) {
    serveProbe();
    auto parser = std::make_shared<ScriptedParser>();
    ZVVideoSiteParser::setSharedForTesting(parser);
    const std::string link = "http://www.youtube.com/watch?v=abc123";
    const struct {
        const char* name;
        // webView picks the embed page over the native player, appReachable is the app's own view
        // of its connection, and parks marks a redirect as still running.
        bool webView, appReachable, parks;
        // The name of the quality decides, not just the presence of a stream: "hd1080" alone ends
        // in the alert about the format, and of "small" and "medium" the medium one is played.
        Json streams;
        std::optional<platform::Error> thumbnailError;
        // An empty text expects neither an alert nor a log line.
        std::string expected;  // a log fragment, "alert:<title> / <message>", or the player's URL shown
                               // ("player:") or parked ("parked:")
    } cases[] = {
        {"in a web view: the embed page", true, true, false, Json::object(), std::nullopt,
         "video page http://www.youtube.com/embed/abc123"},
        {"native without a connection", false, false, false, Json::object(), std::nullopt,
         "alert:" + ZVLocalizedString("ConnectionErrorTitle") + " / " + ZVLocalizedString("ConnectionErrorMsg")},
        {"native without a known quality", false, true, false, Json{{"hd1080", "x"}}, std::nullopt,
         "alert:" + ZVLocalizedString("Error") + " / " + ZVLocalizedString("VideoCantDisplayFormatUnsupported")},
        {"native with a stream", false, true, false, Json{{"small", "http://s/1"}, {"medium", "http://s/2"}}, std::nullopt,
         "player:http://s/2"},
        {"native while a redirect parks", false, true, true, Json{{"live", "http://s/3"}}, std::nullopt,
         "parked:http://s/3"},
        {"a thumbnail error stops it quietly", false, true, false, Json{{"hd720", "http://s/4"}},
         platform::Error("video", 1), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Alerts stay visible until they are reset, and each case compares the whole list.
        platform::AlertView::resetForTesting();
        playInWebView(c.webView);
        app().setIsReachable(c.appReachable);
        app().setIsAppsUrlFinishRedirect(c.parks);
        parser->streams = c.streams;
        parser->thumbnailError = c.thumbnailError;
        parser->asked.clear();
        media->videoLoadedCalls = 0;
        // Made before the link is sent, so that it catches what the command logs.
        platform::LogCapture log;
        EXPECT_FALSE(sendMedia(link));
        // Runs the answers that the parser posted. A presented movie also reaches its end in here
        // and closes its player.
        loop->drain();
        // Looks for a parked player; the result is null when the redirect controller is missing or
        // is some other screen.
        const auto shownPlayer = [&] { return dynamic_cast<ZVVideoPlayer*>(app().redirectController().get()); };
        if (c.expected.rfind("alert:", 0) == 0) {
            // Six characters is the length of "alert:"; the two prefixes below have seven.
            EXPECT_EQ(alertTexts(), std::vector<std::string>{c.expected.substr(6)});
        } else if (c.expected.rfind("player:", 0) == 0) {
            // Presented and played; the movie has ended by now and closed it.
            ASSERT_FALSE(platform::MoviePlayer::recordedURLs().empty());
            // Compares the latest address, as the list may also hold those of earlier cases.
            EXPECT_EQ(platform::MoviePlayer::recordedURLs().back(), c.expected.substr(7));
            EXPECT_FALSE(nav->presentedViewController());
        } else if (c.expected.rfind("parked:", 0) == 0) {
            ZVVideoPlayer* player = shownPlayer();
            ASSERT_TRUE(player);
            EXPECT_EQ(player->moviePlayer()->contentURL(), c.expected.substr(7));
            // Lets go of the parked player, so the next case does not find it and take it for its
            // own.
            app().setRedirectController(nullptr);
            if (nav->presentedViewController()) nav->dismissViewController(false);
            loop->drain();
        } else {
            EXPECT_TRUE(alertTexts().empty());
            if (!c.expected.empty()) {
                EXPECT_TRUE(log.contains(c.expected)) << c.expected;
            }
        }
        if (c.webView) {
            auto* page = dynamic_cast<YouTubeTestController*>(nav->presentedViewController());
            ASSERT_TRUE(page);
            EXPECT_EQ(page->videoUrl(), "http://www.youtube.com/embed/abc123");
            EXPECT_EQ(page->modalTransitionStyle(), platform::ModalTransitionStyle::CrossDissolve);
            // Closes the page as its Done button does. The loop must then run before the screen
            // has dropped its pointer to the page.
            page->cancel();
            loop->drain();
            EXPECT_FALSE(media->youTubeController) << "Done tells the screen";
        }
        // The counter is reset for each case. Only the parked player reports the video as loaded
        // to the screen during the command.
        EXPECT_EQ(media->videoLoadedCalls, c.parks ? 1 : 0);
        // The thumbnail is asked for before the streams, which is why its error can stop the video
        // without an alert or a player.
        if (!c.webView && c.appReachable) {
            ASSERT_FALSE(parser->asked.empty());
            EXPECT_EQ(parser->asked.front(), "thumbnail http://www.youtube.com/watch?v=abc123 2");
        }
    }
    app().setIsAppsUrlFinishRedirect(false);
    EXPECT_EQ(media->videoUrl, "http://www.youtube.com/watch?v=abc123");
    EXPECT_FALSE(media->startVideoTime().empty());
}

TEST_F(MediaCommandsTest, WithoutTheVideoSitesServerTheVideoIsNotPlayed) {
    // Nothing is expected to listen on port 1 of the local machine, so the probe fails at once.
    // The loop is not drained before the check: the alert is already up when the command returns.
    ZVDataSource::sharedInstance().setReachabilityProbeURL("http://127.0.0.1:1/");
    EXPECT_FALSE(sendMedia("http://www.youtube.com/watch?v=abc123"));
    EXPECT_EQ(alertTexts(), std::vector<std::string>{ZVLocalizedString("ConnectionErrorTitle") + " / " +
                                                     ZVLocalizedString("VideoCantDisplayServerNotReachable")});
}

TEST_F(MediaCommandsTest, TheLocalParsersNativePathEndsWithTheUnsupportedFormat) {
    // The site must be reachable here, or the alert about the server would come first and hide the
    // one about the format.
    serveProbe();
    playInWebView(false);
    EXPECT_FALSE(sendMedia("http://www.youtube.com/embed/abc123"));
    loop->drain();
    EXPECT_EQ(alertTexts(), std::vector<std::string>{ZVLocalizedString("Error") + " / " +
                                                     ZVLocalizedString("VideoCantDisplayFormatUnsupported")});
}

// The parser finds no id in a channel address, so no player is tried and the link itself is
// opened, unchanged, on the navigation stack.
TEST_F(MediaCommandsTest, ASiteLinkWithoutAVideoOpensInTheInAppBrowser) {
    serveProbe();
    playInWebView(false);
    EXPECT_FALSE(sendMedia("http://www.youtube.com/channel/news"));
    loop->drain();
    auto* browser = dynamic_cast<InAppBrowserController*>(nav->topViewController());
    ASSERT_TRUE(browser);
    EXPECT_EQ(browser->inAppBrowserOrientation, 30);
    EXPECT_EQ(browser->webRequest()->url.absoluteString(), "http://www.youtube.com/channel/news");
}

TEST_F(MediaCommandsTest, AVideoFileLinkPresentsTheFullScreenPlayerOrParksIt) {
    for (const bool parked : {false, true}) {
        SCOPED_TRACE(parked ? "parked" : "presented");
        app().setIsAppsUrlFinishRedirect(parked);
        EXPECT_FALSE(sendMedia("http://cdn.example.org/clip.mp4"));
        // The same link ends in one of two places: the redirect controller while a redirect is
        // running, otherwise presented over the navigation.
        auto* player = parked ? dynamic_cast<ZVVideoPlayer*>(app().redirectController().get())
                              : dynamic_cast<ZVVideoPlayer*>(nav->presentedViewController());
        ASSERT_TRUE(player);
        EXPECT_EQ(player->moviePlayer()->contentURL(), "http://cdn.example.org/clip.mp4");
        EXPECT_EQ(player->modalTransitionStyle(), platform::ModalTransitionStyle::CrossDissolve);
        EXPECT_EQ(player->moviePlayer()->isPlaying(), !parked) << "a parked player plays when it is shown";
        EXPECT_FALSE(media->videoPlayer) << "the screen lets go of it";
        if (!parked) {
            // The movie's end closes the player.
            loop->drain();
            EXPECT_FALSE(nav->presentedViewController());
        }
        app().setRedirectController(nullptr);
    }
    app().setIsAppsUrlFinishRedirect(false);
    // Two passes but one entry: the presented movie was played, while the parked one had not
    // started when it was dropped.
    EXPECT_EQ(platform::MoviePlayer::recordedURLs(), std::vector<std::string>{"http://cdn.example.org/clip.mp4"});
}

TEST_F(MediaCommandsTest, EmbeddedPlayersSitAtThePagesFrameUntilClosed) {
    const struct {
        // The address arrives escaped inside the command, and a watch link is turned into the
        // embed form: watch?v=q1 becomes embed/q1. A frame at 0,0 of size 1 by 1 is still
        // accepted, while a width of 0, a left edge of -1 or an empty address is refused.
        const char* url;
        const char* embedded;  // nullptr: nothing embedded
    } cases[] = {
        {"http://appsurl/video?videoURL=http%3A%2F%2Fwww.youtube.com%2Fembed%2Fxyz9&videoLeft=10&videoTop=20&videoWidth=300&videoHeight=200",
         "http://www.youtube.com/embed/xyz9"},
        {"http://appsurl/video?videoURL=http%3A%2F%2Fwww.youtube.com%2Fwatch%3Fv%3Dq1&videoLeft=0&videoTop=0&videoWidth=1&videoHeight=1",
         "http://www.youtube.com/embed/q1"},
        {"http://appsurl/video?videoURL=http%3A%2F%2Fwww.youtube.com%2Fembed%2Fxyz9&videoLeft=10&videoTop=20&videoWidth=0&videoHeight=200",
         nullptr},
        {"http://appsurl/video?videoURL=http%3A%2F%2Fwww.youtube.com%2Fembed%2Fxyz9&videoLeft=-1&videoTop=20&videoWidth=5&videoHeight=5",
         nullptr},
        {"http://appsurl/video?videoURL=&videoLeft=1&videoTop=1&videoWidth=5&videoHeight=5", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        platform::LogCapture log;
        EXPECT_FALSE(sendMedia(c.url));
        if (!c.embedded) {
            EXPECT_TRUE(log.contains("nothing is embedded"));
            EXPECT_TRUE(media->youTubePlayers.empty());
            continue;
        }
        ASSERT_EQ(media->youTubePlayers.size(), 1u);
        // This shared pointer keeps the view alive after the screen has forgotten it, so its
        // superview can still be checked at the end.
        auto player = std::dynamic_pointer_cast<ZVYoutubePlayerView>(media->youTubePlayers.front());
        ASSERT_TRUE(player);
        EXPECT_EQ(player->youtubeURL(), c.embedded);
        EXPECT_EQ(player->superview(), media->page.get());
        EXPECT_FALSE(player->shouldEnableWebViewBounce());
        // Closing fades it out, then the screen forgets it.
        player->closeVideo();
        EXPECT_EQ(media->youTubePlayers.size(), 1u) << "still fading";
        loop->drain();
        EXPECT_TRUE(media->youTubePlayers.empty());
        EXPECT_FALSE(player->superview());
    }
}

// A paged screen's root view: its own recognisers stay off while a player is embedded.
class GestureRoot : public platform::View, public ZVGestureHost {
public:
    using platform::View::View;
    // Both methods just note their name, so a test can check how often and in which order the
    // screen turned the gestures on and off.
    void registerGesture() override { calls.push_back("register"); }
    void removeGesture() override { calls.push_back("remove"); }
    std::vector<std::string> calls;
};

TEST_F(MediaCommandsTest, EmbeddedPlayersTurnTheScreensOwnGesturesOffUntilOneCloses) {
    auto root = std::make_shared<GestureRoot>(platform::Rect(0, 0, 768, 1024));
    // The page moves below the new root, which then becomes the screen's view. That is how the
    // screen gets a view that is also a gesture host.
    root->addSubview(media->page);
    media->setView(root);
    // A movie whose backend does nothing on start never ends by itself. An end during the drain
    // below would take the inline movie away early and blur which call brought the gestures back.
    platform::MoviePlayer::setFactory([](const std::string&) {
        struct Silent : platform::MoviePlayer::Backend {
            void start(platform::MoviePlayer&) override {}
        };
        return std::make_unique<Silent>();
    });

    // A frame that cannot be used embeds nothing and leaves the gestures alone.
    EXPECT_FALSE(sendMedia("http://appsurl/video?videoURL=http%3A%2F%2Fwww.youtube.com%2Fembed%2Fxyz9&videoLeft=1&videoTop=1&videoWidth=0&videoHeight=5"));
    EXPECT_TRUE(root->calls.empty());

    EXPECT_FALSE(sendMedia("http://appsurl/video?videoURL=http%3A%2F%2Fwww.youtube.com%2Fembed%2Fxyz9&videoLeft=10&videoTop=20&videoWidth=300&videoHeight=200"));
    // Called directly and not through a page command. It is the second embedded player, and each
    // player that is added removes the gestures once more.
    media->addMoviePlayerInView(*media->page, UrlRequest::withString(
        "http://appsurl/x?liveTVURL=http%3A%2F%2Ftv.example.org%2Flive.m3u8&videoLeft=5&videoTop=6&videoWidth=320&videoHeight=180"));
    EXPECT_EQ(root->calls, (std::vector<std::string>{"remove", "remove"}));

    root->calls.clear();
    auto player = std::dynamic_pointer_cast<ZVYoutubePlayerView>(media->youTubePlayers.front());
    ASSERT_TRUE(player);
    player->closeVideo();
    loop->drain();
    // One registration comes from the closed video above and one from this call, which gives the
    // two that are expected below.
    media->removeMoviePlayer();
    media->removeMoviePlayer();  // nothing left: no second registration
    EXPECT_EQ(root->calls, (std::vector<std::string>{"register", "register"}));
}

TEST_F(MediaCommandsTest, AnInlineMovieEndsOnlyWithItsOwnMovie) {
    platform::MoviePlayer::Factory never = [](const std::string&) {
        struct Silent : platform::MoviePlayer::Backend {
            void start(platform::MoviePlayer&) override {}
        };
        return std::make_unique<Silent>();
    };
    // With this backend no movie ends until the test calls backendEnded(), so the test alone
    // decides which of the two ends first.
    platform::MoviePlayer::setFactory(never);
    platform::MoviePlayer::setStallLimit(1000);
    media->addMoviePlayerInView(*media->page, UrlRequest::withString(
        "http://appsurl/x?liveTVURL=http%3A%2F%2Ftv.example.org%2Flive.m3u8&videoLeft=5&videoTop=6&videoWidth=320&videoHeight=180"));
    ASSERT_TRUE(media->moviePlayerView);
    // A second owner, needed because the screen drops its pointer at the end and the view is still
    // examined after that.
    auto inlinePlayer = media->moviePlayerView;
    EXPECT_EQ(inlinePlayer->superview(), media->page.get());
    // Left, top, width and height are taken from the four video parameters of the request.
    EXPECT_EQ(inlinePlayer->frame(), (platform::Rect{5, 6, 320, 180}));
    EXPECT_TRUE(inlinePlayer->moviePlayerController()->isPlaying());

    // A full-screen movie comes and ends: the inline one plays on.
    EXPECT_FALSE(sendMedia("http://cdn.example.org/clip.mp4"));
    auto* full = dynamic_cast<ZVVideoPlayer*>(nav->presentedViewController());
    ASSERT_TRUE(full);
    // Reports the end of the full-screen movie alone. If the screen took it for the end of just
    // any movie, it would remove the inline player too, which the checks below would show.
    full->moviePlayer()->backendEnded();
    loop->drain();
    EXPECT_FALSE(nav->presentedViewController());
    EXPECT_EQ(media->moviePlayerView, inlinePlayer);
    EXPECT_TRUE(inlinePlayer->moviePlayerController()->isPlaying());

    // Its own end removes it.
    inlinePlayer->moviePlayerController()->backendEnded();
    // No draining is needed here: the inline view is gone as soon as its movie reports the end.
    EXPECT_FALSE(media->moviePlayerView);
    EXPECT_FALSE(inlinePlayer->superview());
}

TEST_F(MediaCommandsTest, AfterAVideoTheScreenGoesBackIndexMinusOneScreens) {
    const struct {
        const char* query;
        // The stack starts at five: the root, three pushed screens and the player. backIndex=3
        // goes back two screens and leaves 3, backIndex=1 goes back none, and without the
        // parameter the stack also stays as it is.
        size_t stackAfter;
    } cases[] = {{"", 5}, {"?backIndex=1", 5}, {"?backIndex=3", 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        while (nav->viewControllers().size() > 1) nav->popViewControllerAnimated(false);
        push("One");
        push("Two");
        push("Three");
        auto player = push("Player", std::string("http://127.0.0.1:8089/6.0/video") + c.query);
        ASSERT_EQ(nav->viewControllers().size(), 5u);
        player->dismissMoviePlayer();
        // Going back is delayed: nothing has happened after 0.1, and after 0.3 in total the
        // screens are gone.
        loop->advance(0.1);
        EXPECT_EQ(nav->viewControllers().size(), 5u);
        loop->advance(0.2);
        loop->drain();
        EXPECT_EQ(nav->viewControllers().size(), c.stackAfter);
    }
}

TEST_F(MediaCommandsTest, TheVideoEventIsGatheredOnTheMainThreadBeforeTheScreenGoes) {
    struct ArticleScreen : TestScreen {
        using TestScreen::TestScreen;
        // Names the article on display, by which its entry is found in the data source. The entry
        // with id 8 comes first in the list, so simply taking the first one would give the wrong
        // title.
        std::optional<std::string> shownArticleItemId() const override { return "9"; }
    };
    auto shown = std::make_shared<ArticleScreen>("ZVArticleViewController", "http://127.0.0.1:8089/6.0/article/9",
                                                 ZVScreenKind::Article);
    shown->setArticlesDataSource(Json::array({Json{{"item_id", "8"}, {"item_title", "Other"}},
                                              Json{{"item_id", "9"}, {"item_title", "Harbour"}, {"category_id", "44"},
                                                   {"category_title", "Coast"}}}));
    nav->pushViewController(shown, false);
    // A value that starts with "default." refers to a standard field: videoTitle takes over the
    // article's title, and the standard key for it is then left out of the event. Other entries,
    // such as custom.channel, are passed on as they are.
    ZVDataSource::sharedInstance().actionValueParams = Json{{"videoTitle", "default.ZelvoEventArticleTitle"},
                                                            {"custom.channel", "coast"}};
    // No link is sent in this test, so the start time and the address that a video link would
    // leave on the screen are set by hand.
    shown->setStartVideoTime(ZVUtilities::getCurrentTimeString());
    shown->videoUrl = "http://www.youtube.com/watch?v=abc123";

    const Json direct = shown->createVideoEventDict();
    EXPECT_EQ(direct["videoTitle"], "Harbour");
    EXPECT_FALSE(direct.contains("ZelvoEventArticleTitle"));
    EXPECT_EQ(direct["ZelvoEventArticleId"], "9");
    EXPECT_EQ(direct["ZelvoEventCategoryTitle"], "Coast");
    EXPECT_EQ(direct["custom.channel"], "coast");
    EXPECT_EQ(direct["ZelvoEventVideoURL"], "http://www.youtube.com/watch?v=abc123");

    shown->sendVideoAnalytics();
    // The screen leaves at once; the event was gathered before.
    nav->popViewControllerAnimated(false);
    // Drops the test's own pointer right after the pop, so that the event cannot depend on the
    // screen still being there when it is written.
    shown.reset();
    std::vector<Json> events;
    // Reads the log again from the start on each call and clears the list first, so an event is
    // not counted twice. A missing file counts as empty, and a line that does not parse yet is
    // passed over until a later call.
    auto read = [&] {
        events.clear();
        const std::string text = platform::readFile(ZVAnalyticsClients::logPath()).value_or("");
        for (size_t start = 0; start < text.size();) {
            const size_t end = text.find('\n', start);
            // On a last line without a line break, end is npos; the length is then very large and
            // substr cuts it to the rest of the text. Lines with other events are skipped by name.
            if (auto line = platform::parseJson(text.substr(start, end - start));
                line && line->is_object() && platform::textForKey(*line, "event") == "ZelvoVideoDisplay")
                events.push_back(*line);
            if (end == std::string::npos) break;
            start = end + 1;
        }
        return !events.empty();
    };
    // The event reaches the log some time after the call, so the loop runs until it can be read or
    // the limit is reached.
    ASSERT_TRUE(loop->runUntil(read, 10));
    const Json params = events[0].value("parameters", Json::object());
    EXPECT_EQ(params["ZelvoEventArticleId"], "9");
    EXPECT_EQ(params["ZelvoEventVideoURL"], "http://www.youtube.com/watch?v=abc123");
}

TEST_F(MediaCommandsTest, ClosingCommandsClearThePlayersAndTheVideoViewerTestIsItsOwn) {
    // The path alone is not enough: a videoviewer address without a link parameter is not a video
    // request.
    EXPECT_TRUE(ZVViewController::shouldLoadVideoForRequest(UrlRequest(platform::Url("http://appsurl/videoviewer?link=x"))));
    EXPECT_FALSE(ZVViewController::shouldLoadVideoForRequest(UrlRequest(platform::Url("http://appsurl/videoviewer"))));
    // Plain views will do as players here, since the commands only have to empty the screen's
    // list.
    media->youTubePlayers.push_back(std::make_shared<platform::View>());
    media->youTubeOverlayView = std::make_shared<platform::View>();
    EXPECT_FALSE(sendMedia("http://appsurl/closeall"));
    EXPECT_TRUE(media->youTubePlayers.empty());
    media->youTubePlayers.push_back(std::make_shared<platform::View>());
    // Any later command closes every player before the page URLs are looked at.
    sendMedia("http://appsurl/something-else");
    EXPECT_TRUE(media->youTubePlayers.empty());
    EXPECT_FALSE(media->youTubeOverlayView);
}

}  // namespace
