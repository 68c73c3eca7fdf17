// The article screen's extras: ad entries mixed into its list, the article-view event of each
// article the reader leaves, and the "finished" report of native pages.

#include "screens/ZVArticleViewController.h"

#include "core/ZVAppSettingsManager.h"
#include "core/ZVConstants.h"
#include "core/ZVUtilities.h"
#include "documents/ZLCustomContentManager.h"
#include "engagement/ZVAnalyticsEventMap.h"
#include "engagement/ZVAnalyticsFactory.h"
#include "networking/ZVDataSource.h"
#include "platform/DispatchQueue.h"
#include "platform/Log.h"
#include "platform/Url.h"
#include "templates/NSURLRequest+Additions.h"
#include "templates/ZVBridgeRouteTable.h"

namespace {

using Json = platform::Json;

// The ad counter of one check: before the first ad of a direction the "first" counter, when it is
// set, else the regular one; texts and other values read as integers (0 when they are none, and
// a counter below 1 never matches, so it gives no ads).
int adCounter(const Json& settings, bool firstCheck) {
    const Json* regular = platform::objectForKey(settings, "displayCounter");
    const int every = regular ? platform::intValue(*regular) : 0;
    if (!firstCheck) return every;
    const Json* first = platform::objectForKey(settings, "firstDisplayCounterArticle");
    const int firstCount = first ? platform::intValue(*first) : 0;
    return firstCount == 0 ? every : firstCount;
}

void copyArticleField(const Json& from, const char* key, Json& to, const char* as) {
    if (const Json* value = platform::objectForKey(from, key); value && !value->is_null()) to[as] = *value;
}

}  // namespace

// ---- in-list ads ----------------------------------------------------------------------------------

// Seen from the opened article, each direction counts the articles it passes: the first check
// compares against "firstDisplayCounterArticle" (or "displayCounter" when that is 0 or missing),
// every later one against "displayCounter"; where the count is met an ad entry goes in and the
// count starts again. Entries appended later (list growth) get no ads.
void ZVArticleViewController::addZelvoAdsToDataSource() {
    auto& settingsManager = ZVAppSettingsManager::sharedInstance();
    if (!settingsManager.shouldShowZelvoAdsInlineWithArticle()) return;
    const Json settings = settingsManager.shouldEnableInterstitialAd();
    std::optional<std::string> adPage = platform::stringForKey(settings, "adPage");
    if (!adPage) adPage = getDefaultAdPageForZelvoInterstitial();
    if (!adPage || adPage->empty()) return;

    // An article URL of a list the model holds: its copies are the ads. Any other page, or an
    // article the list does not hold, is shown as an ad page.
    Json adEntry = Json{{"adURL", *adPage}, {"isAdPage", "YES"}};
    const auto adRequest = platform::UrlRequest::withString(*adPage);
    if (isArticleURL(adRequest)) {
        const Json list = getDataSourceForId(getArticlesIDFromRequest(adRequest).value_or(std::string()));
        const std::string adArticleId = getArticleIdForRequest(adRequest).value_or(std::string());
        if (list.is_array()) {
            for (const Json& entry : list) {
                const Json* id = platform::objectForKey(entry, "item_id");
                if (!id || platform::textOf(*id) != adArticleId) continue;
                adItemId = adArticleId;
                adEntry = entry;
                break;
            }
        }
    }

    const Json& articles = mArticles;
    const int64_t count = static_cast<int64_t>(articles.size());
    const int64_t opened = getIndexForItemId(itemId);
    std::vector<Json> front;  // the opened article and those before it, nearest first
    Json rebuilt = Json::array();
    auto counterOfCheck = [&] {
        const bool first = !mDidDisplayAdFirstTime;
        mDidDisplayAdFirstTime = true;
        return adCounter(settings, first);
    };
    if (opened >= 0) {
        if (opened < count) front.push_back(articles[static_cast<size_t>(opened)]);
        mDidDisplayAdFirstTime = false;
        int k = 1;
        for (int64_t n = std::min(opened, count) - 1; n >= 0; --n) {
            if (k == counterOfCheck()) {
                front.push_back(adEntry);
                k = 0;
            }
            front.push_back(articles[static_cast<size_t>(n)]);
            ++k;
        }
        for (auto it = front.rbegin(); it != front.rend(); ++it) rebuilt.push_back(std::move(*it));
    }
    mDidDisplayAdFirstTime = false;
    int k = 1;
    for (int64_t j = opened >= 0 ? opened + 1 : 0; j < count; ++j) {
        if (k == counterOfCheck()) {
            rebuilt.push_back(adEntry);
            k = 0;
        }
        rebuilt.push_back(articles[static_cast<size_t>(j)]);
        ++k;
    }
    mArticles = std::move(rebuilt);
}

bool ZVArticleViewController::isAdIndex(int32_t index) const {
    if (index < 0 || static_cast<size_t>(index) >= mArticles.size()) return false;
    const Json& entry = mArticles[static_cast<size_t>(index)];
    if (!adItemId.empty()) {
        const Json* id = platform::objectForKey(entry, "item_id");
        return id && platform::textOf(*id) == adItemId;
    }
    const Json* flag = platform::objectForKey(entry, "isAdPage");
    return flag && platform::boolValue(*flag);
}

