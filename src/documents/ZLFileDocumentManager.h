#pragma once
// Keeps one file, named by its web address, for offline use: "document/download" and
// "document/refresh" with a `url` fetch it into the document folder, "document/info" reports its
// state, "document/archive" deletes it. The file's record follows the download (2 when it starts,
// the downloader's status when it ends), the page hears the states and the file analytics go out.
//
// Every ending reports completion to the router: the transfer's end, a file already stored, and
// each refusal (name or address unusable, type not allowed, another download running, offline).

#include "documents/ZLDocumentManager.h"

class ZLFileDocumentManager : public ZLDocumentManager {
public:
    std::string fileUrl;
    std::optional<std::string> fileName;
    std::string fileLocalPath;

    // YES for a request that exists; without one an "Error!" alert says so.
    static bool isValidRequest(const std::optional<ZLPageRequest>& request);
    void downloadFile(const ZLPageRequest& request);
    void refreshFile(const ZLPageRequest& request) { downloadFile(request); }
    void infoForFile(const ZLPageRequest& request);
    void archiveFile(const ZLPageRequest& request);

    // Removes the record of that address and those ids; the file goes when no record is left.
    void removeFileFromDatabase(const platform::Json& info);
    void removeFileFromLocalpath(const std::string& path);
    // Status 4 when any record of the address succeeded and the file is on the device, else 2;
    // then writes the record (noting whether one of the address and ids was there before).
    void syncParsedInfoWithDatabase();
    void updateDatabaseForFile(const platform::Json& record);
    void downloadDocument() override;

    void notifyToRequestHandlerForState(int state, int progress) override;
    std::optional<std::string> getCallbackScript(int state, int progress) override;
    void sendAnalyticsForState(int state);
    platform::Json analyticsDefaultDictionary() const;

    void downloadProgress(float progress) override;
    void downloadSucceeded(const Json& record) override;
    void downloadFailed(const Json& record, const platform::Error& error) override;
    void downloadCancelled(const Json& record) override;
    void allResourceDownloaded() override {}

    // Whether this manager serves the file and ids of the request.
    bool servesSameFileAs(const platform::UrlRequest& other) const;

private:
    // Reads the ids, address and name of the request; NO when the address is no http(s) address
    // or the name no plain file name.
    bool readRequest(const ZLPageRequest& request);
    platform::Json fileDBInfoFromDownloadInfo() const;
    std::string mViewer;
    // A record of this address and these ids was there before this request wrote its own.
    bool mRecordedBefore = false;
};
