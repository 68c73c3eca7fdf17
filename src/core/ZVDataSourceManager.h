#pragma once
// The content model: the category tree with the articles fetched so far, the bare skeleton, the
// template store and template settings, and the cache-status list, held by one process-wide
// object.
//
// Sources by topic:
//   ZVDataSourceManager.cpp               lookups, merges, storage, run-time state, cookies
//   ZVDataSourceManager+Templates.cpp     template store and template settings
//   ZVDataSourceManager+CacheStatus.cpp   cache-status comparisons and the delta
//
// Threads: screens read on the main thread while downloads merge pages on their own threads.
// Every access holds one recursive lock and every answer is a copy, so no caller keeps a
// reference into a tree that another thread changes. Code that must change the tree in place
// (installing a downloaded category) does so inside modifyDataSource().

#include "core/ZVDataManager.h"
#include "platform/Values.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class ZVCustomWebPage;
class ZVSectionsViewController;
class ZVViewController;
namespace platform {
class WebView;
}

class ZVDataSourceManager : public ZVDataManager {
public:
    using Json = platform::Json;
    using OptText = std::optional<std::string>;

    // ---- Lifecycle --------------------------------------------------------------------------
    static ZVDataSourceManager& sharedInstance();
    // Tests: drops the shared instance so the next sharedInstance() starts fresh.
    static void resetSharedInstanceForTesting();

    ZVDataSourceManager();
    ~ZVDataSourceManager() override;
    ZVDataSourceManager(const ZVDataSourceManager&) = delete;
    ZVDataSourceManager& operator=(const ZVDataSourceManager&) = delete;

    void clearAllDataSource();
    void releaseObjects();

    // Whole values (copies); the setters replace the whole array (non-arrays become empty).
    Json dataSource() const;
    void setDataSource(Json categories);
    // The same, with the JSON text the categories were just stored as (dump() of them). The first
    // page of the whole content takes that text instead of making it again; any change to the
    // categories forgets it.
    void setDataSource(Json categories, std::string storedText);
    // The stored text of the categories as they are now, handed over once; nullopt when it was
    // taken or they changed since.
    std::optional<std::string> takeDataSourceText();
    // About how long the categories' JSON text is: the size they were last stored as or read from
    // (0 when unknown). A page of the whole content sets that much room aside before it writes
    // them in (no text of them is made apart from the page).
    size_t dataSourceTextSize() const { return mDataSourceTextSize.load(); }
    void noteDataSourceTextSize(size_t size) { mDataSourceTextSize.store(size); }
    Json jsonSkeleton() const;
    void setJsonSkeleton(Json skeleton);
    // Runs `change` on the content model under the lock (installing category JSON).
    void modifyDataSource(const std::function<void(Json& categories)>& change);
    // Runs `reader` on the content model under the lock, without a copy. `reader` must not keep
    // a reference past its return.
    void readDataSource(const std::function<void(const Json& categories)>& reader) const;
    // How many categories the content model holds (0 when it holds no array), without a copy.
    size_t categoryCount() const;
    // Whether the content model holds an array (a list of categories, empty or not).
    bool holdsCategoryList() const;

    // ---- Lookups (ids as text; copies; nullopt means none) ----------------------------------
    std::optional<Json> getCategoryJsonWithID(const std::string& categoryId) const;
    std::optional<Json> getCategoryOrSubcategoryJsonWithID(const std::string& categoryId,
                                                           const Json& categories) const;
    std::optional<Json> getCategoryOrSubcategoryJsonWithID(const std::string& categoryId) const;
    std::optional<Json> getCategoryOrSubcategorySkeletonWithID(const std::string& categoryId) const;
    std::optional<Json> getCategoryForID(const std::string& categoryId, const Json& category) const;
    std::optional<Json> getBgCategoryJsonWithRootID(const std::string& rootId, const std::string& categoryId,
                                                    const Json& roots) const;
    std::optional<Json> getSubCategoriesForCatagoryId(const std::string& categoryId) const;
    OptText getRootCat(const Json& roots, const std::string& categoryId) const;
    OptText getFirstCategoryID() const;
    std::vector<std::string> getAllRootCatIds() const;
    // `skeleton` nullopt means the stored skeleton.
    std::optional<Json> skeletonDictionaryForCategoryID(const std::string& categoryId,
                                                        const std::optional<Json>& skeleton = std::nullopt) const;
    std::vector<std::string> allCategoryAndSubCategoryIdsFromSkeletonDictionary(const Json& node) const;
    std::vector<std::string> allCategoryAndSubCategoryIdsForRootCatId(const std::string& categoryId) const;
    Json allCategoryAndSubCategoriesForCatagoryJSON(const Json& category) const;
    std::optional<Json> getArticleItem(const std::string& articleId) const;
    Json getAllArticlesFromCategoryDataSource(const Json& category) const;
    Json getAllArticlesForCategoryID(const std::string& categoryId) const;
    long long getArticlesCountForCategoryid(const OptText& categoryId) const;
    OptText getArticleTemplateNameForArticleId(const std::string& articleId, const std::string& categoryId) const;

