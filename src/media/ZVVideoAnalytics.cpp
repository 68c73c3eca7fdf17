/*
 * Builds the event of a watched video and hands it to the analytics sender. `eventDict` starts
 * from the common parameters, adds the video's own values, then those of the article on the screen
 * behind, and lets the page-defined parameters work on the result last. `send` takes the finished
 * event and passes it on from a background queue, or drops it when there is no sender.
 */
#include "media/ZVVideoAnalytics.h"

#include "core/ZVConstants.h"
#include "core/ZVUtilities.h"
#include "engagement/AnalyticDelegate.h"
#include "engagement/ZVAnalyticsEventMap.h"
#include "engagement/ZVAnalyticsFactory.h"
#include "networking/ZVDataSource.h"
#include "platform/DispatchQueue.h"
#include "templates/ZVViewController.h"

namespace ZVVideoAnalytics {

using platform::Json;

Json eventDict(const std::string& start, const std::optional<std::string>& videoURL,
               const platform::ViewController* behind) {
    Json event = ZVDataSource::getAnalyticsDataDict();
    if (!event.is_object()) event = Json::object();
    // An empty start leaves the stamp out, yet the time spent is still asked for and set.
    if (!start.empty()) event[kStartTime] = start;
    event[kTimeSpent] = ZVUtilities::timeSpentOnEvent(start);
    if (videoURL && !videoURL->empty()) event["ZelvoEventVideoURL"] = *videoURL;
    // The cast gives null for a null `behind` and for a screen of another class; the article
    // fields are then skipped.
    const auto* screen = dynamic_cast<const ZVViewController*>(behind);
    if (screen && screen->screenKind() == ZVScreenKind::Article) {
        const auto itemId = screen->shownArticleItemId();
        const Json articles = screen->articlesDataSource();
        if (itemId && articles.is_array()) {
            for (const Json& article : articles) {
                if (!article.is_object() || platform::textForKey(article, "item_id") != *itemId) continue;
                const std::pair<const char*, const char*> fields[] = {
                    {"item_id", "ZelvoEventArticleId"},
                    {"category_id", "ZelvoEventCategoryId"},
                    {"category_title", "ZelvoEventCategoryTitle"},
                    {"item_title", "ZelvoEventArticleTitle"}};
                // An absent or null field is skipped, so the event keeps whatever it already held
                // under that key.
                for (const auto& [field, key] : fields)
                    if (const Json* value = platform::objectForKey(article, field); value && !value->is_null())
                        event[key] = *value;
                // The first match ends the search; a later article with the same id is not read.
                break;
            }
        }
    }
    const Json params = ZVDataSource::sharedInstance().actionValueParams;
    if (params.is_object() && !params.empty())
        event = ZVAnalyticsEventMap::applyActionParameters(std::move(event), params, ZVDataSource::returnDefaultKeys());
    return event;
}

void send(Json event) {
    AnalyticDelegate* sender = ZVAnalyticsFactory::sharedInstance().getAnalyticSender();
    if (!sender) return;
    platform::DispatchQueue::global(platform::DispatchQueue::Priority::High).async([sender, event]() mutable {
        sender->sendVideoViewEvent(event);
    });
}

}  // namespace ZVVideoAnalytics
