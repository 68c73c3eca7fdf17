/*
 * Turns the document commands of a page into calls on document managers and carries their answers
 * back to the page that asked. documentRequest picks the command, the handle methods refuse it
 * with a failure answer or choose a file, article or category manager by the keys present, and
 * that manager does the work. Managers of downloads and refreshes stay in mRequestQueue until
 * operationCompletedForRequest removes them, which also starts the next request waiting in
 * mDownloadRequestQueue. mDownloadIsInProgress decides which commands are refused meanwhile, and
 * it falls only when mRequestQueue is empty. Progress and outcomes leave through
 * notifyAllWebViewsWithCallback, which drops progress that comes after an outcome.
 */
#include "documents/ZLDocumentRequestHandler.h"
#include "core/ZVBridgeCommandUrl.h"

#include "appshell/Zelvo_IPadAppDelegate.h"
#include "core/NSURL+Addtions.h"
#include "core/ZVAppSettingsManager.h"
#include "core/ZVLocalizedString.h"
#include "core/ZVUtilities.h"
#include "documents/ZLDocSessionDownloader.h"
#include "documents/ZLArticleDocumentManager.h"
#include "documents/ZLCategoryDocumentManager.h"
#include "documents/ZLDocumentDownloadManager.h"
#include "documents/ZLFileDocumentManager.h"
#include "platform/Log.h"
#include "platform/MainLoop.h"
#include "platform/SharedInstances.h"
#include "platform/ui/Application.h"
#include "templates/NSURLRequest+Additions.h"
#include "templates/ZVBridgeAnswer.h"

#include <algorithm>

namespace {

using platform::Json;

// Owns the one router. sharedHandler creates it on first use and the reset below destroys it, so a
// reference must not be kept across a reset.
std::unique_ptr<ZLDocumentRequestHandler> gHandler;

const bool kDocumentRequestHandlerResetRegistered = platform::SharedInstances::registerReset(
    "ZLDocumentRequestHandler", platform::ResetStage::Model, [] {
        // The managers let go of their downloaders, whose transfers end at once.
        auto previous = std::move(gHandler);
        // The move above has already emptied gHandler, so code that asks for the router while the
        // old one is being destroyed gets a new one instead of the half-destroyed object.
        previous.reset();
    });

constexpr double kOfflineAnswerDelay = 2.0;

// Which document manager a request asks for, by the first key present.
enum class Target { File, Article, Category, None };

// The order of the tests matters, because an article command may carry its category too. With
// "artId=12&catId=3" the answer is Article, and adding "url" to the same request makes it File.
Target targetOf(const platform::UrlRequest& request) {
    if (valueForKey(request, "url")) return Target::File;
    if (valueForKey(request, "artId")) return Target::Article;
    if (valueForKey(request, "catId")) return Target::Category;
    return Target::None;
}

bool routerSeesAppInBackground() {
    return platform::Application::shared().applicationState() == platform::ApplicationState::Background;
}

// This full text is the identity of a request in both queues. Two addresses that differ just in
// the order of their parameters or in a callback name therefore count as different requests.
std::string absoluteString(const platform::UrlRequest& request) { return request.url.absoluteString(); }

}  // namespace

// Creation takes no lock, so calls belong on the main thread. Naming the registration constant
// here ties it to a function that is used.
ZLDocumentRequestHandler& ZLDocumentRequestHandler::sharedHandler() {
    (void)kDocumentRequestHandlerResetRegistered;
    if (!gHandler) gHandler.reset(new ZLDocumentRequestHandler());
    return *gHandler;
}

// ---- the command table ----------------------------------------------------------------------------

