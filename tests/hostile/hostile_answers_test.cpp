// The built reader's headless launch against a server that answers one JSON request with
// something that is not that request's answer: a report of a failure that carries other keys too,
// an object of keys the answer never holds, or the wrong shape. Nothing of it is kept: a launch
// from the cache keeps the last good copy and reaches its home page from it, a first launch keeps
// nothing and the next launch asks again, and the log tells the refusal in the failure's words.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "HostileServer.h"
#include "SampleServerTest.h"
#include "ReaderProcess.h"
#include "networking/ZVDownloadGate.h"
#include "networking/ZVFailureWords.h"
#include "platform/FileUtil.h"
#include "platform/Paths.h"
#include "support/SamplePublication.h"

namespace {

namespace fs = std::filesystem;
using hostile::HostileRoute;
using hostile::Misbehaviour;

const std::string kLaunchLog = "/logs/";

struct JsonKind {
    const char* name;
    ZVDownloadKind kind;
    std::string route;
};

std::vector<JsonKind> launchKinds() {
    const std::string net = zvtest::samplePublication().netId;
    return {
        {"AppSettings", ZVDownloadKind::AppSettings, "/6.0/settings/getSettings/" + net + "/tablet"},
        {"MessageTable", ZVDownloadKind::MessageTable, "/6.0/localization/*"},
        {"CacheStatus", ZVDownloadKind::CacheStatus, "/6.0/cache/cacheStatus/" + net},
        {"Ads", ZVDownloadKind::Ads, "/6.0/getjson/ads/*"},
        {"Favourites", ZVDownloadKind::Favourites, "/6.0/getjson/favorites/*"},
    };
}

struct BadAnswer {
    const char* name;
    std::string body;
    ZVRefusal refusal;
};

// Each holds "maintenance", so that a copy of it anywhere in the cache is found.
const std::vector<BadAnswer>& badAnswers() {
    static const std::vector<BadAnswer> answers = {
        {"a failure report with other keys",
         R"({"status":"error","message":"maintenance","data":null,"appName":"Gazette","cache":[],"iOSLabels":{}})",
         ZVRefusal::ErrorObject},
        {"an object of unexpected keys", R"({"maintenance":1,"window":{"from":"02:00"}})", ZVRefusal::WrongShape},
        {"the wrong shape", R"(["maintenance"])", ZVRefusal::WrongShape},
    };
    return answers;
}

// The cache's files that hold `marker`.
std::vector<std::string> filesHolding(const std::string& folder, const std::string& marker) {
    std::vector<std::string> found;
    for (const auto& file : hostile::listFiles(folder))
        if (platform::readFile(folder + "/" + file).value_or("").find(marker) != std::string::npos) found.push_back(file);
    return found;
}

class HostileAnswers : public hostile::SampleServerTest {
protected:
    hostile::ReaderRun launch(const std::string& home, const std::string& label) {
        return hostile::runReader({"--headless", "--home", home, "--server", server_->domainURL(), "--time-limit", "30"},
                                  scratch_.path() + "/" + label, 35);
    }
    size_t requestsTo(const std::string& part) const {
        size_t count = 0;
        for (const auto& request : server_->requests())
            if (request.path.find(part) != std::string::npos) ++count;
        return count;
    }
    // The words the log must tell a refusal of `kind` in. (Settings that are none are not what
    // was asked for: the address may be another server's.)
    static std::string wordsOf(ZVDownloadKind kind, const BadAnswer& bad) {
        ZVRefusal refusal = bad.refusal;
        if (kind == ZVDownloadKind::AppSettings && bad.body.front() == '{' && refusal == ZVRefusal::WrongShape)
            refusal = ZVRefusal::NotItsKind;
        return ZVFailureWords::wordsFor({kind, std::nullopt, 200, refusal}).detail();
    }

};

TEST_F(HostileAnswers, ALaunchFromTheCacheKeepsTheLastGoodCopyOfEveryJsonKind) {
    // Each launch from a cache keeps the status it had as the previous one: after three honest
    // launches an honest launch leaves the cache as it found it.
    const std::string made = scratch_.path() + "/made";
    for (const char* label : {"first", "second", "third"}) ASSERT_EQ(launch(made, label).exitCode, 0) << label;
    const std::string before = hostile::folderFingerprint(made + "/caches/ZVCache", kLaunchLog);
    ASSERT_FALSE(before.empty());

    int index = 0;
    for (const auto& kind : launchKinds()) {
        for (const auto& bad : badAnswers()) {
            SCOPED_TRACE(std::string(kind.name) + ": " + bad.name);
            const std::string home = scratch_.path() + "/warm" + std::to_string(index++);
            fs::copy(made, home, fs::copy_options::recursive);
            server_->setRoute(HostileRoute{kind.route, Misbehaviour::Text, bad.body});
            const auto run = launch(home, "run" + std::to_string(index));
            // The ads and the favourites are asked for only while none are kept.
            if (kind.kind == ZVDownloadKind::Ads || kind.kind == ZVDownloadKind::Favourites) {
                EXPECT_EQ(server_->hits(), 0) << run.out;
                continue;
            }
            ASSERT_GT(server_->hits(), 0) << "not asked for";
            EXPECT_EQ(run.exitCode, 0) << run.out << run.log.substr(0, 3000);
            EXPECT_EQ(hostile::folderFingerprint(home + "/caches/ZVCache", kLaunchLog), before) << run.out;
            EXPECT_NE(run.log.find(wordsOf(kind.kind, bad)), std::string::npos)
                << "not told as \"" << wordsOf(kind.kind, bad) << "\"";
        }
    }
}

TEST_F(HostileAnswers, AFirstLaunchKeepsNoAdsNorFavouritesOfABadAnswerAndTheNextLaunchAsksAgain) {
    int index = 0;
    for (const auto& kind : launchKinds()) {
        if (kind.kind != ZVDownloadKind::Ads && kind.kind != ZVDownloadKind::Favourites) continue;
        for (const auto& bad : badAnswers()) {
            SCOPED_TRACE(std::string(kind.name) + ": " + bad.name);
            const std::string home = scratch_.path() + "/cold" + std::to_string(index++);
            server_->setRoute(HostileRoute{kind.route, Misbehaviour::Text, bad.body});
            const auto cold = launch(home, "cold" + std::to_string(index));
            EXPECT_EQ(cold.exitCode, 0) << cold.out << cold.log.substr(0, 3000);
            ASSERT_GT(server_->hits(), 0) << "not asked for";
            EXPECT_EQ(filesHolding(home + "/caches/ZVCache", "maintenance"), std::vector<std::string>{});
            EXPECT_NE(cold.log.find(wordsOf(kind.kind, bad)), std::string::npos)
                << "not told as \"" << wordsOf(kind.kind, bad) << "\"";

            server_->setRoute(std::nullopt);
            const size_t asked = requestsTo(kind.route.substr(0, kind.route.size() - 1));
            const auto next = launch(home, "next" + std::to_string(index));
            EXPECT_EQ(next.exitCode, 0) << next.out;
            EXPECT_GT(requestsTo(kind.route.substr(0, kind.route.size() - 1)), asked) << "not asked for again";
        }
    }
}

}  // namespace
