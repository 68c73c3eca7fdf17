// The generic backend: URL-mapping matches, request bodies, the key and staleness rules of the
// answer store, page credentials kept in the keychain, the generic entity templates, and the
// synchronous transport against an in-process server.

#include <gtest/gtest.h>

#include "core/ZVCommitPoint.h"

#include <sys/time.h>

#include <httplib.h>

#include <chrono>

#include "RequestsEnvironment.h"
#include "core/NSString+MD5Addition.h"
#include "core/UIDevice+IdentifierAddition.h"
#include "networking/GenericBackendHandler.h"
#include "networking/GenericNWHandler.h"
#include "networking/GenericUtilities.h"
#include "platform/FileUtil.h"
#include "platform/net/LocalServers.h"

using namespace requeststest;
using platform::Json;

namespace {

// Adds two helpers for the staleness test: one finds the file an answer is stored in, the other
// backdates it, so an answer can go stale without any waiting.
class GenericBackendTest : public RequestsEnvironment {
protected:
    // Sets the file's access and modification times to the given number of seconds ago, in whole
    // seconds. The ASSERT needs a function that returns void, and its failure leaves only this
    // helper: the calling test records it and runs on.
    static void age(const std::string& path, int seconds) {
        const auto then = std::chrono::system_clock::now() - std::chrono::seconds(seconds);
        const long secs = static_cast<long>(std::chrono::system_clock::to_time_t(then));
        const timeval times[2] = {{secs, 0}, {secs, 0}};
        ASSERT_EQ(::utimes(path.c_str(), times), 0);
    }
    // Goes from URL to path in two steps, the store name first and then the folder, so it follows
    // the same key rules as the names compared in the store key test.
    static std::string storePath(const std::string& url) {
        return *GenericUtilities::filePathForRelativeUrl(GenericUtilities::createFileNameFromUrl(url));
    }
};

TEST_F(GenericBackendTest, PathsMatchBySubstringThenPrefixThenParameters) {
    const Json table = Json::array({{{"path", "/news/:id"}, {"n", 1}},
                                    {{"path", "/news/*"}, {"n", 2}},
                                    {{"path", "/users/:uid/posts/:pid"}, {"n", 3}},
                                    {{"path", "/about/team"}, {"n", 4}}});
    // The parameters are Json because their shape depends on the match: a wildcard gives the rest
    // of the path as a string, named parameters give an object.
    struct Case {
        const char* path;
        Json n;
        Json params;
    };
    // "/news/" and "/about" are contained in a longer table path, so they match by substring and
    // bring no parameters; "/news/" is in two entries and the first one wins. "/USERS/a b/posts/"
    // shows that case is ignored, that a space stays in the value, and that a missing last part
    // becomes an empty string.
    const Case cases[] = {
        {"/news/17", 2, "17"},
        {"/news/3", 2, "3"},
        {"/news/", 1, Json::object()},
        {"/users/5/posts/9", 3, {{"uid", "5"}, {"pid", "9"}}},
        {"/USERS/a b/posts/", 3, {{"uid", "a b"}, {"pid", ""}}},
        {"/about", 4, Json::object()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const Json info = GenericUtilities::getMatchedPattern(c.path, table);
        EXPECT_EQ(info["n"], c.n);
        EXPECT_EQ(info["pathParams"], c.params);
    }
    // An entry whose path holds the whole relative path wins over the others.
    Json withLiteral = table;
    withLiteral.push_back({{"path", "/news/17/latest"}, {"n", 5}});
    EXPECT_EQ(GenericUtilities::getMatchedPattern("/news/17", withLiteral)["n"], 5);
    EXPECT_EQ(GenericUtilities::getMatchedPattern("/weather", table), Json::object());

    // Through a request: the base is removed, the query ignored; no table answers nothing.
    const auto request = platform::UrlRequest::withString(GenericUtilities::getExtBaseURL() + "/news/3?refresh=true");
    // Has to run before the table is set: nullopt means there is no table, while a path that fits
    // no entry of a table gives an empty object.
    EXPECT_EQ(GenericUtilities::getpageInfo(request), std::nullopt);
    ZVDataSourceManager::sharedInstance().setUrlMapping(table);
    EXPECT_EQ((*GenericUtilities::getpageInfo(request))["pathParams"], "3");
}

TEST_F(GenericBackendTest, ParametersAreStrippedAndTheBridgeFormBecomesTheApiBase) {
    // The parameter stands in the middle, alone, first, and not at all. Alone, it takes the "?"
    // with it; first, the next parameter moves up behind the "?". When it is absent the answer is
    // nullopt, not the unchanged request.
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"http://h/p?a=1&refresh=true&b=2", "http://h/p?a=1&b=2"},
        {"http://h/p?refresh=true", "http://h/p"},
        {"http://h/p?refresh=true&b=2&c=3", "http://h/p?b=2&c=3"},
        {"http://h/p?b=2", std::nullopt},
    };
    for (const auto& [url, expected] : cases) {
        const auto stripped = GenericUtilities::stripParam("refresh", platform::UrlRequest::withString(url));
        EXPECT_EQ(stripped ? std::optional<std::string>(stripped->url.absoluteString()) : std::nullopt, expected) << url;
    }
    // The bridge host and its "v1.0" part both give way to the API base, and the rest,
    // "40374/news", is kept. The expected text puts no slash between them, so the base value has
    // to bring its own.
    const auto replaced = GenericUtilities::replaceAppsURLFromRequest(platform::UrlRequest::withString("http://appsurl/v1.0/40374/news"));
    EXPECT_EQ(replaced.url.absoluteString(), ZVAPIBaseURL.value() + "40374/news");
    EXPECT_EQ(GenericUtilities::getExtBaseURL(), ZVAPIBaseURL.value() + "40374");
}

