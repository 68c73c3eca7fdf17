// Sharing a gallery photo against the sample server: the share data from the page's values and from
// the context JSON, tracked and shortened links with a GUID per share, the share sheet and what it
// leaves out, the app's own panel with its compose sheets and mail, pins, and the share record each
// finished share leaves on the server (and none for a share that did not finish).

#include <gtest/gtest.h>

#include "support/ProcessState.h"
#include "support/SamplePublication.h"

#include "appshell/Zelvo_IPadAppDelegate.h"
#include "core/ZVAppSettingsManager.h"
#include "core/ZVConstants.h"
#include "core/ZVLocalizedString.h"
#include "core/ZVUtilities.h"
#include "engagement/OS_6_ShareViewController.h"
#include "engagement/PinterestClient.h"
#include "engagement/ZVActivityProvider.h"
#include "media/ALPhotoSource.h"
#include "media/ALThumbsViewController.h"
#include "platform/Bundle.h"
#include "platform/FileUtil.h"
#include "platform/Log.h"
#include "platform/MainLoop.h"
#include "platform/OperationQueue.h"
#include "platform/Paths.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/ComposeSheet.h"
#include "platform/ui/MailComposer.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/OutsideOpener.h"
#include "platform/ui/ShareSheet.h"
#include "platform/ui/Window.h"
#include "screens/ZVScreenFactory.h"
#include "templates/ZVViewController.h"

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using platform::Json;
using namespace platform;

// The page screen under the gallery, which sends the share events.
class PageScreen : public ZVViewController {
public:
    PageScreen() : ZVViewController("PageScreen") {}
};

// What open() turns into a gallery entry. The caption goes in as written, so percent escapes in it
// are left for the gallery to undo.
struct Photo {
    std::string file;     // a picture of the sample publication
    std::string caption;  // "" for none
};

// Stands a page screen in a navigation controller and a window, with the sample server behind it.
// A test pushes a gallery over the page with open(), starts a share, waits for the sheet, panel or
// composer, and then checks the gallery's shareDict and the records the server received.
class GalleryShareTest : public ::testing::Test {
protected:
    // The order matters: the build settings are reloaded after the bundle values are set, and the
    // device is made a phone before the window takes its size from the screen bounds.
    void SetUp() override {
        zvtest::resetProcessState(loop, home);
        ASSERT_NO_FATAL_FAILURE(zvtest::startShareServer(server));
        Bundle::main().setInfoValue("ZVPinPageURL", "https://pins.example/create/");
        Bundle::main().setInfoValue("ZVPinterestClientId", "4242");
        ZVBuildSetting::reloadAll();
        // Stands in for the system's opener and keeps the addresses it is given, which the pin
        // test reads back through opened().
        opener = std::make_shared<RecordingOutsideOpener>(std::set<std::string>{"http", "https", "mailto", "file"});
        auto& application = Application::shared();
        application.setOutsideOpener(opener);
        usePhone();
        below = std::make_shared<PageScreen>();
        nav = std::make_shared<NavigationController>(below);
        app().setNavController(nav);
        window = std::make_shared<Window>(application.screenBounds());
        window->setRootViewController(nav);
        window->makeKeyAndVisible();
        loop->drain();
    }
    // Settles first, so that background work ends while the gallery and the server still exist.
    // The server may be null here, because a failed start leaves SetUp early and TearDown still
    // runs.
    void TearDown() override {
        settle();
        gallery.reset();
        app().setNavController(nullptr);
        window.reset();
        nav.reset();
        below.reset();
        if (server) server->stop();
        Bundle::setMainBundlePath("");
        ZVBuildSetting::reloadAll();
        zvtest::releaseProcessState();
    }
    static Zelvo_IPadAppDelegate& app() { return ZVUtilities::getAppDelegate(); }
    static void usePhone() {
        Application::shared().setDeviceKind(DeviceKind::Phone);
        Application::shared().setScreenPortraitSize({320, 480});
    }
    // Changes the device kind and screen size but not a window that already stands, so a test that
    // switches has to build a new window afterwards.
    static void useTablet() {
        Application::shared().setDeviceKind(DeviceKind::Tablet);
        Application::shared().setScreenPortraitSize({768, 1024});
    }
    // Entries and expectations both build their addresses here, so they can be compared as whole
    // texts.
    std::string picture(const std::string& file) const { return server->domainURL() + "apps/40374/images/" + file; }
    // A gallery of the photos, opened by a page whose bridge URL is `query`, pushed over the page.
    void open(const std::vector<Photo>& photos, const std::string& query = "",
              const std::optional<std::string>& contextJson = std::nullopt, const std::optional<std::string>& album = "Harbour") {
        // The gallery's fields are filled before the push, since the share button is expected to
        // stand once the view is shown.
        Json entries = Json::array();
        for (const auto& photo : photos) {
            Json entry = {{"FilePath", picture(photo.file)}, {"HttpUrl", picture(photo.file)}, {"FileSize", "64*48"}};
            // Without a caption the key is absent, which is how the tests get a photo that has no
            // text of its own.
            if (!photo.caption.empty()) entry["FileCaption"] = photo.caption;
            entries.push_back(entry);
        }
        gallery = ZVScreenFactory::galleryScreen(entries);
        gallery->albumbTitle = album;
        gallery->needToShowShare = true;
        gallery->needToShowTopToolbar = true;
        // A starting position that shows which way a share went: a share from the page's values
        // writes 730 over the 740, while one from a context JSON leaves 740 standing.
        gallery->shareDict = {{"x", "740"}, {"y", "974"}, {"xLand", "1020"}, {"yLand", "718"}, {"arrowDirection", "top"}};
        // The query is glued on behind a first parameter, so a non-empty one must begin with "&".
        gallery->queryString = "http://appsurl/imageviewer?enableShare=true" + query;
        gallery->contextJson = contextJson;
        nav->pushViewController(gallery, false);
        settle();
    }
    void openOne(const std::string& query = "") { open({{"a5002.jpg", "Pier%20at%20dusk"}}, query); }
    // Waits for the background work to reach zero, then drains the loop so that what the work
    // posted to the main thread runs too. Work started by that last drain is not waited for.
    void settle() {
        loop->runUntil([] { return BackgroundWork::inFlight() == 0; }, 10);
        loop->drain();
    }
    // The sheet may come up only after links were made on a worker, so the loop is run until it
    // shows. The answer is null if the wait runs out, which is why callers assert it first.
    std::shared_ptr<ShareSheet> shareAndWaitForSheet() {
        gallery->share();
        loop->runUntil([] { return ShareSheet::topSheet() != nullptr; }, 10);
        return ShareSheet::topSheet();
    }
    std::string text(const std::string& key) const {
        return gallery->shareDict.contains(key) ? gallery->shareDict[key].get<std::string>() : std::string("<none>");
    }
    // Reads the GUID of the latest share. Call it after a share from the page's values has run; a
    // share from a context JSON sets no CustomParamEvents to read.
    std::string guid() const { return gallery->shareDict["CustomParamEvents"]["ZelvoShareGUID"]; }
    // Settles first, because a record may still be on its way. The list grows until
    // clearRequests(). The number after the slash follows the channel: mail is 1, Twitter 2,
    // Facebook 3, Pinterest 4 and copy 8.
    std::vector<std::string> shareRecords() {
        settle();
        return zvtest::shareRecords(*server);
    }
    // The message of the alert on top ("" for none), which is then closed.
    static std::string takeAlert() {
        auto alert = AlertView::topAlert();
        // The message is copied before anything is pressed. The loop then closes the alerts below
        // the top one as well, so none is left for the next case to find.
        const std::string message = alert ? alert->message() : std::string();
        while (auto shown = AlertView::topAlert()) shown->pressButtonAtIndex(0);
        return message;
    }
    // Keeps the sheet's order, so comparing with the result checks the order of the targets as
    // well as their presence.
    static std::vector<std::string> offered(const ShareSheet& sheet) {
        std::vector<std::string> out;
        for (const auto& target : sheet.offeredTargets()) out.push_back(target.type);
        return out;
    }

