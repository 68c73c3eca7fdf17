#pragma once
// The sender that reports every event to the Flurry service first, then hands it to
// ZVOmniatureAnalytics (so an event reaches Flurry, then Omniture, then the platform's records).
// Document-download, PDF and app-reset events are not reported to Flurry. An event of more than
// ten parameters goes to Flurry with only the parameters the settings' "flurry"."supportedEventParams"
// lists, when there is such a list; an event whose name ends in "Display" also counts a page view.
//
// Thread-safety: as ZVZelvoAnalytics.

#include "engagement/ZVOmniatureAnalytics.h"

class ZVFlurryAnalytics : public ZVOmniatureAnalytics {
public:
    // The Flurry reporting step.
    static void logEvent(const std::string& name, const Json& params);
    // The parameters Flurry gets for `params` under the analytics settings `analytics`.
    static Json flurryParameters(const Json& params, const Json& analytics);

#define ZV_DECLARE_FIXED_NAME_EVENT(operation, name) void operation(Json& params) override;
    ZV_ANALYTICS_FIXED_NAME_EVENTS(ZV_DECLARE_FIXED_NAME_EVENT)
#undef ZV_DECLARE_FIXED_NAME_EVENT
    void sendArticleViewEvent(Json& params, const std::string& type) override;
    void sendFavoriteViewEvent(Json& params, const std::string& type) override;
    void sendShareItemEvent(Json& params, const std::string& event) override;
    void sendBookAnalyticsEvent(Json& params, const std::string& type) override;
    void sendCustomEvent(Json& params, const std::string& name) override;
    void sendAnalyticsForDocumentDownloadEvent(const std::string& event, Json& params) override;
    // "ZelvoHomeDisplay" with its own common dictionary, then Omniture's home display.
    void sendHomeDisplayEvent() override;
};