TEST_F(GenericBackendTest, BodiesCarryTheContextMappingDataAndHeaderData) {
    const Json mapping = {{"path", "/news/*"}, {"mapping", {{"url", "https://svc.test/news"}}}};
    const std::string device = UIDevice::deviceUniqueIdentifier();

    // Without a data parameter, "data" is the text "{}" and not an empty object, whereas
    // "headerData" is a real empty object. Comparing the whole body also rules out extra keys.
    Json body = *platform::parseJson(GenericUtilities::httpBody(platform::UrlRequest::withString("http://h/news/1"), mapping));
    EXPECT_EQ(body, (Json{{"device_id", device}, {"url_mapping", mapping}, {"data", "{}"}, {"headerData", Json::object()}}));

    // The percent-encoded value decodes to {"q":"tide"} and goes into the body as an object, not
    // as text.
    body = *platform::parseJson(GenericUtilities::httpBody(
        platform::UrlRequest::withString("http://h/news/1?data=%7B%22q%22%3A%22tide%22%7D"), mapping));
    EXPECT_EQ(body["data"], (Json{{"q", "tide"}}));

    // Stored as "apiKey" but sent as "apikey": the two spellings differ, and the check on
    // "headerData" below depends on both.
    ASSERT_TRUE(GenericUtilities::setPageCredentialForKey(std::string("k-1"), "apiKey"));
    ASSERT_TRUE(GenericUtilities::setPageCredentialForKey(std::string("ann"), "username"));
    body = *platform::parseJson(GenericUtilities::httpBodyFromDict({{"data", {{"title", "t"}}}}, mapping, "PUT"));
    // The HTTP method travels inside the nested "mapping" object of the body, next to the entry's
    // own url.
    EXPECT_EQ(body["url_mapping"]["mapping"]["httpmethod"], "PUT");
    EXPECT_EQ(body["data"], (Json{{"title", "t"}}));
    EXPECT_EQ(body["headerData"], (Json{{"username", "ann"}, {"apikey", "k-1"}, {"Content-Type", "application/json"}}));

    // With an empty mapping the "url_mapping" key is left out altogether, even though a method was
    // passed. Empty data falls back to the text "{}" here too.
    body = *platform::parseJson(GenericUtilities::httpBodyFromDict(Json::object(), Json::object(), "DELETE"));
    EXPECT_FALSE(body.contains("url_mapping"));
    EXPECT_EQ(body["data"], "{}");
}