    bool isCategoryArticlesPresentForID(const std::string& categoryId) const;
    bool isAnyCategoryOrSubcatsArticlePresentInMainCategoryWithCategoryID(const std::string& categoryId) const;
    bool isArticlesPresentForCategory(const Json& category) const;
    bool isCategoryArticlesPresentForObject(const Json& category) const;

    // ---- Merges and storage -----------------------------------------------------------------
    // Appends a fetched page to a category's list; items whose "item_id" the list already holds
    // are skipped. Answers whether anything was appended.
    bool updateDataSourceForCategoryID(const std::string& categoryId, const Json& items);
    // Puts the local copy `localURL` of the picture `remoteURL` where the locator says, on the
    // live item under the lock (ZVDataSourceManager+Images.cpp). A field now holding another
    // value, or an item no longer there, is left alone. Answers whether something changed.
    bool pointAtLocalImage(const struct ZVImageLocator& locator, const std::string& remoteURL, const std::string& localURL);
    // Writes the whole model as the stored content JSON. Answers whether it was written.
    bool saveJsonData();
    // Replaces one category's list inside the stored content JSON (not in memory).
    bool saveJsonData(const Json& items, const std::string& categoryId, const std::string& rootCategoryId);
    // Writes one file per category whose list is an array, named by its (decimal) id.
    void catStoreUpdate(const Json& categories);
    // One category's file in `folder` (the cache's JSON data folder, made by the caller once),
    // when it is one to write, with `text` (its JSON text) as its content. Files of different
    // categories may be written side by side.
    void storeCategoryFile(const Json& category, const std::string& text, const std::string& folder);
    void checkDownloadedCat();

    // ---- Run-time state for the screens -----------------------------------------------------
    bool isAppReloading() const;
    void setIsAppReloading(bool reloading);
    void incrementClickCount();
    void resetClickCount();
    int32_t getClickCount() const;

    std::shared_ptr<ZVCustomWebPage> toolBarWebPageView() const;
    void setToolBarWebPageView(std::shared_ptr<ZVCustomWebPage> page);
    std::shared_ptr<ZVCustomWebPage> bottomToolBarView() const;
    void setBottomToolBarView(std::shared_ptr<ZVCustomWebPage> page);
    std::shared_ptr<ZVCustomWebPage> getToolBarPage() const;
    std::shared_ptr<ZVCustomWebPage> getBottomToolBarPage() const;
    std::shared_ptr<platform::WebView> settigsWebView() const;
    std::shared_ptr<ZVViewController> sponserPageController() const;
    void setSponserPageController(std::shared_ptr<ZVViewController> controller);
    std::shared_ptr<ZVSectionsViewController> sectionViewController() const;
    void setSectionViewController(std::shared_ptr<ZVSectionsViewController> controller);

    // Cookies kept across runs in user defaults "ZLCookie".
    void persistCookie();
    void restoreCookie();
    void clearCookies();
    void removeAllCookiesData();

    // ---- Template store (ZVDataSourceManager+Templates.cpp) ---------------------------------
    void setTemplateDictionaryValue(const Json& value, const std::string& key);
    void setTemplateToDataSource(const std::string& text, int type, const OptText& templateName);
    // Single templates (kinds 5 and 6) are handed to this loader, which the application delegate
    // sets (it owns their reading and the sections settings).
    void setSingleTemplateLoader(std::function<void(int type)> loader);
    void reloadTemplateDataSourceFromDisk();
    OptText getTemplateContentOfType(int type, const OptText& templateName) const;
    OptText getArticleTemplateContentForName(const OptText& templateName) const;
    OptText getCategoryTemplateContentForName(const OptText& templateName) const;
    std::optional<std::vector<std::string>> getTemplateNamesForType(int type) const;
    OptText getDefaultArticleTemplateName() const;
    OptText getDefaultCategoryTemplateName() const;

