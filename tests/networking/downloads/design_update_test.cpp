// The design and version updates the cache status announces, against the local server: the
// prompts, the reset that keeps the user's folders, the installation of a design bundle, and the
// store-upgrade prompt with its kept announcement.

#include "../facade/NetFixture.h"

#include "core/ZVCache.h"
#include "core/ZVCommitPoint.h"
#include "core/ZVDataSourceManager.h"
#include "networking/ZLAppVersionUpdater.h"
#include "networking/ZLRefreshRequestHandler.h"
#include "networking/ZLUserDrivenDesignUpdater.h"
#include "platform/Bundle.h"
#include "platform/FileUtil.h"
#include "platform/Log.h"
#include "platform/Reachability.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/OutsideOpener.h"
#include "support/ZipBundles.h"

#include <filesystem>

#include <zip.h>

namespace nettest {
namespace {

// A zip of (name, bytes) entries, as bytes.
std::string zipOf(const std::string& scratch, const std::vector<std::pair<std::string, std::string>>& entries) {
    // minizip writes to a file, not to memory, so the archive is built at `scratch` and read back.
    // The file is removed before returning, which lets a test pass the same path for several
    // archives.
    zipFile zf = zipOpen64(scratch.c_str(), APPEND_STATUS_CREATE);
    EXPECT_NE(zf, nullptr);
    for (const auto& [name, data] : entries) {
        // Zeroed entry info gives the entries no date or attributes of their own, as the tests
        // look at names and bytes alone.
        zip_fileinfo info{};
        EXPECT_EQ(zipOpenNewFileInZip64(zf, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                        Z_DEFAULT_COMPRESSION, 0),
                  ZIP_OK);
        // An entry with empty data is still opened and closed, so it stands in the archive with no
        // bytes.
        if (!data.empty()) zipWriteInFileInZip(zf, data.data(), static_cast<unsigned>(data.size()));
        zipCloseFileInZip(zf);
    }
    // Closing writes the zip's central directory, so the file has to be read after this call; read
    // earlier, the bytes would be no whole archive. A file that cannot be read gives an empty
    // string.
    zipClose(zf, nullptr);
    const std::string bytes = platform::readFile(scratch).value_or("");
    platform::removePath(scratch);
    return bytes;
}

// Fixture that puts recorders where the updaters would act on the app: the restart calls only
// count, the templates hand-over keeps its answer, and the opener records addresses. A test can
// then tell which way an updater chose without a relaunch. The helpers below build the
// announcement and serve the bundles it names.
class DesignUpdateTest : public NetTest {
protected:
    void SetUp() override {
        NetTest::SetUp();
        opener = std::make_shared<platform::RecordingOutsideOpener>();
        platform::Application::shared().setOutsideOpener(opener);
        // Starts from the calls already installed and replaces three of them, so the rest stay as
        // the base fixture left them. The lambdas hold `this`, so they are good for the life of
        // this test object.
        ZVAppDelegateCalls calls = ZVAppDelegateCalls::installed();
        calls.resetAndReLaunchApp = [this] { ++resets; };
        calls.restartKeepingTheCacheAside = [this] { ++restarts; };
        calls.recievedAllTemplateInfo = [this](const Json& answer, bool needToCache) {
            handed.push_back(answer);
            // Checked on every hand-over: templates from a bundle must be passed on with the wish
            // to cache them.
            EXPECT_TRUE(needToCache);
        };
        ZVAppDelegateCalls::install(calls);
    }
    void TearDown() override {
        // Alerts, the forced network status and the opener belong to process-wide objects. They
        // are put back here, before the base tears down, or the next test would start with them.
        platform::AlertView::resetForTesting();
        platform::Reachability::setForcedStatus(std::nullopt);
        platform::Application::shared().setOutsideOpener(nullptr);
        NetTest::TearDown();
    }

    static std::string dataFolder() { return ZVCache::sharedCache().getServerPath(); }

