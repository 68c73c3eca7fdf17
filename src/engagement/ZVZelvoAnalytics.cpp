/*
 * Turns analytics events into body-less POST records or a plain log line. Session, article,
 * category and share events each build a URL from values in the event dictionary; sendRecord posts
 * it on a global queue, then logs the outcome and lowers the in-flight count on the main thread.
 * Closing a session runs the other way: endSession builds the dictionary itself and hands it to
 * the factory's sender, whose overrides decide what becomes of it. The in-flight count is the one
 * piece of changing state kept here; the session length that endSession sets back belongs to the
 * application delegate.
 */
#include "engagement/ZVZelvoAnalytics.h"

#include <atomic>

#include "appshell/Zelvo_IPadAppDelegate.h"
#include "core/UIDevice+IdentifierAddition.h"
#include "core/ZVAppSettingsManager.h"
#include "core/ZVConstants.h"
#include "core/ZVEndpoints.h"
#include "core/ZVUtilities.h"
#include "engagement/ZVAnalyticsEventMap.h"
#include "engagement/ZVAnalyticsFactory.h"
#include "networking/ZVDataSource.h"
#include "networking/ZVDownloadGate.h"
#include "platform/DispatchQueue.h"
#include "platform/Log.h"
#include "platform/ui/NavigationController.h"
#include "screens/ZVSectionViewController.h"
#include "templates/ZVActiveScreenEventSource.h"

namespace {

using platform::Json;

// How long a record may take in all before it is given up.
constexpr double kRecordTimeout = 15;

// Raised on whichever thread sends a record, lowered on the main thread and read from any, hence
// atomic.
std::atomic<int> gRecordsInFlight{0};

void blankEvent() { ZVLog("[ANALYTICS] Blank Event"); }

// A value of the event as a path segment: a missing one reads `missing` ("(null)" unless the
// record names what its absence means) and is sent all the same.
std::string valueOf(const Json& params, const std::string& key, const std::string& missing = "(null)") {
    const Json* value = platform::objectForKey(params, key);
    // A JSON null counts as missing, but an empty string is a value and goes through textOf.
    return value && !value->is_null() ? platform::textOf(*value) : missing;
}

// A category page of no category of its own (the home page shows them all) stands for the whole
// publication, "-1", as the content requests name it.
constexpr const char* kAllCategories = "-1";

const char* recordName(int kind) {
    // Indexed by the number of the RecordKind, so the names must keep the order of that enum:
    // Share is 2 and gives "share". There is no range check, so a new kind needs its name at the
    // matching position.
    static const char* const names[] = {"session length", "article view", "share"};
    return names[kind];
}

}  // namespace

// ---- platform records ---------------------------------------------------------------------------

void ZVZelvoAnalytics::sendRecord(RecordKind kind, const std::string& url) {
    platform::UrlRequest request = platform::UrlRequest::withString(url);
    request.httpMethod = "POST";
    request.setKind(platform::RequestKind::Settings);
    request.timeoutInterval = kRecordTimeout;
    // Until the completion has run on the main thread, the record is work a run's end waits for.
    platform::BackgroundWork::began();
    // Raised before the block is queued, so a record still waiting in the queue is already
    // counted. Raised inside the block, it would leave a gap in which a waiting run could end.
    gRecordsInFlight.fetch_add(1);
    platform::DispatchQueue::global(platform::DispatchQueue::Priority::High).async([request, kind] {
        const ZVJudgedAnswer result = ZVDownloadGate::fetch(ZVDownloadKind::AnalyticsRecord, request);
        std::string outcome;
        // The transport error is looked at first, because a request that got no answer has no
        // status to report.
        if (const auto& error = result.transportError()) outcome = "dropped: " + error->localizedDescription() + " (" + std::to_string(error->code) + ")";
        else if (!result.accepted()) outcome = "dropped: status " + std::to_string(result.statusCode());
        else outcome = "sent: status " + std::to_string(result.statusCode());
        platform::runOnMain([kind, outcome] {
            ZVLog("[ANALYTICS] %s record %s", recordName(static_cast<int>(kind)), outcome.c_str());
            // Lowered before the background work ends, so whoever reacts to that end no longer
            // finds this record in recordsInFlight.
            gRecordsInFlight.fetch_sub(1);
            platform::BackgroundWork::ended();
        });
    });
}

