// Answers drawn from each JSON kind's own shape with one part changed: a list or object emptied, a
// list made shorter, a key left out, a value of another type, a text that is not well-formed
// Unicode, a value past the reader's limits. Each is served by the local platform server and taken
// by the real download road (the gate, and for the article lists and categories the download that
// stores them in the content model). Whatever is drawn: the answer is taken whole (a broken text
// read as a browser reads it, U+FFFD where it stands) or refused with the last good copy kept, the
// refusal is told in words true of its cause (never "not JSON" for JSON), and no answer is waited
// for past its bound.
//
// A fixed seed in CI; ZV_ANSWER_SEED and ZV_ANSWER_DRAWS (draws per kind) draw more by hand.

#include "networking/facade/NetFixture.h"

#include <chrono>
#include <cstdlib>
#include <algorithm>
#include <map>
#include <random>

#include "core/ZVDataSourceManager.h"
#include "networking/ZVArticlesDownloader.h"
#include "networking/ZVDownloadGate.h"
#include "networking/ZVFailureWords.h"
#include "support/AnswerDraws.h"

using namespace nettest;

namespace {

using namespace answerdraws;

// Every JSON kind the gate judges, with a whole answer as the platform sends it.
const std::vector<Shape>& shapes() {
    static const std::vector<Shape> all = {
        {ZVDownloadKind::AppSettings, R"({"netId":"40374","appName":"Gazette","reqTimeout":"15","orientation":"all"})",
         {{"", Role::Items}}},
        {ZVDownloadKind::MessageTable, R"({"iOSLabels":{"TryAgain":"Try again","OK":"OK"}})",
         {{"", Role::Record}, {"iOSLabels", Role::Needed}}},
        {ZVDownloadKind::CacheStatus,
         R"({"cache":[{"tab":"4","category_id":"0","updated_datetime":"2026-01-01 10:00:00"},{"tab":"5","category_id":"101","updated_datetime":"2026-01-02 10:00:00"}],"home":"","appInfo":{}})",
         {{"", Role::Record}, {"cache", Role::Items}, {"cache/*", Role::Typed}}},
        {ZVDownloadKind::TemplatesList,
         R"({"header":"<html><body>","footer":"</body></html>","templates":{"categories":{"home":"<div>home</div>"},"article":{"story":"<div>a</div>","photo":"<div>p</div>"}},"url_mappings":[]})",
         {{"", Role::Record}, {"templates", Role::Items}, {"templates/*", Role::Typed}}},
        {ZVDownloadKind::TemplateNames, R"(["home","home_alt"])", {{"", Role::Items}}},
        {ZVDownloadKind::Content,
         R"({"skeleton":[{"cid":"101","category_title":"News"},{"cid":"102","category_title":"Sport"}],)"
         R"("json":[{"cid":"101","category_title":"News","101":[{"item_id":"1"}]},{"cid":"102","102":[{"item_id":"2"}]}]})",
         {{"skeleton", Role::Typed}, {"skeleton/*", Role::Record}, {"skeleton/*/cid", Role::Name}, {"json", Role::Whole},
          {"json/*", Role::Record}, {"json/*/cid", Role::Name}, {"json/0/101", Role::Typed}, {"json/1/102", Role::Typed},
          {"json/0/101/*", Role::Record}, {"json/1/102/*", Role::Record}, {"json/0/101/*/item_id", Role::Name},
          {"json/1/102/*/item_id", Role::Name}}},
        {ZVDownloadKind::Ads, R"({"banner":{"ad_type":"2","ad_id":"7","images":[{"link":"http://h/a.png"}]}})",
         {{"", Role::Items}, {"*", Role::Record}}},
        {ZVDownloadKind::Favourites, R"([{"item_id":"5002","item_title":"Budget"},{"item_id":"5003","item_title":"Tides"}])",
         {{"", Role::Items}, {"*", Role::Record}, {"*/item_id", Role::Name}}},
        {ZVDownloadKind::Books, R"({"books":[{"book_name":"Tides"}]})", {{"", Role::Needed}}},
        {ZVDownloadKind::CustomContent, R"({"items":[{"id":"1","title":"Mine"}]})", {{"", Role::Needed}}},
        {ZVDownloadKind::Reviews, R"({"reviews":[{"id":"1","text":"Good"}]})", {{"", Role::Needed}}},
        {ZVDownloadKind::PushRegistration, R"({"uuid":"d1","registered":true})", {}},
        {ZVDownloadKind::DeepLinkArticle, R"([{"item_id":"7","item_title":"Harbour"}])",
         {{"", Role::Items}, {"0", Role::Record}, {"0/item_id", Role::Name}}, "7"},
        {ZVDownloadKind::Category,
         R"({"json":{"cid":"12","category_title":"News","12":[{"item_id":"1","item_title":"A"},{"item_id":"2","item_title":"B"}]}})",
         {{"", Role::Record}, {"json", Role::Needed}, {"json/cid", Role::Name}, {"json/12", Role::Items}, {"json/12/*", Role::Record},
          {"json/12/*/item_id", Role::Name}},
         "12",
         {"json"}},
        {ZVDownloadKind::ArticleList, R"([{"item_id":"1","item_title":"A"},{"item_id":"2","item_title":"B"}])",
         {{"", Role::Items}, {"*", Role::Record}, {"*/item_id", Role::Name}}},
        {ZVDownloadKind::BookList, R"([{"book_name":"Tides","book_content":[]},{"book_name":"Wind"}])",
         {{"", Role::Items}, {"*", Role::Typed}}},
        {ZVDownloadKind::LinkedBook, R"({"book_name":"Tides","book_content":[{"item_id":"1"}]})",
         {{"", Role::Items}, {"book_name", Role::Needed}, {"book_content", Role::Typed}},
         "",
         {"book_content"}},
        {ZVDownloadKind::AppList, R"([{"appName":"Gazette","netId":"40374"},{"appName":"Tide","netId":"40375"}])",
         {{"", Role::Items}, {"*", Role::Typed}}},
        {ZVDownloadKind::PageData, R"([{"item_id":"9","category_id":"12"},{"item_id":"10","category_id":"12"}])",
         {{"", Role::Items}, {"*", Role::Typed}}},
        {ZVDownloadKind::SearchResults, R"([{"item_id":"9","item_title":"Tides"},{"item_id":"10","item_title":"Harbour"}])",
         {{"", Role::Items}, {"*", Role::Record}, {"*/item_id", Role::Name}}},
        {ZVDownloadKind::GenericBackend, R"({"records":[{"id":1,"name":"a"}]})", {}},
        {ZVDownloadKind::ShortLink, R"({"success":true,"data":{"shortlink":"https://s.example/a1"}})",
         {{"", Role::Record}, {"success", Role::Needed}, {"data", Role::Record}, {"data/shortlink", Role::Needed}}},
        {ZVDownloadKind::SlideshowStyle, R"({"color_settings":{"hcolor":"#102030","hfont":"Serif"}})",
         {{"", Role::Record}, {"color_settings", Role::Needed}}},
        {ZVDownloadKind::NotificationList, R"([{"id":"1","message":"A new issue"}])", {{"", Role::Items}}},
        {ZVDownloadKind::SignInCheck, R"({"success":true,"profile":{"name":"Ann"}})",
         {{"", Role::Record}, {"success", Role::Needed}}},
        {ZVDownloadKind::WorkspaceStatus, R"({"home":"https://w.example/home"})", {{"", Role::Record}, {"home", Role::Needed}}},
    };
    return all;
}

// The outcome of one drawn answer against what it must be; "" when it is right.
std::string judgedWrongly(const Drawn& drawn, const ZVJudgedAnswer& answer) {
    const auto verdict = [&answer] {
        if (answer.accepted()) return std::string("taken");
        return std::string("refused as ") + ZVDownloadGate::describe(answer.refusal()) + " (\"" +
               ZVFailureWords::wordsFor(answer.failure()).detail() + "\")";
    };
    if (answer.transportError()) return "no answer came: " + answer.reason();
    if (!answer.accepted()) {
        const std::string words = ZVFailureWords::wordsFor(answer.failure()).detail();
        // Every drawn answer is JSON text, as a browser reads it.
        if (answer.refusal() == ZVRefusal::NotJson || words.find("not JSON") != std::string::npos) return verdict();
    }
    switch (drawn.expect) {
        case Expect::Taken:
            if (!answer.accepted()) return verdict();
            if (drawn.whole && answer.value() != *drawn.whole) return "taken, but not as it came: " + platform::toJsonText(answer.value());
            return "";
        case Expect::Refused: return answer.accepted() ? verdict() : "";
        case Expect::RefusedAsEmpty: return answer.refusal() == ZVRefusal::NothingInside ? "" : verdict();
        case Expect::RefusedPastLimits:
            return answer.refusal() == ZVRefusal::PastLimits &&
                           ZVFailureWords::wordsFor(answer.failure()).detail().find("limits") != std::string::npos
                       ? ""
                       : verdict();
    }
    return "";
}

// Each way a drawn answer went wrong once (what was drawn, what came of it), and how many were drawn.
void expectNoneWrong(std::vector<std::string> wrong, size_t drawn, const char* what) {
    std::sort(wrong.begin(), wrong.end());
    wrong.erase(std::unique(wrong.begin(), wrong.end()), wrong.end());
    std::string list;
    for (const auto& line : wrong) list += "\n  " + line;
    EXPECT_TRUE(wrong.empty()) << wrong.size() << " kinds of " << what << " of " << drawn << " drawn went wrong:" << list;
    std::printf("[ drawn    ] %zu %s\n", drawn, what);
}

class AnswerGenerator : public NetTest {
protected:
    std::mt19937 random{static_cast<std::mt19937::result_type>(envNumber("ZV_ANSWER_SEED", 1))};
    const unsigned long drawsPerKind = envNumber("ZV_ANSWER_DRAWS", 120);
    // No answer of the local server is waited for longer than this.
    static constexpr double kBoundSeconds = 10;
};

// ---- every JSON kind through the gate -----------------------------------------------------------------

TEST_F(AnswerGenerator, EveryJsonKindTakesAnAnswerWholeOrRefusesItInTrueWords) {
    // Every JSON kind the gate judges has its shape here.
    for (const auto& row : ZVDownloadGate::table()) {
        if (row.json == ZVJsonShape::None || row.asItCame) continue;
        const bool shaped = std::any_of(shapes().begin(), shapes().end(), [&row](const Shape& s) { return s.kind == row.kind; });
        EXPECT_TRUE(shaped) << row.name << " has no shape to draw from";
    }
    size_t drawnCount = 0;
    std::vector<std::string> wrong;
    platform::LogCapture log;  // the refusals are told in the log; off standard output here
    for (const auto& shape : shapes()) {
        for (unsigned long i = 0; i < drawsPerKind; ++i) {
            auto drawn = draw(shape, random);
            if (!drawn) continue;
            ++drawnCount;
            const std::string route = path("drawn/answer");
            server->clearRouteKnobs();
            server->addRouteKnob({.path = route, .body = drawn->body});
            platform::UrlRequest request = platform::UrlRequest::withString(url("drawn/answer"));
            request.timeoutInterval = kBoundSeconds;
            log.clear();
            const auto started = std::chrono::steady_clock::now();
            const ZVJudgedAnswer answer = ZVDownloadGate::fetch(shape.kind, request, {}, shape.name);
            const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
            std::string why = judgedWrongly(*drawn, answer);
            if (why.empty() && took.count() >= kBoundSeconds) why = "waited " + std::to_string(took.count()) + " s";
            // A refusal is told in the log in its words; an answer taken is told as none.
            const bool toldRefused = log.contains(std::string(ZVDownloadGate::ruleFor(shape.kind).name) + " refused for URL");
            if (why.empty() && toldRefused != !answer.accepted()) why = toldRefused ? "taken, and told as refused" : "refused untold";
            if (why.empty() && !answer.accepted() && !log.contains(ZVFailureWords::wordsFor(answer.failure()).detail()))
                why = "refused, but not told in its words";
            if (!why.empty()) wrong.push_back(drawn->what + ": " + why);
        }
    }
    expectNoneWrong(std::move(wrong), drawnCount, "answers");
}

// ---- the article lists, into the content model --------------------------------------------------------

// A category's article list as a Refresh asks for it, the honest answer's shape with one part
// changed: the model holds the new list whole, or the list it had and the failure is told.
TEST_F(AnswerGenerator, AnArticleListIsStoredWholeOrTheLastGoodListStaysAndTheFailureIsTold) {
    const std::string listPath = "getjson/articles/" + netId() + "/101";
    const std::string honest = zvtest::post(url(listPath));
    const Shape shape{ZVDownloadKind::ArticleList, honest, {{"", Role::Items}, {"*", Role::Record}, {"*/item_id", Role::Name}}};
    const Json kept = platform::parseJson(honest).value_or(Json());
    ASSERT_GE(kept.size(), 2u);
    auto& model = ZVDataSourceManager::sharedInstance();
    platform::LogCapture quiet;
    size_t drawnCount = 0;
    std::vector<std::string> wrong;
    for (unsigned long i = 0; i < drawsPerKind; ++i) {
        auto drawn = draw(shape, random);
        if (!drawn) continue;
        ++drawnCount;
        Json roots = samplePublication().categories;
        roots[0]["101"] = kept;
        model.setDataSource(roots);
        const int toldBefore = shell.networkErrors;
        server->clearRouteKnobs();
        server->addRouteKnob({.path = path(listPath), .body = drawn->body});
        const auto started = std::chrono::steady_clock::now();
        facade().requestCategoryForId("101", "101", true);
        const bool ended = runUntil([this] { return facade().mArticlesRequestCount() == 0; }, kBoundSeconds);
        loop->drain();
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
        const Json now = model.getCategoryJsonWithID("101").value_or(Json())["101"];
        const bool taken = drawn->expect == Expect::Taken;
        const int told = shell.networkErrors - toldBefore;
        std::string why;
        if (!ended || took.count() >= kBoundSeconds) why = "not ended within " + std::to_string(kBoundSeconds) + " s";
        else if (taken && now != *drawn->whole) why = "not stored whole: " + platform::toJsonText(now).substr(0, 200);
        else if (taken && told != 0) why = "stored, and told as a failure";
        else if (!taken && now != kept) why = "the last good list is lost: " + platform::toJsonText(now).substr(0, 200);
        else if (!taken && told != 1) why = "refused, and told " + std::to_string(told) + " times";
        if (!why.empty()) wrong.push_back(drawn->what + ": " + why);
    }
    expectNoneWrong(std::move(wrong), drawnCount, "article lists");
}

}  // namespace
