/*
 * Keeps the tree of categories and their articles in memory behind a recursive lock, and answers
 * screens with copies of parts of it. Downloads enter through the setters, modifyDataSource() or
 * the page merge; the save calls then turn the tree, or a single category, into JSON text for the
 * cache. An article list sits inside its category under a key equal to that category's id, which
 * lookups, merges and saves rely on. Locks follow one order: a stored file's lock may be held
 * while mLock is taken, but not the reverse. Click counts, toolbar pages and the cookie archive
 * are handled here too.
 */
#include "core/ZVDataSourceManager.h"

#include "core/ZVCache.h"
#include "core/ZVCacheSupport.h"
#include "core/ZVConstants.h"
#include "core/ZVContentTree.h"
#include "platform/Bundle.h"
#include "platform/CookieStore.h"
#include "platform/FileUtil.h"
#include "platform/Keychain.h"
#include "platform/Log.h"
#include "platform/MainLoop.h"
#include "platform/UserDefaults.h"

#include <map>
#include <memory>
#include <mutex>
#include <unordered_set>
#include "platform/SharedInstances.h"

using platform::Json;
using namespace zvtree;

// ---- Lifecycle -----------------------------------------------------------------------------------

namespace {
// Guards the two owners below, not the contents of a manager, which has its own mLock.
std::mutex gSharedMutex;
std::unique_ptr<ZVDataSourceManager> gSharedManager;
// Instances dropped by a test reset stay alive: a caller may still hold a reference.
std::vector<std::unique_ptr<ZVDataSourceManager>> gRetiredManagers;
}  // namespace

// Builds the manager on first use. The reference outlives the lock because a reset moves the
// object to the retired list instead of destroying it.
ZVDataSourceManager& ZVDataSourceManager::sharedInstance() {
    std::lock_guard<std::mutex> lock(gSharedMutex);
    if (!gSharedManager) gSharedManager = std::make_unique<ZVDataSourceManager>();
    return *gSharedManager;
}

void ZVDataSourceManager::resetSharedInstanceForTesting() {
    std::lock_guard<std::mutex> lock(gSharedMutex);
    // Moving the pointer out leaves gSharedManager null, which is what makes the next
    // sharedInstance() build a fresh object. A second reset before that finds null and does
    // nothing.
    if (gSharedManager) gRetiredManagers.push_back(std::move(gSharedManager));
}

ZVDataSourceManager::ZVDataSourceManager() = default;
ZVDataSourceManager::~ZVDataSourceManager() = default;

// Drops the content, the template store, the template settings and the sections controller. The
// skeleton, the toolbar and sections settings and the cache status stay, so skeleton lookups still
// answer afterwards.
void ZVDataSourceManager::clearAllDataSource() {
    std::lock_guard<std::recursive_mutex> lock(mLock);
    mDataSource = Json::array();
    mDataSourceText.reset();
    mTemplateDictionary = Json::object();
    mTemplateSettings.reset();
    mSectionViewController.reset();
}

// The narrower release: content and toolbar settings go, while the template store and the sections
// controller stay usable.
void ZVDataSourceManager::releaseObjects() {
    std::lock_guard<std::recursive_mutex> lock(mLock);
    mToolBarTemplateSettings.reset();
    mDataSource = Json::array();
    mDataSourceText.reset();
}

// Copies the whole tree while the lock is held, which costs time and memory on large content.
// readDataSource() and categoryCount() avoid that copy.
Json ZVDataSourceManager::dataSource() const { return lockedGet(mDataSource); }

void ZVDataSourceManager::setDataSource(Json categories) {
    if (!categories.is_array()) categories = Json::array();
    std::lock_guard<std::recursive_mutex> lock(mLock);
    mDataSource = std::move(categories);
    // The kept text described the old categories, so it has to go in the same locked step that
    // replaces them.
    mDataSourceText.reset();
}

