/*
 * Stores and looks up the download records of categories, articles and files, one SQLite table for
 * each. An Entity describes a table, and the helpers build their SQL from it. Lookups go through
 * withConnection to selectRows and come back as a JSON array; changes run as a lambda inside
 * inTransaction, whose result says whether they succeeded. A change first selects the matching
 * rows and then addresses one by its rowid. The add methods try the update first and insert only
 * when it answers false, so adding a known record again changes it in place.
 */
#include "documents/ZLDocumentDBManager.h"

#include "documents/ZLDatabaseManager.h"
#include "platform/Log.h"

#include <sqlite3.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using platform::Json;

// `integer` decides both how a value is bound and how it is read back, so the two directions agree
// on the type.
struct Column {
    const char* name;
    bool integer;
};

// Table and column names are pasted into the SQL text, so they must be fixed names like those
// below; values travel only through "?" placeholders.
struct Entity {
    const char* table;
    std::vector<Column> columns;
    // The keys a query selects by, in the order of its conditions.
    std::vector<const char*> queryKeys;

    // A name that is not among the columns answers false and would be bound as text.
    bool isInteger(const std::string& column) const {
        for (const auto& c : columns)
            if (column == c.name) return c.integer;
        return false;
    }
};

// The column list drives the SELECT and INSERT statements, so a name here must exist in the table.
// The second list limits what a query can filter by: other keys in a query dictionary are ignored.
const Entity kCategories{"ZLDownloadedCategoryInfo",
                         {{"categoryId", true},
                          {"createdAt", false},
                          {"status", true},
                          {"downloadedAt", false},
                          {"updatedAt", false},
                          {"totalResourceCount", true},
                          {"failedResourceCount", true}},
                         {"status", "categoryId"}};
const Entity kArticles{"ZLDownloadedArticleInfo",
                       {{"articleId", true},
                        {"categoryId", true},
                        {"createdAt", false},
                        {"status", true},
                        {"downloadedAt", false},
                        {"updatedAt", false}},
                       {"status", "categoryId", "articleId"}};
// fileId is kept as text, unlike categoryId and articleId, and is not a query key, so a lookup
// cannot narrow by it.
const Entity kFiles{"ZLDownloadedFileInfo",
                    {{"categoryId", true},
                     {"createdAt", false},
                     {"fileLocalPath", false},
                     {"fileSize", true},
                     {"fileUrl", false},
                     {"status", true},
                     {"articleId", true},
                     {"downloadedAt", false},
                     {"updatedAt", false},
                     {"fileId", false}},
                    {"fileUrl", "status", "categoryId", "articleId"}};

// The dictionary's value for a key; null and missing are the same.
const Json* given(const Json& dict, const char* key) {
    // A dictionary that is not a JSON object is treated like an empty one, so callers need not
    // check for that.
    const Json* value = dict.is_object() ? platform::objectForKey(dict, key) : nullptr;
    return value && !value->is_null() ? value : nullptr;
}

// An id as the comparisons read it: absent counts as 0.
long long idOf(const Json& dict, const char* key) {
    // Makes a record without an article equal to a request that gives articleId 0; sameIds relies
    // on this.
    const Json* value = given(dict, key);
    return value ? platform::integerValue(*value) : 0;
}

