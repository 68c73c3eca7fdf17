/*
 * Shows the launch image and moves the launch on from it. Loading the view picks an image by
 * screen size, scale and system, and 0.1 s after the screen appears the receiver of launch steps
 * is told to run the second stage. The logo step looks for a link in the cached ads JSON, takes
 * the picture from the cache or downloads it in the background, and fades it in over the launch
 * image. The end of that fade reports the step as finished, and a missing link reports it
 * directly.
 */
#include "appshell/ZLSplashViewController.h"

#include "appshell/Zelvo_IPadAppDelegate.h"
#include "core/CustomizationSingleton.h"
#include "core/ZVAppSettingsManager.h"
#include "core/ZVCache.h"
#include "core/ZVConstants.h"
#include "core/ZVUtilities.h"
#include "networking/ZVAppDelegateCalls.h"
#include "networking/ZVDownloadGate.h"
#include "platform/Bundle.h"
#include "platform/DispatchQueue.h"
#include "platform/HttpClient.h"
#include "platform/Log.h"
#include "platform/MainLoop.h"
#include "platform/UserDefaults.h"
#include "platform/ui/Application.h"

#include <cctype>
#include <cstdlib>
#include "platform/SharedInstances.h"

namespace {

// Height of the status bar that the view leaves free before system 7.
constexpr double kSplashStatusBarHeight = 20.0;
// Where the splash logo sits in the launch image.
constexpr double kLogoTop = 780.0;
// The ads folder of the cache.
constexpr int kAdsDirectory = ZVCacheDirectoryAds;

// Not owned: the receiver must be cleared with nullptr before it is destroyed, since launchSteps
// prefers it whenever it is set.
ZLSplashLaunchSteps* gLaunchStepsReceiver = nullptr;

// Compares as a number because text order would put "10.2" before "7". Only the leading number is
// read, so "6.1.3" becomes 6.1.
bool system7OrLater() { return std::atof(platform::Application::shared().systemVersion().c_str()) >= 7.0; }

bool equalsIgnoringCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        // The casts are needed because tolower is undefined for negative values, which a signed
        // char gives for bytes above 127.
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    }
    return true;
}

// The link of the splash logo in the ads JSON, nullopt when there is none.
std::optional<std::string> splashLogoLink(const platform::Json& ads) {
    if (!ads.is_object()) return std::nullopt;
    for (const auto& [key, entry] : ads.items()) {
        if (!entry.is_object()) continue;
        const auto description = entry.find("ad_description");
        if (description == entry.end() || !description->is_string() ||
            !equalsIgnoringCase(description->get<std::string>(), "splashlogo")) {
            continue;
        }
        const auto images = entry.find("images");
        if (images == entry.end() || !images->is_array() || images->empty()) continue;
        // The choice is settled here: a bad first image ends the search with nullopt, whereas
        // entries without images were merely passed over.
        const platform::Json& first = images->front();
        if (!first.is_object()) return std::nullopt;
        const auto link = first.find("link");
        if (link == first.end() || !link->is_string() || link->get<std::string>().empty()) return std::nullopt;
        return link->get<std::string>();
    }
    return std::nullopt;
}

}  // namespace

ZLSplashViewController::ZLSplashViewController() = default;
ZLSplashViewController::~ZLSplashViewController() = default;

void ZLSplashViewController::setLaunchStepsReceiver(ZLSplashLaunchSteps* receiver) { gLaunchStepsReceiver = receiver; }

// May answer null when the delegate does not implement the steps, so callers test the result
// before using it.
ZLSplashLaunchSteps* ZLSplashViewController::launchSteps() {
    if (gLaunchStepsReceiver) return gLaunchStepsReceiver;
    // FIXME: the application delegate takes these steps once its launch sequence is built.
    return dynamic_cast<ZLSplashLaunchSteps*>(&ZVUtilities::getAppDelegate());
}

// ---- screen ----------------------------------------------------------------------------------

