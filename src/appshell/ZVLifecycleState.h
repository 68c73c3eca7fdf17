#pragma once
// The application delegate's state of foreground and background, the session and deep links.
// Zelvo_IPadAppDelegate holds it; code reaches it through the delegate's accessors, any thread:
// every flag and number is atomic and every object field is guarded by the lock of this part, and
// an accessor answers a copy (a shared object is held through std::shared_ptr). Text fields answer
// "" when no text is set.

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "platform/MainLoop.h"

class ZVLifecycleState {
public:
    // set by viewer mode; not read
    bool appExit() const { return appExit_.load(); }
    void setAppExit(bool value) { appExit_.store(value); }
    // a deep link is remembered for later
    bool remDeepLink() const { return mRemDeepLink.load(); }
    void setRemDeepLink(bool value) { mRemDeepLink.store(value); }
    // lifecycle flag
    bool sessionCheck() const { return sessionCheck_.load(); }
    void setSessionCheck(bool value) { sessionCheck_.store(value); }
    // the app is in the foreground
    bool isInForeground() const { return isInForeground_.load(); }
    void setIsInForeground(bool value) { isInForeground_.store(value); }
    // the app was opened by a deep link
    bool isDeepLink() const { return isDeepLink_.load(); }
    void setIsDeepLink(bool value) { isDeepLink_.store(value); }
    // template caching must restart on activation
    bool shouldRestartCaching() const { return shouldRestartCaching_.load(); }
    void setShouldRestartCaching(bool value) { shouldRestartCaching_.store(value); }
    // session start time text
    std::string startAppSessionTime() const { std::lock_guard<std::mutex> lock(mutex_); return mStartSessionTime; }
    void setStartAppSessionTime(std::string value) { std::lock_guard<std::mutex> lock(mutex_); mStartSessionTime = std::move(value); }
    // session length text
    std::string sessionLengthTime() const { std::lock_guard<std::mutex> lock(mutex_); return mSessionLengthTime; }
    void setSessionLengthTime(std::string value) { std::lock_guard<std::mutex> lock(mutex_); mSessionLengthTime = std::move(value); }
    // idle timer
    std::shared_ptr<platform::Timer> idleTimer() const { std::lock_guard<std::mutex> lock(mutex_); return idleTimer_; }
    void setIdleTimer(std::shared_ptr<platform::Timer> value) { std::lock_guard<std::mutex> lock(mutex_); idleTimer_ = std::move(value); }
    // session bookkeeping
    double sessionStart() const { return sessionStart_.load(); }
    void setSessionStart(double value) { sessionStart_.store(value); }
    // session bookkeeping
    double sessionLength() const { return sessionLength_.load(); }
    void setSessionLength(double value) { sessionLength_.store(value); }

private:
    mutable std::mutex mutex_;
    std::atomic<bool> appExit_{false};
    std::atomic<bool> mRemDeepLink{false};
    std::atomic<bool> sessionCheck_{false};
    std::atomic<bool> isInForeground_{false};
    std::atomic<bool> isDeepLink_{false};
    std::atomic<bool> shouldRestartCaching_{false};
    std::string mStartSessionTime;
    std::string mSessionLengthTime;
    std::shared_ptr<platform::Timer> idleTimer_;
    std::atomic<double> sessionStart_{0};
    std::atomic<double> sessionLength_{0};
};
