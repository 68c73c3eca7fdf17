/*
 * Walks the content model category by category, finds the picture URLs in its fields, and for each
 * one either points the model's field at the cached file or has the data source facade download
 * it. A background run joins the wanted ids into one comma-separated text, moves to the main loop
 * and passes it to the run method. That method forgets the URLs requested by the previous run,
 * takes the root categories' pictures first, then performs four steps for each id. The steps
 * describe each place in the model with a locator and meet in handleImage. Listing and removing
 * read the same kinds of fields in order to delete files. A mutex guards the creation and reset of
 * the shared manager, but not the set of requested URLs, so runs must stay on one thread.
 */
#include "networking/ZLImageManager.h"

#include <atomic>
#include <memory>
#include <mutex>

#include "core/ZVAppSettingsManager.h"
#include "core/ZVCache.h"
#include "core/ZVDataSourceManager.h"
#include "core/ZVUtilities.h"
#include "networking/ZVDataSource.h"
#include "networking/ZVImageDownloader.h"
#include "networking/ZVShellSeam.h"
#include "platform/Log.h"
#include "platform/FileUtil.h"
#include "platform/MainLoop.h"
#include "platform/Url.h"
#include "platform/SharedInstances.h"
#include "platform/UserDefaults.h"

using platform::Json;

namespace {

// A function-local static is built on first use, so the slot is ready even when another file's
// static initializer asks for the manager.
std::unique_ptr<ZLImageManager>& slot() {
    static std::unique_ptr<ZLImageManager> instance;
    return instance;
}

std::mutex& slotMutex() {
    static std::mutex mutex;
    return mutex;
}

// Ids arrive as text or as whole numbers, so "12" and 12 both give "12". Anything else, such as
// null, a fraction or an object, gives an empty text, which callers building id lists leave out.
std::string idOf(const Json& value) {
    if (value.is_string()) return value.get<std::string>();
    if (value.is_number_integer()) return std::to_string(value.get<long long>());
    return {};
}

// Kept outside the manager, so dropping the shared instance does not clear it; it has its own
// reset below. It is atomic because it can be read without the lock or the main thread.
std::atomic<bool> backgroundQueued{false};

[[maybe_unused]] const bool kQueuedResetRegistered = platform::SharedInstances::registerReset(
    "ZLImageManager background run", platform::ResetStage::Model, [] { backgroundQueued.store(false); });

// Keeps empty parts: "a,,b" gives "a", "", "b", and an empty text gives one empty part. The result
// therefore has at least one entry, and callers must skip the empty ones.
std::vector<std::string> split(const std::string& text) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        const size_t comma = text.find(',', start);
        parts.push_back(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return parts;
}

// A missing field, a value that is not text and an empty text all give an empty list, so callers
// can loop over the result without checking.
std::vector<std::string> httpImagesOf(const Json& dict, const std::string& field) {
    const Json* text = platform::objectForKey(dict, field);
    if (!text || !text->is_string() || text->get_ref<const std::string&>().empty()) return {};
    return ZVUtilities::getHttpURLsForString(text->get<std::string>()).value_or(std::vector<std::string>());
}

std::vector<std::string> textList(const Json* list) {
    std::vector<std::string> names;
    if (list && list->is_array())
        for (const Json& entry : *list)
            if (entry.is_string()) names.push_back(entry.get<std::string>());
    return names;
}

// The "imageDownload" setting: its {"type", "property"} entries.
std::vector<std::pair<std::string, std::string>> extraImageFields() {
    // Entries without a property, or with a type other than "richText" and "list", are dropped
    // here, so callers may treat whatever is not "richText" as a list.
    std::vector<std::pair<std::string, std::string>> fields;
    const Json list = ZVAppSettingsManager::sharedInstance().imageDownloadList();
    if (!list.is_array()) return fields;
    for (const Json& entry : list) {
        if (!entry.is_object()) continue;
        const std::string type = platform::textForKey(entry, "type");
        const std::string property = platform::textForKey(entry, "property");
        if (!property.empty() && (type == "richText" || type == "list")) fields.emplace_back(type, property);
    }
    return fields;
}

}  // namespace

