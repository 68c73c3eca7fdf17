// The download, delete and refresh commands of pages: categories kept for offline reading (with
// their pictures when asked), one file fetched into the device, a kept category dropped, and the
// content refreshes a page asks for.

#include "templates/ZVViewController.h"

#include "appshell/Zelvo_IPadAppDelegate.h"
#include "core/ZVAppSettingsManager.h"
#include "core/ZVCache.h"
#include "core/ZVConstants.h"
#include "core/ZVDataSourceManager.h"
#include "core/ZVLocalizedString.h"
#include "core/ZVUtilities.h"
#include "documents/ZLDocumentBody.h"
#include "documents/ZLDocumentRequestHandler.h"
#include "networking/ZVFailureWords.h"
#include "networking/ZLImageManager.h"
#include "networking/ZLUserDrivenDesignUpdater.h"
#include "networking/ZVCategoryDownloader.h"
#include "networking/ZVDataSource.h"
#include "networking/ZVImageDownloader.h"
#include "platform/DispatchQueue.h"
#include "platform/FileUtil.h"
#include "networking/ZVDownloadGate.h"
#include "platform/Log.h"
#include "platform/MainLoop.h"
#include "platform/Reachability.h"
#include "platform/URLCache.h"
#include "platform/Url.h"
#include "platform/UserDefaults.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "templates/NSURLRequest+Additions.h"
#include "templates/ZVAlertTags.h"
#include "templates/ZVBridgeAnswer.h"
#include "templates/ZVScreenServices.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace {

using platform::Json;

constexpr int kNoConnectionForDownloadAlertTag = 420;
constexpr int kLoadingCoverTag = 111;
// The launch and refresh watchdog a page-driven refresh starts.
constexpr double kRefreshTimeOut = 40.0;
// The update after a type-1 refresh waits for the cache status to settle.
constexpr double kUpdateApplicationDelay = 0.2;
// The progress bar of an issue download, where the page does not place it.
constexpr double kDefaultX = 254, kDefaultY = 452, kDefaultW = 300, kDefaultH = 100;

const std::string kDownloadCommand = "http://appsurl/download/";
const std::string kDeleteCommand = "http://appsurl/delete/";
const std::string kDownloadProgressNotification = "DownloadProgressNotification";
const std::string kCatDownloaded = "CatDownloaded";

Zelvo_IPadAppDelegate& app() { return ZVUtilities::getAppDelegate(); }
platform::UserDefaults& defaults() { return platform::UserDefaults::standardUserDefaults(); }

bool issueTextContains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::string issueLowercase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char ch) { return std::tolower(ch); });
    return text;
}

// A coordinate of the query: 0 (or no number) takes the default.
double coordinate(const platform::UrlRequest& request, const std::string& key, double fallback) {
    const double value = platform::floatValue(valueForKey(request, key).value_or(""));
    return value == 0 ? fallback : value;
}

