// The local platform server against real HTTP on 127.0.0.1: what it answers for the sample
// publication, its knobs, its request log, the generated publications and its command line.

#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <set>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "Publication.h"
#include "SampleDocuments.h"
#include "SamplePhotos.h"
#include "SampleServer.h"
#include "ServerOptions.h"
#include "platform/FileUtil.h"
#include "platform/HttpClient.h"
#include "platform/Log.h"
#include "platform/ZipArchive.h"
#include "platform/ui/Image.h"
#include "pdfreader/PDFDocument.h"
#include "support/SamplePublication.h"
#include "support/TransferBody.h"

using namespace sampleserver;
using platform::Json;
using platform::parseJson;

namespace {

// Shared by the tests as the expected side of their comparisons; a test that wants to change a
// publication takes a copy.
const Publication& sample() {
    // The lambda runs once, on the first call, so a failed load is reported once, in the test that
    // happened to call first. Later callers get the same empty Publication.
    static const Publication publication = [] {
        std::string error;
        auto loaded = Publication::load(defaultPublicationDir(), &error);
        if (!loaded) ADD_FAILURE() << "sample publication: " << error;
        return loaded.value_or(Publication{});
    }();
    return publication;
}

// Makes a new folder with a unique name under the system's temporary folder and returns its path,
// or an empty text on failure. Removing it is left to the caller.
std::string tempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "zv-sampleserver-XXXXXX").string();
    // mkdtemp overwrites the six X in place, which is why it gets the writable buffer of pattern
    // and pattern itself is returned afterwards.
    return ::mkdtemp(pattern.data()) ? pattern : std::string();
}

// The user and the device id are read back from the request log in several tests, so a change here
// has to be made there too.
const std::string kServerContext = R"({"context":{"user":"u-1"},"device_id":"0123456789abcdef0123456789abcdef"})";

// Each test runs against its own server and client. Knobs, sign-in, bumped stamps and the request
// log therefore start fresh, and tests can rely on log index 0 being their own first request.
class SampleServerTest : public ::testing::Test {
protected:
    void SetUp() override { startWith(sample()); }

    // Starts a server for the given publication and then the client, in that order, because the
    // port is chosen by the system (port 0) and known only after start().
    void startWith(const Publication& publication) {
        server = std::make_unique<SampleServer>(publication);
        server->setLogRequests(false);
        std::string error;
        // ASSERT leaves this helper, not the test; as SetUp calls it, gtest still sees the fatal
        // failure and skips the test body.
        ASSERT_TRUE(server->start(0, &error)) << error;
        client = std::make_unique<httplib::Client>("127.0.0.1", server->port());
        // Five seconds keep a server that hangs from blocking the run. Tests about stalls set
        // their own limit.
        client->set_read_timeout(5, 0);
    }

    // POST with the request context, as the reader sends platform calls.
    httplib::Result post(const std::string& path, httplib::Headers headers = {}) {
        // The result is empty when no answer came, so it has to be tested before its status or
        // body is read where a missing answer is possible.
        return client->Post(path.c_str(), headers, kServerContext, "application/json");
    }
    httplib::Result get(const std::string& path, httplib::Headers headers = {}) {
        return client->Get(path.c_str(), headers);
    }
    // A value of the publication as the server hands it out: with its own address filled in.
    Json served(const Json& value) const {
        std::string text = platform::toJsonText(value);
        // Each pass searches from the start and replaces one occurrence. The loop ends because the
        // root URL does not contain the placeholder itself.
        for (size_t at; (at = text.find(kServerPlaceholder)) != std::string::npos;)
            text.replace(at, std::string(kServerPlaceholder).size(), server->rootURL());
        // Parsed back, so that comparisons look at JSON values and not at spacing or the way the
        // text was written.
        return *parseJson(text);
    }
    // A body that does not parse fails the test with its first 200 characters and yields a null
    // value, which the later checks then reject.
    static Json json(const std::string& body) {
        auto parsed = parseJson(body);
        EXPECT_TRUE(parsed) << body.substr(0, 200);
        return parsed.value_or(Json());
    }
    // The overload for an HTTP result tests for a missing answer before touching the body; both
    // cases end in a null value and a recorded failure.
    static Json json(const httplib::Result& result) {
        EXPECT_TRUE(result) << "no answer";
        if (!result) return Json();
        auto parsed = parseJson(result->body);
        EXPECT_TRUE(parsed) << result->body.substr(0, 200);
        return parsed.value_or(Json());
    }

    // Declared before the client, so the client is destroyed first and the server after it.
    std::unique_ptr<SampleServer> server;
    std::unique_ptr<httplib::Client> client;
};

// ---- app settings, message table, cache status ---------------------------------------------

TEST_F(SampleServerTest, AppSettingsPerDeviceKindWithServerAddressFilledIn) {
    // The last path segment names the device kind; no dev query is sent here, so the phone flag
    // checked below can come from nowhere else.
    auto tablet = post("/6.0/settings/getSettings/40374/tablet");
    auto phone = post("/6.0/settings/getSettings/40374/smartphone");
    ASSERT_TRUE(tablet && phone);
    EXPECT_EQ(tablet->status, 200);
    EXPECT_EQ(tablet->get_header_value("Content-Type"), "application/json");
    Json t = json(tablet), p = json(phone);
    EXPECT_EQ(t["orientation"], "all");
    EXPECT_EQ(p["orientation"], "portrait");
    // domainURL() ends with a slash, so the rest of the path is appended directly. The stored
    // setting has the placeholder in this place.
    EXPECT_EQ(t["localizationUrl"], server->domainURL() + "localization/40374/en");
    EXPECT_EQ(tablet->body.find(kServerPlaceholder), std::string::npos);

    auto records = server->requests();
    // The calls above were made one after the other, so the records stand in the same order:
    // tablet at 0, phone at 1.
    ASSERT_EQ(records.size(), 2u);
    EXPECT_FALSE(records[0].phone);
    EXPECT_TRUE(records[1].phone);  // the path word marks phones here
    // The context is present only for a body that could be read as one, so it is checked before it
    // is dereferenced.
    ASSERT_TRUE(records[0].requestContext);
    EXPECT_EQ((*records[0].requestContext)["context"]["user"], "u-1");
    // post() adds no device header here, so the id comes from the body's device_id.
    EXPECT_EQ(records[0].deviceId, "0123456789abcdef0123456789abcdef");
}

TEST_F(SampleServerTest, MessageTableComesFromTheSettingsURL) {
    Json settings = json(post("/6.0/settings/getSettings/40374/tablet"));
    std::string url = settings["localizationUrl"];
    // The client is bound to host and port and wants a path, so the server's root is cut off the
    // address found in the settings.
    auto answer = get(url.substr(server->rootURL().size()));
    Json table = json(answer);
    ASSERT_TRUE(table["iOSLabels"].is_object());
    EXPECT_EQ(table["iOSLabels"]["TryAgain"], "Try Again");
}

TEST_F(SampleServerTest, CacheStatusHasEveryTabAndIsConsistentWithTheContent) {
    // The query and the header play no part in the content checks; they are sent so that the log
    // checks at the end have something to find.
    auto answer = post("/6.0/cache/cacheStatus/40374?dev=smartphone", {{"ZL_DEVICE_ID", "dev-1"}});
    Json status = json(answer);
    ASSERT_TRUE(status["cache"].is_array());
    EXPECT_EQ(status["home"], server->domainURL() + "categories/40374?tmpl=home.html&preloadImages=true");

    std::set<std::string> tabs;
    std::map<std::string, std::string> categoryStamps;
    for (auto& entry : status["cache"]) {
        tabs.insert(entry["tab"].get<std::string>());
        // Stamps of tab 5 are kept per category; the other tabs have a single stamp that is not
        // looked at here.
        if (entry["tab"] == "5") categoryStamps[entry["category_id"]] = entry["updated_datetime"];
    }
    // An exact set: an unexpected tab fails as much as an absent one.
    EXPECT_EQ(tabs, (std::set<std::string>{"0", "2", "3", "4", "5"}));
    // One entry per category, stamped with its newest article.
    Json computed = sample().computeCacheStatus(sample().statusStampOfTab("3"));
    std::map<std::string, std::string> expected;
    for (auto& entry : computed["cache"])
        if (entry["tab"] == "5") expected[entry["category_id"]] = entry["updated_datetime"];
    EXPECT_EQ(categoryStamps, expected);
    EXPECT_EQ(categoryStamps.size(), sample().allCategories().size());

    auto record = server->requests().at(0);
    EXPECT_TRUE(record.phone);
    EXPECT_EQ(record.header("ZL_DEVICE_ID"), "dev-1");
    // The query is logged without its question mark and apart from the path.
    EXPECT_EQ(record.query, "dev=smartphone");

    auto stamp = get("/6.0//cache/status/40374/2");  // the doubled slash the reader sends
    ASSERT_TRUE(stamp);
    // This call answers with the bare stamp, not with JSON.
    EXPECT_EQ(stamp->body, sample().statusStampOfTab("2"));
}