// The lock covers only the creation. The returned reference ends with the next reset, so it should
// be fetched again rather than stored.
ZLImageManager& ZLImageManager::sharedManager() {
    std::lock_guard<std::mutex> lock(slotMutex());
    if (!slot()) slot() = std::make_unique<ZLImageManager>();
    return *slot();
}

void ZLImageManager::resetSharedManagerForTesting() {
    std::lock_guard<std::mutex> lock(slotMutex());
    slot().reset();
}

// ---- Runs ----------------------------------------------------------------------------------------

std::optional<std::string> ZLImageManager::backgroundRunList() {
    // The setting must be an array: a bare text such as "all" is logged and ignored, while a
    // missing setting is passed over silently.
    const Json setting = ZVAppSettingsManager::sharedInstance().getObjectForKey("preloadImages");
    std::vector<std::string> ids;
    if (setting.is_array()) {
        for (const Json& entry : setting)
            if (const std::string id = idOf(entry); !id.empty()) ids.push_back(id);
    } else if (!setting.is_null()) {
        ZVLog("[PRECACHE_STATE] the app setting preloadImages is no list; only downloaded categories are preloaded");
    }
    // Downloaded categories are appended unless the first listed id is "all". With the setting
    // [12, "7"] and downloaded ["9"], the result is "12,7,9". Duplicates are kept; they cost
    // another walk, but the marks of requested URLs stop a second download.
    const auto downloaded = platform::UserDefaults::standardUserDefaults().objectForKey("CatDownloaded");
    if (downloaded && downloaded->is_array() && (ids.empty() || ids.front() != "all"))
        for (const Json& entry : *downloaded)
            if (const std::string id = idOf(entry); !id.empty()) ids.push_back(id);
    if (ids.empty()) return std::nullopt;
    std::string joined;
    for (const auto& id : ids) joined += (joined.empty() ? "" : ",") + id;
    return joined;
}

bool ZLImageManager::backgroundRunQueued() { return backgroundQueued.load(); }

void ZLImageManager::downloadImagesInTheBackground() {
    if (!ZVShellSeam::isInternetAvailable()) {
        ZVLog("No Internet. Not initiating background image caching");
        backgroundQueued = true;
        return;
    }
    // The list is built on the calling thread, before the hop to the main loop, so later changes
    // of the settings do not affect this run.
    const auto list = backgroundRunList();
    if (!list) {
        backgroundQueued = true;
        return;
    }
    // The closure owns a copy of the ids, since the local list ends with this method. The flag is
    // set only after the run has returned: by then the pictures are requested, though not
    // necessarily downloaded.
    platform::runOnMain([ids = *list] {
        ZLImageManager::sharedManager().downloadALLImageOfCatId(ids);
        backgroundQueued = true;
    });
}

void ZLImageManager::downloadALLImageOfCatId(const std::string& text) {
    ZVImageDownloader::setIsServerReachable(true);
    // Marks last for one run. Without this, a picture requested earlier whose file never arrived
    // would be skipped by every later run.
    imageUrlDict_.clear();
    auto& model = ZVDataSourceManager::sharedInstance();
    const std::vector<std::string> roots = model.getAllRootCatIds();
    // The root categories' pictures are requested before those of the listed ids, whatever the
    // text says.
    downloadAllSekeletonImages();

    std::vector<std::string> listed = split(text);
    std::vector<std::string> ids;
    // The keyword counts only in first place. "all,5" becomes 5 followed by the root ids, and
    // "skeleton,5" becomes just 5. Ids after a keyword are taken as they stand, without their
    // descendants.
    if (!listed.empty() && (listed.front() == "skeleton" || listed.front() == "all")) {
        const std::string first = listed.front();
        listed.erase(listed.begin());
        ids = listed;
        if (first == "all") ids.insert(ids.end(), roots.begin(), roots.end());
        else downloadAllSekeletonImages();
    } else {
        // Each listed category with all its descendants.
        for (const auto& id : listed) {
            if (id.empty()) continue;
            // An id for which the model gives no family is still tried on its own; the steps below
            // do nothing for a category the model cannot find.
            auto family = model.allCategoryAndSubCategoryIdsForRootCatId(id);
            if (family.empty()) family.push_back(id);
            ids.insert(ids.end(), family.begin(), family.end());
        }
    }
    for (const auto& id : ids) {
        if (id.empty()) continue;
        downloadCategoryJSONImageForCatId(id);
        downloadCategoryCustomAttrImageForCatId(id);
        downloadArticlesJSONImageForCatId(id);
        downloadArticleCustomAttrImageForCatId(id);
    }

    // This must follow the loop, because the count is read once the steps have handed over their
    // pictures. With nothing to wait for, the preload is marked finished at once; otherwise the
    // progress count is set.
    auto& facade = ZVDataSource::sharedInstance();
    if (facade.getPreloadedImageCount() <= 0) facade.setPreloadFinished(true);
    else facade.setProgressCount();
    facade.updateDownloadingStatus();
}

