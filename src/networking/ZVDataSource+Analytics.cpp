// The common analytics parameters every event starts from: the device and app values, the
// signed-in user's profile, and the entries the app settings add to every event
// ("analytics"."events"."_all").

#include "networking/ZVDataSource.h"

#include "core/UIDevice+IdentifierAddition.h"
#include "core/ZVConstants.h"
#include "core/ZVAppSettingsManager.h"
#include "core/ZVUtilities.h"
#include "networking/GenericUtilities.h"
#include "platform/Log.h"
#include "platform/Url.h"
#include "platform/UserDefaults.h"
#include "platform/ui/Application.h"

using Json = platform::Json;

platform::Json ZVDataSource::getAnalyticsDataDict() {
    platform::Json dict = platform::Json::object();
    // The `value_or("")` fallbacks keep these keys present in the event even when a value is
    // unknown.
    dict[kNetworkID] = ZVUtilities::getNetId().value_or("");
    dict[kDeviceIdentifier] = UIDevice::deviceUniqueIdentifier();
    dict[kDeviceType] = ZVUtilities::getDeviceType();
    // Sent as decimal text, not as a JSON number.
    dict[kOrientationMode] = std::to_string(ZVUtilities::getDeviceCurrentOrientaion());
    dict[kOSVersion] = platform::Application::shared().systemVersion();
    dict[kOSBundleIdentifier] = ZVUtilities::getAppBundleIdentifier().value_or("");
    dict[kAppVersion] = ZVUtilities::getAppVersion().value_or("");
    dict[kAppBuildNumber] = ZVUtilities::getAppBuildNumber().value_or("");

    // The signed-in user's profile.
    if (const auto provider = ZVUtilities::getOAuthProviderInfo()) {
        // Either level may be missing; the chain then ends in a null pointer and the event goes
        // without profile values.
        const Json* context = platform::dictionaryForKey(*provider, "context");
        const Json* profile = context ? platform::dictionaryForKey(*context, "profile") : nullptr;
        if (profile) {
            // The prefix keeps profile names apart from the keys set above: an entry "city"
            // becomes "ZelvoUserProfile_city".
            for (const auto& [key, value] : profile->items()) dict["ZelvoUserProfile_" + key] = value;
            if (const Json* user = platform::objectForKey(*profile, "_ZLUserId"); user && !user->is_null())
                dict["LoggedInUserEmail"] = *user;
        }
    }

    // What the settings add to every event: a plain value, "default.<key>" (a value put before),
    // or "hash.<user default>" (its percent-decoded text; left out when absent).
    const Json analytics = ZVAppSettingsManager::sharedInstance().getAnalyticInfo();
    // Without "events" or "_all" the dictionary built so far is the whole result.
    const Json* events = analytics.is_object() ? platform::dictionaryForKey(analytics, "events") : nullptr;
    const Json* all = events ? platform::dictionaryForKey(*events, "_all") : nullptr;
    if (!all) return dict;
    auto& defaults = platform::UserDefaults::standardUserDefaults();
    for (const auto& [key, value] : all->items()) {
        const std::string text = value.is_string() ? value.get<std::string>() : std::string();
        const size_t dot = text.find('.');
        // Numbers, objects and texts without a dot are copied as they are; only a text with a dot
        // is taken apart below.
        if (!value.is_string() || dot == std::string::npos) {
            dict[key] = value;
            continue;
        }
        const std::string kind = text.substr(0, dot);
        std::string name = text.substr(dot + 1);
        // The name ends at the next dot: "default.a.b" gives kind "default" and name "a".
        name = name.substr(0, name.find('.'));
        if (kind == "hash") {
            // Tested before the store is read, so a secret's value is not even fetched here.
            if (isSecretDefaultName(name)) {
                // Secrets never go into events, whatever the settings ask.
                ZVLog("[ANALYTICS] \"_all\" entry %s names the secret \"%s\": left out", key.c_str(), name.c_str());
                continue;
            }
            const auto stored = defaults.stringForKey(name);
            if (!stored) continue;
            // Text that can't be percent-decoded goes in as it was stored.
            dict[key] = platform::removingPercentEncoding(*stored).value_or(*stored);
        } else if (kind == "default") {
            // Looks in the dictionary being built, not in the user defaults. It finds the device,
            // app and profile values above, and another "_all" entry only when the loop has
            // already passed it. A missing or null value becomes "".
            const Json* earlier = platform::objectForKey(dict, name);
            dict[key] = earlier && !earlier->is_null() ? *earlier : Json("");
        } else {
            // An unknown kind still creates its key, with an empty text.
            dict[key] = "";
        }
    }
    return dict;
}

// Compares whole names, case included. A credential added to `pageCredentialKeys` is covered here
// without a change.
bool ZVDataSource::isSecretDefaultName(const std::string& name) {
    // The keychain store's names: the sign-in providers and the page credentials.
    if (name == "oAuthProvider") return true;
    for (const std::string& credential : GenericUtilities::pageCredentialKeys())
        if (name == credential) return true;
    return false;
}

// The list is built on the first call and lives until the program ends, so callers may keep the
// reference.
const std::vector<std::string>& ZVDataSource::returnDefaultKeys() {
    static const std::vector<std::string> keys = {"ZelvoEventStartTime", "ZelvoEventCategoryId", "ZelvoEventCategoryTitle",
                                                  "ZelvoEventArticleTitle"};
    return keys;
}

// Resets to empty containers rather than null, so the arrays stay arrays and the dictionary stays
// an object for the next writer.
void ZVDataSource::removeAnalyticsDataSet() {
    auto& source = sharedInstance();
    source.keysArray = platform::Json::array();
    source.valuesArray = platform::Json::array();
    source.valuesDict = platform::Json::object();
}

// Replaces the earlier parameters as a whole, without merging; anything but an object clears them
// to null.
void ZVDataSource::saveActionParamsDict(const platform::Json& params) {
    sharedInstance().actionValueParams = params.is_object() ? params : platform::Json();
}
