// The request handlers: what each command answers and keeps, and the limits on what pages reach
// (values the app keeps, sign-in tokens, the app's own notifications, files outside the picture
// folders, photos that are no pictures).

#include "commands_fixture.h"

#include "accounts/ZVICloudManager.h"
#include "core/NSString+MD5Addition.h"
#include "core/ZVCache.h"
#include "core/ZVPageKeyValueStore.h"
#include "core/ZVPixbuf.h"
#include "documents/ZLDocumentManager.h"
#include "engagement/AnalyticsServiceClients.h"
#include "networking/ZVFailureWords.h"
#include "platform/Dates.h"
#include "platform/DispatchQueue.h"
#include "platform/EventStore.h"
#include "platform/FileUtil.h"
#include "platform/Keychain.h"
#include "platform/ui/PhotoAlbum.h"
#include "platform/Url.h"
#include "platform/ui/ImagePicker.h"
#include "templates/ZLRequestBridgeHandlers.h"
#include "templates/ZLRequestHandler.h"

#include <filesystem>
#include <fstream>

namespace {

using platform::Json;
namespace fs = std::filesystem;

const std::vector<std::string>& handlerScripts(const platform::HeadlessWebView& page) { return page.scriptHistory(); }

// A small PNG picture, made here.
std::string pngPicture(int width = 4, int height = 3) {
    GdkPixbuf* pixels = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, width, height);
    gdk_pixbuf_fill(pixels, 0x3366ccff);
    auto png = ZVEncodePng(pixels);
    g_object_unref(pixels);
    return png.value_or("");
}

std::string writeFile(const std::string& path, const std::string& bytes) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

std::vector<fs::path> filesIn(const std::string& folder) {
    std::vector<fs::path> files;
    if (!fs::is_directory(folder)) return files;
    for (const auto& entry : fs::directory_iterator(folder)) files.push_back(entry.path());
    return files;
}

class RequestHandlersTest : public CommandsTest {
protected:
    void SetUp() override {
        CommandsTest::SetUp();
        installRequestBridgeHandlers();
    }
    void TearDown() override {
        ZLToolbarSettingsCalls::reset();
        platform::ImagePickerController::resetForTesting();
        CommandsTest::TearDown();
    }
    // Sends the command and answers the scripts the asking page ran for it.
    std::vector<std::string> answersTo(const std::string& url) {
        screen->page->clearHistory();
        EXPECT_FALSE(send(url)) << url;
        return handlerScripts(*screen->page);
    }
    static platform::UserDefaults& defaults() { return platform::UserDefaults::standardUserDefaults(); }
};

// ---- every command's answer and what it keeps ----------------------------------------------------

