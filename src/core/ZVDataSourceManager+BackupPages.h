#pragma once
// Backup pages: for each template of the home (1), article-list (2) and article (3) kinds, one
// page view that has already loaded its template and waits off screen for its data. A screen
// that needs a page of that kind and template takes the ready one (and removes it from here)
// instead of building one, and asks for a new one to be prepared.
//
// The content model owns the pages (its backup dictionaries); these operations store, prepare,
// find and drop them. The model only keeps the pages: the screens make them, so these operations
// are made in the screens' folder (src/screens/ZVDataSourceManager+BackupPages.cpp) and the core
// does not know the page classes. Pages live in memory only. Main thread only; no lock.

#include "core/ZVDataSourceManager.h"

#include <map>
#include <memory>
#include <string>

class ZVNewsArticleView;

using ZVBackupPageDictionary = std::map<std::string, std::map<std::string, std::shared_ptr<ZVCustomWebPage>>>;
using ZVArticleBackupDictionary = std::map<std::string, std::shared_ptr<ZVCustomWebPage>>;

// Prepares every missing page of a kind: for each template name of the kind (in order) that has
// no page yet, makes one, marks it a backup page, stores it and lets it load its template.
// Pages already stored are left as they are. Nothing for a kind without names.
void prepareBackupPageForType(ZVDataSourceManager& manager, int type);
// A new page view: 768 × 1024 at 0,0, black, following its superview's width and height, with
// its template kind and name set.
std::shared_ptr<ZVNewsArticleView> getBackupNewsArticleViewOfType(ZVDataSourceManager& manager, int type,
                                                                  const std::string& templateName);
// Stores the page under the kind and name (replacing an earlier one of that name).
void setBackUpPage(ZVDataSourceManager& manager, const std::shared_ptr<ZVNewsArticleView>& page, int type,
                   const std::string& templateName);
// Kinds other than 1, 2 and 3 have no pages: false / nullptr.
bool isBackUPPagePresentofType(const ZVDataSourceManager& manager, int type, const std::string& templateName);
std::shared_ptr<ZVNewsArticleView> getNewsArticleForType(const ZVDataSourceManager& manager, int type,
                                                         const std::string& templateName);
// Forgets the stored page, if any (a screen that took the page calls it).
void removeBackupPageOfType(ZVDataSourceManager& manager, int type, const std::string& templateName);
// Removes the name's entry from the article backup dictionary.
void clearBackUPArticleWithTemplateName(ZVDataSourceManager& manager, const std::string& templateName);
// Posts "pushAndRenderArticlePage" with the manager as object and no user info.
void articlePageDidRender(ZVDataSourceManager& manager, ZVNewsArticleView* page);

const ZVBackupPageDictionary& backupPageDict(const ZVDataSourceManager& manager);
void setBackupPageDict(ZVDataSourceManager& manager, ZVBackupPageDictionary dictionary);
const ZVArticleBackupDictionary& articleBackUPDict(const ZVDataSourceManager& manager);
void setArticleBackUPDict(ZVDataSourceManager& manager, ZVArticleBackupDictionary dictionary);
