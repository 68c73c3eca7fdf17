/*
 * Answers typed questions about the app's settings, one JSON document that is replaced as a whole,
 * and supplies defaults for what it leaves out. A getter takes a snapshot of the shared pointer
 * under the lock, walks a key path with valueAt and passes the result through a helper such as
 * numeric, trueText or textOr, which decides what a missing or mistyped value means. The document
 * is const and a setter only swaps the pointer, so it can be read without the lock. The helpers
 * return pointers into the document, so the snapshot has to outlive them.
 */
#include "core/ZVAppSettingsManager.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <string_view>

#include "core/ZVUtilities.h"
#include "platform/Log.h"
#include "platform/SharedInstances.h"

using platform::Json;

namespace {

// The value at a key path below `root`; nullptr when a level is missing or is not a dictionary,
// or when the value is JSON null (all of which count as "absent").
const Json* valueAt(const Json* root, std::initializer_list<std::string_view> path) {
    // The result points into the document below `root` and is not a copy. For the path "adMob",
    // "unitId" the first round yields the "adMob" dictionary and the second the value inside it.
    const Json* value = root;
    for (std::string_view key : path) {
        // Tested before each step, so a null root or a text in the middle of the path ends the
        // walk, while the last value may be of any type.
        if (value == nullptr || !value->is_object()) return nullptr;
        value = platform::objectForKey(*value, key);
    }
    // Makes {"maxArticles": null} behave like a missing key, so that the getter's default applies.
    if (value != nullptr && value->is_null()) return nullptr;
    return value;
}

// Numbers may arrive as JSON numbers, booleans or texts; anything else counts as absent.
const Json* numeric(const Json* value) {
    // Only the type is checked. A text such as "abc" passes as present, and what number it gives
    // is up to the platform conversion the caller applies.
    if (value != nullptr && (value->is_number() || value->is_string() || value->is_boolean())) return value;
    return nullptr;
}

// Lets null through as null, so it can be wrapped around valueAt and its result handed to valueAt
// again.
const Json* dictionary(const Json* value) { return value != nullptr && value->is_object() ? value : nullptr; }

bool isText(const Json* value, std::string_view text) {
    // The comparison is exact and regards case. The JSON boolean true is no text, so it does not
    // equal "true"; trueText and unlessFalse inherit this.
    return value != nullptr && value->is_string() && value->get_ref<const std::string&>() == text;
}

// true-text: on only for the text "true" exactly.
bool trueText(const Json* value) { return isText(value, "true"); }
// unless-false: off only for the text "false" exactly.
bool unlessFalse(const Json* value) { return !isText(value, "false"); }

// Returns a copy, so the caller's value no longer depends on the snapshot. An absent value becomes
// JSON null, which makes a missing key and a stored null look the same to callers.
Json asStored(const Json* value) { return value != nullptr ? *value : Json(); }

// Page kinds: every kind exists while "includeTemplateTypes" is missing or empty; otherwise the
// array must hold the kind's word (whole-word match).
bool templateTypeIncluded(const Json* settings, std::string_view word) {
    const Json* types = valueAt(settings, {"includeTemplateTypes"});
    // A value that is no array also includes every kind. With ["articles"], the kind "articles"
    // exists and "article" does not.
    if (types == nullptr || !types->is_array() || types->empty()) return true;
    for (const Json& entry : *types) {
        if (entry.is_string() && entry.get_ref<const std::string&>() == word) return true;
    }
    return false;
}

// Animation numbers: read as a float, truncated toward zero; negative values give 0.
unsigned int animationType(const Json* value, unsigned int fallback) {
    value = numeric(value);
    if (value == nullptr) return fallback;
    float number = platform::floatValue(*value);
    // Written as a negation so that NaN ends here as well and never reaches the cast. 2.9 gives 2
    // and -1 gives 0, not the fallback.
    if (!(number > 0)) return 0;
    // Converting a float beyond the target's range is undefined. As a float the largest 32-bit
    // value rounds up to 4294967296, so any number below this limit fits.
    if (number >= static_cast<float>(std::numeric_limits<unsigned int>::max())) {
        return std::numeric_limits<unsigned int>::max();
    }
    return static_cast<unsigned int>(number);
}

// Milliseconds from the settings as seconds, with a default in seconds for a missing value.
double millisecondsAsSeconds(const Json* value, double fallbackSeconds) {
    value = numeric(value);
    // The fallback is already in seconds and is not divided. A stored 2500 gives 2.5, and a stored
    // 0 stays 0 instead of taking the fallback.
    if (value == nullptr) return fallbackSeconds;
    return platform::doubleValue(*value) / 1000.0;
}

double doubleOr(const Json* value, double fallback) {
    value = numeric(value);
    // Only an absent value takes the fallback; a stored 0 or a negative number is returned as it
    // is.
    return value != nullptr ? platform::doubleValue(*value) : fallback;
}

std::string textOr(const Json* value, const char* fallback) {
    // A stored empty text counts as present and is returned; a number or a dictionary gives the
    // fallback. `fallback` must not be null, since a std::string is built from it.
    return value != nullptr && value->is_string() ? value->get<std::string>() : std::string(fallback);
}

// The "appsurlFinishTimeout" object unless it is absent or switched off ("enabled" present and false).
const Json* enabledFinishTimeout(const Json* settings) {
    const Json* finish = dictionary(valueAt(settings, {"appsurlFinishTimeout"}));
    if (finish == nullptr) return nullptr;
    // A missing "enabled", or one that is a dictionary or an array, leaves the object switched on.
    // Callers pass the result straight to valueAt, where null simply means that each field below
    // it is absent.
    const Json* enabled = numeric(valueAt(finish, {"enabled"}));
    if (enabled != nullptr && !platform::boolValue(*enabled)) return nullptr;
    return finish;
}

// Gives objects such as {"type": "url", "key": ["link"]}; without an argument "key" is an empty
// array.
Json urlRule(Json keys = Json::array()) { return Json{{"type", "url"}, {"key", std::move(keys)}}; }

Json defaultDocumentDownloadRestrictions() {
    // Built anew on each call, so documentDownloadRestrictions can replace entries in the result
    // without touching shared state.
    Json mime = Json::object();
    mime["pdf"] = Json::array({"application/pdf"});
    mime["jpg"] = Json::array({"image/jpeg"});
    mime["jpeg"] = Json::array({"image/jpeg"});
    mime["png"] = Json::array({"image/png"});
    mime["pptx"] = Json::array({"application/vnd.openxmlformats-officedocument.presentationml.presentation"});
    mime["xlsx"] = Json::array({"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"});
    mime["docx"] = Json::array({"application/vnd.openxmlformats-officedocument.wordprocessingml.document"});
    mime["mov"] = Json::array({"video/quicktime"});
    mime["gif"] = Json::array({"image/gif"});
    mime["mp4"] = Json::array({"video/mp4"});
    mime["wmv"] = Json::array({"video/x-ms-wmv"});

    Json keys = Json::object();
    keys["media_url"] = urlRule();
    keys["download_url"] = urlRule();
    keys["thumb_image"] = urlRule();
    keys["image_url"] = urlRule(Json::array({"link"}));
    keys["img_det"] = Json{{"type", "array"}, {"key", Json::array({"link", "url"})}};

    Json catKeys = Json::object();
    catKeys["category_image_url"] = urlRule();

    Json restrictions = Json::object();
    restrictions["allowedMimeTypes"] = std::move(mime);
    restrictions["keysToDownload"] = std::move(keys);
    restrictions["catKeysToDownload"] = std::move(catKeys);
    return restrictions;
}

// A replacement entry counts only when it is a non-empty dictionary.
const Json* nonEmptyDictionary(const Json* source, std::string_view key) {
    const Json* value = dictionary(valueAt(source, {key}));
    // An empty dictionary in the settings therefore cannot wipe out the defaults; it counts as not
    // given.
    return value != nullptr && !value->empty() ? value : nullptr;
}

}  // namespace