void ZLImageManager::downloadAllSekeletonImages() {
    for (const auto& id : ZVDataSourceManager::sharedInstance().getAllRootCatIds()) {
        downloadCategoryJSONImageForCatId(id);
        downloadCategoryCustomAttrImageForCatId(id);
    }
}

// ---- Steps ---------------------------------------------------------------------------------------

void ZLImageManager::handleImage(const Json* url, int imageType, ZVImageLocator locator) {
    if (!url || !url->is_string()) return;
    const std::string text = url->get<std::string>();
    if (text.empty() || text.find("file://") != std::string::npos) return;
    auto& cache = ZVCache::sharedCache();
    auto& facade = ZVDataSource::sharedInstance();
    // The cache is asked before the URL is marked, so a picture on disk updates every field that
    // uses it, however often it occurs in the run.
    if (cache.hasSplashImageForPath(text, imageType)) {
        if (const auto local = cache.getSplashImageKey(text, imageType))
            facade.updateModelObject(locator, text, *local, locator.field);
        return;
    }
    if (isImagePresentInDownloadQueue(text)) return;
    facade.getImageWithURL(text, imageType, locator, true, locator.field);
}

// Goes one level down at most: the call for each subcategory passes false, which ends the
// recursion. Deeper levels are reached when their own ids are in the run.
void ZLImageManager::categoryImage(const Json& category, bool alsoSubcats) {
    ZVImageLocator locator;
    locator.kind = ZVImageLocator::Kind::Category;
    locator.categoryId = platform::textForKey(category, "cid");
    locator.field = "category_image_url";
    locator.alsoSkeleton = true;
    handleImage(platform::objectForKey(category, "category_image_url"), ZVCacheImageSplash, locator);
    if (!alsoSubcats) return;
    if (const Json* subcats = platform::arrayForKey(category, "subcats"))
        for (const Json& sub : *subcats)
            if (sub.is_object()) categoryImage(sub, false);
}

void ZLImageManager::downloadCategoryJSONImageForCatId(const std::string& categoryId) {
    if (auto category = ZVDataSourceManager::sharedInstance().getCategoryOrSubcategoryJsonWithID(categoryId))
        categoryImage(*category, true);
}

void ZLImageManager::downloadCategoryCustomAttrImageForCatId(const std::string& categoryId) {
    const auto category = ZVDataSourceManager::sharedInstance().getCategoryOrSubcategoryJsonWithID(categoryId);
    if (!category) return;
    // "cattr" lists names of other fields of the same object, and those fields hold the URLs. With
    // "cattr": ["banner"], the picture is read from the category's "banner".
    for (const auto& field : textList(platform::objectForKey(*category, "cattr"))) {
        ZVImageLocator locator;
        locator.kind = ZVImageLocator::Kind::Category;
        locator.categoryId = categoryId;
        locator.field = field;
        locator.alsoSkeleton = true;
        handleImage(platform::objectForKey(*category, field), ZVCacheImageSplash, locator);
    }
}

