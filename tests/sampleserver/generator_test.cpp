// Generated publications as the reader meets them over HTTP: the tree, the article lists, the
// cache status, the templates and the pictures agree with each other, and the made items keep
// every field of the design's own.

#include <gtest/gtest.h>
#include <httplib.h>

#include <set>

#include "Publication.h"
#include "PublicationGenerator.h"
#include "SampleServer.h"
#include "ServerOptions.h"

using namespace sampleserver;
using platform::Json;
using platform::parseJson;
using platform::textForKey;
using platform::textOf;

namespace {

// The sample publication, read once: the design of every generated one here.
const Publication& design() {
    // A function-local static is built on the first call, so the folder is read once and not
    // before a test needs it. A failed load becomes an empty Publication without a message, since
    // no error text is asked for here.
    static const Publication loaded = Publication::load(defaultPublicationDir()).value_or(Publication{});
    return loaded;
}

// Body of the POST calls made by body() below; its GET branch sends none.
const std::string kGeneratorContext = R"({"context":{},"device_id":"0123456789abcdef0123456789abcdef"})";

// gtest builds a new fixture object per test, so a test gets its own generated publication, server
// and client, and nothing one test does to a server reaches the next.
class GeneratedPublicationServed : public ::testing::Test {
protected:
    // The two sizes differ on purpose of the checks: a mix-up of categories and articles shows at
    // once as 4 against 6.
    static constexpr int kCategories = 4;
    static constexpr int kArticles = 6;

    void SetUp() override {
        server = std::make_unique<SampleServer>(PublicationGenerator(design()).generate(kCategories, kArticles));
        server->setLogRequests(false);
        std::string error;
        // Port 0 lets the system pick a free port. The client has to be built after this line,
        // because server->port() is what it connects to. A failed ASSERT in SetUp makes gtest skip
        // the test body.
        ASSERT_TRUE(server->start(0, &error)) << error;
        client = std::make_unique<httplib::Client>("127.0.0.1", server->port());
        client->set_read_timeout(5, 0);
    }

    // The answer's body (placeholders already filled by the server); fails the test unless 200.
    std::string body(const std::string& method, const std::string& path) {
        // A method other than "GET" is sent as a POST with the context above.
        auto answer = method == "GET" ? client->Get(path.c_str())
                                      : client->Post(path.c_str(), kGeneratorContext, "application/json");
        if (!answer) {
            // ADD_FAILURE and a return stand in for ASSERT, which needs a function that returns
            // void. The empty text lets the caller go on to its own checks.
            ADD_FAILURE() << method << " " << path << ": no answer";
            return "";
        }
        // EXPECT records a wrong status but still hands back the body, so callers that ignore the
        // result use this method as a plain "is it served" check.
        EXPECT_EQ(answer->status, 200) << method << " " << path;
        return answer->body;
    }
    // Asks by POST. Text that is no JSON fails the test and comes back as a null value, so the
    // size and type checks of the caller fail too instead of working on old data.
    Json json(const std::string& path) {
        auto parsed = parseJson(body("POST", path));
        EXPECT_TRUE(parsed) << path;
        return parsed.value_or(Json());
    }
    // "http://127.0.0.1:PORT/6.0/…" -> "/6.0/…"
    std::string pathOf(const std::string& url) {
        EXPECT_EQ(url.rfind(server->rootURL(), 0), 0u) << url;
        return url.substr(server->rootURL().size());
    }