// ---- lifecycle ----------------------------------------------------------------------------------

ZVAppSettingsManager::ZVAppSettingsManager() : mAppSettingsDict(std::make_shared<const Json>(Json::object())) {}

// The object is never deleted, so the reference stays valid until the process ends, also for code
// that runs during static destruction.
ZVAppSettingsManager& ZVAppSettingsManager::sharedInstance() {
    // A function-local static is created exactly once, also when several threads ask first.
    static ZVAppSettingsManager* instance = new ZVAppSettingsManager();
    return *instance;
}

void ZVAppSettingsManager::resetSharedInstanceForTesting() {
    // The one instance is emptied in place, so references taken earlier stay valid. Both members
    // are written directly under a single lock; calling the setters here would lock the same mutex
    // a second time.
    ZVAppSettingsManager& manager = sharedInstance();
    std::lock_guard<std::mutex> guard(manager.mLock);
    manager.mAppSettingsDict = std::make_shared<const Json>(Json::object());
    manager.mRefreshFailMsg.clear();
}

// ---- raw access ---------------------------------------------------------------------------------

std::shared_ptr<const Json> ZVAppSettingsManager::snapshot() const {
    // Only the copy of the pointer needs the lock. A document replaced afterwards lives on until
    // the last snapshot of it is released, so a getter sees one consistent state throughout.
    std::lock_guard<std::mutex> guard(mLock);
    return mAppSettingsDict;
}