// The first line of the server's answer to `request` sent as it stands on a socket of its own
// (no client library adding a length), within ten seconds.
std::string rawStatusLine(const sampleserver::SampleServer& server, const std::string& request) {
    const int sock = ::socket(AF_INET, SOCK_STREAM, 0);
    if (sock < 0) return "no socket";
    // The limit holds for a single recv. A server that waited for a body would make recv fail
    // after ten seconds, and the comparison would then see an empty line instead of a hanging
    // test.
    timeval limit{10, 0};
    ::setsockopt(sock, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // Port and address go into the structure in network byte order, hence htons and htonl.
    address.sin_port = htons(static_cast<uint16_t>(server.port()));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string answer;
    // send is tried only after a successful connect, and a partly sent request counts as not sent:
    // no reading follows and the result is empty.
    if (::connect(sock, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::send(sock, request.data(), request.size(), 0) == static_cast<ssize_t>(request.size())) {
        char buffer[512];
        // TCP may deliver the status line in pieces, so reading goes on until its end has arrived.
        // What was read beyond it is cut off on return.
        while (answer.find("\r\n") == std::string::npos) {
            const ssize_t got = ::recv(sock, buffer, sizeof buffer, 0);
            // 0 means the server closed the connection, a negative value an error or the time
            // limit.
            if (got <= 0) break;
            answer.append(buffer, static_cast<size_t>(got));
        }
    }
    ::close(sock);
    // Without a line end find gives npos, and substr then returns whatever came, which may be
    // nothing.
    return answer.substr(0, answer.find("\r\n"));
}

// The demo's control path moves one tab's stamp to now and serves that part's second edition.
TEST_F(SampleServerTest, TheControlPathServesTheSecondEditionOfOneTab) {
    // Finds the stamp of a tab, narrowed to a category when cid is not empty. No match gives an
    // empty text, which sorts before any stamp, so a vanished entry fails the "later than before"
    // check.
    auto stampOf = [](const Json& status, const std::string& tab, const std::string& cid) {
        for (const auto& entry : status["cache"])
            if (entry["tab"] == tab && (cid.empty() || entry["category_id"] == cid)) return entry["updated_datetime"].get<std::string>();
        return std::string();
    };
    const Json before = json(post("/6.0/cache/cacheStatus/40374"));
    // The first status is read before the bump; without that order there would be nothing to
    // compare with.
    ASSERT_EQ(post("/control/bump?tab=5&category=101")->status, 200);
    const Json after = json(post("/6.0/cache/cacheStatus/40374"));
    EXPECT_GT(stampOf(after, "5", "101"), stampOf(before, "5", "101"));
    // The neighbour 102 keeps its stamp, which shows that a bump with a category leaves the others
    // of the same tab alone.
    EXPECT_EQ(stampOf(after, "5", "102"), stampOf(before, "5", "102"));
    // The content changes together with the stamp: the list of 101, asked from offset 0 for 5
    // articles, now holds the marked edition.
    EXPECT_NE(post("/6.0/getjson/articles/40374/101/0/5")->body.find("Second edition: 101"), std::string::npos);

    // A design announcement carries its prompt; a tab or category that does not exist changes nothing.
    ASSERT_EQ(post("/control/bump?tab=0")->status, 200);
    const Json announced = json(post("/6.0/cache/cacheStatus/40374"));
    for (const auto& entry : announced["cache"]) {
        if (entry["tab"] == "0") {
            EXPECT_EQ(entry["upgradeInfo"]["title"], "A new look");
        }
    }
    // An unknown category or tab is a bad request (400), while the right query sent by GET is a
    // wrong method (405).
    EXPECT_EQ(post("/control/bump?tab=5&category=999")->status, 400);
    EXPECT_EQ(post("/control/bump?tab=x")->status, 400);
    EXPECT_EQ(get("/control/bump?tab=5&category=101")->status, 405);

    // A POST with no body and no length (curl -X POST without -d) is answered at once.
    EXPECT_EQ(rawStatusLine(*server, "POST /control/bump?tab=4 HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n"),
              "HTTP/1.1 200 OK");
}

// The new design's bundle is what an installed design runs on: its templates name this server as
// its served templates do (a zip is no text the answer could fill in), and it carries the
// resources the templates load.
TEST_F(SampleServerTest, TheNewDesignsBundleNamesThisServerAndCarriesItsResources) {
    // The announcement has to come first: the status read below is expected to carry the bundle's
    // address in the entry for tab 0.
    ASSERT_EQ(post("/control/bump?tab=0")->status, 200);
    const Json status = json(post("/6.0/cache/cacheStatus/40374"));
    std::string bundleURL;
    for (const auto& entry : status["cache"])
        if (entry["tab"] == "0") bundleURL = entry["resources"]["blocking"][0]["url"].get<std::string>();
    // The prefix is asserted before its length is used to cut the address, so what remains is the
    // bundle's path below the resource folder.
    const std::string prefix = server->resourceURL() + "/40374/";
    ASSERT_TRUE(bundleURL.starts_with(prefix)) << bundleURL;
    auto zip = get("/resources_6.0.x/40374/" + bundleURL.substr(prefix.size()));
    ASSERT_TRUE(zip);
    ASSERT_EQ(zip->status, 200);

    const std::string folder = tempFolder();
    // Unzipping works from a path, so the downloaded bytes go to disk first.
    ASSERT_TRUE(platform::writeFileAtomically(folder + "/design.zip", zip->body));
    platform::Error error;
    ASSERT_TRUE(platform::ZipArchive::unzipFileAtPath(folder + "/design.zip", folder + "/design", &error))
        << error.localizedDescription();
    // The bundle holds a template answer per device kind, in folders named with a capital letter.
    for (const char* device : {"Tablet", "Smartphone"}) {
        SCOPED_TRACE(device);
        const auto templates = platform::readFile(folder + "/design/40374/json/" + device + "/getAllActiveTemplate");
        ASSERT_TRUE(templates);
        // Inside the archive the placeholder must be filled already, since the server fills it in
        // text answers and cannot reach into packed bytes.
        EXPECT_EQ(templates->find(kServerPlaceholder), std::string::npos);
        const auto answer = parseJson(*templates);
        ASSERT_TRUE(answer && answer->is_object());
        const std::string home = (*answer)["templates"]["categories"]["home.html"].get<std::string>();
        EXPECT_NE(home.find("<base href=\"" + server->resourceURL() + "/40374/\">"), std::string::npos) << home.substr(0, 400);
        // The mark tells the new design's home page from the old one, which would pass the other
        // checks as well.
        EXPECT_NE(home.find(Publication::kDesignMark), std::string::npos);
    }
    for (const char* resource : {"css/gazette.css", "js/gazette.js", "images/masthead.png"}) {
        const auto bytes = platform::readFile(folder + "/design/40374/" + resource);
        ASSERT_TRUE(bytes) << resource;
        // The unpacked files equal those served on their own, so a page looks the same from the
        // bundle and from the network.
        EXPECT_EQ(*bytes, get(std::string("/resources_6.0.x/40374/") + resource)->body) << resource;
    }
    platform::removePath(folder);
}

// Tells the two refusals apart: a known path with the wrong method gives 405, an unknown network
// id, device kind or path gives 404. The article list takes GET as well as POST.
TEST_F(SampleServerTest, MethodsArePlatformMethods) {
    struct Case {
        const char* method;
        const char* path;
        int status;
    } cases[] = {
        {"GET", "/6.0/settings/getSettings/40374/tablet", 405},
        {"GET", "/6.0/cache/cacheStatus/40374", 405},
        {"POST", "/6.0/getjson/ads/40374", 405},
        {"GET", "/6.0/getjson/ads/40374", 200},
        {"GET", "/6.0//getjson/getTmplNames/40374/search", 200},
        {"POST", "/6.0/getjson/getTmplNames/40374/categories", 200},
        {"GET", "/6.0/getjson/articles/40374/104/0/2", 200},
        {"GET", "/6.0/getjson/jsonObject/40374/104", 405},
        {"POST", "/6.0/settings/getSettings/99999/tablet", 404},
        {"POST", "/6.0/settings/getSettings/40374/watch", 404},
        {"POST", "/6.0/no/such/path", 404},
    };
    for (auto& c : cases) {
        // Compared as std::string, because == on two const char* would compare addresses.
        auto answer = std::string(c.method) == "GET" ? get(c.path) : post(c.path);
        ASSERT_TRUE(answer) << c.path;
        EXPECT_EQ(answer->status, c.status) << c.method << " " << c.path;
    }
}

// ---- templates -------------------------------------------------------------------------------

TEST_F(SampleServerTest, TemplatePagesFollowThePageFormat) {
    // Different spellings of the paths lead to the same kind of page: a slash before the query, a
    // doubled slash after the version, and -1 or a number as category.
    struct Case {
        const char* path;
        const char* marker;  // a text only this template holds
    } cases[] = {
        {"/6.0/categories/40374/?tmpl=home.html", "renderHome"},
        {"/6.0/articles/40374/16781/list.html", "renderList"},
        {"/6.0//article/40374/-1/story.html", "renderArticle"},
        {"/6.0/article/40374/16781/story.html", "renderArticle"},
    };
    for (auto& c : cases) {
        auto answer = post(c.path);
        ASSERT_TRUE(answer) << c.path;
        ASSERT_EQ(answer->status, 200) << c.path;
        const std::string& html = answer->body;
        // The header and footer are compared as stored, so a placeholder put into either would be
        // filled on the way out and make these two checks fail.
        EXPECT_TRUE(html.starts_with(sample().header)) << c.path;
        EXPECT_TRUE(html.ends_with(sample().footer)) << c.path;
        EXPECT_NE(html.find(c.marker), std::string::npos) << c.path;
        // The mark for the content is still in the page: the server fills in its own address but
        // leaves this one as it is.
        EXPECT_NE(html.find("{jsonStr}"), std::string::npos) << c.path;
        EXPECT_NE(html.find("<!-- CONTROL_SETTINGS"), std::string::npos) << c.path;
        // The settings name has to come before the first comment end in the page, so it lies in
        // the first comment that is closed.
        EXPECT_LT(html.find("CONTROL_SETTINGS"), html.find("-->")) << c.path;
        // The settings call closes within 800 characters and holds JSON.
        size_t open = html.find("oIP.registerSettings('");
        ASSERT_NE(open, std::string::npos) << c.path;
        // Moves from the start of the call to the first character of its argument. A call found at
        // 100 is 22 characters long, so open becomes 122 and the closing must be found before 922.
        open += std::string("oIP.registerSettings('").size();
        size_t close = html.find("');", open);
        // This also covers a missing end: npos minus open is a huge unsigned number and fails the
        // limit.
        ASSERT_LT(close - open, 800u) << c.path;
        EXPECT_TRUE(parseJson(html.substr(open, close - open))) << c.path;
        EXPECT_NE(html.find("<base href=\"" + server->resourceURL() + "/40374/\">"), std::string::npos);
        // The script's first mention must lie inside the head, ahead of what the body runs.
        EXPECT_LT(html.find("js/gazette.js"), html.find("</head>")) << "oIP is defined before </head>";
    }
    EXPECT_EQ(post("/6.0/categories/40374/?tmpl=missing.html")->status, 404);
}

TEST_F(SampleServerTest, PhonesGetTheirOwnTemplatesWhereThePublicationHasThem) {
    // The number after objCnt differs between the two home pages, 8 on tablets and 4 on phones,
    // and so tells which template was sent.
    std::string tablet = post("/6.0/categories/40374/?tmpl=home.html")->body;
    std::string phone = post("/6.0/categories/40374/?tmpl=home.html&dev=smartphone")->body;
    EXPECT_NE(tablet.find("objCnt/8"), std::string::npos);
    EXPECT_NE(phone.find("objCnt/4"), std::string::npos);
    // No phone variant of the list: both get the same page.
    EXPECT_EQ(post("/6.0/articles/40374/16781/list.html?dev=smartphone")->body,
              post("/6.0/articles/40374/16781/list.html")->body);

    // The names are asked for with the phone flag and still give a single home.html: the variant
    // shares the name and adds no entry.
    Json names = json(get("/6.0//getjson/getTmplNames/40374/categories?dev=smartphone"));
    EXPECT_EQ(names, Json::parse(R"(["home.html"])"));
    // A kind without templates answers with an empty array and not with 404.
    EXPECT_EQ(json(get("/6.0//getjson/getTmplNames/40374/social")), Json::array());
}

TEST_F(SampleServerTest, AllActiveTemplatesSplitHeaderFooterAndBodiesAndAreCompressed) {
    // Here the device kind is a path segment and not the dev query; the tablet form has no
    // segment.
    for (bool phone : {false, true}) {
        std::string path = std::string("/6.0/getjson/getAllActiveTmpl/40374") + (phone ? "/smartphone" : "");
        // The client unpacks gzip by itself, so the body can be parsed as plain JSON even though
        // compression was asked for.
        auto answer = post(path, {{"Accept-Encoding", "gzip"}});
        Json all = json(answer);
        EXPECT_EQ(all["header"], sample().header);
        EXPECT_EQ(all["footer"], sample().footer);
        for (const char* kind : {"categories", "articles", "article"}) EXPECT_TRUE(all["templates"][kind].is_object());
        std::string body = all["templates"]["categories"]["home.html"];
        // The bodies come without header and footer but are already the right ones for the device,
        // with the server's address filled in.
        EXPECT_NE(body.find(phone ? "objCnt/4" : "objCnt/8"), std::string::npos);
        EXPECT_NE(body.find(server->rootURL()), std::string::npos);
        EXPECT_TRUE(all["url_mappings"].is_array());
    }
    auto records = server->requests();
    // The last record belongs to the second pass of the loop, the one for phones.
    EXPECT_TRUE(records.back().phone);
    EXPECT_EQ(records.back().header("Accept-Encoding"), "gzip");

    // A second client with unpacking turned off looks at the answer as it travels, which the
    // fixture's client would hide.
    httplib::Client raw("127.0.0.1", server->port());
    raw.set_decompress(false);
    auto compressed = raw.Post("/6.0/getjson/getAllActiveTmpl/40374", {{"Accept-Encoding", "gzip"}}, kServerContext,
                               "application/json");
    ASSERT_TRUE(compressed);
    EXPECT_EQ(compressed->get_header_value("Content-Encoding"), "gzip");
}

// Every resource a template or its style sheet names is served, so a reader that caches the
// design gets no error page in place of a file.
TEST_F(SampleServerTest, EveryResourceTheTemplatesNameIsServed) {
    // Matches a quoted name without blanks or inner quotes that ends in one of the listed
    // extensions. Group 1 is the name without its quotes: 'css/gazette.css' in a template gives
    // css/gazette.css.
    std::regex quoted(R"(['"]([^'"\s]+\.(js|css|png|jpg|gif|woff|ttf|otf|svg))['"])", std::regex::icase);
    // Records what was asked for. Without the checks on it at the end, a pattern that matched
    // nothing would let the test pass.
    std::set<std::string> checked;
    // folder is where the text itself lies, and relative names are resolved against it. Templates
    // get an empty one, as their base address is the resource folder.
    auto check = [&](const std::string& text, const std::string& folder) {
        for (auto it = std::sregex_iterator(text.begin(), text.end(), quoted); it != std::sregex_iterator(); ++it) {
            std::string reference = (*it)[1];
            // Full addresses of other places are left out, so the test asks nothing of the network
            // outside.
            if (reference.find("http") != std::string::npos) continue;
            // A reference to this server's own address is asked for at its path on the server.
            const std::string kServer = "@@SERVER@@";
            // The texts come from the publication, not from an answer, so the placeholder is still
            // unfilled. Cutting it off leaves a path that begins with a slash.
            if (reference.rfind(kServer, 0) == 0) {
                checked.insert(reference);
                auto answer = get(reference.substr(kServer.size()));
                // An ASSERT inside the lambda ends this one text's scan; the loops below go on
                // with the next.
                ASSERT_TRUE(answer);
                EXPECT_EQ(answer->status, 200) << reference;
                continue;
            }
            // Normalising resolves the dots before the request: css/ plus ../images/masthead.png
            // becomes images/masthead.png. The server answers a path that still has ".." with 404.
            std::string path = std::filesystem::path(folder + reference).lexically_normal().generic_string();
            checked.insert(path);
            auto answer = get("/resources_6.0.x/40374/" + path);
            ASSERT_TRUE(answer);
            EXPECT_EQ(answer->status, 200) << path;
        }
    };
    for (auto& [kind, list] : sample().templates)
        for (auto& entry : list) check(entry.body, "");
    for (auto& [path, bytes] : sample().resources)
        if (path.ends_with(".css")) check(bytes, path.substr(0, path.rfind('/') + 1));
    EXPECT_TRUE(checked.count("css/gazette.css"));
    EXPECT_TRUE(checked.count("js/gazette.js"));
    EXPECT_TRUE(checked.count("images/masthead.png"));

    std::string script = get("/resources_6.0.x/40374/js/gazette.js")->body;
    // The script is where the pages get their report of being finished and the address scheme for
    // calls to the reader.
    EXPECT_NE(script.find("oTmpl.bridge('finished')"), std::string::npos);
    EXPECT_NE(script.find("'http://appsurl/'"), std::string::npos);
}

// ---- content JSON ----------------------------------------------------------------------------

TEST_F(SampleServerTest, CategoryAndArticleAnswers) {
    // One category: its dictionary with its list under its id, and the skeleton.
    Json one = json(post("/6.0/getjson/jsonObject/40374/201"));
    // The id is a number as a value but a text as a key, so the list is looked up under "201".
    EXPECT_EQ(one["json"]["cid"], 201);
    ASSERT_EQ(one["json"]["201"].size(), 4u);
    EXPECT_EQ(one["json"]["201"][0]["total_records"], 4);
    // served() fills the expected side with this server's address; the raw skeleton still holds
    // the placeholder.
    EXPECT_EQ(one["skeleton"], served(sample().skeleton()));

    // A root with subcategories carries their lists too.
    Json root = json(post("/6.0/getjson/jsonObject/40374/101?dev=smartphone&preview=true"));
    EXPECT_EQ(root["json"]["101"].size(), 2u);
    // The second subcategory, 202, has its list in its own dictionary, one level below the root's.
    EXPECT_EQ(root["json"]["subcats"][1]["202"].size(), 4u);
    auto record = server->requests().back();
    EXPECT_TRUE(record.phone);
    EXPECT_TRUE(record.preview);

    // Root download of -1: the array of roots; with a page segment the complete answer.
    Json roots = json(post("/6.0/getjson/jsonObject/40374/-1"));
    ASSERT_TRUE(roots.is_array());
    EXPECT_EQ(roots.size(), sample().categories.size());
    // The two last segments are offset and count: 0/2 gives the first two articles of each
    // category.
    Json paged = json(post("/6.0/getjson/jsonObject/40374/-1/0/2"));
    EXPECT_EQ(paged["json"][3]["104"].size(), 2u);
    // total_records tells the length of the whole list, 6, and not of the page, 2, so the reader
    // knows that more can be asked for.
    EXPECT_EQ(paged["json"][3]["104"][0]["total_records"], 6);
    Json whole = json(post("/6.0/getjson/jsonObject/40374"));
    EXPECT_EQ(whole["json"][3]["104"].size(), 6u);
    // The skeleton is the tree without lists, so no category has a key named after its id.
    EXPECT_FALSE(whole["skeleton"][0].contains("101"));

    // A category the server does not have: json is null.
    EXPECT_TRUE(json(post("/6.0/getjson/jsonObject/40374/999"))["json"].is_null());

    // From offset 2, three articles: indexes 2, 3 and 4 of the six. The first of the page is
    // therefore the third of the list.
    Json page = json(post("/6.0/getjson/articles/40374/104/2/3?dev=smartphone"));
    ASSERT_EQ(page.size(), 3u);
    Json third = sample().articles.at("104")[2];
    // The stored article is copied and given the count the server adds when it answers; without
    // this the two would differ in that field.
    third["total_records"] = 6;
    EXPECT_EQ(page[0], served(third));
    EXPECT_EQ(json(post("/6.0/getjson/articles/40374/104")).size(), 6u);
    EXPECT_EQ(json(get("/6.0/getjson/articles/40374/104/2/3?dev=smartphone")), page) << "a GET answers as a POST";

    // The id is taken from the sample, so the check does not depend on a fixed number. An id that
    // is not in the category gives 404.
    std::string itemId = sample().articles.at("104")[0]["item_id"];
    Json article = json(post("/6.0/getjson/article/40374/104/" + itemId));
    EXPECT_EQ(article["item_id"], itemId);
    EXPECT_EQ(post("/6.0/getjson/article/40374/104/nope")->status, 404);

    Json skeleton = json(post("/6.0/getjson/skeleton/40374"));
    EXPECT_EQ(skeleton, served(sample().skeleton()));
    EXPECT_EQ(post("/6.0/getjson/jsonObject/40374/101/0")->status, 404) << "an offset without a count";
}

// A check of the sample's data rather than of the server: other tests rely on these fields and on
// the ids being unique.
TEST_F(SampleServerTest, SampleArticlesAreComplete) {
    size_t count = 0;
    std::set<std::string> ids;
    for (auto& [cid, list] : sample().articles)
        for (auto& item : list) {
            ++count;
            // One set for the whole publication, so the same id in two categories is a failure.
            EXPECT_TRUE(ids.insert(item["item_id"].get<std::string>()).second);
            // An article names the category whose list it is in; the map's key and this field must
            // not drift apart.
            EXPECT_EQ(item["category_id"], cid);
            for (const char* key : {"item_title", "image_url", "item_description", "photoviewer", "img_det", "link",
                                    "media_url", "article_tmpl", "item_addDateTime"})
                EXPECT_TRUE(item.contains(key)) << key;
            std::string image = item["image_url"];
            // The file name is what follows the last slash, and the pictures are stored under that
            // name.
            std::string file = image.substr(image.rfind('/') + 1);
            EXPECT_TRUE(sample().images.count(file)) << file;
        }
    EXPECT_GE(count, 24u);
    EXPECT_GE(sample().categories.size(), 3u);
}

// Covers found and missing files with their types. One row climbs with ".." to a file that exists
// and still gets 404, and one does it percent-encoded. A missing resource answers with an HTML
// page, an unknown backend path with JSON.
TEST_F(SampleServerTest, ResourcesAndImagesWithTheirTypes) {
    struct Case {
        std::string path;
        int status;
        std::string type;
    } cases[] = {
        {"/resources_6.0.x/40374/css/gazette.css", 200, "text/css; charset=utf-8"},
        {"/resources_6.0.x/40374/js/gazette.js", 200, "application/javascript"},
        {"/resources_6.0.x/40374/images/fav.png", 200, "image/png"},
        {"/6.0//apps/40374/images/sponsor_large.png", 200, "image/png"},
        {"/6.0/apps/40374/images/c101.jpg", 200, "image/jpeg"},
        {"/resources_6.0.x/40374/css/missing.css", 404, "text/html; charset=utf-8"},
        {"/resources_6.0.x/1/css/gazette.css", 404, "text/html; charset=utf-8"},
        {"/resources_6.0.x/40374/../40374/css/gazette.css", 404, "text/html; charset=utf-8"},
        {"/resources_6.0.x/40374/%2e%2e/%2e%2e/etc/passwd", 404, "text/html; charset=utf-8"},
        {"/v1.0/anything", 404, "application/json"},
    };
    for (auto& c : cases) {
        auto answer = get(c.path);
        ASSERT_TRUE(answer) << c.path;
        EXPECT_EQ(answer->status, c.status) << c.path;
        // The type is compared for the error answers too, since a reader may decide by it what it
        // received.
        EXPECT_EQ(answer->get_header_value("Content-Type"), c.type) << c.path;
    }
    EXPECT_EQ(get("/resources_6.0.x/40374/images/fav.png")->body, sample().resources.at("images/fav.png"));
}

// The documents the sample article links: the report is made when the publication is read (a PDF
// of several A4 pages), the map and the tide notes are files of the sample.
TEST_F(SampleServerTest, TheArticlesDocumentsAreServedWithTheirTypes) {
    // start holds the first bytes expected in the document, so that a right type on the wrong
    // content is noticed.
    struct Case {
        std::string name;
        std::string type;
        std::string start;
    } cases[] = {
        {kReportDocumentName, "application/pdf", "%PDF-"},
        {"harbour-map.jpg", "image/jpeg", "\xff\xd8"},
        {"tide-notes.txt", "text/plain; charset=utf-8", "Harbour Gazette: tide notes"},
    };
    for (auto& c : cases) {
        auto answer = get("/6.0/documents/40374/" + c.name);
        ASSERT_TRUE(answer) << c.name;
        EXPECT_EQ(answer->status, 200) << c.name;
        EXPECT_EQ(answer->get_header_value("Content-Type"), c.type) << c.name;
        EXPECT_EQ(answer->body.rfind(c.start, 0), 0u) << c.name;
    }
    const std::string folder = tempFolder();
    // An empty folder name would turn the path below into one at the root of the file system.
    ASSERT_FALSE(folder.empty());
    const std::string path = folder + "/report.pdf";
    // The PDF is opened by path, so the served bytes are written out first. What is tested is thus
    // the document a reader would receive.
    ASSERT_TRUE(platform::writeFileAtomically(path, get("/6.0/documents/40374/" + std::string(kReportDocumentName))->body));
    platform::Error error;
    auto report = CGPDFDocumentCreateUsingUrl(path, std::nullopt, &error);
    ASSERT_TRUE(report) << error.localizedDescription();
    EXPECT_EQ(report->pageCount(), kReportPageCount);
    // Pages count from 1. Sizes are in points of 1/72 inch: A4 is 210 mm wide, and 210 / 25.4 * 72
    // is about 595.
    for (int page = 1; page <= report->pageCount(); ++page) {
        EXPECT_EQ(report->pageSize(page).width, 595) << page;
        EXPECT_EQ(report->pageSize(page).height, 842) << page;
    }
    std::filesystem::remove_all(folder);
    // A report kept in the publication's folder is served as it is.
    Publication kept = sample();
    kept.documents[kReportDocumentName] = "%PDF-1.4 kept";
    addGeneratedDocuments(kept.documents);
    EXPECT_EQ(kept.documents[kReportDocumentName], "%PDF-1.4 kept");
}

// An article's page to print (the share sheet's PDF target makes a PDF of it): the title as text,
// the body, and the "finished" report once loaded; unknown articles and other network ids are not
// found.
TEST_F(SampleServerTest, AnArticlesPageToPrintCarriesItsTitleBodyAndFinishedReport) {
    // The segments are network id, category and article. The 404 rows below change one of them at
    // a time, or leave the category out.
    auto answer = get("/6.0/print/40374/101/5002");
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 200);
    EXPECT_EQ(answer->get_header_value("Content-Type"), "text/html; charset=utf-8");
    EXPECT_NE(answer->body.find("<h1 id=\"title\">Town budget passes with one vote to spare</h1>"), std::string::npos);
    EXPECT_NE(answer->body.find("<p>Roads and the harbour wall get the largest share.</p>"), std::string::npos);
    // The page itself reports that it has loaded by going to this address, which is what the side
    // that prints it waits for.
    EXPECT_NE(answer->body.find("location='http://appsurl/finished'"), std::string::npos);
    for (const char* path : {"/6.0/print/40374/101/9999", "/6.0/print/1/101/5002",
                             "/6.0/print/40374/5002"})
        EXPECT_EQ(get(path)->status, 404) << path;
}

// The public site's page of an article (a gallery's related article opens it): the same text,
// without the rendering report a bridge would take.
TEST_F(SampleServerTest, AnArticlesPublicPageCarriesItsTitleAndBody) {
    auto answer = get("/4.0/article/40374/207/5026");
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 200);
    EXPECT_NE(answer->body.find("<h1 id=\"title\">Open-air cinema on the beach</h1>"), std::string::npos);
    // No address of the reader's own scheme may be in the page, as an ordinary browser could not
    // follow it.
    EXPECT_EQ(answer->body.find("appsurl"), std::string::npos);
    for (const char* path : {"/4.0/article/40374/207/9999", "/4.0/article/1/207/5026", "/4.0/article/40374/5026"})
        EXPECT_EQ(get(path)->status, 404) << path;
}

// The gallery's caption template: HTML with the caption's place, for this network id only; the
// knobs reach it like any path (a 404 in place of the template).
TEST_F(SampleServerTest, TheCaptionTemplateHoldsTheCaptionsPlace) {
    auto answer = get("/6.0/photoCaption/40374");
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 200);
    EXPECT_EQ(answer->get_header_value("Content-Type"), "text/html; charset=utf-8");
    // The caption's mark is sent unfilled.
    EXPECT_NE(answer->body.find("<p>{{@1}}</p>"), std::string::npos);
    EXPECT_EQ(get("/6.0/photoCaption/1")->status, 404);
    EXPECT_EQ(get("/6.0/photoCaption/40374/x")->status, 404);
    // A knob without a method applies to a GET here and to POST calls in other tests; the path is
    // an exact one, without a star.
    server->addRouteKnob({.path = "/6.0/photoCaption/40374", .status = 404});
    EXPECT_EQ(get("/6.0/photoCaption/40374")->status, 404);
}