std::vector<std::string> splitIds(const std::string& text) {
    std::vector<std::string> ids;
    size_t start = 0;
    while (start <= text.size()) {
        const size_t comma = text.find(',', start);
        const std::string id = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        if (!id.empty()) ids.push_back(id);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return ids;
}

// Whether the model lacks articles of the category: its list is missing, empty, or shorter than
// the total its first item announces.
bool isIncomplete(const std::string& categoryId) {
    const auto category = ZVDataSourceManager::sharedInstance().getCategoryJsonWithID(categoryId);
    const Json* list = category ? platform::objectForKey(*category, categoryId) : nullptr;
    if (!list || !list->is_array() || list->empty()) return true;
    const Json* total = platform::objectForKey(list->front(), "total_records");
    return total && static_cast<long long>(list->size()) < platform::integerValue(*total);
}

// The list with the ids added after it, each id once (the first occurrence kept).
Json withIdsAdded(const Json& list, const std::vector<std::string>& ids) {
    Json merged = Json::array();
    auto add = [&](const std::string& id) {
        if (id.empty()) return;
        for (const Json& kept : merged)
            if (platform::textOf(kept) == id) return;
        merged.push_back(id);
    };
    if (list.is_array())
        for (const Json& id : list) add(platform::textOf(id));
    for (const std::string& id : ids) add(id);
    return merged;
}

// The file name a single-file download is kept under: the last path component of the address
// before its query, only when it is one plain name of the download folder.
std::optional<std::string> singleFilePath(const std::string& targetUrl) {
    const platform::Url url(targetUrl);
    const std::string scheme = issueLowercase(url.scheme().value_or(""));
    if (!url.isValid() || (scheme != "http" && scheme != "https") || url.host().value_or("").empty()) return std::nullopt;
    const auto name = app().getCategoryIdForString(targetUrl);
    if (!name || name->empty() || *name == "." || *name == ".." ||
        name->find_first_of(std::string("/\\\0", 3)) != std::string::npos)
        return std::nullopt;
    const std::string folder = ZVCache::sharedCache().getDownloadDataStoredPath();
    auto path = platform::safeJoin(folder, *name);
    if (!path || std::filesystem::path(*path).parent_path() != std::filesystem::path(folder)) return std::nullopt;
    return path;
}

// An HTML answer stands in for a file only when the file is a page itself: otherwise it is an
// error or sign-in page the server sent instead.
void removeDataSourceProgressView() {
    auto& source = ZVDataSource::sharedInstance();
    if (source.progressView) source.progressView->removeFromSuperview();
    source.progressView.reset();
}

}  // namespace

// ---- download ---------------------------------------------------------------------------------------

platform::WebView* ZVViewController::downloadCommandWebView() const {
    return dynamic_cast<platform::WebView*>(mDownloadWebView.lock().get());
}

bool ZVViewController::isObserving(const std::string& name) const {
    return std::any_of(mObservers.begin(), mObservers.end(), [&](const auto& entry) { return entry.first == name; });
}

bool ZVViewController::shouldDownloadIssueRequest(const ZVBridgeCommandUrl& command, platform::WebView* webView) {
    const platform::UrlRequest& request = command.request();
    if (!command.names(kDownloadCommand) || !issueTextContains(command.text(), "?")) return true;
    mDownloadWebView = webView ? webView->weak_from_this() : std::weak_ptr<platform::View>();
    isIssueDownload = false;
    preloadImages = boolForKey(request, "preloadImages");
    downloadCategoryId = getCategoryIdForRequest(request).value_or("");
    // The probe waits on the network for seconds: it runs on a worker, the command goes on here.
    std::weak_ptr<platform::ViewController> weakScreen = weak_from_this();
    platform::DispatchQueue::global().async([weakScreen, request] {
        const bool reachable = ZVDataSource::sharedInstance().isNetworkReachable();
        platform::runOnMain([weakScreen, request, reachable] {
            if (auto screen = std::dynamic_pointer_cast<ZVViewController>(weakScreen.lock()))
                screen->continueIssueDownload(request, reachable);
        });
    });
    return false;
}

