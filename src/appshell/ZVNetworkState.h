#pragma once
// The application delegate's state of network reachability and the device location.
// Zelvo_IPadAppDelegate holds it; code reaches it through the delegate's accessors, any thread:
// every flag and number is atomic and every object field is guarded by the lock of this part, and
// an accessor answers a copy (a shared object is held through std::shared_ptr). Text fields answer
// "" when no text is set.

#include "platform/LocationManager.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

class ZVNetworkState {
public:
    // network reachability as last seen
    bool isReachable() const { return isReachable_.load(); }
    void setIsReachable(bool value) { isReachable_.store(value); }
    // device location "%lf,%lf", or empty
    std::string locationInfo() const { std::lock_guard<std::mutex> lock(mutex_); return mLocationInfo; }
    void setLocationInfo(std::string value) { std::lock_guard<std::mutex> lock(mutex_); mLocationInfo = std::move(value); }
    // location manager kept by the delegate (Zelvo_IPadAppDelegate::setLocationManager)
    std::shared_ptr<platform::LocationManager> locationManager() const { std::lock_guard<std::mutex> lock(mutex_); return mLocationManager; }
    // reverse geocoder; likewise never made
    std::shared_ptr<void> reverseGeocoder() const { std::lock_guard<std::mutex> lock(mutex_); return mReverseGeocoder; }
    void setReverseGeocoder(std::shared_ptr<void> value) { std::lock_guard<std::mutex> lock(mutex_); mReverseGeocoder = std::move(value); }
    // country code of the found place
    std::string userLocation() const { std::lock_guard<std::mutex> lock(mutex_); return mUserLocation; }
    void setUserLocation(std::string value) { std::lock_guard<std::mutex> lock(mutex_); mUserLocation = std::move(value); }

private:
    mutable std::mutex mutex_;
    std::atomic<bool> isReachable_{false};
    std::string mLocationInfo;

protected:
    void storeLocationManager(std::shared_ptr<platform::LocationManager> value) { std::lock_guard<std::mutex> lock(mutex_); mLocationManager = std::move(value); }

private:
    std::shared_ptr<platform::LocationManager> mLocationManager;
    std::shared_ptr<void> mReverseGeocoder;
    std::string mUserLocation;
};
