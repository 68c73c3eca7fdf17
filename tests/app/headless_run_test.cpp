// The built program's headless launch against the local platform server, run as a separate
// process: the home page written to the home folder, the summary and the progress on standard
// output, the launch log on standard error, and an exit code that says how the launch ended.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "../../app/HeadlessRun.h"
#include "ProgramRun.h"
#include "support/SamplePublication.h"
#include "support/Sanitizers.h"
#include "SampleServer.h"
#include "ServerOptions.h"
#include "platform/FileUtil.h"
#include "platform/HttpClient.h"
#include "platform/Paths.h"
#include "platform/Values.h"
#include "support/TransferBody.h"

namespace {

using apptest::kProgram;
using apptest::ProgramRun;

ProgramRun runProgram(const std::string& args, const std::string& scratch) {
    return apptest::runProgram(args, scratch + "/stderr.txt");
}

std::string launchArgs(const std::string& home, const std::string& server, const std::string& extra = "") {
    return "--headless --home '" + home + "' --server " + server + " --time-limit 60 " + extra;
}

// The title of the first category of the publication's content, as the server sends it.
std::string firstCategoryTitle(const sampleserver::SampleServer& server) {
    platform::UrlRequest request =
        platform::UrlRequest::withString(server.domainURL() + "getjson/jsonObject/" + server.publication().netId);
    request.httpMethod = "POST";
    const platform::HttpResult result = platform::HttpClient::shared().send(request);
    if (!result.ok() || result.statusCode() != 200) return {};
    const auto content = platform::parseJson(transferBody(result));
    if (!content || !content->is_object() || !(*content)["json"].is_array() || (*content)["json"].empty()) return {};
    return platform::textForKey((*content)["json"][0], "category_title");
}

size_t countLinesStartingWith(const std::string& text, const std::string& prefix) {
    size_t count = 0;
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        if (text.compare(start, prefix.size(), prefix) == 0) ++count;
        start = end + 1;
    }
    return count;
}

class HeadlessRun : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::filesystem::exists(kProgram)) GTEST_SKIP() << "program not built: " << kProgram;
        ASSERT_FALSE(zvtest::samplePublication().netId.empty());
    }
    // The sample publication served on a free port, its request lines kept quiet.
    static std::unique_ptr<sampleserver::SampleServer> startServer() {
        // The program's pages report as their scripts would, so the toolbar pages take part.
        auto server = std::make_unique<sampleserver::SampleServer>(zvtest::samplePublicationWithToolbars());
        server->setLogRequests(false);
        std::string error;
        EXPECT_TRUE(server->start(0, &error)) << error;
        return server->running() ? std::move(server) : nullptr;
    }
    // A first run on `server` into a fresh home folder that reaches the home page; the folder.
    std::string homeAfterAColdRun(const sampleserver::SampleServer& server) {
        const std::string home = scratch.path() + "/state";
        ProgramRun cold = runProgram(launchArgs(home, server.domainURL()), scratch.path());
        EXPECT_EQ(cold.status, 0) << cold.out << cold.log;
        return home;
    }
    platform::TemporaryHome scratch;
};

TEST_F(HeadlessRun, AColdLaunchWritesTheHomePageTheSummaryAndOneProgressLinePerStage) {
    auto running = startServer();
    ASSERT_TRUE(running);
    sampleserver::SampleServer& server = *running;
    const std::string title = firstCategoryTitle(server);
    ASSERT_FALSE(title.empty());
    const std::string home = scratch.path() + "/state";

    ProgramRun cold = runProgram(launchArgs(home, server.domainURL()), scratch.path());
    EXPECT_EQ(cold.status, 0) << cold.out << cold.log;
    const auto html = platform::readFile(home + "/home.html");
    ASSERT_TRUE(html) << cold.out;
    EXPECT_NE(html->find(title), std::string::npos) << "the home page holds the first category's title";
    EXPECT_EQ(html->find("{jsonStr}"), std::string::npos);
    EXPECT_NE(cold.out.find("home page written to " + home + "/home.html\n"), std::string::npos) << cold.out;
    EXPECT_EQ(countLinesStartingWith(cold.out, "summary: "), 1u) << cold.out;
    for (const char* part : {" templates, ", " categories, ", " articles, ", " images cached; home page in "})
        EXPECT_NE(cold.out.find(part), std::string::npos) << part << "\n" << cold.out;
    EXPECT_EQ(cold.out.find("summary: 0 templates"), std::string::npos) << cold.out;

    // Not a terminal: one progress line per stage, nothing rewritten in place.
    EXPECT_EQ(cold.out.find('\r'), std::string::npos);
    for (const char* stage : {"launch requests: ", "templates: ", "content: ", "home page: "})
        EXPECT_EQ(countLinesStartingWith(cold.out, stage), 1u) << stage << "\n" << cold.out;
    // The launch log goes to standard error, apart from the program's own lines.
    EXPECT_NE(cold.log.find("[APP_STATE]"), std::string::npos);
    EXPECT_NE(cold.log.find("[NETWORK_STATE]"), std::string::npos);
    EXPECT_EQ(cold.out.find("[APP_STATE]"), std::string::npos);
    // The sample's top and bottom toolbar pages render before the home page is shown.
    for (const char* line : {"[TEMPLATE_STATE] top toolbar page rendered", "[TEMPLATE_STATE] bottom toolbar page rendered"})
        EXPECT_NE(cold.log.find(line), std::string::npos) << line;
}

