/*
 * Opens the SQLite store of download records, brings its layout up to date and hands its one
 * connection to callers under a lock. First use of the shared instance runs open, which tries
 * openAt; that checks the file's integrity and then migrates it. If this fails on an existing
 * file, the file is renamed aside and openAt runs once more on the empty path. Afterwards callers
 * pass their SQL as a function to withConnection or inTransaction, both of which answer false
 * while the store is closed. Two helpers translate between status codes and their text.
 */
#include "documents/ZLDatabaseManager.h"

#include "platform/Dates.h"
#include "platform/FileUtil.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/SharedInstances.h"

#include <sqlite3.h>

#include <cstdio>
#include <memory>

namespace {

std::unique_ptr<ZLDatabaseManager> gManager;
std::mutex gManagerMutex;

// Runs during static initialization, so the reset is known before any store exists. After a reset
// the next sharedDBManager call builds a new manager and opens the file again.
const bool kDatabaseManagerResetRegistered = platform::SharedInstances::registerReset(
    "ZLDatabaseManager", platform::ResetStage::Model, [] {
        std::lock_guard lock(gManagerMutex);
        gManager.reset();
    });

// One migration step per layout version: step i turns version i into version i + 1.
const char* const kMigrationSteps[] = {
    // 0 → 1: the three record kinds.
    "CREATE TABLE ZLDownloadedCategoryInfo ("
    " categoryId INTEGER, createdAt TEXT, status INTEGER, downloadedAt TEXT, updatedAt TEXT,"
    " totalResourceCount INTEGER, failedResourceCount INTEGER);"
    "CREATE INDEX ZLDownloadedCategoryInfo_category ON ZLDownloadedCategoryInfo (categoryId);"
    "CREATE TABLE ZLDownloadedArticleInfo ("
    " articleId INTEGER, categoryId INTEGER, createdAt TEXT, status INTEGER, downloadedAt TEXT, updatedAt TEXT);"
    "CREATE INDEX ZLDownloadedArticleInfo_article ON ZLDownloadedArticleInfo (articleId, categoryId);"
    "CREATE TABLE ZLDownloadedFileInfo ("
    " categoryId INTEGER, createdAt TEXT, fileLocalPath TEXT, fileSize INTEGER, fileUrl TEXT, status INTEGER,"
    " articleId INTEGER, downloadedAt TEXT, updatedAt TEXT, fileId TEXT);"
    "CREATE INDEX ZLDownloadedFileInfo_url ON ZLDownloadedFileInfo (fileUrl);",
};
// Keeps the step list and the version constant in step: raising kStoreVersion without adding a
// migration, or the reverse, does not compile.
static_assert(std::size(kMigrationSteps) == ZLDatabaseManager::kStoreVersion);

// Runs one or more statements; sqlite3_exec stops at the first that fails, so a transaction begun
// in the same text can still be open afterwards and the caller has to roll it back. `reason` is
// written only on failure.
bool execute(sqlite3* db, const char* sql, std::string* reason = nullptr) {
    char* message = nullptr;
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &message);
    if (rc != SQLITE_OK && reason) *reason = message ? message : sqlite3_errstr(rc);
    sqlite3_free(message);
    return rc == SQLITE_OK;
}

// The first column of the first row of a one-value query, as text.
std::optional<std::string> singleValue(sqlite3* db, const char* sql, std::string& reason) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK) {
        reason = sqlite3_errmsg(db);
        return std::nullopt;
    }
    std::optional<std::string> value;
    const int rc = sqlite3_step(statement);
    if (rc == SQLITE_ROW) {
        const auto* text = sqlite3_column_text(statement, 0);
        // The text belongs to the statement, so it is copied before sqlite3_finalize. An SQL NULL
        // becomes an empty string, which keeps it distinct from nullopt, the answer for no row or
        // an error.
        value = text ? reinterpret_cast<const char*>(text) : "";
    } else {
        reason = sqlite3_errmsg(db);
    }
    sqlite3_finalize(statement);
    return value;
}

}  // namespace

