// PROVISIONAL: every operation of this file is defined so the program links; the bodies are being written.
#include "appshell/Zelvo_IPadAppDelegate.h"

void Zelvo_IPadAppDelegate::launchApp() {}
void Zelvo_IPadAppDelegate::addHomePage() {}
void Zelvo_IPadAppDelegate::loadGenericHomePageIfNotLoaded() {}
void Zelvo_IPadAppDelegate::pushHomePage() {}
void Zelvo_IPadAppDelegate::pushHomePageToWindow() {}
void Zelvo_IPadAppDelegate::removeRefreshMsgView() {}
void Zelvo_IPadAppDelegate::validateNetwork() {}
void Zelvo_IPadAppDelegate::updateDownloadProgressLabelX(int, int) {}
void Zelvo_IPadAppDelegate::userInteratcionOfWindow(bool) {}
void Zelvo_IPadAppDelegate::updateCategoryAfterLanch() {}
void Zelvo_IPadAppDelegate::addBottomNetId() {}