    std::shared_ptr<ManualMainLoop> loop;
    std::unique_ptr<TemporaryHome> home;
    // Stays null when the server could not be started.
    std::unique_ptr<sampleserver::SampleServer> server;
    std::shared_ptr<RecordingOutsideOpener> opener;
    std::shared_ptr<PageScreen> below;
    std::shared_ptr<NavigationController> nav;
    std::shared_ptr<Window> window;
    // Replaced by each open(). The navigation controller keeps the earlier gallery until it is
    // popped, so tests pop before they open the next one.
    std::shared_ptr<ALThumbsViewController> gallery;
};

// ---- the share data -----------------------------------------------------------------------------

TEST_F(GalleryShareTest, TheShareButtonStandsOnlyWhereSharingIsOn) {
    openOne();
    auto item = gallery->navigationItem().rightBarButtonItem();
    ASSERT_TRUE(item);
    EXPECT_EQ(item->tag(), ALThumbsViewController::kShareButtonTag);
    EXPECT_EQ(item->width(), 40);
    // Pressing the button must lead to the same sheet as calling share() directly.
    ASSERT_TRUE(item->press());
    loop->runUntil([] { return ShareSheet::topSheet() != nullptr; }, 10);
    ASSERT_TRUE(ShareSheet::topSheet());
    ShareSheet::topSheet()->cancel();
    nav->popViewControllerAnimated(false);
    settle();

    // Made without open(), so needToShowShare is not set here. The right-hand place may then be
    // empty or hold some other button, and the check below accepts both.
    gallery = ZVScreenFactory::galleryScreen(Json::array({{{"FilePath", picture("a5002.jpg")}, {"FileSize", "64*48"}}}));
    nav->pushViewController(gallery, false);
    settle();
    const auto right = gallery->navigationItem().rightBarButtonItem();
    EXPECT_TRUE(!right || right->tag() != ALThumbsViewController::kShareButtonTag);
}

