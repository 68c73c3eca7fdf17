// The content model's side of image preloading: a picture that reached the disk is shown from
// there by pointing its field at the local file.

#include "core/ZVDataSourceManager.h"

#include "core/ZVContentTree.h"
#include "core/ZVImageLocator.h"

using platform::Json;
using namespace zvtree;

namespace {

// Replaces the URL inside HTML text, or the field's value when it is that URL.
bool rewriteField(Json& holder, const ZVImageLocator& locator, const std::string& remote, const std::string& local) {
    if (!holder.is_object()) return false;
    auto found = holder.find(locator.field);
    if (found == holder.end() || !found->is_string()) return false;
    std::string text = found->get<std::string>();
    if (!locator.inText) {
        if (text != remote) return false;
        *found = local;
        return true;
    }
    bool changed = false;
    for (size_t at = text.find(remote); at != std::string::npos; at = text.find(remote, at + local.size())) {
        text.replace(at, remote.size(), local);
        changed = true;
    }
    if (changed) *found = text;
    return changed;
}

}  // namespace

bool ZVDataSourceManager::pointAtLocalImage(const ZVImageLocator& locator, const std::string& remoteURL,
                                            const std::string& localURL) {
    if (!locator.isSet() || remoteURL.empty() || remoteURL == localURL) return false;
    std::lock_guard<std::recursive_mutex> lock(mLock);
    // Whatever this rewrites, the stored text no longer matches the categories.
    mDataSourceText.reset();
    Json* category = findDepthFirst(mDataSource, locator.categoryId);
    if (locator.kind == ZVImageLocator::Kind::Category) {
        bool changed = category && rewriteField(*category, locator, remoteURL, localURL);
        if (locator.alsoSkeleton)
            if (Json* twin = findDepthFirst(mJsonSkeleton, locator.categoryId))
                changed = rewriteField(*twin, locator, remoteURL, localURL) || changed;
        return changed;
    }
    Json* list = category ? ownList(*category) : nullptr;
    if (!list || !list->is_array()) return false;
    bool changed = false;
    for (Json& item : *list) {
        if (!item.is_object() || itemIdText(item) != locator.itemId) continue;
        if (locator.imageListIndex < 0) {
            changed = rewriteField(item, locator, remoteURL, localURL) || changed;
            continue;
        }
        Json* details = platform::objectForKey(item, locator.imageListField);
        if (!details || !details->is_array() || locator.imageListIndex >= static_cast<int>(details->size())) continue;
        changed = rewriteField((*details)[locator.imageListIndex], locator, remoteURL, localURL) || changed;
    }
    return changed;
}