// The gallery's photos are drawn when first asked for: PNG pictures of 1600 × 1200, reusable.
TEST_F(SampleServerTest, TheGalleryPhotosAreLargePicturesOfTheirOwnFolder) {
    // The step takes the loop from the first photo straight to the last: with a count of 12 it
    // visits 1 and 12 and stops at 23. Drawing each one would only cost time.
    for (int number = 1; number <= kGalleryPhotoCount; number += kGalleryPhotoCount - 1) {
        const std::string path = "/6.0/apps/40374/images/gallery/" + galleryPhotoName(number);
        auto answer = get(path);
        ASSERT_TRUE(answer) << path;
        EXPECT_EQ(answer->status, 200) << path;
        EXPECT_EQ(answer->get_header_value("Content-Type"), "image/png");
        EXPECT_FALSE(answer->get_header_value("Cache-Control").empty());
        // The body is decoded as a picture, which proves more than the type in the header does.
        const auto image = platform::Image::withData(answer->body);
        ASSERT_TRUE(image) << path;
        EXPECT_EQ(image->pixelSize(), (platform::Size{kGalleryPhotoWidth, kGalleryPhotoHeight}));
        // A second request gives the same bytes, so a copy kept under the Cache-Control header
        // stays right.
        EXPECT_EQ(get(path)->body, answer->body);
    }
    // A number past the end, number zero, an encoded slash that would climb to a picture served
    // elsewhere, and a name that is no gallery photo.
    for (const char* missing : {"photo-13.png", "photo-00.png", "..%2Fc101.jpg", "a5001.jpg"})
        EXPECT_EQ(get(std::string("/6.0/apps/40374/images/gallery/") + missing)->status, 404) << missing;
    EXPECT_EQ(get("/6.0/apps/1/images/gallery/photo-01.png")->status, 404);
}