    void setCategoryTemplateAttribute(const std::optional<Json>& settings, const OptText& templateName);
    void setArticleTemplateAttribute(const std::optional<Json>& settings, const OptText& templateName);
    void setArticlePageTemplateAttribute(const std::optional<Json>& settings, const OptText& templateName);
    void setFavoritesTemplateAttribute(const std::optional<Json>& settings);
    void setSearchTemplateAttribute(const std::optional<Json>& settings);
    void setSettings(const std::optional<Json>& list, int type);
    void setToolbarTemplateAttribute(const std::optional<Json>& settings, const std::string& templateName);
    void setSectionsTemplateAttribute(const std::optional<Json>& settings);
    std::optional<Json> getTemplateArrtibutesOfType(int type) const;
    std::optional<Json> getArticlesTemplateArrtibutes() const;
    std::optional<Json> getFavoritesTemplateArrtibutes() const;
    std::optional<Json> getTemplateSettingForType(int type) const;
    std::optional<Json> getTemplateArrtibutesForType(int type, const OptText& templateName) const;
    // YES when the template's settings say "paging" "true".
    bool isPagingEnabledForTemplate(const OptText& templateName, int type) const;
    std::optional<Json> getTemplateSettingsForType(int type, const OptText& templateName) const;
    std::optional<Json> getCategoryTemplateAttributeForName(const OptText& templateName) const;
    std::optional<Json> getDefaultCategoryTemplateAttribute() const;
    std::optional<Json> getRandomArticlesAttributes() const;
    bool isPagingEnabledForFavorites() const;

    Json templateDictionary() const;
    void setTemplateDictionary(Json dictionary);
    std::optional<Json> templateSettings() const;
    void setTemplateSettings(std::optional<Json> settings);
    std::optional<Json> toolBarTemplateSettings() const;
    void setToolBarTemplateSettings(std::optional<Json> settings);
    std::optional<Json> sectionsTemplateSettings() const;
    void setSectionsTemplateSettings(std::optional<Json> settings);
    Json urlMapping() const;
    void setUrlMapping(Json mapping);

    // ---- Cache status (ZVDataSourceManager+CacheStatus.cpp) ---------------------------------
    static std::optional<Json> getJsonSkeletonTimeStampFromStatusArray(const std::optional<Json>& entries);
    static std::optional<Json> getTemplatesTimeStampFromStatusArray(const std::optional<Json>& entries);
    static std::optional<Json> getAdsTimeStampFromStatusArray(const std::optional<Json>& entries);
    static std::optional<Json> getForceDesignTimeStampFromStatusArray(const std::optional<Json>& entries);
    static std::optional<Json> getTimeStampForCatId(const std::string& categoryId, const std::optional<Json>& entries);

    bool isJsonSkeletonUpdated() const;
    bool isTemplatesDataUpdated() const;
    bool isAdUpdated() const;
    bool isForceDesignUpdated() const;
    bool isForceDesignEnabled() const;
    std::vector<std::string> getAllUpdatedCategory() const;
    bool isAnyCategoryUpdated() const;
    bool isCategoryUpdated(const std::string& categoryId) const;
    Json getUpdateStatusForAllCategories() const;

    static bool istab5Updated(const Json& status);
    Json calcCacheStatusDelta() const;
    void persistCacheStatusDelta() const;
    OptText getCacheStatusDelta() const;