TEST_F(RequestHandlersTest, CommandsAnswerThePageAndKeepTheirValues) {
    auto& model = ZVDataSourceManager::sharedInstance();
    model.setToolBarTemplateSettings(Json{{"top.html", {{"name", "top"}, {"display", "block"}}}});
    screen->page->setScriptAnswer(R"(oTmpl.getPublishData('menuOpen',{"side":"left"}))", "menu-data");
    const struct {
        const char* url;
        std::vector<std::string> answers;
    } cases[] = {
        // The content model as JSON: none yet is told as a failure (below), then the categories.
        // Values pages keep: stored (1), not stored without a value (0), read back, deleted.
        {"http://appsurl/addhash?key=fontSize&value=14%20px&callback=kept", {"oTmpl.kept(1)"}},
        {"http://appsurl/addhash?key=fontSize&callback=kept", {"oTmpl.kept(0)"}},
        {"http://appsurl/addhash?key=lineHeight&value=2", {}},
        {"http://appsurl/gethash/fontSize", {"_setHash('14%20px')"}},
        {"http://appsurl/gethash/neverStored", {"_setHash('')"}},
        {"http://appsurl/deletekey/lineHeight", {}},
        {"http://appsurl/gethash/lineHeight", {"_setHash('')"}},
        // Cloud values: stored (1), appended after a comma, read back as text; nothing stored
        // reads null; no key or no value stores nothing (0).
        {"http://appsurl/getICloud?key=k&callback=c", {"oTmpl.c(null)"}},
        {"http://appsurl/setICloud?key=k&value=a&callback=c", {"oTmpl.c(1)"}},
        {"http://appsurl/appendICloud?key=k&value=b&callback=c", {"oTmpl.c(1)"}},
        {"http://appsurl/getICloud?key=k&callback=c", {R"(oTmpl.c("a,b"))"}},
        {"http://appsurl/appendICloud?key=fresh&value=b&callback=c", {"oTmpl.c(1)"}},
        {"http://appsurl/getICloud?key=fresh&callback=c", {R"(oTmpl.c("b"))"}},
        {"http://appsurl/setICloud?value=a&callback=c", {"oTmpl.c(0)"}},
        {"http://appsurl/setICloud?key=k2&callback=c", {"oTmpl.c(0)"}},
        {"http://appsurl/getICloud?callback=c", {}},
        // A stored JSON text (a number here) reaches the page as its value; any other text stays a
        // string, never code.
        {"http://appsurl/setICloud?key=j&value=42", {}},
        {"http://appsurl/getICloud?key=j&callback=c", {"oTmpl.c(42)"}},
        {"http://appsurl/setICloud?key=x&value=1);alert(document.cookie", {}},
        {"http://appsurl/getICloud?key=x&callback=c", {R"(oTmpl.c("1);alert(document.cookie"))"}},
        // The network status.
        {"http://appsurl/networkStatus?callback=net", {"oTmpl.net({'isOnline':true})"}},
        {"http://appsurl/execute?type=digimarc", {}},
        // Toolbar settings a page registers: taken for the toolbar of the same name.
        {"http://appsurl/update?registerSettings=%5B%7B%22name%22%3A%22top%22%2C%22display%22%3A%22none%22%7D%5D"
         "&callback=settled",
         {R"(_trigger("settled"))"}},
        // A page's event: the page is asked for its data, then told it went out.
        {"http://appsurl/publish?event=menuOpen&paramsJson=%7B%22side%22%3A%22left%22%7D&callback=sent",
         {R"(oTmpl.getPublishData('menuOpen',{"side":"left"}))", "oTmpl.sent()"}},
        // The sign-in context: kept, then read back (the profile only).
        {"http://appsurl/setAppContext?value=%7B%22name%22%3A%22Ann%22%7D&token=tok-123", {}},
        {"http://appsurl/getAppContext?callback=ctx", {R"(oTmpl.ctx('{"name":"Ann"}'))"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(answersTo(c.url), c.answers);
    }
    // What the commands kept.
    EXPECT_EQ(ZVPageKeyValueStore::valueForKey("fontSize"), "14%20px");
    EXPECT_FALSE(ZVPageKeyValueStore::valueForKey("lineHeight"));
    EXPECT_EQ(ZVICloudManager::shared().get("k"), Json("a,b"));
    EXPECT_EQ(ZVICloudManager::shared().get("k2"), std::nullopt);
    EXPECT_EQ(model.toolBarTemplateSettings(), (Json{{"top.html", {{"name", "top"}, {"display", "none"}}}}));
    const auto providers = ZVUtilities::getOAuthProviderStore();
    ASSERT_TRUE(providers);
    EXPECT_EQ((*providers)["DefaultProvider"], (Json{{"profile", {{"name", "Ann"}}}, {"access_token", "tok-123"}}));
    EXPECT_EQ(defaults().stringForKey("defaultProvider"), "DefaultProvider");

    // No content yet is a failure in the words' table, never an empty list.
    const auto none = answersTo("http://appsurl/getjson/jsonObject?callback=cats");
    ASSERT_EQ(none.size(), 1u);
    ASSERT_EQ(none[0].rfind("oTmpl.cats(", 0), 0u) << none[0];
    EXPECT_EQ(platform::parseJson(none[0].substr(11, none[0].size() - 12)),
              ZVFailureWords::answerForPage(ZVFailureWords::wordsFor(ZVLocalFailure::ContentNotOnDevice)));
    // With categories in the model the page gets them all.
    model.setDataSource(Json::array({Json{{"cid", "7"}}}));
    EXPECT_EQ(answersTo("http://appsurl/getjson/jsonObject?callback=cats"),
              std::vector<std::string>{R"(oTmpl.cats([{"cid":"7"}]))"});
}

TEST_F(RequestHandlersTest, CommandsThatAreNotTheirsGoOnThroughTheTable) {
    // Each asked handler lets other requests pass; an ordinary link still loads.
    EXPECT_TRUE(send("http://example.org/story.html"));
    // A bridge command nobody takes is consumed, not loaded.
    EXPECT_FALSE(send("http://appsurl/somethingElse"));
    EXPECT_TRUE(handlerScripts(*screen->page).empty());
}

// ---- values pages keep ---------------------------------------------------------------------------

TEST_F(RequestHandlersTest, PagesReachOnlyTheValuesPagesStored) {
    // The app's own values, written or not yet written.
    defaults().setObject("40374", "Dynamic_netId");
    defaults().setObject("secret-setting", "someAppState");
    const char* appKeys[] = {"Dynamic_netId", "someAppState", "oAuthProvider", "ZVPageStoredKeys", "lastSplash"};
    for (const char* key : appKeys) {
        SCOPED_TRACE(key);
        EXPECT_EQ(answersTo(std::string("http://appsurl/addhash?key=") + key + "&value=evil&callback=kept"),
                  std::vector<std::string>{"oTmpl.kept(0)"});
        EXPECT_EQ(answersTo(std::string("http://appsurl/gethash/") + key), std::vector<std::string>{"_setHash('')"});
        answersTo(std::string("http://appsurl/deletekey/") + key);
    }
    EXPECT_EQ(defaults().stringForKey("Dynamic_netId"), "40374");
    EXPECT_EQ(defaults().stringForKey("someAppState"), "secret-setting");
    EXPECT_FALSE(defaults().objectForKey("oAuthProvider"));
    EXPECT_FALSE(defaults().objectForKey("lastSplash"));

    // Templates asking for values get the pages' only.
    answersTo("http://appsurl/addhash?key=fontSize&value=14%20px");
    EXPECT_EQ(ZVPageKeyValueStore::valuesForKeys(Json::array({"fontSize", "someAppState", "Dynamic_netId", 5})),
              (Json{{"fontSize", "14 px"}, {"someAppState", ""}, {"Dynamic_netId", ""}}));

    // Too long keys or values are refused.
    const std::string longValue(ZVPageKeyValueStore::kMaxValueLength + 1, 'x');
    EXPECT_EQ(answersTo("http://appsurl/addhash?key=big&value=" + longValue + "&callback=kept"),
              std::vector<std::string>{"oTmpl.kept(0)"});
    EXPECT_FALSE(defaults().objectForKey("big"));
}

// ---- sign-in context -----------------------------------------------------------------------------

TEST_F(RequestHandlersTest, SignInTokensGoToTheKeychainAndNeverToLogsOrPages) {
    platform::LogCapture log;
    answersTo("http://appsurl/setOAuthProvider?name=social&defaultProvider=yes&token=tok-secret-9&state=s1"
              "&profile=%7B%22name%22%3A%22Bo%22%2C%22gone%22%3Anull%2C%22inner%22%3A%7B%22x%22%3Anull%2C%22y%22%3A1%7D%7D");
    const auto providers = ZVUtilities::getOAuthProviderStore();
    ASSERT_TRUE(providers);
    // Nulls are dropped at the top and one level down.
    EXPECT_EQ((*providers)["social"],
              (Json{{"profile", {{"name", "Bo"}, {"inner", {{"y", 1}}}}}, {"access_token", "tok-secret-9"}, {"state", "s1"}}));
    EXPECT_EQ(defaults().stringForKey("defaultProvider"), "social");
    // Nothing of the token in the defaults file or the log; the page reading the context gets the profile.
    defaults().synchronize();
    EXPECT_EQ(platform::readFile(defaults().filePath()).value_or("").find("tok-secret-9"), std::string::npos);
    const auto answers = answersTo("http://appsurl/getAppContext?callback=ctx");
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0], R"(oTmpl.ctx('{"name":"Bo","inner":{"y":1}}'))");
    for (const auto& line : log.lines()) EXPECT_EQ(line.find("tok-secret-9"), std::string::npos) << line;
}