// ---- knobs -------------------------------------------------------------------------------------

TEST_F(SampleServerTest, StatusKnobKeepsTheBodyBodyKnobReplacesIt) {
    // Only a status is set, so the route's normal body is kept and sent with 500. The fields are
    // named in the order of their declaration, which C++ demands for this form.
    server->addRouteKnob({.method = "POST", .path = "/6.0/cache/cacheStatus/40374", .status = 500});
    auto failed = post("/6.0/cache/cacheStatus/40374");
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->status, 500);
    EXPECT_TRUE(json(failed)["cache"].is_array()) << "a 500 that still carries a status body";

    // Cleared between the steps, so that a step meets its own knob and no earlier one.
    server->clearRouteKnobs();
    // The star at the end matches whatever follows the prefix. Here the status, the body and the
    // type are all replaced.
    server->addRouteKnob({.path = "/6.0/settings/*", .status = 404, .body = "<html>Not here</html>",
                          .contentType = "text/html"});
    auto page = post("/6.0/settings/getSettings/40374/tablet");
    EXPECT_EQ(page->status, 404);
    EXPECT_EQ(page->body, "<html>Not here</html>");
    EXPECT_EQ(page->get_header_value("Content-Type"), "text/html");

    server->clearRouteKnobs();
    // With a body but no status the answer stays 200. times = 1 uses the knob up after one
    // request, so the next call gets the real skeleton again.
    server->addRouteKnob({.path = "/6.0/getjson/skeleton/40374", .body = "{not json", .times = 1});
    auto broken = post("/6.0/getjson/skeleton/40374");
    EXPECT_EQ(broken->status, 200);
    EXPECT_EQ(broken->body, "{not json");
    EXPECT_EQ(json(post("/6.0/getjson/skeleton/40374")), served(sample().skeleton())) << "the knob served once";

    server->clearRouteKnobs();
    // An empty body is a body: it replaces the normal answer, unlike a knob that leaves the body
    // unset.
    server->addRouteKnob({.method = "GET", .path = "/6.0/getjson/ads/40374", .body = ""});
    EXPECT_EQ(get("/6.0/getjson/ads/40374")->body, "");

    // A page's GET for more articles meets the knobs of its route.
    server->addRouteKnob({.method = "GET", .path = "/6.0/getjson/articles/*", .status = 500, .times = 1});
    // The knob is spent on the first GET, and the second one gives the two articles asked for.
    EXPECT_EQ(get("/6.0/getjson/articles/40374/104/0/2")->status, 500);
    EXPECT_EQ(json(get("/6.0/getjson/articles/40374/104/0/2")).size(), 2u);
}

