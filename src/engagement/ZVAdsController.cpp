#include "engagement/ZVAdsController.h"

#include "platform/Log.h"
#include "platform/SharedInstances.h"

namespace {

std::shared_ptr<ZVAdsController>& current() {
    static std::shared_ptr<ZVAdsController> controller;
    return controller;
}

[[maybe_unused]] const bool kRegistered =
    platform::SharedInstances::registerReset("ZVAdsController", platform::ResetStage::Model, [] { current().reset(); });

}  // namespace

ZVAdsController& ZVAdsController::sharedInstance() {
    if (!current()) current() = std::make_shared<ZVAdsController>();
    return *current();
}

void ZVAdsController::setSharedInstance(std::shared_ptr<ZVAdsController> controller) { current() = std::move(controller); }

bool ZVAdsController::isAdsGetCreatedForType(int) { return false; }

void ZVAdsController::createAdOfType(int) {}

bool ZVAdsController::isAdsPresentForType(int) { return false; }

void ZVAdsController::presentAdOfType(int type, platform::ViewController*) {
    ZVLog("pending: Ads, video, page turners and deep links (presenting an ad of type %d)", type);
}

void ZVAdsController::loadAdmobGalleryInterstitialAdWithSection(const std::string&, const std::string&) {}
