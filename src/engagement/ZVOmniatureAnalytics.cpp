/*
 * Sends an event to the Omniture client and then, for most operations, calls the base's operation
 * with the same parameters. All reporting goes through logOmnitureEvent, which picks the client
 * call by the application's state. Document-download, home-display and PDF events stop here
 * without a base call. The two name helpers are also used by the Flurry sender, so both services
 * see the same names.
 */
#include "engagement/ZVOmniatureAnalytics.h"

#include "core/ZVConstants.h"
#include "core/ZVUtilities.h"
#include "engagement/AnalyticsServiceClients.h"
#include "networking/ZVDataSource.h"
#include "platform/Log.h"
#include "platform/ui/Application.h"

// The state is read anew for each event, and the early return makes sure an event goes out by one
// of the two calls, not both.
void ZVOmniatureAnalytics::logOmnitureEvent(const std::string& name, const Json& params) {
    if (platform::Application::shared().applicationState() != platform::ApplicationState::Active) {
        ZVLog("[ANALYTICS] background Event");
        ZVAnalyticsClients::omniture()->trackActionFromBackground(name, params);
        return;
    }
    ZVAnalyticsClients::omniture()->trackAction(name, params);
}

// The comparison is exact: "add" in lower case falls through to "ZelvoFavoriteModify", as does an
// empty type.
std::string ZVOmniatureAnalytics::favoriteEventName(const std::string& type) {
    if (type == "Add") return "ZelvoFavoriteAdd";
    if (type == "Remove") return "ZelvoFavoriteRemove";
    return "ZelvoFavoriteModify";
}

std::string ZVOmniatureAnalytics::shareEventName(const std::string& event) {
    return event.empty() ? "ZelvoArticleShare" : event;
}

// Each operation: its name to the service, then the same operation of the base.
#define ZV_OMNITURE_EVENT(operation, name)                 \
    void ZVOmniatureAnalytics::operation(Json& params) {   \
        logOmnitureEvent(name, params);                    \
        ZVZelvoAnalytics::operation(params);               \
    }

// A name added to the shared list needs a matching operation in the base, because each expansion
// calls it by qualified name; the qualification also stops the override from calling itself.
ZV_ANALYTICS_FIXED_NAME_EVENTS(ZV_OMNITURE_EVENT)
#undef ZV_OMNITURE_EVENT

void ZVOmniatureAnalytics::sendAppResetEvent(Json& params) {
    logOmnitureEvent("ZelvoViewerAppResetEvent", params);
    // Qualified on purpose of effect: a plain call would reach the overriding
    // sendSessionStatisticsEvent and report an extra "ZelvoSessionStatistics" to the service.
    ZVZelvoAnalytics::sendSessionStatisticsEvent(params);
}

void ZVOmniatureAnalytics::sendArticleViewEvent(Json& params, const std::string& type) {
    // The service is told first, while the parameters are as the caller gave them; the base takes
    // them by non-const reference and is free to change them.
    logOmnitureEvent(type, params);
    ZVZelvoAnalytics::sendArticleViewEvent(params, type);
}

void ZVOmniatureAnalytics::sendFavoriteViewEvent(Json& params, const std::string& type) {
    logOmnitureEvent(favoriteEventName(type), params);
    ZVZelvoAnalytics::sendFavoriteViewEvent(params, type);
}

void ZVOmniatureAnalytics::sendShareItemEvent(Json& params, const std::string& event) {
    // Only the service sees the default name; the base receives the event as given, even when it
    // is empty.
    logOmnitureEvent(shareEventName(event), params);
    ZVZelvoAnalytics::sendShareItemEvent(params, event);
}

void ZVOmniatureAnalytics::sendBookAnalyticsEvent(Json& params, const std::string& type) {
    logOmnitureEvent(type, params);
    ZVZelvoAnalytics::sendBookAnalyticsEvent(params, type);
}

void ZVOmniatureAnalytics::sendCustomEvent(Json& params, const std::string& name) {
    logOmnitureEvent(name, params);
    ZVZelvoAnalytics::sendCustomEvent(params, name);
}

void ZVOmniatureAnalytics::sendAnalyticsForDocumentDownloadEvent(const std::string& event, Json& params) {
    logOmnitureEvent(event, params);
}

void ZVOmniatureAnalytics::sendHomeDisplayEvent() {
    Json params = ZVDataSource::getAnalyticsDataDict();
    // Set on a local dictionary, so no caller's parameters are touched.
    params[kStartTime] = ZVUtilities::getCurrentTimeString();
    logOmnitureEvent("ZelvoHomeDisplay", params);
}

void ZVOmniatureAnalytics::sendPdfPageScrollEvent(const std::string& event, Json& params) {
    logOmnitureEvent(event, params);
}

void ZVOmniatureAnalytics::sendPdfPageBookmarkEvent(const std::string& event, Json& params) {
    logOmnitureEvent(event, params);
}