std::shared_ptr<const Json> ZVAppSettingsManager::appSettingsDict() const { return snapshot(); }

void ZVAppSettingsManager::setAppSettingsDict(std::shared_ptr<const Json> settings) {
    // Null is accepted and means that no settings have been downloaded, which pageTransitionInfo
    // and getSupportedOrientation log. The state after construction is different: an empty
    // dictionary, which gives defaults without a log line.
    std::lock_guard<std::mutex> guard(mLock);
    mAppSettingsDict = std::move(settings);
}

void ZVAppSettingsManager::setAppSettingsDict(Json settings) {
    // The document is moved into its shared pointer before the other overload takes the lock, so
    // the lock is held only for the swap.
    setAppSettingsDict(std::make_shared<const Json>(std::move(settings)));
}

Json ZVAppSettingsManager::getObjectForKey(const std::string& key) const {
    auto settings = snapshot();
    // The path has a single element, so this looks at the top level of the settings only.
    return asStored(valueAt(settings.get(), {key}));
}

std::string ZVAppSettingsManager::refreshFailMsg() const {
    std::lock_guard<std::mutex> guard(mLock);
    return mRefreshFailMsg;
}

void ZVAppSettingsManager::setRefreshFailMsg(const std::string& message) {
    std::lock_guard<std::mutex> guard(mLock);
    mRefreshFailMsg = message;
}

// ---- page kinds present -------------------------------------------------------------------------

bool ZVAppSettingsManager::isCategoryPageExists() const { return templateTypeIncluded(snapshot().get(), "categories"); }
// The temporary snapshot lives until the end of the return statement, which covers all the reading
// templateTypeIncluded does.
bool ZVAppSettingsManager::isArticlesPageExists() const { return templateTypeIncluded(snapshot().get(), "articles"); }
bool ZVAppSettingsManager::isArticlePageExists() const { return templateTypeIncluded(snapshot().get(), "article"); }
bool ZVAppSettingsManager::isSectionExists() const { return templateTypeIncluded(snapshot().get(), "sections"); }
bool ZVAppSettingsManager::isToolBarExists() const { return templateTypeIncluded(snapshot().get(), "toolbars"); }
bool ZVAppSettingsManager::isFavoritePageExists() const { return templateTypeIncluded(snapshot().get(), "favorite"); }
bool ZVAppSettingsManager::isSearchPageExists() const { return templateTypeIncluded(snapshot().get(), "search"); }

// ---- page animations ----------------------------------------------------------------------------

unsigned int ZVAppSettingsManager::getArticleAnimationType() const {
    // Article and favorites pages fall back to 3, articles and category pages to 2. The fallback
    // is for absent values only; a stored negative number gives 0.
    return animationType(valueAt(snapshot().get(), {"Article_AnimationType"}), 3);
}
unsigned int ZVAppSettingsManager::getArticlesAnimationType() const {
    return animationType(valueAt(snapshot().get(), {"Articles_AnimationType"}), 2);
}
unsigned int ZVAppSettingsManager::getCategoryAnimationType() const {
    return animationType(valueAt(snapshot().get(), {"Category_AnimationType"}), 2);
}
unsigned int ZVAppSettingsManager::getFavoritesAnimationType() const {
    return animationType(valueAt(snapshot().get(), {"Favorites_AnimationType"}), 3);
}

// ---- time-outs, intervals and counts ------------------------------------------------------------