void ZVDataSourceManager::setDataSource(Json categories, std::string storedText) {
    // Text of anything but a list of categories is not the model's.
    const bool isList = categories.is_array();
    // Held across the nested setDataSource(), which locks again on the same thread; this needs the
    // recursive mutex. Without the outer lock another thread could change the tree between the two
    // steps and the text would no longer match it.
    std::lock_guard<std::recursive_mutex> lock(mLock);
    // Must come before the text is stored, since this call clears mDataSourceText. It also moves
    // `categories` away, which is why the list check was made earlier.
    setDataSource(std::move(categories));
    if (!isList) return;
    // The size is read before the string is moved into the member on the next line.
    noteDataSourceTextSize(storedText.size());
    mDataSourceText = std::move(storedText);
}

std::optional<std::string> ZVDataSourceManager::takeDataSourceText() {
    std::lock_guard<std::recursive_mutex> lock(mLock);
    // exchange() leaves a real nullopt behind. A plain move out of the optional would leave it
    // holding a moved-from string, and a second caller would take that as the stored text.
    return std::exchange(mDataSourceText, std::nullopt);
}

Json ZVDataSourceManager::jsonSkeleton() const { return lockedGet(mJsonSkeleton); }

void ZVDataSourceManager::setJsonSkeleton(Json skeleton) {
    if (!skeleton.is_array()) skeleton = Json::array();
    std::lock_guard<std::recursive_mutex> lock(mLock);
    mJsonSkeleton = std::move(skeleton);
}

// The callback runs with mLock held, so it may call back into this object on the same thread, but
// long work in it blocks the other threads that need the lock.
void ZVDataSourceManager::modifyDataSource(const std::function<void(Json&)>& change) {
    std::lock_guard<std::recursive_mutex> lock(mLock);
    // Forgotten before the callback runs, so the text cannot outlive a change, even one that ends
    // early with an exception.
    mDataSourceText.reset();
    change(mDataSource);
    // Restores the rule that the model is an array, in case the callback assigned something else.
    if (!mDataSource.is_array()) mDataSource = Json::array();
}

void ZVDataSourceManager::readDataSource(const std::function<void(const Json&)>& reader) const {
    std::lock_guard<std::recursive_mutex> lock(mLock);
    reader(mDataSource);
}

size_t ZVDataSourceManager::categoryCount() const {
    std::lock_guard<std::recursive_mutex> lock(mLock);
    return mDataSource.is_array() ? mDataSource.size() : 0;
}

bool ZVDataSourceManager::holdsCategoryList() const {
    std::lock_guard<std::recursive_mutex> lock(mLock);
    return mDataSource.is_array();
}

// ---- Lookups -------------------------------------------------------------------------------------

namespace {
// Turns a pointer into a tree into an independent value. Callers use it in their return statement,
// where the copy is finished before their lock guard is released.
std::optional<Json> copyOf(const Json* node) { return node ? std::optional<Json>(*node) : std::nullopt; }

// The stored content JSON is read, changed and written back by several downloads at once: each
// file's read-change-write runs under that file's own lock, so no save overwrites another.
std::mutex& storedJsonLock(const std::string& path) {
    // `guard` protects the map alone and is released on return; the caller then locks the file's
    // own mutex. Entries are never removed, so the returned reference stays valid. Paths are
    // compared as text, so callers must spell the same file the same way to share a lock.
    static std::mutex guard;
    static std::map<std::string, std::unique_ptr<std::mutex>> locks;
    std::lock_guard<std::mutex> lock(guard);
    auto& slot = locks[path];
    if (!slot) slot = std::make_unique<std::mutex>();
    return *slot;
}
}  // namespace

// Looks at root categories only; the getCategoryOrSubcategory calls below also search deeper.
std::optional<Json> ZVDataSourceManager::getCategoryJsonWithID(const std::string& categoryId) const {
    std::lock_guard<std::recursive_mutex> lock(mLock);
    for (const auto& root : mDataSource)
        if (hasId(root, categoryId)) return root;
    return std::nullopt;
}

