/*
 * Builds search items from articles, books and custom content, writes them to the device's index
 * and acts on the result a user picks. An article re-index only sets a flag and queues a job,
 * which later gathers the items and writes them; books and custom content are built and written on
 * the caller's thread. The full re-indexes write their domains under one shared lock. The
 * identifier ties everything together: it is built when an item is indexed, built again from the
 * same fields to delete it, and taken apart when the item is opened. Opening hands the address to
 * the notification service and sends an event from a background queue.
 */
#include "documents/ZLOnDeviceSearchIndexer.h"

#include "appshell/Zelvo_IPadAppDelegate.h"
#include "core/NSString+HTMLAdditions.h"
#include "core/ZVAppSettingsManager.h"
#include "core/ZVConstants.h"
#include "core/ZVDataSourceManager.h"
#include "core/ZVUtilities.h"
#include "engagement/AnalyticDelegate.h"
#include "engagement/NotificationDelegate.h"
#include "engagement/NotificationFactory.h"
#include "engagement/ZVAnalyticsFactory.h"
#include "networking/ZVDataSource.h"
#include "platform/Bundle.h"
#include "platform/DispatchQueue.h"
#include "platform/Log.h"
#include "platform/SearchableIndex.h"
#include "platform/SharedInstances.h"
#include "platform/Url.h"

#include <atomic>
#include <mutex>

