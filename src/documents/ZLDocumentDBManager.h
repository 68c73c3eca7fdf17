#pragma once
// The download records: add, update, remove and query for the three record kinds, on the one
// store of ZLDatabaseManager. It keeps no state; every document manager makes its own.
//
// Records go in as dictionaries keyed by the attribute names ("categoryId", "articleId",
// "status", "createdAt", "downloadedAt", "updatedAt", "totalResourceCount",
// "failedResourceCount", "fileUrl", "fileId", "fileSize", "fileLocalPath"); a null value counts as
// a missing one. They come out as dictionaries with the same keys, an attribute without value left
// out, in the order they were added.
//
//   category record   categoryId, createdAt, status, downloadedAt, updatedAt, totalResourceCount,
//                     failedResourceCount
//   article record    articleId, categoryId, createdAt, status, downloadedAt, updatedAt
//   file record       categoryId, createdAt, fileLocalPath, fileSize, fileUrl, status, articleId,
//                     downloadedAt, updatedAt, fileId (MD5 of fileUrl); no ids for a document
//                     downloaded by itself, and one record per (category, article) using a file
//
// Queries select by the keys present among fileUrl (files), status, categoryId and articleId
// (articles and files); a dictionary without any of them, or none at all, selects every record.
// A query answers nothing when the store cannot be read; every change answers whether its
// transaction was committed. Every value is bound, never written into the SQL text.
//
// Thread-safety: any thread (the store serializes the calls).

#include "platform/Values.h"

#include <optional>

class ZLDocumentDBManager {
public:
    using Json = platform::Json;
    using OptDict = std::optional<Json>;

    // Categories. Adding a category that has a record updates it (its downloadedAt stays).
    bool addCategoryInfoInDb(const Json& info);
    // Changes the category's first record: status always (missing clears it); createdAt,
    // updatedAt and the two counts only when given; downloadedAt never. NO without a record.
    bool updateCategoryInfoInDb(const Json& info);
    // Deletes every record the dictionary selects (nothing: every category record).
    bool removeCategoryInfoFromDb(const OptDict& info);
    std::optional<Json> categoryInfoFromDb(const OptDict& info);

    // Articles. An update changes the record of that article and category, every attribute from
    // the dictionary (missing clears it); without a category id only a record without one matches.
    bool addArticleInfoInDb(const Json& info);
    bool updateArticleInfoInDb(const Json& info);
    bool removeArticleInfoFromDb(const OptDict& info);
    std::optional<Json> articleInfoFromDb(const OptDict& info);

    // Files. Adding a file that another category or article has on the device already (status 4)
    // records it as on the device for the new one too. An update changes the record of that
    // address whose ids equal the dictionary's (a missing id counts as 0): status, createdAt,
    // fileSize, downloadedAt and updatedAt (missing clears them). A remove with a dictionary
    // deletes the first selected record whose ids equal the dictionary's, without one every file
    // record.
    bool addFileInfoInDb(const Json& info);
    bool updateFileInfoInDb(const Json& info);
    bool removeFileInfoFromDb(const OptDict& info);
    std::optional<Json> fileInfoFromDb(const OptDict& info);
};
