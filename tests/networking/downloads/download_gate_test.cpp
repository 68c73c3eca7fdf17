// The download gate's table: every download kind takes its good answer and refuses each of the
// answers a failing or hostile server sends in its place (an error object, a page under 200 or
// under a JSON type, a body cut short with and without its length, an empty body, a 500).

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "networking/ZVDownloadGate.h"
#include "platform/FileUtil.h"
#include "platform/Paths.h"

namespace {

struct GoodAnswer {
    ZVDownloadKind kind;
    std::string mimeType;
    std::string body;
    std::string name = "";
    // A body cut short without an announced length cannot be told from a whole one for texts
    // that have no end of their own (a page, a style sheet, a script): those rows say so.
    bool cutIsVisible = true;
    // A template is a page: an HTML page under 200 is what it is.
    bool isPage = false;
};

std::string bigEndian(uint32_t value) {
    std::string bytes;
    for (int shift = 24; shift >= 0; shift -= 8) bytes += static_cast<char>((value >> shift) & 0xFF);
    return bytes;
}

// A whole PNG as far as its header and its end go, announcing `width` x `height` pixels.
std::string png(uint32_t width = 16, uint32_t height = 16) {
    std::string bytes("\x89PNG\r\n\x1a\n", 8);
    bytes += std::string("\0\0\0\x0dIHDR", 8);
    bytes += bigEndian(width) + bigEndian(height) + std::string("\x08\x06\0\0\0", 5);
    bytes += std::string("\x1f\xf3\xff\x61", 4);  // the header's CRC
    bytes += std::string(200, 'x');               // stands for the picture's data chunks
    bytes += std::string("\0\0\0\0IEND\xae\x42\x60\x82", 12);
    return bytes;
}

std::string woff() {
    std::string bytes = "wOFF" + std::string("\0\1\0\0", 4);
    const uint32_t length = 64;
    for (int shift = 24; shift >= 0; shift -= 8) bytes += static_cast<char>((length >> shift) & 0xFF);
    bytes.resize(length, '\0');
    return bytes;
}

std::string pdf() {
    return "%PDF-1.4\n1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n" + std::string(300, ' ') +
           "\ntrailer << /Root 1 0 R >>\nstartxref\n9\n%%EOF\n";
}

const std::vector<GoodAnswer>& goodAnswers() {
    static const std::vector<GoodAnswer> answers = {
        {ZVDownloadKind::AppSettings, "application/json", R"({"appName":"Gazette","requestTimeOut":"15"})"},
        {ZVDownloadKind::MessageTable, "application/json", R"({"iOSLabels":{"TryAgain":"Try again"}})"},
        {ZVDownloadKind::CacheStatus, "application/json", R"({"cache":[{"tab":"4","updated_datetime":"2026-01-01"}]})"},
        {ZVDownloadKind::TemplatesList, "application/json",
         R"({"header":"<html>","footer":"</html>","templates":{"1":{"home":"<div>home</div>"}}})"},
        {ZVDownloadKind::TemplateNames, "application/json", R"(["home","home_alt"])"},
        {ZVDownloadKind::Template, "text/html", "<!DOCTYPE html><html><body><div id=\"home\"></div></body></html>",
         "", false, true},
        {ZVDownloadKind::StyleSheet, "text/css", "body { margin: 0 }\n.card { color: #333 }\n",
         "http://h/resources_6.0.x/1/css/a.css", false},
        {ZVDownloadKind::Script, "application/javascript", "var oTmpl = { home: function () { return 1; } };\n",
         "http://h/resources_6.0.x/1/js/a.js", false},
        {ZVDownloadKind::Font, "font/woff", woff(), "http://h/resources_6.0.x/1/fonts/a.woff"},
        {ZVDownloadKind::Picture, "image/png", png(), "http://h/resources_6.0.x/1/images/a.png"},
        {ZVDownloadKind::Bundle, "application/zip", "PK\x03\x04" + std::string(100, 'z') + "PK\x05\x06" + std::string(18, '\0'),
         "http://h/resources_6.0.x/1/bundle/common.zip"},
        {ZVDownloadKind::Content, "application/json", R"({"skeleton":[{"cid":"1"}],"json":[{"cid":"1","1":[{"item_id":"2"}]}]})"},
        {ZVDownloadKind::Ads, "application/json", R"({"banner":{"ad_type":"2","images":[{"link":"http://h/a.png"}]}})"},
        {ZVDownloadKind::Favourites, "application/json", R"([{"item_id":"1"}])"},
        {ZVDownloadKind::Document, "application/pdf", pdf(), "/docs/abc_@$#_report.pdf"},
        {ZVDownloadKind::Books, "application/json", R"({"books":[]})"},
        {ZVDownloadKind::CustomContent, "application/json", R"({"items":[]})"},
        {ZVDownloadKind::Reviews, "application/json", R"({"reviews":[]})"},
        {ZVDownloadKind::PushRegistration, "application/json", R"({"uuid":"d1"})"},
        {ZVDownloadKind::DeepLinkArticle, "application/json", R"([{"item_id":"7"}])", "7"},
        {ZVDownloadKind::Category, "application/json", R"({"json":{"cid":"12","12":[{"item_id":"1"}]},"skeleton":[]})", "12"},
        {ZVDownloadKind::ArticleList, "application/json", R"([{"item_id":"1"},{"item_id":"2"}])"},
        {ZVDownloadKind::BookList, "application/json", R"([{"book_name":"Tides"}])"},
        {ZVDownloadKind::LinkedBook, "application/json", R"({"book_name":"Tides"})"},
        {ZVDownloadKind::FavouriteChange, "application/json", R"({"success":"1"})"},
        {ZVDownloadKind::AppList, "application/json", R"([{"appName":"Gazette","netId":"40374"}])"},
        {ZVDownloadKind::PasswordReset, "text/html", "<html><body>An e-mail has been sent to you.</body></html>", "", false, true},
        {ZVDownloadKind::PageData, "application/json", R"([{"item_id":"9","category_id":"12"}])"},
        {ZVDownloadKind::SearchResults, "application/json", R"([{"item_id":"9","item_title":"Tides"}])"},
        {ZVDownloadKind::RemoteCall, "application/json", R"({"weather":"rain"})"},
        {ZVDownloadKind::GenericBackend, "application/json", R"({"records":[{"id":1}]})"},
        {ZVDownloadKind::ShortLink, "application/json", R"({"success":true,"data":{"shortlink":"https://s.example/a1"}})"},
        {ZVDownloadKind::ShortUrl, "text/plain", "https://s.example/a1\n", "", false},
        {ZVDownloadKind::SlideshowStyle, "application/json", R"({"color_settings":{"hcolor":"#102030","hfont":"Serif"}})"},
        {ZVDownloadKind::NotificationList, "application/json", R"([{"id":"1","message":"A new issue"}])"},
        {ZVDownloadKind::TemplateStamp, "text/plain", "2026-01-01 10:00:00", "", false},
        {ZVDownloadKind::SignInCheck, "application/json", R"({"success":true,"profile":{"name":"Ann"}})"},
        {ZVDownloadKind::WorkspaceStatus, "application/json", R"({"home":"https://w.example/home"})"},
        {ZVDownloadKind::DeviceInformation, "application/json", R"({"status":"true"})"},
        {ZVDownloadKind::AnalyticsRecord, "text/plain", "", "", false},
        {ZVDownloadKind::ReachabilityProbe, "text/html", "<!DOCTYPE html><html><body>Welcome</body></html>", "", false, true},
    };
    return answers;
}

const char* nameOf(ZVDownloadKind kind) { return ZVDownloadGate::ruleFor(kind).name; }

TEST(DownloadGate, TheTableHasOneRowForEveryKindAndEveryKindAGoodAnswer) {
    const auto& table = ZVDownloadGate::table();
    ASSERT_EQ(table.size(), goodAnswers().size());
    for (size_t i = 0; i < table.size(); ++i) {
        EXPECT_EQ(table[i].kind, goodAnswers()[i].kind) << table[i].name;
        EXPECT_GT(table[i].maximumBytes, 0) << table[i].name;
    }
}

// A body that streams into a file (a document) is judged there as the same body in memory is.
ZVGateVerdict judgedInAFile(ZVDownloadKind kind, const ZVDownloadAnswer& answer) {
    platform::TemporaryHome home;
    const std::string bodyPath = home.path() + "/answer.part";
    EXPECT_TRUE(platform::writeFileAtomically(bodyPath, answer.body));
    ZVDownloadAnswer inFile = answer;
    inFile.body = {};
    return ZVDownloadGate::judgeFile(kind, inFile, bodyPath);
}

TEST(DownloadGate, EveryKindTakesItsGoodAnswer) {
    for (const auto& good : goodAnswers()) {
        const ZVDownloadAnswer answer{200, good.mimeType, good.body, static_cast<long long>(good.body.size()), good.name};
        const auto verdict = ZVDownloadGate::judge(good.kind, answer);
        EXPECT_TRUE(verdict.accepted()) << nameOf(good.kind) << ": " << verdict.reason;
        if (ZVDownloadGate::ruleFor(good.kind).json != ZVJsonShape::None) {
            EXPECT_TRUE(verdict.value) << nameOf(good.kind);
        }
        const auto inFile = judgedInAFile(good.kind, answer);
        EXPECT_TRUE(inFile.accepted()) << nameOf(good.kind) << " from a file: " << inFile.reason;
    }
}

TEST(DownloadGate, EveryKindRefusesEveryBadAnswer) {
    const std::string errorText = R"({"error":"Invalid network id"})";
    const std::string errorObject = R"({"error":{"code":403,"message":"Not allowed"}})";
    const std::string page = "<!DOCTYPE html><html><head><title>Sign in</title></head><body>Sign in</body></html>";
    struct Bad {
        const char* name;
        int status;
        std::string mimeType;  // "" : the good answer's type
        std::string body;      // "" with `cut` : half the good body
        long long announced = -1;
        bool cut = false;
        bool announceWhole = false;
    };
    for (const auto& good : goodAnswers()) {
        // A page's own call gets what came: only its status and its announced length are judged.
        if (ZVDownloadGate::ruleFor(good.kind).asItCame) continue;
        const std::vector<Bad> bads = {
            {"{\"error\": text}", 200, "application/json", errorText},
            {"{\"error\": object}", 200, "application/json", errorObject},
            {"HTML page under 200", 200, "text/html", page},
            {"HTML page under a JSON type", 200, "application/json", page},
            {"cut body with its length", 200, "", "", -1, true, true},
            {"cut body without its length", 200, "", "", -1, true, false},
            {"empty body", 200, "", ""},
            {"500", 500, "application/json", R"({"error":"boom"})"},
            {"500 with the good body", 500, "", good.body},
        };
        for (const auto& bad : bads) {
            if (good.isPage && std::string(bad.name) == "HTML page under 200") continue;
            if (!good.cutIsVisible && std::string(bad.name) == "cut body without its length") continue;
            std::string body = bad.cut ? good.body.substr(0, good.body.size() / 2) : bad.body;
            const long long announced = bad.announceWhole ? static_cast<long long>(good.body.size()) : bad.announced;
            const std::string type = bad.mimeType.empty() ? good.mimeType : bad.mimeType;
            const auto verdict = ZVDownloadGate::judge(good.kind, {bad.status, type, body, announced, good.name});
            EXPECT_FALSE(verdict.accepted()) << nameOf(good.kind) << " took " << bad.name;
            EXPECT_FALSE(verdict.value) << nameOf(good.kind) << ": a refused answer hands no value on";
        }
    }
}

TEST(DownloadGate, RefusalsAreNamedByWhatWasWrong) {
    const struct {
        ZVDownloadKind kind;
        int status;
        const char* mimeType;
        std::string body;
        long long announced;
        ZVRefusal refusal;
        std::string name = "";
    } cases[] = {
        {ZVDownloadKind::TemplatesList, 200, "application/json", R"({"error":"x"})", -1, ZVRefusal::ErrorObject},
        {ZVDownloadKind::TemplatesList, 200, "application/json", R"({"success":"0","message":"x"})", -1, ZVRefusal::ErrorObject},
        {ZVDownloadKind::TemplatesList, 200, "application/json", R"({"header":"<html>"})", -1, ZVRefusal::WrongShape},
        {ZVDownloadKind::TemplatesList, 200, "application/json", R"([1,2])", -1, ZVRefusal::WrongShape},
        {ZVDownloadKind::CacheStatus, 200, "application/json", R"({"cache":"none"})", -1, ZVRefusal::WrongShape},
        {ZVDownloadKind::Content, 200, "application/json", R"({"json": [1, 2)", -1, ZVRefusal::NotJson},
        {ZVDownloadKind::Content, 200, "application/json", R"({"json":[]})", 40, ZVRefusal::Cut},
        {ZVDownloadKind::Content, 503, "application/json", R"({"json":[]})", -1, ZVRefusal::Status},
        {ZVDownloadKind::Ads, 200, "text/html", "<p>gone</p>", -1, ZVRefusal::WebPage},
        {ZVDownloadKind::StyleSheet, 200, "application/json", "body{}", -1, ZVRefusal::WrongType},
        {ZVDownloadKind::Document, 200, "application/pdf", pdf().substr(0, 200), -1, ZVRefusal::Cut, "/d/x_@$#_a.pdf"},
        {ZVDownloadKind::Document, 200, "application/pdf", "<html><body>Not found</body></html>", -1, ZVRefusal::WebPage,
         "/d/x_@$#_a.pdf"},
        {ZVDownloadKind::Document, 200, "application/pdf", pdf(), 4000, ZVRefusal::Cut, "/d/x_@$#_a.pdf"},
        {ZVDownloadKind::Document, 200, "application/pdf", "", -1, ZVRefusal::Empty, "/d/x_@$#_a.pdf"},
        {ZVDownloadKind::Document, 404, "application/pdf", pdf(), -1, ZVRefusal::Status, "/d/x_@$#_a.pdf"},
        {ZVDownloadKind::Document, 200, "image/jpeg", "no picture at all", -1, ZVRefusal::NotItsKind, "/d/x_@$#_map.jpg"},
        {ZVDownloadKind::Picture, 200, "image/png", png().substr(0, 100), -1, ZVRefusal::Cut},
        {ZVDownloadKind::Picture, 200, "image/png", "GIF", -1, ZVRefusal::NotItsKind},
        {ZVDownloadKind::Content, 200, "application/json", "", -1, ZVRefusal::Empty},
        {ZVDownloadKind::MessageTable, 200, "application/json",
         std::string(5 * 1024 * 1024, ' ') + R"({"iOSLabels":{}})", -1, ZVRefusal::TooLarge},
    };
    for (const auto& c : cases) {
        const ZVDownloadAnswer answer{c.status, c.mimeType, c.body, c.announced, c.name};
        const auto verdict = ZVDownloadGate::judge(c.kind, answer);
        EXPECT_EQ(verdict.refusal, c.refusal) << nameOf(c.kind) << ": " << verdict.reason;
        EXPECT_EQ(judgedInAFile(c.kind, answer).refusal, c.refusal) << nameOf(c.kind) << " from a file";
        if (!c.body.empty()) {
            EXPECT_EQ(verdict.reason.find(c.body.substr(0, 12)), std::string::npos)
                << "the reason names what was wrong, never the body: " << verdict.reason;
        }
    }
}

// A server that fails often says so inside an answer that otherwise looks like data, or answers
// with an object of keys that belong to nothing the reader asked for. Neither is kept as any JSON
// kind, and a report's own kinds take only a report that it went well.
TEST(DownloadGate, EveryJsonKindRefusesFailureReportsUnexpectedObjectsAndWrongShapes) {
    const std::vector<std::string> reports = {
        R"({"status":"error","message":"maintenance","data":null})",
        R"({"status":"fail","data":{"cid":"12"},"json":{"cid":"12","12":[]}})",
        R"({"success":false,"cache":[],"iOSLabels":{},"appName":"Gazette"})",
        R"({"success":0,"templates":{},"books":[]})",
        R"({"success":"0","reason":"not allowed","items":[]})",
        R"({"errors":["netId disabled"],"json":[{"cid":"1"}],"skeleton":[]})",
        R"({"ok":false,"error_message":"maintenance","json":[{"cid":"1"}],"templates":{"1":{"home":"<div>"}}})",
    };
    for (const auto& good : goodAnswers()) {
        const ZVDownloadRule& rule = ZVDownloadGate::ruleFor(good.kind);
        if (rule.json == ZVJsonShape::None) continue;
        for (const auto& body : reports) {
            const auto verdict = ZVDownloadGate::judge(good.kind, {200, "application/json", body, -1, good.name});
            EXPECT_EQ(verdict.refusal, ZVRefusal::ErrorObject) << rule.name << " took " << body;
        }
    }
    // What each kind's good answer must hold: an object of other keys, or the wrong shape, is none.
    const struct {
        ZVDownloadKind kind;
        std::string body;
        std::string name = "";
        // The settings are the first answer of an address: one that is none is not what was asked.
        ZVRefusal refusal = ZVRefusal::WrongShape;
    } others[] = {
        {ZVDownloadKind::AppSettings, R"({"foo":1,"bar":{"baz":true}})", "", ZVRefusal::NotItsKind},
        {ZVDownloadKind::AppSettings, R"([{"appName":"Gazette"}])"},
        {ZVDownloadKind::MessageTable, R"({"labels":{"Ok":"Ok"}})"},
        {ZVDownloadKind::CacheStatus, R"({"tabs":[{"tab":"4"}]})"},
        {ZVDownloadKind::Ads, R"({"foo":1,"bar":"x"})"},
        {ZVDownloadKind::Ads, R"([1,2,3])"},
        {ZVDownloadKind::Favourites, R"({"foo":1})"},
        {ZVDownloadKind::Favourites, R"([1,"2"])"},
        {ZVDownloadKind::Category, R"({"json":{"title":"Harbour"}})", "12"},
        {ZVDownloadKind::Category, R"({"json":{"cid":"13","13":[]}})", "12", ZVRefusal::NotItsKind},
        {ZVDownloadKind::Category, R"({"json":{"cid":"12","name":"Harbour"}})", "12"},
        {ZVDownloadKind::Category, R"({"json":"12"})", "12"},
        {ZVDownloadKind::Category, R"({"skeleton":[]})", "12"},
        {ZVDownloadKind::Category, R"({"foo":1})", "-1"},
        {ZVDownloadKind::ArticleList, R"({"foo":1})"},
        {ZVDownloadKind::ArticleList, R"(["a","b"])"},
        {ZVDownloadKind::BookList, R"({"book_name":"Tides"})"},
        {ZVDownloadKind::LinkedBook, R"([])", "", ZVRefusal::NothingInside},
        {ZVDownloadKind::DeepLinkArticle, R"({"item_id":"8","title":"Another"})", "7", ZVRefusal::NotItsKind},
        {ZVDownloadKind::FavouriteChange, R"({"result":"ok"})", "", ZVRefusal::NotItsKind},
        {ZVDownloadKind::AppList, R"({"foo":1,"bar":"x"})"},
        {ZVDownloadKind::AppList, R"(["Gazette","Tides"])"},
        {ZVDownloadKind::PageData, R"({"foo":1})"},
        {ZVDownloadKind::PageData, R"([])", "", ZVRefusal::NothingInside},
        {ZVDownloadKind::PageData, R"([1,2])"},
        {ZVDownloadKind::GenericBackend, R"("done")"},
        {ZVDownloadKind::ShortLink, R"({"success":true,"data":{"link":"https://s.example/a1"}})"},
        {ZVDownloadKind::ShortLink, R"({"foo":1})"},
        {ZVDownloadKind::ShortLink, R"([{"shortlink":"https://s.example/a1"}])"},
        {ZVDownloadKind::SlideshowStyle, R"([{"color_settings":{}}])"},
        {ZVDownloadKind::SlideshowStyle, R"({"hcolor":"#102030","fonts":[]})"},
        {ZVDownloadKind::NotificationList, R"({"foo":1})"},
        {ZVDownloadKind::NotificationList, R"({"message":"No notifications","count":0})"},
        {ZVDownloadKind::SignInCheck, R"({"profile":{"name":"Ann"}})"},
        {ZVDownloadKind::SignInCheck, R"([true])"},
        {ZVDownloadKind::WorkspaceStatus, R"({"foo":1})"},
        {ZVDownloadKind::WorkspaceStatus, R"({"home":["https://w.example/home"]})"},
        {ZVDownloadKind::WorkspaceStatus, R"([{"home":"https://w.example/home"}])"},
    };
    for (const auto& other : others) {
        const auto verdict = ZVDownloadGate::judge(other.kind, {200, "application/json", other.body, -1, other.name});
        EXPECT_EQ(verdict.refusal, other.refusal) << nameOf(other.kind) << " took " << other.body << ": " << verdict.reason;
    }
    // A report that it went well is a report kind's good answer, and a category may be gone.
    EXPECT_TRUE(ZVDownloadGate::judge(ZVDownloadKind::PushRegistration, {200, "application/json", R"({"status":"registered"})", -1}).accepted());
    EXPECT_TRUE(ZVDownloadGate::judge(ZVDownloadKind::Category, {200, "application/json", R"({"json":{}})", -1, "12"}).accepted());
    // A page's own call is handed on as it came, a report of a failure included; its status and
    // its size are still judged.
    for (const std::string body : {R"({"status":"error","message":"maintenance"})", "<html>gone</html>", ""})
        EXPECT_TRUE(ZVDownloadGate::judge(ZVDownloadKind::RemoteCall, {200, "text/html", body, -1}).accepted()) << body;
    EXPECT_EQ(ZVDownloadGate::judge(ZVDownloadKind::RemoteCall, {404, "text/html", "<html>gone</html>", -1}).refusal,
              ZVRefusal::Status);
    EXPECT_EQ(ZVDownloadGate::judge(ZVDownloadKind::RemoteCall, {200, "application/json", R"({"a":1})", 40}).refusal,
              ZVRefusal::Cut);
    EXPECT_EQ(ZVDownloadGate::judge(ZVDownloadKind::RemoteCall, {200, "text/plain", std::string(17 * 1024 * 1024, 'x'), -1}).refusal,
              ZVRefusal::TooLarge);
    // The article a link names comes with a 200 only.
    EXPECT_FALSE(ZVDownloadGate::judge(ZVDownloadKind::DeepLinkArticle, {201, "application/json", R"({"item_id":"7"})", -1, "7"}).accepted());
}

// Each row takes what a good answer of its kind holds, and nothing else: a record of keys the kind
// never has, a list of such records, an empty container, the kind's report of a failure. A refusal
// keeps the class of what was wrong (a shape, a report, nothing inside, a size, a status), so the
// words told of it are true.
TEST(DownloadGate, EachRowTakesOnlyItsKindAndRefusesInTheClassOfWhatWasWrong) {
    const std::string unknownRecord = R"({"HOSTILESHAPE":{"unexpected":[1,2,3]}})";
    const std::string unknownList = R"([{"HOSTILESHAPE":1}])";
    const struct {
        ZVDownloadKind kind;
        std::string body;
        ZVRefusal refusal;  // None: taken
        std::string name = "";
        int status = 200;
        const char* mimeType = "application/json";
    } cases[] = {
        // The ads: records with an ad's fields, under their names; a list is "no interstitial".
        {ZVDownloadKind::Ads, R"({"splash":{"ad_type":"3","ad_description":"splashlogo","images":[]}})", ZVRefusal::None},
        {ZVDownloadKind::Ads, R"([])", ZVRefusal::None},
        {ZVDownloadKind::Ads, R"([{"ad_type":"1","action_url":"https://a.example/"}])", ZVRefusal::None},
        {ZVDownloadKind::Ads, unknownRecord, ZVRefusal::WrongShape},
        {ZVDownloadKind::Ads, unknownList, ZVRefusal::WrongShape},
        {ZVDownloadKind::Ads, R"({"banner":{"ad_type":"2"},"other":{"HOSTILESHAPE":1}})", ZVRefusal::WrongShape},
        {ZVDownloadKind::Ads, R"({})", ZVRefusal::NothingInside},
        {ZVDownloadKind::Ads, R"({"success":"0","message":"maintenance"})", ZVRefusal::ErrorObject},
        // The favourites name articles; none is an empty list.
        {ZVDownloadKind::Favourites, R"([])", ZVRefusal::None},
        {ZVDownloadKind::Favourites, R"([{"item_id":5001,"item_title":"Tides"}])", ZVRefusal::None},
        {ZVDownloadKind::Favourites, unknownRecord, ZVRefusal::WrongShape},
        {ZVDownloadKind::Favourites, unknownList, ZVRefusal::WrongShape},
        {ZVDownloadKind::Favourites, R"([{"item_id":""}])", ZVRefusal::WrongShape},
        {ZVDownloadKind::Favourites, R"({})", ZVRefusal::NothingInside},
        {ZVDownloadKind::Favourites, R"({"status":"error","message":"maintenance"})", ZVRefusal::ErrorObject},
        // The linked article is the article asked for, answered 200.
        {ZVDownloadKind::DeepLinkArticle, R"({"item_id":7,"item_title":"Tides"})", ZVRefusal::None, "7"},
        {ZVDownloadKind::DeepLinkArticle, unknownRecord, ZVRefusal::WrongShape, "7"},
        {ZVDownloadKind::DeepLinkArticle, unknownList, ZVRefusal::WrongShape, "7"},
        {ZVDownloadKind::DeepLinkArticle, R"([])", ZVRefusal::NothingInside, "7"},
        {ZVDownloadKind::DeepLinkArticle, R"({})", ZVRefusal::NothingInside, "7"},
        {ZVDownloadKind::DeepLinkArticle, R"({"ok":false,"error_message":"no such article"})", ZVRefusal::ErrorObject, "7"},
        {ZVDownloadKind::DeepLinkArticle, R"([{"item_id":"8"}])", ZVRefusal::NotItsKind, "7"},
        {ZVDownloadKind::DeepLinkArticle, R"({"item_id":"7"})", ZVRefusal::Status, "7", 201},
        // The linked book is one book's record.
        {ZVDownloadKind::LinkedBook, R"({"book_name":"Tides","book_content":[{"item_id":"1"}]})", ZVRefusal::None},
        {ZVDownloadKind::LinkedBook, unknownRecord, ZVRefusal::WrongShape},
        {ZVDownloadKind::LinkedBook, unknownList, ZVRefusal::WrongShape},
        {ZVDownloadKind::LinkedBook, R"({"book_name":"Tides","book_content":"1,2"})", ZVRefusal::WrongShape},
        {ZVDownloadKind::LinkedBook, R"({})", ZVRefusal::NothingInside},
        {ZVDownloadKind::LinkedBook, R"({"success":"0","reason":"no such book"})", ZVRefusal::ErrorObject},
        // The templates list names templates.
        {ZVDownloadKind::TemplatesList, R"({"templates":{}})", ZVRefusal::NothingInside},
        {ZVDownloadKind::TemplatesList, R"({"templates":{"1":{},"2":{}}})", ZVRefusal::NothingInside},
        {ZVDownloadKind::TemplatesList, unknownRecord, ZVRefusal::WrongShape},
        {ZVDownloadKind::TemplatesList, unknownList, ZVRefusal::WrongShape},
        {ZVDownloadKind::TemplatesList, R"({})", ZVRefusal::NothingInside},
        {ZVDownloadKind::TemplatesList, R"([])", ZVRefusal::NothingInside},
        // The server's word on a favourite: a text that says "success", or a report by its own word.
        {ZVDownloadKind::FavouriteChange, "success", ZVRefusal::None, "", 200, "text/plain"},
        {ZVDownloadKind::FavouriteChange, "success\n", ZVRefusal::None, "", 200, "text/html"},
        {ZVDownloadKind::FavouriteChange, R"({"success":"0","message":"not allowed"})", ZVRefusal::ErrorObject},
        {ZVDownloadKind::FavouriteChange, R"({"success":false})", ZVRefusal::ErrorObject},
        {ZVDownloadKind::FavouriteChange, "done", ZVRefusal::NotItsKind, "", 200, "text/plain"},
        {ZVDownloadKind::FavouriteChange, "<html><body>Signed in: success</body></html>", ZVRefusal::WebPage, "", 200, "text/html"},
        {ZVDownloadKind::FavouriteChange, unknownRecord, ZVRefusal::NotItsKind},
        // A picture is one the reader can draw, judged by its header before it is decoded.
        {ZVDownloadKind::Picture, png(30000, 30000), ZVRefusal::TooLarge, "http://h/i/a.png", 200, "image/png"},
        {ZVDownloadKind::Picture, png(16385, 10), ZVRefusal::TooLarge, "http://h/i/a.png", 200, "image/png"},
        {ZVDownloadKind::Picture, png(6000, 4001), ZVRefusal::TooLarge, "http://h/i/a.png", 200, "image/png"},
        {ZVDownloadKind::Picture, png(6000, 4000), ZVRefusal::None, "http://h/i/a.png", 200, "image/png"},
        {ZVDownloadKind::Picture, png(0, 10), ZVRefusal::NotItsKind, "http://h/i/a.png", 200, "image/png"},
        // An empty list or object where an object is asked for holds nothing: no wrong shape.
        {ZVDownloadKind::AppSettings, R"([])", ZVRefusal::NothingInside},
        {ZVDownloadKind::AppSettings, R"({})", ZVRefusal::NothingInside},
        {ZVDownloadKind::MessageTable, R"([])", ZVRefusal::NothingInside},
        {ZVDownloadKind::CacheStatus, R"({})", ZVRefusal::NothingInside},
        // Each row says whether an answer holding none of its items is a state of its kind. No
        // articles for a category the server lists, no status entries, no template: refused.
        {ZVDownloadKind::ArticleList, R"([])", ZVRefusal::NothingInside},
        {ZVDownloadKind::ArticleList, R"({})", ZVRefusal::NothingInside},
        {ZVDownloadKind::Category, R"({"json":{"cid":"12","category_title":"News","12":[]}})", ZVRefusal::NothingInside, "12"},
        {ZVDownloadKind::Category, R"({"json":{"cid":"12","12":[],"subcats":[{"cid":"13","13":[]}]}})", ZVRefusal::NothingInside, "12"},
        {ZVDownloadKind::Category, R"({"json":[]})", ZVRefusal::NothingInside, "-1"},
        {ZVDownloadKind::Category, R"([])", ZVRefusal::NothingInside, "-1"},
        {ZVDownloadKind::CacheStatus, R"({"cache":[]})", ZVRefusal::NothingInside},
        // The launch's content lists the categories beside its skeleton: a list of none, or of
        // categories without one article, is no content. Without a skeleton the answer is a list
        // screen's page of articles: empty is its state.
        {ZVDownloadKind::Content, R"({"json":[],"skeleton":[]})", ZVRefusal::NothingInside},
        {ZVDownloadKind::Content, R"({})", ZVRefusal::None},
        {ZVDownloadKind::Content, R"([])", ZVRefusal::None},
        {ZVDownloadKind::Content, R"({"json":[{"cid":101,"category_title":"News","101":[]}],"skeleton":[]})", ZVRefusal::NothingInside},
        // A page's data is the articles it asked for: none is no answer to it, and neither is a
        // list of what is no record.
        {ZVDownloadKind::PageData, R"([{"item_id":"9"},{"item_id":"10"}])", ZVRefusal::None},
        {ZVDownloadKind::PageData, R"([])", ZVRefusal::NothingInside},
        {ZVDownloadKind::PageData, R"({})", ZVRefusal::NothingInside},
        {ZVDownloadKind::PageData, unknownRecord, ZVRefusal::WrongShape},
        {ZVDownloadKind::PageData, R"(["9","10"])", ZVRefusal::WrongShape},
        {ZVDownloadKind::PageData, R"({"status":"error","message":"maintenance"})", ZVRefusal::ErrorObject},
        {ZVDownloadKind::PageData, R"([{"item_id":"9"}])", ZVRefusal::Status, "", 500},
        // A search that found nothing is an answer ("nothing found"); what is no article's record
        // in place of its results, or a report of a failure, is a failure.
        {ZVDownloadKind::SearchResults, R"([{"item_id":9,"item_title":"Tides"}])", ZVRefusal::None},
        {ZVDownloadKind::SearchResults, R"({"a":{"item_id":"9"},"b":{},"c":null})", ZVRefusal::None},
        {ZVDownloadKind::SearchResults, R"({"a":{"item_id":"9"},"d":""})", ZVRefusal::WrongShape},
        {ZVDownloadKind::SearchResults, R"([])", ZVRefusal::None},
        {ZVDownloadKind::SearchResults, R"({})", ZVRefusal::None},
        {ZVDownloadKind::SearchResults, unknownRecord, ZVRefusal::WrongShape},
        {ZVDownloadKind::SearchResults, unknownList, ZVRefusal::WrongShape},
        {ZVDownloadKind::SearchResults, R"(["Tides"])", ZVRefusal::WrongShape},
        {ZVDownloadKind::SearchResults, R"({"count":0,"a":{"item_id":"9"}})", ZVRefusal::WrongShape},
        {ZVDownloadKind::SearchResults, R"([{"item_id":""}])", ZVRefusal::WrongShape},
        {ZVDownloadKind::SearchResults, R"("none")", ZVRefusal::WrongShape},
        {ZVDownloadKind::SearchResults, R"({"success":"0","reason":"search is off"})", ZVRefusal::ErrorObject},
        {ZVDownloadKind::SearchResults, R"([])", ZVRefusal::Status, "", 503},
        // A category's articles may all be in its subcategories; a category gone is a state.
        {ZVDownloadKind::Category, R"({"json":{"cid":"12","12":[],"subcats":[{"cid":"13","13":[{"item_id":"1"}]}]}})", ZVRefusal::None, "12"},
        {ZVDownloadKind::Category, R"({"json":null})", ZVRefusal::None, "12"},
        {ZVDownloadKind::Category, R"({"json":{}})", ZVRefusal::None, "12"},
        // No favourites, notifications, books, accounts or toolbars: the server says there are none.
        {ZVDownloadKind::Favourites, R"([])", ZVRefusal::None},
        {ZVDownloadKind::NotificationList, R"([])", ZVRefusal::None},
        {ZVDownloadKind::BookList, R"([])", ZVRefusal::None},
        {ZVDownloadKind::AppList, R"([])", ZVRefusal::None},
        {ZVDownloadKind::TemplateNames, R"([])", ZVRefusal::None},
        {ZVDownloadKind::TemplateNames, R"({"names":["home"]})", ZVRefusal::WrongShape},
        {ZVDownloadKind::TemplateNames, R"("home")", ZVRefusal::WrongShape},
        // The records of a list are records of its kind.
        {ZVDownloadKind::ArticleList, R"([{"item_id":"1"},{}])", ZVRefusal::WrongShape},
        {ZVDownloadKind::ArticleList, R"([{"item_id":"1"},7])", ZVRefusal::WrongShape},
        {ZVDownloadKind::Category, R"({"json":{"cid":"12","12":[{"item_id":"1"},"x"]}})", ZVRefusal::WrongShape, "12"},
        {ZVDownloadKind::CacheStatus, R"({"cache":[{"tab":"4"},7]})", ZVRefusal::WrongShape},
        // JSON is read as a browser reads it: a broken text is no reason to refuse the answer.
        {ZVDownloadKind::ArticleList, "[{\"item_id\":\"1\",\"item_title\":\"Culture \\ud83d\"}]", ZVRefusal::None},
        {ZVDownloadKind::TemplatesList, "{\"templates\":{\"1\":{\"home\":\"<div>\xFF</div>\"}}}", ZVRefusal::None},
        // JSON past the reader's own limits is refused as that, not as an answer that is no JSON.
        {ZVDownloadKind::TemplatesList, R"({"templates":{"1":{"home":"<div>"}},"version":1e400})", ZVRefusal::PastLimits},
        {ZVDownloadKind::CacheStatus, "{\"cache\":" + std::string(10000, '[') + std::string(10000, ']') + "}", ZVRefusal::PastLimits},
        {ZVDownloadKind::Content, R"({"skeleton":[{"cid":"1","order":-1e400}]})", ZVRefusal::PastLimits},
    };
    for (const auto& c : cases) {
        const ZVDownloadAnswer answer{c.status, c.mimeType, c.body, -1, c.name};
        const auto verdict = ZVDownloadGate::judge(c.kind, answer);
        EXPECT_EQ(verdict.refusal, c.refusal) << nameOf(c.kind) << " judged " << c.body.substr(0, 60) << ": " << verdict.reason;
        EXPECT_EQ(judgedInAFile(c.kind, answer).refusal, c.refusal) << nameOf(c.kind) << " from a file";
    }
}

// The launch's content: a skeleton listing two categories beside "json", the categories sent.
TEST(DownloadGate, TheLaunchContentHoldsEveryCategoryItsSkeletonListsWhole) {
    const std::string skeleton = R"("skeleton":[{"cid":1,"subcats":[]},{"cid":2,"subcats":[{"cid":3}]}])";
    const std::string news = R"({"cid":1,"category_title":"News","1":[{"item_id":"10"}]})";
    const std::string sport = R"({"cid":2,"category_title":"Sp\ud83d","2":[],"subcats":[{"cid":3,"3":[{"item_id":"30"}]}]})";
    const auto content = [&](const std::string& json) { return "{" + skeleton + (json.empty() ? "" : ",\"json\":" + json) + "}"; };
    struct Case {
        std::string json;
        ZVRefusal refusal;
    };
    const std::vector<Case> cases = {
        {"[" + news + "," + sport + "]", ZVRefusal::None},
        // A list cut short of the categories the skeleton lists is not the publication.
        {"[" + news + "]", ZVRefusal::WrongShape},
        {"[]", ZVRefusal::WrongShape},
        // "json" missing, or of another type: no categories at all.
        {"", ZVRefusal::WrongShape},
        {"12345", ZVRefusal::WrongShape},
        {"null", ZVRefusal::WrongShape},
        {R"("none")", ZVRefusal::WrongShape},
        {R"({"a":1})", ZVRefusal::WrongShape},
        {R"(["x"])", ZVRefusal::WrongShape},
        // Every category there, none holding an article.
        {R"([{"cid":1,"1":[]},{"cid":2,"2":[],"subcats":[{"cid":3,"3":[]}]}])", ZVRefusal::NothingInside},
        // One category asked for, beside the skeleton: whole, or gone.
        {news, ZVRefusal::None},
        {R"({"cid":1,"1":[]})", ZVRefusal::NothingInside},
    };
    for (const auto& c : cases) {
        const std::string body = content(c.json);
        const ZVDownloadAnswer answer{200, "application/json", body, -1, "http://h/6.0/getjson/jsonObject/1/-1/0/20"};
        EXPECT_EQ(ZVDownloadGate::judge(ZVDownloadKind::Content, answer).refusal, c.refusal) << body;
        // The root category asked for by itself is judged by the same rule.
        if (c.json.empty() || c.json.front() == '[') {
            EXPECT_EQ(ZVDownloadGate::judge(ZVDownloadKind::Category, {200, "application/json", body, -1, "-1"}).refusal, c.refusal)
                << "root category " << body;
        }
    }
    // A skeleton alone, and content that is no launch answer, are their callers' to read.
    EXPECT_TRUE(ZVDownloadGate::judge(ZVDownloadKind::Content, {200, "application/json", R"([{"cid":1}])", -1, ""}).accepted());
    EXPECT_TRUE(ZVDownloadGate::judge(ZVDownloadKind::Content, {200, "application/json", R"({"comments":[]})", -1, ""}).accepted());
}

TEST(DownloadGate, ResourceKindsComeFromTheAddress) {
    EXPECT_EQ(ZVDownloadGate::resourceKindOf("http://h/r/1/css/a.css?v=2"), ZVDownloadKind::StyleSheet);
    EXPECT_EQ(ZVDownloadGate::resourceKindOf("http://h/r/1/js/A.JS"), ZVDownloadKind::Script);
    EXPECT_EQ(ZVDownloadGate::resourceKindOf("http://h/r/1/fonts/a.woff2"), ZVDownloadKind::Font);
    EXPECT_EQ(ZVDownloadGate::resourceKindOf("http://h/r/1/images/a.jpeg#x"), ZVDownloadKind::Picture);
    EXPECT_EQ(ZVDownloadGate::resourceKindOf("http://h/r/1/bundle/common.zip"), ZVDownloadKind::Bundle);
}

}  // namespace
