// PROVISIONAL: every operation of this file is defined so the program links; the bodies are being written.
#include "appshell/Zelvo_IPadAppDelegate.h"

void Zelvo_IPadAppDelegate::requestAdsJsonData() {}
void Zelvo_IPadAppDelegate::adJsonDidFinish(ZVAdJsonDownloader&) {}
int Zelvo_IPadAppDelegate::getTemplateType() { return 1; }
std::shared_ptr<ZVViewController> Zelvo_IPadAppDelegate::getViewControllerFromTemplateType(int) { return {}; }
void Zelvo_IPadAppDelegate::prepareViewContollerAttribute(ZVViewController&) {}
std::optional<std::string> Zelvo_IPadAppDelegate::getCategoryIdForString(const std::optional<std::string>&) { return {}; }
platform::ViewController* Zelvo_IPadAppDelegate::getTopViewController() { return nullptr; }
void Zelvo_IPadAppDelegate::removeImageViewAsSplashScreen() {}
void Zelvo_IPadAppDelegate::showNetworkErrorPage() {}
void Zelvo_IPadAppDelegate::displayNetWorkErrorOnCleanRefresh() {}
void Zelvo_IPadAppDelegate::relaunchAppOnErrorInBackgroundRefresh() {}
