/*
 * Checks how command line arguments become options, and what those options then change in the
 * build's settings and in a real run. The parser is called directly on argument lists: an accepted
 * list leaves `options` set, a refused one leaves it empty with the reason in `error`. One test
 * carries a parsed server on through applyToBundle and reads the result from the build settings,
 * which outlast a test, so it restores them at its end. The last test starts the built program and
 * judges it by exit status and printed text: 2 for a refused command line, 1 for a log file that
 * cannot be written, 0 for help.
 */
#include <gtest/gtest.h>

#include <filesystem>

// The option parser lives with the program (app/), which is not a library; it is compiled in here.
#include "../../app/Options.cpp"

#include "ProgramRun.h"
#include "core/ZVConstants.h"
#include "platform/Bundle.h"
#include "platform/Paths.h"

using app::DeviceKind;
using app::parseOptions;

TEST(Options, AcceptedCommandLines) {
    // Values are given both as the next argument and after "=", since the parser has to take
    // either form.
    auto p = parseOptions({"--headless", "--home", "/tmp/h", "--device=phone", "--server", "http://127.0.0.1:9000/6.0/",
                           "--net-id=123", "--log", "/tmp/launch.log", "--time-limit=2.5"});
    // The result is dereferenced from here on, so a refusal must stop the test and show its
    // reason.
    ASSERT_TRUE(p.options) << p.error;
    EXPECT_TRUE(p.options->headless);
    EXPECT_EQ(p.options->home, "/tmp/h");
    EXPECT_EQ(p.options->device, DeviceKind::Phone);
    EXPECT_EQ(p.options->server, "http://127.0.0.1:9000/6.0/");
    EXPECT_EQ(p.options->netId, "123");
    EXPECT_EQ(p.options->logFile, "/tmp/launch.log");
    EXPECT_DOUBLE_EQ(p.options->timeLimit, 2.5);

    // An empty command line is valid. Server and log file stay unset instead of getting a default
    // text, so "not given" can be told from a given value.
    auto defaults = parseOptions({});
    ASSERT_TRUE(defaults.options);
    EXPECT_FALSE(defaults.options->headless);
    EXPECT_EQ(defaults.options->device, DeviceKind::Tablet);
    EXPECT_EQ(defaults.options->server, std::nullopt);
    EXPECT_EQ(defaults.options->logFile, std::nullopt);
    EXPECT_DOUBLE_EQ(defaults.options->timeLimit, 120);
    EXPECT_TRUE(parseOptions({"--help"}).options->help);
    EXPECT_TRUE(parseOptions({"--version"}).options->version);
}

TEST(Options, TheSlideshowPlaceIsOneOfThree) {
    // Each word stands for a number that the option stores; only the words are accepted on the
    // command line.
    const std::pair<const char*, int> cases[] = {{"home", 0}, {"list", 1}, {"off", 2}};
    for (const auto& [given, type] : cases) {
        auto p = parseOptions({std::string("--slideshow=") + given});
        ASSERT_TRUE(p.options) << p.error;
        EXPECT_EQ(p.options->imageViewer, type) << given;
    }
    EXPECT_EQ(parseOptions({}).options->imageViewer, std::nullopt);
    // "0" is the number behind "home", yet it is refused when typed. A wrong value gets the list
    // of words, a missing one gets a message of its own.
    EXPECT_NE(parseOptions({"--slideshow", "0"}).error.find("home, list or off"), std::string::npos);
    EXPECT_NE(parseOptions({"--slideshow"}).error.find("needs"), std::string::npos);
}

// Arguments that are no options are links to open, kept in their order among the options.
TEST(Options, LinksAreTheArgumentsThatAreNoOptions) {
    // Links stand before, between and after options here, and "/tmp/h" is not taken for one
    // because --home uses it up as its value. The query and its "%20" come through unchanged.
    auto p = parseOptions({"zelvo40374://host/6.0/article/40374/101/5002", "--headless",
                           "https://example.test/page?a=1&b=%20", "--home", "/tmp/h"});
    ASSERT_TRUE(p.options) << p.error;
    EXPECT_EQ(p.options->urls, (std::vector<std::string>{"zelvo40374://host/6.0/article/40374/101/5002",
                                                         "https://example.test/page?a=1&b=%20"}));
    EXPECT_EQ(p.options->home, "/tmp/h");
    EXPECT_TRUE(parseOptions({}).options->urls.empty());
}

