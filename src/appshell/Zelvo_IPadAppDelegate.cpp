// The application delegate's shared instance and the life of its state.

#include "appshell/Zelvo_IPadAppDelegate.h"

#include "appshell/Video_IPadAppDelegate.h"
#include "platform/Bundle.h"
#include "platform/SharedInstances.h"

namespace {

// The delegate this build runs: the video variant when the Info.plist switch "ZVVideoSplash" is on.
std::shared_ptr<Zelvo_IPadAppDelegate> makeDelegate() {
    const platform::Json* video = platform::Bundle::main().objectForInfoDictionaryKey("ZVVideoSplash");
    if (video && platform::boolValue(*video)) return std::make_shared<Video_IPadAppDelegate>();
    return std::make_shared<Zelvo_IPadAppDelegate>();
}

// The current delegate. Replacing it lets go of the old one, which then lives as long as someone
// holds it: the application it was handed to, work of its launch queue, a caller of
// sharedPointer(). Process-wide and never torn down, so no delegate is destroyed during exit, when
// the main loop its timers belong to may already be gone.
struct Instance {
    std::mutex mutex;
    std::shared_ptr<Zelvo_IPadAppDelegate> current;
    std::atomic<Zelvo_IPadAppDelegate*> fast{nullptr};
};

Instance& instance() {
    static auto* shared = new Instance;
    return *shared;
}

[[maybe_unused]] const bool kAppDelegateResetRegistered = platform::SharedInstances::registerReset(
    "Zelvo_IPadAppDelegate", platform::ResetStage::Shell, &Zelvo_IPadAppDelegate::resetSharedInstance);

}  // namespace

Zelvo_IPadAppDelegate::Zelvo_IPadAppDelegate() = default;

Zelvo_IPadAppDelegate::~Zelvo_IPadAppDelegate() {
    // The launch queue's work reads and writes this delegate: it ends before any field goes. (When
    // the last owner was that work itself, the queue's thread finishes on its own.)
    std::shared_ptr<platform::DispatchQueue> queue;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        queue = std::move(backgroundOperationQueue_);
    }
    queue.reset();
    // The launch timer calls back into this delegate.
    std::shared_ptr<platform::Timer> launchTimer;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        launchTimer = std::move(appLaunchGlobalTimer_);
    }
    if (launchTimer) launchTimer->invalidate();
    removeKeyBoardObserver();
    if (auto manager = locationManager(); manager && manager->delegate() == this) manager->setDelegate(nullptr);
}

Zelvo_IPadAppDelegate& Zelvo_IPadAppDelegate::sharedInstance() {
    Instance& shared = instance();
    if (Zelvo_IPadAppDelegate* delegate = shared.fast.load(std::memory_order_acquire)) return *delegate;
    return *sharedPointer();
}

std::shared_ptr<Zelvo_IPadAppDelegate> Zelvo_IPadAppDelegate::sharedPointer() {
    Instance& shared = instance();
    std::lock_guard<std::mutex> lock(shared.mutex);
    if (!shared.current) {
        shared.current = makeDelegate();
        shared.fast.store(shared.current.get(), std::memory_order_release);
    }
    return shared.current;
}

void Zelvo_IPadAppDelegate::resetSharedInstance() {
    std::shared_ptr<Zelvo_IPadAppDelegate> old;
    {
        Instance& shared = instance();
        std::lock_guard<std::mutex> lock(shared.mutex);
        old = std::move(shared.current);
        shared.current = makeDelegate();
        shared.fast.store(shared.current.get(), std::memory_order_release);
    }
    // `old` goes here, outside the lock: its destructor may wait for its queue's work, which may
    // ask for the shared instance.
}