bool ZLDocumentRequestHandler::documentRequest(const ZVBridgeCommandUrl& command, platform::WebView* webView) {
    // Whatever answers the command answers the page that sent it.
    const ZLPageRequest request(command.request(), webView);
    const auto has = [&](std::string_view word) { return command.names(word); };
    if (has("http://appsurl/document/downloadedInfo")) {
        // Only the calling page hears the list, at once.
        auto manager = std::make_shared<ZLDocumentManager>();
        // The list is built inside the condition, so without a page or a callback name the folder
        // is not read. This answer goes straight to the page and passes by the outcome and
        // background checks of notifyAllWebViewsWithCallback.
        const auto callback = valueForKey(request, "callback");
        if (webView && callback)
            ZVBridgeAnswer::send(*webView, ZVBridgeAnswer::quotedTextCallbackScript(*callback, platform::toJsonText(manager->listofFiles())));
        return false;
    }
    if (has("http://appsurl/document/download")) {
        // The setting is kept in a member because handleDownloadRequest also runs for waiting
        // requests, which do not come through here. Those use the value read at the latest
        // download command.
        mMultipleDownloadEnabled = ZVAppSettingsManager::sharedInstance().multipleDocumentDownloadEnabled();
        handleDownloadRequest(request);
        return false;
    }
    if (has("http://appsurl/document/info")) {
        handleDownloadedDataInfoRequest(request);
        return false;
    }
    if (has("http://appsurl/document/archive")) {
        handleArchiveRequest(request);
        return false;
    }
    if (has("http://appsurl/document/cancel")) {
        handleDownloadCancelRequest(request);
        return false;
    }
    if (has("http://appsurl/document/refresh")) {
        handleRefreshRequest(request);
        return false;
    }
    if (has("http://appsurl/pdf")) {
        std::make_shared<ZLDocumentManager>()->processPDFRequest(request);
        return false;
    }
    if (has("http://appsurl/notifPopup")) {
        // A missing key becomes empty text, and showInAppNotificationPopup reads an empty address
        // as a banner without a link.
        showInAppNotificationPopup(unEscapedValueForKey(request, "msg").value_or(""),
                                   unEscapedValueForKey(request, "url").value_or(""));
        return true;
    }
    if (has("http://appsurl/listFileInfo")) {
        std::make_shared<ZLDocumentManager>()->listOfFilesForRequest(request);
        return true;
    }
    if (has("http://appsurl/documentviewer")) {
        handleDocumentViewerRequest(request);
        return false;
    }
    // An unknown command returns true, as notifPopup and listFileInfo do, while the other commands
    // return false. True alone thus does not tell a caller that nothing was handled.
    return true;
}

// ---- commands ---------------------------------------------------------------------------------------

void ZLDocumentRequestHandler::handleDownloadRequest(const std::optional<ZLPageRequest>& maybeRequest) {
    // A request whose address equals that of a queued manager is dropped without an answer, so one
    // address has no second transfer beside the first.
    if (!maybeRequest || checkIfRequestIsAlreadyDownloading(*maybeRequest)) return;
    const auto& request = *maybeRequest;
    // Read before the checks and handed to the manager, so that the measured time starts when the
    // command is taken up.
    const std::string startTime = ZLDocumentManager::systemCurrentTime();
    if (mDownloadIsInProgress && !mMultipleDownloadEnabled) {
        // A refused request that names a viewer ends silently; others hear
        // "multipleDownloadNotAllowed" through their failure callback.
        if (!valueForKey(request, "viewer")) callBackForMultipleDownloadCallBlock(request);
        return;
    }
    if (ZVUtilities::getAppDelegate().isIncrementalFetchInProgress()) {
        incrementalFetchInProgressCallback(request);
        return;
    }
    switch (targetOf(request)) {
        case Target::File: {
            auto manager = std::make_shared<ZLFileDocumentManager>();
            manager->startDocDownloadTime = startTime;
            manager->downloadFile(request);
            // The queue shares ownership, which keeps the manager alive after this function
            // returns and lets cancel and the duplicate check find it.
            mRequestQueue.push_back(manager);
            return;
        }
        case Target::Article: {
            auto manager = std::make_shared<ZLArticleDocumentManager>();
            manager->startDocDownloadTime = startTime;
            manager->downloadArticle(request);
            mRequestQueue.push_back(manager);
            return;
        }
        case Target::Category: {
            auto manager = std::make_shared<ZLCategoryDocumentManager>();
            manager->startDocDownloadTime = startTime;
            manager->downloadCategory(request);
            mRequestQueue.push_back(manager);
            return;
        }
        case Target::None:
            ZVLog("Invalid request from template.");
            break;
    }
    // Reached only from the None case, since the other cases return. A request without any of the
    // three keys is answered with "resourceDownloadFailed".
    fileDownloadFailureCallBack(request);
}