TEST_F(GalleryShareTest, TheShareDataComesFromThePhotoAndThePagesValues) {
    struct Case {
        const char* name;
        std::string query;
        std::optional<std::string> album;
        std::vector<std::pair<std::string, std::string>> expected;  // "<none>" for a key not set
    };
    // "Boats%20%2526%20nets" unescaped once gives "Boats %26 nets"; a second pass would turn it
    // into "Boats & nets". The positions set by open(), 740/974 and 1020/718, are expected to be
    // overwritten with 730/30 and 985/30. The last case shows that shareSubj and shareImage in the
    // query cannot replace the album title or the photo.
    const std::vector<Case> cases = {
        {"the photo alone", "", "Harbour",
         {{"shareMesg", "Pier at dusk"}, {"shareSubj", "Harbour"}, {"shareImage", "a5002.jpg"}, {"shareLink", "<none>"},
          {"fbShareLink", "<none>"}, {"enablePinterest", "false"}, {"pinterestShareImage", ""}, {"pinterestTitle", ""},
          {"x", "730"}, {"y", "30"}, {"xLand", "985"}, {"yLand", "30"}, {"arrowDirection", "top"},
          {"disableShareOptions", "<none>"}}},
        {"no album title: the caption is the subject", "", std::nullopt, {{"shareSubj", "Pier at dusk"}}},
        {"the page's texts win, each unescaped once",
         "&shareMesg=Boats%20%2526%20nets&twShareMesg=Nets&emShareMesg=Mail%3Dme&disableShareOptions=mail,copy"
         "&enablePinterest=true&pinterestShareImage=http%3A%2F%2Fp.example%2Fa.jpg&pinterestTitle=Pier",
         "Harbour",
         {{"shareMesg", "Boats %26 nets"}, {"twShareMesg", "Nets"}, {"emShareMesg", "Mail=me"},
          {"fbShareMesg", "<none>"}, {"disableShareOptions", "mail,copy"}, {"enablePinterest", "true"},
          {"pinterestShareImage", "http://p.example/a.jpg"}, {"pinterestTitle", "Pier"}}},
        {"keys outside the list are not taken", "&shareSubj=Other&shareImage=x&event=e",
         "Harbour", {{"shareSubj", "Harbour"}, {"event", "<none>"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        open({{"a5002.jpg", "Pier%20at%20dusk"}}, c.query, std::nullopt, c.album);
        auto sheet = shareAndWaitForSheet();
        ASSERT_TRUE(sheet);
        for (const auto& [key, value] : c.expected) {
            // The table holds a bare file name for the image, which gets the server's address
            // here.
            if (key == "shareImage") EXPECT_EQ(text(key), picture(value));
            else EXPECT_EQ(text(key), value) << key;
        }
        // The sheet must be gone before the next case: its wait ends as soon as some sheet is on
        // top, so one left over would be taken for the new one.
        sheet->cancel();
        nav->popViewControllerAnimated(false);
        settle();
    }
}

TEST_F(GalleryShareTest, EachShareTakesThePhotoOnScreen) {
    // One photo with a caption and one without, in the same gallery, whose shareDict lives on from
    // share to share.
    open({{"a5002.jpg", "Pier"}, {"a5004.jpg", ""}});
    auto sheet = shareAndWaitForSheet();
    ASSERT_TRUE(sheet);
    sheet->cancel();
    // The second photo has no caption: the first one's is not shared with it.
    gallery->scrollViewDidMoveToPageAtIndex(*gallery->scrollView(), 1);
    sheet = shareAndWaitForSheet();
    ASSERT_TRUE(sheet);
    // The key has to be removed, not just left unwritten, or "Pier" from the first share would go
    // out with the second picture.
    EXPECT_EQ(text("shareMesg"), "<none>");
    EXPECT_EQ(text("shareImage"), picture("a5004.jpg"));
    sheet->cancel();
}

// Calls the parser directly. The whole dictionary is compared, so a value left from the previous
// address or a key outside the list would fail the case.
TEST_F(GalleryShareTest, ThePagesValuesAreReadFromTheWholeQuery) {
    openOne();
    struct Case {
        std::string url;
        Json expected;
    };
    // The query starts at the first "?", so a later one stays inside its value; an address without
    // one is read from its beginning. "list" is not a known key and is dropped. In
    // "shareMesg&=x&&fbShareMesg=" the part without "=", the part without a key and the empty part
    // are skipped, while fbShareMesg keeps its empty value.
    const std::vector<Case> cases = {
        // The first value follows "?"; a value keeps a second "=".
        {"http://appsurl/imageviewer?shareMesg=First&shareLink=http%3A%2F%2Fa.example%2Fp%3Fid%3D5%26x%3D1",
         {{"shareMesg", "First"}, {"shareLink", "http://a.example/p?id=5&x=1"}}},
        {"http://appsurl/imageviewer?list=a&shareLink=http://a.example/p?id=5", {{"shareLink", "http://a.example/p?id=5"}}},
        {"shareMesg=bare&twShareLink=t", {{"shareMesg", "bare"}, {"twShareLink", "t"}}},
        {"http://appsurl/imageviewer?shareMesg&=x&&fbShareMesg=", {{"fbShareMesg", ""}}},
        {"http://appsurl/imageviewer", Json::object()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        gallery->getValuesForKeysFromRequest(c.url);
        EXPECT_EQ(gallery->valuesDict, c.expected);
    }
}

TEST_F(GalleryShareTest, TheContextJsonGivesTheShareDataWhenItIsSet) {
    struct Case {
        const char* name;
        std::optional<std::string> context;
        std::vector<std::pair<std::string, std::string>> expected;
    };
    // The link is escaped twice, so "%253F" becomes "%3F" after one pass and "?" after two. The
    // expectations rely on this: the Facebook link is unescaped once and the Twitter link twice.
    const std::string share =
        R"({"share":{"fbShareMsg":"Face%20it","twShareMsg":"Tweet","emailBody":"Body%3Cbr%3E","emailSubject":"Sub%20ject",)"
        R"("shareLinks":"http%3A%2F%2Fa.example%2Fp%253Fid%253D5"}})";
    // The context's names differ from the share data's: fbShareMsg fills fbShareMesg, and
    // emailBody fills emShareMesg. Text that does not parse, or a "share" that is no object,
    // leaves the caption as the message and brings no error. A member that is no text is skipped
    // alone: the 5 is dropped and "T" beside it still counts.
    const std::vector<Case> cases = {
        {"a share object", share,
         {{"shareMesg", "Pier at dusk"}, {"fbShareMesg", "Face it"}, {"twShareMesg", "Tweet"}, {"emShareMesg", "Body<br>"},
          {"shareSubj", "Sub ject"}, {"fbShareLink", "http://a.example/p%3Fid%3D5"},
          {"twShareLink", "http://a.example/p?id=5"}, {"x", "740"}, {"CustomParamEvents", "<none>"}}},
        {"no JSON: the photo alone", "{not json", {{"shareMesg", "Pier at dusk"}, {"fbShareMesg", "<none>"}, {"shareSubj", "<none>"}}},
        {"\"share\" of the wrong kind", R"({"share":["fbShareMsg"]})", {{"fbShareMesg", "<none>"}}},
        {"a member of the wrong kind", R"({"share":{"fbShareMsg":5,"twShareMsg":"T"}})", {{"fbShareMesg", "<none>"}, {"twShareMesg", "T"}}},
        // An empty context: the page's values, with the position the share sets.
        {"empty", "", {{"x", "730"}, {"shareSubj", "Harbour"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The address belongs to the app and outlives a gallery, so it is cleared before each
        // case.
        app().setAirDropShareUrl("");
        open({{"a5002.jpg", "Pier%20at%20dusk"}}, "", c.context);
        auto sheet = shareAndWaitForSheet();
        ASSERT_TRUE(sheet);
        for (const auto& [key, value] : c.expected) EXPECT_EQ(text(key), value) << key;
        // The photo's address is handed to AirDrop whenever the context is non-empty, even when it
        // does not parse; a missing or empty one leaves the address as it was cleared above.
        EXPECT_EQ(app().airDropShareUrl(), c.context && !c.context->empty() ? picture("a5002.jpg") : "");
        sheet->cancel();
        nav->popViewControllerAnimated(false);
        settle();
    }
}

// ---- tracked links ------------------------------------------------------------------------------

TEST_F(GalleryShareTest, TrackedLinksCarryTheChannelAndTheGuid) {
    const std::string p = "http://a.example/p";
    struct Case {
        std::string link, medium, expected;
    };
    // The shortenURL marker is a request to the gallery and is cut from the link before the medium
    // and the GUID are added. A bare "?" or a stray "&" after it must not leave an empty
    // parameter. An empty medium becomes "unknown", and an empty link stays empty instead of
    // turning into a lone query.
    const std::vector<Case> cases = {
        {p + "?id=5&shortenURL=true", "FB", p + "?id=5&utm_medium=FB&ZelvoShareGUID=g"},
        {p, "TW", p + "?utm_medium=TW&ZelvoShareGUID=g"},
        {p + "?", "Email", p + "?utm_medium=Email&ZelvoShareGUID=g"},
        {p + "?&id=5", "Email", p + "?id=5&utm_medium=Email&ZelvoShareGUID=g"},
        {p + "?id=5", "", p + "?id=5&utm_medium=unknown&ZelvoShareGUID=g"},
        {"", "FB", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.link);
        std::string answer;
        // Off the main thread, as the share makes them: a link that asks is shortened.
        std::thread worker([&] { answer = ALThumbsViewController::appendMediumInUrl(c.link, c.medium, "g"); });
        // The worker writes answer without a lock, so it may be read only after the join.
        worker.join();
        if (c.link.find("shortenURL=true") == std::string::npos) {
            EXPECT_EQ(answer, c.expected);
            continue;
        }
        // rfind with position 0 tests for a beginning. The short address itself is the server's
        // choice, so the long link is checked in the server's own list instead.
        EXPECT_EQ(answer.rfind(server->rootURL() + "/l/", 0), 0u) << answer;
        EXPECT_EQ(server->shortenedLinks().back(), c.expected);
    }

    // A failing shortener leaves the long link.
    sampleserver::RouteKnob failing;
    failing.path = "/v3/shorten";
    failing.status = 500;
    // Added after the cases above, which need a working shortener.
    server->addRouteKnob(failing);
    std::string answer;
    std::thread worker([&] { answer = ALThumbsViewController::appendMediumInUrl(p + "?shortenURL=true", "TW", "g"); });
    worker.join();
    // The marker is gone from the long link too, so it does not travel with the shared address.
    EXPECT_EQ(answer, p + "?utm_medium=TW&ZelvoShareGUID=g");
}

TEST_F(GalleryShareTest, AShareMakesItsLinksOnAWorkerWithAGuidOfItsOwn) {
    openOne("&shareLink=https%3A%2F%2Fexample.org%2Fg%3Fid%3D7%26shortenURL%3Dtrue&twShareLink=https%3A%2F%2Fexample.org%2Ft");
    std::vector<std::string> guids;
    for (int share = 0; share < 2; ++share) {
        SCOPED_TRACE(share);
        gallery->share();
        // The short links come from the server: the sheet waits for them.
        EXPECT_FALSE(ShareSheet::topSheet());
        loop->runUntil([] { return ShareSheet::topSheet() != nullptr; }, 10);
        auto sheet = ShareSheet::topSheet();
        ASSERT_TRUE(sheet);
        // Read once the sheet shows, because the worker makes the links while the sheet is still
        // waiting.
        const std::string g = guid();
        guids.push_back(g);
        const auto longLinks = server->shortenedLinks();
        // Guards the step back of three from the end, which would be undefined on a shorter list.
        ASSERT_GE(longLinks.size(), 3u);
        // The server's list covers both rounds, so only its tail belongs to this share. Its order
        // is fixed too: default link, Facebook, mail.
        const std::vector<std::string> lastThree(longLinks.end() - 3, longLinks.end());
        EXPECT_EQ(lastThree, (std::vector<std::string>{"https://example.org/g?id=7&utm_medium=unknown&ZelvoShareGUID=" + g,
                                                       "https://example.org/g?id=7&utm_medium=FB&ZelvoShareGUID=" + g,
                                                       "https://example.org/g?id=7&utm_medium=Email&ZelvoShareGUID=" + g}));
        EXPECT_EQ(text("shareLink").rfind(server->rootURL() + "/l/", 0), 0u);
        EXPECT_EQ(text("twShareLink"), "https://example.org/t?utm_medium=TW&ZelvoShareGUID=" + g);
        // The event of this share names the GUID its links carry.
        EXPECT_EQ(below->shareAnalyticsEvent("FB", "photo").first["ZelvoShareGUID"], g);
        sheet->cancel();
    }
    // A repeated GUID would make two shares of the same photo indistinguishable.
    EXPECT_NE(guids[0], guids[1]);

    // Without a short link the long ones are shared.
    sampleserver::RouteKnob failing;
    failing.path = "/v3/shorten";
    failing.status = 500;
    server->addRouteKnob(failing);
    auto sheet = shareAndWaitForSheet();
    ASSERT_TRUE(sheet);
    // The shortener fails for this share, yet the link still carries its medium and GUID, without
    // the marker.
    EXPECT_EQ(text("fbShareLink"), "https://example.org/g?id=7&utm_medium=FB&ZelvoShareGUID=" + guid());
    sheet->cancel();
    // The sheets of this test were all cancelled, so making links must not count as sharing.
    EXPECT_TRUE(shareRecords().empty());
}

// ---- the share sheet ----------------------------------------------------------------------------

TEST_F(GalleryShareTest, TheSheetCarriesThePictureAndTheTextAndLeavesOutWhatThePageNames) {
    struct Case {
        std::string query;
        std::vector<std::string> offered;
    };
    // Names are matched one by one: "nonsense" matches no target and is ignored, and "print"
    // leaves the list as it was, since print is not offered here in the first place. The Pinterest
    // target joins the list only when the page enables it.
    const std::vector<Case> cases = {
        {"", {kActivityTypeMail, kActivityTypeCopyToPasteboard, kActivityTypeOpenInBrowser}},
        {"&disableShareOptions=mail,copy,nonsense", {kActivityTypeOpenInBrowser}},
        {"&enablePinterest=true&disableShareOptions=print",
         {kActivityTypeMail, kActivityTypeCopyToPasteboard, kActivityTypeOpenInBrowser, "com.zelvo.pinterestSharing"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        openOne("&shareMesg=Boats&fbShareMesg=Nets&shareLink=https%3A%2F%2Fexample.org%2Fg" + c.query);
        auto sheet = shareAndWaitForSheet();
        ASSERT_TRUE(sheet);
        EXPECT_EQ(offered(*sheet), c.offered);
        EXPECT_EQ(sheet->subject(), "Harbour");
        // The gallery keeps hold of the sheet it shows.
        EXPECT_EQ(gallery->activityVC, sheet);
        // The picture's provider first, then the text's; no link provider.
        const auto& items = sheet->activityItems();
        // A link is shared in every case, yet there are two providers: the link travels inside the
        // text, as the next checks show.
        ASSERT_EQ(items.size(), 2u);
        auto image = std::dynamic_pointer_cast<ZVActivityProvider>(items[0]);
        auto texts = std::dynamic_pointer_cast<ZVActivityProvider>(items[1]);
        ASSERT_TRUE(image && texts);
        EXPECT_EQ(image->type(), "photo");
        // "dafault" is the provider's own key and has to be spelled this way to be found.
        EXPECT_EQ(image->dataDict()["dafault"], picture("a5002.jpg"));
        EXPECT_EQ(texts->type(), "msg");
        // The text is the message, a space and the tracked link. The default entry is marked
        // "unknown", since it serves whichever channel has no entry of its own.
        EXPECT_EQ(texts->dataDict()["dafault"], "Boats https://example.org/g?utm_medium=unknown&ZelvoShareGUID=" + guid());
        EXPECT_EQ(texts->dataDict()["fb"], "Nets https://example.org/g?utm_medium=FB&ZelvoShareGUID=" + guid());
        // Without its own message a network takes the default text.
        EXPECT_FALSE(texts->dataDict().contains("tw"));
        sheet->cancel();
        nav->popViewControllerAnimated(false);
        settle();
    }
}

// Puts file addresses in both places a picture can come from here, the share data and the photo,
// and expects neither to reach the picture's provider.
TEST_F(GalleryShareTest, APictureFromElsewhereThanTheWebIsNotShared) {
    open({{"a5002.jpg", "Pier"}});
    gallery->shareDict["fbShareImage"] = "file:///etc/passwd";
    gallery->contextJson = R"({"share":{}})";
    auto photo = std::dynamic_pointer_cast<ALPhoto>(gallery->photoSource()->photoAtIndex(0));
    photo->httpUrl = "file:///etc/hosts";
    auto sheet = shareAndWaitForSheet();
    ASSERT_TRUE(sheet);
    auto image = std::dynamic_pointer_cast<ZVActivityProvider>(sheet->activityItems()[0]);
    // The comparison is exact, so the GUID key may stand alone but no picture entry beside it.
    EXPECT_EQ(image->dataDict(), (Json{{"ZelvoShareGUID", ""}}));
    sheet->cancel();
}

// Facebook, Twitter and mail give the same words that the links carry as utm_medium. Browser and
// print have no word of their own and fall back to "Others".
TEST_F(GalleryShareTest, ChannelWordsOfTheTargets) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {kActivityTypeMail, "Email"},
        {kActivityTypePostToFacebook, "FB"},
        {kActivityTypePostToTwitter, "TW"},
        {kActivityTypeSaveToCameraRoll, "SaveToCameraRoll"},
        {kActivityTypeAssignToContact, "AssignToContact"},
        {kActivityTypeAddToReadingList, "AddToReadingList"},
        {kActivityTypeCopyToPasteboard, "CopyToPasteboard"},
        {kActivityTypeAirDrop, "AirDrop"},
        {kActivityTypeMessage, "Message"},
        {kActivityTypePostToFlickr, "PostToFlickr"},
        {"com.zelvo.pinterestSharing", "Pinterest"},
        {kActivityTypeOpenInBrowser, "Others"},
        {kActivityTypePrint, "Others"},
    };
    for (const auto& [type, channel] : cases) EXPECT_EQ(ALThumbsViewController::channelForActivityType(type), channel) << type;
}

TEST_F(GalleryShareTest, ASharedPhotoLeavesAShareRecordOnTheServer) {
    openOne("&shareMesg=Boats&shareLink=https%3A%2F%2Fexample.org%2Fg");
    // Copy: done at once.
    auto sheet = shareAndWaitForSheet();
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(sheet->choose(kActivityTypeCopyToPasteboard));
    // The sheet is busy while the target does its work, so the record is looked for once that
    // ends.
    loop->runUntil([&] { return !sheet->isBusy(); }, 10);
    EXPECT_EQ(shareRecords(), std::vector<std::string>{"1/8"});

    // Mail: the composer with the text and the photo; kept for the mail program.
    sheet = shareAndWaitForSheet();
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(sheet->choose(kActivityTypeMail));
    loop->runUntil([] { return MailComposer::topComposer() != nullptr; }, 10);
    auto composer = MailComposer::topComposer();
    ASSERT_TRUE(composer);
    EXPECT_EQ(composer->message().subject, "Harbour");
    // The photo goes along as the single attachment, next to the text.
    ASSERT_EQ(composer->message().attachments.size(), 1u);
    ASSERT_TRUE(composer->openInMailProgram());
    settle();
    // The list was not cleared in between, so the copy's record still stands before the mail's.
    EXPECT_EQ(shareRecords(), (std::vector<std::string>{"1/8", "1/1"}));

    // Closed without a target, or a mail cancelled: nothing is recorded.
    server->clearRequests();
    sheet = shareAndWaitForSheet();
    ASSERT_TRUE(sheet);
    sheet->cancel();
    sheet = shareAndWaitForSheet();
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(sheet->choose(kActivityTypeMail));
    loop->runUntil([] { return MailComposer::topComposer() != nullptr; }, 10);
    ASSERT_TRUE(MailComposer::topComposer());
    MailComposer::topComposer()->cancel();
    EXPECT_TRUE(shareRecords().empty());
}

// Calls the sheet's end handler directly, which reaches targets that the sheet does not offer in
// these tests.
TEST_F(GalleryShareTest, TheSheetsEndReportsTheChannelAndWhatIsMissing) {
    openOne();
    struct Case {
        std::string type;
        bool completed;
        std::string record;  // "" for none
        std::string alert;   // "" for none
    };
    // The alert and the record are decided separately. AirDrop without an address warns and is
    // still recorded as 9, because it completed; the reading list warns without a record, because
    // it did not complete. Saving to the camera roll without a picture does both, with record 5.
    const std::vector<Case> cases = {
        {kActivityTypeMail, true, "1/1", ""},
        {kActivityTypePostToFlickr, true, "1/11", ""},
        {kActivityTypeOpenInBrowser, true, "1/0", ""},
        {kActivityTypeAirDrop, true, "1/9", "Share detail for AirDrop is not provided."},
        {kActivityTypeAddToReadingList, false, "", "Share detail for AddToReadingList is not provided."},
        {kActivityTypeSaveToCameraRoll, true, "1/5", "No image"},
        {kActivityTypeMessage, false, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        server->clearRequests();
        // Together with the bare message below, this leaves no address, link or picture, which is
        // what the alerts report as missing.
        app().setAirDropShareUrl("");
        gallery->shareDict = {{"shareMesg", "hi"}};
        gallery->shareSheetDidFinish(c.type, c.completed);
        const auto records = shareRecords();
        // An empty text in the table means an empty list, not a list with one empty record.
        EXPECT_EQ(records, c.record.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.record});
        EXPECT_EQ(takeAlert(), c.alert);
    }
}

TEST_F(GalleryShareTest, OnOlderSystemsAPhoneDimsTheGalleryWhileTheSheetPrepares) {
    openOne();
    // Counted before any share, so that the one extra view of the dimming can be told from the
    // gallery's own.
    const size_t views = gallery->view().subviews().size();
    for (const char* version : {"8.0", "7.1"}) {
        SCOPED_TRACE(version);
        Application::shared().setSystemVersion(version);
        auto sheet = shareAndWaitForSheet();
        ASSERT_TRUE(sheet);
        // Called by hand here, once the sheet stands. On 8.0 it must add nothing; on 7.1 it adds
        // one view.
        gallery->receiveShareNotification();
        const bool dimmed = std::string(version) == "7.1";
        ASSERT_EQ(gallery->view().subviews().size(), views + (dimmed ? 1 : 0));
        if (dimmed) {
            // The view added last lies on top, so the dimming covers the gallery's other views.
            EXPECT_DOUBLE_EQ(gallery->view().subviews().back()->alpha(), 0.6);
        }
        // The sheet's end takes the dimming away.
        sheet->cancel();
        EXPECT_EQ(gallery->view().subviews().size(), views);
    }
}

// ---- the app's own panel ------------------------------------------------------------------------

TEST_F(GalleryShareTest, WithTheOlderShareStyleThePanelShowsPerDevice) {
    // The setting is a text. With "false", share() shows the app's own panel and no share sheet.
    ZVAppSettingsManager::sharedInstance().setAppSettingsDict({{"enableIOS7Share", "false"}});
    // A phone: over the navigation view; a button hands the share on and the panel goes.
    openOne("&shareMesg=Boats");
    // Set on the gallery directly; the panel has to take it over. The tablet part opens a fresh
    // gallery without it and expects the panel to have it off.
    gallery->isPinterestEnabled = true;
    gallery->share();
    settle();
    EXPECT_FALSE(ShareSheet::topSheet());
    // Held here as well, because the gallery lets go of the panel after the button and the panel's
    // view is still checked then.
    auto panel = gallery->iPhoneShareViewController;
    ASSERT_TRUE(panel);
    EXPECT_TRUE(panel->isPinterestEnabled);
    EXPECT_EQ(panel->view().superview(), &nav->view());
    EXPECT_FALSE(gallery->iPadSharePopOver);
    ASSERT_TRUE(panel->mailBtn);
    panel->tappedButton(*panel->mailBtn);
    // The panel goes away over time, so the loop's clock is moved on before the checks that it is
    // gone.
    loop->advance(0.5);
    settle();
    EXPECT_FALSE(gallery->iPhoneShareViewController);
    EXPECT_FALSE(panel->view().superview());
    ASSERT_TRUE(MailComposer::topComposer());
    MailComposer::topComposer()->cancel();
    nav->popViewControllerAnimated(false);
    settle();

    // A tablet: in a popover at the page's point; asked again while it shows, it closes.
    useTablet();
    // The window from SetUp was sized for the phone, so a new one is built from the tablet's
    // bounds.
    window = std::make_shared<Window>(Application::shared().screenBounds());
    window->setRootViewController(nav);
    window->makeKeyAndVisible();
    openOne();
    // Captures from before the first share, so the message written by the second one is caught.
    LogCapture log;
    gallery->share();
    settle();
    auto popover = gallery->iPadSharePopOver;
    ASSERT_TRUE(popover);
    EXPECT_TRUE(popover->isPopoverVisible());
    // shared_from_this gives a shared handle to the controller inside the popover, which the cast
    // then checks for the panel's type.
    auto tabletPanel = std::dynamic_pointer_cast<OS_6_ShareViewController>(popover->contentViewController()->shared_from_this());
    ASSERT_TRUE(tabletPanel);
    EXPECT_FALSE(tabletPanel->isPinterestEnabled);
    EXPECT_EQ(popover->popoverContentSize(), tabletPanel->view().frame().size);
    // The same call takes the other way while the popover is visible: it closes it and shows
    // nothing new.
    gallery->share();
    settle();
    EXPECT_FALSE(popover->isPopoverVisible());
    EXPECT_FALSE(gallery->iPadSharePopOver);
    // The logged text is the sign that the second share took the closing path.
    EXPECT_TRUE(log.contains("Crash Fixed"));

    // Twitter from the panel: the compose sheet; the popover goes at once.
    gallery->share();
    settle();
    tabletPanel = std::dynamic_pointer_cast<OS_6_ShareViewController>(
        gallery->iPadSharePopOver->contentViewController()->shared_from_this());
    ASSERT_TRUE(tabletPanel && tabletPanel->twitterBtn);
    tabletPanel->tappedButton(*tabletPanel->twitterBtn);
    settle();
    // Checked before the wait below: the popover has to be out of the way first, not after the
    // compose sheet arrives.
    EXPECT_FALSE(gallery->iPadSharePopOver);
    loop->runUntil([] { return ComposeSheet::topSheet() != nullptr; }, 10);
    auto sheet = ComposeSheet::topSheet();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->serviceType(), kServiceTypeTwitter);
    sheet->cancel();
    EXPECT_TRUE(shareRecords().empty());
}

// Calls shareContentOfType with share data set by hand, 0 for Facebook and 1 for Twitter, then
// ends each sheet by posting or cancelling.
TEST_F(GalleryShareTest, ComposeSheetsTakeTheChannelsTextAndReportOnlyAPost) {
    openOne();
    const std::string long118(118, 'x');
    struct Case {
        const char* name;
        int64_t type;
        Json share;
        std::string text;
        std::vector<std::string> urls;
        size_t images;
        bool post;
    };
    // Twitter's text is cut at 117 characters, so 118 lose one and 117 lose none; Facebook's 118
    // stay whole. A channel's own message wins over shareMesg, which is used when there is none,
    // and the link falls back to shareLink in the same way. The file address in the last case
    // costs the picture but not the sheet.
    const std::vector<Case> cases = {
        {"Twitter cuts 118 characters to 117", 1, {{"twShareMesg", long118}}, std::string(117, 'x'), {}, 0, true},
        {"117 stay whole", 1, {{"shareMesg", std::string(117, 'y')}}, std::string(117, 'y'), {}, 0, false},
        {"Facebook keeps its length; its link and picture", 0,
         {{"fbShareMesg", long118}, {"shareMesg", "other"}, {"fbShareLink", "https://example.org/f"},
          {"shareImage", "PICTURE"}},
         long118, {"https://example.org/f"}, 1, true},
        {"a picture from elsewhere than the web stays out", 0,
         {{"shareMesg", "m"}, {"shareLink", "https://example.org/d"}, {"fbShareImage", "file:///etc/hosts"}},
         "m", {"https://example.org/d"}, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server->clearRequests();
        Json share = c.share;
        // The table's "PICTURE" marks where the server's address for a real picture goes.
        if (share.contains("shareImage")) share["shareImage"] = picture("a5002.jpg");
        gallery->shareDict = share;
        gallery->shareContentOfType(c.type);
        loop->runUntil([] { return ComposeSheet::topSheet() != nullptr; }, 10);
        auto sheet = ComposeSheet::topSheet();
        ASSERT_TRUE(sheet);
        EXPECT_EQ(sheet->serviceType(), c.type == 0 ? kServiceTypeFacebook : kServiceTypeTwitter);
        EXPECT_EQ(sheet->initialText(), c.text);
        std::vector<std::string> urls;
        for (const auto& url : sheet->urls()) urls.push_back(url.absoluteString());
        EXPECT_EQ(urls, c.urls);
        EXPECT_EQ(sheet->images().size(), c.images);
        if (c.post) {
            ASSERT_TRUE(sheet->post());
            // Both services report success with the same text, whatever the key's name suggests.
            EXPECT_EQ(takeAlert(), ZVLocalizedString("FaceBookMsgSuccess"));
            EXPECT_EQ(shareRecords(), std::vector<std::string>{c.type == 0 ? "1/3" : "1/2"});
        } else {
            ASSERT_TRUE(sheet->cancel());
            EXPECT_EQ(takeAlert(), "");
            EXPECT_TRUE(shareRecords().empty());
        }
        // The gallery has to drop the sheet after a post and after a cancel alike.
        EXPECT_FALSE(gallery->composeSheet);
    }
    const auto posts = readFile(ComposeSheet::postsFilePath());
    ASSERT_TRUE(posts);
    // The file gets one line per post. Two of the four cases post, so a third line would mean that
    // a cancelled sheet was written too.
    EXPECT_EQ(std::count(posts->begin(), posts->end(), '\n'), 2);
}

TEST_F(GalleryShareTest, TheMailOfThePanelFilesAMessageAndReportsIt) {
    openOne();
    gallery->shareDict = {{"shareSubj", "Harbour"}, {"shareMesg", "Boats"}, {"emShareLink", "https://example.org/e"},
                          {"shareImage", picture("a5002.jpg")}};
    // Type 2 is the panel's mail.
    gallery->shareDataForType(2, "");
    loop->runUntil([] { return MailComposer::topComposer() != nullptr; }, 10);
    auto composer = MailComposer::topComposer();
    ASSERT_TRUE(composer);
    EXPECT_EQ(gallery->mailComposer, composer);
    EXPECT_EQ(composer->message().subject, "Harbour");
    // Message and link are joined by a line break. The mail takes emShareLink, the link of its own
    // channel.
    EXPECT_EQ(composer->message().body, "Boats\nhttps://example.org/e");
    EXPECT_TRUE(composer->message().bodyIsHTML);
    ASSERT_EQ(composer->message().attachments.size(), 1u);
    EXPECT_EQ(composer->message().attachments[0].mimeType, "image/jpeg");
    EXPECT_EQ(composer->message().attachments[0].fileName, "image.jpg");
    // Keeping files the message in the outbox under the home directory, and that counts as a
    // finished share.
    ASSERT_TRUE(composer->keep());
    const std::string path = composer->filedPath();
    EXPECT_EQ(path.rfind(Paths::homeDirectory() + "/outbox/mail-", 0), 0u);
    EXPECT_TRUE(isRegularFile(path));
    EXPECT_EQ(shareRecords(), std::vector<std::string>{"1/1"});
    EXPECT_FALSE(gallery->mailComposer);

    // Cancelled: nothing reported. Other panel types do nothing.
    server->clearRequests();
    gallery->shareDict = {{"shareMesg", "Boats"}};
    gallery->shareDataForType(2, "");
    // There is no picture this time, and the composer is expected at once, without running the
    // loop.
    ASSERT_TRUE(MailComposer::topComposer());
    // The line break stays even when no link follows it.
    EXPECT_EQ(MailComposer::topComposer()->message().body, "Boats\n");
    MailComposer::topComposer()->cancel();
    // Type 7 names none of the panel's channels, so neither a composer nor a compose sheet may
    // appear.
    gallery->shareDataForType(7, "");
    EXPECT_FALSE(MailComposer::topComposer());
    EXPECT_FALSE(ComposeSheet::topSheet());
    EXPECT_TRUE(shareRecords().empty());
}

// ---- pins ---------------------------------------------------------------------------------------

TEST_F(GalleryShareTest, PinsNeedTheClientIdAndAWebPicture) {
    // Takes back the id from SetUp. It has to happen, with the reload, before the gallery is
    // opened, so that the gallery starts without an id.
    Bundle::main().setInfoValue("ZVPinterestClientId", "");
    ZVBuildSetting::reloadAll();
    openOne();
    // The client exists even without an id; the missing id shows when pinIt() is called.
    ASSERT_TRUE(gallery->pinterest);
    gallery->pinIt();
    auto alert = AlertView::topAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), ZVLocalizedString("Error"));
    EXPECT_EQ(alert->message(), ZVLocalizedString("NoPinterestMsg"));
    alert->pressButtonAtIndex(0);
    EXPECT_TRUE(opener->opened().empty());

    // With the id: the pin page for the photo, its caption as plain text; and a record.
    gallery->pinterest = PinterestClient::create("4242", "pin4242");
    // This is the photo object the gallery's source holds, so changes made through it reach
    // pinIt().
    auto photo = std::dynamic_pointer_cast<ALPhoto>(gallery->photoSource()->photoAtIndex(0));
    photo->setCaption("<b>Pier</b> &amp; nets");
    gallery->pinIt();
    ASSERT_EQ(opener->opened().size(), 1u);
    const std::string& page = opener->opened()[0];
    EXPECT_EQ(page.rfind("https://pins.example/create/?url=", 0), 0u);
    // The tags are removed and "&amp;" becomes "&", which gives "Pier & nets"; escaped for the
    // address this is "Pier%20%26%20nets".
    EXPECT_NE(page.find("&description=Pier%20%26%20nets"), std::string::npos) << page;
    EXPECT_EQ(shareRecords(), std::vector<std::string>{"1/4"});

    // The share sheet's Pinterest target pins the same way.
    gallery->shareSheetDidFinish("com.zelvo.pinterestSharing", true);
    // opened() keeps growing, so the second page stands beside the first.
    EXPECT_EQ(opener->opened().size(), 2u);

    // A photo that is no web picture is not pinned, nor reported.
    photo->httpUrl = "file:///etc/hosts";
    gallery->pinIt();
    EXPECT_EQ(opener->opened().size(), 2u);
    // The two records are those of the direct pin and of the sheet's target; the refused pin adds
    // none.
    EXPECT_EQ(shareRecords().size(), 2u);
}

}  // namespace
