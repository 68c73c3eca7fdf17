#include "engagement/ZVAnalyticsFactory.h"

#include "platform/SharedInstances.h"

namespace {
std::unique_ptr<ZVAnalyticsFactory> gFactory;
std::mutex gFactoryMutex;

const bool kResetRegistered = platform::SharedInstances::registerReset(
    "ZVAnalyticsFactory", platform::ResetStage::Model, [] {
        std::lock_guard lock(gFactoryMutex);
        gFactory.reset();
    });
}  // namespace

ZVAnalyticsFactory& ZVAnalyticsFactory::sharedInstance() {
    (void)kResetRegistered;
    std::lock_guard lock(gFactoryMutex);
    if (!gFactory) gFactory = std::make_unique<ZVAnalyticsFactory>();
    return *gFactory;
}

AnalyticDelegate* ZVAnalyticsFactory::getAnalyticSender() {
    std::lock_guard lock(mMutex);
    // The senders are being written; until then no event leaves the process.
    return mSender.get();
}
