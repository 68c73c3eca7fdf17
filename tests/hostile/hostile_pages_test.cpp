// What a hostile publication puts into pages, seen through the built reader's headless launch:
// content whose every text holds template places and a script end, a template with a foreign
// frame, and a signed-in user's token, which must reach the server and nothing else.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <utility>
#include <vector>
#include <string>

#include "HostileServer.h"
#include "ReaderProcess.h"
#include "platform/FileUtil.h"
#include "platform/Paths.h"
#include "platform/Values.h"
#include "support/SamplePublication.h"

namespace {

namespace fs = std::filesystem;

const std::string kPagesReaderProgram = std::string(ZV_BINARY_DIR) + "/zelvo-reader";
constexpr int kPagesTimeLimit = 20;

// Put after every text of the content: each place a template may hold, and the end of the
// script element that the page data sits in.
const std::string kBreakout = " {adStr} {jsonStr} </head> </script><script>alert(1)</script>";

void appendToEveryText(platform::Json& value) {
    if (value.is_string()) {
        value = value.get<std::string>() + kBreakout;
    } else if (value.is_structured()) {
        for (auto& item : value) appendToEveryText(item);
    }
}

size_t occurrences(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
    return count;
}

class HostilePages : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fs::exists(kPagesReaderProgram)) GTEST_SKIP() << "program not built: " << kPagesReaderProgram;
        // The secrets go to the file store of the home folder, whatever the desktop offers.
        ::setenv("ZV_KEYCHAIN", "file", 1);
    }

    // Serves `publication` (the first time) and launches the reader against it.
    hostile::ReaderRun launch(sampleserver::Publication publication) {
        if (!server_) {
            server_ = std::make_unique<hostile::HostileServer>(std::move(publication));
            std::string error;
            EXPECT_TRUE(server_->start(&error)) << error;
        }
        return hostile::runReader({"--headless", "--home", home(), "--server", server_->domainURL(), "--time-limit",
                                   std::to_string(kPagesTimeLimit)},
                                  scratch_.path() + "/run", kPagesTimeLimit + 5);
    }
    std::string home() const { return scratch_.path() + "/home"; }
    std::string homePage() const { return platform::readFile(home() + "/home.html").value_or(""); }

    platform::TemporaryHome scratch_;
    std::unique_ptr<hostile::HostileServer> server_;
};

TEST_F(HostilePages, PlacesAndScriptEndsInTheContentStayText) {
    sampleserver::Publication publication = zvtest::samplePublication();
    appendToEveryText(publication.categories);
    for (auto& [cid, list] : publication.articles) appendToEveryText(list);
    if (auto ads = platform::parseJson(publication.ads)) {
        appendToEveryText(*ads);
        publication.ads = platform::toJsonText(*ads);
    }

    const auto run = launch(publication);
    ASSERT_EQ(run.exitCode, 0) << run.out << run.log.substr(0, 4000);
    const std::string page = homePage();
    ASSERT_FALSE(page.empty());
    // The content reached the page, with its script ends written so that they end nothing.
    EXPECT_NE(page.find("<\\/script>\\u003Cscript>alert(1)<\\/script>"), std::string::npos);
    EXPECT_EQ(page.find("</script><script>alert(1)"), std::string::npos);
    // The template's own places were filled once; the content's stayed the text they were.
    EXPECT_EQ(page.find("var oAds = {adStr}"), std::string::npos);
    EXPECT_EQ(page.find("renderHome({jsonStr})"), std::string::npos);
    EXPECT_NE(page.find(" {adStr} {jsonStr} <\\/head>"), std::string::npos);
    // One inserted script, before the template's one head end.
    EXPECT_EQ(occurrences(page, "</head>"), 1u);
    EXPECT_EQ(occurrences(page, "oIP.oDeviceId"), 1u);
}

TEST_F(HostilePages, AForeignFrameInATemplateDoesNotHoldTheLaunch) {
    sampleserver::Publication publication = zvtest::samplePublication();
    ASSERT_FALSE(publication.templates["categories"].empty());
    std::string& body = publication.templates["categories"].front().body;
    const std::string frame = "<iframe src=\"http://foreign.invalid/frame.html\" width=\"300\" height=\"250\"></iframe>";
    body.insert(body.find("<body>") + 6, frame);

    const auto run = launch(publication);
    EXPECT_EQ(run.exitCode, 0) << run.out << run.log.substr(0, 4000);
    EXPECT_NE(homePage().find(frame), std::string::npos);
    EXPECT_EQ(run.log.find("appsurl/finished (page http://foreign.invalid"), std::string::npos);
}

TEST_F(HostilePages, ASignInTokenReachesTheServerAndNothingElse) {
    const std::string token = "tok-5e1f0a93c2d84b7e9f60a1b2c3d4e5f6";
    const std::string userId = "reader-7731";
    const platform::Json providers = {
        {"DefaultProvider",
         {{"access_token", token}, {"profile", {{"_ZLUserId", userId}}}, {"context", {{"user", userId}}}}}};
    // A first launch makes the home folder; then the user is signed in as the sign-in pages
    // leave it: the provider in the secrets store, its name in the defaults.
    ASSERT_EQ(launch(zvtest::samplePublication()).exitCode, 0);
    for (const auto& [file, change] : std::vector<std::pair<std::string, std::function<void(platform::Json&)>>>{
             {"support/keychain.json",
              [&](platform::Json& store) { store["com.zelvo.reader"]["oAuthProvider"] = platform::toJsonText(providers); }},
             {"support/UserDefaults.json", [](platform::Json& defaults) { defaults["defaultProvider"] = "DefaultProvider"; }}}) {
        auto json = platform::parseJson(platform::readFile(home() + "/" + file).value_or("{}"));
        ASSERT_TRUE(json && json->is_object()) << file;
        change(*json);
        ASSERT_TRUE(platform::writeFileAtomically(home() + "/" + file, platform::toJsonText(*json), nullptr, 0600));
    }
    std::remove((home() + "/home.html").c_str());

    const auto run = launch(zvtest::samplePublication());
    ASSERT_EQ(run.exitCode, 0) << run.out << run.log.substr(0, 4000);

    // The token was read and sent: the test would prove nothing otherwise.
    bool sent = false;
    for (const auto& request : server_->requests()) sent = sent || request.bearerToken == token;
    EXPECT_TRUE(sent) << "no request carried the planted token";

    EXPECT_EQ(run.out.find(token), std::string::npos) << "standard output";
    EXPECT_EQ(run.log.find(token), std::string::npos) << "launch log";
    const std::string page = homePage();
    ASSERT_FALSE(page.empty());
    EXPECT_EQ(page.find(token), std::string::npos) << "home.html";
    EXPECT_NE(page.find(userId), std::string::npos) << "the signed-in profile is page data; its token is not";
    for (const auto& file : hostile::listFiles(home())) {
        if (file == "support/keychain.json") continue;
        const auto bytes = platform::readFile(home() + "/" + file).value_or("");
        EXPECT_EQ(bytes.find(token), std::string::npos) << file;
    }
}

}  // namespace
