#pragma once
// The sender that reports every event to the Omniture service (through its client) under the
// event's name, then hands the same event to ZVZelvoAnalytics. Events raised while the app is
// inactive or in the background go through the client's background call.
//
// Thread-safety: as ZVZelvoAnalytics; the application's state is read on the calling thread.

#include "engagement/ZVZelvoAnalytics.h"

// The operations each service sender reports under a fixed name, then hands to its base's same
// operation (both services use the same names).
#define ZV_ANALYTICS_FIXED_NAME_EVENTS(X)                          \
    X(sendInstallEvent, "ZelvoInstall")                            \
    X(sendLaunchEvent, "ZelvoLaunchEvent")                         \
    X(sendSessionStatisticsEvent, "ZelvoSessionStatistics")        \
    X(sendArticlesViewEvent, "ZelvoArticlesDisplay")               \
    X(sendSearchViewEvent, "ZelvoSearch")                          \
    X(sendCategoryViewEvent, "ZelvoCategoryDisplay")               \
    X(sendVideoViewEvent, "ZelvoVideoDisplay")                     \
    X(sendAdViewEvent, "ZelvoAdView")                              \
    X(sendAdClickEvent, "ZelvoAdClick")                            \
    X(sendCategoryMenuViewEvent, "ZelvoCategoryMenuDisplay")       \
    X(sendPhotoViewEvent, "ZelvoPhotoDisplay")                     \
    X(sendPhotoViewCloseEvent, "ZelvoEventPhotoDisplayClose")      \
    X(sendInAppBrowserEvent, "ZelvoInAppBrowserDisplay")           \
    X(sendDocumentViewerEvent, "ZelvoDocumentViewerDisplay")       \
    X(sendDeepLinkEvent, "ZelvoDeepLinkDisplay")


class ZVOmniatureAnalytics : public ZVZelvoAnalytics {
public:
    // The Omniture reporting step.
    static void logOmnitureEvent(const std::string& name, const Json& params);
    // "ZelvoFavoriteAdd" for "Add", "ZelvoFavoriteRemove" for "Remove", else "ZelvoFavoriteModify".
    static std::string favoriteEventName(const std::string& type);
    // The given name, or "ZelvoArticleShare" when it is empty.
    static std::string shareEventName(const std::string& event);

#define ZV_DECLARE_FIXED_NAME_EVENT(operation, name) void operation(Json& params) override;
    ZV_ANALYTICS_FIXED_NAME_EVENTS(ZV_DECLARE_FIXED_NAME_EVENT)
#undef ZV_DECLARE_FIXED_NAME_EVENT
    // Reported as "ZelvoViewerAppResetEvent"; the platform then gets the session-length record.
    void sendAppResetEvent(Json& params) override;
    void sendArticleViewEvent(Json& params, const std::string& type) override;
    void sendFavoriteViewEvent(Json& params, const std::string& type) override;
    void sendShareItemEvent(Json& params, const std::string& event) override;
    void sendBookAnalyticsEvent(Json& params, const std::string& type) override;
    void sendCustomEvent(Json& params, const std::string& name) override;
    // Reported under the given name; nothing follows.
    void sendAnalyticsForDocumentDownloadEvent(const std::string& event, Json& params) override;
    // "ZelvoHomeDisplay" with a new common dictionary stamped now; nothing follows.
    void sendHomeDisplayEvent() override;
    void sendPdfPageScrollEvent(const std::string& event, Json& params) override;
    void sendPdfPageBookmarkEvent(const std::string& event, Json& params) override;

    using ZVZelvoAnalytics::sendAppResetEvent;
};
