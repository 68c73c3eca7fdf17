// The version check and the Settings reset clear exactly what they name and keep what they keep;
// the launch's cache-status step and the update while running.

#include "services_test_support.h"
#include "core/ZVCommitPoint.h"

#include "appshell/SettingsBundle.h"
#include "documents/ZLDocumentManager.h"
#include "platform/URLCache.h"
#include "platform/Log.h"
#include "screens/ZVCustomPopover+Shared.h"


using platform::Json;

namespace {

// Runs the version check, the reset from the Settings switch, the launch's cache-status step and
// the running update against real stores in a throwaway home. The fixture first puts recognisable
// data in the defaults, cache, document folder and cookie store; a test then calls one delegate
// entry point and looks at what is left. The later tests compare two cache statuses: a baseline
// committed as "old_timeStamp" and a newer one, set on the model or fetched from the server. Steps
// that talk to the server run on a thread of their own while the main loop is turned here.
class VersionCheckTest : public ServicesTest {
protected:
    // Something in every place a reset clears, and in the places it keeps.
    void fillEverything() {
        // Of the defaults written here, the install date is the one a reset has to carry over; the
        // others are there to be seen disappearing.
        defaults().setString("01/02/2020", "install_date");
        defaults().setObject(Json::array({"1", "2"}), "CatDownloaded");
        defaults().setBool(true, "CompleteDownload");
        defaults().setString("kept by nobody", "HomePageURL");
        defaults().setBool(true, "ISFirstLaunch");
        ASSERT_TRUE(cache().storeDataOfTypeForKey("[1]", ZVCacheDirectoryJSONData, "JsonPath"));
        ASSERT_TRUE(cache().storeTemplateContent("<list/>", std::string("list.html"), 2));
        // The path is kept in a member so that a test can look for the file itself after the
        // reset, without asking the cache that has just been cleared.
        jsonFile = *cache().cachePathForKey("JsonPath", ZVCacheDirectoryJSONData);
        ZLDocumentManager documents;
        documentFile = documents.getFilePathFor("http://news.example/issue.pdf", std::nullopt).value_or("");
        ASSERT_TRUE(platform::writeFileAtomically(documentFile, "%PDF"));
        platform::HttpCookie cookie;
        cookie.name = "session";
        cookie.value = "abc";
        cookie.domain = "127.0.0.1";
        platform::CookieStore::sharedStore().setCookie(cookie);
    }
    // Asks for the same name and number that fillEverything stored the template under; with either
    // of them different the answer would be false even before a reset.
    bool templatesPresent() { return cache().getTemplateDataOfName(std::string("list.html"), 2).has_value(); }