void ZLDocumentRequestHandler::handleRefreshRequest(const ZLPageRequest& request) {
    const std::string startTime = ZLDocumentManager::systemCurrentTime();
    const Target target = targetOf(request);
    // A file refresh may run beside a running download, but an article or category refresh may
    // not. Unlike handleDownloadRequest, this check does not look at mMultipleDownloadEnabled.
    if (target != Target::File && mDownloadIsInProgress) {
        callBackForMultipleDownloadCallBlock(request);
        return;
    }
    if (ZVUtilities::getAppDelegate().isIncrementalFetchInProgress()) {
        incrementalFetchInProgressCallback(request);
        return;
    }
    switch (target) {
        case Target::File: {
            auto manager = std::make_shared<ZLFileDocumentManager>();
            manager->startDocDownloadTime = startTime;
            manager->isRefreshRequest = true;
            // Queued before the refresh starts, so that a completion reported during the call
            // finds the manager and removes it. The article and category cases keep the same
            // order.
            mRequestQueue.push_back(manager);
            manager->refreshFile(request);
            return;
        }
        case Target::Article: {
            auto manager = std::make_shared<ZLArticleDocumentManager>();
            manager->startDocDownloadTime = startTime;
            mRequestQueue.push_back(manager);
            manager->refreshArticle(request);
            return;
        }
        case Target::Category: {
            auto manager = std::make_shared<ZLCategoryDocumentManager>();
            manager->startDocDownloadTime = startTime;
            mRequestQueue.push_back(manager);
            manager->refreshCategory(request);
            return;
        }
        case Target::None:
            ZVLog("Invalid request from template.");
            break;
    }
    fileDownloadFailureCallBack(request);
}

void ZLDocumentRequestHandler::handleArchiveRequest(const ZLPageRequest& request) {
    // Deleting waits for no one: while a download is marked as running the command is refused,
    // even when it concerns a different file. This keeps the stored files and records from being
    // removed under a transfer.
    if (mDownloadIsInProgress) {
        callBackForArchiveCallBlock(request);
        return;
    }
    switch (targetOf(request)) {
        case Target::File: {
            auto manager = std::make_shared<ZLFileDocumentManager>();
            manager->startDocDownloadTime = ZLDocumentManager::systemCurrentTime();
            manager->archiveFile(request);
            return;
        }
        case Target::Article: return std::make_shared<ZLArticleDocumentManager>()->archiveArticle(request);
        case Target::Category: return std::make_shared<ZLCategoryDocumentManager>()->archiveCategory(request);
        // Here a request without keys is a valid command and deletes everything stored. Any new
        // key for a narrower archive must therefore be known to targetOf, or the request ends up
        // in this case.
        case Target::None: std::make_shared<ZLDocumentManager>()->archiveEverything(request); return;
    }
}

// Has no check for a running download, unlike archive, so pages can ask for information at any
// time. The managers made here do not enter mRequestQueue.
void ZLDocumentRequestHandler::handleDownloadedDataInfoRequest(const ZLPageRequest& request) {
    switch (targetOf(request)) {
        case Target::File: return std::make_shared<ZLFileDocumentManager>()->infoForFile(request);
        case Target::Article: return std::make_shared<ZLArticleDocumentManager>()->infoForArticle(request);
        case Target::Category: return std::make_shared<ZLCategoryDocumentManager>()->infoForCategory(request);
        case Target::None: return std::make_shared<ZLDocumentManager>()->infoForEverythingDownloaded(request);
    }
}