// What a run keeps is its user's alone: the home folder and every folder in it 0700, every file
// 0600, also where an earlier run left the home open to others.
TEST_F(HeadlessRun, TheHomeFolderAndEverythingInItArePrivate) {
    auto running = startServer();
    ASSERT_TRUE(running);
    const std::string home = scratch.path() + "/state";
    ASSERT_TRUE(platform::createDirectories(home + "/support"));
    ASSERT_EQ(::chmod(home.c_str(), 0755), 0);
    ASSERT_EQ(::chmod((home + "/support").c_str(), 0755), 0);

    ProgramRun run = runProgram(launchArgs(home, running->domainURL()), scratch.path());
    EXPECT_EQ(run.status, 0) << run.out << run.log;
    std::vector<std::string> open;
    size_t files = 0;
    auto check = [&](const std::string& path) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || S_ISLNK(st.st_mode)) return;
        files += S_ISREG(st.st_mode);
        if ((st.st_mode & 077) != 0) {
            char mode[8];
            std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
            open.push_back(path.substr(home.size()) + " " + mode);
        }
    };
    check(home);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(home)) check(entry.path().string());
    EXPECT_GT(files, 20u) << "the run kept its cache, settings and records";
    EXPECT_EQ(open, std::vector<std::string>{});
}

TEST_F(HeadlessRun, AServerBaseWithoutItsTrailingSlashReachesTheHomePage) {
    auto running = startServer();
    ASSERT_TRUE(running);
    sampleserver::SampleServer& server = *running;
    std::string base = server.domainURL();
    ASSERT_EQ(base.back(), '/');
    base.pop_back();
    const std::string home = scratch.path() + "/state";

    ProgramRun run = runProgram(launchArgs(home, base), scratch.path());
    EXPECT_EQ(run.status, 0) << run.out << run.log;
    EXPECT_NE(run.out.find("server: " + server.domainURL() + " (from --server)"), std::string::npos) << run.out;
    EXPECT_TRUE(std::filesystem::exists(home + "/home.html")) << run.out;
}

TEST_F(HeadlessRun, ASecondStartWithTheServerStoppedRunsFromTheCache) {
    auto running = startServer();
    ASSERT_TRUE(running);
    sampleserver::SampleServer& server = *running;
    const std::string title = firstCategoryTitle(server);
    const std::string home = scratch.path() + "/state";
    ProgramRun cold = runProgram(launchArgs(home, server.domainURL()), scratch.path());
    ASSERT_EQ(cold.status, 0) << cold.out << cold.log;

    server.stop();
    ASSERT_TRUE(std::filesystem::remove(home + "/home.html"));
    const std::string logFile = scratch.path() + "/warm.log";
    ProgramRun warm = runProgram(launchArgs(home, server.domainURL(), "--log '" + logFile + "'"), scratch.path());
    const std::string log = platform::readFile(logFile).value_or("");
    EXPECT_EQ(warm.status, 0) << warm.out << log;
    EXPECT_NE(warm.out.find("launch: from the cache"), std::string::npos) << warm.out;
    const auto html = platform::readFile(home + "/home.html");
    EXPECT_TRUE(html && html->find(title) != std::string::npos);
    EXPECT_NE(log.find("[APP_STATE]"), std::string::npos) << "--log takes the launch log";
    EXPECT_EQ(warm.log.find("[APP_STATE]"), std::string::npos);
}

// A run after the server's publication changed refreshes what changed at launch; a new design is
// offered, and the summary names the prompt instead of taking it for a failure.
TEST_F(HeadlessRun, ARunAfterAChangeRefreshesAndNamesThePromptShown) {
    auto running = startServer();
    ASSERT_TRUE(running);
    sampleserver::SampleServer& server = *running;
    const std::string home = homeAfterAColdRun(server);
    ASSERT_FALSE(HasFailure());

    ASSERT_TRUE(server.bumpEdition(5, "101"));
    ASSERT_TRUE(server.bumpEdition(0));
    const std::string logFile = scratch.path() + "/bumped.log";
    ProgramRun bumped = runProgram(launchArgs(home, server.domainURL(), "--log '" + logFile + "'"), scratch.path());
    const std::string log = platform::readFile(logFile).value_or("");
    EXPECT_EQ(bumped.status, 0) << bumped.out << log;
    EXPECT_NE(log.find("[APP_STATE] Content refresh - starting"), std::string::npos) << log;
    EXPECT_NE(bumped.out.find("prompt shown: A new look"), std::string::npos) << bumped.out;
}