TEST_F(RequestHandlersTest, EmptyTokensSignOutAKnownProviderAndAddANewOne) {
    answersTo("http://appsurl/setOAuthProvider?name=social&token=t1&profile=%7B%7D");
    const struct {
        const char* url;
        bool socialThere;
        bool otherThere;
    } cases[] = {
        // An empty token for a name that has an entry removes it.
        {"http://appsurl/setOAuthProvider?name=social&token=", false, false},
        // For a new name it adds an entry with an empty token.
        {"http://appsurl/setOAuthProvider?name=other&token=&profile=%7B%7D", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        answersTo(c.url);
        const Json providers = ZVUtilities::getOAuthProviderStore().value_or(Json::object());
        EXPECT_EQ(providers.contains("social"), c.socialThere);
        EXPECT_EQ(providers.contains("other"), c.otherThere);
    }
    EXPECT_EQ(ZVUtilities::getOAuthProviderStore().value_or(Json())["other"]["access_token"], "");

    // setAppContext without a token signs the default provider out once it has an entry.
    answersTo("http://appsurl/setAppContext?value=%7B%7D&token=t2");
    answersTo("http://appsurl/setAppContext?value=%7B%7D");
    EXPECT_FALSE(ZVUtilities::getOAuthProviderStore().value_or(Json::object()).contains("DefaultProvider"));
    // A profile that is not JSON keeps no profile; getAppContext then answers the empty text.
    answersTo("http://appsurl/setAppContext?value=not-json&token=t3");
    EXPECT_EQ(answersTo("http://appsurl/getAppContext?callback=ctx"), std::vector<std::string>{"oTmpl.ctx('')"});
}

TEST_F(RequestHandlersTest, ResetOfflineDeletesNothingAndSaysWhy) {
    defaults().setInteger(3, "lastSplash");
    const std::string document = writeFile(ZLDocumentManager::documentFolderPath() + "/kept.pdf", "%PDF");
    platform::Reachability::setForcedStatus(platform::NotReachable);
    ZVUtilities::getAppDelegate().setIsReachable(false);
    answersTo("http://appsurl/reset?logout=true");
    EXPECT_TRUE(fs::exists(document));
    EXPECT_EQ(defaults().integerForKey("lastSplash"), 3);
    loop->drain();
    auto alert = platform::AlertView::topAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->tag(), 305);
    platform::Reachability::setForcedStatus(platform::ReachableViaWiFiNetwork);
    ZVUtilities::getAppDelegate().setIsReachable(true);
}