namespace {

using platform::Json;
using platform::SearchableItem;

// Held while a full re-index replaces its domain, so articles, books and custom content are never
// written at the same moment by two threads.
std::mutex& reindexLock() {
    static std::mutex lock;
    return lock;
}

// Can be null, which isAvailable() and the single changes check before they use it.
platform::SearchableIndex* searchIndex() { return platform::SearchableIndex::defaultSearchableIndex(); }

std::string bundleId() { return platform::Bundle::main().bundleIdentifier(); }
std::string domainBase() { return ZVDomainURL.value(); }
// Without a network id the address keeps an empty piece, as in "books//<owner>/<name>", rather
// than losing one.
std::string netId() { return ZVUtilities::getNetId().value_or(""); }

// A value of a record as the index's text: texts as they are, numbers printed; nullopt for a
// missing or null value and for containers.
std::optional<std::string> textValue(const Json& record, const std::string& key) {
    const Json* value = platform::objectForKey(record, key);
    if (!value || value->is_null() || value->is_object() || value->is_array()) return std::nullopt;
    return platform::textOf(*value);
}

// The name a mapping gives for `field`, or nullopt when the mapping names none.
std::optional<std::string> mappedKey(const Json& mapping, const char* field) {
    if (!mapping.is_object()) return std::nullopt;
    const Json* name = platform::objectForKey(mapping, field);
    // An empty name counts as none, so callers fall back to their default field instead of looking
    // up a field called "".
    if (!name || !name->is_string() || name->get<std::string>().empty()) return std::nullopt;
    return name->get<std::string>();
}

// The mapping lists field names, and the record's values become the keywords in that order. With
// "keywords": ["author", "tags"] and a record whose author is "Lee" and whose tags are an array,
// the result is just "Lee", since textValue() refuses containers.
std::vector<std::string> mappedKeywords(const Json& mapping, const Json& record) {
    std::vector<std::string> keywords;
    const Json* names = mapping.is_object() ? platform::objectForKey(mapping, "keywords") : nullptr;
    if (!names || !names->is_array()) return keywords;
    for (const Json& name : *names) {
        if (!name.is_string()) continue;
        if (auto value = textValue(record, name.get<std::string>())) keywords.push_back(*value);
    }
    return keywords;
}

// "Year%20Plan" becomes "Year Plan"; a text that cannot be decoded is kept as it is, so the item
// does not lose its title.
std::string unescapedTitle(const std::string& text) {
    return platform::removingPercentEncoding(text).value_or(text);
}

// Title, description and keywords of a book or an entity (the two follow the same mapping rules).
void fillUserItem(SearchableItem& item, const Json& record, const Json& mapping, bool unescapeTitle) {
    // "name" stands in only when the mapping names no title field. A mapped field that the record
    // lacks gives an empty title, not the name.
    const std::string titleKey = mappedKey(mapping, "title").value_or("name");
    const std::string title = textValue(record, titleKey).value_or("");
    item.title = unescapeTitle ? unescapedTitle(title) : title;
    if (auto descriptionKey = mappedKey(mapping, "description")) item.contentDescription = textValue(record, *descriptionKey);
    item.keywords = mappedKeywords(mapping, record);
}

// Does nothing without an error, so callers can pass an index operation's result straight in.
// `format` must hold exactly one %s, for the error's description.
void logError(const char* format, const std::optional<platform::Error>& error) {
    if (error) ZVLog(format, platform::textForKey(error->userInfo, "NSLocalizedDescription").c_str());
}

// The non-empty "/" pieces of an identifier's text before its query.
std::vector<std::string> pathComponentsOf(const std::string& text) {
    std::vector<std::string> parts;
    // With neither mark present, find_first_of gives npos and substr keeps the whole text.
    const std::string path = text.substr(0, text.find_first_of("?#"));
    size_t start = 0;
    // The bound includes path.size() because a trailing "/" leaves `start` there; substr then
    // gives an empty piece, which is dropped, and the loop ends.
    while (start <= path.size()) {
        const size_t end = path.find('/', start);
        const std::string part = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!part.empty()) parts.push_back(part);
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return parts;
}

// Gives the first match as written, without percent-decoding. In "x?tmpl=a&customContentId=9" the
// key customContentId gives "9"; a key without "=" gives an empty text, and a missing key nullopt.
std::optional<std::string> queryValue(const std::string& text, const std::string& key) {
    const size_t mark = text.find('?');
    if (mark == std::string::npos) return std::nullopt;
    std::string query = text.substr(mark + 1);
    // Cuts the fragment off, which would otherwise stick to the last value.
    query = query.substr(0, query.find('#'));
    size_t start = 0;
    while (start <= query.size()) {
        const size_t end = query.find('&', start);
        const std::string pair = query.substr(start, end == std::string::npos ? std::string::npos : end - start);
        const size_t eq = pair.find('=');
        if (pair.substr(0, eq) == key) return eq == std::string::npos ? std::string() : pair.substr(eq + 1);
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return std::nullopt;
}

// Callers have checked that the index exists and hold reindexLock(); neither is done here.
void replaceDomain(const std::string& domain, const std::vector<SearchableItem>& items) {
    // Errors of a full re-index are not reported to anyone; the log keeps them for the developer.
    logError("[SEARCH_INDEX] re-index failed: %s", searchIndex()->replaceItemsOfDomain(domain, items));
}

// The articles' re-index is made and written on a queue of its own, so that the launch and the
// window do not wait for it (gathering the items walks every article). Re-indexes asked for while
// one waits are folded into one: it reads the model as it is when it runs.
struct PendingArticles {
    // Guards the flag alone, and is never held while items are gathered or written.
    std::mutex mutex;
    bool scheduled = false;
};

PendingArticles& pendingArticles() {
    static PendingArticles pending;
    return pending;
}

// Serial, so article re-indexes run one after another and finishPendingIndexing() can wait by
// queueing behind them.
platform::DispatchQueue& indexingQueue() {
    static const std::shared_ptr<platform::DispatchQueue> queue = platform::DispatchQueue::createSerial("searchIndexQueue");
    return *queue;
}

void writePendingArticles() {
    {
        // The flag falls before the model is read. A request that comes during the walk then
        // queues another run; were it cleared at the end, a change to a category already walked
        // would be folded into this run and missed.
        std::lock_guard<std::mutex> lock(pendingArticles().mutex);
        pendingArticles().scheduled = false;
    }
    platform::SearchableIndex* index = searchIndex();
    // Checked after the flag is cleared, so an unavailable index does not leave it set and block
    // later requests.
    if (!index || !index->isIndexingAvailable()) return;
    // The model is read a category at a time, each under its lock: the window's own reads of it
    // are not held up for the whole walk.
    const std::vector<SearchableItem> items = ZLOnDeviceSearchIndexer::getAllSearchableItemsList();
    // Taken only once the items are ready, so book and custom content re-indexes do not wait for
    // the walk over the articles.
    std::lock_guard<std::mutex> lock(reindexLock());
    replaceDomain(ZLOnDeviceSearchIndexer::articleDomain(), items);
}

}  // namespace

// ---- domains and identifiers ----------------------------------------------------------------------

std::string ZLOnDeviceSearchIndexer::articleDomain() { return bundleId(); }
std::string ZLOnDeviceSearchIndexer::customContentDomain() { return bundleId() + "content"; }
std::string ZLOnDeviceSearchIndexer::bookDomain() { return bundleId() + "book"; }

// The name is put in as given and comes last, where handleUserActivity() reads it back. Indexing
// and deleting both come through here, so a change of format leaves items already stored under the
// old identifiers out of reach of deletion.
std::string ZLOnDeviceSearchIndexer::bookIdentifier(const std::string& bookName, const std::string& ownerId) {
    return domainBase() + "books/" + netId() + "/" + ownerId + "/" + bookName;
}

// The ids and bitlyId sit on the entity itself, the template inside its "customize_content". Only
// a missing "customize_content" object, or an entity that is no object, gives nullopt; other
// missing values leave their place in the address empty.
std::optional<std::string> ZLOnDeviceSearchIndexer::customContentIdentifier(const Json& entity) {
    if (!entity.is_object()) return std::nullopt;
    const Json* customize = platform::objectForKey(entity, "customize_content");
    if (!customize || !customize->is_object()) return std::nullopt;
    return domainBase() + "article/" + netId() + "/" + textValue(entity, "parent_id").value_or("") + "/" +
           textValue(entity, "entity_id").value_or("") + "?tmpl=" + textValue(*customize, "article_tmpl").value_or("") +
           "&customContentId=" + textValue(entity, "bitlyId").value_or("");
}

bool ZLOnDeviceSearchIndexer::isAvailable() {
    platform::SearchableIndex* index = searchIndex();
    return index && index->isIndexingAvailable();
}

// ---- full re-indexes --------------------------------------------------------------------------------

void ZLOnDeviceSearchIndexer::generateArticleIndexing() {
    // Flag and job are set under one lock, so two callers cannot both queue a run, and whoever
    // sees the flag set knows the job is already queued. Availability is left for the job to
    // check.
    std::lock_guard<std::mutex> lock(pendingArticles().mutex);
    if (pendingArticles().scheduled) return;
    pendingArticles().scheduled = true;
    indexingQueue().async(&writePendingArticles);
}

void ZLOnDeviceSearchIndexer::finishPendingIndexing() {
    bool scheduled = false;
    {
        // Released before the wait below: the job takes the same mutex to clear the flag, and
        // holding it here would block both.
        std::lock_guard<std::mutex> lock(pendingArticles().mutex);
        scheduled = pendingArticles().scheduled;
    }
    // The flag falls as soon as the job starts, so it cannot tell of a run under way; the queue's
    // count is asked as well. The empty block runs after the jobs queued before it.
    if (scheduled || indexingQueue().pendingCount() > 0) indexingQueue().sync([] {});
}

// Works on the calling thread, which waits here while another full re-index is being written.
void ZLOnDeviceSearchIndexer::generateCustomContentIndexing(const Json& customContentStore) {
    if (!isAvailable()) return;
    std::lock_guard<std::mutex> lock(reindexLock());
    replaceDomain(customContentDomain(), addCustomContentIndexing(customContentStore));
}

void ZLOnDeviceSearchIndexer::generateBookIndexing(const Json& bookStore) {
    if (!isAvailable()) return;
    // The items are built under the lock as well, unlike the articles, whose long walk is kept
    // outside it.
    std::lock_guard<std::mutex> lock(reindexLock());
    replaceDomain(bookDomain(), addBookSearchIndexing(bookStore));
}

// ---- item builders ------------------------------------------------------------------------------------

std::vector<SearchableItem> ZLOnDeviceSearchIndexer::getAllSearchableItemsList() {
    std::vector<SearchableItem> items;
    auto& model = ZVDataSourceManager::sharedInstance();
    // The categories' ids only: the content is not copied whole for them.
    std::vector<std::string> categoryIds;
    // Only ids are gathered inside the callback. The articles are fetched after it has returned,
    // so each category is a read of its own.
    model.readDataSource([&](const Json& categories) {
        if (!categories.is_array()) return;
        for (const Json& category : categories)
            if (category.is_object()) categoryIds.push_back(platform::textForKey(category, "cid"));
    });
    for (const std::string& categoryId : categoryIds) {
        const Json articles = model.getAllArticlesForCategoryID(categoryId);
        // Also covers a category that has gone from the model since the ids were taken.
        if (!articles.is_array() || articles.empty()) continue;
        std::vector<SearchableItem> made = itemContentList(articles);
        items.insert(items.end(), std::make_move_iterator(made.begin()), std::make_move_iterator(made.end()));
    }
    return items;
}

// Articles that are no objects, or that have neither an address nor both ids, are left out; the
// rest keep their order.
std::vector<SearchableItem> ZLOnDeviceSearchIndexer::itemContentList(const Json& articles) {
    std::vector<SearchableItem> items;
    if (!articles.is_array()) return items;
    const Json mapping = ZVAppSettingsManager::sharedInstance().articleSpotLightSearchMapping();
    const std::string domain = articleDomain();
    const std::string base = domainBase();
    for (const Json& article : articles) {
        if (!article.is_object()) continue;
        std::optional<std::string> url = textValue(article, "article_url");
        if (!url || url->empty()) {
            // Items that carry no page address are reached by their article page's address.
            const auto category = textValue(article, "category_id");
            const auto id = textValue(article, "item_id");
            // Both ids are needed, as an address with an empty piece would not lead to one
            // article.
            if (!category || !id || category->empty() || id->empty()) continue;
            // Relative like "article_url", since the base is put in front of either. Network n1,
            // category 7 and item 42 give "article/n1/7/42".
            url = "article/" + netId() + "/" + *category + "/" + *id;
        }
        SearchableItem item;
        item.uniqueIdentifier = base + *url;
        item.domainIdentifier = domain;
        item.contentType = "article";
        // The default field applies when the mapping names none, not when the article lacks the
        // mapped one; the title is then empty.
        item.title = textValue(article, mappedKey(mapping, "title").value_or("item_title")).value_or("");
        std::optional<std::string> description;
        if (auto key = mappedKey(mapping, "description")) description = textValue(article, *key);
        // Unlike the title, the description falls back also when the article lacks the mapped
        // field. A mapped field that is present but empty counts as found, and the item gets no
        // description.
        if (!description) description = textValue(article, "item_description");
        if (description && !description->empty()) {
            // Tags go first, entities second: "<p>a &lt; b</p>" becomes "a &lt; b" and then "a <
            // b". Decoded first, the "<" of the text could be taken for the start of a tag.
            const std::string plain = stringByDecodingHTMLEntities(stringByStrippingHTML(*description));
            // A description made of markup alone leaves the field unset.
            if (!plain.empty()) item.contentDescription = plain;
        }
        item.keywords = mappedKeywords(mapping, article);
        items.push_back(std::move(item));
    }
    return items;
}

namespace {

// One item per record of a store (key -> record) that `make` turns into one.
std::vector<SearchableItem> itemsOfStore(const Json& store, std::optional<SearchableItem> (*make)(const Json&)) {
    std::vector<SearchableItem> items;
    if (!store.is_object()) return items;
    // The store's key plays no part; an item's identifier comes from the fields of its record.
    for (const auto& [key, record] : store.items())
        if (auto item = make(record)) items.push_back(std::move(*item));
    return items;
}

}  // namespace

std::vector<SearchableItem> ZLOnDeviceSearchIndexer::addBookSearchIndexing(const Json& bookStore) {
    return itemsOfStore(bookStore, &createSearchableBook);
}

std::vector<SearchableItem> ZLOnDeviceSearchIndexer::addCustomContentIndexing(const Json& customContentStore) {
    return itemsOfStore(customContentStore, &createSearchableCustomContent);
}

// Only a record that is no object is refused. A missing name or owner leaves its piece of the
// identifier empty.
std::optional<SearchableItem> ZLOnDeviceSearchIndexer::createSearchableBook(const Json& book) {
    if (!book.is_object()) return std::nullopt;
    SearchableItem item;
    item.uniqueIdentifier =
        bookIdentifier(textValue(book, "book_name").value_or(""), textValue(book, "owner_id").value_or(""));
    item.domainIdentifier = bookDomain();
    item.contentType = "book";
    // Book names may arrive percent-encoded, so the title is decoded for display; the identifier
    // above keeps the name as the record has it.
    fillUserItem(item, book, ZVAppSettingsManager::sharedInstance().bookSpotLightSearchMapping(), true);
    return item;
}

std::optional<SearchableItem> ZLOnDeviceSearchIndexer::createSearchableCustomContent(const Json& entity) {
    // Doubles as the check of the entity: without an identifier there is no item.
    const auto identifier = customContentIdentifier(entity);
    if (!identifier) return std::nullopt;
    SearchableItem item;
    item.uniqueIdentifier = *identifier;
    item.domainIdentifier = customContentDomain();
    item.contentType = "customContent";
    // The title is taken as it stands, so a "%20" in it would stay.
    fillUserItem(item, entity, ZVAppSettingsManager::sharedInstance().customContentSpotLightSearchMapping(), false);
    return item;
}

// ---- single changes ------------------------------------------------------------------------------------

void ZLOnDeviceSearchIndexer::indexBook(const Json& book) {
    if (!isAvailable()) return;
    if (auto item = createSearchableBook(book)) addSearchableItem(*item);
}

void ZLOnDeviceSearchIndexer::deleteBookIndex(const std::string& bookName, const std::string& ownerId) {
    if (!isAvailable()) return;
    // The values must equal the record's "book_name" and "owner_id" as they were indexed. A name
    // already decoded for display, "Year Plan" for "Year%20Plan", makes another identifier and
    // does not match the item.
    deleteSearchableItemByUniqueId(bookIdentifier(bookName, ownerId));
}

void ZLOnDeviceSearchIndexer::indexCustomContent(const Json& entity) {
    if (!isAvailable()) return;
    if (auto item = createSearchableCustomContent(entity)) addSearchableItem(*item);
}

void ZLOnDeviceSearchIndexer::deleteCustomContentIndex(const Json& entity) {
    if (!isAvailable()) return;
    // The template and bitlyId are part of the identifier, so `entity` must carry the same ones as
    // when it was indexed, not just the same entity_id.
    if (auto identifier = customContentIdentifier(entity)) deleteSearchableItemByUniqueId(*identifier);
}

void ZLOnDeviceSearchIndexer::addSearchableItem(const SearchableItem& item) {
    if (platform::SearchableIndex* index = searchIndex())
        logError("Add SearchableItem Error=%s", index->indexSearchableItems({item}));
}

void ZLOnDeviceSearchIndexer::deleteSearchableItemByUniqueId(const std::string& identifier) {
    if (platform::SearchableIndex* index = searchIndex())
        logError("Delete SearchableItem Error=%s", index->deleteSearchableItemsWithIdentifiers({identifier}));
}

// Takes a whole domain, not only the bundle identifier: bookDomain() clears the books and leaves
// the other kinds alone.
void ZLOnDeviceSearchIndexer::clearIndexForBundleID(const std::string& domain) {
    searchIndex()->deleteSearchableItemsWithDomainIdentifiers({domain});
}

// ---- opening a result ------------------------------------------------------------------------------------

Json ZLOnDeviceSearchIndexer::userActivityForIdentifier(const std::string& identifier) {
    return platform::SearchableIndex::userActivityForIdentifier(identifier);
}

void ZLOnDeviceSearchIndexer::pushSelectedSpotLightItem() {
    if (!isAvailable()) return;
    Zelvo_IPadAppDelegate& app = ZVUtilities::getAppDelegate();
    const Json options = app.launchOptions();
    if (options.is_object()) {
        const Json* activity = platform::objectForKey(options, platform::kLaunchOptionsUserActivityKey);
        // Launches by other kinds of activity are passed over here.
        if (activity && activity->is_object() &&
            platform::textForKey(*activity, "activityType") == platform::kSearchableItemActionType)
            handleUserActivity(*activity);
    }
    // Cleared whether or not a result was opened; otherwise a second call would open the same one
    // again.
    app.setLaunchOptions(Json::object());
}

// The kind is read from the identifier's text alone. Articles and custom content share the
// "/article/" branch, which is tested first, so an address holding both marks opens as an article.
bool ZLOnDeviceSearchIndexer::handleUserActivity(const Json& activity) {
    if (!isAvailable() || !activity.is_object()) return false;
    const Json* info = platform::objectForKey(activity, "userInfo");
    const Json* value = info && info->is_object() ? platform::objectForKey(*info, platform::kSearchableItemActivityIdentifier)
                                                  : nullptr;
    if (!value || !value->is_string()) return false;
    const std::string identifier = value->get<std::string>();
    ZVLog("SpotLight item opened=%s", identifier.c_str());
    const platform::Url url(identifier);
    NotificationDelegate* service = NotificationFactory::shared().getNotificationService();
    const std::vector<std::string> parts = pathComponentsOf(identifier);
    if (identifier.find("/article/") != std::string::npos) {
        if (service) service->openArticleForDeepLinkURL(url, "search");
        else ZVLog("[SEARCH_INDEX] no notification service opens %s", platform::Url(identifier).lastPathComponent().c_str());
        // Counted from the end, after the query is cut: ".../article/n1/7/42" gives category 7 and
        // article 42. For custom content these places hold the parent_id and the entity_id.
        const std::optional<std::string> category =
            parts.size() >= 2 ? std::optional<std::string>(parts[parts.size() - 2]) : std::nullopt;
        const std::optional<std::string> article = parts.empty() ? std::nullopt : std::optional<std::string>(parts.back());
        // Nullopt for a plain article, whose event then carries no custom content id.
        sendItemOpenedAnalytics(category, article, queryValue(identifier, "customContentId"));
        // Tells that the kind was recognised, not that a page opened: without a notification
        // service the event is still sent and the answer is the same.
        return true;
    }
    if (identifier.find("/books/") != std::string::npos) {
        if (service) service->openArticlesForDeepLinkURL(url, "search");
        else ZVLog("[SEARCH_INDEX] no notification service opens the book");
        const std::string name = parts.empty() ? std::string() : parts.back();
        // Decoded as the item's title was, so the event carries the readable name; a name that
        // cannot be decoded goes out as it is.
        sendBookOpenedAnalytics(platform::removingPercentEncoding(name).value_or(name));
        return true;
    }
    return false;
}

// ---- analytics --------------------------------------------------------------------------------------------

namespace {

// Atomic because events read it on a background queue while another thread may set it.
std::atomic<AnalyticDelegate*> gTestSender{nullptr};

// Registered when the program loads. The reset first waits for article re-indexes, so that none is
// still pending when the test sender is dropped.
[[maybe_unused]] const bool kOnDeviceSearchIndexerResetRegistered = platform::SharedInstances::registerReset(
    "ZLOnDeviceSearchIndexer", platform::ResetStage::Model, [] {
        ZLOnDeviceSearchIndexer::finishPendingIndexing();
        gTestSender.store(nullptr);
    });

AnalyticDelegate* analyticSender() {
    if (AnalyticDelegate* sender = gTestSender.load()) return sender;
    return ZVAnalyticsFactory::sharedInstance().getAnalyticSender();
}

// Returns at once. The block runs later on another thread, so it owns the parameters through a
// shared pointer, and the sender is looked up only then.
void sendOpenedEvent(Json params) {
    auto shared = std::make_shared<Json>(std::move(params));
    platform::DispatchQueue::global(platform::DispatchQueue::Priority::High).async([shared] {
        if (AnalyticDelegate* sender = analyticSender()) sender->sendCustomEvent(*shared, "ZelvoSpotLightItemDisplayed");
    });
}

Json openedEventBase() {
    Json params = ZVDataSource::getAnalyticsDataDict();
    // The keys set below need an object to go into.
    if (!params.is_object()) params = Json::object();
    // Taken here, so that the event tells when the result was opened and not when the queue got to
    // it.
    params[kStartTime] = ZVUtilities::getCurrentTimeString();
    return params;
}

}  // namespace

void ZLOnDeviceSearchIndexer::setSenderForTesting(AnalyticDelegate* sender) { gTestSender.store(sender); }

void ZLOnDeviceSearchIndexer::sendItemOpenedAnalytics(const std::optional<std::string>& categoryId,
                                                      const std::optional<std::string>& articleId,
                                                      const std::optional<std::string>& customContentId) {
    Json params = openedEventBase();
    // A missing id leaves its key out instead of sending an empty text.
    if (categoryId) params["ZelvoEventCategoryId"] = *categoryId;
    if (articleId) params["ZelvoEventArticleId"] = *articleId;
    if (customContentId) params["ZelvoEventBitlyID"] = *customContentId;
    sendOpenedEvent(std::move(params));
}

void ZLOnDeviceSearchIndexer::sendBookOpenedAnalytics(const std::string& bookName) {
    Json params = openedEventBase();
    params["ZelvoEventBookName"] = bookName;
    sendOpenedEvent(std::move(params));
}