void ZVViewController::continueIssueDownload(const platform::UrlRequest& request, bool networkReachable) {
    platform::WebView* page = downloadCommandWebView();
    const std::string callback = valueForKey(request, "callback").value_or("");
    if (!networkReachable) {
        ZVFailure offline{ZVDownloadKind::Content, std::nullopt};
        offline.offline = true;
        offline.what = "issue download";
        ZVFailureWords::showAlert(ZVFailureWords::wordsFor(offline), nullptr, kNoConnectionForDownloadAlertTag, std::string("OK"));
        downloadCallBack = callback;
        if (page && !callback.empty()) ZVBridgeAnswer::answer(*page, callback, Json(false));
        return;
    }
    const std::string redirect = unEscapedValueForKey(request, "url").value_or("");
    const double x = coordinate(request, "x", kDefaultX);
    const double y = coordinate(request, "y", kDefaultY);
    const double w = coordinate(request, "w", kDefaultW);
    const double h = coordinate(request, "h", kDefaultH);
    const std::string tint = valueForKey(request, "progressTint").value_or("");
    const float alpha = platform::floatValue(valueForKey(request, "progressAlpha").value_or(""));
    const std::string message = unEscapedValueForKey(request, "msg").value_or("");
    const std::string showFlag = valueForKey(request, "displayProgressBar").value_or("");

    if (redirect.empty()) downloadCallBack = callback;
    else redirectionURLAfterPreload = redirect;

    if (valueForKey(request, "displayOverlay") == "true") {
        app().setOverlayTransparent(boolForKey(request, "overlayTransparent"));
        displayDownloadProgressOverlay();
    } else if (showFlag == "false") {
        downloadProgressUpdateCallback = valueForKey(request, "progressCallback").value_or("");
        if (!downloadProgressUpdateCallback.empty())
            observe(kDownloadProgressNotification, [this](const platform::Notification& n) { updateProgress(n); });
    }

    if (const auto target = unEscapedValueForKey(request, "targetUrl"); target && !downloadCallBack.empty()) {
        const auto path = singleFilePath(*target);
        if (!path) {
            ZVLog("[BRIDGE] download: the target is no web address with a plain file name; nothing fetched");
            if (page) ZVBridgeAnswer::send(*page, ZVBridgeAnswer::quotedTextCallbackScript(downloadCallBack, "false"));
            return;
        }
        if (platform::isRegularFile(*path)) {
            if (page) ZVBridgeAnswer::send(*page, ZVBridgeAnswer::quotedTextCallbackScript(downloadCallBack, "file://" + *path));
            return;
        }
        showLoadingAnimationWithMessage(message.empty() ? "Downloading..." : message, *target, *path);
        return;
    }

    const std::string url = request.url.absoluteString();
    const platform::UrlRequest issueRequest(platform::Url(url.substr(0, url.find('?'))));
    mIsIncrementalFetching = true;
    mIssueDownloadFailed = false;
    app().setActivityViewForView(view());
    view().setUserInteractionEnabled(false);

    const auto preloadText = valueForKey(request, "preloadImages");
    if (preloadText == "true") {
        app().removeActivityView(view());
        ZVDataSource::sharedInstance().setPreloadFinished(false);
        isOrientationLockedTemporarily = true;
        app().addCustomPreloadIndicatorToView(view(), platform::Rect(x, y, w, h), message, showFlag,
                                              platform::removingPercentEncoding(tint).value_or(tint), alpha);
    }
    if (preloadText == "false" &&
        platform::Reachability::sharedReachability().currentReachabilityStatus() == platform::NotReachable) {
        finishIssueDownloadOffline();
        return;
    }

    const std::string idText = getCategoryIdForRequest(issueRequest).value_or("");
    std::vector<std::string> toDownload;
    for (const std::string& id : splitIds(idText))
        if (isIncomplete(id)) toDownload.push_back(id);
    isIssueDownload = true;
    if (!toDownload.empty()) {
        defaults().setBool(true, kIsIssueDownloadInProgress);
        defaults().synchronize();
        Json ids = Json::array();
        for (const std::string& id : toDownload) ids.push_back(id);
        fetchCategoryIncrementallyForRequest(issueRequest, ids);
        catDownloaded = withIdsAdded(defaults().objectForKey(kCatDownloaded).value_or(Json()), toDownload);
        return;
    }
    catDownloaded = withIdsAdded(defaults().objectForKey(kCatDownloaded).value_or(Json()), {idText});
    mIsIncrementalFetching = false;
    if (preloadText == "true") {
        defaults().setBool(true, kIsIssueDownloadInProgress);
        defaults().setBool(true, kIsImageDownloadInProgress);
        defaults().synchronize();
        updateWebPageOncePicturesArePreloaded(idText);
    } else {
        updateWebPage(std::nullopt);
    }
}