// Owns one prepared statement. When preparing fails the handle stays null, binding does nothing
// and step reports an error, so a caller may bind without checking and test only the result of
// run().
class Statement {
public:
    Statement(sqlite3* db, const std::string& sql) : db_(db) {
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement_, nullptr) != SQLITE_OK) {
            ZVLog("[DOCUMENTS] download records: %s", sqlite3_errmsg(db));
            statement_ = nullptr;
        }
    }
    // Finalizing a null handle does nothing in SQLite, so a failed preparation needs no special
    // case.
    ~Statement() { sqlite3_finalize(statement_); }
    // A copy would finalize the same handle a second time.
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool ok() const { return statement_ != nullptr; }
    // Binds the value for the column's type (nullptr binds NULL).
    void bind(int index, const Json* value, bool integer) {
        // `index` counts from 1, as SQLite numbers its placeholders.
        if (!statement_) return;
        if (!value) {
            sqlite3_bind_null(statement_, index);
        } else if (integer) {
            sqlite3_bind_int64(statement_, index, platform::integerValue(*value));
        } else {
            const std::string text = platform::textOf(*value);
            // SQLITE_TRANSIENT makes SQLite copy the bytes at once; `text` is gone at the end of
            // this block, before the statement is stepped.
            sqlite3_bind_text(statement_, index, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
        }
    }
    void bindInteger(int index, long long value) {
        if (statement_) sqlite3_bind_int64(statement_, index, value);
    }
    int step() {
        if (!statement_) return SQLITE_ERROR;
        const int rc = sqlite3_step(statement_);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) ZVLog("[DOCUMENTS] download records: %s", sqlite3_errmsg(db_));
        return rc;
    }
    // For statements that return no rows. Done means the SQL ran, not that a row was touched: an
    // UPDATE or DELETE that matches nothing also answers true.
    bool run() { return step() == SQLITE_DONE; }
    sqlite3_stmt* handle() const { return statement_; }

private:
    sqlite3* db_;
    sqlite3_stmt* statement_ = nullptr;
};

// One condition of a selection: "<column> = ?" with the value, or "<column> IS NULL".
struct Condition {
    std::string column;
    // Not owned: it points at a value in the caller's dictionary or at a caller's local, which
    // must live until selectRows has bound it. nullptr selects rows where the column is NULL.
    const Json* value;
};

// The rowid travels beside the record and not inside it, so a change can address exactly this row
// while lookups hand out only the entity's columns.
struct Row {
    long long rowid;
    Json record;
};