TEST_F(SampleServerTest, DelayKnobStallsTheAnswer) {
    server->addRouteKnob({.path = "/6.0/getjson/ads/40374", .delayMs = 300});
    // steady_clock does not jump when the system's time is set, so the measured spans can be
    // trusted.
    auto begin = std::chrono::steady_clock::now();
    auto answer = get("/6.0/getjson/ads/40374");
    auto elapsed = std::chrono::steady_clock::now() - begin;
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 200);
    // Only a lower limit is checked; a slow machine may take longer without failing.
    EXPECT_GE(elapsed, std::chrono::milliseconds(300));

    // A stall past the client's time-out: the client gives up, and stopping the server does not
    // wait for the stall to end.
    server->addRouteKnob({.path = "/6.0/getjson/skeleton/40374", .delayMs = 5000});
    // The second argument is in microseconds: 300 * 1000 are 300 ms, far below the 5000 ms stall.
    client->set_read_timeout(0, 300 * 1000);
    begin = std::chrono::steady_clock::now();
    EXPECT_FALSE(post("/6.0/getjson/skeleton/40374"));
    server->stop();
    // Three seconds lie between the client's 0.3 s and the stall's 5 s, so a stop() that waited
    // for the stall would fail here.
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(3));
}

TEST_F(SampleServerTest, DropKnobClosesTheConnectionWithoutAnAnswer) {
    server->addRouteKnob({.path = "/6.0/cache/cacheStatus/40374", .drop = true, .times = 1});
    auto dropped = post("/6.0/cache/cacheStatus/40374");
    // A closed connection without a status line gives an empty result, not an answer with an error
    // status.
    EXPECT_FALSE(dropped);
    // The client learns nothing from a dropped answer about the log, so the record is waited for,
    // up to 2 s, before index 0 is read.
    ASSERT_TRUE(server->waitForRequests(1, std::chrono::seconds(2)));
    auto record = server->requests().at(0);
    EXPECT_TRUE(record.dropped);
    // 0 stands for "no status sent" in the log, which keeps a dropped request apart from any real
    // answer.
    EXPECT_EQ(record.status, 0);
    // The server goes on answering.
    EXPECT_EQ(post("/6.0/cache/cacheStatus/40374")->status, 200);
}

TEST_F(SampleServerTest, SignInKnobGuardsTheContentCalls) {
    // The first argument is the address that a 401 names, the second the token that is let
    // through.
    server->requireSignIn("https://login.example.org/oauth?app=40374", "token-1");
    struct Case {
        std::string path;
        // Settings and templates stay open, as a reader needs them before anyone can sign in;
        // status and content calls are guarded.
        bool guarded;
    } cases[] = {
        {"/6.0/cache/cacheStatus/40374", true},
        {"/6.0/getjson/jsonObject/40374/101", true},
        {"/6.0/getjson/skeleton/40374", true},
        {"/6.0/getjson/articles/40374/104", true},
        {"/6.0/settings/getSettings/40374/tablet", false},
        {"/6.0/getjson/getAllActiveTmpl/40374", false},
    };
    for (auto& c : cases) {
        auto answer = post(c.path);
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, c.guarded ? 401 : 200) << c.path;
        if (c.guarded) {
            EXPECT_EQ(json(answer)["conf"]["oAuth"]["url"], "https://login.example.org/oauth?app=40374");
        }
        // The right token opens the guarded paths and does no harm on the open ones.
        EXPECT_EQ(post(c.path, {{"Authorization", "Bearer token-1"}})->status, 200) << c.path;
        // A wrong token counts as none on a guarded path and is ignored on an open one.
        EXPECT_EQ(post(c.path, {{"Authorization", "Bearer token-2"}})->status, c.guarded ? 401 : 200) << c.path;
    }
    EXPECT_EQ(server->requests().back().bearerToken, "token-2");

    // The new call replaces the earlier setting as a whole: token-1, accepted until now, is
    // refused as well.
    server->requireSignIn("");  // no sign-in URL, and no token passes
    auto bare = post("/6.0/cache/cacheStatus/40374", {{"Authorization", "Bearer token-1"}});
    EXPECT_EQ(bare->status, 401);
    // Without an address the 401 has no conf at all, rather than one with an empty url.
    EXPECT_FALSE(json(bare).contains("conf"));

    server->stopRequiringSignIn();
    EXPECT_EQ(post("/6.0/cache/cacheStatus/40374")->status, 200);
}

TEST_F(SampleServerTest, TheSignInFormsAnswerHandsOverTheAcceptedTokenAndAsksForAReset) {
    // The token has the marks that may stand in an address without escaping (- . _ ~), so it must
    // show up unchanged in the link below.
    server->requireSignIn("@@SERVER@@/oauth/sign-in", "tok-1.a_b~c");
    // The 401 names the server's own page.
    EXPECT_EQ(json(post("/6.0/cache/cacheStatus/40374"))["conf"]["oAuth"]["url"], server->rootURL() + "/oauth/sign-in");
    auto form = get("/oauth/sign-in?device_id=D-123");
    ASSERT_TRUE(form);
    EXPECT_EQ(form->status, 200);
    EXPECT_NE(form->body.find("<form id=\"sign-in\" method=\"post\" action=\"/oauth/sign-in\">"), std::string::npos);
    EXPECT_NE(form->body.find("type=\"password\""), std::string::npos);
    // Sent as a browser sends the form: name and value pairs, with the type that belongs to them.
    auto answer = client->Post("/oauth/sign-in", "user=ann&password=pw", "application/x-www-form-urlencoded");
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 200);
    const size_t provider =
        answer->body.find("http://appsurl/setOAuthProvider?name=platform&defaultProvider=true&token=tok-1.a_b~c\"");
    const size_t reset = answer->body.find("\"http://appsurl/reset\"");
    EXPECT_NE(provider, std::string::npos) << answer->body;
    EXPECT_LT(provider, reset) << "the token first, then the reset";
    // A server that accepts no token cannot sign anyone in.
    server->requireSignIn("@@SERVER@@/oauth/sign-in");
    auto refused = client->Post("/oauth/sign-in", "user=ann&password=pw", "application/x-www-form-urlencoded");
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 403);
    EXPECT_EQ(refused->body.find("appsurl"), std::string::npos);
}

TEST_F(SampleServerTest, RequestLogHoldsWhatWasSentAndNeverPrintsTokens) {
    std::string logFile = tempFolder() + "/requests.jsonl";
    // File and logging are set up before the request, and the capture is created before it too, so
    // that none of the three misses the line.
    server->setRequestLogFile(logFile);
    server->setLogRequests(true);
    platform::LogCapture capture;
    post("/6.0/getjson/favorites/40374/dev-9?dev=smartphone", {{"Authorization", "Bearer secret-token"}});
    // The answer may reach the client before the record is complete; waiting removes that race
    // from the checks below.
    ASSERT_TRUE(server->waitForRequests(1, std::chrono::seconds(2)));

    auto record = server->requests().at(0);
    EXPECT_EQ(record.method, "POST");
    EXPECT_EQ(record.path, "/6.0/getjson/favorites/40374/dev-9");
    EXPECT_EQ(record.query, "dev=smartphone");
    EXPECT_EQ(record.body, kServerContext);
    // The header was sent as Content-Type and is looked up in lower case: names are matched
    // without regard to case.
    EXPECT_EQ(record.header("content-type"), "application/json");
    // The record in memory keeps the token so that tests can check it. The printed line and the
    // file, checked below, must not contain it.
    EXPECT_EQ(record.header("Authorization"), "Bearer secret-token");
    EXPECT_EQ(record.bearerToken, "secret-token");
    EXPECT_EQ(record.status, 200);

    EXPECT_TRUE(capture.contains("[SAMPLE_SERVER] POST /6.0/getjson/favorites/40374/dev-9?dev=smartphone -> 200"));
    EXPECT_FALSE(capture.contains("secret-token"));
    auto file = platform::readFile(logFile);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->find("secret-token"), std::string::npos);
    // The file has one JSON object per line; the text up to the first line break is the first
    // request.
    Json line = *parseJson(file->substr(0, file->find('\n')));
    EXPECT_EQ(line["path"], "/6.0/getjson/favorites/40374/dev-9");
    EXPECT_EQ(line["body"], kServerContext);

    server->clearRequests();
    EXPECT_TRUE(server->requests().empty());
    // With the log cleared nothing arrives, so the wait runs its 50 ms and returns false.
    EXPECT_FALSE(server->waitForRequests(1, std::chrono::milliseconds(50)));
}

// What the reader's own client makes of the knobs: the failures the bad-input cases rely on.
TEST_F(SampleServerTest, TheReadersClientSeesEachKnobAsTheMatchingFailure) {
    // Declared before the client that is given it, and so destroyed after it.
    platform::CookieStore cookies;
    platform::HttpClient http(cookies);
    // Builds a call the way the reader does, with context and gzip, and returns the result with
    // its error. The timeout is in seconds.
    auto send = [&](const std::string& path, double timeout = 5.0) {
        auto request = platform::UrlRequest::withString(server->domainURL() + path);
        request.httpMethod = "POST";
        request.httpBody = kServerContext;
        request.setValueForHTTPHeaderField("application/json", "Content-Type");
        request.setValueForHTTPHeaderField("gzip", "Accept-Encoding");
        request.timeoutInterval = timeout;
        return http.send(request);
    };
    // Each knob in this test has a single use, so the next send meets the knob added for it and
    // the last calls meet none.
    server->addRouteKnob({.path = "/6.0/getjson/skeleton/40374", .drop = true, .times = 1});
    auto dropped = send("getjson/skeleton/40374");
    ASSERT_TRUE(dropped.error);
    // A closed connection has to arrive as "connection lost" and not as an empty answer.
    EXPECT_EQ(dropped.error->code, platform::URLErrorNetworkConnectionLost);

    server->addRouteKnob({.path = "/6.0/getjson/skeleton/40374", .delayMs = 2000, .times = 1});
    // 0.3 s against a stall of 2 s: the client gives up long before the server answers.
    auto stalled = send("getjson/skeleton/40374", 0.3);
    ASSERT_TRUE(stalled.error);
    EXPECT_EQ(stalled.error->code, platform::URLErrorTimedOut);

    server->addRouteKnob({.path = "/6.0/getjson/skeleton/40374", .status = 500, .times = 1});
    auto failed = send("getjson/skeleton/40374");
    // A 500 is a complete answer: ok() is about the transfer, and the status has to be looked at
    // separately.
    ASSERT_TRUE(failed.ok());
    EXPECT_EQ(failed.statusCode(), 500);

    // Bodies cut half-way: a short one ends in an error, a stalled one in the client's time-out;
    // neither is a complete answer.
    server->addRouteKnob({.path = "/6.0/getjson/skeleton/40374", .times = 1, .bodyBytes = 10});
    auto cut = send("getjson/skeleton/40374");
    EXPECT_TRUE(cut.error);
    // The same cut with stallBody keeps the connection open after the 10 bytes, so nothing but the
    // client's own limit ends the wait.
    server->addRouteKnob({.path = "/6.0/getjson/skeleton/40374", .times = 1, .bodyBytes = 10, .stallBody = true});
    auto hanging = send("getjson/skeleton/40374", 0.3);
    ASSERT_TRUE(hanging.error);
    EXPECT_EQ(hanging.error->code, platform::URLErrorTimedOut);

    auto all = send("getjson/getAllActiveTmpl/40374");  // compressed on the wire, decoded here
    ASSERT_TRUE(all.ok());
    EXPECT_EQ(json(transferBody(all))["header"], sample().header);
}