// Offline, the page's own URL still opens when the model holds its category; otherwise the
// connection alert shows. Either way the download is over: the screen is no longer busy.
void ZVViewController::finishIssueDownloadOffline() {
    mIsIncrementalFetching = false;
    const auto categoryId = redirectionURLAfterPreload.empty()
                                ? std::nullopt
                                : app().getCatIdFromRequest(platform::UrlRequest(platform::Url(redirectionURLAfterPreload)));
    if (categoryId &&
        ZVDataSourceManager::sharedInstance().isAnyCategoryOrSubcatsArticlePresentInMainCategoryWithCategoryID(*categoryId)) {
        if (platform::WebView* page = currentPageWebView() ? currentPageWebView() : downloadCommandWebView())
            page->loadRequest(platform::UrlRequest(platform::Url(redirectionURLAfterPreload)));
        redirectionURLAfterPreload.clear();
        app().removeProgresViewFromToolBar("false");
    } else {
        ZVUtilities::displayInternetAlertMessageWithTag(0, this, std::string("Ok"), std::nullopt);
        // The page that waits for its callback hears that nothing was downloaded.
        platform::WebView* page = currentPageWebView() ? currentPageWebView() : downloadCommandWebView();
        if (page && !downloadCallBack.empty()) ZVBridgeAnswer::answer(*page, downloadCallBack, Json(false));
    }
    app().removeActivityView(view());
    view().setUserInteractionEnabled(true);
    isOrientationLockedTemporarily = false;
}

void ZVViewController::updateProgress(const platform::Notification& notification) {
    if (downloadProgressUpdateCallback.empty()) return;
    const Json* value = platform::objectForKey(notification.userInfo, "progress");
    const double progress = value ? platform::doubleValue(*value) : 0;
    // Whole percentages, cut (not rounded); a hair added so that 0.38 is 38, not 37.
    const int percent = static_cast<int>(progress * 100.0 + 1e-9);
    if (percent % 2 != 0) return;
    platform::WebView* page = currentPageWebView() ? currentPageWebView() : downloadCommandWebView();
    if (page) ZVBridgeAnswer::send(*page, ZVBridgeAnswer::progressScript(downloadProgressUpdateCallback, percent / 100.0));
}

void ZVViewController::removeDownloadProgressNotif() { stopObserving(kDownloadProgressNotification); }

void ZVViewController::updateWebPage(const std::optional<platform::Notification>&) {
    std::shared_ptr<platform::ViewController> keepAlive = shared_from_this();
    const bool serverUnreachable = !ZVImageDownloader::isServerReachable();
    // A screen waiting for the pictures goes on once they are all in (a later notification calls
    // again); a download without pictures has nothing to wait for.
    if (isObserving(ZVJSONImagesPreloaded) && !serverUnreachable) {
        const bool allIn = defaults().objectForKey(kCatDownloaded).has_value() && defaults().boolForKey("appCache") &&
                           defaults().boolForKey(kIsImageDownloadedForCategory);
        if (!allIn) return;
    }
    stopObserving(ZVJSONImagesPreloaded);
    platform::WebView* page = currentPageWebView() ? currentPageWebView() : downloadCommandWebView();
    if (serverUnreachable || !redirectionURLAfterPreload.empty()) {
        if (!redirectionURLAfterPreload.empty()) {
            if (page) page->loadRequest(platform::UrlRequest(platform::Url(redirectionURLAfterPreload)));
            redirectionURLAfterPreload.clear();
        } else if (!downloadCallBack.empty()) {
            removeDataSourceProgressView();
            downloadFailedCallBack();
        }
    } else if (!downloadCallBack.empty()) {
        removeDataSourceProgressView();
        if (mIssueDownloadFailed) {
            downloadFailedCallBack();
        } else if (page) {
            // Kept now, with or without pictures: a later delete finds it.
            if (catDownloaded.is_array() && !catDownloaded.empty()) {
                defaults().setObject(catDownloaded, kCatDownloaded);
                defaults().synchronize();
            }
            const Json articles = downloadCategoryId.empty()
                                      ? Json::array()
                                      : ZVDataSourceManager::sharedInstance().getAllArticlesForCategoryID(downloadCategoryId);
            if (articles.is_array() && !articles.empty())
                ZVBridgeAnswer::send(*page, ZVBridgeAnswer::callbackScriptWithValues(downloadCallBack, {Json(true), articles}));
            else
                ZVBridgeAnswer::answer(*page, downloadCallBack, Json(true));
        }
    }
    // The download is over whichever way it ended: no overlay or progress is left behind.
    removeDownloadProgressOverlay();
    if (!downloadProgressUpdateCallback.empty()) removeDownloadProgressNotif();
    mIssueDownloadFailed = false;
    app().removeActivityView(view());
    view().setUserInteractionEnabled(true);
    isOrientationLockedTemporarily = false;
    app().removeProgresViewFromToolBar("true");
    app().setQuollIssueDownloadIsInProgress(false);
    ZVDataSource::sharedInstance().setPreloadFinished(false);
}