void ZLDocumentRequestHandler::handleDownloadCancelRequest(const ZLPageRequest& request) {
    std::make_shared<ZLDocumentManager>()->cancelDownload(request);
    const Target target = targetOf(request);
    if (target == Target::None) return;
    // Missing ids become empty text and are compared as such. With "artId=12&catId=3" the article
    // manager holding "12" and "3" is cancelled, but the category manager of "3" goes on; without
    // "catId" only an article manager with an empty categoryId can match.
    const std::string category = unEscapedValueForKey(request, "catId").value_or("");
    const std::string article = unEscapedValueForKey(request, "artId").value_or("");
    // The transfers of the same file, article or category stop; each answers state 5.
    const auto managers = mRequestQueue;
    // Walks a copy, because a cancelled manager that reports its completion is erased from
    // mRequestQueue, which would invalidate the iteration.
    for (const auto& manager : managers) {
        bool same = false;
        if (target == Target::File) {
            // The cast gives null for article and category managers, so those never match a file
            // command.
            auto* file = dynamic_cast<ZLFileDocumentManager*>(manager.get());
            same = file && file->servesSameFileAs(request);
        } else if (target == Target::Article) {
            same = dynamic_cast<ZLArticleDocumentManager*>(manager.get()) && manager->articleId == article &&
                   manager->categoryId == category;
        } else {
            same = dynamic_cast<ZLCategoryDocumentManager*>(manager.get()) && manager->categoryId == category;
        }
        // A matching manager may have no download manager or downloader at this point, and then
        // there is no transfer to stop.
        if (!same || !manager->downloadManager) continue;
        if (auto& downloader = manager->downloadManager->docDownloader) downloader->cancelDownloadFor(std::nullopt);
    }
}

void ZLDocumentRequestHandler::handleDocumentViewerRequest(const platform::UrlRequest& request) {
    auto manager = std::make_shared<ZLDocumentManager>();
    auto document = std::make_shared<ZLDocument>();
    document->urlString = unEscapedValueForKey(request, "docLink").value_or("");
    document->name = unEscapedValueForKey(request, "name").value_or("");
    const auto viewer = valueForKey(request, "viewer");
    // A null pointer tells calculateViewerType that the page named no viewer. The address and name
    // are filled in before the call.
    document->viewerType = document->calculateViewerType(viewer ? &*viewer : nullptr);
    document->hideShare = boolForKey(request, "disableShare");
    const auto stored = manager->isFileExistsWithMD5Prefix(document->urlString);
    manager->docInfo = document;
    // This command opens stored documents and does not fetch: an address without a stored file
    // ends in the error alert.
    if (!stored) return manager->showErrorMsg();
    // docInfo shares this object, so the path set here is seen by openDocument, which must run
    // after it.
    document->filePath = *stored;
    manager->openDocument();
}

// ---- failure answers --------------------------------------------------------------------------------

void ZLDocumentRequestHandler::sendFailure(const ZLPageRequest& request, const std::string& reason) {
    // Failures go to their own callback key; the successful answers below use "callback".
    const auto callback = valueForKey(request, "failureCallback");
    // A page that names no failure callback hears no more progress of the command either.
    if (!callback) return request.markOutcomeTold();
    // A refused archive, for example, gives status 0, progress 0 and data with failureReason
    // "archiveBlockedDueToDownloadInProgress" and the full address as request, by which a page can
    // tell its commands apart.
    const Json answer = {{"status", 0}, {"progress", 0}, {"data", {{"failureReason", reason}, {"request", absoluteString(request)}}}};
    const auto script = ZVBridgeAnswer::quotedTextCallbackScript(*callback, platform::toJsonText(answer));
    // Without a script nothing can be sent, yet the command has ended, so the outcome is still
    // marked and late progress stays suppressed.
    if (!script) return request.markOutcomeTold();
    notifyAllWebViewsWithCallback(*script, request, ZLPageAnswerKind::Outcome);
}

void ZLDocumentRequestHandler::offlineCallback(const ZLPageRequest& request) {
    // Clears the mark only when no manager is queued, so going offline for one request does not
    // hide others that are still listed.
    downloadIsInProgressStatus(false);
    // The closure copies the request and looks the router up again when it runs. Capturing this
    // instead would leave a dangling pointer if a reset came during the delay.
    platform::MainLoop::main().postAfter(kOfflineAnswerDelay, [request] {
        ZLDocumentRequestHandler::sharedHandler().sendFailure(request, "offline");
    });
}

// This and the following wrappers differ just in the reason text. Pages receive that text as it
// stands, so changing one changes what they can compare against.
void ZLDocumentRequestHandler::incrementalFetchInProgressCallback(const ZLPageRequest& request) {
    sendFailure(request, "IncrementalFetchInProgress");
}

void ZLDocumentRequestHandler::callBackForMultipleDownloadCallBlock(const ZLPageRequest& request) {
    sendFailure(request, "multipleDownloadNotAllowed");
}

