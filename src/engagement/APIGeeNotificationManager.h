#pragma once
// The push service that also registers the device token with a hosted mobile backend, for the
// notifier the app settings name ("pushNotificationSettings"."apigee": "orgName", "appName",
// "notifierName", "apiUrl").
//
// The backend's client here records what it is asked (the organisation, application, base and the
// notifier of each registration) in the log and sends nothing: the reader has no account with such
// a service. The token itself never reaches the log.

#include <memory>
#include <string>

#include "engagement/ZLNotificationManager.h"

// A client of the hosted backend.
class HostedBackendClient {
public:
    HostedBackendClient(std::string orgName, std::string appName, std::string baseURL);
    void setLogging(bool on) { logging_ = on; }
    // Registers the token (bytes) for the notifier; answers whether it was accepted.
    bool setDevicePushToken(const std::string& token, const std::string& notifier);

    const std::string& orgName() const { return orgName_; }
    const std::string& appName() const { return appName_; }
    const std::string& baseURL() const { return baseURL_; }
    int registrations() const { return registrations_; }

private:
    std::string orgName_, appName_, baseURL_;
    bool logging_ = false;
    int registrations_ = 0;
};

class APIGeeNotificationManager : public ZLNotificationManager {
public:
    void registerForPushNotifications() override;
    void applicationDidRegisterForRemoteNotificationsWithDeviceToken(platform::Application& app,
                                                                    const std::string& deviceToken) override;
    void handlePushNotifcation(const Json& payload) override;

    std::string orgName, appName, notifier, baseURL;

    // The process-wide data client, replaced at every registration.
    static std::shared_ptr<HostedBackendClient> dataClient();
    static void resetDataClient();
};