std::optional<Json> ZVDataSourceManager::getCategoryOrSubcategoryJsonWithID(const std::string& categoryId,
                                                                            const Json& categories) const {
    std::lock_guard<std::recursive_mutex> lock(mLock);
    return copyOf(findDepthFirst(categories, categoryId));
}

std::optional<Json> ZVDataSourceManager::getCategoryOrSubcategoryJsonWithID(const std::string& categoryId) const {
    std::lock_guard<std::recursive_mutex> lock(mLock);
    return copyOf(findDepthFirst(mDataSource, categoryId));
}

std::optional<Json> ZVDataSourceManager::getCategoryOrSubcategorySkeletonWithID(const std::string& categoryId) const {
    std::lock_guard<std::recursive_mutex> lock(mLock);
    return copyOf(findDepthFirst(mJsonSkeleton, categoryId));
}

// Takes no lock because it works on the caller's node and touches no member.
std::optional<Json> ZVDataSourceManager::getCategoryForID(const std::string& categoryId, const Json& category) const {
    return copyOf(categoryForID(category, categoryId));
}

std::optional<Json> ZVDataSourceManager::getBgCategoryJsonWithRootID(const std::string& rootId,
                                                                     const std::string& categoryId,
                                                                     const Json& roots) const {
    std::lock_guard<std::recursive_mutex> lock(mLock);
    return copyOf(bgCategory(roots, rootId, categoryId));
}

// Answers an array of roots, even when the id belongs to a subcategory. With root 10 holding
// subcategory 12, both "10" and "12" give [root 10]. Roots with the id itself are preferred, and
// the second pass runs only when there are none.
std::optional<Json> ZVDataSourceManager::getSubCategoriesForCatagoryId(const std::string& categoryId) const {
    std::lock_guard<std::recursive_mutex> lock(mLock);
    Json found = Json::array();
    for (const auto& root : mDataSource)
        if (hasId(root, categoryId)) found.push_back(root);
    if (!found.empty()) return found;
    for (const auto& root : mDataSource)
        if (directSubcategory(root, categoryId)) return Json::array({root});
    return std::nullopt;
}

// Maps an id to its root within the given `roots`, not the model. With root 10 holding subcategory
// 12, "10" gives "10" and "12" gives "10"; an id found in neither place gives nullopt.
std::optional<std::string> ZVDataSourceManager::getRootCat(const Json& roots, const std::string& categoryId) const {
    if (!roots.is_array()) return std::nullopt;
    for (const auto& root : roots) {
        if (hasId(root, categoryId)) return categoryId;
        if (directSubcategory(root, categoryId)) return idText(root);
    }
    return std::nullopt;
}

std::optional<std::string> ZVDataSourceManager::getFirstCategoryID() const {
    std::lock_guard<std::recursive_mutex> lock(mLock);
    // front() needs at least one element, so an empty model is answered here.
    if (mDataSource.empty()) return std::nullopt;
    return idText(mDataSource.front());
}

// Reads the skeleton rather than the content, so the answer does not depend on which articles have
// been loaded. Roots without an id are left out.
std::vector<std::string> ZVDataSourceManager::getAllRootCatIds() const {
    std::lock_guard<std::recursive_mutex> lock(mLock);
    std::vector<std::string> ids;
    for (const auto& root : mJsonSkeleton)
        if (auto id = idText(root)) ids.push_back(*id);
    return ids;
}

std::optional<Json> ZVDataSourceManager::skeletonDictionaryForCategoryID(const std::string& categoryId,
                                                                         const std::optional<Json>& skeleton) const {
    std::lock_guard<std::recursive_mutex> lock(mLock);
    // A skeleton passed by the caller replaces the stored one entirely; there is no second search
    // in the stored one when the id is missing from it.
    return copyOf(findDepthFirst(skeleton ? *skeleton : mJsonSkeleton, categoryId));
}