    // A cache status whose tab "0" entry announces a design with these bundles.
    static void announceDesign(bool optional, const std::vector<std::string>& bundles) {
        // The tab "0" entry is placed second on purpose, so the updater has to find it by its tab
        // and not by position; a later test reaches it as index 1. With no bundles "blocking" is
        // an empty array, enough for tests of the prompt alone. "optional" is sent as the text
        // "true" or "false", unlike the version announcement further down, which sends a JSON
        // boolean.
        Json blocking = Json::array();
        for (const auto& url : bundles) blocking.push_back(Json{{"url", url}});
        ZVDataSourceManager::sharedInstance().setCacheStatus(Json::array(
            {Json{{"tab", "1"}, {"timestamp", "1"}},
             Json{{"tab", "0"},
                  {"upgradeInfo", {{"title", "New look"}, {"msg", "Install it?"}, {"yesActionTitle", "Install"},
                                   {"noActionTitle", "Later"}, {"optional", optional ? "true" : "false"}}},
                  {"resources", {{"blocking", blocking}}}}}));
    }

    // Must keep the same "/design/" prefix as serve(), since the two meet only through the name.
    std::string bundleURL(const std::string& name) const { return server->rootURL() + "/design/" + name; }
    // Whatever the body is, it goes out as application/zip. An HTML page served this way can be
    // told from a bundle by its bytes, not by its type.
    void serve(const std::string& name, std::string body, int status = 200) {
        server->addRouteKnob(sampleserver::RouteKnob{"GET", "/design/" + name, status, std::move(body), "application/zip"});
    }