int ZVZelvoAnalytics::recordsInFlight() { return gRecordsInFlight.load(); }

// Serves the single article, article list and category events, which differ only in the article id
// and in what a missing category reads. The device id comes from UIDevice here, while the session
// and share records take it from the event.
void ZVZelvoAnalytics::articleViewRecord(const Json& params, const std::string& articleId, const std::string& noCategory) {
    sendRecord(RecordKind::ArticleView,
               ZVEndpoints::current().articleViewRecord(valueOf(params, kNetworkID), articleId, UIDevice::deviceUniqueIdentifier(),
                                                        valueOf(params, "ZelvoEventCategoryId", noCategory),
                                                        valueOf(params, kDeviceType), valueOf(params, kOrientationMode)));
}

void ZVZelvoAnalytics::sendSessionStatisticsEvent(Json& params) {
    // The last segment follows the kind of app, not the event's kDeviceType. An event without
    // kTimeSpent is still sent, with "(null)" in that place.
    sendRecord(RecordKind::SessionLength,
               ZVEndpoints::current().sessionLengthRecord(valueOf(params, kNetworkID), valueOf(params, kTimeSpent),
                                                          valueOf(params, kDeviceIdentifier),
                                                          ZVUtilities::isIpadApp() ? "ipad" : "iphone"));
}

// A list names no single article, so the id is fixed at "0"; a missing category still reads
// "(null)".
void ZVZelvoAnalytics::sendArticlesViewEvent(Json& params) { articleViewRecord(params, "0"); }

void ZVZelvoAnalytics::sendArticleViewEvent(Json& params, const std::string& /*type*/) {
    articleViewRecord(params, valueOf(params, "ZelvoEventArticleId"));
}

// The article id is fixed at "-1", and a missing category becomes "-1" too, where the article
// views would send "(null)".
void ZVZelvoAnalytics::sendCategoryViewEvent(Json& params) { articleViewRecord(params, "-1", kAllCategories); }

std::string ZVZelvoAnalytics::shareChannelNumber(const Json& params) {
    // The position plus one is the number sent: "Email" at index 0 gives "1", "FB" at index 2
    // gives "3". A name inserted in the middle would renumber those after it, so new ones go at
    // the end.
    static const char* const channels[] = {"Email",           "TW",           "FB",      "Pinterest",
                                           "SaveToCameraRoll", "AssignToContact", "AddToReadingList",
                                           "CopyToPasteboard", "AirDrop",      "Message", "PostToFlickr"};
    const Json* channel = platform::objectForKey(params, "ZelvoEventShareChannel");
    // A missing channel and one that is not text both count as unknown. The match below is exact,
    // so "email" also ends as "0".
    if (!channel || !channel->is_string()) return "0";
    for (size_t i = 0; i < std::size(channels); ++i)
        if (channel->get<std::string>() == channels[i]) return std::to_string(i + 1);
    return "0";
}

void ZVZelvoAnalytics::sendShareItemEvent(Json& params, const std::string& /*event*/) {
    // The record carries everything in its path: no body, and no file named by the event is read.
    sendRecord(RecordKind::Share,
               ZVEndpoints::current().shareRecord(valueOf(params, kNetworkID), valueOf(params, "ZelvoEventArticleId"),
                                                  shareChannelNumber(params), valueOf(params, kDeviceIdentifier),
                                                  valueOf(params, kDeviceType)));
}

// ---- events that are only logged here -------------------------------------------------------------

