#pragma once
// Analytics of documents: downloads and archives of categories, articles and single files, and the
// closing of a document viewer, turned into events for the analytics sender of the run
// (ZVAnalyticsFactory). Without a sender nothing is built or sent.
//
// Event codes and names:
//   1 ZelvoEventCategoryDownloadBegin   5 ZelvoEventArticleDownloadBegin   9 ZelvoEventFileDownloadBegin
//   2 ZelvoEventCategoryDownload        6 ZelvoEventArticleDownload       10 ZelvoEventFileDownload
//   3 ZelvoEventCategoryDownload        7 ZelvoEventArticleDownload       11 ZelvoEventFileDownload
//   4 ZelvoEventCategoryArchive         8 ZelvoEventArticleArchive        12 ZelvoEventFileArchive
// (the second of each group is the ended download, the third the cancelled one, told apart by the
// "ZelvoEventDownloadStatus" parameter); any other code is "unknown event".
//
// Thread-safety: the dictionaries are built on the caller's thread; download events then go to
// the sender on a high-priority global queue, viewer events on the caller's thread.

#include "platform/Values.h"

#include <optional>
#include <string>
#include <vector>

class AnalyticDelegate;

// Parameter keys of the document events.
inline const std::string kZelvoEventCategoryId = "ZelvoEventCategoryId";
inline const std::string kZelvoEventArticleId = "ZelvoEventArticleId";
inline const std::string kZelvoEventFileUrl = "ZelvoEventFileUrl";
inline const std::string kZelvoEventDownloadStatus = "ZelvoEventDownloadStatus";
inline const std::string kZelvoEventDownloadFailedURLs = "ZelvoEventDownloadFailedURLs";
inline const std::string kZelvoEventTimeSpent = "ZelvoEventTimeSpent";
inline const std::string kZelvoEventStartTime = "ZelvoEventStartTime";
inline const std::string kZelvoEventCategoryTitle = "ZelvoEventCategoryTitle";
inline const std::string kZelvoEventArticleTitle = "ZelvoEventArticleTitle";

enum ZLDocumentEvent : int {
    ZLCategoryDownloadBegin = 1,
    ZLCategoryDownloadEnded = 2,
    ZLCategoryDownloadCancelled = 3,
    ZLCategoryArchived = 4,
    ZLArticleDownloadBegin = 5,
    ZLArticleDownloadEnded = 6,
    ZLArticleDownloadCancelled = 7,
    ZLArticleArchived = 8,
    ZLFileDownloadBegin = 9,
    ZLFileDownloadEnded = 10,
    ZLFileDownloadCancelled = 11,
    ZLFileArchived = 12,
};

class ZLDocumentAnalyticsManager {
public:
    using Json = platform::Json;

    void sendAnalyticsForCategoryEvent(int event, const Json& param);
    void sendAnalyticsForArticleEvent(int event, const Json& param);
    void sendAnalyticsForFileEvent(int event, const Json& param);
    // The common parameters, the given ones over them, then "ZelvoEventStartTime" = now; handed
    // to the sender's document-download call on a high-priority global queue.
    void sendDocumentAnalyticsForEvent(int event, const Json& param);
    // A viewer closed: the sender's viewer event with documentAnalyticsEventDict(startTime).
    void sendDocumentViewerAnalytics(const std::optional<std::string>& startTime);

    static std::string eventNameForEvent(long long event);
    // The common analytics parameters with the action parameters applied.
    Json defaultDocumentEventDict() const;
    // The defaults; with a start time "ZelvoEventStartTime" and "ZelvoEventTimeSpent"; and the
    // article of the article screen right below the top screen (id, category id and titles, each
    // when present).
    Json documentAnalyticsEventDict(const std::optional<std::string>& startTime) const;

    // Applies the action parameters to the common ones: a value "default.<key>" moves the common
    // parameter <key> to the action parameter's key; a key containing "custom." is added with its
    // value.
    static Json applyActionParameters(Json common, const Json& actionParams, const std::vector<std::string>& defaultKeys);

    // Tests: the sender to use instead of the factory's (nullptr: the factory's again).
    static void setSenderForTesting(AnalyticDelegate* sender);
};
