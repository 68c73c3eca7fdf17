#pragma once
// An article kept for offline reading is the set of files its item names: documents, pictures and
// media. This manager finds that set and writes it down as an article entry; the article download
// itself (the commands of pages) builds on it.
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
// The operations keep no state of the instance; the category manager uses them through a plain
// instance of its own. Main thread, or a worker that owns the entry.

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
};
