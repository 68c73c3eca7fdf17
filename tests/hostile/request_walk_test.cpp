// The built reader walked through the sample publication headless, as a person uses it: a first
// launch that fails with nothing cached (the run then asks whether the server answers at all), a
// first launch (lists, articles, pictures, templates, favourites, books, reviews, the push
// registration), links to an article, a list, a book and an article nobody has, a category kept
// offline and topped up, a launch from the cache and a background fetch after a new edition.
// Every answer the reader takes passes the download gate, which logs each answer it judged by its
// kind and address; every request the server received must be one of those. A request the log
// does not name had its answer read unjudged, or is of a kind the gate has no row for.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "HostileServer.h"
#include "SampleServerTest.h"
#include "RequestLog.h"
#include "ReaderProcess.h"
#include "platform/Paths.h"
#include "platform/UserDefaults.h"
#include "platform/Values.h"
#include "support/SamplePublication.h"

namespace {



class RequestWalk : public hostile::SampleServerTest {
protected:
    // One headless run on the walk's home; its log joins the walk's.
    hostile::ReaderRun run(const std::string& label, std::vector<std::string> extra = {}, std::string inHome = "") {
        if (inHome.empty()) inHome = home();
        std::vector<std::string> args = {"--headless", "--home", inHome, "--server", server_->domainURL(), "--time-limit", "60"};
        args.insert(args.end(), extra.begin(), extra.end());
        auto result = hostile::runReader(args, scratch_.path() + "/" + label, 70);
        log_ += result.log;
        return result;
    }
    std::string home() const { return scratch_.path() + "/home"; }
    std::string link(const std::string& path) const {
        return "zelvo40374" + server_->domainURL().substr(4) + path;
    }

    std::string log_;
};

TEST_F(RequestWalk, EveryRequestOfAWalkThroughTheSampleIsJudgedByTheGate) {
    const std::string net = zvtest::samplePublication().netId;
    // A first launch whose cache status fails, with nothing cached: the run asks whether the
    // server answers at all before it says why it ends. That question is a request too.
    server_->setRoute(hostile::HostileRoute{"/6.0/cache/cacheStatus/" + net, hostile::Misbehaviour::Text, "{}",
                                            "application/json", 500});
    const auto failed = run("probed", {}, scratch_.path() + "/probed-home");
    server_->setRoute(std::nullopt);
    EXPECT_EQ(failed.exitCode, 10) << failed.out;  // an answer refused: the status 500
    EXPECT_NE(failed.log.find("reachability probe judged for URL - " + server_->domainURL()), std::string::npos)
        << "the run did not ask whether the server answers\n" << failed.log.substr(0, 4000);

    const auto first = run("first");
    ASSERT_EQ(first.exitCode, 0) << first.out << first.log.substr(0, 4000);

    struct Link {
        const char* what;
        std::string url;
        const char* opened;
    };
    const std::vector<Link> links = {
        {"an article", link("article/" + net + "/101/5002"), "opened: ZVArticleViewController"},
        {"a list", link("articles/102"), "opened: ZVArticlesViewController"},
        {"a book", link("books/" + net + "/reader/Weekend"), "opened: ZLBookViewController"},
        {"an article nobody has", link("article/" + net + "/101/999999"), "opened: nothing"},
    };
    int index = 0;
    for (const auto& l : links) {
        SCOPED_TRACE(l.what);
        const auto opened = run("link" + std::to_string(index++), {l.url});
        EXPECT_EQ(opened.exitCode, 0) << opened.out;
        EXPECT_NE(opened.out.find(l.opened), std::string::npos) << opened.out;
    }

    // Culture kept offline: the launch holds 20 of its Archive's 45 articles, so a launch that
    // asks for the content again (after a new edition) tops it up with all of them.
    {
        platform::UserDefaults defaults(home() + "/support/UserDefaults.json");
        defaults.setObject(platform::Json::array({"103"}), "CatDownloaded");
        defaults.synchronize();
    }
    ASSERT_TRUE(server_->bumpEdition(3, ""));
    const auto topUp = run("top-up");
    EXPECT_EQ(topUp.exitCode, 0) << topUp.out;
    EXPECT_NE(topUp.log.find("category 103 kept offline is missing articles"), std::string::npos) << topUp.log.substr(0, 4000);

    const auto warm = run("warm");
    EXPECT_EQ(warm.exitCode, 0) << warm.out;

    ASSERT_TRUE(server_->bumpEdition(5, "101"));
    const auto fetch = run("background-fetch", {"--background-fetch"});
    EXPECT_EQ(fetch.exitCode, 0) << fetch.out;

    // Each request the server received against an answer the gate judged.
    const auto requests = server_->requestPaths();
    const auto unjudged = hostile::unjudgedRequests(requests, log_);
    EXPECT_GT(requests.size(), 60u) << "the walk made too few requests to mean anything";
    EXPECT_TRUE(unjudged.empty()) << unjudged.size() << " of the walk's request addresses were not judged by the gate:\n" << hostile::listed(unjudged);
}

}  // namespace