TEST_F(HeadlessRun, ALaunchThatCannotEndSaysWhyInItsExitCode) {
    struct Case {
        const char* name;
        std::function<void(sampleserver::SampleServer&)> arrange;
        bool serverRuns;
        std::string extraArgs;
        app::HeadlessExit code;
        const char* says;
    };
    const Case cases[] = {
        {"nothing listens and nothing is cached", {}, false, "", app::HeadlessExit::ServerUnreachable,
         "server unreachable: "},
        {"the server asks for a sign-in",
         [](sampleserver::SampleServer& s) { s.requireSignIn(s.rootURL() + "/oauth/sign-in"); }, true, "",
         app::HeadlessExit::SignInRequired, "sign-in required"},
        // A first launch whose cache status the server refused ends at once, naming the failure.
        {"the cache status fails",
         [](sampleserver::SampleServer& s) { s.addRouteKnob({.path = "/6.0/cache/cacheStatus/*", .status = 500}); }, true,
         "", app::HeadlessExit::RefusedAnswer, "launch failed, its answer refused: The server failed"},
        // One that does not answer in its time (the publication gives it 4 s): nothing of the
        // launch is on its way then, and the launch says so at once, not at its 40 s timer.
        {"the cache status does not come",
         [](sampleserver::SampleServer& s) { s.addRouteKnob({.path = "/6.0/cache/cacheStatus/*", .delayMs = 60000}); }, true,
         "", app::HeadlessExit::NetworkError,
         "launch failed: Slow connection: The Harbour Gazette is taking longer than usual to load. The cache status: the "
         "server did not answer in time."},
        {"the app settings take longer than the time limit",
         [](sampleserver::SampleServer& s) { s.addRouteKnob({.path = "/6.0/settings/*", .delayMs = 4000}); }, true,
         "--time-limit 1", app::HeadlessExit::TimeLimit, "time limit: no home page after 1 s"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto running = startServer();
        ASSERT_TRUE(running);
        sampleserver::SampleServer& server = *running;
        if (c.arrange) c.arrange(server);
        if (!c.serverRuns) server.stop();
        const std::string home = scratch.path() + "/" + c.name;
        ProgramRun r = runProgram("--headless --home '" + home + "' --server " + server.domainURL() + " " + c.extraArgs,
                           scratch.path());
        EXPECT_EQ(r.status, static_cast<int>(c.code)) << r.out << r.log;
        EXPECT_NE(r.out.find("zelvo-reader: launch failed (" + app::exitReasonName(c.code) + "): " + c.says),
                  std::string::npos)
            << r.out;
        EXPECT_FALSE(std::filesystem::exists(home + "/home.html"));
        EXPECT_EQ(r.out.find("summary: "), std::string::npos);
        if (c.code == app::HeadlessExit::SignInRequired) {
            // The platform's sign-in page, named without the device id its request carries.
            EXPECT_NE(r.out.find("/oauth/sign-in (LoginWebViewController)"), std::string::npos) << r.out;
            EXPECT_EQ((r.out + r.log).find("device_id"), std::string::npos) << r.out << r.log;
        }
    }
}

// A server that takes connections and never answers: the runner's own "is the server there"
// question must not hold the program past its time limit.
// The limit ends the run as the time limit, also when it stops the runner's own question whether
// the server answers at all (asked once the launch has stalled for 2 s, or once the settings
// request the limit stopped has failed): a question stopped by the run's end says nothing of the
// server, whichever a busy machine lets the run see first.
TEST_F(HeadlessRun, TheTimeLimitHoldsAgainstAServerThatNeverAnswers) {
    auto running = startServer();
    ASSERT_TRUE(running);
    running->addRouteKnob({.path = "/*", .delayMs = 60000});
    for (const int limit : {2, 3}) {
        const std::string home = scratch.path() + "/silent-" + std::to_string(limit);
        const auto started = std::chrono::steady_clock::now();
        ProgramRun r = runProgram("--headless --home '" + home + "' --server " + running->domainURL() + " --time-limit " +
                                      std::to_string(limit),
                                  scratch.path());
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        EXPECT_EQ(r.status, static_cast<int>(app::HeadlessExit::TimeLimit)) << limit << " s\n" << r.out << r.log;
        EXPECT_NE(r.out.find("time limit: no home page after " + std::to_string(limit) + " s"), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("server unreachable"), std::string::npos) << r.out;
        // What the limit's stopping of the transfers sets off is no failure of its own: a request
        // it stopped is not told as a missing connection.
        EXPECT_EQ(r.log.find("No connection to the server"), std::string::npos) << r.log;
        EXPECT_LT(seconds, limit + 1.5 + testsupport::kSanitizerSeconds) << r.out << r.log;
    }
    running->stop();
}

TEST_F(HeadlessRun, TheRunEndsAsClosingTheWindowDoesWithTheAnalyticsLinesAndTheSessionRecord) {
    // The Flurry sender, chosen by the served settings.
    sampleserver::Publication publication = zvtest::samplePublication();
    auto options = sampleserver::parseCommandLine({"--app-setting", R"(analytics={"flurry":{"apiKey":"key-4711"}})"}, nullptr);
    ASSERT_TRUE(options);
    ASSERT_TRUE(sampleserver::applyAppSettings(*options, publication, nullptr));
    sampleserver::SampleServer server(publication);
    server.setLogRequests(false);
    std::string error;
    ASSERT_TRUE(server.start(0, &error)) << error;
    const std::string home = scratch.path() + "/state";

    ProgramRun run = runProgram(launchArgs(home, server.domainURL()), scratch.path());
    EXPECT_EQ(run.status, 0) << run.out << run.log;

    const std::string file = home + "/analytics.jsonl";
    ASSERT_TRUE(std::filesystem::exists(file)) << run.log;
    EXPECT_EQ(std::filesystem::status(file).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    const std::string text = platform::readFile(file).value_or("");
    EXPECT_EQ(text.find("key-4711"), std::string::npos) << "the application key stays out of the file";
    std::vector<std::string> calls;
    for (size_t start = 0; start < text.size();) {
        const size_t end = text.find('\n', start);
        const auto line = platform::parseJson(text.substr(start, end - start));
        ASSERT_TRUE(line && line->is_object()) << text.substr(start, end - start);
        calls.push_back(platform::textForKey(*line, "service") + "." + platform::textForKey(*line, "call") + " " +
                        platform::textForKey(*line, "event"));
        start = end + 1;
    }
    const auto has = [&](const std::string& call) { return std::find(calls.begin(), calls.end(), call) != calls.end(); };
    for (const char* call : {"flurry.startSession ", "flurry.setBackgroundSessionEnabled ", "flurry.logEvent ZelvoHomeDisplay",
                             "omniture.trackAction ZelvoHomeDisplay", "flurry.logEvent ZelvoCategoryDisplay",
                             "omniture.trackActionFromBackground ZelvoCategoryDisplay", "flurry.logEvent ZelvoSessionStatistics",
                             "omniture.trackActionFromBackground ZelvoSessionStatistics"})
        EXPECT_TRUE(has(call)) << call << "\n" << text;

    std::vector<std::string> records;
    for (const auto& request : server.requests())
        if (request.path.find("/ajax/record") != std::string::npos) records.push_back(request.method + " " + request.path);
    ASSERT_EQ(records.size(), 1u) << "the session length, sent before the run ended";
    EXPECT_TRUE(records[0].starts_with("POST /6.0/ajax/recordAppSessionLength/" + publication.netId + "/")) << records[0];
    EXPECT_TRUE(records[0].ends_with("/ipad")) << records[0];
    EXPECT_NE(run.log.find("[ANALYTICS] session length record sent: status 200"), std::string::npos) << run.log;
    server.stop();
}

// A change the launch does not see (its cache-status answer is the old one) is what the background
// fetch finds: it stages it, the page hears of it, and the apply restarts onto the new content.
TEST_F(HeadlessRun, ABackgroundFetchAfterAChangePrintsItsStepsAndTheHomePageShowsTheNewArticle) {
    auto running = startServer();
    ASSERT_TRUE(running);
    sampleserver::SampleServer& server = *running;
    const std::string home = homeAfterAColdRun(server);
    ASSERT_FALSE(HasFailure());

    const std::string oldStatus = server.publication().cacheStatus;
    ASSERT_TRUE(server.bumpEdition(5, "101"));
    sampleserver::RouteKnob launchSeesNoChange;
    launchSeesNoChange.path = "/6.0/cache/*";
    launchSeesNoChange.body = oldStatus;
    launchSeesNoChange.times = 1;
    server.addRouteKnob(launchSeesNoChange);
    ProgramRun run = runProgram(launchArgs(home, server.domainURL(), "--background-fetch"), scratch.path());
    EXPECT_EQ(run.status, 0) << run.out << run.log;
    const auto at = [&](const std::string& text) { return run.out.find(text); };
    ASSERT_NE(at("background fetch: new data"), std::string::npos) << run.out << run.log;
    EXPECT_NE(at(R"(background fetch report: {"tab3":"","tab4":"","tab5":"[\"101\"]"})"), std::string::npos) << run.out;
    EXPECT_NE(at("background fetch report: handed to the page"), std::string::npos) << run.out;
    EXPECT_NE(at("background fetch apply: the staged data is in the live cache"), std::string::npos) << run.out;
    EXPECT_LT(at("background fetch apply:"), at("home page written to")) << "home.html is written last";
    const std::string page = platform::readFile(home + "/home.html").value_or("");
    EXPECT_NE(page.find("Second edition: 101"), std::string::npos) << "the home page shows the fetched article";
    const std::string analytics = platform::readFile(home + "/analytics.jsonl").value_or("");
    EXPECT_NE(analytics.find("ZelvoSessionStatistics"), std::string::npos) << "the sessions closed on leaving";
    server.stop();
}

// The time limit ends every wait of a background fetch, its cache status asked in line included,
// with the code the help gives; a fetch that failed is no success. Each run starts from the same
// kept home, whose launch passes; the fetch's own request then misbehaves.
TEST_F(HeadlessRun, ABackgroundFetchEndsAtTheTimeLimitAndAFailedOneIsNoSuccess) {
    auto running = startServer();
    ASSERT_TRUE(running);
    sampleserver::SampleServer& server = *running;
    const std::string base = homeAfterAColdRun(server);
    ASSERT_FALSE(HasFailure());
    constexpr int kLimit = 10;
    struct Case {
        const char* name;
        sampleserver::RouteKnob fetchStatus;
        app::HeadlessExit code;
        const char* says;
    };
    const Case cases[] = {
        {"its cache status does not come", {.path = "/6.0/cache/*", .delayMs = 60000, .times = 1}, app::HeadlessExit::TimeLimit,
         "background fetch ended (time limit): time limit: the fetch did not end within 10 s"},
        {"its cache status fails", {.path = "/6.0/cache/*", .status = 500, .times = 1}, app::HeadlessExit::Failed,
         "background fetch ended (failed): the fetch failed; nothing of it is applied"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.clearRouteKnobs();
        server.addRouteKnob({.path = "/6.0/cache/*", .times = 1});  // the launch's own
        server.addRouteKnob(c.fetchStatus);
        const std::string home = scratch.path() + "/" + c.name;
        std::filesystem::copy(base, home, std::filesystem::copy_options::recursive);
        const auto started = std::chrono::steady_clock::now();
        ProgramRun run = runProgram("--headless --home '" + home + "' --server " + server.domainURL() + " --time-limit " +
                                        std::to_string(kLimit) + " --background-fetch",
                                    scratch.path());
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        EXPECT_EQ(run.status, static_cast<int>(c.code)) << run.out << run.log;
        EXPECT_NE(run.out.find("zelvo-reader: " + std::string(c.says)), std::string::npos) << run.out;
        EXPECT_NE(run.out.find("home page written to"), std::string::npos) << "the launch's home page is still written\n" << run.out;
        EXPECT_LT(seconds, kLimit + 1.5 + testsupport::kSanitizerSeconds) << run.out << run.log;
    }
    server.stop();
}

// A stage of the design's resources that a killed run left half filled is never made live: the
// next start drops it and no longer claims the design, so the launch asks for the design again and
// its resources replace the live ones only once they are all in.
TEST_F(HeadlessRun, AHalfFilledResourceStageIsDroppedAndTheDesignAskedForAgain) {
    auto running = startServer();
    ASSERT_TRUE(running);
    sampleserver::SampleServer& server = *running;
    const std::string home = homeAfterAColdRun(server);
    ASSERT_FALSE(HasFailure());
    const std::string root = home + "/caches/ZVCache/iPad/cache_" + server.publication().netId;
    const std::string resources = root + "/resources_6.0.x/" + server.publication().netId;
    // Every resource below the design's folder with its bytes.
    const auto resourceFiles = [&resources] {
        std::map<std::string, std::string> files;
        std::error_code ec;
        for (auto it = std::filesystem::recursive_directory_iterator(resources, ec);
             !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
            if (it->is_regular_file())
                files[std::filesystem::relative(it->path(), resources).string()] = platform::readFile(it->path().string()).value_or("");
        return files;
    };
    const auto cold = resourceFiles();
    ASSERT_TRUE(cold.count("css/gazette.css")) << "the sample design has its style sheet";
    const std::string stage = root + "/resources_6.0.x.new/" + server.publication().netId + "/css";
    ASSERT_TRUE(platform::createDirectories(stage));
    ASSERT_TRUE(platform::writeFileAtomically(stage + "/gazette.css", "/* half */"));

    for (const char* launch : {"first", "second"}) {
        const std::string logFile = scratch.path() + "/" + launch + ".log";
        ProgramRun run = runProgram(launchArgs(home, server.domainURL(), "--log '" + logFile + "'"), scratch.path());
        const std::string log = platform::readFile(logFile).value_or("");
        EXPECT_EQ(run.status, 0) << launch << "\n" << run.out << log;
        if (std::string(launch) == "first") {
            EXPECT_NE(log.find("[CACHE_STATUS] design update announced"), std::string::npos) << "the design is asked for again\n" << log;
        }
        // The resources that differ from the cold run's, by name.
        std::string differing;
        const auto now = resourceFiles();
        for (const auto& [name, bytes] : cold)
            if (!now.count(name) || now.at(name) != bytes) differing += " " + name;
        for (const auto& [name, bytes] : now)
            if (!cold.count(name)) differing += " " + name;
        EXPECT_EQ(differing, "") << launch << " launch: every resource of the design, whole";
    }
    EXPECT_FALSE(std::filesystem::exists(root + "/resources_6.0.x.new"));
    server.stop();
}

// The run reads no stamp before the start's recovery: a status the last run staged and never
// committed is no cache to launch from, and a stage that is a link leads no read (and no setting
// aside of a damaged file) out of the home.
TEST_F(HeadlessRun, TheRunRecoversBeforeItReadsAStampAndFollowsNoLinkOutOfTheHome) {
    auto running = startServer();
    ASSERT_TRUE(running);
    sampleserver::SampleServer& server = *running;
    const std::string home = homeAfterAColdRun(server);
    ASSERT_FALSE(HasFailure());
    server.stop();
    const std::string stamps = home + "/caches/ZVCache/iPad/cache_" + server.publication().netId + "/" +
                               server.publication().netId + "/TimeStamp";
    ASSERT_TRUE(platform::isRegularFile(stamps + "/new_timeStamp"));

    // A stage that is a link to a folder outside the home holding a damaged status.
    const std::string outside = scratch.path() + "/outside";
    ASSERT_TRUE(platform::createDirectories(outside));
    ASSERT_TRUE(platform::writeFileAtomically(outside + "/new_timeStamp", "{ damaged"));
    std::filesystem::create_directory_symlink(outside, stamps + "/staged");
    ProgramRun linked = runProgram(launchArgs(home, server.domainURL()), scratch.path());
    EXPECT_EQ(linked.status, 0) << linked.out << linked.log;
    EXPECT_NE(linked.out.find("launch: from the cache"), std::string::npos) << linked.out;
    EXPECT_EQ(platform::readFile(outside + "/new_timeStamp").value_or(""), "{ damaged");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(outside), std::filesystem::directory_iterator()), 1);

    // The only status a stage the last run never committed: the cache is empty.
    ASSERT_TRUE(platform::createDirectories(stamps + "/staged"));
    std::filesystem::rename(stamps + "/new_timeStamp", stamps + "/staged/new_timeStamp");
    ProgramRun staged = runProgram("--headless --home '" + home + "' --server " + server.domainURL() + " --time-limit 10",
                                   scratch.path());
    EXPECT_NE(staged.out.find("launch: empty cache"), std::string::npos) << staged.out;
    EXPECT_FALSE(std::filesystem::exists(stamps + "/staged"));
}

// With the viewer mode on and no account stored, the run ends at the sign-in screen; the
// publication's launch does not start before the sign-in.
TEST_F(HeadlessRun, TheViewerModeEndsAtItsSignInScreen) {
    auto server = startServer();
    ASSERT_TRUE(server);
    const std::string home = scratch.path() + "/home";
    const ProgramRun run = runProgram(launchArgs(home, server->domainURL(), "--viewer-mode"), scratch.path());
    EXPECT_EQ(run.status, static_cast<int>(app::HeadlessExit::ViewerModeEntry)) << run.out;
    EXPECT_NE(run.out.find("viewer mode: the sign-in screen"), std::string::npos) << run.out;
    for (const auto& request : server->requests())
        EXPECT_EQ(request.path.find("settings/getSettings"), std::string::npos) << request.path;
    // --no-viewer-mode runs the build's publication as usual.
    const ProgramRun plain = runProgram(launchArgs(home, server->domainURL(), "--no-viewer-mode"), scratch.path());
    EXPECT_EQ(plain.status, 0) << plain.out;
}

// A notification waiting in the push inbox reaches the store once the run has registered, and the
// push server hears the registration.
TEST_F(HeadlessRun, APayloadInThePushInboxEndsInTheNotificationStore) {
    auto server = startServer();
    ASSERT_TRUE(server);
    const std::string home = scratch.path() + "/state";
    ASSERT_TRUE(platform::createDirectories(home + "/push/inbox"));
    std::string error;
    ASSERT_TRUE(platform::writeFileAtomically(
        home + "/push/inbox/ferry.json", R"({"payload": {"id": "inbox-1", "aps": {"alert": "The ferry is late"}}})", &error))
        << error;

    ProgramRun run = runProgram(launchArgs(home, server->domainURL()), scratch.path());
    EXPECT_EQ(run.status, 0) << run.out << run.log;
    EXPECT_FALSE(std::filesystem::exists(home + "/push/inbox/ferry.json")) << run.log;
    std::string store;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(home))
        if (entry.path().filename() == "notif.json") store = platform::readFile(entry.path().string()).value_or("");
    const auto parsed = platform::parseJson(store);
    ASSERT_TRUE(parsed && parsed->is_object()) << run.log;
    ASSERT_TRUE((*parsed)["notifArray"].is_array());
    EXPECT_EQ((*parsed)["notifArray"][0]["id"], "inbox-1");
    EXPECT_EQ((*parsed)["newNotifCount"], 1);
    ASSERT_GE(server->pushRegistrations().size(), 1u) << run.log;
    EXPECT_EQ(server->pushRegistrations()[0].netId, zvtest::samplePublication().netId);
    server->stop();
}

// The launch indexes the articles it brought: "--search" lists them by the words of their titles
// (also with the server stopped), texts of query syntax find only what their words find, and a
// run started with "--open-search-result" opens that result once the home page is shown.
TEST_F(HeadlessRun, TheLaunchsArticlesAreSearchedAndAResultOpensAfterTheHomePage) {
    auto running = startServer();
    ASSERT_TRUE(running);
    sampleserver::SampleServer& server = *running;
    const std::string home = scratch.path() + "/state";
    ProgramRun launch = runProgram(launchArgs(home, server.domainURL()), scratch.path());
    ASSERT_EQ(launch.status, 0) << launch.out << launch.log;
    server.stop();
    EXPECT_TRUE(std::filesystem::exists(home + "/support/search-index.sqlite"));

    ProgramRun found = runProgram("--home '" + home + "' --search budget", scratch.path());
    ASSERT_EQ(found.status, 0) << found.out << found.log;
    const std::string identifier = server.domainURL() + "article/40374/101/5002";
    EXPECT_EQ(found.out, "Town budget passes with one vote to spare\tarticle\t" + identifier + "\n");
    EXPECT_NE(found.log.find("1 match"), std::string::npos) << found.log;
    for (const char* text : {"'\"budget'", "'budget OR nothing'", "'*'"}) {
        SCOPED_TRACE(text);
        ProgramRun hostile = runProgram("--home '" + home + "' --search " + text, scratch.path());
        EXPECT_EQ(hostile.status, 0) << hostile.log;
        EXPECT_EQ(hostile.out, std::string(text) == "'\"budget'" ? found.out : "");
    }

    auto again = startServer();
    ASSERT_TRUE(again);
    const std::string logFile = scratch.path() + "/opened.log";
    ProgramRun opened = runProgram(
        launchArgs(home, again->domainURL(), "--log '" + logFile + "' --open-search-result '" + identifier + "'"),
        scratch.path());
    ASSERT_EQ(opened.status, 0) << opened.out;
    const std::string log = platform::readFile(logFile).value_or("");
    const size_t pushed = log.find("[APP_STATE] Home page is pushed");
    const size_t picked = log.find("SpotLight item opened=" + identifier);
    ASSERT_NE(picked, std::string::npos) << log;
    EXPECT_LT(pushed, picked) << "the result opened before the home page";
    EXPECT_NE(opened.out.find("opened: ZVArticleViewController\n"), std::string::npos) << opened.out;
}

// Links of the command line open once the home page is shown, each on its screen, and are counted
// as deep links; an article nobody has ends in the alert.
TEST_F(HeadlessRun, ACommandLineLinkOpensAfterTheHomePageAndIsCounted) {
    auto server = startServer();
    ASSERT_TRUE(server);
    const std::string home = scratch.path() + "/state";
    const std::string http = server->domainURL() + "article/40374/101/5002?utm_campaign=cli";
    const std::string own = "zelvo40374" + http.substr(4);
    const std::string logFile = scratch.path() + "/link.log";
    ProgramRun run = runProgram(launchArgs(home, server->domainURL(), "--log '" + logFile + "' '" + own + "'"), scratch.path());
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_NE(run.out.find("opened: ZVArticleViewController\n"), std::string::npos) << run.out;
    const std::string log = platform::readFile(logFile).value_or("");
    const size_t pushed = log.find("[APP_STATE] Home page is pushed");
    const size_t opened = log.find("Deep linked article request : " + own);
    ASSERT_NE(opened, std::string::npos) << log;
    EXPECT_LT(pushed, opened) << "the link opened before the home page";

    const std::string analytics = platform::readFile(home + "/analytics.jsonl").value_or("");
    std::optional<platform::Json> event;
    for (size_t start = 0; start < analytics.size();) {
        const size_t end = std::min(analytics.find('\n', start), analytics.size());
        auto line = platform::parseJson(analytics.substr(start, end - start));
        if (line && platform::textForKey(*line, "event") == "ZelvoDeepLinkDisplay") event = line;
        start = end + 1;
    }
    ASSERT_TRUE(event) << analytics;
    const platform::Json& parameters = (*event)["parameters"];
    EXPECT_EQ(platform::textForKey(parameters, "ZelvoEventDeepLinkURL"), http);
    EXPECT_EQ(platform::textForKey(parameters, "ZelvoEventDeepLinkType"), "Article");
    EXPECT_EQ(platform::textForKey(parameters, "ZelvoEventDeepLinkCampaign"), "cli");

    struct Case { std::string link; const char* says; };
    const std::vector<Case> cases = {
        {own.substr(0, own.find("article/")) + "articles/102", "opened: ZVArticlesViewController\n"},
        {http.substr(0, http.find("article/")) + "article/40374/101/999999", "opened: nothing (The server does not have what the reader asked for."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.link);
        ProgramRun again = runProgram(launchArgs(home, server->domainURL(), "'" + c.link + "'"), scratch.path());
        EXPECT_EQ(again.status, 0) << again.out;
        EXPECT_NE(again.out.find(c.says), std::string::npos) << again.out;
    }
}

// The install event is the first run's alone; every later start sends the launch event instead.
TEST_F(HeadlessRun, TheFirstRunSendsTheInstallEventAndTheSecondTheLaunchEvent) {
    using platform::Json;
    auto running = startServer();
    ASSERT_TRUE(running);
    const std::string home = scratch.path() + "/state";
    const std::string file = home + "/analytics.jsonl";
    // The events a run added to the file: name -> parameters of each line.
    size_t seen = 0;
    auto eventsOfRun = [&] {
        const std::string text = platform::readFile(file).value_or("");
        std::vector<std::pair<std::string, Json>> events;
        for (size_t start = seen; start < text.size();) {
            size_t end = text.find('\n', start);
            if (end == std::string::npos) end = text.size();
            if (const auto line = platform::parseJson(text.substr(start, end - start)); line && line->is_object())
                events.emplace_back(platform::textForKey(*line, "event"), (*line)["parameters"]);
            start = end + 1;
        }
        seen = text.size();
        return events;
    };
    auto named = [](const std::vector<std::pair<std::string, Json>>& events, const std::string& name) {
        std::vector<Json> found;
        for (const auto& [event, parameters] : events)
            if (event == name) found.push_back(parameters);
        return found;
    };

    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        const ProgramRun r = runProgram(launchArgs(home, running->domainURL()), scratch.path());
        ASSERT_EQ(r.status, 0) << r.out << r.log;
        const auto events = eventsOfRun();
        const auto installs = named(events, "ZelvoInstall");
        const auto launches = named(events, "ZelvoLaunchEvent");
        if (run == 1) {
            ASSERT_FALSE(installs.empty()) << r.log;
            EXPECT_TRUE(launches.empty());
            // The sample's install settings: a start-time default and a plain value.
            const Json& install = installs.front();
            EXPECT_FALSE(platform::textForKey(install, "ZelvoEventStartTime").empty()) << install.dump();
            EXPECT_EQ(install["ZelvoInstallTime"], install["ZelvoEventStartTime"]);
            EXPECT_EQ(install["ZelvoInstallChannel"], "sample");
        } else {
            EXPECT_TRUE(installs.empty());
            ASSERT_FALSE(launches.empty()) << r.log;
            EXPECT_EQ(launches.front()["ZelvoLaunchType"], "QuitToLaunch");
            EXPECT_FALSE(launches.front().contains("ZelvoLaunchSource"));
        }
    }
    running->stop();
}

// A slideshow before the home screen's pages shows no page of the home screen, so no launch
// callback runs: the run must not wait for one. Were it to wait its whole settle limit (longer
// than this run's time limit), the session's end would find no time left to send its record.
TEST_F(HeadlessRun, ASlideshowHomeSettlesWithoutALaunchCallbackAndStillSendsTheSessionRecord) {
    auto running = startServer();
    ASSERT_TRUE(running);
    const std::string home = scratch.path() + "/state";
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run == 1 ? "cold" : "warm");
        const ProgramRun r = runProgram(
            "--headless --home '" + home + "' --server " + running->domainURL() + " --time-limit 29 --slideshow home", scratch.path());
        ASSERT_EQ(r.status, 0) << r.out << r.log;
        EXPECT_NE(r.out.find("home page written to"), std::string::npos) << r.out;
        EXPECT_NE(r.log.find("[ANALYTICS] session length record sent: status 200"), std::string::npos) << r.log;
    }
    running->stop();
}

}  // namespace
