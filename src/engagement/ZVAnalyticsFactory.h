#pragma once
// The one analytics sender of the run, chosen from the app settings on first use and kept.
//
// Thread-safety: sharedInstance() and getAnalyticSender() may be called from any thread;
// concurrent first calls agree on one sender.

#include "engagement/AnalyticDelegate.h"

#include <memory>
#include <mutex>

class ZVAnalyticsFactory {
public:
    static ZVAnalyticsFactory& sharedInstance();
    // The sender for this run; null only while no sender can be made.
    AnalyticDelegate* getAnalyticSender();

private:
    std::mutex mMutex;
    std::unique_ptr<AnalyticDelegate> mSender;
    bool mChosen = false;
};