ZLDatabaseManager& ZLDatabaseManager::sharedDBManager() {
    (void)kDatabaseManagerResetRegistered;
    // Held through construction, so two threads arriving together cannot both open the file; the
    // second waits and gets the finished manager.
    std::lock_guard lock(gManagerMutex);
    if (!gManager) gManager.reset(new ZLDatabaseManager());
    return *gManager;
}

ZLDatabaseManager::ZLDatabaseManager() { open(); }

ZLDatabaseManager::~ZLDatabaseManager() {
    std::lock_guard lock(mMutex);
    if (mDb) sqlite3_close_v2(mDb);
}

std::string ZLDatabaseManager::applicationDocumentsDirectory() { return platform::Paths::documentsDirectory(); }

std::string ZLDatabaseManager::storePath() { return applicationDocumentsDirectory() + "/ZLDatabase.sqlite"; }

bool ZLDatabaseManager::isOpen() const {
    std::lock_guard lock(mMutex);
    return mDb != nullptr;
}

std::optional<platform::Error> ZLDatabaseManager::storeError() const {
    std::lock_guard lock(mMutex);
    return mStoreError;
}

// Leaves mDb either open and migrated or null. The error is recorded before the second attempt, so
// storeError can hold a value while isOpen answers true: the old file failed and a fresh one took
// its place.
void ZLDatabaseManager::open() {
    std::lock_guard lock(mMutex);
    const std::string path = storePath();
    std::string reason;
    if (openAt(path, reason)) return;

    // The damaged file is kept for whoever wants to look at it; the records start again.
    // (Nothing there: a store that cannot be made now cannot be made on a second try either.)
    bool movedAside = false;
    std::string outcome;
    if (platform::fileExists(path)) {
        const std::string stamp = platform::formatDate(platform::currentTime(), "yyyyMMdd-HHmmss", platform::kTimeZoneLocal);
        std::string aside = path + ".damaged-" + stamp;
        // Never overwrites an earlier damaged copy: if the name ending in the stamp is taken, ".1"
        // is tried, then ".2", until one is free.
        for (int i = 1; platform::fileExists(aside); ++i) aside = path + ".damaged-" + stamp + "." + std::to_string(i);
        movedAside = platform::movePath(path, aside);
        if (movedAside) {
            // SQLite finds these files by the database's name. Left behind, an old journal could
            // be taken for the fresh store's own; renamed alike, they stay matched to the file set
            // aside.
            for (const char* companion : {"-journal", "-wal", "-shm"})
                if (platform::fileExists(path + companion)) platform::movePath(path + companion, aside + companion);
            outcome = "; set aside as " + aside;
        } else {
            outcome = "; it could not be set aside, so the store stays closed";
        }
    }
    reportStoreError(reason + outcome);
    std::string freshReason;
    if (movedAside && openAt(path, freshReason)) return;
    if (movedAside) ZVLog("[DOCUMENTS] no fresh store of download records: %s", freshReason.c_str());
}

bool ZLDatabaseManager::openAt(const std::string& path, std::string& reason) {
    if (mDb) sqlite3_close_v2(mDb);
    mDb = nullptr;
    // Without a folder the path would be "/ZLDatabase.sqlite", at the root of the file system, so
    // opening stops here.
    if (applicationDocumentsDirectory().empty()) {
        reason = "the documents folder cannot be made";
        return false;
    }
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                                   nullptr);
    if (rc != SQLITE_OK) {
        // A failed open usually still yields a handle. It carries the message, so that is read
        // first, and it must be closed all the same; closing null does nothing.
        reason = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        sqlite3_close_v2(db);
        return false;
    }
    // Waits up to two seconds for a lock held by another connection before a statement fails as
    // busy.
    sqlite3_busy_timeout(db, 2000);
    mDb = db;
    const auto check = singleValue(mDb, "PRAGMA quick_check", reason);
    if (!check || *check != "ok") {
        // quick_check answers one row "ok" or rows of problems, of which the first is reported.
        // With no row at all, singleValue has already filled in the reason.
        if (check) reason = "integrity check: " + *check;
    } else if (migrate(reason)) {
        return true;
    }
    sqlite3_close_v2(mDb);
    mDb = nullptr;
    return false;
}

