/*
 * Makes the customizers for the in-app browser, the photo viewer and the status bar. Two of them
 * can be supplied by makers registered at run time, which are held in file-level state shared by
 * all factory objects. A maker therefore has to be registered before the getter that should use it
 * is called; customizers already handed out are not replaced.
 */
#include "core/DefaultCustomizationFactory.h"

#include "core/DefaultInAppBrowserCustomizationController.h"
#include "core/DefaultStatusBarCustomizationController.h"

#include "platform/SharedInstances.h"

#include <mutex>

namespace {
// Guards both makers below, in the setters, the getters and the reset.
std::mutex gMakersMutex;
std::function<std::shared_ptr<BrowserCustomizationInterface>()> gInAppBrowserMaker;
std::function<std::shared_ptr<PhotoViewerCustomizationInterface>()> gPhotoViewerMaker;
// The launch registers the makers: a new process has none.
[[maybe_unused]] const bool kDefaultCustomizationFactoryResetRegistered =
    platform::SharedInstances::registerReset("DefaultCustomizationFactory makers", platform::ResetStage::Shell, [] {
        std::lock_guard<std::mutex> lock(gMakersMutex);
        gInAppBrowserMaker = nullptr;
        gPhotoViewerMaker = nullptr;
    });

}  // namespace

std::shared_ptr<CustomizationFactoryInterface> DefaultCustomizationFactory::createByClassName(const std::string& className) {
    if (className != "DefaultCustomizationFactory") return nullptr;
    return std::make_shared<DefaultCustomizationFactory>();
}

std::shared_ptr<BrowserCustomizationInterface> DefaultCustomizationFactory::getInAppBrowserCustomizer() {
    std::lock_guard<std::mutex> lock(gMakersMutex);
    // The maker runs with the lock held and std::mutex is not recursive, so a maker must not call
    // the setters or the browser and photo viewer getters.
    if (gInAppBrowserMaker) return gInAppBrowserMaker();
    return std::make_shared<DefaultInAppBrowserCustomizationController>();
}

std::shared_ptr<PhotoViewerCustomizationInterface> DefaultCustomizationFactory::getPhotoViewerCustomizer() {
    std::lock_guard<std::mutex> lock(gMakersMutex);
    return gPhotoViewerMaker ? gPhotoViewerMaker() : nullptr;
}

std::shared_ptr<StatusBarCustomizationInterface> DefaultCustomizationFactory::getStatusBarCustomizer() {
    return std::make_shared<DefaultStatusBarCustomizationController>();
}

void DefaultCustomizationFactory::setInAppBrowserCustomizerMaker(
    std::function<std::shared_ptr<BrowserCustomizationInterface>()> maker) {
    std::lock_guard<std::mutex> lock(gMakersMutex);
    // Registering an empty function brings back the default controller, because the getter tests
    // the maker before calling it.
    gInAppBrowserMaker = std::move(maker);
}

void DefaultCustomizationFactory::setPhotoViewerCustomizerMaker(
    std::function<std::shared_ptr<PhotoViewerCustomizationInterface>()> maker) {
    std::lock_guard<std::mutex> lock(gMakersMutex);
    gPhotoViewerMaker = std::move(maker);
}