std::vector<std::string> ZVDataSourceManager::allCategoryAndSubCategoryIdsFromSkeletonDictionary(const Json& node) const {
    std::vector<std::string> ids;
    // Pre-order puts a category's id ahead of those of its subcategories.
    forEachPreOrder(node, [&](const Json& category) {
        if (auto id = idText(category)) ids.push_back(*id);
    });
    return ids;
}

std::vector<std::string> ZVDataSourceManager::allCategoryAndSubCategoryIdsForRootCatId(const std::string& categoryId) const {
    // The lookup hands back a copy, so the walk over it needs no lock.
    auto node = skeletonDictionaryForCategoryID(categoryId);
    return node ? allCategoryAndSubCategoryIdsFromSkeletonDictionary(*node) : std::vector<std::string>();
}

// Flattens a category and its descendants into one array of entries that keep their other fields
// but carry neither children nor articles.
Json ZVDataSourceManager::allCategoryAndSubCategoriesForCatagoryJSON(const Json& category) const {
    Json flat = Json::array();
    forEachPreOrder(category, [&](const Json& node) {
        Json copy = node;
        // Nested categories get entries of their own, so leaving them here would repeat them. The
        // key is also set on categories that had none.
        copy["subcats"] = Json::array();
        // Empties the article list, which sits under the category's own id: for category 12 the
        // key "12" becomes [].
        if (auto id = idText(node)) copy[*id] = Json::array();
        flat.push_back(std::move(copy));
    });
    return flat;
}

// Goes through the lists held directly by the roots and answers the first match. Lists of
// subcategories are not searched, so an article held only there gives nullopt. A log line is
// written for each root passed without a match.
std::optional<Json> ZVDataSourceManager::getArticleItem(const std::string& articleId) const {
    std::lock_guard<std::recursive_mutex> lock(mLock);
    for (const auto& root : mDataSource) {
        if (const Json* list = ownList(root))
            for (const auto& item : *list)
                if (itemIdText(item) == articleId) return item;
        ZVLog("The temp ID and catid is %s", idText(root).value_or("(null)").c_str());
    }
    return std::nullopt;
}

// Gathers a category's own articles first, then those of its descendants. Nothing is filtered, so
// an article listed in two of the categories appears twice.
Json ZVDataSourceManager::getAllArticlesFromCategoryDataSource(const Json& category) const {
    Json items = Json::array();
    forEachPreOrder(category, [&](const Json& node) {
        if (const Json* list = ownList(node))
            for (const auto& item : *list) items.push_back(item);
    });
    return items;
}

Json ZVDataSourceManager::getAllArticlesForCategoryID(const std::string& categoryId) const {
    std::lock_guard<std::recursive_mutex> lock(mLock);
    // This pointer leads into the live tree, so the lock must last until the articles have been
    // copied out below.
    const Json* category = findDepthFirst(mDataSource, categoryId);
    return category ? getAllArticlesFromCategoryDataSource(*category) : Json::array();
}

// Answers the "total_records" value carried by the first article of the list, not the number of
// articles held. A list of 20 whose first item says 57 gives 57. An unknown id, an empty list or a
// missing field gives 0.
long long ZVDataSourceManager::getArticlesCountForCategoryid(const OptText& categoryId) const {
    if (!categoryId) return 0;
    std::lock_guard<std::recursive_mutex> lock(mLock);
    const Json* found = nullptr;
    for (const auto& root : mDataSource) {
        // The search covers three levels: root, subcategory and its subcategories. Once `found` is
        // set, the checks below keep a later match from replacing it, so the first match in tree
        // order wins.
        if (hasId(root, *categoryId)) found = &root;
        for (const Json* sub : subcategories(root)) {
            if (found) break;
            if (hasId(*sub, *categoryId)) found = sub;
            for (const Json* subsub : subcategories(*sub))
                if (!found && hasId(*subsub, *categoryId)) found = subsub;
        }
        if (found) break;
    }
    const Json* list = found ? ownList(*found) : nullptr;
    if (!list || list->empty()) return 0;
    const Json* total = platform::objectForKey(list->front(), "total_records");
    return total ? platform::integerValue(*total) : 0;
}

