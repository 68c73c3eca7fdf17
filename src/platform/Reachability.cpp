/*
 * Answers the network status from GIO, or from a forced value when one is set, and posts a
 * notification when a started monitor sees it change. A system signal or a call to
 * setForcedStatus() collects the started monitors and queues checkForChange() for each on the main
 * loop, where the status is read afresh and compared with the last one reported. The forced value,
 * the list of started monitors and the signal connection are shared by the whole process.
 */
#include "platform/Reachability.h"

#include <gio/gio.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

#include "platform/MainLoop.h"
#include "platform/NotificationCenter.h"
#include "platform/SharedInstances.h"

namespace platform {

namespace {

std::atomic<int> gForcedStatus{-1};  // -1: the system decides

// Guards the list and the flag below. Where a notifier's own mutex is needed too, that one is
// locked first; the opposite order could deadlock with startNotifier() or stopNotifier().
std::mutex gNotifyingMutex;
std::vector<std::weak_ptr<Reachability>> gNotifying;  // monitors whose notifier runs
bool gWatchingSystem = false;

NetworkStatus systemStatus() {
    GNetworkMonitor* monitor = g_network_monitor_get_default();
    if (!monitor || !g_network_monitor_get_network_available(monitor)) return NotReachable;
    // A network can be available and still lead nowhere beyond the local one, so this is asked
    // separately. The other connectivity levels, such as a captive portal, count as reachable.
    if (g_network_monitor_get_connectivity(monitor) == G_NETWORK_CONNECTIVITY_LOCAL) return NotReachable;
    return g_network_monitor_get_network_metered(monitor) ? ReachableViaCarrierDataNetwork : ReachableViaWiFiNetwork;
}

// Returns strong references, so that callers can use the monitors after the lock is released.
// Expired entries are skipped here and swept out by stopNotifier().
std::vector<std::shared_ptr<Reachability>> notifyingMonitors() {
    std::lock_guard<std::mutex> lock(gNotifyingMutex);
    std::vector<std::shared_ptr<Reachability>> live;
    for (auto& weak : gNotifying)
        if (auto r = weak.lock()) live.push_back(std::move(r));
    return live;
}

}  // namespace

struct Reachability::Notifier {
    std::mutex mutex;
    bool running = false;
    NetworkStatus lastReported = NotReachable;
};

namespace {

// Hands every change the system reports to the monitors whose notifier runs. Connected once for
// the process: the system's monitor is a singleton that lives as long.
void watchSystemChanges() {
    {
        // The flag is set under the lock before connecting, so two threads starting notifiers
        // together cannot both connect and have each change handled twice.
        std::lock_guard<std::mutex> lock(gNotifyingMutex);
        if (gWatchingSystem) return;
        gWatchingSystem = true;
    }
    GNetworkMonitor* monitor = g_network_monitor_get_default();
    if (!monitor) return;
    using Box = detail::CallbackBox<void, GNetworkMonitor*, gboolean>;
    // The signal's own values are ignored, since each check reads the status itself. Capturing r
    // by value keeps the monitor alive until its queued check has run. GLib holds the box as the
    // handler's data and calls destroyClosure when the handler goes away.
    auto* box = new Box{[](GNetworkMonitor*, gboolean) {
        for (auto& r : notifyingMonitors()) runOnMain([r] { r->checkForChange(); });
    }};
    g_signal_connect_data(monitor, "network-changed", G_CALLBACK(&Box::call), box,
                          &Box::destroyClosure<GClosure*>, GConnectFlags(0));
}

}  // namespace

Reachability::Reachability(std::string hostName)
    : hostName_(std::move(hostName)), notifier_(std::make_unique<Notifier>()) {}

Reachability::~Reachability() = default;

Reachability& Reachability::sharedReachability() {
    // Lives for the process; never torn down by static destructors.
    static auto* shared = new std::shared_ptr<Reachability>(reachabilityForInternetConnection());
    return **shared;
}

std::shared_ptr<Reachability> Reachability::reachabilityWithHostName(const std::string& hostName) {
    return std::shared_ptr<Reachability>(new Reachability(hostName));
}

std::shared_ptr<Reachability> Reachability::reachabilityForInternetConnection() {
    return std::shared_ptr<Reachability>(new Reachability(""));
}

NetworkStatus Reachability::currentReachabilityStatus() const {
    int forced = gForcedStatus.load();
    // Zero is a real forced value (NotReachable), so only a negative number means that the system
    // decides.
    if (forced >= 0) return static_cast<NetworkStatus>(forced);
    return systemStatus();
}

bool Reachability::startNotifier() {
    {
        std::lock_guard<std::mutex> lock(notifier_->mutex);
        if (!notifier_->running) {
            notifier_->running = true;
            // The status at the start is the baseline: starting posts nothing, and only a later
            // difference does. A second start while running leaves the baseline and the list
            // alone. The monitor must be owned by a shared_ptr, as the factories arrange, for
            // weak_from_this() to find it.
            notifier_->lastReported = currentReachabilityStatus();
            std::lock_guard<std::mutex> registry(gNotifyingMutex);
            gNotifying.push_back(weak_from_this());
        }
    }
    // Under a forced status the system's signal is not needed yet; setForcedStatus() connects it
    // when the force is cleared. The call comes after the block because it takes gNotifyingMutex
    // itself.
    if (!forcedStatus()) watchSystemChanges();
    return true;
}

void Reachability::stopNotifier() {
    std::lock_guard<std::mutex> lock(notifier_->mutex);
    // Clearing this also silences checks already queued on the main loop, which look at it before
    // posting.
    notifier_->running = false;
    std::lock_guard<std::mutex> registry(gNotifyingMutex);
    gNotifying.erase(std::remove_if(gNotifying.begin(), gNotifying.end(),
                                    [this](const std::weak_ptr<Reachability>& w) {
                                        auto r = w.lock();
                                        return !r || r.get() == this;
                                    }),
                     gNotifying.end());
}

void Reachability::checkForChange() {
    NetworkStatus now = currentReachabilityStatus();
    {
        // Comparing and storing under one lock lets only one of two simultaneous checks report a
        // change. Going from Wi-Fi (2) to no network (0) posts once; a further signal with the
        // status still 0 returns here.
        std::lock_guard<std::mutex> lock(notifier_->mutex);
        if (!notifier_->running || now == notifier_->lastReported) return;
        notifier_->lastReported = now;
    }
    // Posted with the lock released, so that an observer may call stopNotifier() on this monitor
    // without deadlock.
    NotificationCenter::defaultCenter().postNotificationName(kNetworkReachabilityChangedNotification, this);
}

void Reachability::setForcedStatus(std::optional<NetworkStatus> status) {
    gForcedStatus = status ? static_cast<int>(*status) : -1;
    // Notifiers started under a forced status did not connect to the system, so that is made up
    // for here.
    if (!status && !notifyingMonitors().empty()) watchSystemChanges();
    for (auto& r : notifyingMonitors()) runOnMain([r] { r->checkForChange(); });
}

std::optional<NetworkStatus> Reachability::forcedStatus() {
    int forced = gForcedStatus.load();
    if (forced < 0) return std::nullopt;
    return static_cast<NetworkStatus>(forced);
}

}  // namespace platform

// A new process's Reachability (tests).
[[maybe_unused]] static const bool kReachabilityResetRegistered = platform::SharedInstances::registerReset(
    "Reachability", platform::ResetStage::Platform, [] { platform::Reachability::setForcedStatus(std::nullopt); });