void ZLSplashViewController::loadView() {
    setView(std::make_shared<platform::View>());
    // Must exist before addDefaultImageForSize runs, which sets its frame and image without a null
    // check.
    mDefaultImageView = std::make_shared<platform::ImageView>();
    view().addSubview(mDefaultImageView);
    const platform::Size size = ZVUtilities::screenSize();
    addDefaultImageForSize(size.width, size.height);
    platform::Application::shared().setStatusBarHidden(false);
    if (auto customizer = CustomizationSingleton::sharedInstance().getInstance();
        customizer && customizer->isRefreshRequired(std::nullopt)) {
        if (auto strip = customizer->getUIView(std::nullopt)) view().addSubview(strip);
        customizer->setCustomStatusBarStyle(std::nullopt);
    }
    if (auto* steps = launchSteps()) {
        steps->cutomizeStatusBar("http://appsurl/splashscreen");
    } else {
        ZVLog("[APP_STATE] splash: status-bar styling step not available");
    }
}

void ZLSplashViewController::viewDidAppear(bool animated) {
    platform::ViewController::viewDidAppear(animated);
    std::weak_ptr<platform::ViewController> weak = weak_from_this();
    platform::MainLoop::main().postAfter(0.1, [weak] {
        // The splash may have gone within the 0.1 s, and then the stage is not started from here.
        if (!weak.lock()) return;
        if (auto* steps = launchSteps()) {
            steps->loadinRemainingForAppLaunch();
        } else {
            ZVLog("[APP_STATE] splash: second launch stage not available");
        }
    });
}

void ZLSplashViewController::viewWillTransitionToSize(platform::Size size) {
    // Set before the image is chosen, so that getDynamicSplash keeps its number and a turn shows
    // the same numbered picture.
    isFromOrientationMethod = true;
    addDefaultImageForSize(size.width, size.height);
    platform::ViewController::viewWillTransitionToSize(size);
}

void ZLSplashViewController::willRotateToInterfaceOrientation(platform::InterfaceOrientation orientation,
                                                              double duration) {
    isFromOrientationMethod = true;
    // The turn has not happened yet, so the size is asked for the coming orientation.
    const platform::Size size = ZVUtilities::screenSize(static_cast<int>(orientation));
    addDefaultImageForSize(size.width, size.height);
    platform::ViewController::willRotateToInterfaceOrientation(orientation, duration);
}

unsigned ZLSplashViewController::supportedInterfaceOrientations() const {
    return ZVUtilities::getAppDelegate().getPlistOrientation();
}

// ---- launch image ----------------------------------------------------------------------------

std::string ZLSplashViewController::tabletSplashSuffix(double height, double scale, bool system7) {
    const bool retina = scale == 2.0;
    if (height == 768) {
        if (system7) return retina ? "-Landscape7@2x.png" : "-Landscape7.png";
        return retina ? "-Landscape@2x.png" : "-Landscape.png";
    }
    if (system7) return retina ? "-Portrait7@2x.png" : "-Portrait7.png";
    return retina ? "-Portrait@2x.png" : "-Portrait.png";
}

std::string ZLSplashViewController::phoneSplashSuffix(double width, double height, double scale) {
    const bool retina = scale == 2.0;
    if (width == 568) return "-568h-Landscape-iPhone@2x.png";
    if (width == 480) return retina ? "-Landscape-iPhone@2x.png" : "-Landscape-iPhone.png";
    if (width == 667) return "-667h-Landscape-iPhone@2x.png";
    if (width == 736) return "-1104h-Landscape-iPhone@3x.png";
    if (height == 568) return "-568h@2x.png";
    if (height == 667) return "-667h@2x.png";
    if (height == 736) return "-1104h@3x.png";
    return retina ? "@2x.png" : ".png";
}

void ZLSplashViewController::addDefaultImageForSize(double width, double height) {
    resizeView(width, height);
    if (ZVUtilities::isIpadApp()) {
        setiPadSplashImages(width, height);
        return;
    }
    const double scale = platform::Application::shared().screenScale();
    mDefaultImageView->setImage(getDynamicSplash(phoneSplashSuffix(width, height, scale)));
}

void ZLSplashViewController::resizeView(double width, double height) {
    if (!system7OrLater()) {
        // The view is 20 points shorter than the screen here: 768 x 1024 gives a height of 1004.
        view().setFrame({0, 0, width, height - kSplashStatusBarHeight});
        if (ZVUtilities::isIpadApp()) {
            mDefaultImageView->setFrame({0, 0, width, height - kSplashStatusBarHeight});
        } else {
            // The phone image keeps its full height and moves up instead: at 320 x 480 it runs
            // from -20 to 460 in a view 460 high.
            mDefaultImageView->setFrame({0, -kSplashStatusBarHeight, width, height});
        }
        return;
    }
    view().setFrame({0, 0, width, height});
    mDefaultImageView->setFrame({0, 0, width, view().frame().size.height});
}

