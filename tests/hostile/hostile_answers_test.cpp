// The built reader's headless launch against a server that answers one JSON request with
// something that is not that request's answer: a report of a failure that carries other keys too,
// an object of keys the answer never holds, a list of such records, an empty object, or the wrong
// shape. Nothing of it is kept: a launch from the cache keeps the last good copy and reaches its
// home page from it, a first launch keeps nothing and the next launch asks again, and the log
// tells the refusal in the failure's words. A link to an article or a book answered with what is
// not that article or book opens nothing and says so at once.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <regex>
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
// Every bad answer here is one the server gave and the launch refused: a refused answer, not a
// network error.
constexpr int kLaunchFailureExit = 10;

struct JsonKind {
    const char* name;
    ZVDownloadKind kind;
    std::string route;
    // Asked for only while none is kept (a launch from the cache does not ask).
    bool askedWhileNoneKept = false;
    // A first launch cannot go on without it: it fails at once, in its words.
    bool launchNeedsIt = false;
    // The launch goes on without it: a refusal is told over the home page, with the copy kept
    // from before in use or, on a first launch, none.
    bool goesOnWithout = false;
};

std::vector<JsonKind> launchKinds() {
    const std::string net = zvtest::samplePublication().netId;
    return {
        {"AppSettings", ZVDownloadKind::AppSettings, "/6.0/settings/getSettings/" + net + "/tablet"},
        {"MessageTable", ZVDownloadKind::MessageTable, "/6.0/localization/*", false, false, true},
        {"CacheStatus", ZVDownloadKind::CacheStatus, "/6.0/cache/cacheStatus/" + net},
        {"Ads", ZVDownloadKind::Ads, "/6.0/getjson/ads/*", true, false, true},
        {"Favourites", ZVDownloadKind::Favourites, "/6.0/getjson/favorites/*", true},
        {"TemplatesList", ZVDownloadKind::TemplatesList, "/6.0/getjson/getAllActiveTmpl/*", true, true},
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
        {"a list of records of unexpected keys", R"([{"maintenance":1},{"window":{"from":"02:00"}}])", ZVRefusal::WrongShape},
        // Holds no marker: what a first launch keeps of it is seen in that the next one asks again.
        {"an empty object", "{}", ZVRefusal::NothingInside},
    };
    return answers;
}

// Whether the run told `words` over its home page, with `instead` (what is shown in place).
bool toldOverHome(const hostile::ReaderRun& run, const std::string& words, const std::string& instead) {
    for (size_t at = run.log.find("[APP_STATE] told over the home page: "); at != std::string::npos;
         at = run.log.find("[APP_STATE] told over the home page: ", at + 1)) {
        const std::string line = run.log.substr(at, run.log.find('\n', at) - at);
        if (line.find(words) != std::string::npos && line.find(instead) != std::string::npos) return true;
    }
    return false;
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
            // The ads, the favourites and the templates list are asked for only while none are kept.
            if (kind.askedWhileNoneKept) {
                EXPECT_EQ(server_->hits(), 0) << run.out;
                continue;
            }
            ASSERT_GT(server_->hits(), 0) << "not asked for";
            EXPECT_EQ(run.exitCode, 0) << run.out << run.log.substr(0, 3000);
            EXPECT_EQ(hostile::folderFingerprint(home + "/caches/ZVCache", kLaunchLog), before) << run.out;
            EXPECT_NE(run.log.find(wordsOf(kind.kind, bad)), std::string::npos)
                << "not told as \"" << wordsOf(kind.kind, bad) << "\"";
            if (kind.goesOnWithout) {
                EXPECT_TRUE(toldOverHome(run, wordsOf(kind.kind, bad), "copy kept from before")) << run.log.substr(0, 6000);
            }
        }
    }
}