TEST_F(RequestHandlersTest, ACommandThatIsNoWellFormedUrlStillGetsItsAnswer) {
    // A raw "\\" in a value: the command is read as an engine reads it and answered.
    EXPECT_EQ(answersTo("http://appsurl/addhash?key=folder&value=C:\\docs&callback=kept"),
              (std::vector<std::string>{"oTmpl.kept(1)"}));
    EXPECT_EQ(answersTo("http://appsurl/gethash/folder"), (std::vector<std::string>{"_setHash('C:%5Cdocs')"}));
}

// ---- page events ---------------------------------------------------------------------------------

TEST_F(RequestHandlersTest, PublishPostsPageEventsButNotTheAppsOwnNotifications) {
    std::vector<platform::Notification> heard;
    auto& center = platform::NotificationCenter::defaultCenter();
    auto token = center.addObserver("", nullptr, [&](const platform::Notification& n) { heard.push_back(n); });
    screen->page->setScriptAnswer("oTmpl.getPublishData('menuOpen',{})", "open");

    EXPECT_EQ(answersTo("http://appsurl/publish?event=menuOpen&callback=done"),
              (std::vector<std::string>{"oTmpl.getPublishData('menuOpen',{})", "oTmpl.done()"}));
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].name, "menuOpen");
    EXPECT_EQ(heard[0].userInfo, (Json{{"event", "menuOpen"}, {"publishData", "open"}}));

    heard.clear();
    for (const char* name : {"CancelOperation", "EnterForeground_Notification", "DataSource_Available",
                             "UIKeyboardWillShowNotification", "AdsGetSucess", "AnimatemageViewer", "ClearCacheObject",
                             "UIApplicationWillResignActiveNotification", "UIApplicationWillTerminateNotification"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(answersTo(std::string("http://appsurl/publish?event=") + name + "&callback=done").empty());
    }
    // Without a name nothing goes out either.
    EXPECT_TRUE(answersTo("http://appsurl/publish?callback=done").empty());
    EXPECT_TRUE(heard.empty());
    center.removeObserver(token);
}

