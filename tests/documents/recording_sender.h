/*
 * Takes the place of a real analytics sender and appends what it receives to two lists: document
 * download and viewer events go to one, custom events to the other, as pairs of a name and a copy
 * of the parameters. The remaining overrides drop what they are given. One mutex covers both
 * lists, and the accessors return copies, so events may arrive on another thread while a test
 * looks at them.
 */
#pragma once
// An analytics sender that keeps the document events and the custom events it is given.

#include "engagement/AnalyticDelegate.h"
#include "platform/Values.h"

#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace zvtest {

using platform::Json;

// Keeps the document events a sender is given.
class RecordingSender : public AnalyticDelegate {
public:
    void sendAnalyticsForDocumentDownloadEvent(const std::string& event, Json& params) override {
        std::lock_guard lock(mutex);
        events.emplace_back(event, params);
    }
    // This event comes without a name, so it is filed under the fixed name "viewer", in order of
    // arrival among the download events.
    void sendDocumentViewerEvent(Json& params) override {
        std::lock_guard lock(mutex);
        events.emplace_back("viewer", params);
    }
    std::vector<std::pair<std::string, Json>> taken() {
        std::lock_guard lock(mutex);
        return events;
    }
    std::vector<std::pair<std::string, Json>> takenCustomEvents() {
        std::lock_guard lock(mutex);
        return customEvents;
    }
    void sendInstallEvent(Json&) override {}
    void sendArticlesViewEvent(Json&) override {}
    void sendArticleViewEvent(Json&, const std::string&) override {}
    void sendSearchViewEvent(Json&) override {}
    void sendFavoriteViewEvent(Json&, const std::string&) override {}
    void sendBookAnalyticsEvent(Json&, const std::string&) override {}
    void sendShareItemEvent(Json&, const std::string&) override {}
    void sendCategoryViewEvent(Json&) override {}
    void sendSessionStatisticsEvent(Json&) override {}
    void sendVideoViewEvent(Json&) override {}
    void sendAdViewEvent(Json&) override {}
    void sendAdClickEvent(Json&) override {}
    void sendCategoryMenuViewEvent(Json&) override {}
    void sendPhotoViewEvent(Json&) override {}
    void sendPhotoViewCloseEvent(Json&) override {}
    void sendInAppBrowserEvent(Json&) override {}
    void sendDeepLinkEvent(Json&) override {}
    // The name arrives last but is stored first, so that both lists hold pairs of the same shape.
    void sendCustomEvent(Json& params, const std::string& name) override {
        std::lock_guard lock(mutex);
        customEvents.emplace_back(name, params);
    }
    void sendLaunchEvent(Json&) override {}
    void sendHomeDisplayEvent() override {}
    void sendPdfPageScrollEvent(const std::string&, Json&) override {}
    void sendPdfPageBookmarkEvent(const std::string&, Json&) override {}
    void sendAppResetEvent(Json&) override {}

    // Guards both lists. The lists are public, so code that reads them directly has to take this
    // lock itself.
    std::mutex mutex;
    std::vector<std::pair<std::string, Json>> events;
    std::vector<std::pair<std::string, Json>> customEvents;
};

}  // namespace zvtest