// ---- generated publications -----------------------------------------------------------------

TEST(GeneratedPublication, HasTheAskedSizesAndSurvivesAWriteAndRead) {
    // Generated from the sample as design, then compared twice: against the sizes asked for and,
    // after a round trip through a folder, against itself.
    Publication generated = Publication::generate(5, 40, sample());
    ASSERT_EQ(generated.categories.size(), 5u);
    ASSERT_EQ(generated.articles.size(), 5u);
    for (auto& [cid, list] : generated.articles) EXPECT_EQ(list.size(), 40u) << cid;
    Json status = *parseJson(generated.cacheStatus);
    size_t tab5 = 0;
    for (auto& entry : status["cache"])
        if (entry["tab"] == "5") {
            ++tab5;
            // Index 0 is the newest article of the list, whose time the category's entry must
            // carry. at() throws if the entry names a category that was not made.
            std::string newest = generated.articles.at(entry["category_id"])[0]["item_addDateTime"];
            EXPECT_EQ(entry["updated_datetime"], newest);
        }
    // Five entries for five categories; the loop alone would also pass with none.
    EXPECT_EQ(tab5, 5u);

    std::string folder = tempFolder();
    std::string error;
    // The folder big is not made beforehand; save() has to create it.
    ASSERT_TRUE(generated.save(folder + "/big", &error)) << error;
    auto loaded = Publication::load(folder + "/big", &error);
    ASSERT_TRUE(loaded) << error;
    // Equality of the whole tree and of the article lists: writing and reading may lose no field
    // and change no type.
    EXPECT_EQ(loaded->categories, generated.categories);
    EXPECT_EQ(loaded->articles, generated.articles);
    EXPECT_EQ(loaded->templateNames("categories", false), sample().templateNames("categories", false));
    // Templates and resources come from the design and are saved along, so the folder can be
    // served on its own.
    EXPECT_EQ(loaded->resources, sample().resources);
    platform::removePath(folder);
}

TEST(GeneratedPublication, IsServedFromMemory) {
    // The publication is handed over as it was generated and is not written to a folder first.
    SampleServer server(Publication::generate(3, 250, sample()));
    server.setLogRequests(false);
    ASSERT_TRUE(server.start(0));
    httplib::Client client("127.0.0.1", server.port());
    // All roots (-1), from offset 0, 100 articles each: a page of 100 out of 250.
    auto answer = client.Post("/6.0/getjson/jsonObject/40374/-1/0/100", kServerContext, "application/json");
    ASSERT_TRUE(answer);
    Json content = *parseJson(answer->body);
    ASSERT_EQ(content["json"].size(), 3u);
    // The made ids are not fixed here; the third category's id is read from the answer and turned
    // into text, because its list is stored under that key.
    const std::string cid = platform::textOf(content["json"][2]["cid"]);
    EXPECT_EQ(content["json"][2][cid].size(), 100u);
    EXPECT_EQ(content["json"][2][cid][0]["total_records"], 250);
}

TEST(PublicationFolder, BrokenFilesAreNamed) {
    std::string folder = tempFolder();
    // The damage is done to a saved copy, which leaves the sample itself alone.
    ASSERT_TRUE(sample().save(folder));
    std::string error;
    // The copy loads before anything is broken, so the failures that follow come from the damage.
    ASSERT_TRUE(Publication::load(folder, &error)) << error;

    // A text that ends in the middle of a value. The error has to give the file's path within the
    // folder.
    ASSERT_TRUE(platform::writeFileAtomically(folder + "/articles/104.json", "[{\"item_id\": "));
    EXPECT_FALSE(Publication::load(folder, &error));
    EXPECT_NE(error.find("articles/104.json"), std::string::npos) << error;

    // articles/104.json is still broken at this point, and yet the missing tree is what the
    // message has to name.
    platform::removePath(folder + "/categories.json");
    EXPECT_FALSE(Publication::load(folder, &error));
    EXPECT_NE(error.find("categories.json: missing"), std::string::npos) << error;
    EXPECT_FALSE(Publication::load(folder + "/nothing-here", &error));
    platform::removePath(folder);
}

// ---- command line -------------------------------------------------------------------------------

TEST(CommandLine, GenerateSizes) {
    struct Case {
        const char* text;
        std::optional<std::pair<int, int>> size;
    } cases[] = {
        {"20x500", std::pair{20, 500}}, {"20X500", std::pair{20, 500}}, {"3\xC3\x97" "7", std::pair{3, 7}},
        {"0x5", std::nullopt},          {"5x", std::nullopt},           {"x5", std::nullopt},
        {"5*5", std::nullopt},          {"-1x2", std::nullopt},         {"2x3x4", std::nullopt},
    };
    // The separator is taken as x or X or as the two-byte sign in the third row. That literal is
    // written in two parts because a hex escape takes in all hex digits that follow, and would
    // swallow the 7.
    for (auto& c : cases) EXPECT_EQ(parseGenerateSize(c.text), c.size) << c.text;
}

TEST(CommandLine, FlagsBecomeOptionsAndKnobs) {
    std::string error;
    // One long command line, so that the flags are also tested for not disturbing each other.
    auto options = parseCommandLine({"--port", "0", "--generate", "4x9", "--out", "/tmp/x", "--status",
                                     "POST /6.0/cache/*=503", "--delay", "POST /6.0/cache/*=250", "--drop",
                                     "/6.0/getjson/ads/40374", "--body", "/6.0/getjson/skeleton/40374={\"a\":1}",
                                     "--sign-in-required", "https://login.example.org/", "--quiet"},
                                    &error);
    ASSERT_TRUE(options) << error;
    EXPECT_EQ(options->port, 0);
    EXPECT_EQ(options->generate, (std::pair{4, 9}));
    EXPECT_EQ(options->outDir, "/tmp/x");
    // Four knob flags give three knobs: --status and --delay name the same method and path and are
    // joined into one, with 503 and 250 ms.
    ASSERT_EQ(options->knobs.size(), 3u);
    EXPECT_EQ(options->knobs[0].method, "POST");
    EXPECT_EQ(options->knobs[0].path, "/6.0/cache/*");
    EXPECT_EQ(options->knobs[0].status, 503);
    EXPECT_EQ(options->knobs[0].delayMs, 250);
    // No method is given before this path, as the word in front of the path is optional.
    EXPECT_TRUE(options->knobs[1].drop);
    // The body is the text after the equals sign, taken over as it stands.
    EXPECT_EQ(options->knobs[2].body, "{\"a\":1}");
    EXPECT_EQ(options->signInURL, "https://login.example.org/");
    EXPECT_TRUE(options->quiet);

    // A port above 65535, a flag without its value, a status that is no number, a path without a
    // leading slash, --drop with a value, --out without --generate, an unknown flag, and a size
    // without a separator.
    for (std::vector<std::string> bad : std::vector<std::vector<std::string>>{
             {"--port", "70000"}, {"--port"}, {"--status", "/x=abc"}, {"--status", "x=500"},
             {"--drop", "/x=1"}, {"--out", "/tmp/x"}, {"--frobnicate", "1"}, {"--generate", "12"}}) {
        EXPECT_FALSE(parseCommandLine(bad, &error)) << bad[0];
        EXPECT_FALSE(error.empty());
    }
}

TEST(CommandLine, CutBodiesFromFlags) {
    // Both flags set the number of bytes to send; they differ in what comes after, an end or a
    // stall.
    std::string error;
    auto options = parseCommandLine({"--short-body", "/6.0/documents/40374/annual-report.pdf=100", "--stall-body",
                                     "GET /6.0/documents/40374/harbour-map.jpg=0"},
                                    &error);
    ASSERT_TRUE(options) << error;
    ASSERT_EQ(options->knobs.size(), 2u);
    EXPECT_EQ(options->knobs[0].bodyBytes, 100);
    EXPECT_FALSE(options->knobs[0].stallBody);
    EXPECT_EQ(options->knobs[1].method, "GET");
    // 0 is a valid number: the headers go out and no byte of the body follows. Below, a missing
    // number, a negative one and a word are refused.
    EXPECT_EQ(options->knobs[1].bodyBytes, 0);
    EXPECT_TRUE(options->knobs[1].stallBody);
    for (std::vector<std::string> bad : std::vector<std::vector<std::string>>{
             {"--short-body", "/x"}, {"--stall-body", "/x=-1"}, {"--short-body", "/x=many"}}) {
        EXPECT_FALSE(parseCommandLine(bad, &error)) << bad[1];
    }
}

TEST(CommandLine, ATakenPortIsRefused) {
    SampleServer first(sample()), second(sample());
    // The first server gets a free port from the system, and the second is then asked for exactly
    // that one, so no fixed port has to be free for this test.
    ASSERT_TRUE(first.start(0));
    std::string error;
    EXPECT_FALSE(second.start(first.port(), &error));
    // The message has to contain the port's number, so that whoever starts the program sees which
    // one is taken.
    EXPECT_NE(error.find(std::to_string(first.port())), std::string::npos) << error;
}

TEST(CommandLine, KnobsFromFlagsReachTheServer) {
    std::string error;
    // An empty sign-in address is not the same as leaving the flag out: sign-in is required, only
    // without an address to go to.
    auto options = parseCommandLine({"--status", "POST /6.0/cache/*=503", "--sign-in-required", "", "--quiet"}, &error);
    ASSERT_TRUE(options) << error;
    SampleServer server(sample());
    applyKnobs(*options, server);
    ASSERT_TRUE(server.start(0));
    httplib::Client client("127.0.0.1", server.port());
    // The cache call would need a sign-in too, but the knob's 503 is what comes back. The skeleton
    // matches no knob and gets the 401.
    EXPECT_EQ(client.Post("/6.0/cache/cacheStatus/40374", kServerContext, "application/json")->status, 503);
    EXPECT_EQ(client.Post("/6.0/getjson/skeleton/40374", kServerContext, "application/json")->status, 401);
}