TEST_F(GenericBackendTest, PageCredentialsLiveInTheKeychainNotInUserDefaults) {
    defaults().setString("%7B%22X-Key%22%3A%22s3cret%22%7D", "headerData");  // written before the rule
    // This read is also what moves the old value, so it must come before the checks that user
    // defaults no longer hold it and that the keychain does.
    EXPECT_EQ(GenericUtilities::headerData(), (Json{{"X-Key", "s3cret"}}));
    EXPECT_FALSE(defaults().objectForKey("headerData"));
    // The keychain keeps the text still percent-encoded; decoding happens when headerData() reads
    // it.
    EXPECT_EQ(GenericUtilities::pageCredentialForKey("headerData"), "%7B%22X-Key%22%3A%22s3cret%22%7D");
    const std::string keychainFile = platform::Keychain::shared().filePath();
    // Written out first, so that the search below sees the file as it is after the move.
    ASSERT_TRUE(defaults().synchronize());
    EXPECT_EQ(platform::readFile(defaults().filePath()).value_or("").find("s3cret"), std::string::npos);

    // Setting nullopt removes the credential, and headerData() then answers an empty object
    // instead of null.
    ASSERT_TRUE(GenericUtilities::setPageCredentialForKey(std::nullopt, "headerData"));
    EXPECT_EQ(GenericUtilities::headerData(), Json::object());
}

TEST_F(GenericBackendTest, StoreKeysLeaveOutNativeParametersAndIgnoreTheirOrder) {
    // The list of native parameters comes from the app settings, so it must be in place before a
    // key is made. Here "refresh" and "cb" drop out of keys and "page" stays.
    ZVAppSettingsManager::sharedInstance().setAppSettingsDict(Json{{"zelvoNativeParametersList", {"refresh", "cb"}}});
    const std::string base = GenericUtilities::getExtBaseURL();
    EXPECT_EQ(GenericUtilities::excludeParamsFromURL(base + "/news?page=2&refresh=true&cb=f"), "/news?page=2");
    EXPECT_EQ(GenericUtilities::excludeParamsFromURL(base + "/news?refresh=true"), "/news");
    // "cb" is dropped and the order of a and b ignored, so both URLs share one stored file. The
    // next check shows that values still count: a=1 and a=2 must not share an answer.
    EXPECT_EQ(GenericUtilities::createFileNameFromUrl(base + "/news?b=2&a=1&cb=x"),
              GenericUtilities::createFileNameFromUrl(base + "/news?a=1&b=2"));
    EXPECT_NE(GenericUtilities::createFileNameFromUrl(base + "/news?a=1"), GenericUtilities::createFileNameFromUrl(base + "/news?a=2"));
    EXPECT_EQ(GenericUtilities::createFileNameFromUrl(std::nullopt), "");
}