void ZVViewController::downloadFailedCallBack() {
    if (!app().isReachable()) {
        ZVUtilities::displayInternetAlertMessageWithTag(0, this, std::string("OK"), std::nullopt);
    } else if (!ZVImageDownloader::isServerReachable()) {
        ZVFailure unreachable{ZVDownloadKind::Content, std::nullopt};
        unreachable.serverUnreachable = true;
        unreachable.what = "issue download";
        ZVFailureWords::showAlert(ZVFailureWords::wordsFor(unreachable), nullptr, 0, std::string("OK"));
    } else {
        // The server answers, but not with the issue: the person hears what it answered, as the
        // page does.
        ZVFailure failure = mIssueDownloadFailure.value_or(ZVFailure{ZVDownloadKind::Content, std::nullopt, 0, ZVRefusal::NotItsKind});
        failure.what = "issue download";
        ZVFailureWords::showAlert(failure, this, 0, std::string("OK"));
    }
    mIssueDownloadFailure.reset();
    platform::WebView* page = currentPageWebView() ? currentPageWebView() : downloadCommandWebView();
    if (page) ZVBridgeAnswer::answer(*page, downloadCallBack, Json(false));
}

// ---- single file ------------------------------------------------------------------------------------

void ZVViewController::showLoadingAnimationWithMessage(const std::string& message, const std::string& targetUrl,
                                                       const std::string& filePath) {
    auto nav = appNavigationController();
    std::shared_ptr<platform::View> spinner;
    if (nav) {
        platform::View& host = nav->view();
        const platform::Rect bounds = host.bounds();
        auto cover = std::make_shared<platform::View>(bounds);
        cover->setBackgroundColor(platform::Color::grayColor());
        cover->setAlpha(0.7);
        cover->setTag(kLoadingCoverTag);
        host.addSubview(cover);
        host.bringSubviewToFront(cover.get());
        auto label = std::make_shared<platform::Label>(platform::Rect(0, 0, bounds.size.width, 50));
        label->setCenter(platform::Point{bounds.size.width / 2, bounds.size.height / 2 - 40});
        label->setText(message);
        label->setTextColor(platform::Color::whiteColor());
        label->setFont(platform::Font::systemFont(18));
        label->setBackgroundColor(platform::Color::clearColor());
        label->setTextAlignment(platform::TextAlignment::Center);
        cover->addSubview(label);
        auto wheel = std::make_shared<platform::ActivityIndicatorView>(platform::ActivityIndicatorViewStyle::WhiteLarge);
        wheel->setCenter(platform::Point{bounds.size.width / 2, bounds.size.height / 2});
        host.addSubview(wheel);
        wheel->startAnimating();
        spinner = wheel;
    }
    SingleFileRequest transfer{targetUrl, filePath, downloadCallBack, spinner};
    std::weak_ptr<platform::ViewController> weakScreen = weak_from_this();
    platform::MainLoop::main().post([weakScreen, transfer] {
        if (auto screen = std::dynamic_pointer_cast<ZVViewController>(weakScreen.lock())) screen->startRequest(transfer);
    });
}

