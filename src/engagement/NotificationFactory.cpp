#include "engagement/NotificationFactory.h"

#include "core/ZVAppSettingsManager.h"
#include "engagement/APIGeeNotificationManager.h"
#include "engagement/ZLNotificationManager.h"
#include "platform/SharedInstances.h"

namespace {

std::unique_ptr<NotificationFactory>& factorySlot() {
    static std::unique_ptr<NotificationFactory> shared;
    return shared;
}

}  // namespace

NotificationFactory& NotificationFactory::shared() {
    if (!factorySlot()) factorySlot().reset(new NotificationFactory());
    return *factorySlot();
}

void NotificationFactory::resetShared() { factorySlot().reset(); }

NotificationDelegate* NotificationFactory::getNotificationService() {
    if (chosen_) return service_.get();
    auto& settings = ZVAppSettingsManager::sharedInstance();
    // Asked before the app settings are in (a launch notification), the choice would turn push
    // off for the whole run: it waits for them.
    if (const auto all = settings.appSettingsDict(); !all || !all->is_object() || all->empty()) return nullptr;
    if (settings.shouldEnablePushNotification()) {
        const auto all = settings.appSettingsDict();
        const platform::Json* push =
            all && all->is_object() ? platform::dictionaryForKey(*all, "pushNotificationSettings") : nullptr;
        const platform::Json* apigee = push ? platform::dictionaryForKey(*push, "apigee") : nullptr;
        const platform::Json* enabled = apigee ? platform::objectForKey(*apigee, "enabled") : nullptr;
        if (enabled && platform::boolValue(*enabled)) {
            service_ = std::make_unique<APIGeeNotificationManager>();
        } else {
            service_ = std::make_unique<ZLNotificationManager>();
        }
    }
    chosen_ = true;
    return service_.get();
}

// The service goes before the store and the platform's transport that it uses.
[[maybe_unused]] static const bool kNotificationFactoryResetRegistered = platform::SharedInstances::registerReset(
    "NotificationFactory", platform::ResetStage::Shell, &NotificationFactory::resetShared);