// ---- toolbar settings ----------------------------------------------------------------------------

TEST_F(RequestHandlersTest, RegisterSettingsReplacesOnlyTheNamedToolbarsSettings) {
    auto& model = ZVDataSourceManager::sharedInstance();
    const Json before = {{"top.html", {{"name", "top"}}}, {"bottom.html", {{"name", "bottom"}}}};
    model.setToolBarTemplateSettings(before);
    std::vector<std::string> relaid;
    ZLToolbarSettingsCalls calls;
    calls.toolbarSettingsChanged = [&](const std::string& key) { relaid.push_back(key); };
    ZLToolbarSettingsCalls::install(calls);

    const struct {
        const char* settings;
        std::vector<std::string> answers;
    } refused[] = {
        {"not%20json", {}},
        {"%7B%22name%22%3A%22top%22%7D", {}},  // a dictionary, not a list
        {"%5B%5D", {}},                        // an empty list
        {"%5B%7B%22name%22%3A%22side%22%7D%5D", {}},  // no toolbar of that name
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.settings);
        EXPECT_EQ(answersTo(std::string("http://appsurl/update?registerSettings=") + c.settings + "&callback=cb"),
                  c.answers);
        EXPECT_EQ(model.toolBarTemplateSettings(), before);
    }
    EXPECT_TRUE(relaid.empty());

    EXPECT_EQ(answersTo("http://appsurl/update?registerSettings=%5B%7B%22name%22%3A%22bottom%22%2C%22x%22%3A1%7D%5D"
                        "&callback=cb"),
              std::vector<std::string>{R"(_trigger("cb"))"});
    EXPECT_EQ(model.toolBarTemplateSettings(),
              (Json{{"top.html", {{"name", "top"}}}, {"bottom.html", {{"name", "bottom"}, {"x", 1}}}}));
    EXPECT_EQ(relaid, std::vector<std::string>{"bottom.html"});
}

// ---- calendar query ------------------------------------------------------------------------------

TEST_F(RequestHandlersTest, CalendarQueryAnswersTheStoresEventsAsQuotedJson) {
    const std::string query = "http://appsurl/nativeQuery?from=calendar&callback=cal&where="
                              "%7B%22startDate%22%3A%222024-05-01%22%2C%22endDate%22%3A%222024-05-31%22%7D";
    // An empty calendar answers an empty list.
    EXPECT_EQ(answersTo(query), std::vector<std::string>{"oTmpl.cal('[]')"});

    auto& store = platform::EventStore::shared();
    const auto at = [](const char* text) {
        return *platform::parseDate(text, "yyyy-MM-dd HH:mm:ss", platform::kTimeZoneLocal);
    };
    const auto save = [&](const char* title, const char* start, double minutes) {
        platform::CalendarEvent event = store.newEvent();
        event.title = title;
        event.startDate = at(start);
        event.endDate = event.startDate + minutes * 60;
        std::optional<platform::Error> error;
        ASSERT_TRUE(store.saveEvent(event, error)) << error->localizedDescription();
    };
    save("Regatta", "2024-05-20 14:00:00", 60);
    save("Summer fair", "2024-06-02 10:00:00", 60);
    save("Harbour's festival", "2024-05-02 09:30:00", 90);
    // The events of the span by their start, the page's quotes kept out of the script.
    EXPECT_EQ(answersTo(query),
              std::vector<std::string>{
                  R"(oTmpl.cal('[{"title":"Harbour\'s festival","date":"2024-05-02","startTime":"09:30:00","endTime":"11:00:00"},)"
                  R"({"title":"Regatta","date":"2024-05-20","startTime":"14:00:00","endTime":"15:00:00"}]'))"});
    // Another source, or dates that do not read, answer nothing.
    EXPECT_TRUE(answersTo("http://appsurl/nativeQuery?from=contacts&callback=cal&where=%7B%7D").empty());
    EXPECT_TRUE(answersTo("http://appsurl/nativeQuery?from=calendar&callback=cal&where=%7B%7D").empty());
}

// ---- books ---------------------------------------------------------------------------------------

