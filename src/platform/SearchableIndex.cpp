/*
 * Keeps searchable items in two SQLite tables that share row numbers: `items` answers full-text
 * searches, and `item_keys` turns an identifier or a domain into rows. A write takes mMutex, opens
 * a transaction and changes both tables inside it, so a failure part way leaves them in step.
 * Reads take the same lock and show a failed query as an empty result, while writes answer an
 * Error. The shared instance has a mutex of its own and is opened through openFile, which brings
 * the schema up to date before the object exists.
 */
#include "platform/SearchableIndex.h"

#include "platform/FileUtil.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/SharedInstances.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>

#include <sys/stat.h>

namespace platform {

namespace {

const char* const kDomain = "SearchableIndex";

// The full-text table holds the items; `item_keys` holds each item's identifier and domain under
// the same row number, so that an item is found by its identifier, and a domain's items by their
// domain, without reading the whole full-text table (its unindexed columns can only be scanned).
constexpr const char* kSchema =
    "CREATE VIRTUAL TABLE IF NOT EXISTS items USING fts5("
    "uid UNINDEXED, domain UNINDEXED, type UNINDEXED, title, description, keywords, "
    "tokenize = 'unicode61 remove_diacritics 2');"
    "CREATE TABLE IF NOT EXISTS item_keys (uid TEXT PRIMARY KEY NOT NULL, domain TEXT NOT NULL);"
    "CREATE INDEX IF NOT EXISTS item_keys_by_domain ON item_keys (domain);";

// A file made before `item_keys` existed gets its keys from the items it holds, once.
constexpr const char* kFillKeys =
    "BEGIN IMMEDIATE;"
    "INSERT OR REPLACE INTO item_keys (rowid, uid, domain) SELECT rowid, uid, domain FROM items;"
    "PRAGMA user_version = 1;"
    "COMMIT;";

// The message and code belong to the latest call on `db`, so this must run before another call on
// it, such as ROLLBACK or close, replaces them. A null `db` gives SQLITE_CANTOPEN.
Error sqlError(sqlite3* db, const std::string& what) {
    const char* message = db ? sqlite3_errmsg(db) : "no database";
    return Error(kDomain, db ? sqlite3_errcode(db) : SQLITE_CANTOPEN,
                 Json{{"NSLocalizedDescription", what + ": " + message}});
}

// A prepared statement that finalizes itself.
class Statement {
public:
    Statement(sqlite3* db, const char* sql) { ok_ = sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) == SQLITE_OK; }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    bool ok() const { return ok_; }
    // SQLITE_TRANSIENT makes SQLite copy the text, so a temporary such as the result of bounded()
    // may die before step(). data() is never null, so an empty string is stored as empty text and
    // meets the NOT NULL rule of `item_keys`; a null pointer would bind NULL.
    void bind(int index, const std::string& text) {
        sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    }
    void bindNull(int index) { sqlite3_bind_null(stmt_, index); }
    void bindInt(int index, long long value) { sqlite3_bind_int64(stmt_, index, value); }
    int step() { return sqlite3_step(stmt_); }
    void reset() {
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
    }
    // The byte count is asked for after the text, since the conversion to text may change it. NULL
    // and empty text both come back as an empty string; isNull tells them apart.
    std::string text(int column) const {
        const unsigned char* value = sqlite3_column_text(stmt_, column);
        return value ? std::string(reinterpret_cast<const char*>(value),
                                   static_cast<size_t>(sqlite3_column_bytes(stmt_, column)))
                     : std::string();
    }
    bool isNull(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }

private:
    sqlite3_stmt* stmt_ = nullptr;
    bool ok_ = false;
};

// `text` cut to at most `limit` bytes without splitting a UTF-8 character.
std::string bounded(const std::string& text, size_t limit) {
    if (text.size() <= limit) return text;
    // text[end] is the first byte cut off; while it is a continuation byte the cut would fall
    // inside a character, so it moves back. "aé" is 3 bytes: with limit 2, text[2] is the tail of
    // é, end drops to 1 and "a" remains.
    size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end);
}

