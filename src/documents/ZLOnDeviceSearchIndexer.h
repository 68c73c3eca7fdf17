#pragma once
// Puts the articles, the user's books and the user's custom content into the on-device searchable
// index (platform::SearchableIndex), and opens what the user picks from a search.
//
// Three domains, from the bundle identifier B: B (articles), B + "content" (custom content) and
// B + "book" (books); re-indexing one kind clears its own domain only. Item identifiers are page
// addresses of the content server (D, the content base, ending in "/6.0/"; N, the network id):
//   article          D + the item's "article_url" (without one: "article/<N>/<category_id>/<item_id>")
//   book             D + "books/<N>/<owner_id>/<book_name>"
//   custom content   D + "article/<N>/<parent_id>/<entity_id>?tmpl=<article_tmpl>&customContentId=<bitlyId>"
// Titles, descriptions and keywords follow the app settings' "spotlightSearch" mappings.
//
// Class operations only; the three full re-indexes share one lock and may be asked for on any thread. A
// full re-index replaces its domain in one transaction, so a failure keeps the previous items.
// The books and custom-content operations take their store (the services' content dictionary:
// key -> record) from the caller, which holds it.

#include "platform/Values.h"

#include <optional>
#include <string>
#include <vector>

namespace platform {
struct SearchableItem;
}

class AnalyticDelegate;

class ZLOnDeviceSearchIndexer {
public:
    ZLOnDeviceSearchIndexer() = delete;

    // ---- domains and identifiers ----------------------------------------------------------------
    static std::string articleDomain();
    static std::string customContentDomain();
    static std::string bookDomain();
    static std::string bookIdentifier(const std::string& bookName, const std::string& ownerId);
    // Nullopt when the entity lacks what its identifier is made of.
    static std::optional<std::string> customContentIdentifier(const platform::Json& entity);

    // ---- full re-indexes --------------------------------------------------------------------------
    // Takes the articles from the content model and writes them to the index, both on a queue of
    // its own (re-indexes asked for meanwhile are folded into one, which reads the model last).
    static void generateArticleIndexing();
    // Waits until the articles' re-index asked for last is written.
    static void finishPendingIndexing();
    static void generateCustomContentIndexing(const platform::Json& customContentStore);
    static void generateBookIndexing(const platform::Json& bookStore);

    // ---- item builders ---------------------------------------------------------------------------
    // The article items of the whole content model.
    static std::vector<platform::SearchableItem> getAllSearchableItemsList();
    static std::vector<platform::SearchableItem> itemContentList(const platform::Json& articles);
    static std::vector<platform::SearchableItem> addBookSearchIndexing(const platform::Json& bookStore);
    static std::vector<platform::SearchableItem> addCustomContentIndexing(const platform::Json& customContentStore);
    static std::optional<platform::SearchableItem> createSearchableBook(const platform::Json& book);
    static std::optional<platform::SearchableItem> createSearchableCustomContent(const platform::Json& entity);

    // ---- single changes --------------------------------------------------------------------------
    static void indexBook(const platform::Json& book);
    static void deleteBookIndex(const std::string& bookName, const std::string& ownerId);
    static void indexCustomContent(const platform::Json& entity);
    // `entity` is the server's answer to the deletion.
    static void deleteCustomContentIndex(const platform::Json& entity);
    static void addSearchableItem(const platform::SearchableItem& item);
    static void deleteSearchableItemByUniqueId(const std::string& identifier);
    static void clearIndexForBundleID(const std::string& domain);

    // ---- opening a result ------------------------------------------------------------------------
    // Opens the result the application was launched with (the delegate's launch options), then
    // clears the launch options.
    static void pushSelectedSpotLightItem();
    // Opens the picked result: {"activityType": …, "userInfo": {"searchableItemIdentifier": …}}.
    // Answers whether the identifier was of a kind that opens.
    static bool handleUserActivity(const platform::Json& activity);
    // The activity of a picked result with this identifier.
    static platform::Json userActivityForIdentifier(const std::string& identifier);

    static void sendItemOpenedAnalytics(const std::optional<std::string>& categoryId,
                                        const std::optional<std::string>& articleId,
                                        const std::optional<std::string>& customContentId);
    static void sendBookOpenedAnalytics(const std::string& bookName);
    // Tests: the sender to use instead of the factory's (nullptr: the factory's again).
    static void setSenderForTesting(AnalyticDelegate* sender);

private:
    static bool isAvailable();
};
