// PROVISIONAL: every operation of this file is defined so the program links; the bodies are being written.
#include "appshell/Zelvo_IPadAppDelegate.h"

std::string Zelvo_IPadAppDelegate::getBaseURLReplacedString(const std::string&) { return {}; }
std::shared_ptr<platform::View> Zelvo_IPadAppDelegate::getAndSetProgressView() { return {}; }
void Zelvo_IPadAppDelegate::removeProgresViewFromToolBar(const std::string&) {}
void Zelvo_IPadAppDelegate::removeProgresViewFromToolBarForFalse() {}
void Zelvo_IPadAppDelegate::bringProgressViewToFront() {}
void Zelvo_IPadAppDelegate::showProgresViewOnTop() {}
void Zelvo_IPadAppDelegate::requestDynamicToolbar() {}
void Zelvo_IPadAppDelegate::requestDynamicToolBarTemplateWithName(const std::string&) {}
void Zelvo_IPadAppDelegate::topToolBarGetRender() {}
void Zelvo_IPadAppDelegate::bottomToolBarGetRender() {}
void Zelvo_IPadAppDelegate::registerKeyboardNotifiction() {}
void Zelvo_IPadAppDelegate::willShowKeyBoard(const platform::Notification&) {}
void Zelvo_IPadAppDelegate::willHideKeyBoard(const platform::Notification&) {}
bool Zelvo_IPadAppDelegate::isIpadApp() { return false; }
std::string Zelvo_IPadAppDelegate::getCurrentTime() { return {}; }
