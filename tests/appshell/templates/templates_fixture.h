#pragma once
// The delegate's template acquisition in a clean process: a manual main loop, a throwaway home,
// fresh defaults, settings, content model, cache, facade and delegate, the launch flags zeroed,
// and (on request) the local platform server serving the sample publication with the server
// bases pointed at it.

#include <gtest/gtest.h>

#include "support/ProcessState.h"
#include "support/SamplePublication.h"

#include "SampleServer.h"
#include "appshell/Zelvo_IPadAppDelegate.h"
#include "core/ZVAppSettingsManager.h"
#include "core/ZVCache.h"
#include "core/ZVConstants.h"
#include "core/ZVDataSourceManager.h"
#include "core/ZVUtilities.h"
#include "networking/ZVAllTemplateDownloader.h"
#include "networking/ZVAppDelegateCalls.h"
#include "networking/ZVDataSource.h"
#include "platform/Bundle.h"
#include "platform/FileUtil.h"
#include "platform/Log.h"
#include "platform/MainLoop.h"
#include "platform/NotificationCenter.h"
#include "platform/Paths.h"
#include "platform/Reachability.h"
#include "platform/UserDefaults.h"
#include "platform/ui/Application.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

class TemplatesTest : public ::testing::Test {
protected:
    using Json = platform::Json;

    void SetUp() override {
        zvtest::resetProcessState(loop, home);
        platform::Application::shared().setDeviceKind(platform::DeviceKind::Tablet);
        auto& app = this->app();
        app.setRequestType(std::make_shared<RequestType>());
        app.setNeedToGetAllTemplate(true);
        app.setIsReachable(true);
    }

    void TearDown() override {
        finishDownloads();
        ZVDataSource::resetSharedInstanceForTesting();
        loop->drain();
        if (server) server->stop();
        ZVDomainURL.restoreBuildValue();
        ZVBasePNSURL.restoreBuildValue();
        ZVBaseResourceURL.restoreBuildValue();
        platform::Bundle::setMainBundlePath("");
        zvtest::releaseProcessState();
    }

    static Zelvo_IPadAppDelegate& app() { return ZVUtilities::getAppDelegate(); }
    static ZVCache& cache() { return ZVCache::sharedCache(); }
    static ZVDataSourceManager& model() { return ZVDataSourceManager::sharedInstance(); }
    static const sampleserver::Publication& publication() { return zvtest::samplePublication(); }
    static std::string net() { return publication().netId; }

    static void setSettings(const Json& settings) { ZVAppSettingsManager::sharedInstance().setAppSettingsDict(settings); }
    // Templates by kind chain (names list, then one request per name).
    static Json perKindSettings() {
        return Json{{"includeTemplateTypes", {"categories", "articles", "article"}}, {"enableGetAllActiveTemplates", "false"}};
    }
    // The sample publication's own settings: all templates with one request.
    static Json sampleSettings() { return platform::parseJson(publication().tabletSettings).value_or(Json::object()); }

    void startServer() { ASSERT_NO_FATAL_FAILURE(zvtest::startSampleServer(server, publication())); }

    // A publication text as the server hands it out (its server placeholder filled).
    std::string served(std::string text) const {
        const std::string placeholder = sampleserver::kServerPlaceholder;
        for (size_t at = text.find(placeholder); at != std::string::npos; at = text.find(placeholder, at))
            text.replace(at, placeholder.size(), server->rootURL());
        return text;
    }

    // Turns the main loop until every queued download has ended and what it posted has run.
    void finishDownloads() {
        auto done = [] {
            auto& facade = ZVDataSource::sharedInstance();
            auto* json = facade.mJsonDownloaderQueue();
            return (!json || json->operationCount() == 0) && facade.mQueue().operationCount() == 0;
        };
        for (int slice = 0; slice < 300 && !done(); ++slice) loop->runUntil(done, 0.1);
        EXPECT_TRUE(done()) << "downloads still running";
        loop->drain();
    }

    // Paths the server was asked for that concern templates, in order.
    std::vector<std::string> templateRequests() const {
        std::vector<std::string> paths;
        if (!server) return paths;
        for (const auto& record : server->requests()) {
            const std::string& path = record.path;
            const bool isTemplate = path.find("getTmplNames") != std::string::npos ||
                                    path.find("getAllActiveTmpl") != std::string::npos ||
                                    path.find("/categories/") != std::string::npos ||
                                    path.find("/articles/") != std::string::npos ||
                                    path.find("/article/") != std::string::npos ||
                                    path.find("/toolbar/") != std::string::npos;
            if (isTemplate) paths.push_back(path + (record.query.empty() ? "" : "?" + record.query));
        }
        return paths;
    }

    // The template text stored under `name` in the store's list of `kindKey`.
    static std::optional<std::string> stored(const std::string& kindKey, const std::string& name) {
        const Json store = model().templateDictionary();
        const Json* list = platform::arrayForKey(store, kindKey);
        if (!list) return std::nullopt;
        for (const auto& entry : *list)
            if (const Json* text = platform::objectForKey(entry, name); text && text->is_string()) return text->get<std::string>();
        return std::nullopt;
    }
    static size_t storedCount(const std::string& kindKey) {
        const Json store = model().templateDictionary();
        const Json* list = platform::arrayForKey(store, kindKey);
        return list ? list->size() : 0;
    }
    static std::optional<Json> cachedNames(const std::string& file) {
        const auto folder = cache().cachePathForType(ZVCacheDirectoryTemplates);
        return platform::Bundle::propertyListWithContentsOfFile(*folder + "/" + file);
    }

    // Writes a later launch's cache: names lists and template files.
    static void cacheTemplate(int type, const std::string& name, const std::string& html) {
        ASSERT_TRUE(cache().storeTemplateOfType(type, name, html));
    }
    static void laterLaunch() { ZVUtilities::setFirstLaunchOfApp(true); }

    std::shared_ptr<platform::ManualMainLoop> loop;
    std::unique_ptr<platform::TemporaryHome> home;
    std::unique_ptr<sampleserver::SampleServer> server;
};
