#pragma once
// The store of download records: one SQLite file, "ZLDatabase.sqlite" in the home folder's
// documents/, with one table per record kind (downloaded categories, articles and files).
//
// One connection serves the process and every call goes through its one lock, so the main thread
// and the workers that prepare or archive offline copies never use it at the same time. Every
// change is one transaction: a commit that fails is rolled back and the change answers NO.
//
// The file carries its layout version in `PRAGMA user_version`; opening an older file runs one
// migration step per version. A file that does not open, does not pass the integrity check or
// comes from a newer layout is never deleted or emptied: it is renamed aside with a time stamp
// ("ZLDatabase.sqlite.damaged-<yyyyMMdd-HHmmss>"), the error of domain "com.zelvo.dbError" code
// 9999 is logged in one line, and a fresh store is made. When that fails too the store stays
// closed: queries answer nothing and changes answer NO.
//
// Thread-safety: every call may come from any thread.

#include "platform/Error.h"
#include "platform/Values.h"

#include <functional>
#include <mutex>
#include <optional>
#include <string>

struct sqlite3;

// Download status codes of the records, the resource records and the page answers.
enum ZLDownloadStatus : int {
    ZLDownloadStatusDownloading = 2,
    ZLDownloadStatusPartial = 3,
    ZLDownloadStatusSucceeded = 4,
    ZLDownloadStatusFailed = 5,
    ZLDownloadStatusCancelled = 6,
    ZLDownloadStatusRefreshRequired = 7,
    ZLDownloadStatusTypeNotAllowed = 8,
    ZLDownloadStatusUnknown = 9,
};

inline const std::string kZLDatabaseErrorDomain = "com.zelvo.dbError";
inline constexpr long kZLDatabaseErrorCode = 9999;

class ZLDatabaseManager {
public:
    // The one instance, opened on first use.
    static ZLDatabaseManager& sharedDBManager();
    ~ZLDatabaseManager();
    ZLDatabaseManager(const ZLDatabaseManager&) = delete;
    ZLDatabaseManager& operator=(const ZLDatabaseManager&) = delete;

    // The home folder's documents/ (created when missing).
    static std::string applicationDocumentsDirectory();
    // <documents>/ZLDatabase.sqlite
    static std::string storePath();
    // The layout version this build writes.
    static constexpr int kStoreVersion = 1;

    // Whether the store is open (false after the store and its fresh replacement both failed).
    bool isOpen() const;
    // The error of the last failed opening, if any.
    std::optional<platform::Error> storeError() const;
    // Every change saves itself; there is never anything left to save.
    bool saveContext() { return isOpen(); }

    // Runs `work` with the connection under the store's lock; false without a store.
    bool withConnection(const std::function<bool(sqlite3*)>& work);
    // The same inside one transaction: committed when `work` answers true, else rolled back. A
    // failed commit is rolled back and answers false.
    bool inTransaction(const std::function<bool(sqlite3*)>& work);

    // 2 "downloading", 3 "partial", 4 "succeeded", 5 "failed", 6 "cancelled", 7 "refreshRequired";
    // any other code "unknown".
    static std::string downloadedStatusStringForStatus(long long status);
    // The reverse; any other text (also "unknown" and nothing) gives 9.
    static int downloadedStatusFromStatusString(const std::optional<std::string>& text);

private:
    ZLDatabaseManager();
    void open();
    bool openAt(const std::string& path, std::string& reason);
    bool migrate(std::string& reason);
    void reportStoreError(const std::string& reason);

    mutable std::recursive_mutex mMutex;
    sqlite3* mDb = nullptr;
    std::optional<platform::Error> mStoreError;
};
