#pragma once
// The on-device searchable index: items the app offers to searches outside its own pages, each
// under a unique identifier and a domain, with a title, an optional description and keywords.
//
// The local form keeps the items in an SQLite file of its own with a full-text table (FTS5) over
// title, description and keywords; tests use the same form in memory. One connection, used under
// one lock, so any thread may call. A search text is matched word by word: each word of the text
// is looked up as a literal word prefix, never read as query syntax (quotes, "*", "OR", "NEAR",
// parentheses are words like any other).
//
// The shared index is the file "search-index.sqlite" in the home folder's support/ folder, opened
// at first use. When it cannot be opened the service reports indexing as unavailable and every
// call does nothing (logged once).

#include "platform/Error.h"

#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

struct sqlite3;

namespace platform {

// The activity the system hands the app when the user picks one of its items, and its user-info
// key that holds the item's unique identifier.
inline constexpr const char* kSearchableItemActionType = "zelvo.searchableitem";
inline constexpr const char* kSearchableItemActivityIdentifier = "searchableItemIdentifier";
// The launch option that holds such an activity ({"activityType": …, "userInfo": {…}}).
inline constexpr const char* kLaunchOptionsUserActivityKey = "userActivity";

struct SearchableItem {
    std::string uniqueIdentifier;
    std::string domainIdentifier;
    std::string contentType;
    std::string title;
    std::optional<std::string> contentDescription;
    std::vector<std::string> keywords;
};

// One item a search found.
struct SearchMatch {
    std::string uniqueIdentifier;
    std::string domainIdentifier;
    std::string contentType;
    std::string title;
};

class SearchableIndex {
public:
    // Longest search text and most words taken from it; the rest is ignored.
    static constexpr size_t kMaxSearchTextLength = 512;
    static constexpr size_t kMaxSearchWords = 16;
    // Bounds on what one item may hold (longer texts are cut at a character boundary).
    static constexpr size_t kMaxFieldLength = 16 * 1024;
    static constexpr size_t kMaxKeywords = 64;

    ~SearchableIndex();
    SearchableIndex(const SearchableIndex&) = delete;
    SearchableIndex& operator=(const SearchableIndex&) = delete;

    // An index kept in `path` (created with its folder when missing), or the reason it cannot be.
    static std::unique_ptr<SearchableIndex> openFile(const std::string& path, Error* error = nullptr);
    // An index that lives as long as the object (tests).
    static std::unique_ptr<SearchableIndex> inMemory();

    // The shared index (see above); nullptr when the service does not exist on this system, which
    // is never the case here: the local form is always built in.
    static SearchableIndex* defaultSearchableIndex();
    // Replaces the shared index (tests hand an in-memory one); nullptr goes back to the file.
    static void setDefaultSearchableIndex(std::unique_ptr<SearchableIndex> index);
    static void resetShared();
    // The file the shared index keeps.
    static std::string defaultIndexPath();

    // Whether the index can take items now (its store opened).
    bool isIndexingAvailable() const;

    // Adds the items; an item whose identifier is stored replaces the stored one. All or nothing.
    std::optional<Error> indexSearchableItems(const std::vector<SearchableItem>& items);
    std::optional<Error> deleteSearchableItemsWithIdentifiers(const std::vector<std::string>& identifiers);
    std::optional<Error> deleteSearchableItemsWithDomainIdentifiers(const std::vector<std::string>& domains);
    // Clears the domain and adds the items in one transaction: a failure leaves the domain as it was.
    std::optional<Error> replaceItemsOfDomain(const std::string& domain, const std::vector<SearchableItem>& items);

    // The items whose title, description or keywords hold every word of `text` (as word prefixes,
    // case and accents aside), best first; nothing for a text without words.
    std::vector<SearchMatch> search(const std::string& text, size_t limit = 50) const;
    // The stored item under the identifier, or nullopt.
    std::optional<SearchableItem> itemWithIdentifier(const std::string& identifier) const;
    // How many items a domain holds (every domain for nullopt).
    size_t count(const std::optional<std::string>& domain = std::nullopt) const;

    // The activity of a picked result with this identifier (see kSearchableItemActionType).
    static Json userActivityForIdentifier(const std::string& identifier);

    // The FTS5 query a search text becomes: each word quoted as a literal prefix, joined by AND;
    // empty for a text without words.
    static std::string matchExpression(const std::string& text);

private:
    explicit SearchableIndex(sqlite3* db);
    std::optional<Error> insertLocked(const std::vector<SearchableItem>& items);
    std::optional<Error> execLocked(const char* sql);
    template <class Work>
    std::optional<Error> inTransactionLocked(Work&& work);

    sqlite3* mDb = nullptr;
    mutable std::mutex mMutex;
};

}  // namespace platform