// Finds the article in the lists belonging to the category and answers its "article_tmpl", or the
// default article template when that gives no name.
std::optional<std::string> ZVDataSourceManager::getArticleTemplateNameForArticleId(const std::string& articleId,
                                                                                   const std::string& categoryId) const {
    // A unique_lock rather than a guard, because it is released by hand before the fallback is
    // looked up.
    std::unique_lock<std::recursive_mutex> lock(mLock);
    std::vector<const Json*> lists;
    bool rootFound = false;
    for (const auto& root : mDataSource) {
        if (!hasId(root, categoryId)) continue;
        rootFound = true;
        // If several roots share the id, the lists of the last one replace those gathered before,
        // so lists of two roots are never mixed.
        lists.clear();
        if (const Json* list = ownList(root)) lists.push_back(list);
        for (const Json* sub : subcategories(root))
            if (const Json* list = ownList(*sub)) lists.push_back(list);
    }
    // The id is not a root's, so it is tried as a direct subcategory. The first such subcategory
    // with a list ends the search; one without a list lets the next root be tried.
    if (!rootFound) {
        for (const auto& root : mDataSource) {
            const Json* sub = directSubcategory(root, categoryId);
            if (!sub) continue;
            if (const Json* list = listUnder(*sub, categoryId)) {
                lists.push_back(list);
                break;
            }
        }
    }
    auto itemTemplate = [&]() -> OptText {
        for (const Json* list : lists)
            for (const auto& item : *list)
                if (itemIdText(item) == articleId) return platform::stringForKey(item, "article_tmpl");
        return std::nullopt;
    };
    auto name = itemTemplate();
    // `lists` points into the tree and must not be used past this line. `name` is a value of its
    // own and stays good.
    lock.unlock();
    // An article that was not found, one without the field and one with an empty name are treated
    // alike: they go on to the default template.
    if (name && !name->empty()) return name;
    if (auto fallback = getDefaultArticleTemplateName()) return fallback;
    ZVLog("=====ERROR=======No Template exist for articles ID = %s, article ID = %s", categoryId.c_str(), articleId.c_str());
    return std::nullopt;
}

bool ZVDataSourceManager::isCategoryArticlesPresentForID(const std::string& categoryId) const {
    std::lock_guard<std::recursive_mutex> lock(mLock);
    for (const auto& root : mDataSource)
        if (holdsArticles(listUnder(root, categoryId))) return true;
    // Only the subcategory with this id counts, not any subcategory that happens to hold articles.
    for (const auto& root : mDataSource)
        if (const Json* sub = directSubcategory(root, categoryId))
            if (holdsArticles(ownList(*sub))) return true;
    return false;
}

// For a root's id, articles in its direct subcategories count as well as its own.
// isCategoryArticlesPresentForID() does not widen the answer that way.
bool ZVDataSourceManager::isAnyCategoryOrSubcatsArticlePresentInMainCategoryWithCategoryID(const std::string& categoryId) const {
    std::lock_guard<std::recursive_mutex> lock(mLock);
    for (const auto& root : mDataSource)
        if (holdsArticles(listUnder(root, categoryId))) return true;
    for (const auto& root : mDataSource) {
        if (!hasId(root, categoryId)) continue;
        for (const Json* sub : subcategories(root))
            if (holdsArticles(ownList(*sub))) return true;
    }
    return false;
}

bool ZVDataSourceManager::isArticlesPresentForCategory(const Json& category) const {
    return holdsArticles(ownList(category));
}

// The same one-level reach for a node the caller supplies: its own list, then those of its direct
// subcategories. No member is read, so no lock is taken.
bool ZVDataSourceManager::isCategoryArticlesPresentForObject(const Json& category) const {
    if (holdsArticles(ownList(category))) return true;
    for (const Json* sub : subcategories(category))
        if (holdsArticles(ownList(*sub))) return true;
    return false;
}

