/*
 * Holds the process's ad controller in one slot and gives its operations empty bodies. Callers go
 * through sharedInstance, which fills the slot on demand; setSharedInstance and the registered
 * reset replace or empty it. The operations touch no field, so whatever a caller stores in the
 * public members, such as the delegate, stays until the controller itself is replaced.
 */
#include "engagement/ZVAdsController.h"

#include "platform/SharedInstances.h"

namespace {

// A static inside a function is built on first use, so the slot is ready whichever source file's
// statics are initialised first. It is returned by reference because the callers below assign to
// it.
std::shared_ptr<ZVAdsController>& current() {
    static std::shared_ptr<ZVAdsController> controller;
    return controller;
}

// The constant exists for the registration its initialiser performs, hence the unused mark. The
// reset empties the slot, and the next sharedInstance call makes a fresh controller with default
// fields.
[[maybe_unused]] const bool kRegistered =
    platform::SharedInstances::registerReset("ZVAdsController", platform::ResetStage::Model, [] { current().reset(); });

}  // namespace

// The reference is valid while the slot holds this controller; fetch it again after a reset or a
// setSharedInstance call instead of keeping it.
ZVAdsController& ZVAdsController::sharedInstance() {
    if (!current()) current() = std::make_shared<ZVAdsController>();
    return *current();
}

void ZVAdsController::setSharedInstance(std::shared_ptr<ZVAdsController> controller) { current() = std::move(controller); }

// Every operation below is inert: there is no ad network in this build.

void ZVAdsController::createAdOfType(int) {}
void ZVAdsController::removeAdOfType(int) {}
bool ZVAdsController::isAdsGetCreatedForType(int) { return false; }
bool ZVAdsController::isAdsPresentForType(int) { return false; }
// Leaves isAdPresent untouched, so a screen that reads it right after this call sees false unless
// someone else has set it.
void ZVAdsController::presentAdOfType(int, platform::ViewController*) {}

void ZVAdsController::loadAdmobBannerAdWithSection(const std::string&, const std::string&) {}
void ZVAdsController::loadAdmobInterstitialAdWithSection(const std::string&, const std::string&) {}
void ZVAdsController::loadAdmobGalleryInterstitialAdWithSection(const std::string&, const std::string&) {}
void ZVAdsController::createDoubleClickBannerAd(platform::ViewController*) {}
void ZVAdsController::removeAndCreateDoDoubleClickBannerAd(platform::ViewController*) {}

void ZVAdsController::hideBannerAd() {}
void ZVAdsController::refreshAdmobBannerAd(platform::ViewController*) {}
void ZVAdsController::makeAdRefreshCallWithTimer(platform::Timer*) {}
void ZVAdsController::requestAdMobAdsOnOrientationChange() {}
bool ZVAdsController::isBannerAdPresent() { return false; }
float ZVAdsController::getBannerAdHeight() { return 0; }

void ZVAdsController::displayNativeInterstitialAd(platform::ViewController*) {}
void ZVAdsController::sendAdMobAnalytics(const std::string&, const std::string&) {}
void ZVAdsController::hideStatusBar() {}

void ZVAdsController::adViewDidReceiveAd(platform::View*) {}
void ZVAdsController::adViewDidFailToReceiveAd(platform::View*, const std::string&) {}
void ZVAdsController::interstitialDidReceiveAd(platform::View*) {}
void ZVAdsController::interstitialDidFailToReceiveAd(platform::View*, const std::string&) {}
void ZVAdsController::interstitialWillPresentScreen(platform::View*) {}
void ZVAdsController::interstitialWillDismissScreen(platform::View*) {}
void ZVAdsController::interstitialDidDismissScreen(platform::View*) {}
