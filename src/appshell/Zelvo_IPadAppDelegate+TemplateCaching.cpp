// PROVISIONAL: every operation of this file is defined so the program links; the bodies are being written.
#include "appshell/Zelvo_IPadAppDelegate.h"

platform::Json Zelvo_IPadAppDelegate::getPageControllerInfoFromContent(const std::string&) { return {}; }
std::optional<platform::Json> Zelvo_IPadAppDelegate::getRegisterSettingInfoFromContent(const std::string&) { return {}; }
std::optional<platform::Json> Zelvo_IPadAppDelegate::getToolBarAttributeInfoFromContent(const std::string&) { return {}; }
void Zelvo_IPadAppDelegate::cacheTemplateIcons() {}
void Zelvo_IPadAppDelegate::downloadTemplatesAttributes() {}
void Zelvo_IPadAppDelegate::templateAttributeDownloadDidFinish(ZVTemplateAttributeDownloader&) {}
void Zelvo_IPadAppDelegate::templateAttributeDownloadDidFail(ZVTemplateAttributeDownloader&) {}
int Zelvo_IPadAppDelegate::getTotalTemplateSentForAttributeDownload() { return 0; }
float Zelvo_IPadAppDelegate::getTotalTemplateAttributeDownloadFinishCount() { return 0; }
bool Zelvo_IPadAppDelegate::isTemplateAttributesGetDownloaded() { return false; }
void Zelvo_IPadAppDelegate::resetAllQuollTemplateCachingFlags() {}
void Zelvo_IPadAppDelegate::setQuollTemplateCachingFinishedInUserDefault() {}
bool Zelvo_IPadAppDelegate::isQUollTemplateCachingFinished() { return false; }
void Zelvo_IPadAppDelegate::resetTemplateCachingFinishedFlagInUserDefault() {}
void Zelvo_IPadAppDelegate::handleNoNetWorkConditionWhileQuollTemplateCaching() {}
