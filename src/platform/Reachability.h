#pragma once
// Whether the internet can be reached, and how, with a notification when that changes.
//
// The status comes from the system's network monitor (GIO): no usable network, or only a local
// one, is NotReachable; a metered connection is the carrier data network; any other connection
// counts as Wi-Fi. Nothing is sent over the network to find out. A monitor made for a host name
// keeps the name but answers the same status: reaching the network is what the callers ask.
//
// Tests set a status with setForcedStatus(); every monitor then answers it, and the ones whose
// notifier runs post the change.

#include <memory>
#include <optional>
#include <string>

namespace platform {

enum NetworkStatus : int {
    NotReachable = 0,
    ReachableViaCarrierDataNetwork = 1,
    ReachableViaWiFiNetwork = 2,
};

// Posted on the main loop with the Reachability whose status changed as its object.
inline const std::string kNetworkReachabilityChangedNotification = "kNetworkReachabilityChangedNotification";

class Reachability : public std::enable_shared_from_this<Reachability> {
public:
    // The process's monitor of the internet connection.
    static Reachability& sharedReachability();
    static std::shared_ptr<Reachability> reachabilityWithHostName(const std::string& hostName);
    static std::shared_ptr<Reachability> reachabilityForInternetConnection();

    ~Reachability();
    Reachability(const Reachability&) = delete;
    Reachability& operator=(const Reachability&) = delete;

    NetworkStatus currentReachabilityStatus() const;
    // The same status under the name older callers use.
    NetworkStatus internetConnectionStatus() const { return currentReachabilityStatus(); }
    bool isReachable() const { return currentReachabilityStatus() != NotReachable; }
    const std::string& hostName() const { return hostName_; }

    // From now on each change of the status posts kNetworkReachabilityChangedNotification through
    // the default NotificationCenter, on the main loop. Answers true.
    bool startNotifier();
    void stopNotifier();
    // Reads the status again and posts the notification when it differs from the last one this
    // monitor reported (the notifier does this on every change the system reports).
    void checkForChange();

    // Test switch: every monitor answers `status` until it is cleared with std::nullopt.
    static void setForcedStatus(std::optional<NetworkStatus> status);
    static std::optional<NetworkStatus> forcedStatus();

private:
    explicit Reachability(std::string hostName);

    const std::string hostName_;
    struct Notifier;
    std::unique_ptr<Notifier> notifier_;
};

}  // namespace platform
