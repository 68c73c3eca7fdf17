#pragma once
// An article kept for offline reading is the set of files its item names: documents, pictures and
// media, each under its stored name in the document folder, with an article record, a category
// record (when asked with a category) and one file record per file. The article's text is in the
// content cache already. "document/download", "refresh", "info" and "archive" with an `artId`
// (and as a rule a `catId`) come here; the states go to the page that asked (ZLDocumentManager.h).
//
// Records: the article goes 2 at the start -> 4 once every file is on the device, or 5 at the
// end when one is missing; a refresh ends with 4, 3 or 7 and only replaces a stored copy with one
// that arrived whole. A record at 4 counts only while its files are on the device and not empty.
// Every ending, offline and refusals included, reports completion to the router.
//
// What counts as a file comes from the app settings' download restrictions
// ("documentDownloadRestrictions"): "keysToDownload" maps an item key to how its value is read
// ({"type": "url" | "object" | "array" | "richText", "key": [inner keys]}), "allowedMimeTypes"
// names the file extensions that may be downloaded.
//
// Article entry:
//   "downloadStatus"  status name ("downloading" when built)
//   "createdAt"       the item's "item_addDateTime" as text (absent when the item has none)
//   "categoryId"      the item's "category_id"
//   "files"           address -> resource record (ZLDocumentDownloaderDelegate.h), with
//                     "ZLFileArtId" and "ZLFileCatId" from the item; only when there is a file
//
// Only http and https addresses become records: a page's content must not make the reader copy
// a file of the device ("file:") or reach any other scheme.
//
// The list operations keep no state of the instance; the category manager uses them and the
// per-article record operations through a plain instance of its own. Main thread, or (the list
// operations) a worker that owns the entry.

#include "documents/ZLDocumentManager.h"

#include <optional>
#include <string>
#include <vector>

class ZLArticleDocumentManager : public ZLDocumentManager {
public:
    using Addresses = std::vector<std::string>;

    // A text of at least one character.
    static bool isValidString(const platform::Json& value);
    static std::optional<std::string> urlFrom(const platform::Json& value);
    // The http(s) picture addresses in a text.
    static std::optional<Addresses> urlFromRichtext(const platform::Json& text);
    // For each inner key: its value when the whole value is an address, else the picture
    // addresses inside it.
    static std::optional<Addresses> urlsFromDictionary(const platform::Json& dictionary, const platform::Json& keys);
    static std::optional<Addresses> urlsFromArrayOfDictionary(const platform::Json& array, const platform::Json& keys);
    // The addresses of one dictionary under a key-spec table, in the table's order, duplicates
    // kept; nothing without restrictions or addresses.
    static std::optional<Addresses> addressesUnderKeySpecs(const platform::Json& dictionary, const char* tableName);
    std::optional<Addresses> allDownloadURLFromArticleDict(const platform::Json& article) const;
    // Keeps the addresses whose extension (before any "?") is an allowed type, in any case; every
    // address when there are no restrictions.
    void filterOutUnwantedUrls(Addresses& urls) const;
    // Puts the resource record of info's "ZLFileUrl" into `target` under the address, with the
    // info's "articleId" and "categoryId". Nothing for an address that is not http(s) or whose
    // name cannot be stored.
    void setFileInfo(const platform::Json& info, platform::Json& target) const;
    platform::Json parseFileUrlsFromArticle(const std::optional<platform::Json>& article) const;
    // The records of the entry's "files" whose "downloadStatus" is not "succeeded": the records
    // themselves. The pointers stay good while no file is added to or removed from the entry.
    static std::vector<platform::Json*> prepareArrayOfDownloadableFiles(platform::Json& entry);

    // ---- page commands -------------------------------------------------------------------------
    void downloadArticle(const ZLPageRequest& request);
    void refreshArticle(const ZLPageRequest& request);
    void infoForArticle(const ZLPageRequest& request);
    void archiveArticle(const ZLPageRequest& request);

    // ---- per-article record work (also for the category manager) ------------------------------
    // Applies the stored records to the entry: complete when the article record is 4 (or the entry
    // names no file) and every file is on the device; else each file recorded 4 elsewhere and
    // present counts (and is recorded for this article). Records the article 4 when all are there.
    void syncParsedInfo(platform::Json& entry, const platform::Json& ids);
    // Records one finished file (in a refresh only the entry changes).
    void updateDatabaseForFile(const platform::Json& record, platform::Json* entry);
    void updateFileStatusForRefresh(const platform::Json& record, platform::Json& entry);
    // Ends a refresh of the article in `dictionary`: copies that arrived replace the stored ones,
    // the file and article records take the new states.
    void updateArticleStatusInDatabaseAfterRefresh();
    void updateFileLocationToTempLocationForArticleDict(platform::Json& entry) const;
    // Deletes the article's copy: file records (a file goes when no record names it any more),
    // the article records, and the category (when given) is no longer complete.
    void removeArticle(const platform::Json& entry, const platform::Json& ids);
    void moveFilesFromTempFolderToDocumentFolder();
    // The file record of a resource record; its path is the stored copy's in the document folder,
    // also while a refresh downloads it elsewhere.
    platform::Json fileDBInfoFromDownloadInfo(const platform::Json& record) const;
    // Whether a stored file is there and not empty.
    static bool isStoredFile(const std::string& path);

    // ---- hooks -----------------------------------------------------------------------------------
    void storeInDatabase() override;
    void notifyToRequestHandlerForState(int state, int progress) override;
    std::optional<std::string> getCallbackScript(int state, int progress) override;
    void downloadProgress(float progress) override;
    void downloadSucceeded(const Json& record) override;
    void downloadFailed(const Json& record, const platform::Error& error) override;
    void downloadCancelled(const Json& record) override;
    void allResourceDownloaded() override;

    std::optional<platform::Json> articleDict;

private:
    // Finds the article and describes its files, or ends the command as failed (false).
    bool describeArticleOrFail(const ZLPageRequest& bridgeRequest);
    void readIds(const ZLPageRequest& request);
    // The article item: in the category's own list, else by its id anywhere.
    void findArticleDict();
    void syncParsedInfoWithDatabase();
    void startDownloadingFiles();
    void updateArticleStatusInDatabase();
    void recordArticle(int status);
    std::optional<platform::Json> readFromDatabase();
    void sendAnalyticsForState(int state);
    platform::Json analyticsDefaultDictionary() const;
    platform::Json& entry();
    platform::Json idsJson() const;
};
