#pragma once
// Makes the pictures of chosen categories available offline before the user opens them: category
// pictures, article pictures, pictures inside article texts and image lists, and pictures of the
// extra fields the app settings name. A picture already on disk is shown from there at once (its
// field points at the local file); any other is downloaded through the network facade, which
// stores it and points the field at it when it arrives.
//
// Which categories: the app setting "preloadImages" ("all", "skeleton" or category ids), plus the
// categories the user downloaded ("CatDownloaded"). Each listed category id is taken with all its
// descendants. Runs on the main thread; the content model hands out copies, so every rewrite
// goes through a locator of the live item.

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/ZVImageLocator.h"
#include "platform/Values.h"

class ZLImageManager {
public:
    static ZLImageManager& sharedManager();
    static void resetSharedManagerForTesting();

    // The background run after the home page: nothing while offline.
    void downloadImagesInTheBackground();
    // The background run has queued all it preloads, or decided there is nothing to preload.
    static bool backgroundRunQueued();
    // The ids the background run preloads, joined by ","; nothing when there are none.
    static std::optional<std::string> backgroundRunList();
    // One run: "all", "skeleton" or category ids, separated by ",".
    void downloadALLImageOfCatId(const std::string& ids);
    void downloadAllSekeletonImages();

    void downloadCategoryJSONImageForCatId(const std::string& categoryId);
    void downloadCategoryCustomAttrImageForCatId(const std::string& categoryId);
    void downloadArticlesJSONImageForCatId(const std::string& categoryId);
    void downloadArticleCustomAttrImageForCatId(const std::string& categoryId);

    // The picture URLs of a category and its descendants; nothing when it is not in the model.
    std::optional<std::set<std::string>> imagesInCategory(const std::string& categoryId) const;
    // Deletes the local files of every picture of a category.
    void removeAllImagesForCategory(const std::string& categoryId);
    // YES when the URL was queued already in this run; otherwise marks it.
    bool isImagePresentInDownloadQueue(const std::string& url);

private:
    // Shows the local copy of one picture, or queues its download.
    void handleImage(const platform::Json* url, int imageType, ZVImageLocator locator);
    void downloadItemAndImageDescriptionForObjectPreRenderly(const platform::Json& article, const ZVImageLocator& item);
    void downloadImageFromRichText(const std::vector<std::string>& urls, const ZVImageLocator& locator);
    void downloadImageFromImageList(const platform::Json& list, const ZVImageLocator& item, const std::string& listField);
    void downloadImagesForExtraFieldsMentionedInAppSettings(const platform::Json& article, const ZVImageLocator& item);
    void categoryImage(const platform::Json& category, bool alsoSubcats);

    std::set<std::string> imageUrlDict_;
};
