// PROVISIONAL: every operation of this file is defined so the program links; the bodies are being written.
#include "appshell/Zelvo_IPadAppDelegate.h"

void Zelvo_IPadAppDelegate::requestSkeletonAndCategoryDataBasedOnPreload() {}
void Zelvo_IPadAppDelegate::requestSkeletonAndCategoryDataWithCategoryID(const std::optional<std::string>&) {}
void Zelvo_IPadAppDelegate::requestSkeletonAndCategoryData() {}
void Zelvo_IPadAppDelegate::jsonDidFinish(ZVJsonDownloader&) {}
bool Zelvo_IPadAppDelegate::updateCategories() { return false; }
void Zelvo_IPadAppDelegate::requestCategoryDataForId(const std::string&) {}
void Zelvo_IPadAppDelegate::categoryDataDownloadDidFinish(ZVCategoryDownloadManager&) {}
void Zelvo_IPadAppDelegate::cleanupMemoryForCategoryDownloader(ZVCategoryDownloadManager&) {}
std::optional<std::string> Zelvo_IPadAppDelegate::getCatIdFromURLString(const std::string&) { return {}; }
std::optional<std::string> Zelvo_IPadAppDelegate::getCatIdFromRequest(const platform::UrlRequest&) { return {}; }
void Zelvo_IPadAppDelegate::writeJsonOfDataSource(const platform::Json&, const std::string&) {}
std::optional<std::string> Zelvo_IPadAppDelegate::getDefaultTemplateForType(int) { return {}; }
void Zelvo_IPadAppDelegate::setRootViewControllerUserInteraction(bool) {}
void Zelvo_IPadAppDelegate::enableUserInteratcionOfWindow(bool) {}