// Packs the keywords into one column, a line each, for splitKeywords to take apart. A line break
// inside a keyword becomes a space, otherwise it would come back as two. The count is limited
// first and the byte length after, so the last keyword kept may be shortened.
std::string joinedKeywords(const std::vector<std::string>& keywords) {
    std::string joined;
    size_t taken = 0;
    for (std::string keyword : keywords) {
        if (taken++ == SearchableIndex::kMaxKeywords) break;
        for (char& c : keyword)
            if (c == '\n') c = ' ';
        if (!joined.empty()) joined += '\n';
        joined += keyword;
    }
    return bounded(joined, SearchableIndex::kMaxFieldLength);
}

std::vector<std::string> splitKeywords(const std::string& joined) {
    std::vector<std::string> keywords;
    if (joined.empty()) return keywords;
    size_t start = 0;
    while (true) {
        const size_t end = joined.find('\n', start);
        keywords.push_back(joined.substr(start, end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return keywords;
}

// A new file answers 0, so openFile runs kFillKeys on it once; that sets 1, and later opens skip
// the step.
int userVersion(sqlite3* db) {
    Statement query(db, "PRAGMA user_version");
    return query.ok() && query.step() == SQLITE_ROW ? std::atoi(query.text(0).c_str()) : 0;
}

// Bytes from 0x80 up belong to multi-byte UTF-8 characters and count as part of a word, so an
// accented letter does not break one. The parameter is unsigned because isalnum is undefined for
// most negative values.
bool isWordByte(unsigned char c) { return c >= 0x80 || std::isalnum(c); }

// Guards the slot and the failure flag below. All three are function-local so that they are made
// on first use, whatever the order of static initialization.
std::mutex& searchableIndexMutex() {
    static std::mutex mutex;
    return mutex;
}
std::unique_ptr<SearchableIndex>& searchableIndexSlot() {
    static std::unique_ptr<SearchableIndex> slot;
    return slot;
}
bool& sharedOpenFailed() {
    static bool failed = false;
    return failed;
}

[[maybe_unused]] const bool kSearchableIndexResetRegistered =
    SharedInstances::registerReset("SearchableIndex", ResetStage::Platform, &SearchableIndex::resetShared);

}  // namespace

SearchableIndex::SearchableIndex(sqlite3* db) : mDb(db) {}

SearchableIndex::~SearchableIndex() {
    if (mDb) sqlite3_close_v2(mDb);
}

std::unique_ptr<SearchableIndex> SearchableIndex::openFile(const std::string& path, Error* error) {
    const std::string folder = path == ":memory:" ? std::string() : std::filesystem::path(path).parent_path().string();
    if (std::string why; !folder.empty() && !createDirectories(folder, &why)) {
        if (error) *error = Error(kDomain, SQLITE_CANTOPEN, Json{{"NSLocalizedDescription", why}});
        return nullptr;
    }
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                                   nullptr);
    if (rc != SQLITE_OK) {
        // SQLite usually hands back a handle even when opening fails: it carries the message, so
        // the error is built first, and it must still be closed.
        if (error) *error = sqlError(db, "open");
        sqlite3_close_v2(db);
        return nullptr;
    }
    sqlite3_busy_timeout(db, 2000);
    char* message = nullptr;
    if (sqlite3_exec(db, kSchema, nullptr, nullptr, &message) != SQLITE_OK ||
        (userVersion(db) < 1 && sqlite3_exec(db, kFillKeys, nullptr, nullptr, &message) != SQLITE_OK)) {
        // A file that is no index of ours (or an SQLite without FTS5) is not written over.
        if (error) *error = Error(kDomain, SQLITE_ERROR, Json{{"NSLocalizedDescription", message ? message : "schema"}});
        sqlite3_free(message);
        sqlite3_close_v2(db);
        return nullptr;
    }
    if (path != ":memory:") ::chmod(path.c_str(), 0600);
    return std::unique_ptr<SearchableIndex>(new SearchableIndex(db));
}

std::unique_ptr<SearchableIndex> SearchableIndex::inMemory() { return openFile(":memory:"); }

std::string SearchableIndex::defaultIndexPath() {
    return (std::filesystem::path(Paths::supportDirectory()) / "search-index.sqlite").string();
}

// The lock is held through the open, so two first callers cannot both open the file. The caller
// borrows the pointer: setDefaultSearchableIndex destroys the index it replaces, so a pointer to
// that one must not be used afterwards.
SearchableIndex* SearchableIndex::defaultSearchableIndex() {
    std::lock_guard<std::mutex> lock(searchableIndexMutex());
    auto& slot = searchableIndexSlot();
    if (!slot && !sharedOpenFailed()) {
        Error error;
        slot = openFile(defaultIndexPath(), &error);
        if (!slot) {
            sharedOpenFailed() = true;
            ZVLog("[SEARCH_INDEX] the index cannot be opened (%s); searches find nothing",
                  platform::textForKey(error.userInfo, "NSLocalizedDescription").c_str());
        }
    }
    // The service itself is always there; an index that failed to open answers unavailable.
    static SearchableIndex* const unavailable = new SearchableIndex(nullptr);
    return slot ? slot.get() : unavailable;
}

// The index replaced is destroyed here, which closes its connection. Clearing the flag lets an
// empty slot try the file again at the next defaultSearchableIndex call.
void SearchableIndex::setDefaultSearchableIndex(std::unique_ptr<SearchableIndex> index) {
    std::lock_guard<std::mutex> lock(searchableIndexMutex());
    searchableIndexSlot() = std::move(index);
    sharedOpenFailed() = false;
}

void SearchableIndex::resetShared() { setDefaultSearchableIndex(nullptr); }

bool SearchableIndex::isIndexingAvailable() const { return mDb != nullptr; }

std::optional<Error> SearchableIndex::execLocked(const char* sql) {
    char* message = nullptr;
    if (sqlite3_exec(mDb, sql, nullptr, nullptr, &message) == SQLITE_OK) return std::nullopt;
    Error error(kDomain, sqlite3_errcode(mDb), Json{{"NSLocalizedDescription", message ? message : sql}});
    sqlite3_free(message);
    return error;
}

namespace {

// The row number of the item stored under `uid`, 0 when none is.
long long rowOfIdentifier(Statement& find, const std::string& uid) {
    find.reset();
    find.bind(1, uid);
    return find.step() == SQLITE_ROW ? std::stoll(find.text(0)) : 0;
}

}  // namespace

// Needs mMutex held and a transaction open: a failure returns at once and leaves the items already
// written for the caller's rollback to undo. Since each item is looked up as it comes, an
// identifier given twice in `items` finds its first copy and replaces it, so the last one stays.
std::optional<Error> SearchableIndex::insertLocked(const std::vector<SearchableItem>& items) {
    Statement find(mDb, "SELECT rowid FROM item_keys WHERE uid = ?1");
    Statement removeText(mDb, "DELETE FROM items WHERE rowid = ?1");
    Statement moveKey(mDb, "UPDATE item_keys SET domain = ?2 WHERE rowid = ?1");
    Statement addKey(mDb, "INSERT INTO item_keys (uid, domain) VALUES (?1, ?2)");
    Statement insert(mDb,
                     "INSERT INTO items (rowid, uid, domain, type, title, description, keywords) "
                     "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)");
    if (!find.ok() || !removeText.ok() || !moveKey.ok() || !addKey.ok() || !insert.ok()) return sqlError(mDb, "prepare");
    for (const SearchableItem& item : items) {
        if (item.uniqueIdentifier.empty()) continue;
        // A stored item of the same identifier is replaced under its row number.
        long long row = rowOfIdentifier(find, item.uniqueIdentifier);
        if (row != 0) {
            // The full-text row is deleted and inserted again below under the same number, while
            // the key row only changes its domain. Keeping the number keeps the two tables joined.
            removeText.reset();
            removeText.bindInt(1, row);
            moveKey.reset();
            moveKey.bindInt(1, row);
            moveKey.bind(2, item.domainIdentifier);
            if (removeText.step() != SQLITE_DONE || moveKey.step() != SQLITE_DONE) return sqlError(mDb, "replace");
        } else {
            addKey.reset();
            addKey.bind(1, item.uniqueIdentifier);
            addKey.bind(2, item.domainIdentifier);
            if (addKey.step() != SQLITE_DONE) return sqlError(mDb, "insert");
            // Must be read before the insert into the full-text table, which would change the last
            // row number. The key row picks the number, and the text row follows it.
            row = sqlite3_last_insert_rowid(mDb);
        }
        insert.reset();
        insert.bindInt(1, row);
        insert.bind(2, item.uniqueIdentifier);
        insert.bind(3, item.domainIdentifier);
        insert.bind(4, item.contentType);
        insert.bind(5, bounded(item.title, kMaxFieldLength));
        // A missing description is stored as NULL and an empty one as empty text, which
        // itemWithIdentifier turns back into nullopt and an empty string.
        if (item.contentDescription) insert.bind(6, bounded(*item.contentDescription, kMaxFieldLength));
        else insert.bindNull(6);
        insert.bind(7, joinedKeywords(item.keywords));
        if (insert.step() != SQLITE_DONE) return sqlError(mDb, "insert");
    }
    return std::nullopt;
}

namespace {

// Runs `sql` (one parameter) once for each of `values`.
std::optional<Error> runForEach(sqlite3* db, const char* sql, const std::vector<std::string>& values) {
    Statement statement(db, sql);
    if (!statement.ok()) return sqlError(db, "prepare");
    for (const std::string& value : values) {
        statement.reset();
        statement.bind(1, value);
        if (statement.step() != SQLITE_DONE) return sqlError(db, "delete");
    }
    return std::nullopt;
}

// The text rows go first because they are found through `item_keys`; with the keys gone, the
// subquery would find nothing and the texts would stay searchable.
std::optional<Error> deleteDomains(sqlite3* db, const std::vector<std::string>& domains) {
    if (auto failed = runForEach(db, "DELETE FROM items WHERE rowid IN (SELECT rowid FROM item_keys WHERE domain = ?1)", domains))
        return failed;
    return runForEach(db, "DELETE FROM item_keys WHERE domain = ?1", domains);
}

std::optional<Error> deleteIdentifiers(sqlite3* db, const std::vector<std::string>& identifiers) {
    if (auto failed = runForEach(db, "DELETE FROM items WHERE rowid = (SELECT rowid FROM item_keys WHERE uid = ?1)", identifiers))
        return failed;
    return runForEach(db, "DELETE FROM item_keys WHERE uid = ?1", identifiers);
}

}  // namespace

// Needs mMutex held. IMMEDIATE takes the write lock at BEGIN, so a wait for another writer happens
// before `work` runs. A failed COMMIT can leave the transaction open, so it is rolled back too;
// otherwise the next BEGIN would fail. The result of ROLLBACK is dropped so that the caller gets
// the first error.
template <class Work>
std::optional<Error> SearchableIndex::inTransactionLocked(Work&& work) {
    if (auto begun = execLocked("BEGIN IMMEDIATE")) return begun;
    std::optional<Error> failed = work();
    if (!failed) failed = execLocked("COMMIT");
    if (failed) execLocked("ROLLBACK");
    return failed;
}

std::optional<Error> SearchableIndex::indexSearchableItems(const std::vector<SearchableItem>& items) {
    if (!mDb) return Error(kDomain, SQLITE_CANTOPEN, Json{{"NSLocalizedDescription", "indexing is unavailable"}});
    std::lock_guard<std::mutex> lock(mMutex);
    return inTransactionLocked([&] { return insertLocked(items); });
}

std::optional<Error> SearchableIndex::deleteSearchableItemsWithIdentifiers(const std::vector<std::string>& identifiers) {
    if (!mDb) return Error(kDomain, SQLITE_CANTOPEN, Json{{"NSLocalizedDescription", "indexing is unavailable"}});
    std::lock_guard<std::mutex> lock(mMutex);
    return inTransactionLocked([&] { return deleteIdentifiers(mDb, identifiers); });
}


std::optional<Error> SearchableIndex::deleteSearchableItemsWithDomainIdentifiers(const std::vector<std::string>& domains) {
    if (!mDb) return Error(kDomain, SQLITE_CANTOPEN, Json{{"NSLocalizedDescription", "indexing is unavailable"}});
    std::lock_guard<std::mutex> lock(mMutex);
    return inTransactionLocked([&] { return deleteDomains(mDb, domains); });
}

// `domain` only picks what is cleared; each item is stored under its own domainIdentifier. An item
// whose identifier is already stored in another domain is moved from there.
std::optional<Error> SearchableIndex::replaceItemsOfDomain(const std::string& domain,
                                                           const std::vector<SearchableItem>& items) {
    if (!mDb) return Error(kDomain, SQLITE_CANTOPEN, Json{{"NSLocalizedDescription", "indexing is unavailable"}});
    std::lock_guard<std::mutex> lock(mMutex);
    auto work = [&]() -> std::optional<Error> {
        if (auto failed = deleteDomains(mDb, {domain})) return failed;
        return insertLocked(items);
    };
    return inTransactionLocked(work);
}

Json SearchableIndex::userActivityForIdentifier(const std::string& identifier) {
    return Json{{"activityType", kSearchableItemActionType}, {"userInfo", Json{{kSearchableItemActivityIdentifier, identifier}}}};
}

// The text don't OR gives "don"* AND "t"* AND "OR"*: the apostrophe and the blank separate words,
// and OR, being quoted, is searched for as a word.
std::string SearchableIndex::matchExpression(const std::string& text) {
    const std::string bounded = text.substr(0, std::min(text.size(), kMaxSearchTextLength));
    std::string expression;
    size_t words = 0;
    size_t i = 0;
    while (i < bounded.size() && words < kMaxSearchWords) {
        while (i < bounded.size() && !isWordByte(static_cast<unsigned char>(bounded[i]))) ++i;
        const size_t start = i;
        while (i < bounded.size() && isWordByte(static_cast<unsigned char>(bounded[i]))) ++i;
        if (i == start) break;
        // A word holds letters and digits only, so the quotes around it are the only syntax.
        if (!expression.empty()) expression += " AND ";
        expression += "\"" + bounded.substr(start, i - start) + "\"*";
        ++words;
    }
    return expression;
}

std::vector<SearchMatch> SearchableIndex::search(const std::string& text, size_t limit) const {
    std::vector<SearchMatch> matches;
    const std::string expression = matchExpression(text);
    if (!mDb || expression.empty() || limit == 0) return matches;
    std::lock_guard<std::mutex> lock(mMutex);
    // FTS5's rank is lower for better matches, so ascending order puts the best first. The columns
    // must stay in the order of SearchMatch's fields, which are filled by position. A step that
    // fails ends the list with the rows read so far.
    Statement query(mDb, "SELECT uid, domain, type, title FROM items WHERE items MATCH ?1 ORDER BY rank LIMIT ?2");
    if (!query.ok()) return matches;
    query.bind(1, expression);
    query.bindInt(2, static_cast<long long>(limit));
    while (query.step() == SQLITE_ROW) matches.push_back({query.text(0), query.text(1), query.text(2), query.text(3)});
    return matches;
}

std::optional<SearchableItem> SearchableIndex::itemWithIdentifier(const std::string& identifier) const {
    if (!mDb) return std::nullopt;
    std::lock_guard<std::mutex> lock(mMutex);
    Statement query(mDb, "SELECT uid, domain, type, title, description, keywords FROM items "
                         "WHERE rowid = (SELECT rowid FROM item_keys WHERE uid = ?1)");
    if (!query.ok()) return std::nullopt;
    query.bind(1, identifier);
    if (query.step() != SQLITE_ROW) return std::nullopt;
    // The fields are filled by position, so their order matters; the description starts as nullopt
    // and is set only when its column is not NULL.
    SearchableItem item{query.text(0), query.text(1), query.text(2), query.text(3), std::nullopt, splitKeywords(query.text(5))};
    if (!query.isNull(4)) item.contentDescription = query.text(4);
    return item;
}

// Counts `item_keys`, which has one row per item and an index on the domain, so the full-text
// table is not read. An unavailable index or a failed query answers 0.
size_t SearchableIndex::count(const std::optional<std::string>& domain) const {
    if (!mDb) return 0;
    std::lock_guard<std::mutex> lock(mMutex);
    Statement query(mDb, domain ? "SELECT count(*) FROM item_keys WHERE domain = ?1" : "SELECT count(*) FROM item_keys");
    if (!query.ok()) return 0;
    if (domain) query.bind(1, *domain);
    return query.step() == SQLITE_ROW ? static_cast<size_t>(std::stoull(query.text(0))) : 0;
}

}  // namespace platform
