// The built reader's offline top-up against a server that answers it with something that is not
// the category kept: a report of a failure with other keys, the category without its articles,
// another category, a page, the wrong shape. A category kept offline whose stored list is short is
// fetched whole after the content comes in; a bad answer to that must leave the kept copy as it
// was (it still reads with the server gone), be told, and be asked again at the next launch.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <regex>
#include <utility>
#include <string>
#include <vector>

#include "HostileServer.h"
#include "SampleServerTest.h"
#include "ReaderProcess.h"
#include "platform/FileUtil.h"
#include "platform/Paths.h"
#include "platform/UserDefaults.h"
#include "platform/Values.h"
#include "support/SamplePublication.h"

namespace {

using hostile::HostileRoute;
using hostile::Misbehaviour;

// Culture (103) is kept offline; its Archive (208) has 45 articles, of which the content holds 20.
const std::string kKept = "103";
const std::string kArchive = "208";

class HostileTopUp : public hostile::SampleServerTest {
protected:
    hostile::ReaderRun launch(const std::string& label, std::vector<std::string> extra = {}) {
        std::vector<std::string> args = {"--headless", "--home", home(), "--server", server_->domainURL(), "--time-limit", "60"};
        args.insert(args.end(), extra.begin(), extra.end());
        return hostile::runReader(args, scratch_.path() + "/" + label, 70);
    }
    std::string home() const { return scratch_.path() + "/home"; }
    std::string contentFolder() const { return home() + "/caches/ZVCache"; }
    // The fewest of the Archive's articles any stored copy of the kept category holds (the
    // copies with articles: the skeleton names the categories only).
    size_t storedArchiveArticles() const {
        size_t fewest = std::string::npos;
        const std::string kept = "\"cid\":" + kKept + ",";
        const std::string mark = "\"category_id\":\"" + kArchive + "\"";
        for (const auto& file : hostile::listFiles(contentFolder())) {
            const std::string text = platform::readFile(contentFolder() + "/" + file).value_or("");
            if (text.find(kept) == std::string::npos || text.find("\"item_id\"") == std::string::npos) continue;
            size_t count = 0;
            for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + 1)) ++count;
            fewest = std::min(fewest, count);
        }
        return fewest == std::string::npos ? 0 : fewest;
    }
    // The categories and articles a run's summary says the cache holds.
    static std::pair<int, int> cached(const hostile::ReaderRun& run) {
        std::smatch found;
        if (!std::regex_search(run.out, found, std::regex(R"((\d+) categories, (\d+) articles)"))) return {0, 0};
        return {std::stoi(found[1]), std::stoi(found[2])};
    }
    bool cacheHolds(const std::string& marker) const {
        for (const auto& file : hostile::listFiles(contentFolder()))
            if (platform::readFile(contentFolder() + "/" + file).value_or("").find(marker) != std::string::npos) return true;
        return false;
    }
    size_t topUpRequests() const {
        size_t count = 0;
        for (const auto& path : server_->requestPaths()) count += path.starts_with(topUpPath());
        return count;
    }
    std::string topUpPath() const { return "/6.0/getjson/jsonObject/" + zvtest::samplePublication().netId + "/" + kKept + "/"; }

};

TEST_F(HostileTopUp, AKeptCategorySurvivesABadTopUpAndReadsOffline) {
    const auto first = launch("first");
    ASSERT_EQ(first.exitCode, 0) << first.out << first.log.substr(0, 4000);
    {
        // The person kept Culture for offline reading.
        platform::UserDefaults defaults(home() + "/support/UserDefaults.json");
        defaults.setObject(platform::Json::array({kKept}), "CatDownloaded");
        defaults.synchronize();
    }
    // A new edition makes the next launch fetch the content again, and the kept category whole
    // after it.
    ASSERT_TRUE(server_->bumpEdition(3, ""));
    const auto kept = launch("kept");
    ASSERT_EQ(kept.exitCode, 0) << kept.out;
    ASSERT_GT(topUpRequests(), 0u) << kept.log.substr(0, 4000);
    ASSERT_EQ(storedArchiveArticles(), 45u);

    const std::string net = zvtest::samplePublication().netId;
    const struct {
        const char* what;
        HostileRoute route;
    } bad[] = {
        {"a failure report with other keys",
         {topUpPath() + "*", Misbehaviour::Text, R"({"status":"error","message":"maintenance","json":{"cid":103,"subcats":[]}})"}},
        {"the category without its articles", {topUpPath() + "*", Misbehaviour::Text, R"({"json":{"cid":103,"category_title":"maintenance"}})"}},
        {"another category", {topUpPath() + "*", Misbehaviour::Text,
                              R"({"json":{"cid":101,"category_title":"maintenance","101":[{"item_id":"1","category_id":"101"}]}})"}},
        {"a page", {topUpPath() + "*", Misbehaviour::Text, "<html><body>maintenance</body></html>", "text/html"}},
        {"the wrong shape", {topUpPath() + "*", Misbehaviour::Text, R"(["maintenance"])"}},
    };
    int index = 0;
    for (const auto& b : bad) {
        SCOPED_TRACE(b.what);
        ASSERT_TRUE(server_->bumpEdition(3, ""));
        server_->setRoute(b.route);
        const auto run = launch("bad" + std::to_string(index++));
        const int asked = server_->hits();
        server_->setRoute(std::nullopt);
        EXPECT_EQ(run.exitCode, 0) << run.out << run.log.substr(0, 4000);
        ASSERT_GT(asked, 0) << "the kept category was not topped up";
        EXPECT_NE(run.log.find("category " + kKept + " kept offline could not be completed"), std::string::npos)
            << run.log.substr(0, 6000);
        EXPECT_NE(run.log.find("[APP_STATE] told over the home page: "), std::string::npos) << "the refusal was not told";
        EXPECT_FALSE(cacheHolds("maintenance")) << "the bad answer was stored";
        // What the content brought of the kept category stays in every stored copy of it: the
        // launch's 20 of the Archive at least.
        EXPECT_GE(storedArchiveArticles(), 20u);
    }

    // The next launch asks again and completes the kept copy.
    const size_t asked = topUpRequests();
    ASSERT_TRUE(server_->bumpEdition(3, ""));
    const auto again = launch("again");
    EXPECT_EQ(again.exitCode, 0) << again.out;
    EXPECT_GT(topUpRequests(), asked) << "not asked for again";
    EXPECT_EQ(storedArchiveArticles(), 45u);

    // With the server gone, the kept category still reads.
    ASSERT_TRUE(server_->bumpEdition(3, ""));
    server_->setRoute(HostileRoute{topUpPath() + "*", Misbehaviour::Text, R"({"json":{"cid":103,"category_title":"maintenance"}})"});
    const auto last = launch("last-bad");
    EXPECT_EQ(last.exitCode, 0) << last.out;
    server_->stop();
    const auto offline = launch("offline", {"zelvo40374" + server_->domainURL().substr(4) + "articles/" + kArchive});
    EXPECT_EQ(offline.exitCode, 0) << offline.out << offline.log.substr(0, 4000);
    EXPECT_NE(offline.out.find("opened: ZVArticlesViewController"), std::string::npos) << offline.out;
    // Nothing of the content was lost: at least what the first launch cached reads offline.
    const auto [categories, articles] = cached(offline);
    EXPECT_GE(categories, cached(first).first) << offline.out;
    EXPECT_GE(articles, cached(first).second) << offline.out;
    EXPECT_GE(storedArchiveArticles(), 20u);
}

}  // namespace