// ---- Merges and storage --------------------------------------------------------------------------

bool ZVDataSourceManager::updateDataSourceForCategoryID(const std::string& categoryId, const Json& items) {
    // Merges a page into a list that already exists. An unknown category, or one without an array
    // under its id, gives false and no list is created.
    if (!items.is_array()) return false;
    std::lock_guard<std::recursive_mutex> lock(mLock);
    Json* category = findDepthFirst(mDataSource, categoryId);
    if (!category) return false;
    // Dropped before the list is touched, so text made before the merge cannot be handed out after
    // it.
    mDataSourceText.reset();
    auto it = category->find(categoryId);
    if (it == category->end() || !it->is_array()) return false;
    Json& list = *it;
    // A page fetched twice (a retry, an overlapping page) must not show its articles twice.
    std::unordered_set<std::string> held;
    for (const auto& item : list)
        if (auto id = itemId(item)) held.insert(*id);
    bool appended = false;
    for (const auto& item : items) {
        auto id = itemId(item);
        // Inserting while testing also catches repeats inside the page. With a1 and a2 held, a
        // page of a2, a3, a3 appends a3 once. Items without an id cannot be compared and are
        // always appended.
        if (id && !held.insert(*id).second) continue;
        list.push_back(item);
        appended = true;
    }
    return appended;
}

bool ZVDataSourceManager::saveJsonData() {
    std::string text;
    {
        // The lock covers only the making of the text, so readers are not kept waiting during the
        // disk write.
        std::lock_guard<std::recursive_mutex> lock(mLock);
        text = platform::toJsonText(mDataSource);
    }
    auto& cache = ZVCache::sharedCache();
    // Taken after mLock is released. The other saveJsonData() takes mLock while holding a file
    // lock, so holding both here in the opposite order could deadlock.
    std::lock_guard<std::mutex> fileLock(storedJsonLock(cache.getJSONDataStoredPath()));
    return cache.storeDataOfTypeForPath(text, ZVCacheDirectoryJSONData, kJsonStoredPath);
}

// Reads the stored content, replaces the list of one category in it and writes the whole content
// back. The file lock spans all three steps; the model in memory is left as it is.
bool ZVDataSourceManager::saveJsonData(const Json& items, const std::string& categoryId, const std::string& rootCategoryId) {
    auto& cache = ZVCache::sharedCache();
    std::string path = cache.getJSONDataStoredPath();
    std::lock_guard<std::mutex> fileLock(storedJsonLock(path));
    // A damaged stored content is set aside: the category is not merged into it, and the whole
    // content is written afresh by the next download.
    auto roots = cache.storedJsonAtPath(path, ZVCache::JsonShape::Array);
    // The fallback applies when the file does not exist, not when it exists but cannot be read; a
    // damaged file ends in false below.
    if (!roots && !platform::fileExists(path)) {
        std::string live = path;
        // Swaps the 8 characters of "bgFetch_" for "cache_", so a path part "bgFetch_7" becomes
        // "cache_7". A background store without content of its own thus starts from the live one.
        // A path without that part is simply read again.
        if (auto at = live.find("bgFetch_"); at != std::string::npos) live.replace(at, 8, "cache_");
        roots = cache.storedJsonAtPath(live, ZVCache::JsonShape::Array);
    }
    if (!roots) return false;
    Json* node = nullptr;
    {
        std::lock_guard<std::recursive_mutex> lock(mLock);
        // Both steps yield pointers into `roots`, so assigning through `node` changes the content
        // that is serialised below. The first step searches by root and category id, the second
        // narrows its result to the category itself.
        node = bgCategory(*roots, rootCategoryId, categoryId);
        if (node) node = categoryForID(*node, categoryId);
    }
    if (!node) return false;
    (*node)[categoryId] = items;
    return cache.storeDataOfTypeForPath(platform::toJsonText(*roots), ZVCacheDirectoryJSONData, kJsonStoredPath);
}

