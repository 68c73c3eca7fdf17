#pragma once
// The ad controller through which screens ask for interstitial ads. This build shows no ads: every
// query answers that there is no ad, creating and loading do nothing, and presenting writes a
// "pending" line, so the callers' counters and decisions run as they would and always take their
// no-ad path.
//
// The calls are virtual so that tests can put a controller of their own in place
// (setSharedInstance) that records the calls and answers that an ad is there.
//
// Main thread only.

#include <memory>
#include <string>

namespace platform {
class ViewController;
}

class ZVAdsController {
public:
    virtual ~ZVAdsController() = default;

    static ZVAdsController& sharedInstance();
    // Tests: the controller in use until the process state is reset (nil puts the inert one back).
    static void setSharedInstance(std::shared_ptr<ZVAdsController> controller);

    // Whether an ad of the type has been made; no.
    virtual bool isAdsGetCreatedForType(int type);
    virtual void createAdOfType(int type);
    // Whether an ad of the type is ready to be shown; no.
    virtual bool isAdsPresentForType(int type);
    // Shows the ad of the type over the screen; here only a log line.
    virtual void presentAdOfType(int type, platform::ViewController* screen);
    // Asks the ad service for the gallery's interstitial of a section.
    virtual void loadAdmobGalleryInterstitialAdWithSection(const std::string& section, const std::string& type);
};