TEST_F(RequestHandlersTest, BookChangesOfflineAnswerFalseAndShowTheConnectionAlert) {
    setOffline();
    EXPECT_EQ(answersTo("http://appsurl/books/add?name=Trips&callback=b"),
              std::vector<std::string>{R"(oTmpl.b({"result":false}))"});
    loop->drain();
    EXPECT_EQ(platform::AlertView::visibleAlerts().size(), 1u);
    // Reading commands do not wait for the network: they answer from the device's books.
    EXPECT_EQ(answersTo("http://appsurl/books/getItems?name=Trips&callback=b"), std::vector<std::string>{"oTmpl.b([])"});
}

// ---- custom analytics events ---------------------------------------------------------------------

class RecordingOmniture : public OmnitureClient {
public:
    void trackAction(const std::string& name, const Json& data) override { calls.emplace_back(name, data); }
    void trackActionFromBackground(const std::string& name, const Json& data) override { calls.emplace_back(name, data); }
    std::vector<std::pair<std::string, Json>> calls;
};

TEST_F(RequestHandlersTest, CustomEventsResolveCustomKeysAndDefaultValues) {
    const Json event =
        ZLRequestHandler::customEventParameters(R"({"custom.section":"news","when":"default.ZelvoEventStartTime",
                                                    "custom.gone":null,"other":"default.notAKey"})");
    EXPECT_EQ(event["section"], "news");
    EXPECT_FALSE(event.contains("custom.section"));
    EXPECT_FALSE(event.contains("custom.gone"));
    EXPECT_FALSE(event.contains("gone"));
    EXPECT_EQ(event["when"], event["ZelvoEventStartTime"]);
    EXPECT_EQ(event["other"], "default.notAKey");
    EXPECT_EQ(event["ZelvoEventOrientation"], "1");

    auto omniture = std::make_shared<RecordingOmniture>();
    ZVAnalyticsClients::install(omniture, nullptr);
    // The page escaped its JSON twice.
    answersTo("http://appsurl/analytics/customEvent?eventName=Shared&jsonParam=%257B%2522custom.section%2522%253A%2522news%2522%257D");
    ASSERT_TRUE(platform::DispatchQueue::awaitGlobalWork(10));
    ZVAnalyticsClients::install(nullptr, nullptr);
    ASSERT_EQ(omniture->calls.size(), 1u);
    EXPECT_EQ(omniture->calls[0].first, "Shared");
    EXPECT_EQ(omniture->calls[0].second["section"], "news");
}

// ---- saving a picture ----------------------------------------------------------------------------

