/*
 * Connects push registration to the hosted backend's client and shows incoming pushes as alerts.
 * Registration reads the settings, keeps the notifier name in this object and puts a new client in
 * the process-wide slot; the device token arrives later and is handed to that client with the kept
 * notifier. Registration therefore has to come before the token. Both steps also pass through the
 * base service, whether or not a client exists.
 */
#include "engagement/APIGeeNotificationManager.h"

#include "core/ZVAppSettingsManager.h"
#include "platform/Log.h"
#include "platform/ui/PushTransport.h"
#include "platform/SharedInstances.h"
#include "platform/ui/AlertView.h"

using platform::Json;

namespace {

// Returns a reference so that registration and reset can change the slot itself. It is null until
// a registration finds the "apigee" settings, and again after a reset.
std::shared_ptr<HostedBackendClient>& client() {
    static std::shared_ptr<HostedBackendClient> shared;
    return shared;
}

}  // namespace

// ---- the hosted backend's client -------------------------------------------------------------------

HostedBackendClient::HostedBackendClient(std::string orgName, std::string appName, std::string baseURL)
    : orgName_(std::move(orgName)), appName_(std::move(appName)), baseURL_(std::move(baseURL)) {}

// A refusal for an empty token or notifier leaves the registration count as it was, and it is
// logged just when logging is on.
bool HostedBackendClient::setDevicePushToken(const std::string& token, const std::string& notifier) {
    if (token.empty() || notifier.empty()) {
        if (logging_) ZVLog("[APN_STATE] hosted backend: registration refused (no token or no notifier)");
        return false;
    }
    // Counted before the logging check, so the count is right for a silent client too.
    ++registrations_;
    // Nothing leaves the machine: the reader has no account with the backend.
    if (logging_)
        ZVLog("[APN_STATE] hosted backend: device registered for notifier \"%s\" of %s/%s at %s (not sent)",
              notifier.c_str(), orgName_.c_str(), appName_.c_str(), baseURL_.c_str());
    return true;
}

// ---- the service ------------------------------------------------------------------------------------

std::shared_ptr<HostedBackendClient> APIGeeNotificationManager::dataClient() { return client(); }
void APIGeeNotificationManager::resetDataClient() { client().reset(); }

void APIGeeNotificationManager::registerForPushNotifications() {
    const auto settings = ZVAppSettingsManager::sharedInstance().appSettingsDict();
    // Missing settings, or settings that are not an object, give null here and so skip the backend
    // part below.
    const Json* push = settings && settings->is_object() ? platform::dictionaryForKey(*settings, "pushNotificationSettings") : nullptr;
    // Without this section the names and the client of an earlier registration stay in place.
    if (const Json* apigee = push ? platform::dictionaryForKey(*push, "apigee") : nullptr) {
        orgName = platform::textForKey(*apigee, "orgName");
        appName = platform::textForKey(*apigee, "appName");
        notifier = platform::textForKey(*apigee, "notifierName");
        baseURL = platform::textForKey(*apigee, "apiUrl");
        // A new client starts with a count of 0 and logging off, so logging is switched on before
        // it is shared.
        auto fresh = std::make_shared<HostedBackendClient>(orgName, appName, baseURL);
        fresh->setLogging(true);
        client() = std::move(fresh);
    }
    // Runs last, so that a token delivered during this call would already find the client and the
    // notifier.
    ZLNotificationManager::registerForPushNotifications();
}

void APIGeeNotificationManager::applicationDidRegisterForRemoteNotificationsWithDeviceToken(platform::Application& app,
                                                                                           const std::string& deviceToken) {
    ZVLog("registering token with app services");
    // The local shared pointer keeps the client alive through the call even if the slot is
    // replaced. The answer is not used: the base service gets the token either way.
    if (auto backend = client()) backend->setDevicePushToken(deviceToken, notifier);
    ZLNotificationManager::applicationDidRegisterForRemoteNotificationsWithDeviceToken(app, deviceToken);
}

void APIGeeNotificationManager::handlePushNotifcation(const Json& payload) {
    ZVLog("push received: %s", platform::toJsonText(payload).c_str());
    // A payload that is not an object is treated like one without "aps": an error line and no
    // alert.
    const Json* aps = payload.is_object() ? platform::dictionaryForKey(payload, "aps") : nullptr;
    if (!aps) {
        ZVLog("error: no aps payload found");
        return;
    }
    const Json* alert = platform::objectForKey(*aps, "alert");
    const bool alertsAllowed = platform::PushTransport::shared().enabledRemoteNotificationTypes() & platform::PushTransport::Alert;
    // An alert needs permission, an active app and non-empty text. {"aps":{"alert":"Hi"}} shows
    // "Text:", a line break and "Hi"; {"aps":{"alert":{"body":"Hi"}}} shows nothing, because the
    // alert is no string.
    if (!alertsAllowed || platform::Application::shared().applicationState() != platform::ApplicationState::Active ||
        !alert || !alert->is_string() || alert->get<std::string>().empty())
        return;
    const std::string message = alert->get<std::string>();
    ZVLog("displaying alert. title: %s, message: %s", "Remote Notification", message.c_str());
    platform::AlertView::create("Remote Notification", "Text:\n" + message, nullptr, "OK")->show();
}

[[maybe_unused]] static const bool kAPIGeeNotificationManagerResetRegistered = platform::SharedInstances::registerReset(
    "APIGeeNotificationManager", platform::ResetStage::Model, &APIGeeNotificationManager::resetDataClient);