// ---- search ----------------------------------------------------------------------------------

// Table test: the search answers the articles whose title or description holds the term, each
// once, and the route knobs apply to it.
TEST_F(SampleServerTest, SearchAnswersMatchingArticlesAndTakesTheKnobs) {
    // The term is sent in upper case, in lower case with an encoded blank, as words found nowhere,
    // and not at all. The last two give an empty array and no error.
    const struct {
        const char* path;
        bool some;
    } cases[] = {
        {"/6.0/ajax/search/40374/STORM", true},
        {"/6.0/ajax/search/40374/storm%20warning", true},
        {"/6.0/ajax/search/40374/no-such-words-anywhere", false},
        {"/6.0/ajax/search/40374", false},
    };
    for (const auto& c : cases) {
        const Json results = json(post(c.path));
        ASSERT_TRUE(results.is_array()) << c.path;
        EXPECT_EQ(!results.empty(), c.some) << c.path;
        // Made anew for each search, so an article may turn up in two searches but not twice in
        // one, even if both title and description hold the term.
        std::set<std::string> ids;
        for (const Json& item : results) {
            EXPECT_TRUE(ids.insert(platform::textForKey(item, "item_id")).second) << c.path;
            EXPECT_NE(platform::textForKey(item, "item_title").empty(), true);
        }
    }
    EXPECT_EQ(post("/6.0/ajax/search/99999/storm")->status, 404) << "another network id";
    // After this the same kind of call returns a page of HTML in place of the array.
    server->addRouteKnob({.path = "/6.0/ajax/search/*", .body = "<html>Server error</html>", .contentType = "text/html"});
    EXPECT_EQ(post("/6.0/ajax/search/40374/storm")->body, "<html>Server error</html>");
}

TEST(SampleServerAnalytics, RecordsArePostsOfTheirOwnLengthAndAppSettingsCanBeOverridden) {
    std::string error;
    // A setting is written as key=value with a JSON value: the first gives an object and the
    // second the number 5, not the text "5".
    auto options = sampleserver::parseCommandLine({"--app-setting", R"(analytics={"flurry":{"apiKey":"k"}})", "--app-setting",
                                                   "maxArticles=5"},
                                                  &error);
    ASSERT_TRUE(options) << error;
    sampleserver::Publication publication = zvtest::samplePublication();
    // Applied before the server is built, because the server is given the publication in its
    // constructor.
    ASSERT_TRUE(sampleserver::applyAppSettings(*options, publication, &error)) << error;
    // Pointers keep the two long texts from being copied into the list. Both device kinds must
    // have the new keys.
    for (const std::string* text : {&publication.tabletSettings, &publication.phoneSettings}) {
        const auto settings = platform::parseJson(*text);
        ASSERT_TRUE(settings && settings->is_object());
        EXPECT_EQ((*settings)["analytics"], (platform::Json{{"flurry", {{"apiKey", "k"}}}}));
        EXPECT_EQ((*settings)["maxArticles"], 5);
        EXPECT_TRUE(settings->contains("appName")) << "the other keys stay";
    }
    for (const char* bad : {"analytics", "=1", "analytics={"})
        EXPECT_FALSE(sampleserver::parseCommandLine({"--app-setting", bad}, &error)) << bad;

    sampleserver::SampleServer server(publication);
    server.setLogRequests(false);
    ASSERT_TRUE(server.start(0, &error)) << error;
    // The path's shape decides: a segment too few or too many gives 404, and the right shape sent
    // by GET gives 405.
    const struct {
        const char* method;
        std::string path;
        int status;
    } cases[] = {
        {"POST", "ajax/recordAppSessionLength/1/2.5/d/ipad", 200},
        {"POST", "ajax/recordArticleView/1/-1/d/7/iPad/1", 200},
        {"POST", "ajax/recordShare/1/5/11/d/iPhone", 200},
        {"POST", "ajax/recordShare/1/5/11/d", 404},
        {"POST", "ajax/recordArticleView/1/-1/d/7/iPad/1/extra", 404},
        {"GET", "ajax/recordShare/1/5/11/d/iPad", 405},
    };
    for (const auto& c : cases) {
        platform::UrlRequest request = platform::UrlRequest::withString(server.domainURL() + c.path);
        request.httpMethod = c.method;
        // Sent through the reader's shared client, not the test library, so the calls travel as
        // the reader sends them.
        EXPECT_EQ(platform::HttpClient::shared().send(request).statusCode(), c.status) << c.method << " " << c.path;
    }
    server.stop();
}

TEST_F(SampleServerTest, ThePushServerTakesRegistrationsAndListsNotificationsWithoutLoggingTheDevice) {
    // Logging is on here, unlike in the other tests of the fixture by default, because the log
    // lines are what is examined; the capture starts before the first request.
    server->setLogRequests(true);
    platform::LogCapture capture;
    // The rows differ in the network id, the service name and the location. An unknown id gives
    // 404 and an unknown service 400.
    const struct {
        std::string path;
        int status;
    } cases[] = {
        {"/pns/register/40374/0a1b2c/DEVICE-77/APNS/0/0", 200},
        {"/pns/register/40374/0a1b2c/DEVICE-77/APNS/0/048.856600/2.352200", 200},
        {"/pns/register/99999/0a1b2c/DEVICE-77/APNS/0/0", 404},
        {"/pns/register/40374/0a1b2c/DEVICE-77/GCM/0/0", 400},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        auto result = get(c.path);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, c.status);
    }
    const auto registrations = server->pushRegistrations();
    // Two of the four were accepted, and the refused ones left no trace in the list.
    ASSERT_EQ(registrations.size(), 2u);
    EXPECT_FALSE(registrations[0].withLocation);
    // The path had 048.856600/2.352200, and the location is kept without the leading zero. A plain
    // 0 in that place means that no location was given, as in the first entry.
    EXPECT_EQ(registrations[1].location, "48.856600/2.352200");
    EXPECT_TRUE(capture.contains("[SAMPLE_SERVER] push registration for network 40374 at 48.856600/2.352200"));
    // Both texts were part of each request's path, so this holds only if the path itself is kept
    // out of the log for these calls.
    EXPECT_FALSE(capture.contains("0a1b2c"));
    EXPECT_FALSE(capture.contains("DEVICE-77"));

    // The device ids travel in a form body and not in the path; the same path by GET is refused
    // below.
    auto list = client->Post("/pns/getNotifications/40374", "deviceIds=DEVICE-77", "application/x-www-form-urlencoded");
    ASSERT_TRUE(list);
    EXPECT_EQ(list->status, 200);
    const Json notifications = json(list);
    ASSERT_TRUE(notifications.is_array());
    EXPECT_FALSE(notifications.empty());
    EXPECT_EQ(get("/pns/getNotifications/40374")->status, 405);
}

// The generic backend's mapped service: the notice board reads, is replaced or cleared as the
// body's mapping says, and refuses what no service would take.
TEST_F(SampleServerTest, TheNoticeBoardAnswersReadsAndUpdatesThroughTheGenericBackend) {
    // Sends a JSON value to a mapped path. The bodies are built by the helpers below, so the cases
    // differ in what matters.
    auto call = [this](const std::string& path, const Json& body) {
        return client->Post(path.c_str(), platform::toJsonText(body), "application/json");
    };
    // Builds the body of a change: the mapping's httpmethod says what to do with the board, while
    // the HTTP request itself is a POST in any case.
    auto update = [](const char* method, const Json& data) {
        return Json{{"url_mapping", {{"path", "/board/:area"}, {"mapping", {{"httpmethod", method}}}}}, {"data", data}};
    };
    // A read has no httpmethod in its mapping, which is how it is told from a change. Its data is
    // the text "{}".
    const Json read = {{"url_mapping", {{"path", "/board/:area"}, {"mapping", {{"url", "https://board.test/"}}}}},
                       {"data", "{}"}};
    Json answer = json(call("/v1.0/40374/board/harbour", read));
    // Success is the text "1", and the refusals further down have the text "0".
    EXPECT_EQ(answer["success"], "1");
    EXPECT_EQ(answer["data"]["message"], "High water 14:20. The ferry keeps to its times.");

    // The steps build on each other: replace, read the new text, look at another area, then clear.
    answer = json(call("/v1.0/40374/board/harbour", update("PUT", {{"message", "Gale at noon"}})));
    EXPECT_EQ(answer["data"]["message"], "Gale at noon");
    EXPECT_EQ(json(call("/v1.0/40374/board/harbour", read))["data"]["message"], "Gale at noon");
    // Areas are kept apart: quay knows nothing of the change made to harbour and answers with an
    // empty message, not with an error.
    EXPECT_EQ(json(call("/v1.0/40374/board/quay", read))["data"]["message"], "");
    EXPECT_EQ(json(call("/v1.0/40374/board/harbour", update("DELETE", "{}")))["data"]["message"], "");

    // Bad JSON, a change without a message and one of 501 characters give 400; an unknown method
    // gives 405; an area of dots, another service and another network id give 404.
    struct Case {
        std::string path;
        std::string body;
        int status;
    } refusals[] = {
        {"/v1.0/40374/board/harbour", "not json", 400},
        {"/v1.0/40374/board/harbour", platform::toJsonText(update("PUT", "{}")), 400},
        {"/v1.0/40374/board/harbour", platform::toJsonText(update("PUT", {{"message", std::string(501, 'x')}})), 400},
        {"/v1.0/40374/board/harbour", platform::toJsonText(update("PATCH", {{"message", "m"}})), 405},
        {"/v1.0/40374/board/..", platform::toJsonText(read), 404},
        {"/v1.0/40374/orders/1", platform::toJsonText(read), 404},
        {"/v1.0/1/board/harbour", platform::toJsonText(read), 404},
    };
    for (const auto& c : refusals) {
        auto result = client->Post(c.path.c_str(), c.body, "application/json");
        ASSERT_TRUE(result) << c.path;
        EXPECT_EQ(result->status, c.status) << c.path << " " << c.body.substr(0, 60);
        // Refusals are JSON as well, so a page can read the outcome in the same way as for a
        // success.
        EXPECT_EQ(json(result->body)["success"], "0") << c.path;
    }
    EXPECT_EQ(get("/v1.0/40374/board/harbour")->status, 405);
}

// ---- video files and the video site's pages ----------------------------------------------------