    std::string jsonFile;
    std::string documentFile;
};

TEST_F(VersionCheckTest, AFirstRunCountsAsANewVersionAndResetsEverythingButTheInstallDate) {
    fillEverything();
    // A picture the web pages loaded, kept by the shared URL cache in memory and on disk.
    const std::string picture = "http://server.test/6.0/apps/40374/images/a.png";
    auto urlCache = std::make_shared<InMemoryURLCache>(1 << 20, 1 << 20);
    // Installed before the check runs because the reset works on whichever URL cache is shared at
    // that moment.
    URLCache::setSharedURLCache(urlCache);
    urlCache->storeCachedResponse(
        CachedURLResponse{platform::UrlResponse(platform::Url(picture), 200, platform::HttpHeaders()), "PNG"},
        platform::UrlRequest::withString(picture));
    // Proves the picture is really held; without this the later absence would also pass if storing
    // had failed.
    ASSERT_TRUE(urlCache->cachedResponseForRequest(platform::UrlRequest::withString(picture)));
    // Nothing is stored under "BundleVersion" in the fresh home, and that counts as a new version.
    ASSERT_TRUE(delegate().isNewVersion());
    // Raised on purpose, so that the expectation further down can see the reset lower it.
    delegate().setNeedToShowCancelButtonOnNetworkError(true);
    delegate().checkVersionUpdate();
    EXPECT_FALSE(URLCache::sharedURLCache()->cachedResponseForRequest(platform::UrlRequest::withString(picture)));
    EXPECT_EQ(urlCache->currentDiskUsage(), 0u);

    // The check stores the bundle's CFBundleVersion, 61, after clearing the defaults; in the
    // opposite order the value would be wiped and each launch would reset again.
    EXPECT_EQ(defaults().stringForKey("BundleVersion"), "61");
    EXPECT_EQ(defaults().stringForKey("install_date"), "01/02/2020");
    EXPECT_FALSE(defaults().objectForKey("CatDownloaded"));
    EXPECT_FALSE(defaults().objectForKey("HomePageURL"));
    EXPECT_FALSE(defaults().boolForKey("ISFirstLaunch"));
    EXPECT_FALSE(defaults().boolForKey("enabled_preference"));
    EXPECT_FALSE(defaults().boolForKey("CompleteDownload"));
    // The first-run keys are written again, "version" with the app's version.
    EXPECT_EQ(defaults().stringForKey("version"), "6.1");
    EXPECT_EQ(defaults().stringForKey("package"), "com.zelvo.reader");
    EXPECT_EQ(defaults().stringForKey("package_number"), "40374");
    EXPECT_EQ(defaults().stringForKey("major_version"), "6.1");
    EXPECT_EQ(defaults().stringForKey("minor_version"), "61");

    EXPECT_FALSE(platform::fileExists(jsonFile));
    EXPECT_FALSE(templatesPresent());
    EXPECT_FALSE(platform::fileExists(ZLDocumentManager::documentFolderPath()));
    EXPECT_TRUE(platform::CookieStore::sharedStore().cookies().empty());
    EXPECT_FALSE(delegate().needToShowCancelButtonOnNetworkError());

    // The Settings page shows the switch off and the first-run information.
    auto settings = platform::parseJson(platform::readFile(SettingsBundle::settingsFilePath()).value_or(""));
    ASSERT_TRUE(settings);
    EXPECT_EQ((*settings)["enabled_preference"], false);
    EXPECT_EQ((*settings)["version"], "6.1");
    EXPECT_EQ((*settings)["install_date"], "01/02/2020");

    // The stored version makes the next launch keep its data.
    EXPECT_FALSE(delegate().isNewVersion());
    // The same data is laid down again and the same call made; the stored version is the
    // difference, and this time everything has to survive.
    fillEverything();
    delegate().checkVersionUpdate();
    EXPECT_TRUE(platform::fileExists(jsonFile));
    EXPECT_TRUE(templatesPresent());
    EXPECT_TRUE(defaults().objectForKey("CatDownloaded"));
    EXPECT_FALSE(platform::CookieStore::sharedStore().cookies().empty());
}

// In viewer mode the first app launched from the list is a new build's first run: the reset keeps
// the signed-in account and the app being launched.
TEST_F(VersionCheckTest, ANewVersionKeepsTheViewersAccountAndTheAppBeingLaunched) {
    // These three keys carry the account, its app list and the app chosen from it. HomePageURL is
    // added as an ordinary key, to show that the rest of the defaults is still cleared.
    defaults().setString("publisher@zelvo.test", "uname");
    defaults().setString(R"([{"netId":"40374"}])", "applistStr");
    defaults().setString("40374", "Dynamic_netId");
    defaults().setString("http://server.test/home", "HomePageURL");
    ASSERT_TRUE(delegate().isNewVersion());
    delegate().checkVersionUpdate();
    EXPECT_EQ(defaults().stringForKey("uname"), "publisher@zelvo.test");
    EXPECT_EQ(defaults().stringForKey("applistStr"), R"([{"netId":"40374"}])");
    EXPECT_EQ(defaults().stringForKey("Dynamic_netId"), "40374");
    EXPECT_FALSE(defaults().objectForKey("HomePageURL")) << "the rest is reset";
}

TEST_F(VersionCheckTest, AnotherStoredVersionIsANewVersion) {
    // The bundle says 61, so a stored 60 differs; once the current value is written the two are
    // equal and the version is no longer new.
    defaults().setString("60", "BundleVersion");
    EXPECT_TRUE(delegate().isNewVersion());
    delegate().setCurrentVersionToUserDefault();
    EXPECT_FALSE(delegate().isNewVersion());
}

TEST_F(VersionCheckTest, TheResetSwitchInTheSettingsFileClearsOnceAndIsTurnedOff) {
    // Stored first so that there is a BundleVersion to lose: the Settings reset clears it and does
    // not write it back, unlike the version check.
    delegate().setCurrentVersionToUserDefault();
    fillEverything();
    // Switch off: nothing happens.
    delegate().checkAndValidateAppSetting();
    EXPECT_TRUE(platform::fileExists(jsonFile));

    // The request comes from the settings file, as if the user had turned the switch on the
    // Settings page.
    ASSERT_TRUE(platform::writeFileAtomically(SettingsBundle::settingsFilePath(), R"({"enabled_preference": true})"));
    EXPECT_TRUE(delegate().isNeedToClearTheCacheFromSettings());
    delegate().checkAndValidateAppSetting();
    EXPECT_FALSE(platform::fileExists(jsonFile));
    EXPECT_FALSE(templatesPresent());
    EXPECT_EQ(defaults().stringForKey("install_date"), "01/02/2020");
    EXPECT_FALSE(defaults().objectForKey("BundleVersion"));  // the whole domain goes
    auto settings = platform::parseJson(platform::readFile(SettingsBundle::settingsFilePath()).value_or(""));
    ASSERT_TRUE(settings);
    // Written back as false by the reset. Left on, the switch would clear the data again at the
    // next check.
    EXPECT_EQ((*settings)["enabled_preference"], false);

    // Consumed: the next check keeps what is there.
    fillEverything();
    EXPECT_FALSE(delegate().isNeedToClearTheCacheFromSettings());
    delegate().checkAndValidateAppSetting();
    EXPECT_TRUE(platform::fileExists(jsonFile));
}

TEST_F(VersionCheckTest, ADamagedSettingsFileIsKeptAsideAndAsksForNothing) {
    // Neither the key nor the value is valid JSON, so nothing can be read from it, not even the
    // "yes" that looks like a request to reset.
    ASSERT_TRUE(platform::writeFileAtomically(SettingsBundle::settingsFilePath(), "{enabled_preference: yes"));
    EXPECT_FALSE(delegate().isNeedToClearTheCacheFromSettings());
    EXPECT_FALSE(platform::fileExists(SettingsBundle::settingsFilePath()));
    // The damaged text is moved to a ".corrupt" name, which frees the normal path for a new
    // settings file.
    EXPECT_TRUE(platform::fileExists(SettingsBundle::settingsFilePath() + ".corrupt"));
}

class KeptCookiesTest : public VersionCheckTest {
protected:
    void SetUp() override {
        // The base SetUp builds the bundle from these settings, so the entry has to be there
        // before it is called.
        extraSettings["handleCookies"] = "true";
        VersionCheckTest::SetUp();
    }
};

TEST_F(KeptCookiesTest, WithHandleCookiesOnAResetKeepsTheCookies) {
    fillEverything();
    delegate().checkVersionUpdate();
    // The cached file shows that the reset did run; without it the surviving cookie would prove
    // nothing.
    EXPECT_FALSE(platform::fileExists(jsonFile));
    ASSERT_EQ(platform::CookieStore::sharedStore().cookies().size(), 1u);
    EXPECT_EQ(platform::CookieStore::sharedStore().cookies()[0].value, "abc");
}

TEST_F(VersionCheckTest, FirstRunInformationIsWrittenOnceWithTheSupportLog) {
    delegate().saveSettingsParams();
    auto date = defaults().stringForKey("install_date");
    ASSERT_TRUE(date);
    EXPECT_EQ(date->size(), 10u);  // MM/dd/yyyy
    const std::string log = cache().getDownloadDataStoredPath() + "/logs.txt";
    auto text = platform::readFile(log);
    ASSERT_TRUE(text);
    // Searching backwards from position 0 can match only at the very start, so this tests that the
    // log begins with the heading and the date just stored.
    EXPECT_EQ(text->rfind("#### Application Information ####\nInstall Date : " + *date, 0), 0u);
    EXPECT_NE(text->find("\nPackageNumber : 40374\nMajorVersion : 6.1\nMinorVersion : 61\n#### End of Application Information #####\n"),
              std::string::npos);

    // Marks the date, the version and the log with values the first-run writing would not produce,
    // so that a second call that wrote any of the latter two again would be noticed.
    defaults().setString("03/04/2021", "install_date");
    defaults().setString("other", "version");
    ASSERT_TRUE(platform::writeFileAtomically(log, "kept"));
    delegate().saveSettingsParams();
    EXPECT_EQ(defaults().stringForKey("version"), "other");
    EXPECT_EQ(platform::readFile(log), "kept");
}

// ---- The launch's cache-status step --------------------------------------------------------------

TEST_F(VersionCheckTest, TheLaunchCacheStatusStepFailsWhenTheStatusCannotBeFetched) {
    ASSERT_TRUE(cache().storeTemplateContent("<list/>", std::string("list.html"), 2));
    server->addRouteKnob({.method = "", .path = "/6.0/cache/cacheStatus/*", .status = 500});
    // The step waits for the network, so it runs on another thread while this one turns the main
    // loop. The outer optional says whether it ended in time, the value inside is the step's own
    // answer.
    auto answer = offMain([&] { return delegate().performCleanUPcache(); });
    ASSERT_TRUE(answer);
    EXPECT_FALSE(*answer);
    // A status that could not be fetched says nothing about the templates, so the stored ones stay
    // and no download is begun.
    EXPECT_TRUE(templatesPresent());
    EXPECT_FALSE(delegate().downloadInProgress());
}

TEST_F(VersionCheckTest, ChangedTemplatesStartADownloadAndThePopoverIsReplacedOnTheMainThread) {
    // The stored status names older templates than the server's.
    ASSERT_TRUE(ZVCommitPoint::commitNamed("old_timeStamp", platform::toJsonText(Json{{"cache", Json::array({Json{{"tab", "4"}, {"updated_datetime", "2001-01-01 00:00:00"}}})}})));
    ASSERT_TRUE(cache().storeTemplateContent("<list/>", std::string("list.html"), 2));
    SharedCustomPopoverForUrlString("http://appsurl/popover?x=1");
    // Remembered so that a replacement can be told from the same popover merely being kept.
    auto before = currentSharedCustomPopover();

    platform::LogCapture log;
    auto answer = offMain([&] { return delegate().performCleanUPcache(); });
    ASSERT_TRUE(answer);
    ASSERT_TRUE(*answer);
    // The step ran off the main thread and leaves main-thread work to the loop; draining it makes
    // sure the popover has been dealt with before it is looked at.
    loop().drain();
    ASSERT_TRUE(model().isTemplatesDataUpdated());
    EXPECT_TRUE(delegate().downloadInProgress());
    auto after = currentSharedCustomPopover();
    ASSERT_TRUE(after);
    EXPECT_NE(after, before);
    // The replacement carries no page yet, whereas a leftover panel could still show content made
    // with the old templates.
    EXPECT_EQ(after->popOverURL, "");
    EXPECT_FALSE(log.contains("off the main thread"));
}

TEST_F(VersionCheckTest, ALaterLaunchUsesTheStoredStatusUnlessTheSettingsAskForARefresh) {
    // The flag reads the other way round from its name: set to true, it makes this a later launch,
    // and the step below then uses the stored status without a request.
    ZVUtilities::setFirstLaunchOfApp(true);
    const std::string status = platform::toJsonText(
        Json{{"cache", Json::array({Json{{"tab", "3"}, {"updated_datetime", "2026-01-01 10:00:00"}}})}});
    ASSERT_TRUE(cache().saveCacheStatusOfObject(status));
    // Each comparison adds 0 or 1, giving the number of requests whose path mentions cacheStatus
    // since the server started. The counts below are therefore running totals.
    auto statusRequests = [&] {
        size_t count = 0;
        for (const auto& record : server->requests()) count += record.path.find("cacheStatus") != std::string::npos;
        return count;
    };

    auto answer = offMain([&] { return delegate().performCleanUPcache(); });
    ASSERT_TRUE(answer);
    EXPECT_TRUE(*answer);
    EXPECT_EQ(statusRequests(), 0u);  // the stored status was applied

    // This setting overrides the stored status: the step now asks the server, and the total goes
    // from 0 to 1.
    ZVAppSettingsManager::sharedInstance().setAppSettingsDict(
        Json{{"quitToLaunchRefresh", "http://appsurl/refresh?type=1&tab=tab3,tab4"}});
    answer = offMain([&] { return delegate().performCleanUPcache(); });
    ASSERT_TRUE(answer);
    EXPECT_TRUE(*answer);
    EXPECT_EQ(statusRequests(), 1u);

    server->addRouteKnob({.method = "", .path = "/6.0/cache/cacheStatus/*", .drop = true});
    answer = offMain([&] { return delegate().performCleanUPcache(); });
    ASSERT_TRUE(answer);
    // The stored status is still there, but once a refresh has been asked for it does not stand in
    // for the lost answer, and the step fails.
    EXPECT_FALSE(*answer);
}

TEST_F(VersionCheckTest, TheTemplateStampOfTheServerIsComparedWithTheLastOneSeen) {
    auto fresh = offMain([&] { return delegate().isNeedToClearTheCachedTemplate(); });
    ASSERT_TRUE(fresh);
    EXPECT_TRUE(*fresh);  // none seen yet
    const auto records = server->requests();
    ASSERT_FALSE(records.empty());
    // The last path part is 4, the same tab number that marks templates in the cache status.
    EXPECT_EQ(records.back().path, "/6.0/cache/status/40374/4");

    server->addRouteKnob({.method = "GET", .path = "/6.0/cache/status/40374/4", .body = "2026-05-05 17:00:00",
                          .contentType = "text/plain"});
    defaults().setString("2026-05-05 17:00:00", "CachedTemplateTimeStamp");
    // The comparison is with an optional, so a call that did not end in time is not mistaken for
    // false and fails the test.
    EXPECT_EQ(offMain([&] { return delegate().isNeedToClearTheCachedTemplate(); }), false);
    // The stored stamp is now one day behind the 2026-05-05 the server still answers, so the
    // cached templates need clearing.
    defaults().setString("2026-05-04 17:00:00", "CachedTemplateTimeStamp");
    EXPECT_EQ(offMain([&] { return delegate().isNeedToClearTheCachedTemplate(); }), true);

    server->clearRouteKnobs();
    server->addRouteKnob({.method = "GET", .path = "/6.0/cache/status/40374/4", .status = 500});
    // The older stamp is still stored and would give true if the server answered; the failed
    // request alone turns the result to false.
    EXPECT_EQ(offMain([&] { return delegate().isNeedToClearTheCachedTemplate(); }), false);  // no answer, no clean-up
}

// ---- Update while running and the offline top-up --------------------------------------------------

TEST_F(VersionCheckTest, AnUpdateWithNothingChangedChangesNothing) {
    fillEverything();
    // An empty status names no tab at all, so there is nothing newer to find and the filled stores
    // have to stay as they are.
    model().setCacheStatus(Json::array());
    delegate().updateApplication();
    EXPECT_TRUE(platform::fileExists(jsonFile));
    EXPECT_TRUE(templatesPresent());
    EXPECT_TRUE(defaults().boolForKey("CompleteDownload"));
    EXPECT_FALSE(ZVUtilities::isFirstLaunchOfApp());
}

TEST_F(VersionCheckTest, AChangedSkeletonClearsTheContentButKeepsTheTemplates) {
    fillEverything();
    // Tab 3 is the skeleton's entry. The baseline says January and the status set below says
    // February, so the skeleton counts as updated; no tab 4 entry appears, hence the templates are
    // left alone.
    ASSERT_TRUE(ZVCommitPoint::commitNamed("old_timeStamp", platform::toJsonText(Json{{"cache", Json::array({Json{{"tab", "3"}, {"updated_datetime", "2026-01-01 10:00:00"}}})}})));
    model().setCacheStatus(Json::array({Json{{"tab", "3"}, {"updated_datetime", "2026-02-01 10:00:00"}}}));
    ASSERT_TRUE(model().isJsonSkeletonUpdated());
    delegate().updateApplication();
    EXPECT_FALSE(platform::fileExists(jsonFile));
    // The content has to be downloaded again, so the mark of a complete download goes together
    // with the files.
    EXPECT_FALSE(defaults().boolForKey("CompleteDownload"));
    EXPECT_TRUE(templatesPresent());
}

TEST_F(VersionCheckTest, ACategoryCountsAsUpdatedWhenItHasArticlesAndANewStamp) {
    auto entry = [](const char* id, const char* stamp) {
        return Json{{"tab", "5"}, {"category_id", id}, {"updated_datetime", stamp}};
    };
    ASSERT_TRUE(ZVCommitPoint::commitNamed("old_timeStamp", platform::toJsonText(Json{{"cache", Json::array({entry("1", "2026-01-01 10:00:00"), entry("2", "2026-01-01 10:00:00"),
                                                         entry("3", "2026-01-01 10:00:00")})}})));
    // A category keeps its articles under a key that is its own id as text. Category 1 holds one
    // article and has subcategory 2, which holds another; category 3 has no such key and so no
    // articles.
    model().setDataSource(Json::array({
        Json{{"cid", 1}, {"1", Json::array({Json{{"item_id", "a"}}})},
             {"subcats", Json::array({Json{{"cid", 2}, {"2", Json::array({Json{{"item_id", "b"}}})}}})}},
        Json{{"cid", 3}, {"subcats", Json::array()}},
    }));
    struct Case { const char* stamp1; const char* stamp2; const char* stamp3; bool updated; };
    // Each row moves at most one stamp from January to February. Row two changes category 1 and
    // row three its subcategory 2, and both count. Row four changes category 3, which holds no
    // articles, so the answer stays false.
    const Case cases[] = {
        {"2026-01-01 10:00:00", "2026-01-01 10:00:00", "2026-01-01 10:00:00", false},
        {"2026-02-01 10:00:00", "2026-01-01 10:00:00", "2026-01-01 10:00:00", true},
        {"2026-01-01 10:00:00", "2026-02-01 10:00:00", "2026-01-01 10:00:00", true},   // a subcategory
        {"2026-01-01 10:00:00", "2026-01-01 10:00:00", "2026-02-01 10:00:00", false},  // no articles kept
    };
    for (const auto& c : cases) {
        // The current status is replaced in each round while the committed baseline stays, so no
        // row depends on the one before it.
        model().setCacheStatus(Json::array({entry("1", c.stamp1), entry("2", c.stamp2), entry("3", c.stamp3)}));
        EXPECT_EQ(delegate().isAnyCategoryUpdated(), c.updated) << c.stamp1 << " " << c.stamp2 << " " << c.stamp3;
    }
}

TEST_F(VersionCheckTest, OnlyIncompleteCategoriesKeptOfflineAreToppedUp) {
    // Builds `count` articles that each state `total` as the size of the whole category; a
    // category is incomplete when it holds fewer than that total.
    auto articles = [](int count, int total) {
        Json list = Json::array();
        for (int i = 0; i < count; ++i) list.push_back(Json{{"item_id", std::to_string(i)}, {"total_records", total}});
        return list;
    };
    // Category 10 holds 10 of 10 and is full, 9 holds 9 of 10 and is one short, and 7 holds none.
    // Subcategory 8 holds 2 with a stated total of 0, so nothing is missing there.
    model().setDataSource(Json::array({
        Json{{"cid", 10}, {"10", articles(10, 10)}},
        Json{{"cid", 9}, {"9", articles(9, 10)}},
        Json{{"cid", 7}, {"7", Json::array()}, {"subcats", Json::array({Json{{"cid", 8}, {"8", articles(2, 0)}}})}},
    }));
    EXPECT_TRUE(delegate().categoriesToTopUp().empty());  // nothing kept offline
    // The stored list mixes text and a number, and has an empty entry and a 55 that matches no
    // category. The number 9 is still recognised and comes back as text, the two stray entries are
    // passed over, and the full 10 and 8 drop out, leaving 9 and 7.
    defaults().setObject(Json::array({"10", 9, "7", "", "55", "8"}), "CatDownloaded");
    EXPECT_EQ(delegate().categoriesToTopUp(), (std::vector<std::string>{"9", "7"}));
}

}  // namespace
