// PROVISIONAL: every operation of this file is defined so the program links; the bodies are being written.
#include "appshell/Zelvo_IPadAppDelegate.h"

void Zelvo_IPadAppDelegate::requstCategoryData() {}
void Zelvo_IPadAppDelegate::requstSearchTemplate() {}
void Zelvo_IPadAppDelegate::requstSectionsTemplate() {}
void Zelvo_IPadAppDelegate::requestFavoritesPage() {}
void Zelvo_IPadAppDelegate::getAllTemplates() {}
bool Zelvo_IPadAppDelegate::needToFetchAllTemplate() { return false; }
void Zelvo_IPadAppDelegate::requestCategoryTemplatesName() {}
void Zelvo_IPadAppDelegate::requestDiffrentArticleTemplate() {}
void Zelvo_IPadAppDelegate::requestArticleTemplatesName() {}
void Zelvo_IPadAppDelegate::requestToolbarTemplatesName() {}
void Zelvo_IPadAppDelegate::requestCategoryTemplatesName(const std::string&) {}
void Zelvo_IPadAppDelegate::requestArticlesTemplateWithName(const std::string&) {}
void Zelvo_IPadAppDelegate::requestArticleTemplateWithName(const std::string&) {}
void Zelvo_IPadAppDelegate::getSearchTemplate() {}
void Zelvo_IPadAppDelegate::getFavTemplate() {}
void Zelvo_IPadAppDelegate::getSectionsTemplate() {}
void Zelvo_IPadAppDelegate::requestCategoryTemplate() {}
void Zelvo_IPadAppDelegate::requestArticlesTemplate() {}
void Zelvo_IPadAppDelegate::requestArticleTemplate() {}
void Zelvo_IPadAppDelegate::dataDownloadDidFinish(ZVDataDownloader&) {}
void Zelvo_IPadAppDelegate::templateDidFinish(ZVTemplateDownloader&) {}
void Zelvo_IPadAppDelegate::allTemplateDownloadDidFinish(ZVAllTemplateDownloader&) {}
void Zelvo_IPadAppDelegate::recievedAllTemplateInfo(const platform::Json&, bool) {}
void Zelvo_IPadAppDelegate::setTemplateToDataSource(const std::string&, int, const std::optional<std::string>&) {}
void Zelvo_IPadAppDelegate::setTemplateToDataSource(const std::string&, const std::string&, const std::string&) {}
void Zelvo_IPadAppDelegate::setTemplateToDataSource(const std::string&, int) {}
void Zelvo_IPadAppDelegate::registerWithUserDefaultForkey(const std::string&) {}
void Zelvo_IPadAppDelegate::writeCategoryTemplateNames(const platform::Json&) {}
void Zelvo_IPadAppDelegate::writeArticlesTemplateNames(const platform::Json&) {}
void Zelvo_IPadAppDelegate::writeArticleTemplateNames(const platform::Json&) {}
void Zelvo_IPadAppDelegate::writeToolbarTemplateNames(const platform::Json&) {}
void Zelvo_IPadAppDelegate::writeTemplateNames(const platform::Json&, int) {}
void Zelvo_IPadAppDelegate::removeArticlesTemplateFromCache(const std::string&) {}
bool Zelvo_IPadAppDelegate::isTemplateAvailableInCacheForType(int) { return false; }
bool Zelvo_IPadAppDelegate::isAllArticleTemplateDownloaded() { return false; }
bool Zelvo_IPadAppDelegate::isAllArticlesTemplateDownloaded() { return false; }
std::optional<std::string> Zelvo_IPadAppDelegate::getTemplateForType(int) { return {}; }
bool Zelvo_IPadAppDelegate::isSectionTemplateAvailableFromBundle() { return false; }
void Zelvo_IPadAppDelegate::updateDownloadingStatus() {}
void Zelvo_IPadAppDelegate::updateDynamicToolbarDownloadCount() {}
