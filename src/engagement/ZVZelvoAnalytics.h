#pragma once
// The base of the analytics senders: the platform's own records (session length, article and
// category views, shares) on the platform's server, the events that close a session and the one
// for the screen in use when the app leaves the foreground. Every other event is only logged here;
// the service senders (ZVOmniatureAnalytics, ZVFlurryAnalytics) report each one to their hosted
// service first and then hand it on unchanged to this class.
//
// The four operations that take no dictionary of their own or an event name first are the service
// senders' alone, so this class is abstract: the factory hands out a service sender only.
//
// Records: a POST without a body to the analytics base (the content base the run started with),
// each value one escaped path segment. It is sent on a global queue and completes on the main
// thread, counting as background work until then, so a run's end can wait for it. It is never
// retried: a failure, an error status or a late answer drops it with one log line that names the
// record's kind and the outcome only (the path holds the device id).
//
// Thread-safety: every operation may be called on any thread (no state is kept), except
// sendActiveEventFromLastSession, which reads the screens and runs on the main thread.

#include "engagement/AnalyticDelegate.h"

#include <string>

class ZVZelvoAnalytics : public AnalyticDelegate {
public:
    void sendInstallEvent(Json& params) override;
    void sendArticlesViewEvent(Json& params) override;
    void sendArticleViewEvent(Json& params, const std::string& type) override;
    void sendSearchViewEvent(Json& params) override;
    void sendFavoriteViewEvent(Json& params, const std::string& type) override;
    void sendBookAnalyticsEvent(Json& params, const std::string& type) override;
    void sendShareItemEvent(Json& params, const std::string& event) override;
    void sendCategoryViewEvent(Json& params) override;
    void sendSessionStatisticsEvent(Json& params) override;
    void sendVideoViewEvent(Json& params) override;
    void sendAdViewEvent(Json& params) override;
    void sendAdClickEvent(Json& params) override;
    void sendCategoryMenuViewEvent(Json& params) override;
    void sendPhotoViewEvent(Json& params) override;
    void sendPhotoViewCloseEvent(Json& params) override;
    void sendInAppBrowserEvent(Json& params) override;
    void sendDocumentViewerEvent(Json& params) override;
    void sendDeepLinkEvent(Json& params) override;
    void sendCustomEvent(Json& params, const std::string& name) override;
    void sendLaunchEvent(Json& params) override;
    void sendAppResetEvent(Json& params) override;

    // The screen in use when the app leaves the foreground reports itself as a custom event:
    // the section menu when it is open, else whatever the top screen offers
    // (ZVActiveScreenEventSource: template screens and the photo gallery). Main thread.
    void sendActiveEventFromLastSession() override;
    // The session's end and the viewer app's reset: a new common dictionary with the start stamp
    // and the length, the settings' "sessionEvent" group evaluated on it, then the session
    // statistics (or reset) event, all on the factory's sender; the application delegate's session
    // length is then set back.
    void sendSessionAnalytics(const std::string& startTime, const std::string& sessionLength) override;
    void sendAppResetEvent(const std::string& startTime, const std::string& sessionLength) override;

    // Records sent and not yet completed (a run's end waits for them, bounded).
    static int recordsInFlight();

    // The number of a share channel name ("Email" "1" … "PostToFlickr" "11"; anything else "0").
    static std::string shareChannelNumber(const Json& params);

private:
    enum class RecordKind { SessionLength, ArticleView, Share };
    static void sendRecord(RecordKind kind, const std::string& url);
    // `noCategory`: the category segment when the event names none.
    static void articleViewRecord(const Json& params, const std::string& articleId,
                                  const std::string& noCategory = "(null)");
    static void endSession(const std::string& startTime, const std::string& sessionLength, bool appReset);
};
