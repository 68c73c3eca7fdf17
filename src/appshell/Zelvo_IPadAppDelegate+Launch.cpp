// PROVISIONAL: every operation of this file is defined so the program links; the bodies are being written.
#include "appshell/Zelvo_IPadAppDelegate.h"

bool Zelvo_IPadAppDelegate::willFinishLaunchingWithOptions(platform::Application&, const platform::Json&) { return false; }
bool Zelvo_IPadAppDelegate::didFinishLaunchingWithOptions(platform::Application&, const platform::Json&) { return false; }
void Zelvo_IPadAppDelegate::addCustomSplashScreen() {}
void Zelvo_IPadAppDelegate::loadinRemainingForAppLaunch() {}
void Zelvo_IPadAppDelegate::adLogoDisplayFinished() {}
void Zelvo_IPadAppDelegate::cutomizeStatusBar(const std::string&) {}
void Zelvo_IPadAppDelegate::requestDataForAppLaunch() {}
std::optional<std::string> Zelvo_IPadAppDelegate::isLoginRequired() { return {}; }
void Zelvo_IPadAppDelegate::showLoginPage(const std::string&) {}
void Zelvo_IPadAppDelegate::refreshQuitToLaunch() {}
void Zelvo_IPadAppDelegate::doOneTimeSetUp() {}
void Zelvo_IPadAppDelegate::createAppLaunchTimer() {}
void Zelvo_IPadAppDelegate::createAppLaunchTimerFromMainThread() {}
void Zelvo_IPadAppDelegate::appLaunchTimer() {}
void Zelvo_IPadAppDelegate::viewLoading() {}
bool Zelvo_IPadAppDelegate::isIOS5() { return false; }
bool Zelvo_IPadAppDelegate::isIOS6() { return false; }
bool Zelvo_IPadAppDelegate::isIOS7() { return false; }
bool Zelvo_IPadAppDelegate::isIOS8() { return false; }
bool Zelvo_IPadAppDelegate::isIOS9() { return false; }
bool Zelvo_IPadAppDelegate::isAccessTokenExpired() { return false; }
void Zelvo_IPadAppDelegate::appSettingDownloaded() {}
void Zelvo_IPadAppDelegate::retryRequests() {}
void Zelvo_IPadAppDelegate::clickedButtonAtIndex(platform::AlertView&, long) {}