// A first launch keeps nothing of a bad answer of a kind it asks for only while none is kept, or
// of a message table: it goes on without ads, favourites or the server's texts (the ads and the
// texts told over its home page), or fails at once without a design; the next launch asks again.
TEST_F(HostileAnswers, AFirstLaunchKeepsNothingOfABadAnswerAndTheNextLaunchAsksAgain) {
    int index = 0;
    for (const auto& kind : launchKinds()) {
        if (!kind.askedWhileNoneKept && !kind.goesOnWithout) continue;
        for (const auto& bad : badAnswers()) {
            SCOPED_TRACE(std::string(kind.name) + ": " + bad.name);
            const std::string home = scratch_.path() + "/cold" + std::to_string(index++);
            server_->setRoute(HostileRoute{kind.route, Misbehaviour::Text, bad.body});
            const auto cold = launch(home, "cold" + std::to_string(index));
            if (kind.launchNeedsIt) {
                // Told by the launch's alert, at once: not as a slow connection at the timer's end.
                EXPECT_EQ(cold.exitCode, kLaunchFailureExit) << cold.out << cold.log.substr(0, 3000);
                EXPECT_NE(cold.out.find(wordsOf(kind.kind, bad)), std::string::npos) << cold.out;
                EXPECT_EQ(cold.out.find("Slow connection"), std::string::npos) << cold.out;
            } else {
                EXPECT_EQ(cold.exitCode, 0) << cold.out << cold.log.substr(0, 3000);
            }
            if (kind.goesOnWithout) {
                EXPECT_TRUE(toldOverHome(cold, wordsOf(kind.kind, bad), "Nothing was kept from before"))
                    << cold.log.substr(0, 6000);
            }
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

// A link to an article or to a book, opened once the home page is shown, whose answer is not the
// article or the book it names: a record of keys neither has, a list of such records, an empty
// object, the server's report of a failure, another article. Nothing opens, and the reader is told
// at once in the words of the refusal (not after the opening's 20 s, nor never).
TEST_F(HostileAnswers, ALinkAnsweredWithWhatIsNotItsArticleOrBookOpensNothingAndSaysSoAtOnce) {
    const std::string net = zvtest::samplePublication().netId;
    const std::string made = scratch_.path() + "/made";
    ASSERT_EQ(launch(made, "made").exitCode, 0);
    const auto link = [this](const std::string& path) { return "zelvo" + zvtest::samplePublication().netId + server_->domainURL().substr(4) + path; };
    const struct {
        const char* what;
        ZVDownloadKind kind;
        std::string route;
        std::string url;
    } links[] = {
        {"an article", ZVDownloadKind::DeepLinkArticle, "/6.0/getjson/article/*", link("article/" + net + "/101/999999")},
        {"a book", ZVDownloadKind::LinkedBook, "/6.0/books/*", link("books/" + net + "/reader/Weekend")},
    };
    const struct {
        const char* what;
        std::string body;
        ZVRefusal refusal;
    } answers[] = {
        {"a record of unknown keys", R"({"HOSTILESHAPE":{"unexpected":[1,2,3]}})", ZVRefusal::WrongShape},
        {"a list of such records", R"([{"HOSTILESHAPE":1}])", ZVRefusal::WrongShape},
        {"an empty object", "{}", ZVRefusal::NothingInside},
        {"a report of a failure", R"({"ok":false,"error_message":"not published"})", ZVRefusal::ErrorObject},
    };
    int index = 0;
    for (const auto& l : links) {
        for (const auto& a : answers) {
            SCOPED_TRACE(std::string(l.what) + ": " + a.what);
            const std::string home = scratch_.path() + "/link" + std::to_string(index++);
            fs::copy(made, home, fs::copy_options::recursive);
            server_->setRoute(HostileRoute{l.route, Misbehaviour::Text, a.body});
            const auto run = hostile::runReader({"--headless", "--home", home, "--server", server_->domainURL(), "--time-limit", "60", l.url},
                                                scratch_.path() + "/run" + std::to_string(index), 70);
            ASSERT_GT(server_->hits(), 0) << "not asked for\n" << run.out;
            EXPECT_EQ(run.exitCode, 0) << run.out;
            const std::string words = ZVFailureWords::wordsFor({l.kind, std::nullopt, 200, a.refusal}).detail();
            EXPECT_NE(run.out.find("opened: nothing ("), std::string::npos) << "a screen opened, or nothing was said\n" << run.out;
            EXPECT_NE(run.out.find(words), std::string::npos) << "not told as \"" << words << "\"\n" << run.out;
            EXPECT_EQ(filesHolding(home + "/caches/ZVCache", "HOSTILESHAPE"), std::vector<std::string>{});
        }
    }
    // The article of another id is not the article asked for.
    server_->setRoute(HostileRoute{links[0].route, Misbehaviour::Text, R"({"item_id":"5001","item_title":"Tides"})"});
    const std::string home = scratch_.path() + "/another";
    fs::copy(made, home, fs::copy_options::recursive);
    const auto run = hostile::runReader({"--headless", "--home", home, "--server", server_->domainURL(), "--time-limit", "60", links[0].url},
                                        scratch_.path() + "/another-run", 70);
    EXPECT_NE(run.out.find("opened: nothing ("), std::string::npos) << run.out;
    EXPECT_NE(run.out.find(ZVFailureWords::wordsFor({ZVDownloadKind::DeepLinkArticle, std::nullopt, 200, ZVRefusal::NotItsKind}).detail()),
              std::string::npos)
        << run.out;
}

}  // namespace

namespace {

size_t countOf(const std::vector<std::string>& paths, const std::string& part) {
    return static_cast<size_t>(std::count_if(paths.begin(), paths.end(), [&part](const std::string& p) {
        return p.find(part) != std::string::npos;
    }));
}

// A section title cut mid-emoji (a lone surrogate escape) or holding a byte that is no UTF-8 is JSON
// as a browser reads it: the first launch reaches its home page with U+FFFD in the title's place,
// and nothing says the content is not JSON.
TEST_F(HostileAnswers, AFirstLaunchReadsABrokenTitleAsABrowserDoes) {
    const std::string made = scratch_.path() + "/honest";
    ASSERT_EQ(launch(made, "honest").exitCode, 0);
    // The content answer that carries the section titles, as the server gave it.
    std::string contentPath;
    for (const auto& path : server_->requestPaths())
        if (path.find("/getjson/jsonObject/") != std::string::npos) {
            const std::string honest = zvtest::post(server_->domainURL() + path.substr(std::string("/6.0/").size()));
            if (honest.find("\"Culture\"") != std::string::npos) contentPath = path.substr(0, path.find('?'));
        }
    ASSERT_FALSE(contentPath.empty()) << "no content answer names the section Culture";
    const std::string honest = zvtest::post(server_->domainURL() + contentPath.substr(std::string("/6.0/").size()));
    int index = 0;
    for (const std::string& broken : {std::string("\\ud83d"), std::string("\xFF")}) {
        SCOPED_TRACE(broken == "\xFF" ? "a byte 0xFF" : "a lone surrogate escape");
        std::string body = honest;
        for (size_t at = body.find("\"Culture\""); at != std::string::npos; at = body.find("\"Culture\"", at + 1))
            body.insert(at + 8, " " + broken);
        server_->setRoute(HostileRoute{contentPath, Misbehaviour::Text, body});
        const auto run = launch(scratch_.path() + "/broken" + std::to_string(index), "broken" + std::to_string(index));
        ++index;
        ASSERT_GT(server_->hits(), 0) << "not asked for";
        EXPECT_EQ(run.exitCode, 0) << run.out << run.log.substr(0, 3000);
        EXPECT_EQ((run.out + run.log).find("not JSON"), std::string::npos) << run.out;
    }
}

// A templates list one of whose pages comes as no page (a number, null, a list): the launch goes on
// with the pages that came and says which entry it refused, and does not take the list for the
// whole design: the next launch, the server honest again, asks for the list again.
TEST_F(HostileAnswers, ATemplatesListWithABrokenEntryIsAskedForAgain) {
    const std::string net = zvtest::samplePublication().netId;
    const std::string route = "/6.0/getjson/getAllActiveTmpl/" + net;
    const auto honest = platform::parseJson(zvtest::post(server_->domainURL() + "getjson/getAllActiveTmpl/" + net));
    ASSERT_TRUE(honest && honest->contains("templates"));
    std::string kind, name;
    for (const auto& [key, pages] : (*honest)["templates"].items())
        if (pages.is_object() && !pages.empty()) kind = key, name = std::prev(pages.end()).key();
    ASSERT_FALSE(name.empty());
    int index = 0;
    for (const platform::Json& broken : {platform::Json(7), platform::Json(nullptr), platform::Json::array({"x"})}) {
        SCOPED_TRACE(broken.dump());
        platform::Json answer = *honest;
        answer["templates"][kind][name] = broken;
        const std::string home = scratch_.path() + "/entry" + std::to_string(index);
        server_->setRoute(HostileRoute{route, Misbehaviour::Text, answer.dump()});
        const auto first = launch(home, "entry" + std::to_string(index++));
        ASSERT_GT(server_->hits(), 0) << "not asked for";
        EXPECT_EQ(first.exitCode, 0) << first.out << first.log.substr(0, 3000);
        const std::string told = "the templates list's entry " + kind + "/" + name + " (a JSON " + broken.type_name() +
                                 ", not a page) was refused; the next launch asks for the design again";
        EXPECT_NE(first.log.find(told), std::string::npos) << "not told as \"" << told << "\"";

        server_->setRoute(std::nullopt);
        const size_t asked = countOf(server_->requestPaths(), "getAllActiveTmpl");
        const auto next = launch(home, "entry-next" + std::to_string(index));
        EXPECT_EQ(next.exitCode, 0) << next.out;
        EXPECT_GT(countOf(server_->requestPaths(), "getAllActiveTmpl"), asked) << "the list was not asked for again";
    }
}

// A templates list without the pages of a kind the publication's pages include (the categories,
// the article lists, the article) is no whole design: a first launch would wait for pages that
// never come. It ends at once in the refusal's words, keeps nothing of the list, and the next
// launch, the server honest again, asks for it again.
TEST_F(HostileAnswers, ATemplatesListWithoutAPageKindEndsAFirstLaunchAtOnce) {
    const std::string net = zvtest::samplePublication().netId;
    const std::string route = "/6.0/getjson/getAllActiveTmpl/" + net;
    const auto honest = platform::parseJson(zvtest::post(server_->domainURL() + "getjson/getAllActiveTmpl/" + net));
    ASSERT_TRUE(honest && honest->contains("templates"));
    const std::string words =
        ZVFailureWords::wordsFor({ZVDownloadKind::TemplatesList, std::nullopt, 200, ZVRefusal::WrongShape}).detail();
    int index = 0;
    for (const char* kind : {"categories", "articles", "article"}) {
        for (const bool emptied : {false, true}) {
            SCOPED_TRACE(std::string(kind) + (emptied ? " emptied" : " left out"));
            platform::Json answer = *honest;
            ASSERT_TRUE(answer["templates"].contains(kind));
            if (emptied) answer["templates"][kind] = platform::Json::object();
            else answer["templates"].erase(kind);
            const std::string home = scratch_.path() + "/kind" + std::to_string(index);
            server_->setRoute(HostileRoute{route, Misbehaviour::Text, answer.dump()});
            const auto first = launch(home, "kind" + std::to_string(index++));
            ASSERT_GT(server_->hits(), 0) << "not asked for";
            EXPECT_EQ(first.exitCode, kLaunchFailureExit) << first.out << first.log.substr(0, 3000);
            EXPECT_LT(first.seconds, 20) << "not at once";
            EXPECT_NE(first.out.find(words), std::string::npos) << first.out;
            for (const auto& file : hostile::listFiles(home + "/caches"))
                EXPECT_EQ(file.find("All_Template"), std::string::npos) << "the refused list was kept: " << file;

            server_->setRoute(std::nullopt);
            const size_t asked = countOf(server_->requestPaths(), "getAllActiveTmpl");
            const auto next = launch(home, "kind-next" + std::to_string(index));
            EXPECT_EQ(next.exitCode, 0) << next.out;
            EXPECT_GT(countOf(server_->requestPaths(), "getAllActiveTmpl"), asked) << "the list was not asked for again";
        }
    }
}

// The launch's content from its own shape with one part changed: its categories cut short of
// those its skeleton lists, "json" of another type or missing, every article list emptied. A first
// launch says at once that it cannot go on, in the failure's words; a launch from the cache
// keeps the categories and articles it had and tells the refusal over its home page.
TEST_F(HostileAnswers, ContentWithoutItsCategoriesOrArticlesIsRefusedAndTold) {
    const std::string net = zvtest::samplePublication().netId;
    const std::string made = scratch_.path() + "/made";
    const auto honestRun = launch(made, "made");
    ASSERT_EQ(honestRun.exitCode, 0) << honestRun.out;
    std::string contentPath;
    for (const auto& path : server_->requestPaths())
        if (path.find("/getjson/jsonObject/" + net + "/-1") != std::string::npos) contentPath = path.substr(0, path.find('?'));
    ASSERT_FALSE(contentPath.empty()) << "no launch content asked for";
    const auto honest = platform::parseJson(zvtest::post(server_->domainURL() + contentPath.substr(std::string("/6.0/").size())));
    ASSERT_TRUE(honest && honest->contains("skeleton") && (*honest)["json"].size() > 1);
    // "N categories, M articles" of a run's summary.
    const auto summary = [](const std::string& out) {
        std::smatch found;
        return std::regex_search(out, found, std::regex(R"(\d+ categories, \d+ articles)")) ? found.str() : std::string();
    };
    ASSERT_FALSE(summary(honestRun.out).empty()) << honestRun.out;

    platform::Json cut = *honest;
    cut["json"] = platform::Json::array({(*honest)["json"].front()});
    platform::Json number = *honest;
    number["json"] = 12345;
    platform::Json missing = *honest;
    missing.erase("json");
    platform::Json emptied = *honest;
    for (auto& category : emptied["json"]) {
        category[platform::textOf(category["cid"])] = platform::Json::array();
        for (auto& sub : category["subcats"]) sub[platform::textOf(sub["cid"])] = platform::Json::array();
    }
    const struct {
        const char* what;
        platform::Json body;
        ZVRefusal refusal;
    } cases[] = {
        {"categories cut short of the skeleton's", cut, ZVRefusal::WrongShape},
        {"\"json\" of another type", number, ZVRefusal::WrongShape},
        {"\"json\" missing", missing, ZVRefusal::WrongShape},
        {"no category holding an article", emptied, ZVRefusal::NothingInside},
    };
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string words = ZVFailureWords::wordsFor({ZVDownloadKind::Content, std::nullopt, 200, c.refusal}).detail();
        server_->setRoute(HostileRoute{contentPath, Misbehaviour::Text, c.body.dump()});
        const auto first = launch(scratch_.path() + "/first" + std::to_string(index), "first" + std::to_string(index));
        ASSERT_GT(server_->hits(), 0) << "not asked for";
        EXPECT_EQ(first.exitCode, kLaunchFailureExit) << first.out << first.log.substr(0, 3000);
        EXPECT_NE(first.out.find(words), std::string::npos) << "not told as \"" << words << "\"\n" << first.out;
        EXPECT_EQ(first.out.find("Slow connection"), std::string::npos) << first.out;

        const std::string home = scratch_.path() + "/kept" + std::to_string(index);
        fs::copy(made, home, fs::copy_options::recursive);
        ASSERT_TRUE(server_->bumpEdition(3, ""));
        const int asked = server_->hits();
        const auto kept = launch(home, "kept" + std::to_string(index++));
        ASSERT_GT(server_->hits(), asked) << "not asked for again";
        EXPECT_EQ(kept.exitCode, 0) << kept.out << kept.log.substr(0, 3000);
        EXPECT_EQ(summary(kept.out), summary(honestRun.out)) << kept.out;
        const size_t told = kept.log.find("[APP_STATE] told over the home page: ");
        ASSERT_NE(told, std::string::npos) << kept.log.substr(0, 6000);
        EXPECT_NE(kept.log.find(words, told), std::string::npos) << "not told as \"" << words << "\"";
    }
}

// A relaunch whose templates list, announced as new, is refused goes on with the design it kept,
// says so over its home page, and takes nothing of the list: the next launch asks for it again.
TEST_F(HostileAnswers, ARefusedTemplatesListOfARelaunchIsToldAndAskedForAgain) {
    const std::string home = scratch_.path() + "/home";
    ASSERT_EQ(launch(home, "first").exitCode, 0);
    const std::string route = "/6.0/getjson/getAllActiveTmpl/" + zvtest::samplePublication().netId;
    const struct {
        const char* what;
        std::string body;
        ZVRefusal refusal;
    } cases[] = {
        {"an empty object", "{}", ZVRefusal::NothingInside},
        {"templates of the wrong shape", R"({"header":"x","templates":"x"})", ZVRefusal::WrongShape},
    };
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(server_->bumpEdition(4, ""));
        server_->setRoute(HostileRoute{route, Misbehaviour::Text, c.body});
        const auto run = launch(home, "refused" + std::to_string(index++));
        ASSERT_GT(server_->hits(), 0) << "not asked for";
        EXPECT_EQ(run.exitCode, 0) << run.out << run.log.substr(0, 3000);
        const std::string words = ZVFailureWords::wordsFor({ZVDownloadKind::TemplatesList, std::nullopt, 200, c.refusal}).detail();
        const size_t told = run.log.find("[APP_STATE] told over the home page: ");
        ASSERT_NE(told, std::string::npos) << run.log.substr(0, 6000);
        EXPECT_NE(run.log.find(words, told), std::string::npos) << "not told as \"" << words << "\"";
        EXPECT_NE(run.log.find("design kept from before", told), std::string::npos) << run.log.substr(told, 400);

        server_->setRoute(std::nullopt);
        const size_t asked = countOf(server_->requestPaths(), "getAllActiveTmpl");
        const auto next = launch(home, "next" + std::to_string(index));
        EXPECT_EQ(next.exitCode, 0) << next.out;
        EXPECT_GT(countOf(server_->requestPaths(), "getAllActiveTmpl"), asked) << "the list was not asked for again";
    }
}

}  // namespace