void ZLSplashViewController::setiPadSplashImages(double /*width*/, double height) {
    const double scale = platform::Application::shared().screenScale();
    auto image = getDynamicSplash(tabletSplashSuffix(height, scale, system7OrLater()));
    // Only logged; the empty result still goes to the image view in place of the earlier picture.
    if (!image) ZVLog("Default image is nil");
    mDefaultImageView->setImage(image);
}

std::optional<platform::Image> ZLSplashViewController::getDynamicSplash(const std::string& suffix) {
    if (!platform::Bundle::main().boolForInfoDictionaryKey("dynamicSplashScreen")) {
        return platform::Image::named("Default" + suffix);
    }
    // A load outside rotation advances to the next numbered picture.
    if (!isFromOrientationMethod) incrementImageCounter();
    auto& defaults = platform::UserDefaults::standardUserDefaults();
    long long n = defaults.integerForKey("lastSplash");
    // The stored number is 0 if a turn comes before any count was saved; numbering starts at 1.
    if (n == 0) n = 1;
    auto image = platform::Image::named("Default" + std::to_string(n) + suffix);
    if (!image) {
        // Past the last picture the cycle restarts. With Default1 to Default3 in the bundle, a
        // stored 3 becomes 4, which is not found, so 1 is shown. Without numbered pictures the
        // plain name is the last resort.
        n = 1;
        image = platform::Image::named("Default1" + suffix);
        if (!image) image = platform::Image::named("Default" + suffix);
    }
    // Saved after the fallback, so the next load goes from 1 to 2 instead of counting on from the
    // number that was not found.
    defaults.setInteger(n, "lastSplash");
    defaults.synchronize();
    return image;
}

// May store a number that has no picture; getDynamicSplash corrects it during the lookup.
void ZLSplashViewController::incrementImageCounter() {
    auto& defaults = platform::UserDefaults::standardUserDefaults();
    defaults.setInteger(defaults.integerForKey("lastSplash") + 1, "lastSplash");
    defaults.synchronize();
}

// ---- splash logo -----------------------------------------------------------------------------

void ZLSplashViewController::downloadAdLogo() {
    const auto text = ZVCache::sharedCache().stringForPath(kAdJsonDataPath, kAdsDirectory);
    const auto ads = text ? platform::parseJson(*text) : std::nullopt;
    const auto link = ads ? splashLogoLink(*ads) : std::nullopt;
    // A missing cache entry, unreadable JSON and an absent link all end here, so the launch still
    // hears that the step is over.
    if (!link) {
        noAddLogoPresent();
        return;
    }
    // The key is the picture's own link, the same one getAdLogoImageForURL stores under, so a
    // picture once fetched can be reused.
    if (auto cached = ZVCache::sharedCache().dataForPath(*link, kAdsDirectory)) {
        adLogoDownloaded(platform::Image::withData(*cached));
        return;
    }
    getAdLogoImageForURL(*link);
}

void ZLSplashViewController::getAdLogoImageForURL(const std::string& url) {
    std::weak_ptr<platform::ViewController> weak = weak_from_this();
    // The fetch holds its thread until the answer arrives, so it must not run on the main thread.
    // The weak pointer lets the splash go away meanwhile.
    platform::DispatchQueue::global().async([weak, url] {
        const ZVJudgedAnswer result = ZVDownloadGate::fetch(
            ZVDownloadKind::Picture, platform::UrlRequest::withString(url).setKind(platform::RequestKind::Image));
        std::optional<platform::Image> image;
        // Only a whole picture is shown and kept; an error page or a cut picture never is.
        if (result.accepted()) image = platform::Image::withData(result.body());
        if (image) {
            // Done whether or not the splash still exists, so a late download can still serve the
            // next request.
            ZVCache::sharedCache().storeDataOfTypeForPath(result.body(), kAdsDirectory, url);
        } else {
            ZVLog("[APP_STATE] splash logo not loaded from %s (%s)", url.c_str(), result.reason().c_str());
        }
        platform::runOnMain([weak, image] {
            if (auto self = std::dynamic_pointer_cast<ZLSplashViewController>(weak.lock())) self->adLogoDownloaded(image);
        });
    });
}