    std::shared_ptr<platform::RecordingOutsideOpener> opener;
    // The templates answers handed over, in order. A refused bundle must add none, so tests check
    // this for emptiness as well as for content.
    std::vector<Json> handed;
    // Counts the reset that wipes. It is kept apart from `restarts`, the relaunch that keeps the
    // cache aside, because accepting a design must take the second way and not the first.
    int resets = 0;
    int restarts = 0;
};

TEST_F(DesignUpdateTest, TheDesignPromptShowsOnceWithTheButtonsTheAnnouncementAllows) {
    auto& updater = ZLUserDrivenDesignUpdater::shared();
    // The entry has the right tab and even "resources", so the missing "upgradeInfo" is the one
    // thing that can hold the prompt back.
    ZVDataSourceManager::sharedInstance().setCacheStatus(Json::array({Json{{"tab", "0"}, {"resources", Json::object()}}}));
    updater.showDesignUpdateDialog();
    EXPECT_TRUE(platform::AlertView::visibleAlerts().empty()) << "no prompt without \"upgradeInfo\"";

    for (bool optional : {true, false}) {
        SCOPED_TRACE(optional ? "optional" : "mandatory");
        // The alerts and the updater both outlive a round of the loop. Clearing both makes the
        // count of one below belong to this round.
        platform::AlertView::resetForTesting();
        updater.resetForTesting();
        announceDesign(optional, {});
        updater.showDesignUpdateDialog();
        updater.showDesignUpdateDialog();
        const auto alerts = platform::AlertView::visibleAlerts();
        ASSERT_EQ(alerts.size(), 1u) << "a second call while it shows adds nothing";
        EXPECT_EQ(alerts[0]->title(), "New look");
        // Button 0 accepts and button 1 declines. A mandatory design has button 0 alone, so the
        // reader gets no way to decline.
        EXPECT_EQ(alerts[0]->numberOfButtons(), optional ? 2 : 1);
        EXPECT_EQ(alerts[0]->buttonTitleAtIndex(0), "Install");
        if (optional) {
            // Declining changes nothing and lets the prompt come again.
            alerts[0]->pressButtonAtIndex(1);
            // Lets whatever the press queued on the loop run before the flags are read.
            loop->drain();
            EXPECT_FALSE(updater.versionUpdateDailogDisplayed());
            EXPECT_FALSE(updater.isUpdateInProgress());
            // Both counters only grow, so a sum of zero shows that neither kind of relaunch was
            // asked for.
            EXPECT_EQ(resets + restarts, 0);
        }
    }
}

// Accepting restarts keeping the cached design and content aside (nothing of the cache, and none
// of the user's folders, is removed or moved by the answer itself): an install ended part way
// leaves the reader as it was.
TEST_F(DesignUpdateTest, AcceptingRestartsKeepingTheCacheAsideAndMovesNothing) {
    auto& updater = ZLUserDrivenDesignUpdater::shared();
    auto& defaults = platform::UserDefaults::standardUserDefaults();
    // Each kept folder gets a file holding the folder's own name, so the check at the end notices
    // folders that were swapped as well as files that were lost.
    for (const auto& name : ZLRefreshRequestHandler::keptFolderNames()) {
        ASSERT_TRUE(platform::createDirectories(dataFolder() + "/" + name));
        ASSERT_TRUE(platform::writeFileAtomically(dataFolder() + "/" + name + "/kept", name));
    }
    // This flag is what says a design is on offer; the test follows it through the answer.
    defaults.setBool(true, "forceDesignPending");

    announceDesign(true, {});
    // Forces Wi-Fi so that the outcome of accepting does not hang on the network of the machine
    // running the test.
    platform::Reachability::setForcedStatus(platform::ReachableViaWiFiNetwork);
    updater.showDesignUpdateDialog();
    ASSERT_EQ(platform::AlertView::visibleAlerts().size(), 1u);
    platform::AlertView::visibleAlerts()[0]->pressButtonAtIndex(0);
    loop->drain();

    EXPECT_EQ(restarts, 1);
    EXPECT_EQ(resets, 0) << "the install wipes nothing";
    EXPECT_TRUE(updater.isUpdateInProgress());
    // The design waits until it is installed: a relaunch that cannot install it leaves it on offer.
    EXPECT_TRUE(defaults.boolForKey("forceDesignPending"));
    EXPECT_FALSE(updater.isDesignAwaitingAnswer()) << "accepted in this run: not asked again";
    EXPECT_FALSE(defaults.objectForKey("restrictedResetInfo"));
    for (const auto& name : ZLRefreshRequestHandler::keptFolderNames())
        EXPECT_EQ(platform::readFile(dataFolder() + "/" + name + "/kept").value_or(""), name);
    // The kept files would also read right if they had been copied to the backup folder, so its
    // absence is checked by itself.
    EXPECT_FALSE(platform::fileExists(ZLRefreshRequestHandler::backupFolder()));
}

TEST_F(DesignUpdateTest, OnlyABundleThatDownloadsWholeAndHoldsTheTemplatesInstallsTheDesign) {
    auto& updater = ZLUserDrivenDesignUpdater::shared();
    // The templates list sits in a bundle under a folder named for the device class,
    // netId/json/Tablet or netId/json/Smartphone, so the path is built for the device the test
    // runs as.
    const std::string device = ZVUtilities::isIpadApp() ? "Tablet" : "Smartphone";
    // One plain template name beside one that climbs out of its folder: the first must survive
    // while the second is dropped, without the whole list being refused.
    const std::string templates = R"({"templates": {"1": {"home.html": "<html>{jsonStr}</html>", "../escape.html": "x"}}})";
    const std::string scratch = platform::Paths::homeRoot() + "/scratch.zip";
    // The served bodies differ in where they fail: a 404, a page under 200 that is no zip, a real
    // zip without a templates list, and at last a whole bundle.
    serve("missing.zip", "<html>not here</html>", 404);
    serve("page.zip", "<html>an error page</html>");
    serve("empty.zip", zipOf(scratch, {{"readme.txt", "no templates"}}));
    serve("good.zip", zipOf(scratch, {{netId() + "/json/" + device + "/getAllActiveTemplate", templates},
                                      {netId() + "/css/new.css", "body{}"}}));

    auto& defaults = platform::UserDefaults::standardUserDefaults();
    defaults.setBool(true, "forceDesignPending");
    // The fourth address is a file URL, not a web address. None of the four may count as an
    // install, so the call has to return false.
    announceDesign(false, {bundleURL("missing.zip"), bundleURL("page.zip"), bundleURL("empty.zip"), "file:///etc/passwd"});
    // Set by hand in place of an accepted prompt. The two calls below show that a failed install
    // leaves it on and a successful one clears it.
    updater.setIsUpdateInProgress(true);
    EXPECT_FALSE(updater.downloadAllResources());
    EXPECT_TRUE(updater.isUpdateInProgress()) << "nothing installed: the update stays";
    EXPECT_TRUE(defaults.boolForKey("forceDesignPending")) << "nothing installed: the design stays on offer";
    EXPECT_TRUE(handed.empty());
    EXPECT_FALSE(ZVCache::sharedCache().isTemplateFileExistForName("All_Template", 13));

    // A failing bundle beside a good one does not spoil the install: the 404 comes first and the
    // call still returns true.
    announceDesign(false, {bundleURL("missing.zip"), bundleURL("good.zip")});
    EXPECT_TRUE(updater.downloadAllResources());
    EXPECT_FALSE(updater.isUpdateInProgress());
    EXPECT_TRUE(defaults.boolForKey("forceDesignPending")) << "installed, its templates list staged: not yet committed";
    // The install has only staged its templates list. The flag is cleared by this commit, so a run
    // that ends before it still has the design on offer.
    ASSERT_TRUE(ZVCommitPoint::commit("the launch's content"));
    EXPECT_FALSE(defaults.boolForKey("forceDesignPending")) << "installed and committed: the design is had";
    // Exactly one answer from the two calls: the four bad bundles added nothing.
    ASSERT_EQ(handed.size(), 1u);
    const Json& kind = handed[0]["templates"]["1"];
    EXPECT_TRUE(kind.contains("home.html"));
    EXPECT_FALSE(kind.contains("../escape.html")) << "template names that are no plain names are dropped";
    EXPECT_TRUE(ZVCache::sharedCache().isTemplateFileExistForName("All_Template", 13));
    // The design's resources are where its pages load them from; nothing else of the bundle stays.
    const std::string root = ZVCache::sharedCache().getRootPath();
    // The bundle's paths are kept below the resource folder: netId/css/new.css in the zip ends as
    // resources_6.0.x/netId/css/new.css.
    EXPECT_EQ(platform::readFile(root + "/resources_6.0.x/" + netId() + "/css/new.css").value_or(""), "body{}");
    EXPECT_FALSE(platform::fileExists(root + "/resources_6.0.x/" + netId() + "/json")) << "the bundle's answers are not kept";
    EXPECT_FALSE(platform::fileExists(root + "/resources_5.0.x"));
    EXPECT_FALSE(platform::fileExists(root + "/good.zip"));
}

// An installed design is claimed only with the step that installs it: until the launch's content
// commits, the stored status does not claim it and it stays on offer; a step called off (the
// relaunch from the cached content) or a run ended before the commit (the next start) leaves the
// design unclaimed, on offer, and the templates list of before.
TEST_F(DesignUpdateTest, AnInstalledDesignIsClaimedOnlyWithTheCommitOfItsStep) {
    auto& updater = ZLUserDrivenDesignUpdater::shared();
    auto& defaults = platform::UserDefaults::standardUserDefaults();
    const std::string device = ZVUtilities::isIpadApp() ? "Tablet" : "Smartphone";
    const std::string scratch = platform::Paths::homeRoot() + "/scratch.zip";
    const std::string newList = R"({"templates": {"1": {"home.html": "<html>new {jsonStr}</html>"}}})";
    serve("good.zip", zipOf(scratch, {{netId() + "/json/" + device + "/getAllActiveTemplate", newList}}));
    // Builds a stored status whose tab "0" entry carries the given design stamp, the value the
    // claim is read from.
    const auto status = [](const std::string& design) {
        return Json{{"cache", Json::array({Json{{"tab", "0"}, {"updated_datetime", design}}})}}.dump();
    };
    // Reads committed content only, so a stamp that is merely staged does not show. A missing or
    // unreadable status gives an empty string, which matches neither "1" nor "2" and so fails the
    // checks.
    const auto committedDesignStamp = [] {
        const auto text = ZVCommitPoint::readCommitted(ZVCommitPoint::Stamp::PreviousStatus);
        const auto parsed = text ? platform::parseJson(*text) : std::nullopt;
        return parsed ? platform::textForKey((*parsed)["cache"][0], "updated_datetime") : std::string();
    };
    enum class End { Committed, CalledOff, RunEnded };
    for (const End end : {End::Committed, End::CalledOff, End::RunEnded}) {
        SCOPED_TRACE(static_cast<int>(end));
        // The last launch stored the status announcing design "2" and kept design "1" with its list.
        ASSERT_TRUE(ZVCommitPoint::stage(ZVCommitPoint::Stamp::PreviousStatus, status("1")));
        ASSERT_TRUE(ZVCommitPoint::stage(ZVCommitPoint::Stamp::LatestStatus, status("2")));
        ASSERT_TRUE(ZVCommitPoint::stage(ZVCommitPoint::Stamp::TemplatesList, R"({"templates": {"1": {"home.html": "old"}}})"));
        ASSERT_TRUE(ZVCommitPoint::commit("the last launch"));
        defaults.setBool(true, "forceDesignPending");
        announceDesign(false, {bundleURL("good.zip")});
        Json announced = ZVDataSourceManager::sharedInstance().cacheStatus();
        // Index 1 is the tab "0" entry as announceDesign() orders it. Its stamp "2" is the one the
        // committed status must carry once the design is had.
        announced[1]["updated_datetime"] = "2";
        ZVDataSourceManager::sharedInstance().setCacheStatus(announced);

        // The install's restart stages its new status; the bundle installs during its launch.
        ZVCommitPoint::begin("the install's status");
        // The staged status still says design "1", so the restart by itself claims nothing. After
        // the install and the commit it must read "2".
        ASSERT_TRUE(ZVCommitPoint::stage(ZVCommitPoint::Stamp::PreviousStatus, status("1")));
        updater.setIsUpdateInProgress(true);
        ASSERT_TRUE(updater.downloadAllResources());
        // The install has succeeded, yet the committed status still has to say "1", since the step
        // is open.
        EXPECT_EQ(committedDesignStamp(), "1") << "claimed before the step's content is in";
        EXPECT_TRUE(defaults.boolForKey("forceDesignPending"));

        // Three ways to end the open step: commit it, call it off within the run, or recover as
        // the next start does after a run that stopped short.
        switch (end) {
        case End::Committed: ASSERT_TRUE(ZVCommitPoint::commit("the launch's content")); break;
        case End::CalledOff: ZVCache::sharedCache().nuetralizeRefresh(); break;
        case End::RunEnded: ZVCommitPoint::recover(); break;
        }
        // Committed gives stamp "2", a cleared flag and the new list; the other two ends give
        // stamp "1", the flag still set and the old list.
        const bool had = end == End::Committed;
        EXPECT_EQ(committedDesignStamp(), had ? "2" : "1");
        EXPECT_EQ(defaults.boolForKey("forceDesignPending"), !had) << "the design stays on offer until it is had";
        // The word "new" stands in the bundle's list and not in the old one, so finding it tells
        // which list is committed.
        EXPECT_EQ(ZVCommitPoint::readCommitted(ZVCommitPoint::Stamp::TemplatesList).value_or("").find("new") != std::string::npos, had);
        // All three ends must close the step, or the next round would begin inside this one.
        EXPECT_FALSE(ZVCommitPoint::isOpen());
        handed.clear();
    }
}

// A design bundle past its bounds, its templates included, installs nothing: the stored templates
// stay, the design stays on offer, nothing of it reaches the resource folder or stays beside it,
// and the log names the bound it passed.
TEST_F(DesignUpdateTest, ABundlePastItsBoundsInstallsNothingAndLeavesNothing) {
    auto& updater = ZLUserDrivenDesignUpdater::shared();
    const std::string device = ZVUtilities::isIpadApp() ? "Tablet" : "Smartphone";
    // A templates list and a style sheet, the same make-up as the bundle that installs in an
    // earlier test. It is the base for the oversized ones, so a refusal is owed to the bound and
    // not to missing templates.
    const testsupport::ZipEntries design = {
        {netId() + "/json/" + device + "/getAllActiveTemplate", R"({"templates": {"1": {"home.html": "<html>{jsonStr}</html>"}}})"},
        {netId() + "/css/new.css", "body{}"}};
    // The archives are built in a home of their own, away from the cache root that is searched for
    // leftovers below.
    platform::TemporaryHome scratch;
    const std::string zip = scratch.path() + "/bundle.zip";
    auto& defaults = platform::UserDefaults::standardUserDefaults();
    const std::string root = ZVCache::sharedCache().getRootPath();
    for (const auto& bundle : testsupport::bundlesPastTheirBounds(zip, design)) {
        SCOPED_TRACE(bundle.name);
        // The path is shared by all the bundles, so the previous archive goes first and the next
        // one is written to a fresh file.
        platform::removePath(zip);
        ASSERT_TRUE(bundle.write());
        serve(bundle.name, platform::readFile(zip).value_or(""));
        defaults.setBool(true, "forceDesignPending");
        announceDesign(false, {bundleURL(bundle.name)});
        updater.setIsUpdateInProgress(true);
        // Made anew for each bundle, so a refusal logged for an earlier one cannot satisfy the
        // check.
        platform::LogCapture log;
        EXPECT_FALSE(updater.downloadAllResources());
        // The line must carry both the bundle's name and the wording of its own bound; being
        // refused for another reason would fail here.
        EXPECT_TRUE(log.contains("[UDDR_STATE] the design bundle " + bundle.name + ": The bundle: refused, " + bundle.refusal + "."));
        EXPECT_TRUE(updater.isUpdateInProgress());
        EXPECT_TRUE(defaults.boolForKey("forceDesignPending"));
        EXPECT_TRUE(handed.empty());
        EXPECT_FALSE(ZVCache::sharedCache().isTemplateFileExistForName("All_Template", 13));
        EXPECT_FALSE(platform::fileExists(root + "/resources_6.0.x/" + netId() + "/css/new.css"));
        EXPECT_FALSE(platform::fileExists(root + "/resources_6.0.x/many"));
        EXPECT_FALSE(platform::fileExists(root + "/resources_5.0.x"));
        EXPECT_FALSE(platform::fileExists(root + "/" + bundle.name));
    }
}

// A bundle that installs while the served templates' resources are still being staged: when that
// update finishes, the bundle's files stay, over the older ones the update had fetched.
TEST_F(DesignUpdateTest, ABundleInstalledWhileResourcesAreStagedKeepsItsFilesWhenTheUpdateFinishes) {
    auto& cache = ZVCache::sharedCache();
    const std::string device = ZVUtilities::isIpadApp() ? "Tablet" : "Smartphone";
    const std::string live = cache.getRootPath() + "/resources_6.0.x/" + netId();
    const std::string scratch = platform::Paths::homeRoot() + "/scratch.zip";
    // The list names no template, and the bundle installs all the same: this test is about the
    // resource files that come with it.
    serve("good.zip", zipOf(scratch, {{netId() + "/json/" + device + "/getAllActiveTemplate", R"({"templates": {}, "x": 1})"},
                                      {netId() + "/css/site.css", "bundle css"},
                                      {netId() + "/images/logo.png", "bundle png"}}));
    // Creates the parent folders first, because the staged css and js folders need not exist yet.
    auto write = [](const std::string& path, const std::string& bytes) {
        return platform::createDirectories(std::filesystem::path(path).parent_path().string()) &&
               platform::writeFileAtomically(path, bytes);
    };
    ASSERT_TRUE(write(live + "/css/site.css", "old css"));
    // Opens the staging that stagedResourcePath() maps into, so it has to come before the two
    // calls below.
    ASSERT_TRUE(cache.beginTemplateResourceUpdate());
    const auto stagedCss = cache.stagedResourcePath(live + "/css/site.css");
    const auto stagedJs = cache.stagedResourcePath(live + "/js/app.js");
    // The staged paths are optional values; they are checked here because the writes below
    // dereference them.
    ASSERT_TRUE(stagedCss && stagedJs);
    // site.css now has an old live copy and a served staged one, and the bundle will bring a
    // third. app.js exists in the staging alone.
    ASSERT_TRUE(write(*stagedCss, "served css"));
    ASSERT_TRUE(write(*stagedJs, "served js"));

    announceDesign(false, {bundleURL("good.zip")});
    // The bundle writes straight to the live folder while the update is open, so its files can be
    // read before the update finishes.
    ASSERT_TRUE(ZLUserDrivenDesignUpdater::shared().downloadAllResources());
    EXPECT_EQ(platform::readFile(live + "/css/site.css").value_or(""), "bundle css");
    EXPECT_EQ(platform::readFile(live + "/images/logo.png").value_or(""), "bundle png");

    // Finishing meets three cases: site.css is in both places and the bundle's copy wins, logo.png
    // is live but was not staged and must stay, and app.js was staged only and moves into the live
    // folder.
    ASSERT_TRUE(cache.finishTemplateResourceUpdate([] { return true; }));
    EXPECT_EQ(platform::readFile(live + "/css/site.css").value_or(""), "bundle css") << "the bundle's file is newer";
    EXPECT_EQ(platform::readFile(live + "/images/logo.png").value_or(""), "bundle png") << "not dropped as unused";
    EXPECT_EQ(platform::readFile(live + "/js/app.js").value_or(""), "served js");
}

TEST_F(DesignUpdateTest, ANewerVersionPromptsOnceLaunchedAndItsStorePageOpensOnTheWebOnly) {
    auto& versions = ZLAppVersionUpdater::shared();
    auto announcement = [](const std::string& version, bool optional, const std::string& store) {
        return Json{{"ios", {{"version", version}, {"appStoreUrl", store}}},
                    {"upgradeInfo", {{"title", "Update"}, {"msg", "A new version"}, {"yesActionTitle", "Update"},
                                     {"noActionTitle", "Not now"}, {"optional", optional}}}};
    };
    platform::Bundle::main().setInfoValue("CFBundleShortVersionString", "2.1");

    // Before launch the announcement waits.
    ZVUtilities::getAppDelegate().setIsViewAddedToWindow(false);
    // The version is newer and would prompt, but the view is not in the window yet. The
    // announcement is kept in appVersionInfo() instead of being lost.
    versions.versionUpdate(announcement("2.2", true, "https://store.example/app"));
    EXPECT_TRUE(platform::AlertView::visibleAlerts().empty());
    ASSERT_TRUE(versions.appVersionInfo());

    ZVUtilities::getAppDelegate().setIsViewAddedToWindow(true);
    struct Case {
        const char* what;
        std::string version;
        bool prompts;
    };
    // Versions are compared as decimal numbers and not part by part: "2.10" is 2.1, equal to the
    // installed "2.1", so no prompt, while 2.2 is greater. The newer row stands last, so its
    // announcement is the one replayed further down.
    const Case cases[] = {
        {"2.10 reads as 2.1: not newer", "2.10", false},
        {"the same version", "2.1", false},
        {"no number", "next", false},
        {"newer", "2.2", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        platform::AlertView::resetForTesting();
        versions.versionUpdate(announcement(c.version, true, "https://store.example/app"));
        EXPECT_EQ(platform::AlertView::visibleAlerts().size(), c.prompts ? 1u : 0u);
        // Declines the prompt, so that it is no longer showing when the next announcement comes.
        if (c.prompts) platform::AlertView::visibleAlerts()[0]->pressButtonAtIndex(1);
        loop->drain();
    }
    EXPECT_TRUE(opener->opened().empty()) << "declining opens nothing";

    // The kept announcement is replayed once the home page is in.
    platform::AlertView::resetForTesting();
    // Declining did not drop the announcement: it can still be replayed, and asks with both
    // buttons again.
    versions.updateAppIfPending();
    ASSERT_EQ(platform::AlertView::visibleAlerts().size(), 1u);
    EXPECT_EQ(platform::AlertView::visibleAlerts()[0]->numberOfButtons(), 2);
    platform::AlertView::visibleAlerts()[0]->pressButtonAtIndex(0);
    loop->drain();
    ASSERT_EQ(opener->opened().size(), 1u);
    EXPECT_EQ(opener->opened()[0], "https://store.example/app");
    // Accepting is what ends the kept announcement; after it there is nothing left to replay.
    EXPECT_FALSE(versions.appVersionInfo());

    // A mandatory prompt during a return to the foreground holds the refresh back until answered;
    // a store page that is no web address is not opened.
    platform::AlertView::resetForTesting();
    // Stands for a return to the foreground. With it set, the mandatory prompt turns
    // ignoreRefresh() on.
    platform::UserDefaults::standardUserDefaults().setBool(true, "bgToFgRefresh");
    versions.versionUpdate(announcement("3.0", false, "javascript:alert(1)"));
    ASSERT_EQ(platform::AlertView::visibleAlerts().size(), 1u);
    EXPECT_EQ(platform::AlertView::visibleAlerts()[0]->numberOfButtons(), 1);
    EXPECT_EQ(platform::AlertView::visibleAlerts()[0]->tag(), 1);
    EXPECT_TRUE(versions.ignoreRefresh());
    // The same version with a proper store address arrives while the prompt shows. It adds no
    // second alert, and the press below shows that it does not replace the first one's address
    // either.
    versions.versionUpdate(announcement("3.0", false, "https://store.example/app"));
    EXPECT_EQ(platform::AlertView::visibleAlerts().size(), 1u) << "one prompt at a time";
    platform::AlertView::visibleAlerts()[0]->pressButtonAtIndex(0);
    loop->drain();
    // Still the one page opened earlier: the press used the "javascript:" address of the prompt on
    // screen, which was not opened.
    EXPECT_EQ(opener->opened().size(), 1u);
    // The answer lets the refresh go on and frees the prompt even though no store page was opened,
    // so a bad address cannot hold the app back.
    EXPECT_FALSE(versions.ignoreRefresh());
    EXPECT_FALSE(versions.updateAlertDisplayed());
}

}  // namespace
}  // namespace nettest