void ZVDataSourceManager::catStoreUpdate(const Json& categories) {
    if (!categories.is_array()) return;
    const std::string folder = ZVCache::sharedCache().getJSONDataStoredPathBase();
    for (const auto& category : categories) storeCategoryFile(category, platform::toJsonText(category), folder);
}

// Writes the file only when the category has an id and an array under that id. A missing or
// numeric value is skipped silently; null and other types are skipped with a log line.
void ZVDataSourceManager::storeCategoryFile(const Json& category, const std::string& text, const std::string& folder) {
    auto id = idText(category);
    if (!id) return;
    const Json* value = platform::objectForKey(category, *id);
    if (!value || value->is_number()) return;
    if (value->is_null()) {
        platform::ZVLogLine("invalid articles type!! null articles");
        return;
    }
    if (!value->is_array()) {
        ZVLog("invalid articles type!! %s", platform::textOf(*value).c_str());
        return;
    }
    // The id names a file: only decimal ids may do so.
    if (!isDecimalId(*id)) {
        ZVLog("[CACHE] refused category id %s as a file name", id->c_str());
        return;
    }
    std::string error;
    // The file is named by the bare id: category 42 goes to "42" in the folder, without an
    // extension. A failed write is logged and not reported to the caller.
    if (!platform::writeCacheFileAtomically(folder + "/" + *id, text, &error))
        ZVLog("[CACHE] cannot write category %s: %s", id->c_str(), error.c_str());
}

void ZVDataSourceManager::checkDownloadedCat() {
    auto ids = platform::UserDefaults::standardUserDefaults().arrayForKey("CatDownloaded");
    if (!ids) return;
    for (const auto& value : *ids) {
        std::string categoryId = platform::textOf(value);
        // Handles one id at a time and blocks until the main thread has finished it, which also
        // keeps the captured categoryId alive. mLock is not held here: main-thread code that needs
        // this manager would wait for it while this thread waits for the main thread.
        platform::runOnMainAndWait([&] { zvcache::checkCatDataOnTopScreen(categoryId); });
    }
}

// ---- Run-time state ------------------------------------------------------------------------------

bool ZVDataSourceManager::isAppReloading() const { return lockedGet(mIsAppReloading); }

void ZVDataSourceManager::setIsAppReloading(bool reloading) {
    std::lock_guard<std::recursive_mutex> lock(mLock);
    mIsAppReloading = reloading;
}

void ZVDataSourceManager::incrementClickCount() {
    std::lock_guard<std::recursive_mutex> lock(mLock);
    ++mHrefClickCount;
    ZVLog("The Increment count is %d", mHrefClickCount);
}

void ZVDataSourceManager::resetClickCount() {
    std::lock_guard<std::recursive_mutex> lock(mLock);
    mHrefClickCount = 0;
    ZVLog("The Reset count is %d", mHrefClickCount);
}

int32_t ZVDataSourceManager::getClickCount() const { return lockedGet(mHrefClickCount); }

// The getters for pages and controllers copy a shared_ptr, so the object stays alive for the
// caller even if a setter replaces it meanwhile.
std::shared_ptr<ZVCustomWebPage> ZVDataSourceManager::toolBarWebPageView() const { return lockedGet(mToolBarWebPageView); }

void ZVDataSourceManager::setToolBarWebPageView(std::shared_ptr<ZVCustomWebPage> page) { lockedSet(mToolBarWebPageView, std::move(page)); }

std::shared_ptr<ZVCustomWebPage> ZVDataSourceManager::bottomToolBarView() const { return lockedGet(mBottomToolBarView); }

void ZVDataSourceManager::setBottomToolBarView(std::shared_ptr<ZVCustomWebPage> page) { lockedSet(mBottomToolBarView, std::move(page)); }

// Another name for toolBarWebPageView(); both read the same field.
std::shared_ptr<ZVCustomWebPage> ZVDataSourceManager::getToolBarPage() const { return toolBarWebPageView(); }

