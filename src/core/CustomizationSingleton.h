#pragma once
// Holder of the status-bar customizer, made once through the customization factory.

#include "core/StatusBarCustomizationInterface.h"

#include <memory>

class CustomizationSingleton {
public:
    static CustomizationSingleton& sharedInstance();
    // Tests: the next sharedInstance() sets up afresh.
    static void resetSharedInstanceForTesting();

    CustomizationSingleton();

    // The status-bar customizer after it reloaded the customization file; nullptr when no factory
    // was found.
    std::shared_ptr<StatusBarCustomizationInterface> getInstance();

    std::shared_ptr<StatusBarCustomizationInterface> statusBarInstance;
};
