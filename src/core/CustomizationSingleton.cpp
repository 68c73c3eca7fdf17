/*
 * Keeps one status-bar customizer behind a shared holder that is built on first use through the
 * customization factory. The constructor loads the customizer's values, and getInstance() loads
 * them again before handing it out, so a caller works with the customization file as it is at that
 * moment.
 */
#include "core/CustomizationSingleton.h"

#include "core/DefaultCustomizationFactory.h"
#include "core/DefaultStatusBarCustomizationController.h"
#include "platform/SharedInstances.h"

namespace {
std::unique_ptr<CustomizationSingleton> gShared;
// Replaced holders are kept here rather than destroyed, so a reference taken from sharedInstance()
// before a reset still points at a live object.
std::vector<std::unique_ptr<CustomizationSingleton>> gRetired;
}  // namespace

CustomizationSingleton& CustomizationSingleton::sharedInstance() {
    if (!gShared) gShared = std::make_unique<CustomizationSingleton>();
    return *gShared;
}

void CustomizationSingleton::resetSharedInstanceForTesting() {
    if (gShared) gRetired.push_back(std::move(gShared));
}

CustomizationSingleton::CustomizationSingleton() {
    auto factory = DefaultCustomizationFactory::createByClassName("DefaultCustomizationFactory");
    if (!factory) return;
    statusBarInstance = factory->getStatusBarCustomizer();
    // initValues() is called on the concrete class, hence the cast; it yields null for an empty
    // pointer or another kind of customizer, and loading is skipped.
    if (auto* customizer = dynamic_cast<DefaultStatusBarCustomizationController*>(statusBarInstance.get()))
        customizer->initValues();
}

std::shared_ptr<StatusBarCustomizationInterface> CustomizationSingleton::getInstance() {
    if (auto* customizer = dynamic_cast<DefaultStatusBarCustomizationController*>(statusBarInstance.get()))
        customizer->initValues();
    return statusBarInstance;
}

// A new process's CustomizationSingleton (tests).
[[maybe_unused]] static const bool kCustomizationSingletonResetRegistered = platform::SharedInstances::registerReset(
    "CustomizationSingleton", platform::ResetStage::Model, &CustomizationSingleton::resetSharedInstanceForTesting);
