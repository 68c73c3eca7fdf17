#pragma once
// The application delegate's state of content and design refreshes, background fetches and
// incremental article fetches.
// Zelvo_IPadAppDelegate holds it; code reaches it through the delegate's accessors, any thread:
// every flag and number is atomic and every object field is guarded by the lock of this part, and
// an accessor answers a copy (a shared object is held through std::shared_ptr). Text fields answer
// "" when no text is set.

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "platform/Values.h"

namespace platform {
class ViewController;
}  // namespace platform

class ZVRefreshState {
public:
    // screen that started a JSON refresh
    std::shared_ptr<platform::ViewController> refreshedViewCnt() const { std::lock_guard<std::mutex> lock(mutex_); return mRefreshedViewCnt; }
    void setRefreshedViewCnt(std::shared_ptr<platform::ViewController> value) { std::lock_guard<std::mutex> lock(mutex_); mRefreshedViewCnt = std::move(value); }
    // category ids to refresh (array; null when none)
    platform::Json refreshedCatIds() const { std::lock_guard<std::mutex> lock(mutex_); return mRefreshedCatIds; }
    void setRefreshedCatIds(platform::Json value) { std::lock_guard<std::mutex> lock(mutex_); mRefreshedCatIds = std::move(value); }
    // a refresh started from the background runs
    bool isBackgroundRefreshIsInProgress() const { return mIsBackgroundRefreshIsInProgress.load(); }
    void setIsBackgroundRefreshIsInProgress(bool value) { mIsBackgroundRefreshIsInProgress.store(value); }
    // an incremental fetch started by swiping runs
    bool swipeFetchInProgress() const { return swipeFetchInProgress_.load(); }
    void setSwipeFetchInProgress(bool value) { swipeFetchInProgress_.store(value); }
    // a content or design refresh or a restart runs
    bool refreshInProgress() const { return mRefreshInProgress.load(); }
    void setRefreshInProgress(bool value) { mRefreshInProgress.store(value); }
    // frame and message of the refresh overlay given by the page
    std::shared_ptr<platform::Json> refreshFrameDict() const { std::lock_guard<std::mutex> lock(mutex_); return mRefreshFrameDict; }
    void setRefreshFrameDict(std::shared_ptr<platform::Json> value) { std::lock_guard<std::mutex> lock(mutex_); mRefreshFrameDict = std::move(value); }
    // a background fetch runs; cache paths then use the staging folders
    bool bgFetch() const { return bgFetch_.load(); }
    void setBgFetch(bool value) { bgFetch_.store(value); }
    // a category download started from a template runs
    bool quollIssueDownloadIsInProgress() const { return mQuollIssueDownloadIsInProgress.load(); }
    void setQuollIssueDownloadIsInProgress(bool value) { mQuollIssueDownloadIsInProgress.store(value); }
    // the refresh overlay is transparent
    bool overlayTransparent() const { return overlayTransparent_.load(); }
    void setOverlayTransparent(bool value) { overlayTransparent_.store(value); }
    // incremental article fetch runs
    bool isIncrementalFetchInProgress() const { return isIncrementalFetchInProgress_.load(); }
    void setIsIncrementalFetchInProgress(bool value) { isIncrementalFetchInProgress_.store(value); }
    // set by notifications; not read
    bool bgToFgRefresh() const { return bgToFgRefresh_.load(); }
    void setBgToFgRefresh(bool value) { bgToFgRefresh_.store(value); }
    // a background fetch was started while in the foreground
    bool foregroundBGFetch() const { return foregroundBGFetch_.load(); }
    void setForegroundBGFetch(bool value) { foregroundBGFetch_.store(value); }
    // message of a page-driven refresh
    std::string updateString() const { std::lock_guard<std::mutex> lock(mutex_); return mUpdateString; }
    void setUpdateString(std::string value) { std::lock_guard<std::mutex> lock(mutex_); mUpdateString = std::move(value); }
    // callback of a page-driven refresh
    std::string refreshCallback() const { std::lock_guard<std::mutex> lock(mutex_); return mRefreshCallback; }
    void setRefreshCallback(std::string value) { std::lock_guard<std::mutex> lock(mutex_); mRefreshCallback = std::move(value); }
    // content of a background-fetch callback
    std::string bgFetchCallBackContent() const { std::lock_guard<std::mutex> lock(mutex_); return bgFetchCallBackContent_; }
    void setBgFetchCallBackContent(std::string value) { std::lock_guard<std::mutex> lock(mutex_); bgFetchCallBackContent_ = std::move(value); }

private:
    mutable std::mutex mutex_;
    std::shared_ptr<platform::ViewController> mRefreshedViewCnt;
    platform::Json mRefreshedCatIds;
    std::atomic<bool> mIsBackgroundRefreshIsInProgress{false};
    std::atomic<bool> swipeFetchInProgress_{false};
    std::atomic<bool> mRefreshInProgress{false};
    std::shared_ptr<platform::Json> mRefreshFrameDict;
    std::atomic<bool> bgFetch_{false};
    std::atomic<bool> mQuollIssueDownloadIsInProgress{false};
    std::atomic<bool> overlayTransparent_{false};
    std::atomic<bool> isIncrementalFetchInProgress_{false};
    std::atomic<bool> bgToFgRefresh_{false};
    std::atomic<bool> foregroundBGFetch_{false};
    std::string mUpdateString;
    std::string mRefreshCallback;
    std::string bgFetchCallBackContent_;
};
