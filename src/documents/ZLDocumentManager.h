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
//   temp/              refresh downloads land here first
//
// A name from a page or from an address becomes a file name only when it is one plain entry: no
// "/", "\", NUL, not "." or "..", and the entry no longer than 255 bytes; getFilePathFor answers
// nothing otherwise.
//
// Page-callback states: 1 accepted, 2 transfer starts, 3 progress, 4 done, 5 cancelled,
// 6 already downloaded, 7 failed, 8 archived, 10 file records listed, 11 everything described,
// 12 category info, 13 article info, 14 file info. States 1 to 3 mark a download as running in
// the router.
//
// Main thread only.

#include "documents/ZLDocument.h"
#include "documents/ZLDocumentAnalyticsManager.h"
#include "documents/ZLDocumentDBManager.h"
#include "documents/ZLDocumentDownloaderDelegate.h"
#include "platform/UrlRequest.h"

#include <memory>
#include <optional>
#include <string>

class ZLDocumentDownloadManager;

class ZLDocumentManager : public ZLDocumentDownloaderDelegate, public std::enable_shared_from_this<ZLDocumentManager> {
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
    // The same file name in the "temp" folder, and back.
    std::string tempFolderFilePath(const std::string& filePath) const;
    std::string docFolderFilePath(const std::string& filePath) const;
    // Empties <folder>/temp.
    void checkAndCreateTempFolder() const;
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
    void listOfFilesForRequest(const platform::UrlRequest& request);
    // A file record as the pages read it (attributes without value left out).
    static platform::Json fileInfoFromDBFileObject(const platform::Json& record);
    // The resource record of an address (status 2, size 0); nothing when its last path component
    // is no plain file name.
    std::optional<platform::Json> fileInfoDictForFileUrl(const std::string& urlString) const;
    // "document/info" without ids: every category record with its articles, answered with state 11.
    void infoForEverythingDownloaded(const platform::UrlRequest& request);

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
    void storeInDatabase();
    bool isArticleDownloadRecordsRequiredInDB() const;
    static bool isForceRefreshEnabled(const platform::UrlRequest& request);
    // Only a category manager can be waiting for a design update.
    virtual bool istemplateUpdatePending() const { return false; }

    // ---- viewers (handed over to the document viewers) ----------------------------------------
    void openDocument();
    void showSpinner();
    void removeLoading();
    void showErrorMsg();
    void updateCategoryStatusForRefreshEvent();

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
    void offlineCallback(const platform::UrlRequest& request);

    // ---- time texts --------------------------------------------------------------------------
    // Now as "yyyy-MM-dd HH:mm:ss Z" in the local time zone.
    static std::string systemCurrentTime();
    // Seconds from such a time to now.
    static double timeTakenInDownload(const std::string& startTime);

    // ---- fields ------------------------------------------------------------------------------
    std::optional<platform::UrlRequest> request;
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
    bool mCompletionReported = false;
};