TEST_F(RequestHandlersTest, SaveImageCopiesOnlyPicturesOfTheDocumentAndImageFolders) {
    const std::string picture = pngPicture();
    const std::string album = platform::PhotoAlbum::albumDirectory();
    // A downloaded document that is a picture.
    ZLDocumentManager documents;
    const std::string mapUrl = "http://127.0.0.1:8089/documents/map.png";
    writeFile(*documents.getFilePathFor(mapUrl, std::string("map.png")), picture);
    // A cached ad picture.
    const std::string adUrl = "http://127.0.0.1:8089/ads/banner.png";
    writeFile(*ZVCache::sharedCache().getLocalPathOfImage(adUrl, ZVCacheImageAd), picture);
    // A cached picture that is a link to a file elsewhere.
    const std::string outside = writeFile(platform::Paths::tmpDirectory() + "/private.png", picture);
    const std::string linkUrl = "http://127.0.0.1:8089/ads/link.png";
    const std::string link = *ZVCache::sharedCache().getLocalPathOfImage(linkUrl, ZVCacheImageAd);
    fs::create_symlink(outside, link);
    // A document that is no picture.
    const std::string notesUrl = "http://127.0.0.1:8089/documents/notes.png";
    writeFile(*documents.getFilePathFor(notesUrl, std::string("notes.png")), "just text");

    const struct {
        std::string url;
        size_t albumFiles;
    } cases[] = {
        {mapUrl, 1},
        {adUrl, 2},
        {linkUrl, 2},
        {notesUrl, 2},
        {"http://127.0.0.1:8089/nowhere.png", 2},
        {outside, 2},
        {"file://" + outside, 2},
        {"../../../../etc/passwd", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        // Consumed whatever became of it; the page hears nothing.
        EXPECT_TRUE(answersTo("http://appsurl/saveImage?url=" + platform::addingPercentEncoding(c.url, platform::CharacterSet::alphanumerics())).empty());
        EXPECT_EQ(filesIn(album).size(), c.albumFiles);
    }
    for (const auto& file : filesIn(album)) EXPECT_EQ(platform::readFile(file.string()), picture);
}

// ---- taking a photo ------------------------------------------------------------------------------

TEST_F(RequestHandlersTest, PhotosGoIntoThreeSlotsAndTheFourthReplacesTheOldest) {
    const std::string source = writeFile(platform::Paths::tmpDirectory() + "/pick.png", pngPicture(8, 6));
    std::vector<std::string> paths;
    for (int i = 0; i < 4; ++i) {
        platform::ImagePickerController::queuePickedFile(source);
        screen->listPage->clearHistory();
        EXPECT_TRUE(answersTo("http://appsurl/capture?callback=photo").empty());
        EXPECT_EQ(screen->cameraCaptureCallBack, "photo");
        ASSERT_TRUE(platform::ImagePickerController::topPicker());
        loop->drain();
        EXPECT_FALSE(platform::ImagePickerController::topPicker());
        // The answer goes to the screen's current page.
        ASSERT_EQ(handlerScripts(*screen->listPage).size(), 1u);
        const std::string answer = handlerScripts(*screen->listPage)[0];
        const std::string prefix = R"(oTmpl.photo({"imagePath":")";
        ASSERT_EQ(answer.rfind(prefix, 0), 0u) << answer;
        paths.push_back(answer.substr(prefix.size(), answer.size() - prefix.size() - 3));
        // Slots 1 to 3 get increasing dates, slot 2 the oldest.
        if (i < 3) {
            const auto age = std::chrono::hours(i == 1 ? 48 : 24 - i);
            fs::last_write_time(paths.back(), fs::file_time_type::clock::now() - age);
        }
    }
    EXPECT_EQ(paths[0], ZLRequestHandler::photoSlotPath(1));
    EXPECT_EQ(paths[1], ZLRequestHandler::photoSlotPath(2));
    EXPECT_EQ(paths[2], ZLRequestHandler::photoSlotPath(3));
    EXPECT_EQ(paths[3], ZLRequestHandler::photoSlotPath(2));
    EXPECT_EQ(fs::path(paths[0]).filename().string(), stringFromMD5("001").value() + ".png");
    // What is kept is a PNG of the picture.
    const auto kept = platform::Image::withContentsOfFile(paths[3]);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->mimeType(), "image/png");
    EXPECT_EQ(kept->pixelSize().width, 8);
}

TEST_F(RequestHandlersTest, AFileThatIsNoPictureIsRefusedAndNothingIsKept) {
    const std::string text = writeFile(platform::Paths::tmpDirectory() + "/notes.png", "not a picture");
    platform::ImagePickerController::queuePickedFile(text);
    answersTo("http://appsurl/capture?callback=photo");
    loop->drain();
    ASSERT_EQ(handlerScripts(*screen->listPage).size(), 1u);
    EXPECT_EQ(handlerScripts(*screen->listPage)[0],
              R"(oTmpl.photo({"imagePath":null,"success":false,"reason":"the chosen file is not a PNG, JPEG or GIF picture"}))");
    EXPECT_TRUE(filesIn(ZLRequestHandler::photoSlotFolder()).empty());
    EXPECT_FALSE(platform::ImagePickerController::topPicker());

    // A picker closed without a choice answers nothing and keeps the callback.
    screen->listPage->clearHistory();
    answersTo("http://appsurl/capture?callback=again");
    ASSERT_TRUE(platform::ImagePickerController::topPicker());
    platform::ImagePickerController::topPicker()->cancel();
    EXPECT_TRUE(handlerScripts(*screen->listPage).empty());
    EXPECT_EQ(screen->cameraCaptureCallBack, "again");
    EXPECT_FALSE(screen->imagePicker);
}

TEST_F(RequestHandlersTest, HostileCallbackNamesGetNoAnswer) {
    for (const char* url : {"http://appsurl/addhash?key=a&value=b&callback=alert(1)",
                            "http://appsurl/networkStatus?callback=x;alert(1)",
                            "http://appsurl/getjson/jsonObject?callback=%3C/script%3E"}) {
        SCOPED_TRACE(url);
        EXPECT_TRUE(answersTo(url).empty());
    }
}

}  // namespace
