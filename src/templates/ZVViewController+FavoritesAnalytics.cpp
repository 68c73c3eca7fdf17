// The events of the favourites and tag operations: built from the common analytics parameters,
// the item's keys and the analytics action parameters the page sent with its last command.
//
// What an event reports is read on the main thread when the operation happens (the visible
// screen, the page's action parameters); only the sending runs on a queue.

#include "appshell/Zelvo_IPadAppDelegate.h"
#include "core/ZVConstants.h"
#include "core/ZVDataSourceManager.h"
#include "core/ZVUtilities.h"
#include "engagement/ZVAnalyticsEventMap.h"
#include "engagement/ZVAnalyticsFactory.h"
#include "networking/ZVDataSource.h"
#include "platform/DispatchQueue.h"
#include "platform/Log.h"
#include "platform/ui/NavigationController.h"
#include "templates/ZVRouterBridgeHandlers.h"
#include "templates/ZVScreenServices.h"
#include "templates/ZVPDFReaderScreen.h"
#include "templates/ZVViewController.h"

namespace {

using platform::Json;

// Each row pairs a key of the item with the event key it is copied to. copyItemKeys walks the
// rows, so one more item field in the events needs just one more row.
const char* const kItemKeys[][2] = {{"item_id", "ZelvoEventArticleId"},
                                    {"category_id", "ZelvoEventCategoryId"},
                                    {"category_title", "ZelvoEventCategoryTitle"},
                                    {"item_title", "ZelvoEventArticleTitle"}};

// Copies only the fields that the item has with a non-null value; for the others the event keeps
// what it already holds. An item that is not an object changes nothing. Example: {"item_id": "7",
// "item_title": null} sets ZelvoEventArticleId to "7" and leaves ZelvoEventArticleTitle alone.
void copyItemKeys(const Json& item, Json& event) {
    if (!item.is_object()) return;
    for (const auto& [from, to] : kItemKeys)
        if (const auto it = item.find(from); it != item.end() && !it->is_null()) event[to] = *it;
}

// Null when there is no navigation controller, when nothing is visible, or when the visible
// controller is not a ZVViewController, so callers must test it. The shared pointer keeps the
// screen alive while its state is read.
std::shared_ptr<ZVViewController> visibleScreen() {
    auto nav = ZVUtilities::getAppDelegate().navController();
    if (!nav) return nullptr;
    auto* visible = nav->visibleViewController();
    if (!visible) return nullptr;
    return std::dynamic_pointer_cast<ZVViewController>(visible->shared_from_this());
}

// The article of the PDF reader when it is the visible screen: nothing when another screen is
// visible; null when the reader's article is not in the content model.
std::optional<Json> readerArticle() {
    auto nav = ZVUtilities::getAppDelegate().navController();
    const auto* reader = nav ? dynamic_cast<const ZVPDFReaderScreen*>(nav->visibleViewController()) : nullptr;
    if (!reader) return std::nullopt;
    const Json info = reader->pdfInfoDict();
    const std::string itemId = platform::textForKey(info, "item_id");
    // A null Json is not the same answer as nullopt: favouriteEventParameters keeps the caller's
    // item on nullopt and drops it on null.
    if (itemId.empty()) return Json(nullptr);
    return ZVDataSourceManager::sharedInstance().getArticleItem(itemId).value_or(Json(nullptr));
}

// The article a screen shows: its list's entry at its current page.
std::optional<Json> articleShownBy(const ZVViewController& screen) {
    const Json articles = screen.articlesDataSource();
    const int64_t index = zvscreens::indexOfPageView(screen.currentArticleView());
    // With three articles the indexes 0 to 2 pass; with an empty list even 0 fails. The sign is
    // tested before the cast because size_t cannot hold a negative index.
    if (!screen.currentArticleView() || !articles.is_array() || index < 0 || static_cast<size_t>(index) >= articles.size())
        return std::nullopt;
    return articles[static_cast<size_t>(index)];
}

// The last step of both event builders, so the action parameters are applied to an event that
// already has its own keys. actionValueParams is shared and can change with a later command, so it
// must be read here and not in the queued task.
Json withActionParameters(Json event) {
    return ZVAnalyticsEventMap::applyActionParameters(std::move(event), ZVDataSource::sharedInstance().actionValueParams,
                                                      ZVDataSource::returnDefaultKeys());
}

// The parameters and the type are moved into the task, which then owns all it needs and does not
// touch the screen.
void send(Json params, std::string type, bool onHighPriorityQueue) {
    auto task = [params = std::move(params), type = std::move(type)]() mutable {
        // The sender is looked up when the task runs, not when it is queued. Without one the event
        // is dropped silently.
        if (AnalyticDelegate* sender = ZVAnalyticsFactory::sharedInstance().getAnalyticSender())
            sender->sendFavoriteViewEvent(params, type);
    };
    if (onHighPriorityQueue) platform::DispatchQueue::global(platform::DispatchQueue::Priority::High).async(std::move(task));
    else ZVUtilities::getAppDelegate().launchQueue()->async(std::move(task));
}

}  // namespace

