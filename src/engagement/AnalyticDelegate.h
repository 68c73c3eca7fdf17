#pragma once
// What every analytics sender answers. Screens, services and the application delegate raise their
// events here, always on the one sender ZVAnalyticsFactory chose for the run.
//
// `params` is the caller's parameter dictionary (usually the common analytics dictionary of
// ZVDataSource::getAnalyticsDataDict plus the caller's own keys); a sender may add keys to it.
// Note the argument order: sendCustomEvent, sendArticleViewEvent, sendBookAnalyticsEvent and
// sendShareItemEvent take the parameters first and the name second; the three operations ending
// in "…AndParams" take the name first.
//
// Thread-safety: every operation may be called on any thread; senders keep no state of their own.

#include "platform/Values.h"

#include <string>

class AnalyticDelegate {
public:
    using Json = platform::Json;
    virtual ~AnalyticDelegate() = default;

    virtual void sendInstallEvent(Json& params) = 0;
    virtual void sendArticlesViewEvent(Json& params) = 0;
    virtual void sendArticleViewEvent(Json& params, const std::string& type) = 0;
    virtual void sendSearchViewEvent(Json& params) = 0;
    virtual void sendFavoriteViewEvent(Json& params, const std::string& type) = 0;
    virtual void sendBookAnalyticsEvent(Json& params, const std::string& type) = 0;
    virtual void sendShareItemEvent(Json& params, const std::string& event) = 0;
    virtual void sendCategoryViewEvent(Json& params) = 0;
    virtual void sendSessionStatisticsEvent(Json& params) = 0;
    virtual void sendVideoViewEvent(Json& params) = 0;
    virtual void sendAdViewEvent(Json& params) = 0;
    virtual void sendAdClickEvent(Json& params) = 0;
    virtual void sendCategoryMenuViewEvent(Json& params) = 0;
    virtual void sendPhotoViewEvent(Json& params) = 0;
    virtual void sendPhotoViewCloseEvent(Json& params) = 0;
    virtual void sendInAppBrowserEvent(Json& params) = 0;
    virtual void sendDocumentViewerEvent(Json& params) = 0;
    virtual void sendDeepLinkEvent(Json& params) = 0;
    virtual void sendCustomEvent(Json& params, const std::string& name) = 0;
    virtual void sendLaunchEvent(Json& params) = 0;
    virtual void sendAnalyticsForDocumentDownloadEvent(const std::string& event, Json& params) = 0;
    virtual void sendHomeDisplayEvent() = 0;
    virtual void sendPdfPageScrollEvent(const std::string& event, Json& params) = 0;
    virtual void sendPdfPageBookmarkEvent(const std::string& event, Json& params) = 0;

    // Optional: the session's end, the viewer app's reset and the screen in use when the app
    // leaves the foreground.
    virtual void sendActiveEventFromLastSession() {}
    virtual void sendSessionAnalytics(const std::string& startTime, const std::string& sessionLength) {
        (void)startTime, (void)sessionLength;
    }
    virtual void sendAppResetEvent(const std::string& startTime, const std::string& sessionLength) {
        (void)startTime, (void)sessionLength;
    }
    virtual void sendAppResetEvent(Json& params) = 0;
};
