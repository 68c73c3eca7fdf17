#pragma once
// The application delegate against the local platform server with a fresh content model and
// launch flags: helpers to set the app settings, the home page URL and a previous cache, and to
// read what the server was asked and what the cache holds.

#include "networking/facade/NetFixture.h"

#include "core/ZVDataSourceManager.h"
#include "networking/ZVCategoryDownloader.h"

namespace contenttest {

using platform::Json;
using zvtest::samplePublication;

class ContentTest : public nettest::NetTest {
protected:
    void SetUp() override {
        NetTest::SetUp();
        ZVCategoryDownloaderCalls calls;
        calls.removeProgresViewFromToolBarForFalse = [] {};
        calls.generateArticleIndexing = [this] { ++indexings; };
        ZVCategoryDownloaderCalls::install(calls);
        app().setRequestType(std::make_shared<RequestType>());
        setHome("categories/" + netId());
        setSettings(Json::object());
        server->clearRequests();
    }

    void TearDown() override {
        facade().cleanUpTemplateAttribute();
        if (auto* articles = facade().mArticlesDownloadQueue()) articles->waitUntilAllOperationsAreFinished();
        loop->drain();
        NetTest::TearDown();
    }

    Zelvo_IPadAppDelegate& app() { return ZVUtilities::getAppDelegate(); }
    ZVDataSourceManager& model() { return ZVDataSourceManager::sharedInstance(); }
    static void setSettings(const Json& settings) { ZVAppSettingsManager::sharedInstance().setAppSettingsDict(settings); }
    // The home page URL below the server's domain base.
    void setHome(const std::string& below) { app().setHomePageURLString(server->domainURL() + below); }

    // The content requests the server received ("jsonObject/…" or "skeleton/…" with the query).
    std::vector<std::string> contentRequests() const {
        std::vector<std::string> found;
        const std::string prefix = "/6.0/getjson/";
        for (const auto& record : server->requests()) {
            if (record.path.rfind(prefix, 0) != 0) continue;
            const std::string rest = record.path.substr(prefix.size());
            if (rest.rfind("jsonObject", 0) != 0 && rest.rfind("skeleton", 0) != 0) continue;
            found.push_back(rest + (record.query.empty() ? "" : "?" + record.query));
        }
        return found;
    }

    std::optional<Json> cached(const std::string& key) const {
        const auto text = ZVCache::sharedCache().stringForPath(key, 0);
        return text ? platform::parseJson(*text) : std::nullopt;
    }

    // A previous good cache and model: one root category "9" with one article.
    Json seedPreviousContent() {
        const Json content = Json::array({Json{{"cid", 9}, {"category_title", "Old"}, {"9", Json::array({Json{{"item_id", "a"}}})}}});
        const Json skeleton = Json::array({Json{{"cid", 9}, {"category_title", "Old"}}});
        app().writeJsonOfDataSource(content, kJsonStoredPath);
        app().writeJsonOfDataSource(skeleton, kSkeletonStoredPath);
        model().setDataSource(content);
        model().setJsonSkeleton(skeleton);
        return content;
    }

    bool contentFlag() const { return ZVUtilities::getAppDelegate().requestType()->contentJsonReady == 1; }
    bool categoryFlag() const { return ZVUtilities::getAppDelegate().requestType()->categoryDataReady == 1; }

    int indexings = 0;
};

}  // namespace contenttest
