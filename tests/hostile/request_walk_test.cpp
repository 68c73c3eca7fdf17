// The built reader walked through the sample publication headless, as a person uses it: a first
// launch (lists, articles, pictures, templates, favourites, books, reviews, the push
// registration), links to an article, a list, a book and an article nobody has, a category kept
// offline and topped up, a launch from the cache and a background fetch after a new edition.
// Every answer the reader takes passes the download gate, which logs each answer it judged by its
// kind and address; every request the server received must be one of those. A request the log
// does not name had its answer read unjudged, or is of a kind the gate has no row for.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "HostileServer.h"
#include "ReaderProcess.h"
#include "platform/Paths.h"
#include "platform/UserDefaults.h"
#include "platform/Values.h"
#include "support/SamplePublication.h"

namespace {

namespace fs = std::filesystem;

const std::string kWalkReaderProgram = std::string(ZV_BINARY_DIR) + "/zelvo-reader";
const std::string kJudged = " judged for URL - ";
const std::string kHidden = "<hidden>";

// The path of an address ("http://host:port/a/b" → "/a/b") as a server receives it: repeated
// slashes folded as the server folds them, "." and ".." segments resolved as the transport resolves
// them before it sends.
std::string pathOf(const std::string& url) {
    const size_t scheme = url.find("://");
    const size_t start = scheme == std::string::npos ? 0 : url.find('/', scheme + 3);
    if (start == std::string::npos) return "/";
    const std::string raw = url.substr(start, url.find('?') == std::string::npos ? std::string::npos : url.find('?') - start);
    std::vector<std::string> segments;
    for (size_t at = 1; at <= raw.size();) {
        const size_t end = std::min(raw.find('/', at), raw.size());
        const std::string segment = raw.substr(at, end - at);
        if (segment == "..") {
            if (!segments.empty()) segments.pop_back();
        } else if (!segment.empty() && segment != ".") {
            segments.push_back(segment);
        }
        at = end + 1;
    }
    std::string path;
    for (const auto& segment : segments) path += "/" + segment;
    return path.empty() || raw.back() == '/' ? path + "/" : path;
}

// Whether a path the log names (where a secret shows as "<hidden>") is `path`.
bool namesPath(const std::string& logged, const std::string& path) {
    const size_t hidden = logged.find(kHidden);
    if (hidden == std::string::npos) return logged == path;
    if (path.compare(0, hidden, logged, 0, hidden) != 0) return false;
    const std::string rest = logged.substr(hidden + kHidden.size());
    for (size_t end = hidden + 1; end <= path.size(); ++end) {
        if (path[end - 1] == '/') break;
        if (namesPath(rest, path.substr(end))) return true;
    }
    return false;
}

// The paths of every answer a log says the gate judged: the address answered and, after a
// redirect, the address asked for.
std::vector<std::string> judgedPaths(const std::string& log) {
    std::vector<std::string> paths;
    for (size_t at = log.find(kJudged); at != std::string::npos; at = log.find(kJudged, at + 1)) {
        const size_t end = log.find('\n', at);
        const std::string rest = log.substr(at + kJudged.size(), end == std::string::npos ? std::string::npos : end - at - kJudged.size());
        const size_t asked = rest.find(" (asked for ");
        paths.push_back(pathOf(rest.substr(0, asked)));
        if (asked != std::string::npos) paths.push_back(pathOf(rest.substr(asked + 12, rest.size() - asked - 13)));
    }
    return paths;
}

class RequestWalk : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fs::exists(kWalkReaderProgram)) GTEST_SKIP() << "program not built: " << kWalkReaderProgram;
        server_ = std::make_unique<hostile::HostileServer>(zvtest::samplePublication());
        std::string error;
        ASSERT_TRUE(server_->start(&error)) << error;
    }

    // One headless run on the walk's home; its log joins the walk's.
    hostile::ReaderRun run(const std::string& label, std::vector<std::string> extra = {}) {
        std::vector<std::string> args = {"--headless", "--home", home(), "--server", server_->domainURL(), "--time-limit", "60"};
        args.insert(args.end(), extra.begin(), extra.end());
        auto result = hostile::runReader(args, scratch_.path() + "/" + label, 70);
        log_ += result.log;
        return result;
    }
    std::string home() const { return scratch_.path() + "/home"; }
    std::string link(const std::string& path) const {
        return "zelvo40374" + server_->domainURL().substr(4) + path;
    }

    platform::TemporaryHome scratch_;
    std::unique_ptr<hostile::HostileServer> server_;
    std::string log_;
};

TEST_F(RequestWalk, EveryRequestOfAWalkThroughTheSampleIsJudgedByTheGate) {
    const std::string net = zvtest::samplePublication().netId;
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
    std::vector<std::string> judged = judgedPaths(log_);
    std::vector<bool> used(judged.size(), false);
    std::map<std::string, int> unjudged;
    const auto requests = server_->requestPaths();
    for (const auto& request : requests) {
        const std::string path = pathOf(request);
        bool found = false;
        for (size_t i = 0; i < judged.size() && !found; ++i)
            if (!used[i] && namesPath(judged[i], path)) used[i] = found = true;
        if (!found) ++unjudged[path];
    }
    std::string list;
    for (const auto& [path, count] : unjudged) list += "  " + path + (count > 1 ? " (" + std::to_string(count) + " times)" : "") + "\n";
    EXPECT_GT(requests.size(), 60u) << "the walk made too few requests to mean anything";
    EXPECT_TRUE(unjudged.empty()) << unjudged.size() << " of the walk's request addresses were not judged by the gate:\n" << list;
}

}  // namespace