    // Mark the template / forced-design change as taken over. Answer whether the stored previous
    // status was rewritten (nothing is written when it cannot be read).
    bool resetDesignUpdateTimeStamp();
    bool resetForceDesignTimeStamp();
    // The design a user installs is claimed (the tab "0" stamp of the previous status, and
    // "forceDesignPending" off) once the step that installs it commits its data, never before: an
    // install that never gets so far (a failed answer, a run ended, the step called off) leaves the
    // design unclaimed and on offer. Answers true.
    bool claimInstalledDesign();
    // The one place where a forced design change the cache status announces becomes a design
    // that waits for the user: when the current status's tab "0" stamp differs from the previous
    // one, "forceDesignPending" is set (and stays set until the design is installed). Run once a
    // new status is stored, whoever asked for it (the launch, a return to the foreground, a page's
    // refresh): the next status rotates the announcement away. Answers whether one was announced.
    bool noteForcedDesignAnnouncement();
    // The design a status announces counts as taken only once it is stored. While its download
    // runs, the stored latest status keeps the previous design stamp (hold back), so a launch that
    // loses the design (a failed or malformed answer, a stop half-way) still finds it updated next
    // time; once the design is stored its stamp goes in (commit). Hold back writes nothing when no
    // design update is announced. Both answer whether the stored status was rewritten.
    bool holdBackDesignTimeStamp();
    bool commitDesignTimeStamp();
    // A design stored without its common bundle whole is not taken: its stamp is put back to the
    // previous one (an empty one when there is none to tell it from the current), so the next
    // launch asks for the design, and the bundle, again.
    bool withholdDesignTimeStamp();
    // The same for the content's stamp (tab 3) while the categories kept for offline reading are
    // topped up after it: held back, the next launch asks for the content (and so the top-up)
    // again; committed once every top-up brought its category. Each of these is a step of its own
    // unless a launch or refresh has its stamps staged, which it then joins.
    bool holdBackContentTimeStamp();
    bool commitContentTimeStamp();

    // Cache-status stamps as dates: "yyyy-MM-dd HH:mm:ss" on the 24-hour clock, in GMT both ways
    // (an afternoon stamp reads; a 12-hour pattern would refuse it). nullopt for a text that does
    // not read: callers that compare dates skip such stamps.
    static constexpr const char* kCacheStatusTimeStampPattern = "yyyy-MM-dd HH:mm:ss";
    static std::optional<double> dateFromTimeStamp(const std::string& text);
    static std::string timeStampFromDate(double secondsSince1970);

    Json cacheStatus() const;
    void setCacheStatus(Json entries);
    long long numberOfCategoryUpdated() const;
    void setNumberOfCategoryUpdated(long long count);

    // ---- Backup pages (filled by the backup-page calls of ZVDataSourceManager+BackupPages) ------
    std::map<std::string, std::shared_ptr<ZVCustomWebPage>> mArticleBackUPDict;
    std::map<std::string, std::map<std::string, std::shared_ptr<ZVCustomWebPage>>> mBackUPPageDict;

private:
    template <class T>
    T lockedGet(const T& field) const {
        std::lock_guard<std::recursive_mutex> lock(mLock);
        return field;
    }
    template <class T>
    void lockedSet(T& field, T value) {
        std::lock_guard<std::recursive_mutex> lock(mLock);
        field = std::move(value);
    }
    std::optional<Json> settingsListLocked(int type) const;
    void appendSettingsLocked(const std::string& kindKey, const std::string& name, const Json& settings);
    bool takeOverTimeStamp(const std::string& tab);
    // Sets (or, for no stamp, removes) the stamp of `tab` in the stored status file `fileName`,
    // through the commit point: staged with the step under way, or (`stepOfItsOwn`) committed at
    // once when no step is under way.
    bool writeStampIntoStoredStatus(const std::string& fileName, const std::string& tab, const std::optional<Json>& stamp,
                                    bool stepOfItsOwn);
    std::shared_ptr<const Json> previousStatus() const;

    mutable std::recursive_mutex mLock;
    bool mIsAppReloading = false;
    int32_t mHrefClickCount = 0;
    Json mDataSource = Json::array();
    std::optional<std::string> mDataSourceText;  // see setDataSource(Json, std::string)
    std::atomic<size_t> mDataSourceTextSize{0};  // see dataSourceTextSize()
    Json mJsonSkeleton = Json::array();
    Json mTemplateDictionary = Json::object();
    std::optional<Json> mTemplateSettings;
    std::optional<Json> mToolBarTemplateSettings;
    std::optional<Json> mSectionsTemplateSettings;
    Json mCacheStatus = Json::array();
    std::shared_ptr<ZVCustomWebPage> mToolBarWebPageView;
    std::shared_ptr<ZVCustomWebPage> mBottomToolBarView;
    std::shared_ptr<ZVSectionsViewController> mSectionViewController;
    std::shared_ptr<platform::WebView> mSettigsWebView;
    Json mUrlMapping = Json::array();
    std::shared_ptr<ZVViewController> mSponserPageController;
    long long mNumberOfCategoryUpdated = 0;
    std::function<void(int)> mSingleTemplateLoader;
};
