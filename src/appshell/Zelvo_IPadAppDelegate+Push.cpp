// The application delegate has no push logic of its own: the system's push calls and the URLs
// opened with the app's scheme go to the push service unchanged.

#include "appshell/Zelvo_IPadAppDelegate.h"
#include "core/ZVAppSettingsManager.h"
#include "engagement/NotificationFactory.h"
#include "platform/Log.h"

namespace {

NotificationDelegate* service() { return NotificationFactory::shared().getNotificationService(); }

}  // namespace

void Zelvo_IPadAppDelegate::registerForPushNotifications() {
    if (NotificationDelegate* push = service()) push->registerForPushNotifications();
}

void Zelvo_IPadAppDelegate::handLaunchNotificationToPushService() {
    if (earlyOpenedURL_) {
        if (NotificationDelegate* push = service()) {
            const auto [url, source] = *earlyOpenedURL_;
            earlyOpenedURL_.reset();
            push->applicationOpenURLSourceApplicationAnnotation(platform::Application::shared(), url, source,
                                                               platform::Json());
        }
    }
    if (launchNotificationHandedOver_) return;
    const platform::Json options = launchOptions();
    const platform::Json* payload = options.is_object() ? platform::dictionaryForKey(options, "remoteNotification") : nullptr;
    if (!payload) return;
    NotificationDelegate* push = service();
    if (!push) return;
    launchNotificationHandedOver_ = true;
    push->handlePushNotifcation(*payload);
}

void Zelvo_IPadAppDelegate::didRegisterForRemoteNotificationsWithDeviceToken(platform::Application& app,
                                                                             const std::string& token) {
    if (NotificationDelegate* push = service()) push->applicationDidRegisterForRemoteNotificationsWithDeviceToken(app, token);
}

void Zelvo_IPadAppDelegate::didFailToRegisterForRemoteNotificationsWithError(platform::Application& app,
                                                                             const platform::Error& error) {
    if (NotificationDelegate* push = service()) push->applicationDidFailToRegisterForRemoteNotificationsWithError(app, error);
}

void Zelvo_IPadAppDelegate::didReceiveRemoteNotification(platform::Application& app, const platform::Json& userInfo) {
    if (NotificationDelegate* push = service()) push->applicationDidReceiveRemoteNotification(app, userInfo);
}

void Zelvo_IPadAppDelegate::didReceiveRemoteNotificationWithFetchHandler(
    platform::Application& app, const platform::Json& userInfo, std::function<void(platform::BackgroundFetchResult)> completion) {
    NotificationDelegate* push = service();
    // Without a service nothing was fetched; the system still hears an answer.
    if (!push) return completion(platform::BackgroundFetchResult::NoData);
    push->applicationDidReceiveRemoteNotificationFetchCompletionHandler(app, userInfo, std::move(completion));
}

bool Zelvo_IPadAppDelegate::openURL(platform::Application& app, const platform::Url& url,
                                    const std::string& sourceApplication) {
    if (NotificationDelegate* push = service())
        return push->applicationOpenURLSourceApplicationAnnotation(app, url, sourceApplication, platform::Json());
    const auto settings = ZVAppSettingsManager::sharedInstance().appSettingsDict();
    if (!isAppLaunched() && (!settings || !settings->is_object() || settings->empty())) {
        // Before the app settings are read nobody knows yet whether push (and so deep links) is on.
        earlyOpenedURL_ = std::make_pair(url, sourceApplication);
        return true;
    }
    ZVLog("[APP_STATE] the opened URL is not taken: push notifications are off");
    return false;
}
