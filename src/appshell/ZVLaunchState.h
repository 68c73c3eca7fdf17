#pragma once
// The application delegate's state of the launch: its records and steps, what it found in the
// cache, the home page it chose.
// Zelvo_IPadAppDelegate holds it; code reaches it through the delegate's accessors, any thread:
// every flag and number is atomic and every object field is guarded by the lock of this part, and
// an accessor answers a copy (a shared object is held through std::shared_ptr). Text fields answer
// "" when no text is set.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/Values.h"

class ZVCategoryDownloadManager;

// Launch flags, zeroed at every launch and restart.
struct RequestType {
    int32_t templatesReady = 0;       // the templates are in place
    int32_t contentJsonReady = 0;     // the skeleton and category JSON are in the model
    int32_t categoryDataReady = 0;    // the category data is in the model
    int32_t adLogoFinished = 0;       // the ad logo step has ended
};

// 0 when a launch attempt starts, 1 when the app settings have arrived.
struct AppLaunchData {
    int32_t settingsReceived = 0;
};

// Location bookkeeping of the device-information post.
struct locationUpdateType {
    int32_t failureReported = 0;
    int32_t locationReported = 0;
};

class ZVLaunchState {
public:
    // fetch templates with the single all-templates request
    bool needToGetAllTemplate() const { return mNeedToGetAllTemplate.load(); }
    void setNeedToGetAllTemplate(bool value) { mNeedToGetAllTemplate.store(value); }
    // step to run once the app settings have arrived
    std::function<void()> selectorName() const { std::lock_guard<std::mutex> lock(mutex_); return mSelectorName; }
    void setSelectorName(std::function<void()> value) { std::lock_guard<std::mutex> lock(mutex_); mSelectorName = std::move(value); }
    // launch flags
    std::shared_ptr<RequestType> requestType() const { std::lock_guard<std::mutex> lock(mutex_); return mRequestType; }
    void setRequestType(std::shared_ptr<RequestType> value) { std::lock_guard<std::mutex> lock(mutex_); mRequestType = std::move(value); }
    // launch settings flag
    std::shared_ptr<AppLaunchData> appLaunchData() const { std::lock_guard<std::mutex> lock(mutex_); return mAppLaunchData; }
    void setAppLaunchData(std::shared_ptr<AppLaunchData> value) { std::lock_guard<std::mutex> lock(mutex_); mAppLaunchData = std::move(value); }
    // location bookkeeping
    std::shared_ptr<locationUpdateType> locUpdate() const { std::lock_guard<std::mutex> lock(mutex_); return mLocUpdate; }
    void setLocUpdate(std::shared_ptr<locationUpdateType> value) { std::lock_guard<std::mutex> lock(mutex_); mLocUpdate = std::move(value); }
    // the home page URL
    std::string homePageURLString() const { std::lock_guard<std::mutex> lock(mutex_); return mHomePageURLString; }
    void setHomePageURLString(std::string value) { std::lock_guard<std::mutex> lock(mutex_); mHomePageURLString = std::move(value); }
    // 2 after the set-up
    int imageViewControllerType() const { return mImageViewControllerType.load(); }
    void setImageViewControllerType(int value) { mImageViewControllerType.store(value); }
    // 0 home category screen, 1 article-list screen
    int homePageType() const { return mHomePageType.load(); }
    void setHomePageType(int value) { mHomePageType.store(value); }
    // the home page is in the window
    bool isViewAddedToWindow() const { return mIsViewAddedToWindow.load(); }
    void setIsViewAddedToWindow(bool value) { mIsViewAddedToWindow.store(value); }
    // unused
    bool shouldCacheTemplateIcons() const { return mShouldCacheTemplateIcons.load(); }
    void setShouldCacheTemplateIcons(bool value) { mShouldCacheTemplateIcons.store(value); }
    // set by launchApp; not read
    bool isAppLunchedDynamically() const { return mIsAppLunchedDynamically.load(); }
    void setIsAppLunchedDynamically(bool value) { mIsAppLunchedDynamically.store(value); }
    // first content check of this launch
    bool isFirstLaunch() const { return mIsFirstLaunch.load(); }
    void setIsFirstLaunch(bool value) { mIsFirstLaunch.store(value); }
    // launched from the cached content
    bool launchedWithExistingCache() const { return launchedWithExistingCache_.load(); }
    void setLaunchedWithExistingCache(bool value) { launchedWithExistingCache_.store(value); }
    // the template resources must be deleted at the next caching
    bool shouldDeleteTemplateResources() const { return shouldDeleteTemplateResources_.load(); }
    void setShouldDeleteTemplateResources(bool value) { shouldDeleteTemplateResources_.store(value); }
    // the cache-status fetch failed
    bool isTimeStampFetchFailed() const { return isTimeStampFetchFailed_.load(); }
    void setIsTimeStampFetchFailed(bool value) { isTimeStampFetchFailed_.store(value); }
    // a download of the launch has been started
    bool downloadInProgress() const { return downloadInProgress_.load(); }
    void setDownloadInProgress(bool value) { downloadInProgress_.store(value); }
    // the per-launch set-up has run
    bool doneOneTimeSetUp() const { return doneOneTimeSetUp_.load(); }
    void setDoneOneTimeSetUp(bool value) { doneOneTimeSetUp_.store(value); }
    // JSON text {"quitToLaunch":true} or false, for templates
    std::string quitToLanchString() const { std::lock_guard<std::mutex> lock(mutex_); return quitToLanchString_; }
    void setQuitToLanchString(std::string value) { std::lock_guard<std::mutex> lock(mutex_); quitToLanchString_ = std::move(value); }
    // launch options (null when none)
    platform::Json launchOptions() const { std::lock_guard<std::mutex> lock(mutex_); return launchOptions_; }
    void setLaunchOptions(platform::Json value) { std::lock_guard<std::mutex> lock(mutex_); launchOptions_ = std::move(value); }
    // category download managers of the offline top-up (null until first use)
    std::shared_ptr<std::vector<std::shared_ptr<ZVCategoryDownloadManager>>> catDwnldMgrArray() const { std::lock_guard<std::mutex> lock(mutex_); return catDwnldMgrArray_; }
    void setCatDwnldMgrArray(std::shared_ptr<std::vector<std::shared_ptr<ZVCategoryDownloadManager>>> value) { std::lock_guard<std::mutex> lock(mutex_); catDwnldMgrArray_ = std::move(value); }

private:
    mutable std::mutex mutex_;
    std::atomic<bool> mNeedToGetAllTemplate{false};
    std::function<void()> mSelectorName;
    std::shared_ptr<RequestType> mRequestType;
    std::shared_ptr<AppLaunchData> mAppLaunchData;
    std::shared_ptr<locationUpdateType> mLocUpdate;
    std::string mHomePageURLString;
    std::atomic<int> mImageViewControllerType{0};
    std::atomic<int> mHomePageType{0};
    std::atomic<bool> mIsViewAddedToWindow{false};
    std::atomic<bool> mShouldCacheTemplateIcons{false};
    std::atomic<bool> mIsAppLunchedDynamically{false};
    std::atomic<bool> mIsFirstLaunch{false};
    std::atomic<bool> launchedWithExistingCache_{false};
    std::atomic<bool> shouldDeleteTemplateResources_{false};
    std::atomic<bool> isTimeStampFetchFailed_{false};
    std::atomic<bool> downloadInProgress_{false};
    std::atomic<bool> doneOneTimeSetUp_{false};
    std::string quitToLanchString_;
    platform::Json launchOptions_;
    std::shared_ptr<std::vector<std::shared_ptr<ZVCategoryDownloadManager>>> catDwnldMgrArray_;
};