    // Members are destroyed in reverse order, so the client goes before the server it talks to.
    std::unique_ptr<SampleServer> server;
    std::unique_ptr<httplib::Client> client;
};

// Walks from the tree to the lists and gathers the names of templates and pictures on the way;
// these are fetched at the end, once per distinct name.
TEST_F(GeneratedPublicationServed, TreeListsStatusTemplatesAndPicturesAgree) {
    Json skeleton = json("/6.0/getjson/skeleton/40374");
    ASSERT_TRUE(skeleton.is_array());
    ASSERT_EQ(skeleton.size(), static_cast<size_t>(kCategories));

    Json status = json("/6.0/cache/cacheStatus/40374");
    std::map<std::string, std::string> tab5;  // category id -> stamp
    for (const Json& entry : status["cache"]) {
        if (textForKey(entry, "tab") != "5") continue;
        // emplace leaves an existing key alone and returns false in second, so a repeated category
        // is reported rather than overwritten.
        EXPECT_TRUE(tab5.emplace(textForKey(entry, "category_id"), textForKey(entry, "updated_datetime")).second)
            << "two tab-5 entries for " << entry.dump();
    }
    // Four distinct ids here, together with the lookup of each tree id further down, make the
    // entries and the categories match one to one.
    EXPECT_EQ(tab5.size(), static_cast<size_t>(kCategories));
    // The design's own tabs 0-4 and home page are kept.
    for (const char* tab : {"0", "2", "3", "4"}) EXPECT_EQ(server->publication().statusStampOfTab(tab),
                                                           design().statusStampOfTab(tab)) << tab;
    EXPECT_EQ(pathOf(textForKey(status, "home")), "/6.0/categories/40374?tmpl=home.html&preloadImages=true");
    // The result is dropped: body() itself fails the test unless the home page answers 200.
    body("POST", pathOf(textForKey(status, "home")));

    // The sets outlive the category loop, so an item id repeated in another category is caught as
    // well.
    std::set<std::string> itemIds, pictures, listTemplates, pageTemplates;
    for (const Json& category : skeleton) {
        // The id as text serves as path segment, as key into tab5 and as the value each article's
        // category_id must equal.
        const std::string cid = textOf(category["cid"]);
        EXPECT_TRUE(category["subcats"].empty()) << cid;
        pictures.insert(textForKey(category, "category_image_url"));
        listTemplates.insert(textForKey(category, "articles_tmpl"));

        Json list = json("/6.0/getjson/articles/40374/" + cid);
        // ASSERT, because list[0] is read right below.
        ASSERT_EQ(list.size(), static_cast<size_t>(kArticles)) << cid;
        EXPECT_EQ(list[0]["total_records"], kArticles);
        // Checked before tab5[cid] is read, since operator[] on a map would add an empty stamp for
        // an unknown id.
        ASSERT_TRUE(tab5.count(cid)) << "no tab-5 entry for " << cid;
        // The list runs from newest to oldest, so its first article carries the category's stamp.
        EXPECT_EQ(tab5[cid], textForKey(list[0], "item_addDateTime")) << "stamp of " << cid;
        for (size_t i = 0; i < list.size(); ++i) {
            const Json& item = list[i];
            EXPECT_EQ(textForKey(item, "category_id"), cid);
            EXPECT_TRUE(itemIds.insert(textForKey(item, "item_id")).second) << "repeated id " << item["item_id"];
            if (i > 0) {
                // The stamps are compared as text, and strictly: two neighbours with the same
                // stamp fail.
                EXPECT_GT(textForKey(list[i - 1], "item_addDateTime"), textForKey(item, "item_addDateTime"));
            }
            pictures.insert(textForKey(item, "image_url"));
            for (const Json& detail : item["img_det"]) pictures.insert(textForKey(detail, "link"));
            pageTemplates.insert(textForKey(item, "article_tmpl"));
        }
        // The whole category as the content call gives it.
        Json content = json("/6.0/getjson/jsonObject/40374/" + cid);
        EXPECT_EQ(content["json"][cid].size(), static_cast<size_t>(kArticles)) << cid;
    }

    // Every template the content names is served, and so are the kinds the design has.
    for (const std::string& name : listTemplates) body("POST", "/6.0/articles/40374/0/" + name);
    for (const std::string& name : pageTemplates) body("POST", "/6.0/article/40374/0/" + name);
    Json all = json("/6.0/getjson/getAllActiveTmpl/40374");
    for (const char* kind : {"categories", "articles", "article"})
        EXPECT_EQ(all["templates"][kind].size(), design().templatesOf(kind, false)->size()) << kind;
    // Resources are compared byte for byte with the design, while the templates above are compared
    // by number per kind.
    for (const auto& [path, bytes] : design().resources)
        EXPECT_EQ(body("GET", "/resources_6.0.x/40374/" + path), bytes) << path;

    // Pictures are the design's images, reused by name, and all of them are served.
    EXPECT_GT(pictures.size(), 1u);
    for (const std::string& url : pictures) {
        ASSERT_FALSE(url.empty());
        // pathOf also checks that the picture's address lies on this server before it is fetched.
        EXPECT_FALSE(body("GET", pathOf(url)).empty()) << url;
    }
}

// Works on the generated data directly, without a server, so the placeholder is still in the
// addresses compared here.
TEST(PublicationGenerator, MadeItemsKeepEveryFieldOfTheDesign) {
    Publication made = PublicationGenerator(design()).generate(3, 50);
    // The first article of the first category in key order stands for the design's field set; at()
    // throws if that category is empty.
    const Json& pattern = design().articles.begin()->second.at(0);
    for (auto& [cid, list] : made.articles)
        for (const Json& item : list) {
            // total_records is exempt: it belongs to a served list, where it tells the length of
            // the whole list, and not to the made item.
            for (auto& [key, value] : pattern.items())
                if (key != "total_records") {
                    EXPECT_TRUE(item.contains(key)) << key << " missing in " << cid;
                }
            // The photo viewer call and the image details show the item's own picture.
            const std::string picture = textForKey(item, "image_url");
            EXPECT_NE(textForKey(item, "photoviewer").find(picture), std::string::npos) << item.dump();
            EXPECT_EQ(textForKey(item["img_det"][0], "link"), picture);
            // The slash ties the id to the start of a path segment: id 12 is not found in "/312".
            EXPECT_NE(textForKey(item, "link").find("/" + textForKey(item, "item_id")), std::string::npos);
        }
    for (auto& [key, value] : design().categories[0].items())
        EXPECT_TRUE(made.categories[0].contains(key)) << key;
    // Design parts travel unchanged.
    EXPECT_EQ(made.tabletSettings, design().tabletSettings);
    EXPECT_EQ(made.messages, design().messages);
    EXPECT_EQ(made.images, design().images);
    EXPECT_EQ(made.header, design().header);
}

TEST(PublicationGenerator, AGivenServerRootReplacesThePlaceholderInTheContent) {
    PublicationGenerator generator(design());
    // The root has to be set before generate(), which writes the addresses into the content.
    generator.setServerRoot("http://127.0.0.1:4711");
    Publication made = generator.generate(2, 30);
    // Searching the dumped text covers the fields of the whole content at once, however deep they
    // lie.
    std::string content = made.contentObject().dump();
    EXPECT_EQ(content.find(kServerPlaceholder), std::string::npos);
    EXPECT_EQ(textForKey(made.categories[1], "category_image_url").rfind("http://127.0.0.1:4711/6.0/apps/40374/images/", 0),
              0u);
    // at() throws on an absent key or index, so this also needs 1002 to be one of the two made ids
    // and to hold at least eight articles.
    const Json& item = made.articles.at("1002").at(7);
    // Here the address sits inside a longer text behind "##", which shows that replacement is not
    // limited to fields that are an address as a whole.
    EXPECT_NE(textForKey(item, "photoviewer").find("##http://127.0.0.1:4711/6.0/apps/40374/images/"), std::string::npos);
    // Without one, the server fills the placeholder as it answers.
    EXPECT_NE(PublicationGenerator(design()).generate(1, 1).contentObject().dump().find(kServerPlaceholder),
              std::string::npos);
}

TEST(PublicationGenerator, EmptySizesGiveAnEmptyTreeWithTheDesignsStatusTabs) {
    // No categories, a negative count, and categories without articles. The first two give 0
    // categories, as max(-2, 0) is 0; the third gives 3.
    for (auto [categories, articles] : {std::pair{0, 5}, std::pair{-2, 3}, std::pair{3, 0}}) {
        Publication made = PublicationGenerator(design()).generate(categories, articles);
        EXPECT_EQ(made.categories.size(), static_cast<size_t>(std::max(categories, 0)));
        Json status = *parseJson(made.cacheStatus);
        size_t tab5 = 0;
        for (const Json& entry : status["cache"]) {
            if (textForKey(entry, "tab") != "5") continue;
            ++tab5;
            // A category without articles carries the tree's stamp.
            EXPECT_EQ(textForKey(entry, "updated_datetime"), design().statusStampOfTab("0"));
        }
        // For {3, 0} three entries are counted; for the other two pairs the count stays 0 and the
        // stamp check above does not run.
        EXPECT_EQ(tab5, made.categories.size());
        EXPECT_EQ(made.statusStampOfTab("4"), design().statusStampOfTab("4"));
    }
}

}  // namespace

TEST(PublicationSettings, ThePageAnimationIsSetForBothDeviceKinds) {
    sampleserver::Publication p;
    // The tablet text already has one of the two keys and the phone text has neither, so both
    // replacing and adding are covered. The number 3 is stored as the text "3".
    p.tabletSettings = R"({"netId": "1", "Category_AnimationType": "2"})";
    p.phoneSettings = R"({"netId": "1"})";
    ASSERT_TRUE(p.setPageAnimationType(3));
    for (const std::string& text : {p.tabletSettings, p.phoneSettings}) {
        const auto settings = platform::parseJson(text);
        ASSERT_TRUE(settings);
        EXPECT_EQ((*settings)["Category_AnimationType"], "3");
        EXPECT_EQ((*settings)["Articles_AnimationType"], "3");
        EXPECT_EQ((*settings)["netId"], "1");
    }
    // An array is valid JSON but cannot hold the keys, so the call reports failure.
    p.phoneSettings = "[]";
    EXPECT_FALSE(p.setPageAnimationType(3));
}