std::shared_ptr<ZVCustomWebPage> ZVDataSourceManager::getBottomToolBarPage() const { return bottomToolBarView(); }

std::shared_ptr<platform::WebView> ZVDataSourceManager::settigsWebView() const { return lockedGet(mSettigsWebView); }

std::shared_ptr<ZVViewController> ZVDataSourceManager::sponserPageController() const { return lockedGet(mSponserPageController); }

void ZVDataSourceManager::setSponserPageController(std::shared_ptr<ZVViewController> controller) { lockedSet(mSponserPageController, std::move(controller)); }

std::shared_ptr<ZVSectionsViewController> ZVDataSourceManager::sectionViewController() const { return lockedGet(mSectionViewController); }

void ZVDataSourceManager::setSectionViewController(std::shared_ptr<ZVSectionsViewController> controller) { lockedSet(mSectionViewController, std::move(controller)); }

// ---- Cookies -------------------------------------------------------------------------------------
// Cookies often carry sign-in sessions, so the archive "ZLCookie" is kept in the keychain store
// rather than in the user-defaults file.

namespace {
// Serves as the account name in the keychain. Saving, restoring and deleting must use the same
// pair of this key and cookieService(), or they miss each other's archive.
const std::string kCookieArchiveKey = "ZLCookie";
// Falls back to a fixed name so that a process without a bundle identifier still has a service to
// file the archive under.
std::string cookieService() {
    std::string service = platform::Bundle::main().bundleIdentifier();
    return service.empty() ? std::string("zelvo-reader") : service;
}
}  // namespace

// Replaces the saved archive with a JSON array of the cookies now in the store. A failed save is
// only logged.
void ZVDataSourceManager::persistCookie() {
    auto cookies = platform::CookieStore::sharedStore().cookies();
    auto& keychain = platform::Keychain::shared();
    if (cookies.empty()) {
        // An empty store is saved too: cleared cookies must not come back at the next launch.
        keychain.deletePassword(kCookieArchiveKey, cookieService());
        return;
    }
    Json archive = Json::array();
    for (const auto& cookie : cookies) archive.push_back(cookie.toJson());
    if (!keychain.setPassword(platform::toJsonText(archive), kCookieArchiveKey, cookieService()))
        platform::ZVLogLine("[COOKIES] cookies not saved");
}

void ZVDataSourceManager::restoreCookie() {
    auto archive = platform::Keychain::shared().passwordForAccount(kCookieArchiveKey, cookieService());
    // No archive is the normal state after an empty store was persisted, so it is not logged.
    if (!archive || archive->empty()) return;
    auto cookies = platform::parseJson(*archive);
    // Text that does not parse, or is not an array, leaves the cookie store as it was, and the
    // archive is not deleted.
    if (!cookies || !cookies->is_array()) {
        platform::ZVLogLine("[COOKIES] saved cookies unreadable; none restored");
        return;
    }
    // Cookies are added to the store without clearing it first. An entry that cannot be read is
    // skipped and the others are still restored.
    for (const auto& value : *cookies)
        if (auto cookie = platform::HttpCookie::fromJson(value)) platform::CookieStore::sharedStore().setCookie(*cookie);
}

// Runs the deletion on the main thread and returns once it is done, so the captured `this` stays
// valid. The keychain archive is not touched here; persistCookie() deletes it when it next finds
// the store empty.
void ZVDataSourceManager::clearCookies() {
    platform::runOnMainAndWait([this] { removeAllCookiesData(); });
}

void ZVDataSourceManager::removeAllCookiesData() { platform::CookieStore::sharedStore().deleteAllCookies(); }

// A new process's ZVDataSourceManager (tests).
[[maybe_unused]] static const bool kDataSourceManagerResetRegistered = platform::SharedInstances::registerReset(
    "ZVDataSourceManager", platform::ResetStage::Model, &ZVDataSourceManager::resetSharedInstanceForTesting);
