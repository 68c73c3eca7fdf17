// zelvo-reader: parses the command line, picks the home folder, loads the app bundle and runs.
#include <cstdio>
#include <string>
#include <vector>

#include "Options.h"
#include "appshell/Zelvo_IPadAppDelegate.h"
#include "core/ZVAppSettingsManager.h"
#include "core/ZVCache.h"
#include "core/ZVConstants.h"
#include "core/ZVDataSourceManager.h"
#include "core/ZVUtilities.h"
#include "networking/ZVAppDelegateCalls.h"
#include "networking/ZVDataSource.h"
#include "platform/Bundle.h"
#include "platform/Paths.h"
#include "platform/UserDefaults.h"
#include "platform/ui/Application.h"

namespace {

// The build identity: what this run will talk to and as what.
void printIdentity(const app::Options& options, const platform::Bundle& bundle) {
    std::string netId = options.netId.value_or(bundle.netId());
    std::string server = options.server.value_or(bundle.infoText("ZVDomainURL"));
    std::printf("zelvo-reader %s\n", ZV_VERSION);
    std::printf("app: %s (%s)\n", bundle.displayName().c_str(), bundle.bundleIdentifier().c_str());
    std::printf("version: %s (%s)\n", bundle.shortVersionString().c_str(), bundle.bundleVersion().c_str());
    std::printf("network id: %s%s\n", netId.c_str(), options.netId ? " (from --net-id)" : "");
    std::printf("device: %s\n", app::deviceKindName(options.device).c_str());
    std::printf("server: %s%s\n", server.c_str(), options.server ? " (from --server)" : "");
    std::printf("home: %s\n", platform::Paths::homeRoot().c_str());
}

// --server: the content server base in place of the bundle's. When it is the platform's usual
// "<root>/6.0/", the resources and push bases move to the same root.
void applyServer(const app::Options& options) {
    if (!options.server) return;
    const std::string& base = *options.server;
    ZVDomainURL = base;
    const std::string version = "/6.0/";
    if (base.size() > version.size() && base.compare(base.size() - version.size(), version.size(), version) == 0) {
        const std::string root = base.substr(0, base.size() - version.size());
        ZVBaseResourceURL = root + "/resources_6.0.x";
        ZVBasePNSURL = root + "/pns/";
    }
}

// The launch requests of a headless run: app settings (with the message table), then the cache
// status; prints what was stored.
int fetchLaunchData() {
    auto& delegate = ZVUtilities::getAppDelegate();
    delegate.setIsReachable(true);
    delegate.setAppLaunchData(std::make_shared<AppLaunchData>());
    ZVAppDelegateCalls calls;
    calls.displayNetWorkErrorOnCleanRefresh = [] {
        std::fprintf(stderr, "zelvo-reader: network error: the server gave no usable answer\n");
    };
    calls.showLoginPage = [](const std::string& url) {
        std::printf("sign-in required: %s\n", url.c_str());
    };
    ZVAppDelegateCalls::install(calls);

    auto& facade = ZVDataSource::sharedInstance();
    auto& cache = ZVCache::sharedCache();
    std::printf("\n");
    facade.requestAppSettings();
    const auto settings = ZVAppSettingsManager::sharedInstance().appSettingsDict();
    const std::string settingsURL = ZVDomainURL.value() + "settings/getSettings/" + ZVUtilities::getNetId().value_or("") +
                                    (ZVUtilities::isIpadApp() ? "/tablet" : "/smartphone");
    const auto settingsPath = cache.cachePathForURL(settingsURL, ZVCacheDirectoryAppSettings);
    const auto settingsText = cache.stringForPath(settingsURL, ZVCacheDirectoryAppSettings);
    if (settings && settingsText) {
        std::printf("app settings: %zu keys, app name \"%s\"\n", settings->size(),
                    platform::textForKey(*settings, "appName").c_str());
        std::printf("  stored: %s (%zu bytes)\n", settingsPath.value_or("?").c_str(), settingsText->size());
    } else {
        std::printf("app settings: none\n");
    }
    const auto labels = facade.getMessagesDict();
    std::printf("message table: %zu labels\n", labels && labels->is_object() ? labels->size() : size_t{0});

    const bool statusReceived = facade.requestCacheStatus();
    // Offline the reader goes on with the status it stored last time.
    if (!statusReceived && facade.cacheStatusAvailableOffline()) facade.requestOfflineCacheStatus();
    const auto latest = cache.getLatestStatusInfo();
    if (latest && latest->contains("cache") && (*latest)["cache"].is_array()) {
        std::printf("cache status: %s, %zu entries\n", statusReceived ? "received" : "stored copy", (*latest)["cache"].size());
        for (const auto& entry : (*latest)["cache"]) {
            const std::string tab = platform::textForKey(entry, "tab");
            if (tab == "5") continue;
            std::printf("  tab %s: %s\n", tab.c_str(), platform::textForKey(entry, "updated_datetime").c_str());
        }
        size_t categories = 0;
        for (const auto& entry : (*latest)["cache"]) categories += platform::textForKey(entry, "tab") == "5";
        std::printf("  categories stamped: %zu\n", categories);
        std::printf("  stored: %s/new_timeStamp\n", cache.getTimeStampFolder().c_str());
        std::printf("home page: %s\n", delegate.homePageURLString().c_str());
    } else {
        std::printf("cache status: none\n");
    }
    // An unreachable server is a state the reader runs in (it uses what it stored), not a failure
    // of the program: the run says so and ends normally.
    if (settings && statusReceived) std::printf("launch data: complete\n");
    else if (settings && latest) std::printf("launch data: the stored copies (the server gave no usable answer)\n");
    else std::printf("launch data: incomplete (see the log above)\n");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> arguments(argv + 1, argv + argc);
    app::ParsedOptions parsed = app::parseOptions(arguments);
    if (!parsed.options) {
        std::fprintf(stderr, "zelvo-reader: %s (see --help)\n", parsed.error.c_str());
        return 2;
    }
    const app::Options& options = *parsed.options;
    if (options.help) {
        std::fputs(app::usageText().c_str(), stdout);
        return 0;
    }
    if (options.version) {
        std::printf("zelvo-reader %s\n", ZV_VERSION);
        return 0;
    }
    if (!options.home.empty()) platform::Paths::setHomeRoot(options.home);
    if (platform::Paths::homeDirectory().empty()) {
        std::fprintf(stderr, "zelvo-reader: cannot use the home folder %s\n", platform::Paths::homeRoot().c_str());
        return 1;
    }

    const platform::Bundle& bundle = platform::Bundle::main();
    if (bundle.infoDictionaryError()) {
        std::fprintf(stderr, "zelvo-reader: the app bundle at %s is unusable: %s\n", bundle.bundlePath().c_str(),
                     bundle.infoDictionaryError()->localizedDescription().c_str());
        return 1;
    }
    printIdentity(options, bundle);
    if (!options.headless) {
        std::fprintf(stderr, "zelvo-reader: this build has no window yet; run with --headless\n");
        return 1;
    }
    platform::Application::shared().setDeviceKind(options.device == app::DeviceKind::Phone ? platform::DeviceKind::Phone
                                                                                          : platform::DeviceKind::Tablet);
    applyServer(options);
    return fetchLaunchData();
}