void ZLDocumentRequestHandler::callBackForArchiveCallBlock(const ZLPageRequest& request) {
    sendFailure(request, "archiveBlockedDueToDownloadInProgress");
}

void ZLDocumentRequestHandler::fileDownloadFailureCallBack(const ZLPageRequest& request) {
    sendFailure(request, "resourceDownloadFailed");
}

void ZLDocumentRequestHandler::callBackForNoFilesToDownloadError(const ZLPageRequest& request) {
    sendFailure(request, "noFilesToDownload");
}

void ZLDocumentRequestHandler::fileExtensionRestrictionCallBack(const ZLPageRequest& request) {
    sendFailure(request, "requestedFileIsRestrictedToDownload");
}

// ---- answering the pages ----------------------------------------------------------------------------

void ZLDocumentRequestHandler::notifyAllWebViewsWithCallback(const platform::PageScript& script, const ZLPageRequest& request,
                                                             ZLPageAnswerKind kind) {
    // Only progress is held back after an outcome; a further outcome still passes.
    if (request.outcomeTold() && kind == ZLPageAnswerKind::Progress) return;
    // Marked before the background check, so an outcome that is dropped in the background still
    // ends the progress of the command.
    if (kind == ZLPageAnswerKind::Outcome) request.markOutcomeTold();
    // The answer is discarded, not kept for the return to the foreground.
    if (routerSeesAppInBackground()) return;
    // Not the pages on screen: the page that asked may lie under another screen (a page that asks
    // while it loads, a download that ends after the reader moved on), and a page on screen that
    // did not ask has no use for the answer.
    if (platform::WebView* page = request.askingPage()) page->evaluateJavaScript(script, nullptr);
}

void ZLDocumentRequestHandler::notifyAllWebViewsWithResponse(const std::string& jsonText,
                                                             const std::optional<ZLPageRequest>& request,
                                                             ZLPageAnswerKind kind) {
    // The early return also guards the dereference of request below: an empty request must yield
    // no callback here.
    const auto callback = valueForKey(request, "callback");
    if (!callback) return;
    const auto script = ZVBridgeAnswer::quotedTextCallbackScript(*callback, jsonText);
    if (!script) return;
    // Script and request are copied because the closure may outlive the arguments, and the router
    // is looked up when it runs for the same reason as in offlineCallback.
    platform::runOnMain([script = *script, request = *request, kind] {
        ZLDocumentRequestHandler::sharedHandler().notifyAllWebViewsWithCallback(script, request, kind);
    });
}

void ZLDocumentRequestHandler::notifyAllWebViewsWithObjectResponse(const std::string& jsonText,
                                                                   const std::optional<ZLPageRequest>& request,
                                                                   ZLPageAnswerKind kind) {
    const auto callback = valueForKey(request, "callback");
    // Unlike the method above, which passes the answer as quoted text, this one parses it so that
    // the callback receives a JSON value. Text that does not parse sends nothing.
    const auto value = platform::parseJson(jsonText);
    if (!callback || !value) return;
    const auto script = ZVBridgeAnswer::callbackScript(*callback, *value);
    if (!script) return;
    platform::runOnMain([script = *script, request = *request, kind] {
        ZLDocumentRequestHandler::sharedHandler().notifyAllWebViewsWithCallback(script, request, kind);
    });
}

// ---- queue ------------------------------------------------------------------------------------------

void ZLDocumentRequestHandler::downloadIsInProgressStatus(bool running) {
    // True takes effect at once, while false is just a proposal. With two managers queued, the end
    // of one leaves the mark set until the queue is empty.
    if (running) {
        mDownloadIsInProgress = true;
    } else if (mRequestQueue.empty()) {
        mDownloadIsInProgress = false;
    }
}

