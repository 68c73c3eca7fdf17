#pragma once
// A source of the device's position. The delegate is told of each new position or of a failure,
// on the main thread. This machine has no positioning service: the local manager starts and stops
// but never reports a position (the reader then posts its device information without one).

#include "platform/Error.h"

#include <optional>

namespace platform {

struct Location {
    double latitude = 0;
    double longitude = 0;
};

class LocationManager;

class LocationManagerDelegate {
public:
    virtual ~LocationManagerDelegate() = default;
    virtual void locationManagerDidUpdate(LocationManager& manager, const Location& newLocation,
                                          const std::optional<Location>& oldLocation) = 0;
    virtual void locationManagerDidFail(LocationManager& manager, const Error& error) = 0;
};

class LocationManager {
public:
    virtual ~LocationManager() = default;
    // Not owned: the delegate clears itself (setDelegate(nullptr)) before it goes.
    void setDelegate(LocationManagerDelegate* delegate) { delegate_ = delegate; }
    LocationManagerDelegate* delegate() const { return delegate_; }
    virtual void startUpdatingLocation() { updating_ = true; }
    virtual void stopUpdatingLocation() { updating_ = false; }
    bool isUpdatingLocation() const { return updating_; }

private:
    LocationManagerDelegate* delegate_ = nullptr;
    bool updating_ = false;
};

}  // namespace platform