TEST_F(GenericBackendTest, AnswersAreStoredPerUrlAndGoStaleAfterTheirInterval) {
    const std::string url = GenericUtilities::getExtBaseURL() + "/news/1";
    const auto request = platform::UrlRequest::withString(url);
    // The same interval as text and as a number, since the two are treated differently below.
    const Json textInterval = {{"mapping", {{"properties", {{"refreshInterval", "60"}}}}}};
    const Json numberInterval = {{"mapping", {{"properties", {{"refreshInterval", 60}}}}}};

    EXPECT_TRUE(GenericUtilities::serverCallRequiredForRequest(request, textInterval));  // nothing stored
    ASSERT_TRUE(GenericBackendHandler::saveData(Json{{"title", "t"}, {"n", {1, 2}}}, url));
    // rfind with position 0 is a starts-with test: the file must lie in the "non_zelvo_json"
    // subfolder of the JSON data folder.
    EXPECT_EQ(storePath(url).rfind(ZVCache::sharedCache().getJSONDataStoredPathBase() + "/non_zelvo_json/", 0), 0u);
    EXPECT_EQ(GenericBackendHandler::getData(url), (Json{{"title", "t"}, {"n", {1, 2}}}));
    // A relative path reaches the same stored answer as the full URL.
    EXPECT_EQ(GenericBackendHandler::fetchDataFromDataURL("/news/1"), GenericBackendHandler::getData(url));
    EXPECT_FALSE(GenericUtilities::serverCallRequiredForRequest(request, textInterval));
    // The stored answer is still fresh, yet refresh=true asks for a server call.
    EXPECT_TRUE(GenericUtilities::serverCallRequiredForRequest(platform::UrlRequest::withString(url + "?refresh=true"), textInterval));

    // At 61 seconds the answer is just past the 60 given as text, so a call is required. The
    // interval given as the number 60 counts as 300, and 61 is within that, so none is. Intervals
    // come back negative, as seconds before now.
    age(storePath(url), 61);
    EXPECT_EQ(GenericUtilities::refreshIntervalForRequest(request, textInterval), -60);
    EXPECT_EQ(GenericUtilities::refreshIntervalForRequest(request, numberInterval), -300);
    EXPECT_TRUE(GenericUtilities::serverCallRequiredForRequest(request, textInterval));
    EXPECT_FALSE(GenericUtilities::serverCallRequiredForRequest(request, numberInterval));

    // Being offline outranks refresh=true: no server call is asked for.
    delegate().setIsReachable(false);
    EXPECT_FALSE(GenericUtilities::serverCallRequiredForRequest(platform::UrlRequest::withString(url + "?refresh=true"), textInterval));

    // Takes the store's file name, not the URL, so the name has to be made first.
    GenericBackendHandler::deleleFile(GenericUtilities::createFileNameFromUrl(url));
    EXPECT_EQ(GenericBackendHandler::getData(url), std::nullopt);
    // Capturing starts after the successful delete, so the failure logged can only belong to the
    // name that climbs out of the folder with "..".
    platform::LogCapture log;
    GenericBackendHandler::deleleFile("../../JSON Data");
    EXPECT_TRUE(log.contains("Delete operation Failed="));
}

TEST_F(GenericBackendTest, TheMappingTableIsArchivedAndRestored) {
    const Json table = Json::array({{{"path", "/news/*"}, {"cache", "false"}}});
    EXPECT_FALSE(GenericBackendHandler::storeURLMapping(std::nullopt));
    ASSERT_TRUE(GenericBackendHandler::storeURLMapping(table));
    // Loads the archived table into the data source manager, where request matching finds it.
    GenericBackendHandler::setURLMappings();
    EXPECT_EQ(ZVDataSourceManager::sharedInstance().urlMapping(), table);

    // A damaged archive is made again from the stored all-templates answer.
    const Json answered = Json::array({{{"path", "/board/:area"}}});
    // A different table from the archived one, so the result tells which source was used. It must
    // be committed before the reload that falls back on it.
    ASSERT_TRUE(ZVCommitPoint::commitNamed("All_Template", platform::toJsonText(Json{{"templates", Json::object()}, {"url_mappings", answered}})));
    const std::string archive = *GenericUtilities::filePathForRelativeUrl(stringFromMD5("urlMapping").value_or(""));
    // JSON cut off in the middle of a string, which cannot be parsed.
    ASSERT_TRUE(platform::writeFileAtomically(archive, "[{\"path\": \"/ne"));
    // Empties the table in memory, so the one found after the reload cannot be left over from
    // before.
    ZVDataSourceManager::sharedInstance().setUrlMapping(Json::array());
    GenericBackendHandler::setURLMappings();
    EXPECT_EQ(ZVDataSourceManager::sharedInstance().urlMapping(), answered);
    // The fallback also rewrites the archive, so the file is readable again for the next load.
    EXPECT_EQ(platform::parseJson(platform::readFile(archive).value_or("")), answered);
}