void ZVViewController::startRequest(const SingleFileRequest& transfer) {
    // Fetched beside its final place and moved there only once whole and accepted: a page never
    // finds half a file, an error page or an earlier failure at the path it is told.
    const std::string partial = transfer.filePath + ".part";
    std::weak_ptr<platform::ViewController> weakScreen = weak_from_this();
    platform::DispatchQueue::global().async([weakScreen, transfer, partial] {
        platform::UrlRequest request = platform::UrlRequest::withString(transfer.targetUrl);
        request.setKind(platform::RequestKind::Document);
        platform::SendOptions options;
        options.destinationPath = partial;
        // A document like any other: bounded by its kind as it streams in, and kept only when it
        // is what its name says.
        ZLDocumentBody::boundTransfer(request, options, transfer.filePath);
        const ZVJudgedAnswer answer =
            ZVDownloadGate::fetchToFile(ZVDownloadKind::Document, request, options, transfer.filePath);
        bool stored = false;
        if (const auto& error = answer.transportError()) {
            ZVLog("[BRIDGE] download: the file was not fetched: %s", error->localizedDescription().c_str());
        } else if (answer.refusal() == ZVRefusal::Status) {
            ZVLog("[BRIDGE] download: the server answered HTTP %d; nothing stored", answer.statusCode());
        } else if (!answer.accepted()) {
            ZVLog("[BRIDGE] download: nothing stored: %s", answer.reason().c_str());
        } else {
            std::string error;
            stored = platform::movePath(partial, transfer.filePath, &error);
            if (!stored) ZVLog("Write returned error: %s", error.c_str());
        }
        if (!stored) platform::removePath(partial);
        platform::runOnMain([weakScreen, transfer, stored] {
            auto screen = std::dynamic_pointer_cast<ZVViewController>(weakScreen.lock());
            if (screen) {
                if (platform::WebView* page = screen->downloadCommandWebView()) {
                    ZVBridgeAnswer::send(*page, ZVBridgeAnswer::quotedTextCallbackScript(
                                                   transfer.callback, stored ? "file://" + transfer.filePath : "false"));
                }
            }
            if (auto nav = appNavigationController())
                if (auto cover = nav->view().viewWithTagShared(kLoadingCoverTag)) cover->removeFromSuperview();
            if (auto wheel = std::dynamic_pointer_cast<platform::ActivityIndicatorView>(transfer.spinner)) {
                wheel->stopAnimating();
                wheel->removeFromSuperview();
            }
        });
    });
}

// ---- delete -----------------------------------------------------------------------------------------

bool ZVViewController::shouldDeleteDownloadedIssueForRequest(const ZVBridgeCommandUrl& command, platform::WebView* webView) {
    const platform::UrlRequest& request = command.request();
    if (!command.names(kDeleteCommand) || !issueTextContains(command.text(), "?")) return true;
    const std::string categoryId = getCategoryIdForRequest(request).value_or("");
    ZVLog("Archive request received %s", categoryId.c_str());
    const std::string callback = valueForKey(request, "callback").value_or("");
    const auto deleteImagesText = valueForKey(request, "deleteImages");
    const bool deleteImages = !(deleteImagesText && issueLowercase(*deleteImagesText) == "false");

    Json kept = defaults().objectForKey(kCatDownloaded).value_or(Json());
    const bool listed = kept.is_array() && std::any_of(kept.begin(), kept.end(), [&](const Json& id) {
                            return platform::textOf(id) == categoryId;
                        });
    if (!listed) {
        ZVLog("Archive request : Can't archive, JSON is not found");
        // The page that waits for its callback hears that nothing was deleted.
        if (!callback.empty() && webView) ZVBridgeAnswer::answer(*webView, callback, Json(false));
        return false;
    }
    ZVLog("Archive request received : Started Archiving");
    setCallingWebView(webView);
    downloadCallBack = callback;
    if (deleteImages) ZLImageManager::sharedManager().removeAllImagesForCategory(categoryId);
    const bool removed = ZVUtilities::deleteJSONDataForCategory(categoryId);
    ZVLog("%s", removed ? "Archive request : Files Removed" : "Archive request : File remove failed");
    // A category whose articles could not be dropped is still kept: it stays listed and the page
    // hears that the delete failed.
    if (removed) {
        Json remaining = Json::array();
        for (const Json& id : kept)
            if (platform::textOf(id) != categoryId) remaining.push_back(id);
        defaults().setObject(remaining, kCatDownloaded);
        defaults().synchronize();
    }
    if (!callback.empty() && webView) {
        const auto script = ZVBridgeAnswer::callbackScript(callback, Json(removed));
        ZVLog("Archive request : calling webview with script %s", script ? script->text().c_str() : "");
        ZVBridgeAnswer::send(*webView, script);
    }
    return false;
}

