#pragma once
// A category kept for offline reading: every article of the category and of its subcategories
// with the files they name, and the category pictures. This manager finds that set over its
// category download description (`dictionary`), joins the lists of all articles into one list in
// which a shared file stands once, and counts the distinct files; the category download itself
// (the commands of pages) builds on it.
//
// Category download description (`dictionary`):
//   "downloadStatus", "createdAt", "downloadBeginAt"
//   <item_id>        the article entry of each article (ZLArticleDocumentManager.h)
//   "cat_resources"  address -> resource record of a category picture, with "ZLFileCatId" the
//                    downloaded category's id (also for a subcategory's picture) and
//                    "ZLFileArtId" -1; only when there is one
//
// In the joined list a file used by several articles keeps the first record met; its
// "ZLFileMergeInfoKey" lists every [category id, article id] pair using it, its own first, so that
// each sharing article can be updated when the file ends.

#include "documents/ZLArticleDocumentManager.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class ZLCategoryDocumentManager : public ZLDocumentManager {
public:
    using Addresses = ZLArticleDocumentManager::Addresses;
    static inline const std::string kCategoryResourcesKey = "cat_resources";

    // The addresses of each category dictionary under "catKeysToDownload", concatenated (no
    // extension filter).
    std::optional<Addresses> resourceUrlsToDownloadForCategory(const platform::Json& categories) const;
    // The category resources entry of the category and all its subcategories; nothing without an
    // address.
    std::optional<platform::Json> parseResourceURLForCategory(const platform::Json& category);
    // Adds each record to the list unless the list holds its address already, in which case the
    // record's [category, article] pair joins the merge list of the one there.
    static void mergeFromArray(const std::vector<platform::Json*>& records, std::vector<platform::Json*>& list);
    // The category pictures still to download; nothing when there is no resources entry.
    std::optional<std::vector<platform::Json*>> downloadableResourcesForCategoryAttributes();
    void mergedListOfResourcesForCategoryAttributes(std::vector<platform::Json*>& list);
    // The whole list of the download: the articles' files still to download, then the pictures.
    // The records are those of `dictionary` (see ZLArticleDocumentManager::prepareArrayOfDownloadableFiles).
    std::vector<platform::Json*> prepareArrayOfDownloadableFiles();
    // The distinct addresses of all article entries and the resources entry.
    long long totalResourceUrlCount() const;

    // The manager whose article operations the category uses.
    const ZLArticleDocumentManager& articleManager();

private:
    std::shared_ptr<ZLArticleDocumentManager> mArticleManager;
};