TEST_F(SampleServerTest, TheClipIsServedWholeOrByRangeAndTheVideoPagesPlayIt) {
    const std::string& clip = server->publication().media.at("clip.mp4");
    // The range asked for below ends at byte 199, so the clip has to be longer than that for the
    // test to mean anything.
    ASSERT_GT(clip.size(), 1000u);
    auto whole = get("/media/clip.mp4");
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->status, 200);
    EXPECT_EQ(whole->get_header_value("Content-Type"), "video/mp4");
    EXPECT_EQ(whole->body, clip);
    // Both ends of a range are included: 100-199 is 100 bytes, which is substr(100, 100). A part
    // is answered with 206 and not with 200.
    auto part = get("/media/clip.mp4", {{"Range", "bytes=100-199"}});
    ASSERT_TRUE(part);
    EXPECT_EQ(part->status, 206);
    EXPECT_EQ(part->body, clip.substr(100, 100));

    // Both forms of the video page are served. An encoded slash in the id, a missing v, an unknown
    // file and a path that climbs out of the folder give 404.
    const struct {
        const char* path;
        int status;
    } cases[] = {
        {"/embed/regatta", 200}, {"/watch?v=regatta", 200}, {"/embed/a%2Fb", 404},
        {"/watch", 404},         {"/media/none.mp4", 404},  {"/media/../publication.json", 404},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        auto answer = get(c.path);
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, c.status);
        if (c.status == 200) {
            // The two pages play the same file from this server, so no video site is needed for
            // them.
            EXPECT_NE(answer->body.find("<video id=\"clip\" src=\"/media/clip.mp4\""), std::string::npos);
        }
    }
    EXPECT_EQ(post("/media/clip.mp4")->status, 405);
}

// ---- the echo ----------------------------------------------------------------------------------

TEST_F(SampleServerTest, TheEchoSendsBackWhatItReceivedAndAnswersAsItsQueryAsks) {
    // The query comes back as pairs of texts and a JSON body as a value, so {"x":[1,2]} is
    // compared as an array and not as its text.
    const auto posted = client->Post("/6.0/ajax/echo?a=1&q=fish", R"({"x":[1,2]})", "application/json");
    ASSERT_TRUE(posted);
    EXPECT_EQ(posted->status, 200);
    EXPECT_EQ(json(posted), (Json{{"method", "POST"}, {"query", {{"a", "1"}, {"q", "fish"}}}, {"body", {{"x", {1, 2}}}}}));
    const auto text = client->Post("/6.0/ajax/echo", "plain words", "text/plain");
    ASSERT_TRUE(text);
    // A body sent as plain text comes back as a text, and a request without a body has null there.
    EXPECT_EQ(json(text)["body"], "plain words");
    EXPECT_EQ(json(get("/6.0/ajax/echo"))["body"], Json());

    const auto failed = get("/6.0/ajax/echo?status=500");
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->status, 500);
    // With a status asked for, the echo itself stays the same: the error answer still tells the
    // method.
    EXPECT_EQ(json(failed)["method"], "GET");
    const auto page = get("/6.0/ajax/echo?html=1");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    EXPECT_TRUE(page->get_header_value("Content-Type").starts_with("text/html"));
    EXPECT_NE(page->body.find("<h1>Service page</h1>"), std::string::npos);
    // 65 * 1024 are 66560 bytes, more than the echo takes, so the answer is 413.
    const auto large = client->Post("/6.0/ajax/echo", std::string(65 * 1024, 'x'), "text/plain");
    ASSERT_TRUE(large);
    EXPECT_EQ(large->status, 413);
}

TEST_F(SampleServerTest, AStalledEchoLetsGoWhenTheServerStops) {
    // Set well above the 10 s checked at the end, so that the client's own time-out cannot be what
    // ends the call in time.
    client->set_read_timeout(30, 0);
    // The request below blocks this thread until the server lets go, so stopping has to happen on
    // another one.
    std::thread stopper([&] {
        // Once the request has arrived (and is held by the stall) the server stops.
        while (server->requests().empty()) std::this_thread::yield();
        server->stop();
    });
    const auto started = std::chrono::steady_clock::now();
    get("/6.0/ajax/echo?stall=60");
    // Joined before the test ends: the thread uses the fixture's server, and destroying a
    // std::thread that is still joinable ends the program.
    stopper.join();
    // Ten seconds against a stall of 60: a stop that waited for the stall would be far past the
    // limit.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
}

// ---- the community page and page posting ------------------------------------------------------

TEST_F(SampleServerTest, TheCommunityPageIsATemplateOfItsKindWithTheShoutFunctions) {
    // The page is listed as a template of its kind, like those of the other kinds, and so has the
    // header and footer checked below.
    EXPECT_EQ(json(get("/6.0//getjson/getTmplNames/40374/community")), Json::parse(R"(["shouts.html"])"));
    for (const char* path : {"/6.0/community/40374", "/6.0/community/40374?dev=smartphone"}) {
        auto page = get(path);
        ASSERT_TRUE(page) << path;
        ASSERT_EQ(page->status, 200) << path;
        const std::string& html = page->body;
        EXPECT_TRUE(html.starts_with(sample().header) && html.ends_with(sample().footer)) << path;
        // Two of the texts are put together from the server's address while the test runs, so the
        // list holds std::string and not const char*.
        for (const std::string& part : std::vector<std::string>{"function isUserLoggedIn(id)", "function _shout(net, text)",
                                       "href=\"http://appsurl/shout\"",
                                       "href=\"" + server->domainURL() + "php_json/location/40374\"",
                                       "'" + server->domainURL() + "ajax/'"})
            EXPECT_NE(html.find(part), std::string::npos) << path << ": " << part;
    }
    EXPECT_EQ(get("/6.0/community/40374?tmpl=missing.html")->status, 404);
}

TEST_F(SampleServerTest, TheSamplePagesLinkTheCommunityPageAndDefineThePostingFunctions) {
    for (const char* path : {"/6.0/categories/40374/?tmpl=home.html", "/6.0/categories/40374/?tmpl=home.html&dev=smartphone"}) {
        const std::string html = post(path)->body;
        // The searched text stops after the network id, without a closing quote, so a link that
        // goes on with a query is found too.
        EXPECT_NE(html.find("href=\"" + server->domainURL() + "community/40374"), std::string::npos) << path;
    }
    const std::string article = post("/6.0/article/40374/16781/story.html")->body;
    // The story page must define the functions that the posting links lead to, and have the links
    // themselves.
    for (const char* part : {"function getTwitterText()", "function postToTwitter(text, id)", "function getFacebookText()",
                             "function postToFacebook(text, id)", "function isUserLoggedIn(id)",
                             "href=\"http://appsurl/tw\">Tweet</a>", "href=\"http://appsurl/fb\">Facebook</a>",
                             "href=\"http://appsurl/email\">Email</a>", "id=\"echo\"", "id=\"calendar\""})
        EXPECT_NE(article.find(part), std::string::npos) << part;
}

TEST_F(SampleServerTest, PagePostingAnswersAreReadableByEveryOriginAndNeverCached) {
    // A page without an origin of its own, such as one loaded from a text, sends "null" here. The
    // answer's star lets such a page read it.
    const httplib::Headers fromAPage = {{"Origin", "null"}};
    const struct {
        const char* method;
        const char* path;
        const char* form;
        int status;
    } cases[] = {
        {"GET", "/6.0/ajax/isUserLoggedIn/40374?device=d", nullptr, 200},
        {"POST", "/6.0/ajax/tweet/40374", "text=fog", 200},
        {"POST", "/6.0/ajax/shout/40374", "", 400},
        {"GET", "/6.0/ajax/shouts/40374", nullptr, 200},
        {"GET", "/6.0/ajax/shouts/1", nullptr, 404},
    };
    for (const auto& c : cases) {
        // The pointer decides, not the text: nullptr sends a GET, while the empty form of the
        // third row is still a POST and gets the 400 for a missing text.
        auto answer = c.form ? client->Post(c.path, fromAPage, c.form, "application/x-www-form-urlencoded")
                             : client->Get(c.path, fromAPage);
        ASSERT_TRUE(answer) << c.path;
        EXPECT_EQ(answer->status, c.status) << c.path;
        // Checked for the refused calls as well, because a page can read an error's body only if
        // that answer carries the header too.
        EXPECT_EQ(answer->get_header_value("Access-Control-Allow-Origin"), "*") << c.path;
        EXPECT_EQ(answer->get_header_value("Cache-Control"), "no-store") << c.path;
    }
}

TEST_F(SampleServerTest, TheShoutListHoldsTheLatestShoutsOnly) {
    // The text goes into the form as it is, so callers write a blank as +: "shout+3" arrives as
    // "shout 3".
    auto postAs = [&](const char* call, const std::string& text) {
        return client->Post(("/6.0/ajax/" + std::string(call) + "/40374").c_str(), "text=" + text,
                            "application/x-www-form-urlencoded");
    };
    // Before the Twitter sign-in a shout is answered with the sign-in address and not kept.
    EXPECT_NE(postAs("shout", "early")->body.find("/oauth/authorize?oauth_token="), std::string::npos);
    EXPECT_EQ(json(get("/6.0/ajax/shouts/40374")), Json::parse(R"({"shouts":[]})"));
    // This call completes the sign-in, after which shouts are kept. Its place between the early
    // shout and the loop matters.
    ASSERT_EQ(get("/oauth/callback?oauth_token=t&oauth_verifier=v")->status, 200);
    for (int i = 1; i <= 22; ++i) EXPECT_EQ(postAs("shout", "shout+" + std::to_string(i))->status, 200);
    // A tweet is accepted but does not join the list; if it did, it would be the newest and stand
    // in front.
    ASSERT_EQ(postAs("tweet", "a+tweet")->status, 200);
    const Json shouts = json(get("/6.0/ajax/shouts/40374"))["shouts"];
    // 22 shouts are sent and 20 kept, newest first, so the list runs from 22 down to 3 and the two
    // oldest are gone.
    ASSERT_EQ(shouts.size(), 20u);
    EXPECT_EQ(shouts.front(), "shout 22");
    EXPECT_EQ(shouts.back(), "shout 3");
}

// The place is the path's last segment and is shown on the page as text: %3Cb%3E is decoded to <b>
// and written as &lt;b&gt;, so it cannot become markup. Without the segment the page says that no
// place was given.
TEST_F(SampleServerTest, TheLocationPageShowsWhereTheReaderSaysItIs) {
    const struct {
        const char* path;
        int status;
        const char* text;
    } cases[] = {
        {"/6.0/php_json/location/40374", 200, "did not say where you are"},
        {"/6.0/php_json/location/40374/53.55,9.99", 200, "You read it at 53.55,9.99."},
        {"/6.0/php_json/location/40374/%3Cb%3E", 200, "You read it at &lt;b&gt;."},
        {"/6.0/php_json/location/1", 404, "Unknown app"},
    };
    for (const auto& c : cases) {
        auto answer = get(c.path);
        ASSERT_TRUE(answer) << c.path;
        EXPECT_EQ(answer->status, c.status) << c.path;
        EXPECT_NE(answer->body.find(c.text), std::string::npos) << c.path << ": " << answer->body;
    }
}

}  // namespace