float ZVAppSettingsManager::getRequestTimeOutTime() const {
    auto settings = snapshot();
    // This value is in seconds, unlike the settings read through millisecondsAsSeconds. The local
    // snapshot keeps the document alive while `value` is in use.
    const Json* value = numeric(valueAt(settings.get(), {"badNetwork", "reqTimeout"}));
    float seconds = value != nullptr ? platform::floatValue(*value) : 0.0f;
    // Zero and negative numbers count as not set: a stored "30" gives 30, while 0 gives the
    // default of 60 in a preview and 15 otherwise.
    if (seconds > 0) return seconds;
    // A preview runs against a slower staging server.
    return (ZVUtilities::isPreviewLaunch() || ZVUtilities::isPreviewMacroEnabled()) ? 60.0f : 15.0f;
}

float ZVAppSettingsManager::getFetchAllRequestTimeOutTime() const {
    auto settings = snapshot();
    const Json* value = numeric(valueAt(settings.get(), {"badNetwork", "fetchAllReqTimeout"}));
    float seconds = value != nullptr ? platform::floatValue(*value) : 0.0f;
    // Same rule for zero and negative numbers, but the default is 15 in a preview too.
    return seconds > 0 ? seconds : 15.0f;
}

std::string ZVAppSettingsManager::getRequestTimeOutMsg() const {
    auto settings = snapshot();
    return textOr(valueAt(settings.get(), {"badNetwork", "refreshTimeoutMsg"}),
                  "Unable to refresh. Could not connect to internet.");
}

std::string ZVAppSettingsManager::getFetchAllRequestTimeOutMsg() const {
    auto settings = snapshot();
    return textOr(valueAt(settings.get(), {"badNetwork", "fetchAllTimeoutMsg"}),
                  "Unable to fetch remaining fetch. Please try again later.");
}

double ZVAppSettingsManager::cacheStatusTimeout() const {
    // Stored in milliseconds and returned in seconds: 500 gives 0.5, a missing value 2.
    return millisecondsAsSeconds(valueAt(snapshot().get(), {"CacheStatusTimeout"}), 2.0);
}

double ZVAppSettingsManager::B2FRefreshInterval() const {
    return millisecondsAsSeconds(valueAt(snapshot().get(), {"B2FRefreshInterval"}), 0.0);
}

double ZVAppSettingsManager::getAppurlFinishTimeoutInSec() const {
    auto settings = snapshot();
    // Already in seconds, so nothing is divided. A switched-off or missing object gives 20 as
    // well, so the result does not tell whether the time-out is enabled.
    const Json* seconds = numeric(valueAt(enabledFinishTimeout(settings.get()), {"timeoutInSec"}));
    return seconds != nullptr ? static_cast<double>(platform::floatValue(*seconds)) : 20.0;
}

bool ZVAppSettingsManager::needNavigationOnPageLoadTimeOut() const {
    auto settings = snapshot();
    const Json* navigate = numeric(valueAt(enabledFinishTimeout(settings.get()), {"navigate"}));
    // True only if the object exists, is not switched off and holds a true "navigate"; anything
    // missing on the way means no navigation.
    return navigate != nullptr && platform::boolValue(*navigate);
}

int ZVAppSettingsManager::getMaxArticlesCount() const {
    auto settings = snapshot();
    const Json* value = numeric(valueAt(settings.get(), {"maxArticles"}));
    int count = value != nullptr ? platform::intValue(*value) : 0;
    // A stored 0 is treated like a missing value and gives 100; a negative count is passed on
    // unchanged.
    return count != 0 ? count : 100;
}

double ZVAppSettingsManager::inAppNotificationDisplayTimeout() const {
    auto settings = snapshot();
    const Json* value = numeric(valueAt(settings.get(), {"pushNotificationSettings", "InAppNotifDisplayTimeout"}));
    if (value == nullptr) return 5.0;
    // The stored number is in milliseconds: 3000 gives 3 seconds. The default of 5 above is in
    // seconds already.
    return static_cast<double>(platform::floatValue(*value)) / 1000.0;
}

double ZVAppSettingsManager::pollingIntervalForReview() const {
    // The polling intervals are handed out in the unit they are stored in, with 0 for a missing
    // one.
    return doubleOr(valueAt(snapshot().get(), {"polling", "intervals", "review"}), 0.0);
}
double ZVAppSettingsManager::pollingIntervalforBook() const {
    return doubleOr(valueAt(snapshot().get(), {"polling", "intervals", "book"}), 0.0);
}
double ZVAppSettingsManager::pollingIntervalForCustomContent() const {
    return doubleOr(valueAt(snapshot().get(), {"polling", "intervals", "customContent"}), 0.0);
}
double ZVAppSettingsManager::pollingIntervalForNotification() const {
    return doubleOr(valueAt(snapshot().get(), {"polling", "intervals", "notification"}), 0.0);
}
double ZVAppSettingsManager::pollingIntervalForCacheStatus() const {
    double seconds = doubleOr(valueAt(snapshot().get(), {"polling", "intervals", "CacheStatus"}), 0.0);
    // Unlike the other polling intervals, 0 does not reach the caller here: a missing or zero
    // value becomes 180.
    return seconds != 0 ? seconds : 180.0;
}