void ZVZelvoAnalytics::sendInstallEvent(Json&) { blankEvent(); }
void ZVZelvoAnalytics::sendLaunchEvent(Json&) { ZVLog("[ANALYTICS] LaunchEvent_Blank Event"); }
// Only this dictionary overload merely logs; the one taking two strings closes the session through
// endSession.
void ZVZelvoAnalytics::sendAppResetEvent(Json&) { ZVLog("[ANALYTICS] App reset"); }
void ZVZelvoAnalytics::sendSearchViewEvent(Json&) { blankEvent(); }
void ZVZelvoAnalytics::sendFavoriteViewEvent(Json&, const std::string&) { blankEvent(); }
void ZVZelvoAnalytics::sendBookAnalyticsEvent(Json&, const std::string&) { blankEvent(); }
void ZVZelvoAnalytics::sendVideoViewEvent(Json&) { blankEvent(); }
void ZVZelvoAnalytics::sendAdViewEvent(Json&) { blankEvent(); }
void ZVZelvoAnalytics::sendAdClickEvent(Json&) { blankEvent(); }
void ZVZelvoAnalytics::sendCategoryMenuViewEvent(Json&) { blankEvent(); }
void ZVZelvoAnalytics::sendPhotoViewEvent(Json&) { blankEvent(); }
void ZVZelvoAnalytics::sendPhotoViewCloseEvent(Json&) { blankEvent(); }
void ZVZelvoAnalytics::sendInAppBrowserEvent(Json&) { blankEvent(); }
void ZVZelvoAnalytics::sendDocumentViewerEvent(Json&) { blankEvent(); }
void ZVZelvoAnalytics::sendDeepLinkEvent(Json&) { blankEvent(); }
void ZVZelvoAnalytics::sendCustomEvent(Json&, const std::string&) { blankEvent(); }

// ---- the session's end ----------------------------------------------------------------------------

void ZVZelvoAnalytics::endSession(const std::string& startTime, const std::string& sessionLength, bool appReset) {
    // Without a sender nothing happens at all, and the delegate keeps its session length.
    AnalyticDelegate* sender = ZVAnalyticsFactory::sharedInstance().getAnalyticSender();
    if (!sender) return;
    Json event = ZVDataSource::getAnalyticsDataDict();
    // An empty argument writes nothing, so whatever the common dictionary holds under that key
    // stays.
    if (!startTime.empty()) event[kStartTime] = startTime;
    if (!sessionLength.empty()) event[kTimeSpent] = sessionLength;
    const Json analytics = ZVAppSettingsManager::sharedInstance().getAnalyticInfo();
    const bool settings = analytics.is_object();
    if (settings) {
        // The settings' group runs before the closing event and on the same dictionary object, so
        // the closing event is the last one out.
        if (auto group = ZVAnalyticsEventMap::eventGroup(analytics, "sessionEvent"))
            ZVAnalyticsEventMap::evaluateGroup(*group, event, *sender);
    }
    // The one-argument overload passes the event on; the one with two strings would lead back into
    // endSession.
    if (appReset) sender->sendAppResetEvent(event);
    else sender->sendSessionStatisticsEvent(event);
    // Without analytics settings the session's length is left as it was.
    if (!settings) return;
    // Comes after the sender's calls, so a sender that reads the delegate during them still finds
    // the old length.
    auto& delegate = ZVUtilities::getAppDelegate();
    delegate.setSessionLength(0);
    delegate.setSessionLengthTime("");
}

void ZVZelvoAnalytics::sendSessionAnalytics(const std::string& startTime, const std::string& sessionLength) {
    endSession(startTime, sessionLength, false);
}

void ZVZelvoAnalytics::sendAppResetEvent(const std::string& startTime, const std::string& sessionLength) {
    endSession(startTime, sessionLength, true);
}

// ---- the screen in use ----------------------------------------------------------------------------

void ZVZelvoAnalytics::sendActiveEventFromLastSession() {
    auto& delegate = ZVUtilities::getAppDelegate();
    std::optional<ZVScreenAnalyticsEvent> active;
    // A menu that exists but is closed falls through to the navigation controller's top screen.
    if (auto menu = delegate.sectionViewController(); menu && menu->isOpen()) {
        active = ZVScreenAnalyticsEvent{delegate.createSectionEventDict(), "ZelvoCategoryMenuDisplay"};
    } else if (auto nav = delegate.navController()) {
        // The cast gives null for a missing top controller and for a screen that is no event
        // source alike; `active` then stays empty and nothing is sent.
        if (auto* top = dynamic_cast<ZVActiveScreenEventSource*>(nav->topViewController())) active = top->activeScreenEvent();
    }
    AnalyticDelegate* sender = ZVAnalyticsFactory::sharedInstance().getAnalyticSender();
    if (!active || !sender) return;
    if (!active->name.empty()) sender->sendCustomEvent(active->params, active->name);
    ZVLog("[ANALYTICS] Active Event has been sent");
}
