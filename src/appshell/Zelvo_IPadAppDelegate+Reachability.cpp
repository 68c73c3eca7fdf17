// Whether the internet can be reached, the device-information post to the platform, and the
// location callbacks that would refine it.

#include "appshell/Zelvo_IPadAppDelegate.h"

#include "core/UIDevice+IdentifierAddition.h"
#include "core/ZVConstants.h"
#include "core/ZVEndpoints.h"
#include "core/ZVUtilities.h"
#include "networking/ZVDataSource.h"
#include "networking/ZVDownloadGate.h"
#include "platform/Dates.h"
#include "platform/DispatchQueue.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "platform/Reachability.h"

#include <cstdio>

namespace {

std::string formatted(const char* format, double a, double b) {
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, format, a, b);
    return buffer;
}

// Ends the observation of registerReachablityStatus when let go.
struct ReachabilityObservation {
    explicit ReachabilityObservation(platform::ObserverToken t) : token(t) {}
    ~ReachabilityObservation() { platform::NotificationCenter::defaultCenter().removeObserver(token); }
    platform::ObserverToken token;
};

// Marks a location or a failure as reported; true the first time only.
bool firstReport(std::shared_ptr<locationUpdateType> flags, int32_t locationUpdateType::*flag, Zelvo_IPadAppDelegate& delegate) {
    if (!flags) {
        flags = std::make_shared<locationUpdateType>();
        delegate.setLocUpdate(flags);
    }
    if ((*flags).*flag) return false;
    (*flags).*flag = 1;
    return true;
}

}  // namespace

bool Zelvo_IPadAppDelegate::isInternetAvailable() { return ZVUtilities::isInternetAvailable(); }

// ---- Device information ---------------------------------------------------------------------------

bool Zelvo_IPadAppDelegate::isPlatformHost(const platform::Url& url) {
    const std::string origin = platform::originOf(url);
    if (origin.empty()) return false;
    for (const ZVBuildSetting* base : {static_cast<const ZVBuildSetting*>(&ZVDomainURL), static_cast<const ZVBuildSetting*>(&ZVBasePNSURL),
                                       static_cast<const ZVBuildSetting*>(&ZVBaseResourceURL), &ZVAPIBaseURL}) {
        if (platform::originOf(platform::Url(base->buildValue())) == origin) return true;
    }
    return false;
}

std::string Zelvo_IPadAppDelegate::deviceInformationURL() {
    const std::string location = locationInfo();
    double latitude = 0, longitude = 0;
    std::optional<std::pair<double, double>> position;
    if (!location.empty() && std::sscanf(location.c_str(), "%lf,%lf", &latitude, &longitude) == 2)
        position = std::make_pair(latitude, longitude);
    return ZVEndpoints::current().deviceInformation(ZVUtilities::getAppVersion().value_or(std::string()),
                                                    UIDevice::deviceUniqueIdentifier(), position);
}

void Zelvo_IPadAppDelegate::updateLocationInBackground() {
    platform::UrlRequest request = platform::UrlRequest::withString(deviceInformationURL());
    request.httpMethod = "POST";
    request.setKind(platform::RequestKind::Settings);
    // The post carries the device id and the position: it goes to the platform's own servers only.
    if (!isPlatformHost(request.url)) {
        ZVLog("[APP_STATE] device information not sent: %s is not a platform server",
              platform::originOf(request.url).empty() ? "the URL" : platform::originOf(request.url).c_str());
        return;
    }
    platform::DispatchQueue::global().async([request] {
        const bool failed = !ZVDownloadGate::fetch(ZVDownloadKind::DeviceInformation, request).accepted();
        platform::runOnMain([failed] {
            // Without the device id: logs may be shared, the id is a secret's seed.
            if (failed) ZVLog("Not able to record device install info");
        });
    });
}

// ---- Location callbacks ---------------------------------------------------------------------------

void Zelvo_IPadAppDelegate::locationManager(const std::shared_ptr<void>& /*manager*/, const Location& newLocation,
                                            const std::optional<Location>& /*oldLocation*/) {
    setLocationInfo(formatted("%lf,%lf", newLocation.latitude, newLocation.longitude));
    if (firstReport(locUpdate(), &locationUpdateType::locationReported, *this)) updateLocationInBackground();
}

void Zelvo_IPadAppDelegate::locationManager(const std::shared_ptr<void>& /*manager*/, const platform::Error& /*error*/) {
    if (firstReport(locUpdate(), &locationUpdateType::failureReported, *this)) updateLocationInBackground();
}

void Zelvo_IPadAppDelegate::locationManagerDidUpdate(platform::LocationManager&, const Location& newLocation,
                                                     const std::optional<Location>& oldLocation) {
    locationManager(nullptr, newLocation, oldLocation);
}

void Zelvo_IPadAppDelegate::locationManagerDidFail(platform::LocationManager&, const platform::Error& error) {
    locationManager(nullptr, error);
}

void Zelvo_IPadAppDelegate::reverseGeocoder(const std::shared_ptr<void>& /*geocoder*/, const std::string& placemarkCountryCode) {
    setUserLocation(placemarkCountryCode);
}

void Zelvo_IPadAppDelegate::reverseGeocoder(const std::shared_ptr<void>& /*geocoder*/, const platform::Error& error) {
    // A geocoder would be started again for any error but code 1; none exists on this platform.
    if (error.code != 1 && reverseGeocoder()) ZVLog("[APP_STATE] reverse geocoding failed (%ld)", static_cast<long>(error.code));
}

// ---- Reachability changes ---------------------------------------------------------------------------

void Zelvo_IPadAppDelegate::registerReachablityStatus() {
    auto token = platform::NotificationCenter::defaultCenter().addObserver(
        platform::kNetworkReachabilityChangedNotification, nullptr,
        [this](const platform::Notification& note) { handleReachability(note.object); });
    reachabilityStatusObserver_ = std::make_shared<ReachabilityObservation>(token);
}

void Zelvo_IPadAppDelegate::handleReachability(const void* object) {
    const auto* monitor = static_cast<const platform::Reachability*>(object);
    const int status = monitor ? monitor->internetConnectionStatus()
                               : platform::Reachability::sharedReachability().internetConnectionStatus();
    const auto preload = ZVUtilities::getValueForKey("preloadImages", platform::UrlRequest::withString(homePageURLString()));
    if (preload != std::optional<std::string>("true") || status != platform::ReachableViaCarrierDataNetwork) return;
    ZVDataSource::sharedInstance().stopJsonImageCaching();
    reachabilityStatusObserver_.reset();
}

// ---- Timing marks -----------------------------------------------------------------------------------

void Zelvo_IPadAppDelegate::setInterval(double interval) { mInterval.store(interval); }

double Zelvo_IPadAppDelegate::getInterval() { return mInterval.load(); }

double Zelvo_IPadAppDelegate::getTotalTimeInterval() { return mTotalTimeInterval.load(); }

void Zelvo_IPadAppDelegate::displayTiming() {
    ZVLog("The images download time %f", platform::currentTime() - mInterval.load());
}
