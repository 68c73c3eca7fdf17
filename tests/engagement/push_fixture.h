#pragma once
// A clean process for the push tests: a throwaway home (keychain file, cache, defaults), the app
// settings with push notifications and the notification store on, the in-app banner switched on,
// a window, and the sample server as the push server (both its start-up base and the base in
// force). The application's push calls reach the application delegate through a delegate that
// forwards only them (the lifecycle calls of a test stay free of the launch's work).

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "SampleServer.h"
#include "appshell/ZVMainWindow.h"
#include "appshell/Zelvo_IPadAppDelegate.h"
#include "core/ZVAppSettingsManager.h"
#include "core/ZVConstants.h"
#include "core/ZVUtilities.h"
#include "engagement/NotificationFactory.h"
#include "engagement/ZLNotificationDataManager.h"
#include "platform/Bundle.h"
#include "platform/FileUtil.h"
#include "platform/Keychain.h"
#include "platform/Log.h"
#include "platform/MainLoop.h"
#include "platform/Paths.h"
#include "platform/ui/PushTransport.h"
#include "platform/Reachability.h"
#include "platform/UserDefaults.h"
#include "platform/ui/Application.h"
#include "support/ServedReaderFixture.h"

namespace pushtest {

using platform::Json;

class ForwardingDelegate : public platform::ApplicationDelegate {
public:
    static Zelvo_IPadAppDelegate& shell() { return Zelvo_IPadAppDelegate::sharedInstance(); }
    void didRegisterForRemoteNotificationsWithDeviceToken(platform::Application& app, const std::string& token) override {
        shell().didRegisterForRemoteNotificationsWithDeviceToken(app, token);
    }
    void didFailToRegisterForRemoteNotificationsWithError(platform::Application& app, const platform::Error& error) override {
        shell().didFailToRegisterForRemoteNotificationsWithError(app, error);
    }
    void didReceiveRemoteNotification(platform::Application& app, const Json& userInfo) override {
        states.push_back(app.applicationState());
        shell().didReceiveRemoteNotification(app, userInfo);
    }
    void didReceiveRemoteNotificationWithFetchHandler(platform::Application& app, const Json& userInfo,
                                                      std::function<void(platform::BackgroundFetchResult)> completion) override {
        states.push_back(app.applicationState());
        shell().didReceiveRemoteNotificationWithFetchHandler(app, userInfo, std::move(completion));
    }
    // The application's state each time a notification reached it.
    std::vector<platform::ApplicationState> states;
};

// App settings with push on and the store required; `extra` is merged over them.
inline Json pushSettings(const Json& extra = Json::object()) {
    Json settings = {{"isPushNotificationEnabled", "true"}, {"NotificationStoreRequired", "true"}};
    for (auto it = extra.begin(); it != extra.end(); ++it) settings[it.key()] = it.value();
    return settings;
}

class PushTest : public zvtest::ServedReaderTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(ServedReaderTest::SetUp());
        platform::Bundle::main().setInfoValue("ZVBasePNSURL", server->pnsURL());
        platform::Bundle::main().setInfoValue("EnableInAppNotificationForAPN", true);
        // The reload drops the bases in force: they point at the server again.
        ZVBuildSetting::reloadAll();
        zvtest::useSampleServerBases(*server);
        setSettings(pushSettings());
        forwarding = std::make_shared<ForwardingDelegate>();
        app().setDelegate(forwarding);
        window = std::make_shared<ZVMainWindow>(platform::Rect(0, 0, 768, 1024));
        shell().setWindow(window);
        shell().setIsReachable(true);
        platform::Reachability::setForcedStatus(platform::ReachableViaWiFiNetwork);
    }

    void TearDown() override {
        platform::Reachability::setForcedStatus(std::nullopt);
        shell().setWindow(nullptr);
        ServedReaderTest::TearDown();
        ZVBuildSetting::reloadAll();
    }

    static platform::Application& app() { return platform::Application::shared(); }
    static Zelvo_IPadAppDelegate& shell() { return Zelvo_IPadAppDelegate::sharedInstance(); }
    static platform::PushTransport& transport() { return platform::PushTransport::shared(); }
    static void setSettings(const Json& settings) { ZVAppSettingsManager::sharedInstance().setAppSettingsDict(settings); }
    static NotificationDelegate* service() { return NotificationFactory::shared().getNotificationService(); }

    // The store file's object, or null when there is none.
    static Json storeFile() { return ZLNotificationDataManager::readStoredNotificationsFromFile().value_or(Json()); }
    static size_t storedCount() {
        const Json file = storeFile();
        return file.is_object() && file.contains(kNotifArrayKey) ? file[kNotifArrayKey].size() : 0;
    }

    // Waits (turning the loop) until the condition holds; false after `seconds`.
    bool waitFor(const std::function<bool()>& condition, double seconds = 10) { return loop->runUntil(condition, seconds); }

    std::shared_ptr<ForwardingDelegate> forwarding;
    std::shared_ptr<ZVMainWindow> window;
    platform::LogCapture log;
};

}  // namespace pushtest