// A newly created file reports version 0, so it passes through the same steps as an old one; a
// file already at kStoreVersion skips the loop.
bool ZLDatabaseManager::migrate(std::string& reason) {
    const auto versionText = singleValue(mDb, "PRAGMA user_version", reason);
    if (!versionText) return false;
    const int version = platform::intValue(*versionText);
    if (version > kStoreVersion) {
        reason = "the store was written by a newer version (layout " + *versionText + ")";
        return false;
    }
    for (int step = version; step < kStoreVersion; ++step) {
        // The tables and the new version number commit together. At version 0 this runs step 0 and
        // writes user_version 1; if interrupted, the file still says 0 and has none of the new
        // tables, so the step can run again.
        const std::string sql = std::string("BEGIN IMMEDIATE;") + kMigrationSteps[step] +
                                "PRAGMA user_version = " + std::to_string(step + 1) + ";COMMIT;";
        if (!execute(mDb, sql.c_str(), &reason)) {
            execute(mDb, "ROLLBACK");
            return false;
        }
    }
    // The store is not checked for writability until the first change: a read-only file fails
    // here, where the fresh store can still be made.
    return execute(mDb, "BEGIN IMMEDIATE; COMMIT;", &reason);
}

// Called from open, which already holds the lock that guards mStoreError.
void ZLDatabaseManager::reportStoreError(const std::string& reason) {
    platform::Json info = {
        {"NSLocalizedDescription", "Failed to initialize the application's saved data"},
        {"NSLocalizedFailureReason", "There was an error creating or loading the application's saved data."},
        {"NSUnderlyingError", reason},
    };
    mStoreError = platform::Error(kZLDatabaseErrorDomain, kZLDatabaseErrorCode, info);
    ZVLog("Unresolved error %s %ld, %s", kZLDatabaseErrorDomain.c_str(), kZLDatabaseErrorCode,
          platform::toJsonText(info).c_str());
}

// The lock is held for as long as `work` runs, so long work delays every other thread. It is
// recursive, so `work` may call back into this class on the same thread.
bool ZLDatabaseManager::withConnection(const std::function<bool(sqlite3*)>& work) {
    std::lock_guard lock(mMutex);
    if (!mDb) return false;
    return work(mDb);
}

// Must not be nested: SQLite refuses a BEGIN inside a transaction, so the inner call answers false
// without running its work and leaves the outer transaction open. withConnection called from
// inside `work` joins the current transaction.
bool ZLDatabaseManager::inTransaction(const std::function<bool(sqlite3*)>& work) {
    std::lock_guard lock(mMutex);
    if (!mDb) return false;
    std::string reason;
    if (!execute(mDb, "BEGIN IMMEDIATE", &reason)) {
        ZVLog("[DOCUMENTS] download records not changed: %s", reason.c_str());
        return false;
    }
    // COMMIT is tried only when `work` answers true. When it answers false, `reason` is still
    // empty, so the rollback happens without a log line.
    if (work(mDb) && execute(mDb, "COMMIT", &reason)) return true;
    if (!reason.empty()) ZVLog("[DOCUMENTS] download records not changed: %s", reason.c_str());
    execute(mDb, "ROLLBACK");
    return false;
}

std::string ZLDatabaseManager::downloadedStatusStringForStatus(long long status) {
    switch (status) {
        case ZLDownloadStatusDownloading: return "downloading";
        case ZLDownloadStatusPartial: return "partial";
        case ZLDownloadStatusSucceeded: return "succeeded";
        case ZLDownloadStatusFailed: return "failed";
        case ZLDownloadStatusCancelled: return "cancelled";
        case ZLDownloadStatusRefreshRequired: return "refreshRequired";
        default: return "unknown";
    }
}

int ZLDatabaseManager::downloadedStatusFromStatusString(const std::optional<std::string>& text) {
    if (!text) return ZLDownloadStatusUnknown;
    // Compares with the text of codes 2 to 7, so both directions share one table: "failed" misses
    // 2, 3 and 4 and matches at 5. Code 8 has no text of its own; it is written as "unknown" and
    // therefore reads back as 9.
    for (int code = ZLDownloadStatusDownloading; code <= ZLDownloadStatusRefreshRequired; ++code)
        if (*text == downloadedStatusStringForStatus(code)) return code;
    return ZLDownloadStatusUnknown;
}
