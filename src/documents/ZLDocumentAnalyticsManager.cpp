/*
 * Builds the parameters of document download and viewer events and hands them to the analytics
 * sender. Both kinds start from the common parameters with the current action's parameters
 * applied, then add their own keys. Download events are assembled on the calling thread and sent
 * from a high-priority global queue, while viewer events are sent directly on the caller's thread.
 * Without a sender nothing is built or sent.
 */
#include "documents/ZLDocumentAnalyticsManager.h"

#include "appshell/Zelvo_IPadAppDelegate.h"
#include "core/ZVUtilities.h"
#include "engagement/ZVAnalyticsEventMap.h"
#include "engagement/ZVAnalyticsFactory.h"
#include "networking/ZVDataSource.h"
#include "platform/DispatchQueue.h"
#include "platform/ui/NavigationController.h"
#include "templates/ZVScreenKind.h"
#include "templates/ZVViewController.h"

#include <atomic>

namespace {

using platform::Json;

// Atomic, so it can be swapped while another thread looks up the sender; null brings back the
// factory's sender.
std::atomic<AnalyticDelegate*> gSenderForTesting{nullptr};

AnalyticDelegate* sender() {
    if (auto* replaced = gSenderForTesting.load()) return replaced;
    return ZVAnalyticsFactory::sharedInstance().getAnalyticSender();
}

// The parameters every analytics event carries.
Json commonAnalyticsParameters() { return ZVDataSource::getAnalyticsDataDict(); }

std::vector<std::string> commonParameterKeys(const Json& common) {
    std::vector<std::string> keys;
    for (const auto& [key, value] : common.items()) keys.push_back(key);
    return keys;
}

}  // namespace

// The replacement is not owned. Queued download events hold its raw pointer, so it must outlive
// them even after being replaced here.
void ZLDocumentAnalyticsManager::setSenderForTesting(AnalyticDelegate* replacement) { gSenderForTesting = replacement; }

std::string ZLDocumentAnalyticsManager::eventNameForEvent(long long event) {
    // Ended and cancelled share one name for categories, articles and files alike, so only the
    // parameters passed along can tell them apart. An unlisted value is not dropped: it goes out
    // as "unknown event".
    switch (event) {
        case ZLCategoryDownloadBegin: return "ZelvoEventCategoryDownloadBegin";
        case ZLCategoryDownloadEnded:
        case ZLCategoryDownloadCancelled: return "ZelvoEventCategoryDownload";
        case ZLCategoryArchived: return "ZelvoEventCategoryArchive";
        case ZLArticleDownloadBegin: return "ZelvoEventArticleDownloadBegin";
        case ZLArticleDownloadEnded:
        case ZLArticleDownloadCancelled: return "ZelvoEventArticleDownload";
        case ZLArticleArchived: return "ZelvoEventArticleArchive";
        case ZLFileDownloadBegin: return "ZelvoEventFileDownloadBegin";
        case ZLFileDownloadEnded:
        case ZLFileDownloadCancelled: return "ZelvoEventFileDownload";
        case ZLFileArchived: return "ZelvoEventFileArchive";
        default: return "unknown event";
    }
}

Json ZLDocumentAnalyticsManager::applyActionParameters(Json common, const Json& actionParams,
                                                       const std::vector<std::string>& defaultKeys) {
    return ZVAnalyticsEventMap::applyActionParameters(std::move(common), actionParams, defaultKeys);
}

Json ZLDocumentAnalyticsManager::defaultDocumentEventDict() const {
    Json common = commonAnalyticsParameters();
    // The keys are copied out first because the next line moves common away.
    const auto keys = commonParameterKeys(common);
    return applyActionParameters(std::move(common), ZVDataSource::sharedInstance().actionValueParams, keys);
}

// The category, article and file entry points behave alike: the event value alone picks the name,
// and nothing checks that it fits the entry point used.
void ZLDocumentAnalyticsManager::sendAnalyticsForCategoryEvent(int event, const Json& param) {
    sendDocumentAnalyticsForEvent(event, param);
}

void ZLDocumentAnalyticsManager::sendAnalyticsForArticleEvent(int event, const Json& param) {
    sendDocumentAnalyticsForEvent(event, param);
}

void ZLDocumentAnalyticsManager::sendAnalyticsForFileEvent(int event, const Json& param) {
    sendDocumentAnalyticsForEvent(event, param);
}

void ZLDocumentAnalyticsManager::sendDocumentAnalyticsForEvent(int event, const Json& param) {
    AnalyticDelegate* target = sender();
    if (!target) return;
    Json params = defaultDocumentEventDict();
    // The caller's values replace defaults of the same key; a param that is not an object adds
    // nothing.
    if (param.is_object())
        for (const auto& [key, value] : param.items()) params[key] = value;
    // Written after the merge, so a start time passed in param is replaced by the current time.
    params[kZelvoEventStartTime] = ZVUtilities::getCurrentTimeString();
    // The name and parameters move into the task, which then needs nothing from this manager; the
    // sender is held only as a raw pointer and must still exist when the task runs.
    platform::DispatchQueue::global(platform::DispatchQueue::Priority::High)
        .async([target, name = eventNameForEvent(event), params = std::move(params)]() mutable {
            target->sendAnalyticsForDocumentDownloadEvent(name, params);
        });
}

void ZLDocumentAnalyticsManager::sendDocumentViewerAnalytics(const std::optional<std::string>& startTime) {
    AnalyticDelegate* target = sender();
    if (!target) return;
    Json params = documentAnalyticsEventDict(startTime);
    target->sendDocumentViewerEvent(params);
}

// Finds the article through the navigation stack: the viewer is expected on top, with the article
// screen right below it. Whenever a link of that chain is missing, the parameters gathered so far
// are returned, so the event goes out without article details.
Json ZLDocumentAnalyticsManager::documentAnalyticsEventDict(const std::optional<std::string>& startTime) const {
    Json params = defaultDocumentEventDict();
    // Without a start time, neither it nor the time spent is added here.
    if (startTime) {
        params[kZelvoEventStartTime] = *startTime;
        params[kZelvoEventTimeSpent] = ZVUtilities::timeSpentOnEvent(*startTime);
    }
    const auto nav = ZVUtilities::getAppDelegate().navController();
    if (!nav) return params;
    const auto screens = nav->viewControllers();
    // Also guards the index below: size() - 2 is unsigned and would wrap with fewer than two
    // screens. With three screens, index 1 is examined.
    if (screens.size() < 2) return params;
    const auto* below = dynamic_cast<const ZVViewController*>(screens[screens.size() - 2].get());
    if (!below || below->screenKind() != ZVScreenKind::Article) return params;
    const Json articles = below->articlesDataSource();
    if (!articles.is_array()) return params;
    for (const auto& article : articles) {
        // The screen knows only the id of its article, so the titles and the category come from
        // the entry with that id; the first match ends the search.
        if (!article.is_object() || platform::textForKey(article, "item_id") != below->articleitemId) continue;
        // Pairs each article field with its event key. A missing or null field leaves params as it
        // was: an article with an item_id but a null item_title adds the id and no title.
        const std::pair<const char*, const std::string*> fields[] = {{"item_id", &kZelvoEventArticleId},
                                                                     {"category_id", &kZelvoEventCategoryId},
                                                                     {"category_title", &kZelvoEventCategoryTitle},
                                                                     {"item_title", &kZelvoEventArticleTitle}};
        for (const auto& [field, key] : fields)
            if (const Json* value = platform::objectForKey(article, field); value && !value->is_null()) params[*key] = *value;
        break;
    }
    return params;
}