TEST_F(GenericBackendTest, GenericEntityTemplatesAreInstalledWithHeaderAndFooter) {
    // "D" is stored bare as the default, while "L" is wrapped into "<h>L</h>". The empty template
    // is dropped, and "posts" is skipped because its value is not an object. Each template kept
    // becomes an object of its own in the entity's array.
    const Json all = {{"header", "<h>"}, {"footer", "</h>"},
                      {"templates", {{"orders", {{"default", "D"}, {"list", "L"}, {"empty", ""}}},
                                     {"articles", {{"default", "A"}}},
                                     {"posts", "not a dictionary"}}}};
    ASSERT_TRUE(ZVCommitPoint::commitNamed("All_Template", platform::toJsonText(all)));
    GenericBackendHandler::populateGenericTemplates();
    const Json store = ZVDataSourceManager::sharedInstance().templateDictionary();
    EXPECT_EQ(store["orders"], (Json::array({{{"default", "D"}}, {{"list", "<h>L</h>"}}})));
    EXPECT_FALSE(store.contains("posts"));
}

TEST_F(GenericBackendTest, TheTransportAnswersJsonOrTheFailureDictionary) {
    // Filled by the handler on the server's thread. Reading them is in order once the synchronous
    // call has returned, as the handler sets them before it answers.
    std::string lastBody, lastAuth, lastType;
    nettest::HttpServer api([&](httplib::Server& s, nettest::HttpServer&) {
        s.Post("/json", [&](const httplib::Request& req, httplib::Response& res) {
            lastBody = req.body;
            lastAuth = req.get_header_value("Authorization");
            lastType = req.get_header_value("Content-Type");
            res.set_content("{\"items\":[\"private-data\"]}", "application/json");
        });
        s.Post("/text", [](const httplib::Request&, httplib::Response& res) { res.set_content("<html>hi</html>", "text/html"); });
        // Carries valid JSON under status 500, so the failure expected below comes from the status
        // and not from the body.
        s.Post("/error", [](const httplib::Request&, httplib::Response& res) {
            res.status = 500;
            res.set_content("{\"items\":[]}", "application/json");
        });
        s.Post("/empty", [](const httplib::Request&, httplib::Response& res) { res.status = 200; });
    });
    // The bearer token is the one of the provider named by "defaultProvider", so both settings are
    // needed before the request is made.
    ASSERT_TRUE(ZVUtilities::setOAuthProviderStore(Json{{"p", {{"access_token", "tok"}}}}));
    defaults().setString("p", "defaultProvider");
    const Json mapping = {{"path", "/x"}};

    const auto request = GenericNWHandler::formServerRequest(platform::UrlRequest::withString(api.url("/json")), mapping);
    EXPECT_EQ(request.httpMethod, "POST");
    EXPECT_EQ(request.timeoutInterval, platform::kDefaultTimeoutInterval);
    // Must exist before the call: the log should show that an answer came without showing its
    // content.
    platform::LogCapture log;
    EXPECT_EQ(GenericNWHandler::getSyncServerResp(request), (Json{{"items", {"private-data"}}}));
    EXPECT_EQ(lastBody, GenericUtilities::httpBody(platform::UrlRequest::withString(api.url("/json")), mapping));
    EXPECT_EQ(lastAuth, "Bearer tok");
    EXPECT_EQ(lastType, "application/json");
    EXPECT_FALSE(log.contains("private-data"));
    EXPECT_TRUE(log.contains("server Resp="));

    // Every failure is named in the failure words, another status and an empty body too.
    const Json page = {{"success", "0"}, {"error", "The backend answer: the server answered with an HTML page."}};
    const Json error = {{"success", "0"}, {"error", "The backend answer: HTTP status 500."}};
    const Json empty = {{"success", "0"}, {"error", "The backend answer: the server answered with an empty answer."}};
    for (const auto& [path, expected] : {std::pair<const char*, Json>{"/text", page}, {"/error", error}, {"/empty", empty}})
        EXPECT_EQ(GenericNWHandler::getSyncServerResp(GenericNWHandler::formServerRequest(
                      platform::UrlRequest::withString(api.url(path)), mapping)),
                  expected)
            << path;

    // No HTTP answer arrives here at all, and the caller still gets a dictionary with success "0".
    // The reason is only required to be non-empty.
    platform::UrlRequest refused = platform::UrlRequest::withString("http://127.0.0.1:1/json");
    const Json failure = GenericNWHandler::getSyncServerResp(refused);
    EXPECT_EQ(failure["success"], "0");
    EXPECT_FALSE(platform::textForKey(failure, "error").empty());
}

}  // namespace
