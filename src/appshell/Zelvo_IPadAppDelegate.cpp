// The application delegate's shared instance and the life of its state.

#include "appshell/Zelvo_IPadAppDelegate.h"

namespace {

std::mutex gInstanceMutex;
std::atomic<Zelvo_IPadAppDelegate*> gInstance{nullptr};
// Delegates replaced by resetSharedInstance() stay alive until the process ends: a queue thread may
// still be reading a flag of the old one.
std::vector<std::unique_ptr<Zelvo_IPadAppDelegate>>& instances() {
    static std::vector<std::unique_ptr<Zelvo_IPadAppDelegate>> all;
    return all;
}

}  // namespace

Zelvo_IPadAppDelegate::Zelvo_IPadAppDelegate() = default;

Zelvo_IPadAppDelegate::~Zelvo_IPadAppDelegate() {
    if (appLaunchGlobalTimer_) appLaunchGlobalTimer_->invalidate();
    if (idleTimer_) idleTimer_->invalidate();
}

Zelvo_IPadAppDelegate& Zelvo_IPadAppDelegate::sharedInstance() {
    if (Zelvo_IPadAppDelegate* delegate = gInstance.load(std::memory_order_acquire)) return *delegate;
    std::lock_guard<std::mutex> lock(gInstanceMutex);
    if (!gInstance.load()) {
        instances().push_back(std::make_unique<Zelvo_IPadAppDelegate>());
        gInstance.store(instances().back().get(), std::memory_order_release);
    }
    return *gInstance.load();
}

void Zelvo_IPadAppDelegate::resetSharedInstance() {
    std::lock_guard<std::mutex> lock(gInstanceMutex);
    instances().push_back(std::make_unique<Zelvo_IPadAppDelegate>());
    gInstance.store(instances().back().get(), std::memory_order_release);
}
