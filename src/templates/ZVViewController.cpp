#include "templates/ZVViewController.h"

#include "appshell/Zelvo_IPadAppDelegate.h"
#include "core/ZVAppSettingsManager.h"
#include "core/ZVConstants.h"
#include "core/ZVDataSourceManager.h"
#include "core/ZVUtilities.h"
#include "platform/Log.h"
#include "platform/MainLoop.h"
#include "platform/UserDefaults.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/View.h"

#include <atomic>

namespace {
// Set while the banner ad is laid out at its place; shared by all screens.
std::atomic<bool> gBannerShrinkFlag{false};
}  // namespace

ZVViewController::ZVViewController() = default;

ZVViewController::ZVViewController(std::string nibName) : platform::ViewController(std::move(nibName)) {}

ZVViewController::~ZVViewController() {
    // Every notification of the screen ends with it.
    auto& center = platform::NotificationCenter::defaultCenter();
    for (const auto& [name, token] : mObservers) center.removeObserver(token);
    mObservers.clear();
    center.removeObserver(static_cast<const void*>(this));
    destroyLoadTimer();
}

std::shared_ptr<ZVViewController> ZVViewController::sharedScreen() {
    return std::dynamic_pointer_cast<ZVViewController>(shared_from_this());
}

// ---- accessors --------------------------------------------------------------------------------

platform::WebView* ZVViewController::callingWebView() const {
    auto view = mCallingWebView.lock();
    return dynamic_cast<platform::WebView*>(view.get());
}

void ZVViewController::setCallingWebView(platform::WebView* webView) {
    if (!webView) {
        mCallingWebView.reset();
        return;
    }
    mCallingWebView = webView->weak_from_this();
}

ZVViewController* ZVViewController::previousController() const {
    return dynamic_cast<ZVViewController*>(mPreviousController.lock().get());
}

void ZVViewController::setPreviousController(ZVViewController* controller) {
    if (controller) mPreviousController = controller->weak_from_this();
    else mPreviousController.reset();
}

ZVViewController* ZVViewController::nextController() const {
    return dynamic_cast<ZVViewController*>(mNextController.lock().get());
}

void ZVViewController::setNextController(ZVViewController* controller) {
    if (controller) mNextController = controller->weak_from_this();
    else mNextController.reset();
}

std::string ZVViewController::startVideoTime() const {
    std::lock_guard<std::mutex> lock(mAtomicMutex);
    return mStartVideoTime;
}
void ZVViewController::setStartVideoTime(std::string value) {
    std::lock_guard<std::mutex> lock(mAtomicMutex);
    mStartVideoTime = std::move(value);
}
std::string ZVViewController::startDocumentViewerTime() const {
    std::lock_guard<std::mutex> lock(mAtomicMutex);
    return mStartDocumentViewerTime;
}
void ZVViewController::setStartDocumentViewerTime(std::string value) {
    std::lock_guard<std::mutex> lock(mAtomicMutex);
    mStartDocumentViewerTime = std::move(value);
}
std::string ZVViewController::startUPTime() const {
    std::lock_guard<std::mutex> lock(mAtomicMutex);
    return mStartUPTime;
}
void ZVViewController::setStartUPTime(std::string value) {
    std::lock_guard<std::mutex> lock(mAtomicMutex);
    mStartUPTime = std::move(value);
}
std::string ZVViewController::startTimeString() const {
    std::lock_guard<std::mutex> lock(mAtomicMutex);
    return mStartTimeString;
}
void ZVViewController::setStartTimeString(std::string value) {
    std::lock_guard<std::mutex> lock(mAtomicMutex);
    mStartTimeString = std::move(value);
}

std::vector<std::shared_ptr<ZVCategoryDownloadManager>> ZVViewController::catDownloadManagerArray() const {
    std::lock_guard<std::mutex> lock(mAtomicMutex);
    return mCatDownloadManagerArray;
}
void ZVViewController::setCatDownloadManagerArray(std::vector<std::shared_ptr<ZVCategoryDownloadManager>> value) {
    std::lock_guard<std::mutex> lock(mAtomicMutex);
    mCatDownloadManagerArray = std::move(value);
}

bool ZVViewController::bannerShrinkFlag() { return gBannerShrinkFlag.load(); }
void ZVViewController::setBannerShrinkFlag(bool on) { gBannerShrinkFlag.store(on); }

std::shared_ptr<platform::NavigationController> ZVViewController::appNavigationController() {
    return ZVUtilities::getAppDelegate().navController();
}

void ZVViewController::observe(const std::string& name, std::function<void(const platform::Notification&)> callback) {
    stopObserving(name);
    auto token = platform::NotificationCenter::defaultCenter().addObserver(static_cast<const void*>(this), name,
                                                                           nullptr, std::move(callback));
    mObservers.emplace_back(name, token);
}

void ZVViewController::stopObserving(const std::string& name) {
    auto& center = platform::NotificationCenter::defaultCenter();
    for (auto it = mObservers.begin(); it != mObservers.end();) {
        if (it->first == name) {
            center.removeObserver(it->second);
            it = mObservers.erase(it);
        } else {
            ++it;
        }
    }
}

std::optional<platform::Json> ZVViewController::checkCatData(ZVViewController*, const std::string&) {
    return std::nullopt;
}
