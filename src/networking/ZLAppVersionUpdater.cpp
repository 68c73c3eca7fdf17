/*
 * Compares an announced version with the running one and, when it is newer, shows an upgrade
 * prompt that can lead to the store page. versionUpdate is the entry; an announcement that comes
 * before launch is kept and fed back through it by updateAppIfPending, and clickedButtonAtIndex
 * closes the cycle. The mutex guards the kept announcement and the store URL, while the two flags
 * are atomics. As long as a prompt is up, further announcements are dropped, not queued.
 */
#include "networking/ZLAppVersionUpdater.h"

#include "core/ZVDataSourceManager.h"
#include "core/ZVUtilities.h"
#include "networking/ZVShellSeam.h"
#include "platform/Log.h"
#include "platform/MainLoop.h"
#include "platform/SharedInstances.h"
#include "platform/UserDefaults.h"
#include "platform/ui/Application.h"
#include "platform/ui/OutsideOpener.h"
#include "networking/ZVFailureWords.h"

#include <cstdlib>

namespace {

using platform::Json;

constexpr int kUpgradeAlertTag = 1;

// Exists for its initialiser, which registers the reset while static objects are set up.
[[maybe_unused]] const bool kAppVersionUpdaterResetRegistered = platform::SharedInstances::registerReset(
    "ZLAppVersionUpdater", platform::ResetStage::Shell, [] { ZLAppVersionUpdater::shared().resetForTesting(); });

// A version text read as a float; text that is no number reads as 0.
double versionNumber(const std::string& text) { return std::strtod(text.c_str(), nullptr); }

// Answers a shared null value for a missing key or a non-object, so lookups need no checks in
// between. Otherwise the reference points into the given object, which must outlive it.
const Json& member(const Json& object, const char* key) {
    static const Json none;
    const Json* value = object.is_object() ? platform::objectForKey(object, key) : nullptr;
    return value ? *value : none;
}

}  // namespace

ZLAppVersionUpdater& ZLAppVersionUpdater::shared() {
    static ZLAppVersionUpdater instance;
    return instance;
}

void ZLAppVersionUpdater::resetForTesting() {
    std::lock_guard<std::mutex> lock(mutex_);
    mAppVersionInfo.reset();
    mAppStoreURL.clear();
    mUpdateAlertDisplayed.store(false);
    mIgnoreRefresh.store(false);
}

std::optional<Json> ZLAppVersionUpdater::appVersionInfo() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return mAppVersionInfo;
}

std::string ZLAppVersionUpdater::appStoreURL() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return mAppStoreURL;
}

void ZLAppVersionUpdater::versionUpdate(const Json& announcement) {
    if (!announcement.is_object() || mUpdateAlertDisplayed.load()) return;
    const Json& ios = member(announcement, "ios");
    // Parsing stops at the second point, so "4.2.1" and "4.2.9" both read as 4.2 and count as
    // equal. An unknown app version reads as 0, so an announced version above 0 then prompts.
    const double announced = versionNumber(platform::textForKey(ios.is_object() ? ios : Json::object(), "version"));
    const double current = versionNumber(ZVUtilities::getAppVersion().value_or(""));
    if (!(announced > current)) return;
    if (!ZVShellSeam::isAppLaunched()) {
        // A later announcement before launch replaces the one kept here.
        std::lock_guard<std::mutex> lock(mutex_);
        mAppVersionInfo = announcement;
        ZVLog("App is not launched");
        return;
    }
    const Json& prompt = member(announcement, "upgradeInfo");
    const Json promptObject = prompt.is_object() ? prompt : Json::object();
    {
        // The lock ends before the prompt is shown. This thread waits for the main thread there,
        // and the main thread may need the same mutex in appStoreURL().
        std::lock_guard<std::mutex> lock(mutex_);
        mAppStoreURL = platform::textForKey(ios.is_object() ? ios : Json::object(), "appStoreUrl");
    }
    const std::string noTitle = platform::textForKey(promptObject, "noActionTitle");
    const bool optional = platform::boolValue(member(promptObject, "optional"));
    if (!optional && platform::UserDefaults::standardUserDefaults().boolForKey("bgToFgRefresh")) mIgnoreRefresh.store(true);
    std::vector<std::string> others;
    // A mandatory prompt, or an optional one without this caption, has no button but index 0.
    if (optional && !noTitle.empty()) others.push_back(noTitle);
    auto alert = platform::AlertView::create(platform::textForKey(promptObject, "title"), platform::textForKey(promptObject, "msg"),
                                             this, platform::textForKey(promptObject, "yesActionTitle"), std::move(others));
    alert->setTag(kUpgradeAlertTag);
    // Raised before the prompt is shown, because the answer clears it. Raised afterwards, it could
    // overwrite a quick answer and block later prompts.
    mUpdateAlertDisplayed.store(true);
    platform::runOnMainAndWait([alert] { alert->show(); });
    ZVDataSourceManager::sharedInstance().resetForceDesignTimeStamp();
}

void ZLAppVersionUpdater::updateAppIfPending() {
    std::optional<Json> pending;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Takes the announcement out under the lock, then calls versionUpdate without it, since
        // that locks the same mutex. If the app still counts as not launched, versionUpdate keeps
        // the announcement again.
        pending.swap(mAppVersionInfo);
    }
    if (pending) versionUpdate(*pending);
}

void ZLAppVersionUpdater::clickedButtonAtIndex(platform::AlertView& alert, long buttonIndex) {
    if (buttonIndex == 0 && alert.tag() == kUpgradeAlertTag) {
        const platform::Url store(appStoreURL());
        // The address comes from the announcement, so another scheme is logged and not opened; the
        // prompt still ends below.
        const std::string scheme = platform::lowercaseScheme(store);
        if ((scheme == "http" || scheme == "https") && store.isValid()) {
            ZVFailureWords::handOver(store, ZVHandOver::Store);
        } else {
            ZVLog("[APP_STATE] the store page of the version update is not a web address; not opened");
        }
    }
    mUpdateAlertDisplayed.store(false);
    // The foreground refresh that a mandatory prompt held back may run again.
    mIgnoreRefresh.store(false);
}
