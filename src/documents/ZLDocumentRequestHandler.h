#pragma once
// Where template pages reach the document features. The page router hands it every bridge
// request that earlier rows did not take; it recognises the document commands, makes the document
// manager that does the work, keeps the running download and refresh managers in its request
// queue, decides whether a new download may start while another runs, and sends every answer to
// the page that sent the command (ZLPageRequest), whichever screen is on top by then.
//
//   http://appsurl/document/downloadedInfo?callback=…   the stored documents (calling page only)
//   http://appsurl/document/download?url=|artId=|catId=…&callback=…&failureCallback=…[&name=…&viewer=…]
//   http://appsurl/document/info?…        state of a file, article, category or everything
//   http://appsurl/document/archive?…     deletes one of them, or everything without ids
//   http://appsurl/document/cancel?…      cancels the running download of the same ids (state 5)
//   http://appsurl/document/refresh?…     downloads again
//   http://appsurl/pdf, notifPopup, documentviewer   the document viewers
//   http://appsurl/listFileInfo?cateoryId=…&articleId=…&callback=…   the file records
//
// Answers are "oTmpl.<callback>('<JSON>')", the JSON escaped for the single-quoted string; a
// refusal goes to `failureCallback` as {"status":0,"progress":0,"data":{"failureReason":…,
// "request":<the command's URL>}}. Pages hear nothing while the application is in the background.
// A command the program makes itself (the notification popup) has no page and hears nothing.
//
// Main thread only.

#include "documents/ZLPageRequest.h"
#include "platform/UrlRequest.h"
#include "platform/ui/PageScript.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class ZLDocumentManager;
class ZVBridgeCommandUrl;
namespace platform {
class WebView;
}

class ZLDocumentRequestHandler {
public:
    static ZLDocumentRequestHandler& sharedHandler();
    ZLDocumentRequestHandler(const ZLDocumentRequestHandler&) = delete;
    ZLDocumentRequestHandler& operator=(const ZLDocumentRequestHandler&) = delete;

    // The command table. NO: a document command, consumed; YES: not one (or one the page router
    // goes on testing: notifPopup, listFileInfo).
    bool documentRequest(const ZVBridgeCommandUrl& command, platform::WebView* webView);

    // The commands. The article screen hands the document links of its pages to
    // handleDownloadRequest directly.
    void handleDownloadRequest(const std::optional<ZLPageRequest>& request);
    void handleRefreshRequest(const ZLPageRequest& request);
    void handleArchiveRequest(const ZLPageRequest& request);
    void handleDownloadedDataInfoRequest(const ZLPageRequest& request);
    void handleDownloadCancelRequest(const ZLPageRequest& request);
    void handleDocumentViewerRequest(const platform::UrlRequest& request);

    // Failure answers, to the page that sent the command.
    void offlineCallback(const ZLPageRequest& request);
    void incrementalFetchInProgressCallback(const ZLPageRequest& request);
    void callBackForMultipleDownloadCallBlock(const ZLPageRequest& request);
    void callBackForArchiveCallBlock(const ZLPageRequest& request);
    void fileDownloadFailureCallBack(const ZLPageRequest& request);
    void callBackForNoFilesToDownloadError(const ZLPageRequest& request);
    void fileExtensionRestrictionCallBack(const ZLPageRequest& request);

    // Runs the script in the page that sent the command, when it is still there: the one way the
    // document commands reach a page. An outcome is the command's last word: progress that comes
    // after one (a transfer's report still on its way when it failed) is dropped.
    void notifyAllWebViewsWithCallback(const platform::PageScript& script, const ZLPageRequest& request, ZLPageAnswerKind kind);
    // "oTmpl.<callback>('<JSON>')" to that page on a later turn, when the request names a callback.
    void notifyAllWebViewsWithResponse(const std::string& jsonText, const std::optional<ZLPageRequest>& request,
                                       ZLPageAnswerKind kind);
    // The same with the JSON as a value: "oTmpl.<callback>(<JSON>)".
    void notifyAllWebViewsWithObjectResponse(const std::string& jsonText, const std::optional<ZLPageRequest>& request,
                                             ZLPageAnswerKind kind);

    // YES marks a download as running; NO clears the mark once no manager is queued.
    void downloadIsInProgressStatus(bool running);
    bool downloadIsInProgress() const { return mDownloadIsInProgress; }
    bool multipleDownloadEnabled() const { return mMultipleDownloadEnabled; }
    // A queued manager's operation has ended: it leaves the queue.
    void operationCompletedForRequest(const std::optional<platform::UrlRequest>& request);
    bool checkIfRequestIsAlreadyDownloading(const platform::UrlRequest& request) const;
    std::string addRequestInQueue(const ZLPageRequest& request);
    void handleRequestFromRequestQueue();
    // Lets go of the category managers that waited for the design update.
    void cleanTemplateUpdatePendingQueue();
    // Hands the system's completion handler to the downloader of that session.
    void handleEventsForBackgroundURLSession(const std::string& identifier, std::function<void()> completionHandler);
    // Cancels every running transfer; the managers end through their cancellations.
    void cancelAllDownloads();
    void showInAppNotificationPopup(const std::string& message, const std::string& urlString);

    const std::vector<std::shared_ptr<ZLDocumentManager>>& requestQueue() const { return mRequestQueue; }
    const std::vector<std::shared_ptr<ZLDocumentManager>>& templateUpdatePendingQueue() const {
        return mTemplateUpdatePendingQueue;
    }

private:
    ZLDocumentRequestHandler() = default;
    friend struct ZLDocumentRequestHandlerAccess;
    void sendFailure(const ZLPageRequest& request, const std::string& reason);

    bool mDownloadIsInProgress = false;
    bool mMultipleDownloadEnabled = false;
    std::vector<std::shared_ptr<ZLDocumentManager>> mRequestQueue;
    std::vector<ZLPageRequest> mDownloadRequestQueue;
    std::vector<std::shared_ptr<ZLDocumentManager>> mTemplateUpdatePendingQueue;
};