// The rows the conditions select, in the order they were added; nothing when the read fails.
std::optional<std::vector<Row>> selectRows(sqlite3* db, const Entity& entity, const std::vector<Condition>& conditions) {
    // Builds, for an article 7 without a category, "SELECT rowid, articleId, ... WHERE categoryId
    // IS NULL AND articleId = ? ORDER BY rowid". The rowid comes first, so the entity's column i
    // is result column i + 1 below.
    std::string sql = "SELECT rowid";
    for (const auto& c : entity.columns) sql += std::string(", ") + c.name;
    sql += std::string(" FROM ") + entity.table;
    for (size_t i = 0; i < conditions.size(); ++i) {
        sql += i == 0 ? " WHERE " : " AND ";
        // A comparison "= NULL" is not true for any row in SQL, so a missing value needs IS NULL.
        sql += conditions[i].column + (conditions[i].value ? " = ?" : " IS NULL");
    }
    sql += " ORDER BY rowid";
    Statement statement(db, sql);
    if (!statement.ok()) return std::nullopt;
    // Advances only for conditions with a value, since IS NULL has no placeholder: with a null
    // categoryId and articleId 7, the 7 is bound at index 1.
    int index = 1;
    for (const auto& c : conditions)
        if (c.value) statement.bind(index++, c.value, entity.isInteger(c.column));
    std::vector<Row> rows;
    for (;;) {
        const int rc = statement.step();
        if (rc == SQLITE_DONE) break;
        // Drops the rows read so far, so that a read which broke off is not mistaken for the
        // complete list.
        if (rc != SQLITE_ROW) return std::nullopt;
        Row row{sqlite3_column_int64(statement.handle(), 0), Json::object()};
        for (size_t i = 0; i < entity.columns.size(); ++i) {
            const int column = static_cast<int>(i) + 1;
            const int type = sqlite3_column_type(statement.handle(), column);
            // A NULL column is left out of the record, which given() later reads the same way as a
            // null value.
            if (type == SQLITE_NULL) continue;
            if (entity.columns[i].integer) {
                row.record[entity.columns[i].name] = static_cast<long long>(sqlite3_column_int64(statement.handle(), column));
            } else {
                const auto* text = sqlite3_column_text(statement.handle(), column);
                row.record[entity.columns[i].name] = std::string(text ? reinterpret_cast<const char*>(text) : "");
            }
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

// The query conditions of a dictionary: each query key it holds with a value.
std::vector<Condition> queryConditions(const Entity& entity, const std::optional<Json>& info) {
    // Without a dictionary, or with none of the query keys in it, the list is empty and selectRows
    // takes the whole table. The conditions refer to values of `info`, so it must outlive them.
    std::vector<Condition> conditions;
    if (!info) return conditions;
    for (const char* key : entity.queryKeys)
        if (const Json* value = given(*info, key)) conditions.push_back({key, value});
    return conditions;
}

// Tells failure from absence: the answer stays unset when the read fails, and is an empty array
// when it succeeds but nothing matches.
std::optional<Json> query(const Entity& entity, const std::optional<Json>& info) {
    std::optional<Json> answer;
    ZLDatabaseManager::sharedDBManager().withConnection([&](sqlite3* db) {
        const auto rows = selectRows(db, entity, queryConditions(entity, info));
        if (!rows) return false;
        answer = Json::array();
        for (const auto& row : *rows) answer->push_back(row.record);
        return true;
    });
    return answer;
}

// Sets the listed columns of one row from the dictionary (a missing value clears the column).
bool setColumns(sqlite3* db, const Entity& entity, long long rowid, const Json& info,
                const std::vector<const char*>& columns) {
    // An empty list would produce "SET" with nothing after it, which is not valid SQL; changing no
    // column counts as done.
    if (columns.empty()) return true;
    std::string sql = std::string("UPDATE ") + entity.table + " SET ";
    for (size_t i = 0; i < columns.size(); ++i) sql += std::string(i ? ", " : "") + columns[i] + " = ?";
    sql += " WHERE rowid = ?";
    Statement statement(db, sql);
    // The values are bound in the order the names were written, and the rowid takes the index left
    // after them. For {"status"} the text is "SET status = ? WHERE rowid = ?", with the status at
    // 1 and the rowid at 2.
    int index = 1;
    for (const char* column : columns) statement.bind(index++, given(info, column), entity.isInteger(column));
    statement.bindInteger(index, rowid);
    return statement.run();
}

// Inserts a record of every column from the dictionary; answers its rowid.
std::optional<long long> insertRecord(sqlite3* db, const Entity& entity, const Json& info) {
    // Names and marks grow in the same loop, and the values are bound in the same column order, so
    // the three stay aligned. A column missing from the dictionary is stored as NULL.
    std::string names, marks;
    for (const auto& c : entity.columns) {
        names += std::string(names.empty() ? "" : ", ") + c.name;
        marks += marks.empty() ? "?" : ", ?";
    }
    Statement statement(db, std::string("INSERT INTO ") + entity.table + " (" + names + ") VALUES (" + marks + ")");
    int index = 1;
    for (const auto& c : entity.columns) statement.bind(index++, given(info, c.name), c.integer);
    if (!statement.run()) return std::nullopt;
    // SQLite keeps this number per connection, so it has to be read before another insert runs on
    // `db`.
    return sqlite3_last_insert_rowid(db);
}

bool deleteRow(sqlite3* db, const Entity& entity, long long rowid) {
    Statement statement(db, std::string("DELETE FROM ") + entity.table + " WHERE rowid = ?");
    statement.bindInteger(1, rowid);
    return statement.run();
}

// ---- the changes, inside a transaction ------------------------------------------------------------

// Answers whether a record was changed (false also when nothing matched).
bool updateCategory(sqlite3* db, const Json& info) {
    // The id is required here: without it the condition would become "categoryId IS NULL" and
    // select a record that has no category.
    const Json* category = given(info, "categoryId");
    if (!category) return false;
    const auto rows = selectRows(db, kCategories, {{"categoryId", category}});
    if (!rows || rows->empty()) return false;
    // "status" is written in every case, so a dictionary without one clears it. The columns in the
    // loop are written only when given and otherwise keep their stored values.
    std::vector<const char*> columns{"status"};
    for (const char* optional : {"createdAt", "updatedAt", "totalResourceCount", "failedResourceCount"})
        if (given(info, optional)) columns.push_back(optional);
    // Should several records share the id, only the one with the lowest rowid changes, as the rows
    // come in that order.
    return setColumns(db, kCategories, rows->front().rowid, info, columns);
}

// The record of that article and category; without a category id only one without a category.
bool updateArticle(sqlite3* db, const Json& info) {
    // Both ids are conditions even when missing, unlike in queryConditions, which leaves a missing
    // key out and so widens the selection.
    const auto rows = selectRows(db, kArticles, {{"categoryId", given(info, "categoryId")},
                                                 {"articleId", given(info, "articleId")}});
    if (!rows || rows->empty()) return false;
    // Writes the whole record: a value missing from the dictionary replaces the stored one with
    // NULL. An update must therefore carry the fields it wants to keep.
    return setColumns(db, kArticles, rows->front().rowid, info,
                      {"articleId", "categoryId", "createdAt", "status", "downloadedAt", "updatedAt"});
}

// Needed after a selection that skipped missing ids. A request with categoryId 5 and no articleId
// also selects files of category 5 that belong to article 9; here 9 is compared with 0 and such a
// row is passed over.
bool sameIds(const Json& record, const Json& info) {
    return idOf(record, "categoryId") == idOf(info, "categoryId") && idOf(record, "articleId") == idOf(info, "articleId");
}

// Changes the first record with the same URL, category and article. False covers a missing URL, a
// failed read and no match, and addFileInfoInDb goes on to insert in each of these cases.
bool updateFile(sqlite3* db, const Json& info) {
    const Json* url = given(info, "fileUrl");
    if (!url) return false;
    std::vector<Condition> conditions{{"fileUrl", url}};
    for (const char* key : {"categoryId", "articleId"})
        if (const Json* id = given(info, key)) conditions.push_back({key, id});
    const auto rows = selectRows(db, kFiles, conditions);
    if (!rows) return false;
    for (const auto& row : *rows)
        if (sameIds(row.record, info))
            return setColumns(db, kFiles, row.rowid, info, {"status", "createdAt", "fileSize", "downloadedAt", "updatedAt"});
    return false;
}

// Deletes every selected row; without a dictionary, that is the whole table. A failed deletion
// makes the lambda answer false.
bool removeSelected(const Entity& entity, const std::optional<Json>& info) {
    auto& store = ZLDatabaseManager::sharedDBManager();
    // Starts as true so that a failed read, or a transaction whose lambda does not run, is not
    // taken for "nothing to delete" in the last line.
    bool found = true;
    const bool committed = store.inTransaction([&](sqlite3* db) {
        const auto rows = selectRows(db, entity, queryConditions(entity, info));
        if (!rows) return false;
        found = !rows->empty();
        for (const auto& row : *rows)
            if (!deleteRow(db, entity, row.rowid)) return false;
        return true;
    });
    // Nothing to delete is not a failure (and needs no save).
    return committed || (!found && store.isOpen());
}

}  // namespace

// The || runs the insert only when the update answered false. A dictionary without a categoryId
// cannot match a record and is inserted as a new row.
bool ZLDocumentDBManager::addCategoryInfoInDb(const Json& info) {
    return ZLDatabaseManager::sharedDBManager().inTransaction(
        [&](sqlite3* db) { return updateCategory(db, info) || insertRecord(db, kCategories, info).has_value(); });
}

// Unlike the add method, this makes no record: with no match the lambda answers false.
bool ZLDocumentDBManager::updateCategoryInfoInDb(const Json& info) {
    return ZLDatabaseManager::sharedDBManager().inTransaction([&](sqlite3* db) { return updateCategory(db, info); });
}

bool ZLDocumentDBManager::removeCategoryInfoFromDb(const OptDict& info) { return removeSelected(kCategories, info); }

std::optional<platform::Json> ZLDocumentDBManager::categoryInfoFromDb(const OptDict& info) { return query(kCategories, info); }

// The match is on article and category together, so the same article added under a second category
// gets a record of its own.
bool ZLDocumentDBManager::addArticleInfoInDb(const Json& info) {
    return ZLDatabaseManager::sharedDBManager().inTransaction(
        [&](sqlite3* db) { return updateArticle(db, info) || insertRecord(db, kArticles, info).has_value(); });
}

bool ZLDocumentDBManager::updateArticleInfoInDb(const Json& info) {
    return ZLDatabaseManager::sharedDBManager().inTransaction([&](sqlite3* db) { return updateArticle(db, info); });
}

bool ZLDocumentDBManager::removeArticleInfoFromDb(const OptDict& info) { return removeSelected(kArticles, info); }

std::optional<platform::Json> ZLDocumentDBManager::articleInfoFromDb(const OptDict& info) { return query(kArticles, info); }

// Inserts the file, then may raise its status. If the URL is already stored as succeeded for
// category 3 and is added for category 5 as not yet downloaded, the new row is inserted and its
// status set to succeeded. A record that updateFile could change keeps the status given, without
// this look at other records.
bool ZLDocumentDBManager::addFileInfoInDb(const Json& info) {
    return ZLDatabaseManager::sharedDBManager().inTransaction([&](sqlite3* db) {
        if (updateFile(db, info)) return true;
        const auto rowid = insertRecord(db, kFiles, info);
        if (!rowid) return false;
        const Json* status = given(info, "status");
        if (status && platform::integerValue(*status) == ZLDownloadStatusSucceeded) return true;
        // A file another category or article has on the device counts as downloaded here too.
        const Json* url = given(info, "fileUrl");
        // A named local, because the condition below keeps its address until the query has run.
        const Json succeeded = static_cast<int>(ZLDownloadStatusSucceeded);
        // The new row cannot find itself here, as a succeeded status has already returned above.
        const auto onDevice = selectRows(db, kFiles, {{"fileUrl", url}, {"status", &succeeded}});
        if (!onDevice) return false;
        if (onDevice->empty()) return true;
        // The dictionary holds only the status and only that column is listed, so the other values
        // just inserted stay as they are.
        return setColumns(db, kFiles, *rowid, Json{{"status", succeeded}}, {"status"});
    });
}

bool ZLDocumentDBManager::updateFileInfoInDb(const Json& info) {
    return ZLDatabaseManager::sharedDBManager().inTransaction([&](sqlite3* db) { return updateFile(db, info); });
}

// With a dictionary this removes at most one record, the first whose category and article equal
// the given ones, with a missing id counting as 0. Without one, the table is emptied through
// removeSelected.
bool ZLDocumentDBManager::removeFileInfoFromDb(const OptDict& info) {
    if (!info) return removeSelected(kFiles, info);
    auto& store = ZLDatabaseManager::sharedDBManager();
    bool found = true;
    const bool committed = store.inTransaction([&](sqlite3* db) {
        // The selection can be wider than the request, since missing ids add no condition; the
        // sameIds test below narrows it to the exact record.
        const auto rows = selectRows(db, kFiles, queryConditions(kFiles, info));
        if (!rows) return false;
        found = !rows->empty();
        for (const auto& row : *rows)
            if (sameIds(row.record, *info)) return deleteRow(db, kFiles, row.rowid);
        // Reached when no selected row has the same ids, or nothing was selected: no row is
        // deleted and the lambda still answers true.
        return true;
    });
    return committed || (!found && store.isOpen());
}

std::optional<platform::Json> ZLDocumentDBManager::fileInfoFromDb(const OptDict& info) { return query(kFiles, info); }
