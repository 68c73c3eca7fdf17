#include "engagement/ZVAnalyticsFactory.h"

#include "core/ZVAppSettingsManager.h"
#include "engagement/ZVFlurryAnalytics.h"
#include "platform/Log.h"
#include "platform/SharedInstances.h"

#include <vector>

namespace {
std::unique_ptr<ZVAnalyticsFactory> gFactory;
std::mutex gFactoryMutex;

// A fresh process starts without a factory. The old one (with its sender) is kept, not
// destroyed: an event handed to a queue thread may still be on its way through it.
const bool kAnalyticsFactoryResetRegistered = platform::SharedInstances::registerReset(
    "ZVAnalyticsFactory", platform::ResetStage::Model, [] {
        static std::vector<std::unique_ptr<ZVAnalyticsFactory>> retired;
        std::lock_guard lock(gFactoryMutex);
        if (gFactory) retired.push_back(std::move(gFactory));
    });
}  // namespace

ZVAnalyticsFactory& ZVAnalyticsFactory::sharedInstance() {
    (void)kAnalyticsFactoryResetRegistered;
    std::lock_guard lock(gFactoryMutex);
    if (!gFactory) gFactory = std::make_unique<ZVAnalyticsFactory>();
    return *gFactory;
}

AnalyticDelegate* ZVAnalyticsFactory::getAnalyticSender() {
    std::lock_guard lock(mMutex);
    if (mChosen) return mSender.get();
    // Chosen once for the run: settings replaced later (a refresh, another app) do not change it.
    const platform::Json analytics = ZVAppSettingsManager::sharedInstance().getAnalyticInfo();
    if (analytics.is_object() && analytics.contains("flurry")) {
        mSender = std::make_unique<ZVFlurryAnalytics>();
    } else {
        if (analytics.is_null()) ZVLog("[ANALYTICS] getAnalyticInfo dict is nil");
        else if (!analytics.is_object()) ZVLog("[ANALYTICS] the analytics settings are no dictionary; the Omniture sender is used");
        mSender = std::make_unique<ZVOmniatureAnalytics>();
    }
    mChosen = true;
    return mSender.get();
}
