// The application delegate's shared instance and the life of its state.

#include "appshell/Zelvo_IPadAppDelegate.h"

namespace {

std::mutex gInstanceMutex;
std::atomic<Zelvo_IPadAppDelegate*> gInstance{nullptr};
// Every delegate made, the current one last. Replaced ones stay alive until the process ends (a
// queue thread may still read a flag of the old one), and none is destroyed during exit, when the
// main loop its timers belong to may already be gone.
std::vector<std::shared_ptr<Zelvo_IPadAppDelegate>>& instances() {
    static auto* all = new std::vector<std::shared_ptr<Zelvo_IPadAppDelegate>>;
    return *all;
}

}  // namespace

Zelvo_IPadAppDelegate::Zelvo_IPadAppDelegate() = default;

Zelvo_IPadAppDelegate::~Zelvo_IPadAppDelegate() = default;

Zelvo_IPadAppDelegate& Zelvo_IPadAppDelegate::sharedInstance() {
    if (Zelvo_IPadAppDelegate* delegate = gInstance.load(std::memory_order_acquire)) return *delegate;
    std::lock_guard<std::mutex> lock(gInstanceMutex);
    if (!gInstance.load()) {
        instances().push_back(std::make_shared<Zelvo_IPadAppDelegate>());
        gInstance.store(instances().back().get(), std::memory_order_release);
    }
    return *gInstance.load();
}

std::shared_ptr<Zelvo_IPadAppDelegate> Zelvo_IPadAppDelegate::sharedPointer() {
    sharedInstance();
    std::lock_guard<std::mutex> lock(gInstanceMutex);
    return instances().back();
}

void Zelvo_IPadAppDelegate::resetSharedInstance() {
    std::lock_guard<std::mutex> lock(gInstanceMutex);
    instances().push_back(std::make_shared<Zelvo_IPadAppDelegate>());
    gInstance.store(instances().back().get(), std::memory_order_release);
}
