// The share event: every completed share, whatever its path, is reported once. What was shared is
// read on the main thread (the navigation stack and the screens' share data are the main thread's);
// the event goes to the analytics sender from a worker.

#include "templates/ZVViewController.h"

#include "appshell/Zelvo_IPadAppDelegate.h"
#include "core/ZVAppSettingsManager.h"
#include "core/ZVDataSourceManager+Toolbars.h"
#include "core/ZVDataSourceManager.h"
#include "core/ZVUtilities.h"
#include "engagement/ZVAnalyticsEventMap.h"
#include "engagement/ZVAnalyticsFactory.h"
#include "networking/ZVDataSource.h"
#include "platform/DispatchQueue.h"
#include "platform/Log.h"
#include "platform/MainLoop.h"
#include "platform/ui/NavigationController.h"
#include "templates/ZVGalleryShareSource.h"
#include "templates/ZVPDFReaderScreen.h"
#include "templates/ZVScreenKind.h"

using platform::Json;

namespace {

// Later calls win: a key already in the target is overwritten. A source that isn't an object
// leaves the target as it was, so callers need not check what the stored JSON holds.
void copyPairs(const Json& from, Json& to) {
    if (!from.is_object()) return;
    for (const auto& [key, value] : from.items()) to[key] = value;
}

// The target gets the key only when the source has a value that is not null, so a missing title or
// id leaves no null entry in the event.
void copyShareField(const Json& from, const char* key, Json& to, const char* as) {
    if (from.is_object() && from.contains(key) && !from[key].is_null()) to[as] = from[key];
}

}  // namespace

// Builds the event in layers, and a later layer overwrites equal keys of an earlier one: the
// shared analytics data, the gallery photo, the channel and article id, then the share's own
// parameters. Returns the event with its name, which is empty when the share data is no object.
std::pair<Json, std::string> ZVViewController::shareAnalyticsEvent(const std::string& channel,
                                                                    const std::string& source) {
    Json event = ZVDataSource::getAnalyticsDataDict();
    if (!event.is_object()) event = Json::object();

    // What was shared: the top screen's article, or the gallery's photo.
    std::optional<Json> item;
    auto nav = ZVUtilities::getAppDelegate().navController();
    std::shared_ptr<platform::ViewController> last;
    if (nav && !nav->viewControllers().empty()) last = nav->viewControllers().back();
    auto* screen = dynamic_cast<ZVViewController*>(last.get());
    // The casts give null for another kind of screen or an empty stack, so the PDF reader is tried
    // only after both article cases have failed.
    if (screen && screen->screenKind() == ZVScreenKind::Article) {
        item = screen->currentArticleItem();
    } else if (screen && screen->screenKind() == ZVScreenKind::Articles && !articleitemId.empty()) {
        item = articleWithItemId(articleitemId, screen->articlesDataSource());
        // The id serves one share. Cleared here, it cannot name the wrong article when the next
        // share from a list sets none.
        articleitemId.clear();
    } else if (auto* reader = dynamic_cast<ZVPDFReaderScreen*>(last.get())) {
        const Json info = reader->pdfInfoDict();
        item = article(ZVDataSourceManager::sharedInstance(), platform::textForKey(info, "item_id"),
                       platform::textForKey(info, "category_id"));
    }
    // Not part of the chain above: a gallery on top replaces the item found there. Photo data that
    // is no object gives an empty item, from which nothing is copied.
    if (auto* gallery = dynamic_cast<ZVGalleryShareSource*>(last.get())) {
        const Json photo = gallery->galleryShareData();
        item = photo.is_object() ? photo : Json::object();
        copyShareField(photo, "shareSubj", event, "photoTitle");
        copyShareField(photo, "shareImage", event, "photoURL");
        if (photo.is_object()) copyPairs(photo.value("CustomParamEvents", Json::object()), event);
    }

    event["ZelvoEventShareChannel"] = channel;
    // A share whose source is "photo" gets the fixed id "1", even when an item was found.
    // Otherwise the key is left out if there is no item or the item has no id.
    if (source == "photo") event["ZelvoEventArticleId"] = "1";
    else if (item) copyShareField(*item, "item_id", event, "ZelvoEventArticleId");

    const Json share = shareDict();
    const std::string name = share.is_object() ? platform::textForKey(share, "event") : std::string();
    // Copied after the channel and the article id, so custom parameters of the same name replace
    // them.
    if (share.is_object()) copyPairs(share.value("CustomParamEvents", Json::object()), event);

    const Json analytics = ZVAppSettingsManager::sharedInstance().getAnalyticInfo();
    // Without analytics settings the event leaves here as gathered: no times, no category or
    // title, no mapping and no stripped prefixes.
    if (analytics.is_null()) return {event, name};

    if (const std::string start = startUPTime(); !start.empty()) {
        event["ZelvoEventStartTime"] = start;
        event["ZelvoEventTimeSpent"] = ZVUtilities::timeSpentOnEvent(start);
    }
    if (item) {
        copyShareField(*item, "category_id", event, "ZelvoEventCategoryId");
        copyShareField(*item, "category_title", event, "ZelvoEventCategoryTitle");
        copyShareField(*item, "item_title", event, "ZelvoEventArticleTitle");
    }
    // The mapping gets the event with its prefixes still on; stripping comes last, on what the
    // mapping returned.
    event = ZVAnalyticsEventMap::applyShareActionParameters(std::move(event), ZVDataSource::sharedInstance().actionValueParams,
                                                            ZVDataSource::returnDefaultKeys());
    ZVAnalyticsEventMap::stripCustomPrefixes(event);
    return {event, name};
}

void ZVViewController::sendShareAnalytics(const std::string& channel, const std::string& source) {
    // Gathered here, on the main thread; a sheet's worker may be the caller.
    auto gather = [this, channel, source] { return shareAnalyticsEvent(channel, source); };
    std::pair<Json, std::string> built;
    // The reference to built is valid in the other thread's call because the wait ends only after
    // gather has filled it.
    if (platform::MainLoop::main().isMainThread()) built = gather();
    else platform::runOnMainAndWait([&] { built = gather(); });
    // The worker owns the finished event and holds no pointer to the screen, so the screen may go
    // away before the event is sent. Without a sender the event is dropped.
    platform::DispatchQueue::global(platform::DispatchQueue::Priority::High).async([built = std::move(built)]() mutable {
        AnalyticDelegate* sender = ZVAnalyticsFactory::sharedInstance().getAnalyticSender();
        if (!sender) return;
        sender->sendShareItemEvent(built.first, built.second);
    });
}