TEST(Options, AServerBaseWithoutItsTrailingSlashGetsOne) {
    const std::pair<const char*, const char*> cases[] = {
        {"http://127.0.0.1:8089/6.0", "http://127.0.0.1:8089/6.0/"},
        {"--server=https://example.test/6.0", "https://example.test/6.0/"},
        {"http://127.0.0.1:8089/6.0/", "http://127.0.0.1:8089/6.0/"},
        {"http://127.0.0.1:8089", "http://127.0.0.1:8089/"},
    };
    for (const auto& [given, base] : cases) {
        const std::string arg = given;
        // An entry that starts with "--" is a whole argument; the others become the value after
        // "--server". The slash is thus checked for both ways of giving the base, and a base that
        // already ends in one must not get a second.
        auto p = arg.rfind("--", 0) == 0 ? parseOptions({arg}) : parseOptions({"--server", arg});
        ASSERT_TRUE(p.options) << p.error;
        EXPECT_EQ(p.options->server, base) << given;
    }
}

TEST(Options, AServerInPlaceOfTheBuildsTakesTheSocialPagesTheBuildPutOnItsOwnServer) {
    // The build's own bundle, loaded afresh for each case and again at the end.
    struct Case {
        const char* name;
        const char* twitterHost;  // the build's
        const char* logoutHost;
        const char* server;       // --server
        const char* twitterAfter;
        const char* logoutAfter;
    };
    const Case cases[] = {
        {"the sample's stand-ins follow the server", "127.0.0.1:8089", "127.0.0.1:8089", "http://127.0.0.1:18380/6.0/",
         "127.0.0.1:18380", "127.0.0.1:18380"},
        {"to a server without a port", "127.0.0.1:8089", "127.0.0.1:8089", "https://news.example.test/6.0/",
         "news.example.test", "news.example.test"},
        {"the networks' own hosts stay", "api.twitter.example", "social.example", "http://127.0.0.1:18380/6.0/",
         "api.twitter.example", "social.example"},
        {"only the one on the build's server moves", "127.0.0.1:8089", "social.example", "http://127.0.0.1:18380/6.0/",
         "127.0.0.1:18380", "social.example"},
        {"a server base of another form moves nothing", "127.0.0.1:8089", "127.0.0.1:8089", "http://127.0.0.1:18380/",
         "127.0.0.1:8089", "127.0.0.1:8089"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without a fresh bundle, the server given in the case before would pass for the build's
        // own, and the hosts would be compared with the wrong one.
        platform::Bundle::setMainBundlePath("");
        platform::Bundle& bundle = platform::Bundle::main();
        ASSERT_EQ(bundle.infoText("ZVDomainURL"), "http://127.0.0.1:8089/6.0/");
        // Both hosts have to be in place before applyToBundle runs, as it decides from them what
        // moves.
        bundle.setInfoValue("ZVTwitterOAuthHost", c.twitterHost);
        bundle.setInfoValue("ZVSocialLogoutHost", c.logoutHost);
        auto p = parseOptions({"--server", c.server});
        ASSERT_TRUE(p.options) << p.error;
        app::applyToBundle(*p.options);
        EXPECT_EQ(ZVTwitterOAuthHost.value(), c.twitterAfter);
        EXPECT_EQ(ZVSocialLogoutHost.value(), c.logoutAfter);
        EXPECT_EQ(ZVDomainURL.value(), c.server);
    }
    platform::Bundle::setMainBundlePath("");
    // Comes after the bundle is restored, so that the settings are read from the build's values
    // and later tests do not see this test's hosts.
    ZVBuildSetting::reloadAll();
}

TEST(Options, RefusedCommandLinesSayWhy) {
    struct Case { std::vector<std::string> args; const char* says; };
    const Case cases[] = {
        {{"--frobnicate"}, "unknown option '--frobnicate'"},
        {{"stray"}, "'stray' is neither an option nor a URL"},
        {{"1http://x"}, "neither an option nor a URL"},
        {{"zelvo40374:"}, "neither an option nor a URL"},
        {{"http://host/a b"}, "neither an option nor a URL"},
        {{"http://host/\x01"}, "neither an option nor a URL"},
        {{"http://host/" + std::string(9000, 'a')}, "neither an option nor a URL"},
        {{"--home"}, "--home needs a folder"},
        {{"--home="}, "--home needs a folder"},
        {{"--device", "watch"}, "tablet or phone"},
        {{"--net-id", "40374x"}, "must be a number"},
        {{"--net-id", "-1"}, "must be a number"},
        {{"--server", "ftp://host/"}, "http:// or https://"},
        {{"--server", "http://"}, "http:// or https://"},
        {{"--server", "http://host/a b"}, "http:// or https://"},
        {{"--headless=yes"}, "takes no value"},
        {{"--log"}, "--log needs a file"},
        {{"--time-limit", "0"}, "above 0"},
        {{"--time-limit", "-5"}, "above 0"},
        {{"--time-limit", "1.2.3"}, "above 0"},
        {{"--time-limit", "soon"}, "above 0"},
        {{"--headless", "--step", "reload"}, "install, refresh or restart"},
        {{"--headless", "--step"}, "--step needs"},
        {{"--step", "refresh"}, "--step needs --headless"},
        {{"--headless", "--step", "install", "--background-fetch"}, "two runs"},
    };
    for (const auto& c : cases) {
        auto p = parseOptions(c.args);
        // The first argument names the failing case, so a case needs at least one.
        EXPECT_FALSE(p.options) << c.args[0];
        EXPECT_NE(p.error.find(c.says), std::string::npos) << p.error;
    }
}

using apptest::runProgram;

TEST(Program, HeadlessRunPrintsTheBuildIdentity) {
    // The program is a separate binary from this test, so its absence skips the test instead of
    // failing it.
    if (!std::filesystem::exists(std::string(ZV_BINARY_DIR) + "/zelvo-reader")) GTEST_SKIP() << "program not built";
    platform::TemporaryHome home;
    // The identity comes first, whatever the launch after it does (here: no server answers).
    auto r = runProgram("--headless --home " + home.path() + "/state --device phone --net-id 99 --time-limit 5");
    // Only status 2 is ruled out: the launch itself may fail without a server, but the command
    // line must have been accepted.
    EXPECT_NE(r.status, 2) << r.out;
    for (const char* line : {"network id: 99 (from --net-id)", "device: phone", "version: 1.0 (1)",
                             "server: http://127.0.0.1:8089/6.0/"})
        EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
    EXPECT_NE(r.out.find("home: " + home.path() + "/state"), std::string::npos) << r.out;
    // The "state" folder did not exist before the run; the program has to create it.
    EXPECT_TRUE(std::filesystem::is_directory(home.path() + "/state"));

    r = runProgram("--headless --home " + home.path() + " --time-limit 5");
    // The newline right after the number shows that no "(from --net-id)" note follows when the
    // build's own id is used.
    EXPECT_NE(r.out.find("network id: 40374\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("device: tablet"), std::string::npos) << r.out;

    // Missing parent folders of the log file are not created; the run ends with status 1, apart
    // from the 2 of a refused command line.
    r = runProgram("--headless --home " + home.path() + " --log " + home.path() + "/no/such/folder/launch.log");
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find("cannot write the log file"), std::string::npos) << r.out;

    r = runProgram("--bogus");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.out.find("unknown option '--bogus'"), std::string::npos) << r.out;

    r = runProgram("--help");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("--net-id"), std::string::npos);
}