int ZVAppSettingsManager::getCustomActivityIndicatorStyle() const {
    auto settings = snapshot();
    const Json* value = numeric(valueAt(settings.get(), {"customActivityIndicator"}));
    return value != nullptr ? platform::intValue(*value) : 0;
}

// ---- switches -----------------------------------------------------------------------------------

bool ZVAppSettingsManager::shouldUpdateToolBarsOnNavigation() const {
    // Switches read through unlessFalse are on by default, and anything but the text "false"
    // leaves them on, the JSON boolean false included.
    return unlessFalse(valueAt(snapshot().get(), {"invokeGetContextIOS"}));
}
bool ZVAppSettingsManager::isGetAllActiveTemplatesEnabled() const {
    return unlessFalse(valueAt(snapshot().get(), {"enableGetAllActiveTemplates"}));
}
bool ZVAppSettingsManager::shouldEnableDelayedScroll() const {
    return unlessFalse(valueAt(snapshot().get(), {"enableDelayedScroll"}));
}
bool ZVAppSettingsManager::getStatusBarInfo() const {
    return unlessFalse(valueAt(snapshot().get(), {"adjustViewsForStatusBar"}));
}
bool ZVAppSettingsManager::shouldShowZelvoAdsInlineWithArticle() const {
    // Switches read through trueText are off by default and need the text "true"; the JSON boolean
    // true leaves them off.
    return trueText(valueAt(snapshot().get(), {"interstitialAd", "enableInline"}));
}
bool ZVAppSettingsManager::shouldEnableDisplayActivityWheel() const {
    return trueText(valueAt(snapshot().get(), {"displayActivityWheel"}));
}
bool ZVAppSettingsManager::isFavICloudStorageEnabled() const {
    return trueText(valueAt(snapshot().get(), {"enableFavICloudStorage"}));
}
bool ZVAppSettingsManager::shouldBackupArticlePage() const {
    return trueText(valueAt(snapshot().get(), {"backupArticlePage"}));
}
bool ZVAppSettingsManager::getCustomPopoverInfo() const {
    return trueText(valueAt(snapshot().get(), {"customPopover"}));
}
bool ZVAppSettingsManager::shouldBackgroundToForegroundRefresh() const {
    return trueText(valueAt(snapshot().get(), {"backgroundToForegroundRefresh"}));
}
bool ZVAppSettingsManager::isAdMobMobBannerAdPresent() const {
    // Only presence counts: an empty dictionary is enough, while a JSON null is the same as no
    // entry.
    return valueAt(snapshot().get(), {"adMob"}) != nullptr;
}

bool ZVAppSettingsManager::shouldEnablePushNotification() const {
    auto settings = snapshot();
    const Json* nested = numeric(valueAt(settings.get(), {"pushNotificationSettings", "isPushNotificationEnabled"}));
    const Json* topLevel = numeric(valueAt(settings.get(), {"isPushNotificationEnabled"}));
    // Either place can switch this on. A false in one does not overrule a true in the other.
    return (nested != nullptr && platform::boolValue(*nested)) || (topLevel != nullptr && platform::boolValue(*topLevel));
}

bool ZVAppSettingsManager::notificationStoreEnabled() const {
    auto settings = snapshot();
    const Json* nested = numeric(valueAt(settings.get(), {"pushNotificationSettings", "NotificationStoreRequired"}));
    // The two places are read differently: the nested value may be a boolean, a number or a text,
    // the top-level one only the text "true".
    return (nested != nullptr && platform::boolValue(*nested)) ||
           trueText(valueAt(settings.get(), {"NotificationStoreRequired"}));
}

bool ZVAppSettingsManager::multipleDocumentDownloadEnabled() const {
    auto settings = snapshot();
    const Json* queueEnabled = numeric(valueAt(dictionary(valueAt(settings.get(), {"documentDownload"})), {"queueEnabled"}));
    // On unless "queueEnabled" is present and converts to false; a missing "documentDownload"
    // leaves it on too.
    return queueEnabled == nullptr || platform::boolValue(*queueEnabled);
}