void ZLImageManager::downloadArticlesJSONImageForCatId(const std::string& categoryId) {
    const Json articles = ZVDataSourceManager::sharedInstance().getAllArticlesForCategoryID(categoryId);
    for (const Json& article : articles) {
        if (!article.is_object()) continue;
        // The base locator carries only the ids. Each picture works on a copy, so the field set
        // for one does not leak into the next.
        ZVImageLocator item;
        item.kind = ZVImageLocator::Kind::Article;
        item.categoryId = categoryId;
        item.itemId = idOf(article.value("item_id", Json()));
        ZVImageLocator picture = item;
        picture.field = "image_url";
        handleImage(platform::objectForKey(article, "image_url"), ZVCacheImageURLCache, picture);
        downloadItemAndImageDescriptionForObjectPreRenderly(article, item);
    }
}

// Here "cattr" is read from each article, not from the category, so two articles of one category
// may name different fields. Names whose value is not text are dropped in handleImage.
void ZLImageManager::downloadArticleCustomAttrImageForCatId(const std::string& categoryId) {
    const Json articles = ZVDataSourceManager::sharedInstance().getAllArticlesForCategoryID(categoryId);
    for (const Json& article : articles) {
        if (!article.is_object()) continue;
        for (const auto& field : textList(platform::objectForKey(article, "cattr"))) {
            ZVImageLocator locator;
            locator.kind = ZVImageLocator::Kind::Article;
            locator.categoryId = categoryId;
            locator.itemId = idOf(article.value("item_id", Json()));
            locator.field = field;
            handleImage(platform::objectForKey(article, field), ZVCacheImageURLCache, locator);
        }
    }
}

// Gathers an article's remaining pictures from three places: the description text, the "img_det"
// list and the fields named by the settings. The item locator must already hold the category and
// item ids.
void ZLImageManager::downloadItemAndImageDescriptionForObjectPreRenderly(const Json& article, const ZVImageLocator& item) {
    ZVImageLocator description = item;
    description.field = "item_description";
    // Marks the URL as one of possibly several inside a longer text, unlike a field that holds
    // nothing but the URL.
    description.inText = true;
    downloadImageFromRichText(httpImagesOf(article, "item_description"), description);
    if (const Json* details = platform::arrayForKey(article, "img_det")) downloadImageFromImageList(*details, item, "img_det");
    downloadImagesForExtraFieldsMentionedInAppSettings(article, item);
}

void ZLImageManager::downloadImageFromRichText(const std::vector<std::string>& urls, const ZVImageLocator& locator) {
    for (const auto& url : urls) {
        // handleImage takes a pointer to a JSON value, so the text is wrapped in one that lives
        // just for the call.
        const Json text = url;
        handleImage(&text, ZVCacheImageURLCache, locator);
    }
}

void ZLImageManager::downloadImageFromImageList(const Json& list, const ZVImageLocator& item, const std::string& listField) {
    if (!list.is_array()) return;
    for (size_t index = 0; index < list.size(); ++index) {
        const Json& entry = list[index];
        if (!entry.is_object()) continue;
        ZVImageLocator locator = item;
        // The index counts skipped entries too, so it matches the position in the live list: in
        // [null, {"link": "u"}] the picture has index 1.
        locator.imageListIndex = static_cast<int>(index);
        locator.imageListField = listField;
        locator.field = "desc";
        locator.inText = true;
        downloadImageFromRichText(httpImagesOf(entry, "desc"), locator);
        // Reusing the locator is fine because handleImage takes it by value. The in-text mark must
        // be cleared, since "link" is the whole URL.
        locator.field = "link";
        locator.inText = false;
        handleImage(platform::objectForKey(entry, "link"), ZVCacheImageURLCache, locator);
    }
}

void ZLImageManager::downloadImagesForExtraFieldsMentionedInAppSettings(const Json& article, const ZVImageLocator& item) {
    // A "list" property must have the shape of "img_det": objects with "desc" and "link".
    for (const auto& [type, property] : extraImageFields()) {
        if (type == "richText") {
            // The local copies go into the field the pictures came from.
            ZVImageLocator locator = item;
            locator.field = property;
            locator.inText = true;
            downloadImageFromRichText(httpImagesOf(article, property), locator);
        } else if (const Json* list = platform::arrayForKey(article, property)) {
            downloadImageFromImageList(*list, item, property);
        }
    }
}

