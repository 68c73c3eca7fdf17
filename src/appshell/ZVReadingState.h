#pragma once
// The application delegate's state of reading articles, the preview and viewer modes, photo viewing
// and sharing.
// Zelvo_IPadAppDelegate holds it; code reaches it through the delegate's accessors, any thread:
// every flag and number is atomic and every object field is guarded by the lock of this part, and
// an accessor answers a copy (a shared object is held through std::shared_ptr). Text fields answer
// "" when no text is set.

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "platform/Values.h"

class ZVDynamicNetID_Controller_Native;
class ZVDynamicNetID_Controller_Webview;

class ZVReadingState {
public:
    // viewer mode's web entry, made on first use (unused)
    std::shared_ptr<ZVDynamicNetID_Controller_Webview> dynController() const { std::lock_guard<std::mutex> lock(mutex_); return dynController_; }
    void setDynController(std::shared_ptr<ZVDynamicNetID_Controller_Webview> value) { std::lock_guard<std::mutex> lock(mutex_); dynController_ = std::move(value); }
    // viewer mode's native sign-in screen, made on first use
    std::shared_ptr<ZVDynamicNetID_Controller_Native> loginController_native() const { std::lock_guard<std::mutex> lock(mutex_); return loginController_native_; }
    void setLoginController_native(std::shared_ptr<ZVDynamicNetID_Controller_Native> value) { std::lock_guard<std::mutex> lock(mutex_); loginController_native_ = std::move(value); }
    // photo-browser flag
    bool isControllerTagged() const { return isControllerTagged_.load(); }
    void setIsControllerTagged(bool value) { isControllerTagged_.store(value); }
    // the photo viewer was closed once
    bool isPhotoViewerCloseOnce() const { return isPhotoViewerCloseOnce_.load(); }
    void setIsPhotoViewerCloseOnce(bool value) { isPhotoViewerCloseOnce_.store(value); }
    // related articles are being loaded
    bool isLoadRelatedArticles() const { return isLoadRelatedArticles_.load(); }
    void setIsLoadRelatedArticles(bool value) { isLoadRelatedArticles_.store(value); }
    // read by the article screen; nothing sets it
    bool isPerformFetchForRelatedArticles() const { return isPerformFetchForRelatedArticles_.load(); }
    void setIsPerformFetchForRelatedArticles(bool value) { isPerformFetchForRelatedArticles_.store(value); }
    // unused
    std::shared_ptr<void> customClassInstanceRef() const { std::lock_guard<std::mutex> lock(mutex_); return customClassInstanceRef_; }
    void setCustomClassInstanceRef(std::shared_ptr<void> value) { std::lock_guard<std::mutex> lock(mutex_); customClassInstanceRef_ = std::move(value); }
    // URL text offered to nearby sharing
    std::string airDropShareUrl() const { std::lock_guard<std::mutex> lock(mutex_); return airDropShareUrl_; }
    void setAirDropShareUrl(std::string value) { std::lock_guard<std::mutex> lock(mutex_); airDropShareUrl_ = std::move(value); }
    // a page view was tapped
    bool viewTapped() const { return viewTapped_.load(); }
    void setViewTapped(bool value) { viewTapped_.store(value); }
    // the app runs in preview mode
    bool previewMode() const { return previewMode_.load(); }
    void setPreviewMode(bool value) { previewMode_.store(value); }
    // a hosted app has been launched (viewer mode)
    bool isLaunched() const { return isLaunched_.load(); }
    void setIsLaunched(bool value) { isLaunched_.store(value); }
    // preview article refreshed
    bool isPreviewArticleRefreshed() const { return isPreviewArticleRefreshed_.load(); }
    void setIsPreviewArticleRefreshed(bool value) { isPreviewArticleRefreshed_.store(value); }
    // refresh the preview when going back from an article
    bool isPreviewRefreshOnArticleBack() const { return isPreviewRefreshOnArticleBack_.load(); }
    void setIsPreviewRefreshOnArticleBack(bool value) { isPreviewRefreshOnArticleBack_.store(value); }
    // article shown by the horizontal browser (null when none)
    platform::Json currArticleDict() const { std::lock_guard<std::mutex> lock(mutex_); return currArticleDict_; }
    void setCurrArticleDict(platform::Json value) { std::lock_guard<std::mutex> lock(mutex_); currArticleDict_ = std::move(value); }
    // viewer-mode menu toggle
    bool toggle() const { return toggle_.load(); }
    void setToggle(bool value) { toggle_.store(value); }
    // unused
    std::string IshomeCat() const { std::lock_guard<std::mutex> lock(mutex_); return mIshomeCat; }
    void setIshomeCat(std::string value) { std::lock_guard<std::mutex> lock(mutex_); mIshomeCat = std::move(value); }

private:
    mutable std::mutex mutex_;
    std::shared_ptr<ZVDynamicNetID_Controller_Webview> dynController_;
    std::shared_ptr<ZVDynamicNetID_Controller_Native> loginController_native_;
    std::atomic<bool> isControllerTagged_{false};
    std::atomic<bool> isPhotoViewerCloseOnce_{false};
    std::atomic<bool> isLoadRelatedArticles_{false};
    std::atomic<bool> isPerformFetchForRelatedArticles_{false};
    std::shared_ptr<void> customClassInstanceRef_;
    std::string airDropShareUrl_;
    std::atomic<bool> viewTapped_{false};
    std::atomic<bool> previewMode_{false};
    std::atomic<bool> isLaunched_{false};
    std::atomic<bool> isPreviewArticleRefreshed_{false};
    std::atomic<bool> isPreviewRefreshOnArticleBack_{false};
    platform::Json currArticleDict_;
    std::atomic<bool> toggle_{false};
    std::string mIshomeCat;
};