// This answer and the next are fixed; the settings are not consulted.
bool ZVAppSettingsManager::shouldEnableBackCallback() const { return true; }
bool ZVAppSettingsManager::shouldEnableYuMeAd() const { return false; }

// ---- values handed out as stored ----------------------------------------------------------------

Json ZVAppSettingsManager::pageTransitionInfo() const {
    auto settings = snapshot();
    // A null document and a missing "transitions" entry both give JSON null; only the first is
    // logged.
    if (settings == nullptr) {
        ZVLog("Setting not yet downloaded");
        return Json();
    }
    return asStored(valueAt(settings.get(), {"transitions"}));
}

Json ZVAppSettingsManager::imageDownloadList() const { return asStored(valueAt(snapshot().get(), {"imageDownload"})); }
Json ZVAppSettingsManager::noContentTemplate() const { return asStored(valueAt(snapshot().get(), {"noContentTemplate"})); }
// Hands out the stored value itself, not a yes or no, so the caller has to look inside it.
Json ZVAppSettingsManager::shouldEnableInterstitialAd() const { return asStored(valueAt(snapshot().get(), {"interstitialAd"})); }
Json ZVAppSettingsManager::getAdmobBackGroundColor() const {
    // JSON null when "adMob" is missing as well as when only the colour is.
    return asStored(valueAt(snapshot().get(), {"adMob", "adBackgroundColor"}));
}
Json ZVAppSettingsManager::getAddMobBannerAdUnitID() const { return asStored(valueAt(snapshot().get(), {"adMob", "unitId"})); }
Json ZVAppSettingsManager::getAdmobPosition() const { return asStored(valueAt(snapshot().get(), {"adMob", "position"})); }
Json ZVAppSettingsManager::getPageControllerInfo() const { return asStored(valueAt(snapshot().get(), {"pageCountInfo"})); }
Json ZVAppSettingsManager::getInstantNavigationDict() const {
    return asStored(valueAt(snapshot().get(), {"instantNavigation"}));
}
Json ZVAppSettingsManager::getAnalyticInfo() const { return asStored(valueAt(snapshot().get(), {"analytics"})); }
Json ZVAppSettingsManager::getContentOnLaunchInfo() const { return asStored(valueAt(snapshot().get(), {"contentOnLaunch"})); }
Json ZVAppSettingsManager::getRefreshOnLaunchInfo() const {
    return asStored(valueAt(snapshot().get(), {"quitToLaunchRefresh"}));
}
Json ZVAppSettingsManager::getBackgroundToForegroundRefresh() const {
    // shouldBackgroundToForegroundRefresh reads the same key as a switch; here it comes back in
    // whatever type it was stored.
    return asStored(valueAt(snapshot().get(), {"backgroundToForegroundRefresh"}));
}
Json ZVAppSettingsManager::getiCloudContainerName() const {
    return asStored(valueAt(snapshot().get(), {"iCloudContainerName"}));
}
Json ZVAppSettingsManager::getLocalizationURL() const { return asStored(valueAt(snapshot().get(), {"localizationUrl"})); }
Json ZVAppSettingsManager::articleSpotLightSearchMapping() const {
    return asStored(valueAt(snapshot().get(), {"spotlightSearch", "article"}));
}
Json ZVAppSettingsManager::bookSpotLightSearchMapping() const {
    return asStored(valueAt(snapshot().get(), {"spotlightSearch", "book"}));
}
Json ZVAppSettingsManager::customContentSpotLightSearchMapping() const {
    return asStored(valueAt(snapshot().get(), {"spotlightSearch", "customContent"}));
}

// ---- other typed values -------------------------------------------------------------------------

int ZVAppSettingsManager::getSupportedOrientation() const {
    auto settings = snapshot();
    if (settings == nullptr) {
        ZVLog("Setting not yet downloaded");
        return 1;
    }
    // Gives 2 for "portrait", 3 for "landscape" and 1 for everything else, including a missing
    // value and other spellings such as "Portrait".
    const Json* orientation = valueAt(settings.get(), {"orientation"});
    if (isText(orientation, "portrait")) return 2;
    if (isText(orientation, "landscape")) return 3;
    return 1;
}

