#pragma once
// The work behind one document request: the document folder and its file names, finding stored
// documents, starting downloads through the download manager, answering the page with state and
// progress through the request router, listing and deleting what is stored, and the download
// records. A new manager serves each request; the router keeps download and refresh managers
// until they report completion. ZLFileDocumentManager keeps one file.
//
// The document folder is <cache root>/<network id>/document:
//   <md5>_@$#_<name>   a stored document (<md5>: MD5 of the address as the caller gives it)
//   <md5>/             the folder of generated PDFs of an address
//   temp/, temp-…/     refresh downloads land here first
//   <entry>.part       a body still being received (removed by the next run when left over)
//
// A name from a page or from an address becomes a file name only when it is one plain entry: no
// "/", "\", NUL, not "." or "..", and the entry no longer than 255 bytes; getFilePathFor answers
// nothing otherwise.
//
// Page-callback states: 1 accepted, 2 transfer starts, 3 progress, 4 done, 5 cancelled,
// 6 already downloaded, 7 failed, 8 archived, 10 file records listed, 11 everything described,
// 12 category info, 13 article info, 14 file info. States 1 to 3 mark a download as running in
// the router, and are the command's progress: every other state is an outcome, after which the
// page hears no more progress of the command.
//
// Main thread only.

#include "documents/ZLDocument.h"
#include "documents/ZLDocumentAnalyticsManager.h"
#include "documents/ZLDocumentDBManager.h"
#include "documents/ZLDocumentDownloaderDelegate.h"
#include "documents/ZLPageRequest.h"
#include "networking/ZVFailureWords.h"
#include "pdfreader/QLPreviewController.h"
#include "platform/Error.h"
#include "platform/UrlRequest.h"
#include "platform/ui/ToastView.h"

#include <memory>
#include <optional>
#include <string>

class NDHTMLtoPDF;
class ZLDocumentDownloadManager;

