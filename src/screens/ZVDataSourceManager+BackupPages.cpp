/*
 * Keeps ready-made article pages in the manager's dictionary, filed first by the template text of
 * their type and then by template name. Preparing a type makes one page for each of its template
 * names that has none yet, stores it and then starts its load, so a second call leaves existing
 * pages alone. Lookups, removal and the presence check work on that same dictionary. The article
 * backups are a separate dictionary on the manager, keyed by template name.
 */
#include "core/ZVDataSourceManager+BackupPages.h"

#include "core/ZVConstants.h"
#include "core/ZVUtilities.h"
#include "platform/NotificationCenter.h"
#include "screens/ZVNewsArticleView.h"

namespace {

bool hasBackupPages(int type) { return type == 1 || type == 2 || type == 3; }

std::string kindKey(int type) { return ZVUtilities::getTemplateStringForType(type).value_or(std::string()); }

// Types outside 1 to 3 answer nil before the dictionary is looked at, whatever is stored under
// their key. The cast also answers nil for an entry of another class, so such an entry counts as
// not present.
std::shared_ptr<ZVNewsArticleView> storedPage(const ZVDataSourceManager& manager, int type, const std::string& name) {
    if (!hasBackupPages(type)) return nullptr;
    auto kind = manager.mBackUPPageDict.find(kindKey(type));
    if (kind == manager.mBackUPPageDict.end()) return nullptr;
    auto page = kind->second.find(name);
    if (page == kind->second.end()) return nullptr;
    return std::dynamic_pointer_cast<ZVNewsArticleView>(page->second);
}

}  // namespace

void prepareBackupPageForType(ZVDataSourceManager& manager, int type) {
    auto names = manager.getTemplateNamesForType(type);
    if (!names || names->empty()) return;
    for (const std::string& name : *names) {
        if (isBackUPPagePresentofType(manager, type, name)) continue;
        auto page = getBackupNewsArticleViewOfType(manager, type, name);
        page->setIsBackUpPage(true);
        // The page goes into the dictionary before its load starts: a lookup made during the load
        // finds it, and the dictionary's reference keeps it alive once this loop lets go of its
        // own.
        setBackUpPage(manager, page, type, name);
        page->loadTemplateForType(type, name);
    }
}

std::shared_ptr<ZVNewsArticleView> getBackupNewsArticleViewOfType(ZVDataSourceManager& /*manager*/, int type,
                                                                  const std::string& templateName) {
    auto page = std::make_shared<ZVNewsArticleView>(platform::Rect{0, 0, 768, 1024});
    page->setBackgroundColor(platform::Color::blackColor());
    page->setAutoresizingMask(platform::ViewAutoresizingFlexibleWidth | platform::ViewAutoresizingFlexibleHeight);
    page->setTemplateType(type);
    page->setTemplateName(templateName);
    return page;
}

void setBackUpPage(ZVDataSourceManager& manager, const std::shared_ptr<ZVNewsArticleView>& page, int type,
                   const std::string& templateName) {
    if (!page) return;
    // Makes the type's inner dictionary on first use and replaces a page already stored under the
    // same name.
    manager.mBackUPPageDict[kindKey(type)][templateName] = page;
}

bool isBackUPPagePresentofType(const ZVDataSourceManager& manager, int type, const std::string& templateName) {
    return storedPage(manager, type, templateName) != nullptr;
}

std::shared_ptr<ZVNewsArticleView> getNewsArticleForType(const ZVDataSourceManager& manager, int type,
                                                         const std::string& templateName) {
    return storedPage(manager, type, templateName);
}

void removeBackupPageOfType(ZVDataSourceManager& manager, int type, const std::string& templateName) {
    auto kind = manager.mBackUPPageDict.find(kindKey(type));
    if (kind == manager.mBackUPPageDict.end()) return;
    kind->second.erase(templateName);
}

void clearBackUPArticleWithTemplateName(ZVDataSourceManager& manager, const std::string& templateName) {
    manager.mArticleBackUPDict.erase(templateName);
}

void articlePageDidRender(ZVDataSourceManager& manager, ZVNewsArticleView* /*page*/) {
    // The manager is the sender and the page is not passed on, so observers learn that a page has
    // rendered but not which one.
    platform::NotificationCenter::defaultCenter().postNotificationName(KBackupPageRenderComplete, &manager);
}

const ZVBackupPageDictionary& backupPageDict(const ZVDataSourceManager& manager) { return manager.mBackUPPageDict; }

void setBackupPageDict(ZVDataSourceManager& manager, ZVBackupPageDictionary dictionary) {
    manager.mBackUPPageDict = std::move(dictionary);
}

const ZVArticleBackupDictionary& articleBackUPDict(const ZVDataSourceManager& manager) { return manager.mArticleBackUPDict; }

void setArticleBackUPDict(ZVDataSourceManager& manager, ZVArticleBackupDictionary dictionary) {
    manager.mArticleBackUPDict = std::move(dictionary);
}