void ZLDocumentRequestHandler::operationCompletedForRequest(const std::optional<platform::UrlRequest>& request) {
    if (request) {
        const std::string text = absoluteString(*request);
        // Searches from the newest entry and removes at most one manager, so an older one with the
        // same address stays. Managers that have no request yet are skipped.
        for (auto it = mRequestQueue.rbegin(); it != mRequestQueue.rend(); ++it) {
            if (!(*it)->request || absoluteString(*(*it)->request) != text) continue;
            // A category manager waiting for a design update moves to a second queue, which keeps
            // it alive until cleanTemplateUpdatePendingQueue. It must be added before the erase,
            // which destroys the element it refers to.
            if ((*it)->istemplateUpdatePending()) mTemplateUpdatePendingQueue.push_back(*it);
            // The base of a reverse iterator lies one past its element, so the next one's base is
            // the element itself. In a queue A, B, C a match on C has base end(), and
            // next(it).base() points at C. The erase invalidates the iterators, hence the break,
            // and may release the last reference to the manager.
            mRequestQueue.erase(std::next(it).base());
            break;
        }
    }
    // Must come before the next request starts; with the mark still set, handleDownloadRequest
    // would refuse that request when multiple downloads are off. Both steps also run when no
    // request was given.
    if (mRequestQueue.empty()) mDownloadIsInProgress = false;
    handleRequestFromRequestQueue();
}

// Looks at managers in mRequestQueue only. Requests still waiting in mDownloadRequestQueue are
// checked by addRequestInQueue.
bool ZLDocumentRequestHandler::checkIfRequestIsAlreadyDownloading(const platform::UrlRequest& request) const {
    const std::string text = absoluteString(request);
    return std::any_of(mRequestQueue.begin(), mRequestQueue.end(),
                       [&](const auto& manager) { return manager->request && absoluteString(*manager->request) == text; });
}

// Adds an address at most once and returns the localized text that says whether it was queued or
// was already waiting. It starts nothing; handleRequestFromRequestQueue takes the entry later.
std::string ZLDocumentRequestHandler::addRequestInQueue(const ZLPageRequest& request) {
    const std::string text = absoluteString(request);
    const bool waiting = std::any_of(mDownloadRequestQueue.begin(), mDownloadRequestQueue.end(),
                                     [&](const auto& queued) { return absoluteString(queued) == text; });
    if (waiting) return ZVLocalizedString("duplicate_request_in_queue");
    mDownloadRequestQueue.push_back(request);
    return ZVLocalizedString("request_queued_up");
}

void ZLDocumentRequestHandler::handleRequestFromRequestQueue() {
    if (mDownloadRequestQueue.empty()) return;
    // Copied and removed before it is handled, since the erase destroys the front element and
    // handling may lead back here. One request is taken per call, and one that is refused is not
    // put back.
    const ZLPageRequest next = mDownloadRequestQueue.front();
    mDownloadRequestQueue.erase(mDownloadRequestQueue.begin());
    handleDownloadRequest(next);
}

// Releases the finished managers that operationCompletedForRequest set aside for a design update.
void ZLDocumentRequestHandler::cleanTemplateUpdatePendingQueue() { mTemplateUpdatePendingQueue.clear(); }

void ZLDocumentRequestHandler::handleEventsForBackgroundURLSession(const std::string& identifier,
                                                                   std::function<void()> completionHandler) {
    ZVLog("identifier: %s", identifier.c_str());
    for (const auto& manager : mRequestQueue) {
        const auto& downloads = manager->downloadManager;
        // The session identifier links a system event to its downloader; managers without a
        // downloader are passed over.
        if (!downloads || !downloads->docDownloader || downloads->docDownloader->sessionId() != identifier) continue;
        downloads->docDownloader->setBackgroundSessionCompletionHandler(completionHandler);
        ZVLog("* * MATCHED * * \n%s", identifier.c_str());
    }
}

void ZLDocumentRequestHandler::cancelAllDownloads() {
    // A copy: managers leave the queue as their cancellations end them.
    const auto managers = mRequestQueue;
    // Covers the managers in mRequestQueue; requests that are still waiting in
    // mDownloadRequestQueue are not removed here.
    for (const auto& manager : managers)
        if (manager->downloadManager && manager->downloadManager->docDownloader)
            manager->downloadManager->docDownloader->cancelDownloadFor(std::nullopt);
}

void ZLDocumentRequestHandler::showInAppNotificationPopup(const std::string& message, const std::string& urlString) {
    std::optional<platform::Url> url;
    // An empty address leaves url without a value, so the banner is shown with no address to open.
    if (!urlString.empty()) url = platform::Url(urlString);
    std::make_shared<ZLDocumentManager>()->showNotificationWithText(message, url);
}