// ---- article analytics ----------------------------------------------------------------------------

Json ZVArticleViewController::createArticleEventDict(const std::optional<Json>& given,
                                                     const std::optional<std::string>& startTime,
                                                     std::optional<std::string>* customEvent) {
    if (customEvent) customEvent->reset();
    Json event = ZVDataSource::getAnalyticsDataDict();
    if (!event.is_object()) event = Json::object();
    Json article = Json::object();
    if (given && given->is_object()) article = *given;
    else if (mCenterIndex >= 0 && static_cast<size_t>(mCenterIndex) < mArticles.size())
        article = mArticles[static_cast<size_t>(mCenterIndex)];
    if (!article.is_object()) article = Json::object();
    copyArticleField(article, "category_id", event, "ZelvoEventCategoryId");
    copyArticleField(article, "item_id", event, "ZelvoEventArticleId");

    if (!ZVAppSettingsManager::sharedInstance().getAnalyticInfo().is_object()) return event;

    const std::string screenStart = startTimeString();
    event[kStartTime] = screenStart;
    event[kTimeSpent] = ZVUtilities::timeSpentOnEvent(startTime && !startTime->empty() ? *startTime : screenStart);
    copyArticleField(article, "category_title", event, "ZelvoEventCategoryTitle");
    copyArticleField(article, "item_title", event, "ZelvoEventArticleTitle");
    if (auto name = getArticleTemplateNameForIndex(mCenterIndex)) event["ZelvoEventTemplateName"] = *name;
    if (const auto request = webRequest()) {
        if (auto contentId = valueForKey(*request, "customContentId")) {
            if (auto articleId = getArticleIdForRequest(request)) event["ZelvoEventArticleId"] = *articleId;
            event["ZelvoEventBitlyID"] = *contentId;
            const Json& store = ZLCustomContentManager::sharedManager().contentDictionary();
            const Json* entry = platform::objectForKey(store, *contentId);
            if (!entry)
                if (const auto plain = platform::removingPercentEncoding(*contentId)) entry = platform::objectForKey(store, *plain);
            if (entry) {
                copyArticleField(*entry, "name", event, "ZelvoEventPresentationTitle");
                copyArticleField(*entry, "id", event, "ZelvoEventPresentationId");
            }
        }
    }

    // The event set the page left: an article-view key adds its parameters, a custom key turns
    // the view into that custom event (and the set stays for the next event).
    ZVDataSource& facade = ZVDataSource::sharedInstance();
    if (auto custom = ZVAnalyticsEventMap::applyPageAnalytics(event, facade.keysArray, facade.valuesDict,
                                                              "default.ZelvoArticleDisplay")) {
        if (customEvent) *customEvent = *custom;
        return event;
    }
    ZVDataSource::removeAnalyticsDataSet();
    return event;
}

void ZVArticleViewController::sendArticleAnalytics(const std::optional<Json>& article,
                                                   const std::optional<std::string>& startTime) {
    // Everything is read here, on the main thread, where the list, the pages and the event set
    // change; the sender gets the finished event off it.
    std::optional<std::string> custom;
    Json event = createArticleEventDict(article, startTime, &custom);
    std::string type = "ZelvoArticleDisplay";
    if (const auto request = webRequest(); request && request->url.absoluteString().find("customContentId") != std::string::npos)
        type = "ZelvoPresentationView";
    AnalyticDelegate* sender = ZVAnalyticsFactory::sharedInstance().getAnalyticSender();
    if (!sender) return;
    platform::DispatchQueue::global(platform::DispatchQueue::Priority::High)
        .async([sender, event = std::move(event), custom = std::move(custom), type = std::move(type)]() mutable {
            if (custom) sender->sendCustomEvent(event, *custom);
            else sender->sendArticleViewEvent(event, type);
        });
}

void ZVArticleViewController::sendArticleAnalyticsWithTime(const Json& article, const std::optional<std::string>& startTime) {
    sendArticleAnalytics(article, startTime);
}

// ---- native pages ---------------------------------------------------------------------------------

bool ZVArticleViewController::nativePageShouldStartLoad(ZVNewsArticleView& page, const platform::UrlRequest& request,
                                                        platform::NavigationType) {
    const std::string url = request.url.absoluteString();
    const ZLNativeUIView* native = page.nativeUIView();
    const auto made = native ? native->reportOf(request) : std::nullopt;
    const ZVScreenCommand* command = ZVBridgeRouteTable::screenCommandFor(ZVBridgeScreen::PageView, ZVBridgeStep::BeforeRouter,
                                                                         made ? &*made : nullptr, url);
    if (!command || command->word != ZVBridgeScreenCommand::finished) {
        ZVLog("[BRIDGE] %s from a native page refused: a native page has no page to answer into",
              ZVBridgeRouteTable::commandWordOf(request.url).c_str());
        return false;
    }
    std::shared_ptr<platform::ViewController> keepAlive = shared_from_this();
    view().setUserInteractionEnabled(true);
    isAppsURLFinishCalled = true;
    pageDidFinish(page.nativeUIView(), true);
    return false;
}