class ZLDocumentManager : public ZLDocumentDownloaderDelegate,
                          public QLPreviewControllerDataSource,
                          public QLPreviewControllerDelegate,
                          public std::enable_shared_from_this<ZLDocumentManager> {
public:
    // Makes the document folder when it is missing.
    ZLDocumentManager();
    ~ZLDocumentManager() override;

    // ---- folder and names -------------------------------------------------------------------
    // <cache root>/<network id>/document
    static std::string documentFolderPath();
    std::string path() const { return documentFolderPath(); }
    // <folder>/<md5 of the address>_@$#_<name>: the name defaults to the address's last path
    // component (a query stays part of it); a name without "." takes the extension of the
    // address's last path component. Nothing when the name is not one plain entry. Makes nothing.
    std::optional<std::string> getFilePathFor(const std::string& urlString, const std::optional<std::string>& fileName) const;
    // The extension of the address's last path component (with its query): YES when it has one.
    static bool isURLStringHasFileExtension(const std::string& urlString, std::string* extension);
    static bool isfileNameHasFileExtension(const std::string& name) { return name.find('.') != std::string::npos; }
    // The extension of the name, else of the address; nothing without one.
    static std::optional<std::string> fileExtension(const std::string& urlString, const std::optional<std::string>& fileName);
    // The same file name in this manager's temporary folder, and back.
    std::string tempFolderFilePath(const std::string& filePath) const;
    std::string docFolderFilePath(const std::string& filePath) const;
    // Gives this manager a new, empty temporary folder of its own (<folder>/temp-XXXXXX), so that
    // two refreshes never share one; the previous one of the manager goes.
    void checkAndCreateTempFolder() const;
    // Deletes the manager's temporary folder, if any.
    void removeTempFolder() const;
    // What a run that was killed leaves behind, put right by the first manager of the next run:
    // bodies still on their way ("….part", "….part-XXXXXX") and temporary folders ("temp",
    // "temp-…", the previewer's ".preview-…") are deleted, and records still at 2 ("downloading") become 5 ("failed"), so that
    // no record claims a transfer that no longer runs and the next request downloads afresh.
    void recoverFromInterruptedRun();
    // The stored document of the address: the first regular file "<md5>_@$#_…" in listing order.
    std::optional<std::string> isFileExistsWithMD5Prefix(const std::string& urlString) const;
    // Deletes that document; NO when there is none.
    bool archiveDocument(const std::string& urlString) const;

    // ---- listing and information ------------------------------------------------------------
    // One entry per stored document: name (after the marker), id (the entry name), size (text),
    // createdDate (text).
    platform::Json listofFiles() const;
    // "listFileInfo": the file records of "cateoryId" and "articleId" (each only when given),
    // answered with state 10.
    void listOfFilesForRequest(const ZLPageRequest& request);
    // A file record as the pages read it (attributes without value left out).
    static platform::Json fileInfoFromDBFileObject(const platform::Json& record);
    // The resource record of an address (status 2, size 0); nothing when its last path component
    // is no plain file name.
    std::optional<platform::Json> fileInfoDictForFileUrl(const std::string& urlString) const;
    // "document/info" without ids: every category record with its articles, answered with state 11.
    void infoForEverythingDownloaded(const ZLPageRequest& request);

    // ---- deleting ----------------------------------------------------------------------------
    // Removes every file, article and category record, then the document folder. Answers whether
    // all of it is gone.
    bool archiveEverything(const std::optional<platform::UrlRequest>& request);
    // Logs "[ZLDocumentManager] cancelDownload"; the router cancels the transfer itself.
    void cancelDownload(const platform::UrlRequest& request);

    // ---- downloads ---------------------------------------------------------------------------
    // Whether the extension (of the address without its query, and of the name) is one of the
    // allowed types of the app settings.
    bool isFileAllowedToDownload(const std::string& urlString, const std::optional<std::string>& fileName) const;
    virtual void downloadDocument();
    virtual void storeInDatabase();
    bool isArticleDownloadRecordsRequiredInDB() const;
    static bool isForceRefreshEnabled(const platform::UrlRequest& request);
    // Only a category manager can be waiting for a design update.
    virtual bool istemplateUpdatePending() const { return false; }

    // ---- the pdf command (ZLDocumentManager+Viewers.cpp) ---------------------------------------
    // "http://appsurl/pdf?pdfLink=…[&name=…&viewer=…&disableShare=true]": the deferred form.
    void processPDFRequest(const ZLPageRequest& request);
    // Deferred: a stored document is left for the next article screen (user defaults "PDFFilePath"
    // and "openPDF"), a missing one is fetched first. Immediate: shown or downloaded at once.
    void processPDFRequest(const ZLPageRequest& request, bool isSyncronous);
    // Fetches the document off the main thread; only a complete 2xx answer is stored (written
    // whole, then renamed into place), and only then are the two keys set. Offline: nothing.
    // Once stored, `documentStored` decides who shows it.
    void downloadSyncDocument();
    // A fetched document of the pdf command is stored. While an article screen completes a
    // redirect, it is left there (that screen opens it when its page has finished); otherwise no
    // screen would ever take it, so it opens now in the viewer of its kind and the keys go.
    void documentStored(const std::shared_ptr<ZLDocument>& document);
    // The name a document is stored under after the marker: `name` when it is one plain file
    // name (no "/", "\", NUL, not "." or ".."), else the MD5 of the address.
    static std::string plainBaseName(const std::string& name, const std::string& urlString);
    // The page data the reader gets, from `request`.
    platform::Json pdfInfo() const;

    // ---- viewers (ZLDocumentManager+Viewers.cpp) ----------------------------------------------
    // Shows docInfo by its viewer kind: 0 reader, 1 previewer, 2 gallery, 3 sound, 4 video, 5 browser.
    void openDocument();
    // Shows a stored document ("<md5>_@$#_<name>") in the previewer, through a copy named <name>
    // in a fresh folder of its own, removed when the previewer goes.
    void openDocInPreviewer(const std::string& path);
    // A picture document as a gallery of that one photo.
    void openPhotoGallery(const ZLDocument& document);
    // Opens a stored PDF in the reader; a file that is no PDF, locked or damaged gets the error
    // alert and a log line saying why.
    void openPDFViewer(const std::string& path);
    void playAudio(const std::string& path);
    void dismissReaderViewController();
    // The loading overlay (tag 988) on the navigation controller's view.
    void showSpinner();
    void removeLoading();
    // The document failed: "could not be downloaded", or, for a file that arrived but does not
    // open (`openError` of the reader: locked with a password, damaged), the words that say so.
    void showErrorMsg(const platform::Error* openError = nullptr);
    // A document asked for that did not come: an alert in the failure's own words.
    void showFailure(const ZVFailure& failure);
    // The folder of the display copy shown now ("" when none).
    const std::string& displayCopyFolder() const { return mDisplayCopyFolder; }

    // ---- previewer data source and delegate ---------------------------------------------------
    long numberOfPreviewItemsInPreviewController(QLPreviewController& controller) override;
    std::string previewItemAtIndex(QLPreviewController& controller, long index) override;
    void previewControllerWillDismiss(QLPreviewController& controller) override;
    void previewControllerDidDismiss(QLPreviewController& controller) override;

    // ---- page to PDF --------------------------------------------------------------------------
    // Converts the page at the address into <document folder>/<md5 of the address>/<name>.pdf
    // (name: the top screen's share value "pdfFileName" when it is a plain file name, else the MD5
    // of the address) for the top screen, which keeps the converter; nil without a top screen.
    std::shared_ptr<NDHTMLtoPDF> generatePdfForRequest(const std::string& urlString);

    // ---- in-app banner (ZLDocumentManager+Banner.cpp) -----------------------------------------
    // Slides a banner with the text (and the app's name) in over the window for the display time
    // of the app settings; a tap opens the URL.
    std::shared_ptr<platform::ToastView> showNotificationWithText(const std::string& text,
                                                                  const std::optional<platform::Url>& url);
    // Any tap closes the banner, a single one-finger tap also opens its URL; a swipe up closes it.
    std::vector<platform::ToastResponder> inAppNotificationResponder();
    // An article address opens through the notification service; a bridge command is refused;
    // anything else is routed like a page link by the topmost template screen.
    static void processDeeplink(const std::optional<platform::Url>& url);

    // ---- download manager delegate -----------------------------------------------------------
    void downloadProgress(float progress) override;
    void downloadSucceeded(const Json& record) override;
    void downloadFailed(const Json& record, const platform::Error& error) override;
    void downloadCancelled(const Json& record) override;
    void allResourceDownloaded() override;
    void informRequestHandlerAboutOperationCompletion() override;

    // ---- page answers ------------------------------------------------------------------------
    virtual void notifyToRequestHandlerForState(int state, int progress);
    // The JSON text of a state's answer; nothing sends no answer.
    virtual std::optional<std::string> getCallbackScript(int state, int progress);
    void offlineCallback(const ZLPageRequest& request);

    // ---- refresh-required marks (ZLDocumentManager+RefreshStatus.cpp) ------------------------
    // Marks with status 7 the downloaded categories whose server time changed since they were kept,
    // and their kept articles published after the time they were kept at. A category is marked
    // once per server change: the new time is stored with the mark. Without a server time for a
    // category (none of its ids has one) nothing of it is marked.
    void updateCategoryStatusForRefreshEvent();
    // Category id text -> {"catInfo": the category record[, "subcats": the ids of the category
    // and its descendants, when the changed one is a descendant]}; nothing when no kept category
    // or none whose tree changed.
    std::optional<platform::Json> categoriesWhichNeedToBeCheckedForRefreshRequiredStatus();
    // The category's tab-5 "updated_datetime" in the latest cache status.
    std::optional<std::string> cacheUpdateTimeForCategoryId(const std::string& categoryId) const;
    // {id: time} for the id whose time is latest (the first id when no time reads); {} when the
    // first id has no time either; nothing for no ids.
    std::optional<platform::Json> latestUpdateTimeForCategoryIds(const std::vector<std::string>& categoryIds) const;
    // Server times ("yyyy-MM-dd HH:mm:ss") count as UTC-7; 0 when the text does not read.
    static double timeintervalSince1970For(const std::string& serverTime);
    // An article's "item_pubDate" ("EEE, d MMM yyyy HH:mm:ss zzz"); 0 when absent, null or unreadable.
    static double timeIntervalSince1970ForDateString(const platform::Json& dateString);

    // ---- time texts --------------------------------------------------------------------------
    // Now as "yyyy-MM-dd HH:mm:ss Z" in the local time zone.
    static std::string systemCurrentTime();
    // Seconds from such a time to now.
    static double timeTakenInDownload(const std::string& startTime);

    // ---- fields ------------------------------------------------------------------------------
    // The command this manager serves, with the page its answers go to.
    std::optional<ZLPageRequest> request;
    platform::Json dictionary = platform::Json::object();
    std::shared_ptr<ZLDocumentDownloadManager> downloadManager;
    ZLDocumentAnalyticsManager docAnalyticsManager;
    ZLDocumentDBManager docDBManager;
    std::shared_ptr<ZLDocument> docInfo;
    std::string startTimeString;
    std::string startDocDownloadTime;
    bool isRefreshRequest = false;
    bool forceRefreshEnabled = false;
    std::string categoryId;
    std::string articleId;
    bool persistArticleDownload = false;
    long long totalResourceCount = 0;
    long long failedResourceCount = 0;
    platform::Json failedResourceUrls = platform::Json::array();
    std::optional<platform::Json> downloadedFileInfoArray;

private:
    mutable std::string mTempFolder;
    bool mCompletionReported = false;
    // A file of this manager's list failed or was cancelled: its end is no success ("status" 0).
    bool mSomeFileFailed = false;
    std::string mDisplayCopyFolder;
};