// Asking also marks: the first call for a URL answers false, and later ones answer true until the
// next run clears the set. Call it only when a request will follow.
bool ZLImageManager::isImagePresentInDownloadQueue(const std::string& url) { return !imageUrlDict_.insert(url).second; }

// ---- Listing and removing -----------------------------------------------------------------------

std::optional<std::set<std::string>> ZLImageManager::imagesInCategory(const std::string& categoryId) const {
    // An unknown category answers nothing, while a known one without pictures answers an empty
    // set.
    const auto category = ZVDataSourceManager::sharedInstance().getCategoryOrSubcategoryJsonWithID(categoryId);
    if (!category) return std::nullopt;
    std::set<std::string> images;
    // Single fields may hold any text, so they are checked to be image URLs. URLs extracted from
    // rich text are added without this check.
    const auto addValid = [&](const Json* value) {
        if (value && value->is_string() && ZVUtilities::isValidImageURL(value->get<std::string>()))
            images.insert(value->get<std::string>());
    };
    const auto addAll = [&](const std::vector<std::string>& urls) { images.insert(urls.begin(), urls.end()); };
    addValid(platform::objectForKey(*category, "category_image_url"));
    for (const auto& field : textList(platform::objectForKey(*category, "cattr"))) addValid(platform::objectForKey(*category, field));
    const auto fromList = [&](const Json* list) {
        if (!list || !list->is_array()) return;
        for (const Json& entry : *list) {
            if (!entry.is_object()) continue;
            addValid(platform::objectForKey(entry, "link"));
            addAll(httpImagesOf(entry, "desc"));
        }
    };
    for (const Json& article : ZVDataSourceManager::sharedInstance().getAllArticlesForCategoryID(categoryId)) {
        if (!article.is_object()) continue;
        addValid(platform::objectForKey(article, "image_url"));
        // Listed here although the download steps do not request this field, so that a file stored
        // under the original URL is found too.
        addValid(platform::objectForKey(article, "original_image_url"));
        for (const auto& field : textList(platform::objectForKey(article, "cattr"))) addValid(platform::objectForKey(article, field));
        fromList(platform::objectForKey(article, "img_det"));
        addAll(httpImagesOf(article, "item_description"));
        for (const auto& [type, property] : extraImageFields()) {
            if (type == "richText") addAll(httpImagesOf(article, property));
            else fromList(platform::objectForKey(article, property));
        }
    }
    // Unlike categoryImage, this recursion goes through all levels below. A subcategory the model
    // cannot find adds nothing and does not end the walk.
    if (const Json* subcats = platform::arrayForKey(*category, "subcats"))
        for (const Json& sub : *subcats)
            if (auto below = imagesInCategory(platform::textForKey(sub, "cid"))) images.insert(below->begin(), below->end());
    return images;
}

void ZLImageManager::removeAllImagesForCategory(const std::string& categoryId) {
    // The URLs are read from the model, so the category must still be there when its files are
    // removed; otherwise nothing is deleted.
    const auto images = imagesInCategory(categoryId);
    if (!images) return;
    auto& cache = ZVCache::sharedCache();
    for (const auto& url : *images) {
        const std::string normalized = platform::Url(url).absoluteString();
        // The URL alone does not tell under which type it was stored: the steps above use the
        // splash type for category pictures and the URL cache type for article pictures. The
        // search ends at the first type that has the file.
        for (int type : {ZVCacheImageURLCache, ZVCacheImageSplash, ZVCacheImageAd}) {
            if (!cache.hasSplashImageForPath(normalized, type)) continue;
            if (const auto path = cache.getLocalPathOfImage(normalized, type)) platform::removePath(*path);
            break;
        }
    }
}

// The registration runs as a static initializer. The constant exists only to trigger it and is
// never read, hence the attribute.
[[maybe_unused]] static const bool kImageManagerResetRegistered = platform::SharedInstances::registerReset(
    "ZLImageManager", platform::ResetStage::Model, &ZLImageManager::resetSharedManagerForTesting);
