#pragma once
// The one analytics sender of the run, chosen from the app settings on first use and kept:
// ZVFlurryAnalytics when the settings' "analytics" dictionary holds "flurry" (any value), else
// ZVOmniatureAnalytics.
//
// Thread-safety: sharedInstance() and getAnalyticSender() may be called from any thread;
// concurrent first calls agree on one sender.

#include "engagement/AnalyticDelegate.h"

#include <memory>
#include <mutex>

class ZVAnalyticsFactory {
public:
    static ZVAnalyticsFactory& sharedInstance();
    // The sender for this run; never null.
    AnalyticDelegate* getAnalyticSender();

private:
    std::mutex mMutex;
    std::unique_ptr<AnalyticDelegate> mSender;
    bool mChosen = false;
};
