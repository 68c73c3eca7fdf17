/*
 * Reports an event to Flurry, then calls the Omniture sender's operation of the same name with the
 * caller's own parameters. Reporting goes through logEvent, which picks a reduced set for Flurry
 * by the analytics settings and leaves the caller's object alone, so the next sender still gets
 * the full set. Document-download events pass straight on, and the home display builds its own
 * dictionary.
 */
#include "engagement/ZVFlurryAnalytics.h"

#include "core/ZVAppSettingsManager.h"
#include "core/ZVConstants.h"
#include "core/ZVUtilities.h"
#include "engagement/AnalyticsServiceClients.h"
#include "networking/ZVDataSource.h"
#include "platform/Log.h"

namespace {

// Flurry takes at most this many parameters of an event as they are.
constexpr size_t kFlurryParameterLimit = 10;

}  // namespace

// Ten parameters or fewer come back whole, as they do when the settings hold no usable list. With
// eleven parameters and a list naming three, two of them present, the result has just those two;
// an empty list gives an empty object.
platform::Json ZVFlurryAnalytics::flurryParameters(const Json& params, const Json& analytics) {
    if (!params.is_object() || params.size() <= kFlurryParameterLimit) return params;
    const Json* flurry = analytics.is_object() ? platform::objectForKey(analytics, "flurry") : nullptr;
    const Json* supported = flurry && flurry->is_object() ? platform::objectForKey(*flurry, "supportedEventParams") : nullptr;
    if (!supported) return params;
    if (!supported->is_array()) {
        ZVLog("[ANALYTICS] \"flurry\".\"supportedEventParams\" is no list; the event goes to Flurry whole");
        return params;
    }
    Json chosen = Json::object();
    for (const Json& entry : *supported) {
        if (!entry.is_string()) continue;
        if (const Json* value = platform::objectForKey(params, entry.get<std::string>())) chosen[entry.get<std::string>()] = *value;
    }
    return chosen;
}

void ZVFlurryAnalytics::logEvent(const std::string& name, const Json& params) {
    auto client = ZVAnalyticsClients::flurry();
    client->logEvent(name, flurryParameters(params, ZVAppSettingsManager::sharedInstance().getAnalyticInfo()));
    // The match is case-sensitive and at the very end of the name: "ZelvoVideoDisplay" counts a
    // page view, "ZelvoEventPhotoDisplayClose" does not.
    if (name.ends_with("Display")) client->logPageView();
}

// Each operation: its name to Flurry, then the same operation of the Omniture sender.
#define ZV_FLURRY_EVENT(operation, name)                 \
    void ZVFlurryAnalytics::operation(Json& params) {    \
        logEvent(name, params);                          \
        ZVOmniatureAnalytics::operation(params);         \
    }

// The class-qualified base call in each expansion matters: an unqualified one would dispatch back
// to the same override and recurse without end.
ZV_ANALYTICS_FIXED_NAME_EVENTS(ZV_FLURRY_EVENT)
#undef ZV_FLURRY_EVENT

void ZVFlurryAnalytics::sendArticleViewEvent(Json& params, const std::string& type) {
    logEvent(type, params);
    ZVOmniatureAnalytics::sendArticleViewEvent(params, type);
}

void ZVFlurryAnalytics::sendFavoriteViewEvent(Json& params, const std::string& type) {
    // The base gets the raw type, not the mapped name, since it does the same mapping itself.
    logEvent(favoriteEventName(type), params);
    ZVOmniatureAnalytics::sendFavoriteViewEvent(params, type);
}

void ZVFlurryAnalytics::sendShareItemEvent(Json& params, const std::string& event) {
    logEvent(shareEventName(event), params);
    ZVOmniatureAnalytics::sendShareItemEvent(params, event);
}

void ZVFlurryAnalytics::sendBookAnalyticsEvent(Json& params, const std::string& type) {
    logEvent(type, params);
    ZVOmniatureAnalytics::sendBookAnalyticsEvent(params, type);
}

void ZVFlurryAnalytics::sendCustomEvent(Json& params, const std::string& name) {
    logEvent(name, params);
    ZVOmniatureAnalytics::sendCustomEvent(params, name);
}

void ZVFlurryAnalytics::sendAnalyticsForDocumentDownloadEvent(const std::string& event, Json& params) {
    ZVOmniatureAnalytics::sendAnalyticsForDocumentDownloadEvent(event, params);
}

void ZVFlurryAnalytics::sendHomeDisplayEvent() {
    Json params = ZVDataSource::getAnalyticsDataDict();
    params[kStartTime] = ZVUtilities::getCurrentTimeString();
    logEvent("ZelvoHomeDisplay", params);
    // Takes no parameters, so the base builds a second dictionary with its own start time; the two
    // stamps can differ.
    ZVOmniatureAnalytics::sendHomeDisplayEvent();
}
