// The home (category) screen's analytics event.

#include "screens/ZVHomeViewController.h"

#include "core/ZVAppSettingsManager.h"
#include "core/ZVConstants.h"
#include "core/ZVDataSourceManager.h"
#include "core/ZVUtilities.h"
#include "engagement/ZVAnalyticsEventMap.h"
#include "engagement/ZVAnalyticsFactory.h"
#include "networking/ZVDataSource.h"
#include "platform/DispatchQueue.h"
#include "screens/ZVScreensShellSeam.h"
#include "templates/NSURLRequest+Additions.h"

// Builds the analytics event of the category page and passes it on in two ways: activeScreenEvent
// returns it with its name, and sendCategoryAnalytics gives it to the analytics sender once the
// view has disappeared. Both rely on createCategoryEventDict, which extends the data source's
// analytics dictionary with the category id, the times and the template name. The page's own
// analytics keys live in the shared ZVDataSource, so they are read before the sending moves to a
// background queue.
platform::Json ZVHomeViewController::createCategoryEventDict(std::optional<std::string>* /*customEvent*/) {
    platform::Json event = ZVDataSource::getAnalyticsDataDict();
    if (categoryId()) event["ZelvoEventCategoryId"] = *categoryId();
    // Without an analytics settings object the event ends here, with the category id but no times,
    // template name or page keys.
    if (!ZVAppSettingsManager::sharedInstance().getAnalyticInfo().is_object()) return event;
    const std::string start = startTimeString();
    event[kStartTime] = start;
    event[kTimeSpent] = ZVUtilities::timeSpentOnEvent(start);
    // The screen's own template name wins over the request's "tmpl" value; with neither, the key
    // is still present and holds null.
    if (!categoryTemplateName().empty()) event["ZelvoEventTemplateName"] = categoryTemplateName();
    else if (auto name = valueForKey(webRequest(), "tmpl")) event["ZelvoEventTemplateName"] = *name;
    else event["ZelvoEventTemplateName"] = nullptr;
    ZVDataSource& source = ZVDataSource::sharedInstance();
    if (!ZVAnalyticsEventMap::applyPageAnalytics(event, source.keysArray, source.valuesDict, "default.ZelvoCategoryDisplay")) {
        // Both halves are emptied together, so that names and values never get out of step for the
        // next event.
        source.keysArray = platform::Json::array();
        source.valuesDict = platform::Json::object();
    }
    return event;
}

std::optional<ZVScreenAnalyticsEvent> ZVHomeViewController::activeScreenEvent() {
    std::optional<std::string> custom;
    platform::Json event = createCategoryEventDict(&custom);
    return ZVScreenAnalyticsEvent{std::move(event), custom.value_or("ZelvoCategoryDisplay")};
}

void ZVHomeViewController::sendCategoryAnalytics() {
    // The screen's fields and the page's analytics keys are read here, on the main thread; only
    // the sending leaves it.
    platform::Json event = createCategoryEventDict(nullptr);
    platform::DispatchQueue::global(platform::DispatchQueue::Priority::High).async([event = std::move(event)]() mutable {
        // The sender is looked up when the task runs; with none configured the event is dropped.
        if (AnalyticDelegate* sender = ZVAnalyticsFactory::sharedInstance().getAnalyticSender())
            sender->sendCategoryViewEvent(event);
    });
}

void ZVHomeViewController::viewDidDisappear(bool animated) {
    ZVGestureViewController::viewDidDisappear(animated);
    if (isViewLoaded()) ZVScreensShellSeam::removeActivityView(view());
    // With no categories in the model there was no category page to report, so nothing is sent.
    if (ZVDataSourceManager::sharedInstance().categoryCount() > 0 && ZVUtilities::isTemplateAvailabaleForType(1)) sendCategoryAnalytics();
}