// Picks the article in this order: the open PDF reader's article, the item passed in, then the
// current article of a visible Article screen. If none is found the event still goes out, without
// item keys from here.
std::optional<Json> ZVViewController::favouriteEventParameters(const std::string& type, const std::optional<Json>& item,
                                                               const std::optional<std::string>& tags) const {
    // The one case with no event at all: no item was passed and this screen is not an Article
    // screen. sendFavAnalytics then returns without sending.
    if (!item && screenKind() != ZVScreenKind::Article) return std::nullopt;
    std::optional<Json> shownItem = item;
    if (auto article = readerArticle()) shownItem = article->is_null() ? std::nullopt : std::optional<Json>(*article);
    Json event = ZVDataSource::getAnalyticsDataDict();
    // A favourite operation is reported as a moment: it starts now and lasts "0.0", whatever the
    // screen's own start time is.
    event[kStartTime] = ZVUtilities::getCurrentTimeString();
    event[kTimeSpent] = "0.0";
    event["ZelvoFavoriteOperation"] = type;
    if (shownItem) {
        copyItemKeys(*shownItem, event);
    } else if (auto visible = visibleScreen(); visible && visible->screenKind() == ZVScreenKind::Article) {
        if (const auto shown = articleShownBy(*visible)) copyItemKeys(*shown, event);
    }
    if (tags) event["ZelvoEventFavTagNames"] = *tags;
    return withActionParameters(std::move(event));
}

// Unlike favouriteEventParameters this always yields an event, and it never looks for an article
// itself: without an item the event gets no item keys here, as when whole tags are deleted.
Json ZVViewController::tagEventParameters(const std::optional<Json>& item, const std::string& type,
                                          const std::optional<std::string>& tags,
                                          const std::optional<std::string>& modifyAction) {
    Json event = ZVDataSource::getAnalyticsDataDict();
    if (auto visible = visibleScreen()) {
        const std::string start = visible->startTimeString();
        // With no start stamp, or no visible screen, both time keys stay as the common parameters
        // left them, so start and duration are set together or not at all.
        if (!start.empty()) {
            event[kStartTime] = start;
            // The stamps are in the format of our own clock, read as such.
            event[kTimeSpent] = ZVUtilities::timeSpentOnEvent(start);
        }
    }
    event["ZelvoFavoriteOperation"] = type;
    if (item) copyItemKeys(*item, event);
    if (tags) event["ZelvoEventFavTagNames"] = *tags;
    if (modifyAction) event["ZelvoEventFavModifyAction"] = *modifyAction;
    return withActionParameters(std::move(event));
}

void ZVViewController::sendFavAnalytics(const std::string& type, const std::optional<Json>& item,
                                        const std::optional<std::string>& tags, bool onHighPriorityQueue) {
    // Built before anything is queued, so a change of screen after this call cannot alter what the
    // event reports.
    auto params = favouriteEventParameters(type, item, tags);
    if (!params) return;
    send(std::move(*params), type, onHighPriorityQueue);
}

void ZVViewController::sendTagAnalytics(const std::optional<Json>& item, const std::string& type,
                                        const std::optional<std::string>& tags,
                                        const std::optional<std::string>& modifyAction) {
    send(tagEventParameters(item, type, tags, modifyAction), type, false);
}