// ---- refresh ----------------------------------------------------------------------------------------

void ZVViewController::processRefreshRequest(const platform::UrlRequest& request, platform::WebView* webView) {
    std::string callback = valueForKey(request, "callback").value_or("");
    if (callback.empty()) callback = valueForKey(request, "cb").value_or("");
    if (ZLDocumentRequestHandler::sharedHandler().downloadIsInProgress()) {
        if (!callback.empty() && webView)
            ZVBridgeAnswer::send(*webView, ZVBridgeAnswer::callbackScriptWithValues(
                                              callback, {Json::object(), Json{{"status", "false"}, {"reason", "DocDownloadInProgress"}}}));
        return;
    }
    const std::string type = valueForKey(request, "type").value_or("");
    const bool ignoreAlert = valueForKey(request, "ignoreAlert") == "true";
    if (type == "3") {
        sendBgFetchData(request, webView);
        return;
    }
    if (!ZVUtilities::isInternetAvailable() && !ignoreAlert) {
        keepBackUpRequest(request, webView, std::nullopt);
        ZVUtilities::displayInternetAlertMessageWithTag(zvalert::kOfflineRetryAlertTag, this, std::string("cancel"),
                                                        std::string("TryAgain"));
        // The message is a text: it reaches the page as a JSON string, never as code.
        if (!callback.empty() && webView) ZVBridgeAnswer::answer(*webView, callback, Json(ZVLocalizedString("ConnectionErrorMsg")));
        return;
    }
    if (ZVDataSourceManager::sharedInstance().isAppReloading() || !ZVUtilities::isInternetAvailable() ||
        app().mJsonRefreshIsProgress.load())
        return;

    Json frame = Json::object();
    for (const auto& [key, query] : {std::pair<const char*, const char*>{"refreshViewWidth", "w"},
                                     {"refreshViewHeight", "h"},
                                     {"refreshViewYPortrait", "y"},
                                     {"refreshViewXPortrait", "x"},
                                     {"refreshViewYLandscape", "yLand"},
                                     {"refreshViewXLandscape", "xLand"},
                                     {"refreshViewMsg", "msg"}}) {
        const auto value = std::string(query) == "msg" ? unEscapedValueForKey(request, query) : valueForKey(request, query);
        if (value && !value->empty()) frame[key] = *value;
    }
    app().setRefreshFrameDict(std::make_shared<Json>(frame));
    ZVAppSettingsManager::sharedInstance().setRefreshFailMsg(ZVAppSettingsManager::sharedInstance().getRequestTimeOutMsg());
    app().setOverlayTransparent(boolForKey(request, "overlayTransparent"));

    auto& source = ZVDataSource::sharedInstance();
    auto startWatchdog = [] {
        if (auto old = app().appLaunchGlobalTimer()) old->invalidate();
        app().setAppLaunchGlobalTimer(platform::MainLoop::main().scheduleTimer(
            kRefreshTimeOut, false, [](platform::Timer&) {
                // A page still waiting now waits for a refresh that did not end in time: it hears
                // so, and the refresh is called off.
                const bool waiting = !app().refreshCallback().empty();
                app().tellRefreshFailure(std::nullopt);
                if (waiting) ZVCache::sharedCache().nuetralizeRefresh();
                app().destroyAppLaunchTimer();
            }));
    };
    if (type == "1") {
        startWatchdog();
        if (app().isBackgroundFetchEnabled()) app().applyBgFetch();
        refreshWithCacheStatus(request, webView);
        return;
    }
    if (type == "0") {
        // The cache is kept aside before it is emptied, whatever the setting: a clean refresh the
        // server fails brings it back (the cached relaunch), and so does the next start after a
        // run ended part way. Without a whole copy nothing is emptied.
        auto& cache = ZVCache::sharedCache();
        if (cache.backUpNecessaryData()) cache.deleteAllTheFilesRespectToNetId();
        app().resetAllQuollTemplateCachingFlags();
        source.templateDrivenRefresh = true;
        startWatchdog();
        platform::DispatchQueue::global().async([] { ZVDataSource::sharedInstance().requestCacheStatus(std::nullopt); });
        app().performCleanRefresh();
        return;
    }
    source.setRefreshURL(request.url.absoluteString());
    source.templateDrivenRefresh = true;
    const auto tab = valueForKey(request, "tab");
    platform::DispatchQueue::global().async([tab] { ZVDataSource::sharedInstance().requestCacheStatus(tab); });
}

