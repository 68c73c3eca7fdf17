#pragma once
// What the push service answers to the application delegate, the bridge router and the deep-link
// openers. The application delegate has no push logic of its own: it forwards the system's calls
// here. Optional operations do nothing by default.

#include <functional>
#include <optional>
#include <string>

#include "platform/Url.h"
#include "platform/UrlRequest.h"
#include "platform/Values.h"
#include "platform/ui/Application.h"
#include "core/ZVBridgeCommandUrl.h"

namespace platform {
class WebView;
}

class NotificationDelegate {
public:
    using Json = platform::Json;
    virtual ~NotificationDelegate() = default;

    // ---- required ------------------------------------------------------------------------------
    virtual void registerForPushNotifications() = 0;
    virtual void applicationDidRegisterForRemoteNotificationsWithDeviceToken(platform::Application& app,
                                                                            const std::string& deviceToken) = 0;
    virtual void applicationDidFailToRegisterForRemoteNotificationsWithError(platform::Application& app,
                                                                            const platform::Error& error) = 0;
    // The notification found in the launch options.
    virtual void handlePushNotifcation(const Json& payload) = 0;
    virtual void applicationDidReceiveRemoteNotification(platform::Application& app, const Json& userInfo) = 0;
    virtual void applicationDidReceiveRemoteNotificationFetchCompletionHandler(
        platform::Application& app, const Json& userInfo,
        std::function<void(platform::BackgroundFetchResult)> completionHandler) = 0;

    // ---- optional ------------------------------------------------------------------------------
    virtual bool applicationOpenURLSourceApplicationAnnotation(platform::Application& /*app*/, const platform::Url& /*url*/,
                                                               const std::string& /*sourceApplication*/,
                                                               const Json& /*annotation*/) {
        return false;
    }
    virtual int remoteNotificationTypeFromNotificationPayload(const Json& /*payload*/) { return 0; }
    virtual bool processNotificationRequest(const ZVBridgeCommandUrl& /*command*/, platform::WebView* /*webView*/) {
        return false;
    }
    virtual void processDeeplinkingPushNotification(const Json& /*payload*/) {}
    virtual bool openDeeplinkedItemForUrl(const platform::Url& /*url*/, const std::string& /*sourceApplication*/) {
        return false;
    }
    virtual void openDeeplinkedItem(const std::optional<Json>& /*request*/) {}
    virtual void openArticleForDeepLinkURL(const platform::Url& /*url*/, const std::string& /*sourceApplication*/) {}
    virtual void openArticlesForDeepLinkURL(const platform::Url& /*url*/, const std::string& /*sourceApplication*/) {}
    virtual void startPollingForNotification() {}
    virtual void notifyNewNotification() {}
};
