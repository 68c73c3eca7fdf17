#pragma once
// Downloads one category's JSON (with its subcategories and article lists) with a synchronous
// platform POST on its queue's thread and, for a root category, puts it in place of the old one in
// the content model and in the stored content JSON. Reports to its manager.
//
// What changes the model: an answer the download gate accepts as that category. For category "-1"
// only an array (the list of root categories) replaces the model; for another root category its
// "json" object (that category, with its articles) replaces the category, and only an explicitly
// empty "json" ([] or {}) removes it, once the server's list of categories no longer names it (while
// it does, the empty answer is a failure); a null "json" changes nothing. An answer that is less
// than the copy kept is a failure and changes nothing: for the category and each subcategory whose
// kept record holds a list of articles and which the server's list still names, the answer must
// hold its record with a list of articles no shorter. Any other answer is a failure and changes
// nothing.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "networking/ZVOperation.h"
#include "platform/HookTable.h"
#include "platform/HttpClient.h"
#include "platform/Values.h"

class ZVCategoryDownloadManager;

// User-defaults flags the content downloads set for the image preloading and issue downloads.
inline const std::string kIsImageDownloadInProgress = "IsImageDownloadInProgress";
inline const std::string kIsImageDownloadedForCategory = "IsImageDownloadedForCategory";
inline const std::string kIsIssueDownloadInProgress = "IsIssueDownloadInProgress";

// Sends a platform POST synchronously on the calling thread and judges the answer as `kind`
// (`name`: the category id of a category); `operation` being cancelled stops it.
ZVJudgedAnswer sendContentRequest(ZVDownloadKind kind, const std::string& url, const platform::Operation& operation,
                                  const std::string& name = {});

// Calls into parts of the application that other code provides (the shell's toolbar progress
// alert and the on-device search index). The owners install them at start; a call that no one
// installed writes a log line saying so and does nothing else.
struct ZVCategoryDownloaderCalls : platform::HookTable<ZVCategoryDownloaderCalls> {
    // The application delegate's network alert of the toolbar progress view (tag 104).
    std::function<void()> removeProgresViewFromToolBarForFalse;
    // The search indexer's refresh of its article entries.
    std::function<void()> generateArticleIndexing;
};

class ZVCategoryDownloader : public ZVOperation {
public:
    bool isRootCategory = false;
    std::string categoryId;
    std::string rootCategoryId;
    std::optional<platform::UrlRequest> categoryURL;  // handed on by the manager; not read here
    bool fetchAll = false;

    std::shared_ptr<ZVCategoryDownloadManager> manager() const;
    void setManager(const std::shared_ptr<ZVCategoryDownloadManager>& manager);

    void main() override;

    // "<base>getjson/jsonObject/<netId>/<id>[/0/100][/0/<fetch>]" with the device and preview markers.
    static std::string categoryURLForId(const std::string& categoryId, bool fetchAll);
    // What the answer's category (`json`: null, [] or {} for none) lacks of `kept`, the copy the model
    // holds of it (null for none), while the server's list of categories (the skeleton) names what
    // is lacking: the category itself, or a record kept with a list of articles, its list, or as
    // many articles. Nothing when the answer holds all of it.
    static std::optional<ZVCheckFinding> lessThanKept(const std::string& categoryId, const platform::Json& json,
                                                      const platform::Json* kept);
    // Puts a parsed answer of a download into the content model in place of the category kept (a
    // root or a root's subcategory), judged against it under the model's lock. Answers why it was
    // refused (lessThanKept, no category in it, none kept to put it in); nothing when it was taken.
    static std::optional<ZVCheckFinding> mergeRootCategoryAnswer(const std::string& categoryId, const platform::Json& answer);

protected:
    bool listensForCancelNotification() const override { return false; }

private:
    std::weak_ptr<ZVCategoryDownloadManager> manager_;
    mutable std::mutex managerMutex_;
};