// The design-and-content refresh: the cache status on the background queue, then on the main
// loop what changed decides the overlay and the update.
void ZVViewController::refreshWithCacheStatus(const platform::UrlRequest& request, platform::WebView*) {
    std::weak_ptr<platform::ViewController> weakScreen = weak_from_this();
    const auto tab = valueForKey(request, "tab");
    // The page waits from now on: a cache status that fails tells it so.
    const std::string waiting = unEscapedValueForKey(request, "callback").value_or("");
    if (!waiting.empty()) app().setRefreshCallback(waiting);
    auto queue = app().launchQueue();
    queue->async([weakScreen, request, tab] {
        ZVDataSource::sharedInstance().templateDrivenRefresh = true;
        auto& store = defaults();
        if (store.objectForKey("B2FType1Refresh")) {
            store.removeObjectForKey("B2FType1Refresh");
            store.synchronize();
        } else {
            ZVDataSource::sharedInstance().requestCacheStatus(tab);
        }
        platform::runOnMain([weakScreen, request] {
            auto& model = ZVDataSourceManager::sharedInstance();
            // A design change this status announced is offered as at a launch; the content it
            // marks changed is refreshed all the same.
            if (ZLUserDrivenDesignUpdater::shared().offerDesignUpdate()) ZVLog("[APP_STATE] refresh: a new design is offered");
            const std::string callback = unEscapedValueForKey(request, "callback").value_or("");
            // The status failed and the page has heard so: this refresh is over.
            if (!callback.empty() && app().refreshCallback().empty()) return;
            // What follows waits for the page again only where it refreshes something.
            if (!callback.empty()) app().setRefreshCallback("");
            const auto message = unEscapedValueForKey(request, "msg");
            const bool templates = model.isTemplatesDataUpdated();
            const bool content = model.isJsonSkeletonUpdated() || app().isAnyCategoryUpdated();
            auto screen = std::dynamic_pointer_cast<ZVViewController>(weakScreen.lock());
            bool inPlace = false;
            if (callback.empty() || templates) {
                if (message) app().setUpdateString(*message);
                if (templates || content) {
                    zvscreens::resetSharedCustomPopover();
                    if (screen) screen->displayDownloadProgress();
                }
                if (!callback.empty()) app().setRefreshCallback(callback);
            } else if (content) {
                app().setRefreshCallback(callback);
                if (message) app().setUpdateString(*message);
                app().refreshUponJsonChange();
                inPlace = true;
            }
            ZVCache::sharedCache().backUpNecessaryData();
            URLCache::sharedURLCache()->removeAllCachedResponses();
            // Content refreshed in place keeps its screens: rebuilding them as well would throw
            // that refresh away.
            if (!inPlace) platform::MainLoop::main().postAfter(kUpdateApplicationDelay, [] { app().updateApplication(); });
        });
    });
}
