#pragma once
// The resource record (one file to download, a dictionary that travels from the document managers
// through the download manager to the downloader and back) and the reports of a download.
//
//   "ZLFileUrl"             the file's web address as the content gives it (escaped or not)
//   "ZLFileName"            the file's name
//   "ZLFileId"              lowercase hexadecimal MD5 of the address
//   "ZLFilePath"            full local path the file is written to
//   "ZLFileSize"            bytes received (0 when already on the device or failed)
//   "ZLFileDownloadStatus"  2 downloading; the downloader sets 4 succeeded, 5 failed, 6 cancelled
//   "ZLFileCatId"           category id, or null for a document downloaded by itself
//   "ZLFileArtId"           article id, or null
//   "ZLFilePreviewerType"   viewer kind of the document
//   "ZLFileMergeInfoKey"    [[category id, article id], …]: every pair that uses the address
// The document managers also keep the status name under "downloadStatus" while a download runs.

#include "platform/Error.h"
#include "platform/Values.h"

#include <string>

inline const std::string kZLFileUrlKey = "ZLFileUrl";
inline const std::string kZLFileNameKey = "ZLFileName";
inline const std::string kZLFileIdKey = "ZLFileId";
inline const std::string kZLFilePathKey = "ZLFilePath";
inline const std::string kZLFileSizeKey = "ZLFileSize";
inline const std::string kZLFileDownloadStatusKey = "ZLFileDownloadStatus";
inline const std::string kZLFileCatIdKey = "ZLFileCatId";
inline const std::string kZLFileArtIdKey = "ZLFileArtId";
inline const std::string kZLFilePreviewerTypeKey = "ZLFilePreviewerType";
inline const std::string kZLFileMergeInfoKey = "ZLFileMergeInfoKey";
inline const std::string kZLDownloadStatusNameKey = "downloadStatus";

// The failures of a download that are the network's (the rest of a list goes on after them).
inline const std::string kZLNetworkErrorDomain = "com.zelvo.networkError";
inline constexpr long kZLNoNetworkErrorCode = 599;

// What a downloader tells the download manager, and the download manager its document manager.
// Every call comes on the main thread.
class ZLDocumentDownloaderDelegate {
public:
    using Json = platform::Json;
    virtual ~ZLDocumentDownloaderDelegate() = default;

    // A percentage, 0 to 100.
    virtual void downloadProgress(float progress) = 0;
    // One file is on the device (a copy of its record with status and size).
    virtual void downloadSucceeded(const Json& record) = 0;
    virtual void downloadFailed(const Json& record, const platform::Error& error) = 0;
    virtual void downloadCancelled(const Json& record) = 0;
    // Every file of the list has ended.
    virtual void allResourceDownloaded() = 0;

    // Optional: the download manager has torn its downloader down (the request is over), and the
    // downloader's session has delivered its background events.
    virtual void informRequestHandlerAboutOperationCompletion() {}
    virtual void downloadFinishedInBackground() {}
};