void ZLSplashViewController::adLogoDownloaded(const std::optional<platform::Image>& image) {
    // Called for its side effect: it loads the view if needed, and loadView creates the image view
    // tested next.
    view();
    if (!mDefaultImageView) {
        // A splash without the launch image (the video splash) shows no logo; the launch goes on.
        addLogoDisplayed();
        return;
    }
    // A missing picture still goes through the fade, because the end of the animation is what
    // reports the step.
    const platform::Size logo = image ? image->size() : platform::Size{};
    // Centred across the launch image: a logo 200 wide on an image 768 wide starts at x = 284.
    auto logoView = std::make_shared<platform::ImageView>(
        platform::Rect{(mDefaultImageView->frame().size.width - logo.width) / 2, kLogoTop, logo.width, logo.height});
    logoView->setImage(image);
    // Set outside the animation block, so that the fade has 0 as its starting point.
    logoView->setAlpha(0);
    mDefaultImageView->addSubview(logoView);
    platform::View::beginAnimations("Animate");
    platform::View::setAnimationDuration(0.4);
    // Without the delegate animationDidStop would not run, and the launch would never hear that
    // the logo step is over.
    platform::View::setAnimationDelegate(this);
    logoView->setAlpha(1);
    platform::View::commitAnimations();
}

void ZLSplashViewController::animationDidStop(const std::string& animationID, bool /*finished*/, void* /*context*/) {
    // The name tells the fade from the flip, which has the same delegate. An interrupted fade
    // reports too, since the finished argument is ignored.
    if (animationID == "Animate") addLogoDisplayed();
}

void ZLSplashViewController::animationWillStart(const std::string& animationID, void* /*context*/) {
    if (animationID == "View Flip") afterAnimationProceed();
}

void ZLSplashViewController::addLogoDisplayed() {
    // Captures nothing from the splash, so the report goes out even if the splash is destroyed
    // within the 0.1 s.
    platform::MainLoop::main().postAfter(0.1, [] {
        if (auto* steps = launchSteps()) {
            steps->adLogoDisplayFinished();
        } else {
            ZVLog("[APP_STATE] splash: logo step not available");
        }
    });
}

void ZLSplashViewController::noAddLogoPresent() {
    // Reports without the delay of addLogoDisplayed, so the receiver is called while
    // downloadAdLogo is still running.
    if (auto* steps = launchSteps()) {
        steps->adLogoDisplayFinished();
    } else {
        ZVLog("[APP_STATE] splash: logo step not available");
    }
}

void ZLSplashViewController::connectionDidFailWithError(const platform::Error& /*error*/) {
    ZVAppDelegateCalls::callDisplayNetWorkErrorOnCleanRefresh();
}

// ---- not called by the app ------------------------------------------------------------------

void ZLSplashViewController::animationCode() {
    // The flip's start, not its end, leads through animationWillStart to afterAnimationProceed.
    platform::View::beginAnimations("View Flip");
    platform::View::setAnimationDuration(0.5);
    platform::View::setAnimationCurve(platform::AnimationCurve::EaseInOut);
    platform::View::setAnimationTransition(platform::AnimationTransition::FlipFromLeft, &view(), true);
    platform::View::setAnimationDelegate(this);
    platform::View::commitAnimations();
}

void ZLSplashViewController::afterAnimationProceed() { view().setOpaque(true); }

// Blocks the caller until the answer arrives and, unlike the logo download, stores nothing in the
// cache. A refused answer gives nullopt.
std::optional<platform::Image> ZLSplashViewController::downloadSplashImage(const std::string& url) {
    platform::UrlRequest request = platform::UrlRequest::withString(url);
    request.timeoutInterval = ZVAppSettingsManager::sharedInstance().getRequestTimeOutTime();
    request.setKind(platform::RequestKind::Image);
    const ZVJudgedAnswer result = ZVDownloadGate::fetch(ZVDownloadKind::Picture, request);
    if (!result.accepted()) return std::nullopt;
    return platform::Image::withData(result.body());
}

// A new process's ZLSplashViewController launch steps (tests).
[[maybe_unused]] static const bool kSplashResetRegistered = platform::SharedInstances::registerReset(
    "ZLSplashViewController launch steps", platform::ResetStage::Shell,
    [] { ZLSplashViewController::setLaunchStepsReceiver(nullptr); });
