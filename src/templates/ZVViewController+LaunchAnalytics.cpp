// The launch and install events of a template screen, and the analytics parameters pages send
// with their commands.

#include "templates/ZVViewController.h"

#include "core/ZVAppSettingsManager.h"
#include "core/ZVConstants.h"
#include "core/ZVUtilities.h"
#include "engagement/ZVAnalyticsEventMap.h"
#include "engagement/ZVAnalyticsFactory.h"
#include "networking/ZVDataSource.h"
#include "platform/Log.h"
#include "platform/Url.h"
#include "platform/UserDefaults.h"

using platform::Json;

namespace {

// The common fields every launch-time event starts from, with the start time.
Json launchEventData() {
    Json data = ZVDataSource::getAnalyticsDataDict();
    // Assigned after the dictionary is fetched, so this time replaces any start time already in
    // it.
    data[kStartTime] = ZVUtilities::getCurrentTimeString();
    return data;
}

}  // namespace

void ZVViewController::sendLaunchAnalytics(const std::string& launchType) {
    AnalyticDelegate* sender = ZVAnalyticsFactory::sharedInstance().getAnalyticSender();
    // Leaving here, before the defaults are read, keeps a stored launch source in place for a
    // later launch that does have a sender.
    if (!sender) return;
    Json data = launchEventData();
    data[kLaunchType] = launchType;
    // How the app was opened is reported with one launch only.
    auto& defaults = platform::UserDefaults::standardUserDefaults();
    if (const auto source = defaults.stringForKey(kLaunchSource)) {
        data[kLaunchSource] = *source;
        // Removed and synchronized before the event goes out, so the next call finds no source and
        // sends its event without one.
        defaults.removeObjectForKey(kLaunchSource);
        defaults.synchronize();
    }
    ZVLog("[ANALYTICS] launch event (%s)", launchType.c_str());
    sender->sendLaunchEvent(data);
}

void ZVViewController::sendInstallAnalytics() {
    AnalyticDelegate* sender = ZVAnalyticsFactory::sharedInstance().getAnalyticSender();
    if (!sender) return;
    Json data = launchEventData();
    // With no group under "installEvent", the event carries just the fields from launchEventData.
    if (auto group = ZVAnalyticsEventMap::eventGroup(ZVAppSettingsManager::sharedInstance().getAnalyticInfo(), "installEvent"))
        ZVAnalyticsEventMap::evaluateGroup(*group, data, *sender);
    ZVLog("[ANALYTICS] install event");
    sender->sendInstallEvent(data);
}

// Every path ends in the save: absent, empty or unusable text hands over a default Json, so a
// command without parameters does not skip the call.
void ZVViewController::saveURLParamsForAnalytics(const std::optional<std::string>& text) {
    std::optional<Json> params;
    if (text && !text->empty()) {
        const auto decoded = platform::removingPercentEncoding(*text);
        // Text that cannot be percent-decoded is parsed as it stands. For example,
        // %7B%22a%22%3A1%7D becomes {"a":1} and is kept, while [1] parses but is dropped because
        // it is not an object.
        params = platform::parseJson(decoded.value_or(*text));
        if (!params || !params->is_object()) {
            ZVLog("[ANALYTICS] a command's analytics parameters are no JSON dictionary; none are kept");
            params.reset();
        }
    }
    ZVDataSource::saveActionParamsDict(params.value_or(Json()));
}
