// What the application delegate adds to analytics: the hosted service's session at launch, the
// session's end.

#include "appshell/Zelvo_IPadAppDelegate.h"

#include "core/ZVAppSettingsManager.h"
#include "engagement/AnalyticsServiceClients.h"
#include "engagement/ZVAnalyticsFactory.h"
#include "platform/Log.h"

// Starts the Flurry session when the analytics settings have an entry for it, and reports the app
// session's start time and length through the sender that the analytics factory supplies.
void Zelvo_IPadAppDelegate::startAnalyticsSession() {
    const platform::Json analytics = ZVAppSettingsManager::sharedInstance().getAnalyticInfo();
    // This check must come first: reading a missing key with [] on a const Json is undefined
    // behaviour.
    if (!analytics.is_object() || !analytics.contains("flurry")) return;
    const platform::Json& flurry = analytics["flurry"];
    const platform::Json* key = flurry.is_object() ? platform::objectForKey(flurry, "apiKey") : nullptr;
    auto client = ZVAnalyticsClients::flurry();
    client->startSession(key && key->is_string() ? key->get<std::string>() : std::string());
    client->setBackgroundSessionEnabled(true);
}

void Zelvo_IPadAppDelegate::sendSessionAnalytics() {
    ZVAnalyticsFactory::sharedInstance().getAnalyticSender()->sendSessionAnalytics(startAppSessionTime(), sessionLengthTime());
}