double ZVAppSettingsManager::getAddMobBannerInitialLaunchDelay() const {
    // Milliseconds in the settings, seconds in the result: 1500 gives 1.5, a missing value 2. The
    // refresh delay below works alike with a default of 10.
    return millisecondsAsSeconds(valueAt(snapshot().get(), {"adMob", "initialDelay"}), 2.0);
}
double ZVAppSettingsManager::getAddMobBannerRefreshDelay() const {
    return millisecondsAsSeconds(valueAt(snapshot().get(), {"adMob", "refreshDelay"}), 10.0);
}
double ZVAppSettingsManager::getAddMobBannerAdWidth() const {
    const Json* value = numeric(valueAt(snapshot().get(), {"adMob", "width"}));
    return value != nullptr ? static_cast<double>(platform::floatValue(*value)) : 0.0;
}
double ZVAppSettingsManager::getAddMobBannerAdHeight() const {
    const Json* value = numeric(valueAt(snapshot().get(), {"adMob", "height"}));
    return value != nullptr ? static_cast<double>(platform::floatValue(*value)) : 0.0;
}
int ZVAppSettingsManager::yuMeAdSwipeCount() const {
    const Json* value = numeric(valueAt(snapshot().get(), {"YuMeAd", "swipeCount"}));
    return value != nullptr ? platform::intValue(*value) : 0;
}

Json ZVAppSettingsManager::documentDownloadRestrictions() const {
    auto settings = snapshot();
    Json restrictions = defaultDocumentDownloadRestrictions();
    const Json* fromDownload = dictionary(valueAt(settings.get(), {"documentDownload", "restrictions"}));
    const Json* topLevel = dictionary(valueAt(settings.get(), {"documentDownloadRestrictions"}));
    // One source is chosen as a whole. If "documentDownload" has a "restrictions" dictionary, even
    // an empty one, the top-level dictionary is ignored, and entries the chosen source lacks keep
    // the built-in defaults.
    const Json* source = fromDownload != nullptr ? fromDownload : topLevel;
    if (source != nullptr) {
        // Each entry is replaced whole; single extensions or fields are never merged.
        if (const Json* mime = nonEmptyDictionary(source, "allowedMimeTypes")) restrictions["allowedMimeTypes"] = *mime;
        if (const Json* keys = nonEmptyDictionary(source, "keysToDownload")) restrictions["keysToDownload"] = *keys;
        // Category fields come only from "documentDownload" → "restrictions".
        if (const Json* catKeys = nonEmptyDictionary(fromDownload, "catKeysToDownload")) {
            restrictions["catKeysToDownload"] = *catKeys;
        }
    }
    // The rules are wrapped in an outer dictionary with this one key, also when the settings
    // contributed nothing.
    return Json{{"documentDownloadRestrictions", std::move(restrictions)}};
}

std::vector<std::string> ZVAppSettingsManager::remoteAdhocHosts() const {
    std::vector<std::string> hosts;
    const Json* list = valueAt(snapshot().get(), {"remoteAdhocHosts"});
    if (list == nullptr || !list->is_array()) return hosts;
    for (const Json& entry : *list) {
        // Entries that are no text are skipped without a log line; texts that fail the check below
        // are logged. The order of the remaining hosts is that of the settings, and duplicates
        // stay in.
        if (!entry.is_string()) continue;
        std::string host = entry.get<std::string>();
        // Letters, digits, hyphens and dots only, so "example.com:8080" is left out because of its
        // colon, as is anything with a scheme or a path. 253 is the longest host name DNS allows
        // in text form. The lambda takes an unsigned char because std::isalnum is undefined for
        // negative values.
        const bool plain = !host.empty() && host.size() <= 253 && std::all_of(host.begin(), host.end(), [](unsigned char c) {
            return std::isalnum(c) || c == '-' || c == '.';
        });
        if (!plain) {
            ZVLog("[SETTINGS] \"remoteAdhocHosts\" holds an entry that is no host name; it is left out");
            continue;
        }
        // Host names do not depend on case, so one spelling is handed out: "Test.Example.COM"
        // becomes "test.example.com".
        std::transform(host.begin(), host.end(), host.begin(), [](unsigned char c) { return std::tolower(c); });
        hosts.push_back(std::move(host));
    }
    return hosts;
}

// A new process's ZVAppSettingsManager (tests).
[[maybe_unused]] static const bool kAppSettingsManagerResetRegistered = platform::SharedInstances::registerReset(
    "ZVAppSettingsManager", platform::ResetStage::Model, &ZVAppSettingsManager::resetSharedInstanceForTesting);
