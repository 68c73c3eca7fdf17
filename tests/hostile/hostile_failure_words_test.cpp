// The built reader's first launch against a server whose answer fails in one way at a time: an
// answer past its bound, a gzip bomb, an answer broken off half way, a missing page that says
// "error", a request refused for its form. Each failure is told by the launch's alert within 5 s of
// its cause, in words that name it: never as a slow connection after the launch timer's 40 s, and
// never as a server that cannot be reached.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "HostileServer.h"
#include "SampleServerTest.h"
#include "ReaderProcess.h"
#include "platform/FileUtil.h"
#include "platform/Paths.h"
#include "support/SamplePublication.h"

namespace {

namespace fs = std::filesystem;
using hostile::HostileRoute;
using hostile::Misbehaviour;

// A transfer that did not complete (it broke off) is a network error; an answer the server gave
// and the reader refused (a status, a shape, too large) is a refused answer.
constexpr int kNetworkErrorExit = 7;
constexpr int kRefusedAnswerExit = 10;

class HostileFailureWords : public hostile::SampleServerTest {
protected:
    hostile::ReaderRun launch(const std::string& label) {
        const std::string home = scratch_.path() + "/" + label + "-home";
        platform::removePath(home);
        return hostile::runReader({"--headless", "--home", home, "--server", server_->domainURL(), "--time-limit", "60"},
                                  scratch_.path() + "/" + label, 70);
    }

};

TEST_F(HostileFailureWords, EachFailureIsToldAtOnceInWordsThatNameIt) {
    // What an honest first launch takes here and now: the failures come within that, and are
    // told within 5 s of it.
    const auto honest = launch("honest");
    ASSERT_EQ(honest.exitCode, 0) << honest.out << honest.log.substr(0, 4000);

    const std::string net = zvtest::samplePublication().netId;
    const std::string settings = "/6.0/settings/getSettings/" + net + "/tablet";
    const std::string templates = "/6.0/getjson/getAllActiveTmpl/" + net;
    const std::string content = "/6.0/getjson/jsonObject/" + net + "*";
    const struct {
        const char* what;
        HostileRoute route;
        const char* said;  // the alert's words, as the run prints them
        const char* detail;
    } cases[] = {
        {"settings past their bound", {settings, Misbehaviour::Endless}, "Answer too large", "The app settings: the answer is too large"},
        {"a gzip bomb for the templates list", {templates, Misbehaviour::GzipBomb}, "Answer too large",
         "The templates list: the answer is too large"},
        {"a gzip bomb for the content", {content, Misbehaviour::GzipBomb}, "Answer too large", "The content: the answer is too large"},
        {"a templates list broken off", {templates, Misbehaviour::Cut}, "The answer broke off",
         "The templates list: the answer broke off"},
        {"content broken off", {content, Misbehaviour::Cut}, "The answer broke off", "The content: the answer broke off"},
        {"a missing page that says error",
         {content, Misbehaviour::Text, "<html><body><h1>404</h1><p>error: not found</p></body></html>", "text/html", 404},
         "Not on the server", "The content: HTTP status 404."},
        {"a request refused for its form", {content, Misbehaviour::Text, "{}", "application/json", 414}, "Request refused",
         "The content: HTTP status 414 (URI too long)."},
        {"a success status without the answer", {content, Misbehaviour::Text, "", "application/json", 201},
         "Unexpected answer", "The content: the server answered HTTP status 201 without the answer asked for."},
        {"a templates list that names no template", {templates, Misbehaviour::Text, R"({"templates":{}})"},
         "Unexpected answer", "The templates list: the server answered with an empty list or object."},
        {"empty settings", {settings, Misbehaviour::Text, "{}"}, "Unexpected answer",
         "The app settings: the server answered with an empty list or object."},
        {"settings broken off", {settings, Misbehaviour::Cut}, "The answer broke off", "The app settings: the answer broke off"},
        {"bytes after the answer", {content, Misbehaviour::Text, R"([{"cid":"101","name":"News"}] and more)"},
         "Unexpected answer", "The content: the server answered with an answer that is not JSON."},
        // JSON the reader refuses by its own limits is told as that: it is JSON.
        {"a templates list nested 10,000 deep",
         {templates, Misbehaviour::Text, R"({"templates":{"1":{"home":"<div>"}},"more":)" + std::string(10000, '[') + std::string(10000, ']') + "}"},
         "Answer past the reader's limits", "The templates list: the server answered with JSON past the reader's limits"},
        {"a cache status with a number past the double range",
         {"/6.0/cache/cacheStatus/" + net, Misbehaviour::Text, R"({"cache":[{"tab":"4","updated_datetime":1e400}]})"},
         "Answer past the reader's limits", "The cache status: the server answered with JSON past the reader's limits"},
    };
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        server_->setRoute(c.route);
        const auto run = launch("case" + std::to_string(index++));
        ASSERT_EQ(run.signal, 0) << run.out << run.log.substr(0, 4000);
        EXPECT_GT(server_->hits(), 0) << "the route was never asked";
        const bool brokeOff = std::string(c.said) == "The answer broke off";
        EXPECT_EQ(run.exitCode, brokeOff ? kNetworkErrorExit : kRefusedAnswerExit) << run.out << run.log.substr(0, 4000);
        EXPECT_NE(run.out.find(brokeOff ? "(network error)" : "(refused answer)"), std::string::npos) << run.out;
        EXPECT_NE(run.out.find(c.said), std::string::npos) << run.out;
        EXPECT_NE(run.out.find(c.detail), std::string::npos) << run.out;
        for (const char* wrong : {"Slow connection", "No connection to the server", "server unreachable", "Check the address",
                                  "Wrong server address"})
            EXPECT_EQ(run.out.find(wrong), std::string::npos) << wrong << "\n" << run.out;
        // Within 5 s of the cause, which comes within an honest launch, counted twice for the
        // load's changes since it ran; the 5 s are stretched by what the cores explain (refusing a
        // gzip bomb is processor work, which a busy machine stretches more than an honest launch's
        // waits). The launch timer's alert comes at 40 s.
        const double stretch = hostile::loadStretch();
        EXPECT_LT(run.seconds, 2 * honest.seconds + 5 * stretch + hostile::kSanitizerSeconds)
            << "the load stretched the machine " << stretch << " times\n" << run.out;
    }
}

}  // namespace
