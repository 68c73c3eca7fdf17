// The common resources fetched with each new design, against the local server: where each lands
// (inside the resource folder only), the zip bundle merged entry by entry over what is there,
// answers that are no resource never stored, and files already present not fetched again.

#include "../facade/NetFixture.h"

#include "core/ZVAppSettingsManager.h"
#include "core/ZVCache.h"
#include "networking/ZLPreloadResources.h"
#include "platform/Bundle.h"
#include "platform/FileUtil.h"
#include "platform/Paths.h"
#include "platform/Log.h"
#include "platform/Reachability.h"
#include "support/ZipBundles.h"

#include <filesystem>
#include <optional>

namespace nettest {
namespace {

class PrefetchResourcesTest : public NetTest {
protected:
    void SetUp() override {
        NetTest::SetUp();
        // Places are read below the build's resource base, which the program points at its server.
        platform::Bundle::main().setInfoValue("ZVBaseResourceURL", server->resourceURL());
        ZVBuildSetting::reloadAll();
    }
    void TearDown() override {
        platform::Bundle::setMainBundlePath("");
        ZVBuildSetting::reloadAll();
        NetTest::TearDown();
    }

    std::string resources() const { return ZVCache::sharedCache().getRootPath() + "/" + ZVCache::kResourceFolderName; }
    std::string served(const std::string& below) const {
        const auto& files = samplePublication().resources;
        const auto found = files.find(below);
        return found == files.end() ? std::string() : found->second;
    }
    size_t asked(const std::string& below) const {
        return requestsTo("/resources_6.0.x/" + netId() + "/" + below).size();
    }
};

TEST_F(PrefetchResourcesTest, FilesAndTheBundleLandInTheResourceFolderOnly) {
    ZVAppSettingsManager::sharedInstance().setAppSettingsDict(
        Json{{"preLoadCommonResourcesList", Json::array({"css/gazette.css"})},
             {"preLoadResourcesList", Json::array({"js/gazette.js", "bundle/common.zip", "images/missing.png",
                                                   "../../../escape.css", server->domainURL() + "apps/escape.css"})}});
    const auto urls = ZLPreloadResources::resourcesUrlArray();
    ASSERT_EQ(urls.size(), 6u);
    EXPECT_TRUE(urls.front().ends_with("/bundle/common.zip")) << "the bundle first";
    EXPECT_EQ(urls[1], server->resourceURL() + "/" + netId() + "/css/gazette.css") << "then the common list";

    // A bundle entry already there is replaced, not a reason to drop the bundle.
    const std::string own = resources() + "/" + netId();
    ASSERT_TRUE(platform::createDirectories(own + "/css"));
    ASSERT_TRUE(platform::writeFileAtomically(own + "/css/common.css", "old"));

    ASSERT_TRUE(ZLPreloadResources::prefetchResources());
    const struct {
        const char* place;
        std::string content;  // "" : nothing there
    } cases[] = {
        {"css/gazette.css", served("css/gazette.css")},
        {"js/gazette.js", served("js/gazette.js")},
        {"css/common.css", "x"},  // the bundle's: checked below
        {"js/common.js", "x"},
        {"images/missing.png", ""},
        {"bundle/common.zip", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.place);
        const auto stored = platform::readFile(own + "/" + c.place);
        if (c.content.empty()) {
            EXPECT_FALSE(stored);
        } else {
            ASSERT_TRUE(stored);
            if (c.content != "x") {
                EXPECT_EQ(*stored, c.content);
            }
        }
    }
    EXPECT_NE(platform::readFile(own + "/css/common.css").value_or("old"), "old");
    EXPECT_FALSE(std::filesystem::exists(ZVCache::sharedCache().getRootPath() + "/tempFolder"));
    for (const auto& entry : std::filesystem::recursive_directory_iterator(platform::Paths::homeRoot()))
        EXPECT_NE(entry.path().filename(), "escape.css") << entry.path();

    // The second pass fetches only what is still missing.
    ASSERT_TRUE(ZLPreloadResources::verifyPrefetchResources());
    EXPECT_EQ(asked("css/gazette.css"), 1u);
    EXPECT_EQ(asked("images/missing.png"), 2u);
    EXPECT_EQ(asked("bundle/common.zip"), 1u) << "the check pass skips the bundle";
}

TEST_F(PrefetchResourcesTest, AnswersThatAreNoStyleSheetAreNeverKeptAndAskedForAgain) {
    ZVAppSettingsManager::sharedInstance().setAppSettingsDict(
        Json{{"preLoadResourcesList", Json::array({"css/gazette.css", "js/gazette.js"})}});
    const std::string own = resources() + "/" + netId();
    const struct {
        const char* name;
        const char* place;
        sampleserver::RouteKnob knob;
    } cases[] = {
        {"an HTML error page under 200", "css/gazette.css",
         {.body = "<!DOCTYPE html><html><body>Service unavailable</body></html>", .contentType = "text/html"}},
        {"an HTML page under a style sheet's type", "css/gazette.css",
         {.body = "<html><body>Sign in</body></html>", .contentType = "text/css"}},
        {"a JSON text", "css/gazette.css", {.body = R"({"css":"body{}"})", .contentType = "text/plain"}},
        {"an error object", "css/gazette.css", {.body = R"({"error":{"code":404,"message":"gone"}})"}},
        {"an error object as a script", "js/gazette.js", {.body = R"({"error":"gone"})", .contentType = "text/plain"}},
        {"a 500", "js/gazette.js", {.status = 500, .body = "var broken;", .contentType = "application/javascript"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(own);
        sampleserver::RouteKnob knob = c.knob;
        knob.path = "/resources_6.0.x/" + netId() + "/" + c.place;
        server->clearRouteKnobs();
        server->addRouteKnob(knob);
        const size_t before = asked(c.place);
        ASSERT_TRUE(ZLPreloadResources::prefetchResources());
        EXPECT_FALSE(platform::fileExists(own + "/" + c.place)) << "kept";
        // Nothing was kept, so the next pass asks again, and keeps the honest answer.
        server->clearRouteKnobs();
        ASSERT_TRUE(ZLPreloadResources::verifyPrefetchResources());
        EXPECT_GE(asked(c.place), before + 2);
        EXPECT_EQ(platform::readFile(own + "/" + c.place).value_or(""), served(c.place));
    }
}

// A bundle past its bounds (very many entries; far more bytes unpacked than it weighs) is refused
// as it is unpacked: nothing of it reaches the resource folder, no scratch folder stays, the
// single files are still fetched, and the log names the bound it passed.
TEST_F(PrefetchResourcesTest, ABundlePastItsBoundsLeavesNothingAndSaysWhy) {
    platform::TemporaryHome scratch;
    const std::string zip = scratch.path() + "/bundle.zip";
    for (const auto& bundle : testsupport::bundlesPastTheirBounds(zip, {{netId() + "/css/common.css", "p{}"}})) {
        SCOPED_TRACE(bundle.name);
        platform::removePath(zip);
        ASSERT_TRUE(bundle.write());
        server->clearRouteKnobs();
        server->addRouteKnob({.path = "/resources_6.0.x/" + netId() + "/bundle/" + bundle.name,
                              .body = platform::readFile(zip).value_or(""), .contentType = "application/zip"});
        ZVAppSettingsManager::sharedInstance().setAppSettingsDict(
            Json{{"preLoadResourcesList", Json::array({"bundle/" + bundle.name, "css/gazette.css"})}});
        std::filesystem::remove_all(resources());
        platform::LogCapture log;
        ASSERT_TRUE(ZLPreloadResources::prefetchResources());
        EXPECT_EQ(asked("bundle/" + bundle.name), 1u);
        EXPECT_TRUE(log.contains("[PRECACHE_STATE] The bundle: refused, " + bundle.refusal + "."));
        std::vector<std::string> kept;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(ZVCache::sharedCache().getRootPath()))
            if (entry.is_regular_file()) kept.push_back(std::filesystem::relative(entry.path(), resources()).string());
        EXPECT_EQ(kept, std::vector<std::string>{netId() + "/css/gazette.css"}) << "only the single file";
    }
}

// A new design's resources are staged over a home that has the last bundle's files. Only a bundle
// that came whole replaces them: one that failed, broke off or was refused (or a pass that never
// came to it) leaves them live when the update ends, and the pass says the bundle is not whole, so
// the design is not taken and the next launch asks again.
TEST_F(PrefetchResourcesTest, OnlyAWholeBundleReplacesTheCommonFilesTheHomeHad) {
    const std::string own = resources() + "/" + netId();
    const struct {
        const char* name;
        std::optional<sampleserver::RouteKnob> knob;  // how the bundle is answered
        bool named = true;                             // the settings list the bundle
        bool fetched = true;                           // the pass runs before the update ends
        bool whole = false;
    } cases[] = {
        {"a whole bundle", std::nullopt, true, true, true},
        {"no bundle named", std::nullopt, false, true, true},
        {"a 500", sampleserver::RouteKnob{.status = 500}},
        {"a cut bundle", sampleserver::RouteKnob{.bodyBytes = 100}},
        {"a maintenance page", sampleserver::RouteKnob{.body = "<html><body>maintenance</body></html>", .contentType = "text/html"}},
        {"a run that ended before the bundle", std::nullopt, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(resources());
        for (const char* file : {"/css/common.css", "/js/common.js", "/css/retired.css"})
            ASSERT_TRUE(platform::createDirectories(std::filesystem::path(own + file).parent_path().string()) &&
                        platform::writeFileAtomically(own + file, "old"));
        server->clearRouteKnobs();
        if (c.knob) {
            sampleserver::RouteKnob knob = *c.knob;
            knob.path = "/resources_6.0.x/" + netId() + "/bundle/common.zip";
            server->addRouteKnob(knob);
        }
        ZVAppSettingsManager::sharedInstance().setAppSettingsDict(Json{
            {"preLoadResourcesList", c.named ? Json::array({"bundle/common.zip", "css/gazette.css"}) : Json::array({"css/gazette.css"})}});
        auto& cache = ZVCache::sharedCache();
        ASSERT_TRUE(cache.beginTemplateResourceUpdate());
        if (c.fetched) {
            EXPECT_EQ(ZLPreloadResources::prefetchDesignResources().bundleWhole, c.whole);
        }
        ASSERT_TRUE(cache.finishTemplateResourceUpdate([] { return true; }));
        for (const char* file : {"/css/common.css", "/js/common.js"}) {
            const auto stored = platform::readFile(own + file);
            if (!c.named) {
                EXPECT_FALSE(stored) << file << " kept, though the new design has no bundle";
            } else if (c.whole) {
                EXPECT_NE(stored.value_or("old"), "old") << file << " not replaced by the new bundle";
            } else {
                EXPECT_EQ(stored.value_or(""), "old") << file << " of the last bundle lost";
            }
        }
        // What the new design no longer has goes only once its bundle came (or none is named).
        EXPECT_EQ(platform::fileExists(own + "/css/retired.css"), !c.whole);
        if (c.fetched) {
            EXPECT_EQ(platform::readFile(own + "/css/gazette.css").value_or(""), served("css/gazette.css"));
        }
    }
}

TEST_F(PrefetchResourcesTest, NothingToFetchOrNoConnectionAnswersNo) {
    ZVAppSettingsManager::sharedInstance().setAppSettingsDict(Json::object());
    EXPECT_FALSE(ZLPreloadResources::prefetchResources());
    EXPECT_FALSE(ZLPreloadResources::verifyPrefetchResources());
    ZVAppSettingsManager::sharedInstance().setAppSettingsDict(Json{{"preLoadResourcesList", Json::array({"css/gazette.css"})}});
    platform::Reachability::setForcedStatus(platform::NotReachable);
    EXPECT_FALSE(ZLPreloadResources::prefetchResources());
    platform::Reachability::setForcedStatus(std::nullopt);
    EXPECT_TRUE(requestsTo("/resources_6.0.x/" + netId() + "/css/gazette.css").empty());
}

}  // namespace
}  // namespace nettest
