// The network facade's requests that decide what the app shows and refreshes: the app settings,
// the message table and the cache status (with its tab merge, background-fetch and offline
// variants).
//
// Rule for every answer here: only a 2xx answer that parses to the expected object is stored or
// applied. An error page, an empty body or malformed JSON leaves the stored copy in place and
// takes the same path as an unreachable server, with a log line saying what came back.

#include <algorithm>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/ZVAppSettingsManager.h"
#include "core/ZVCache.h"
#include "core/ZVCommitPoint.h"
#include "core/ZVDataSourceManager.h"
#include "core/ZVEndpoints.h"
#include "core/ZVLocalizedString.h"
#include "core/ZVUtilities.h"
#include "core/UIDevice+IdentifierAddition.h"
#include "networking/ZVAppDelegateCalls.h"
#include "networking/ZVDataSource.h"
#include "networking/ZVDownloadGate.h"
#include "networking/ZVFailureWords.h"
#include "networking/ZVLaunchAttempt.h"
#include "networking/ZVPlatformRequest.h"
#include "networking/URLProtocol.h"
#include "networking/ZVRequestShellCalls.h"
#include "networking/ZVShellSeam.h"
#include "platform/Dates.h"
#include "platform/FileUtil.h"
#include "platform/HttpClient.h"
#include "platform/Log.h"
#include "platform/MainLoop.h"
#include "platform/UserDefaults.h"
#include "core/ZVConstants.h"

using platform::Json;

namespace {

constexpr double kAppSettingsTimeout = 5.0;
const std::string kHomePageURLKey = "HomePageURL";
const std::string kLastRefreshDateTimeKey = "ZLLastRefreshDateTime";
const std::string kNeedToShowCancelKey = "NeedToShowCancelOnNetworkError";

std::string appSettingsURL() { return ZVEndpoints::current().appSettings(); }

std::string cacheStatusURL() { return ZVEndpoints::current().cacheStatus(); }

platform::UrlRequest cacheStatusRequest(const std::string& url, double timeout) {
    platform::UrlRequest request = ZVPlatformRequest::platformPost(url, timeout);
    request.setKind(platform::RequestKind::Status);
    request.addValueForHTTPHeaderField(UIDevice::deviceUniqueIdentifier(), "ZL_DEVICE_ID");
    return request;
}

bool needToShowCancelButtonOnNetworkError() {
    return platform::UserDefaults::standardUserDefaults().boolForKey(kNeedToShowCancelKey);
}

// The alert goes up on the main thread; the request's thread does not wait for it (the main thread
// may itself be waiting for that request's queue to finish, as when the delegate goes). A failure
// of a launch attempt that a retry has replaced meanwhile is not shown. `failure`, when known, is
// what the shell tells if it goes on from the cached content.
void displayNetWorkErrorOnCleanRefresh(const std::optional<ZVFailure>& failure = std::nullopt) {
    if (platform::MainLoop::main().isMainThread()) {
        ZVAppDelegateCalls::callDisplayNetWorkErrorOnCleanRefresh(failure);
        return;
    }
    platform::runOnMain([attempt = ZVLaunchAttempt::ofThisWork(), failure] {
        if (ZVLaunchAttempt::isAbandoned(attempt, "a network failure")) return;
        ZVAppDelegateCalls::callDisplayNetWorkErrorOnCleanRefresh(failure);
    });
}

// What an answer was, for the log: the body itself is never logged.
std::string describe(const ZVJudgedAnswer& answer) {
    if (answer.accepted()) return "status " + std::to_string(answer.statusCode()) + ", " + std::to_string(answer.body().size()) + " bytes";
    return answer.reason();
}

ZVJudgedAnswer fetchJudged(ZVDownloadKind kind, const platform::UrlRequest& request) {
    std::optional<platform::HttpResult> result;
    {
        // Counted among the launch's transfers while it is on its way, as the gate's own are.
        const ZVLaunchTransfers::Transfer counted(kind);
        result = URLLoadingSystem::sendSynchronousRequest(request);
    }
    return ZVDownloadGate::judgeResult(kind, std::move(*result), request.url.absoluteString());
}

bool isAppSettings(const Json& object) {
    return object.is_object() && !object.empty() && !ZVDownloadGate::isErrorObject(object);
}
bool isCacheStatus(const Json& object) { return object.is_object() && platform::arrayForKey(object, "cache"); }

// The stored copy of a settings or message-table answer; a damaged one is set aside and counts as
// missing.
std::optional<std::string> cachedText(const std::string& url) {
    auto& cache = ZVCache::sharedCache();
    if (!cache.storedJsonForPath(url, ZVCacheDirectoryAppSettings, ZVCache::JsonShape::Object)) return std::nullopt;
    auto text = cache.stringForPath(url, ZVCacheDirectoryAppSettings);
    if (text && text->empty()) return std::nullopt;
    return text;
}

// A launch that has no settings at all, neither from the server nor cached, has stopped: when the
// settings answer tells why, the user hears it at once. True when it was said (or the sign-in page
// shown); a time-out or an offline device keep the network alerts' own path.
bool reportSettingsFailure(const std::string& url, const std::optional<ZVJudgedAnswer>& result) {
    if (!result || ZVShellSeam::bgFetch()) return false;
    const std::string what = "The app settings at " + url;
    if (const auto& error = result->transportError()) {
        // A time-out keeps the slow-network path; a transfer stopped by the run's end tells nothing.
        if (error->code == platform::URLErrorTimedOut || error->code == platform::URLErrorCancelled) return false;
        // No server at the address (refused, unknown host): the address is what to check. An
        // answer that broke off or was too large came from a server, and is told as itself.
        if (error->code == platform::URLErrorNotConnectedToInternet) {
            ZVAppDelegateCalls::callLaunchFailed(ZVFailureWords::wordsFor(ZVLaunchRefusal::NoServerAtAddress, what));
            return true;
        }
        const auto words = ZVFailureWords::wordsFor({ZVDownloadKind::AppSettings, error});
        ZVAppDelegateCalls::callLaunchFailed(words);
        return true;
    }
    const int status = result->statusCode();
    if (status == 401) {
        if (ZVPlatformRequest::showLoginPageForAnswer(result->reportBody())) return true;
        ZVAppDelegateCalls::callLaunchFailed(ZVFailureWords::wordsFor(ZVLaunchRefusal::SignInPageRefused, what));
        return true;
    }
    // Any other answer is told as the answer it is: a server error by what its status says, a
    // success status by what the gate refused of it (a report of failure, an empty, cut or too
    // large answer, a page, another shape, no JSON the reader reads). None of these says the
    // address is wrong: the same address may answer well at the next launch. Only an address
    // that has no settings at all (404, 410) is told as a wrong address.
    ZVAppDelegateCalls::callLaunchFailed(ZVFailureWords::wordsFor(
        ZVPlatformRequest::isSuccessStatus(status) ? result->failure() : ZVFailure{ZVDownloadKind::AppSettings, std::nullopt, status}));
    return true;
}

// ---- Tab list --------------------------------------------------------------------------------

struct TabMarks {
    bool tab0 = false, tab3 = false, tab4 = false, tab5 = false;
};

TabMarks marksOf(const std::string& tabs) {
    TabMarks marks;
    size_t start = 0;
    while (start <= tabs.size()) {
        size_t comma = tabs.find(',', start);
        if (comma == std::string::npos) comma = tabs.size();
        std::string token = tabs.substr(start, comma - start);
        const size_t first = token.find_first_not_of(" \t");
        const size_t last = token.find_last_not_of(" \t");
        token = first == std::string::npos ? "" : token.substr(first, last - first + 1);
        if (token == "tab3") marks.tab3 = true;
        else if (token == "tab4") marks.tab4 = true;
        else if (token == "tab5") marks.tab5 = true;
        else if (token == "tab0") {
            marks.tab0 = true;
            marks.tab4 = false;  // a design update brings the templates; "tab4" after it marks them again
        }
        start = comma + 1;
    }
    return marks;
}

// A refresh command's tab list that names everything: "all" first, or nothing at all.
bool namesEverything(const std::string& tabs) {
    const std::string first = tabs.substr(0, tabs.find(','));
    const size_t from = first.find_first_not_of(" \t");
    return from == std::string::npos || first.compare(from, 3, "all") == 0;
}

std::string tabOf(const Json& entry) { return entry.is_object() ? platform::textForKey(entry, "tab") : ""; }

void appendTab(Json& merged, const Json& old, const std::string& tab) {
    for (const Json& entry : old)
        if (tabOf(entry) == tab) merged.push_back(entry);
}

// The new list with the unmarked tabs taken from the old one (each old tab copied once).
Json mergedStatus(const Json& answerList, const Json& old, const TabMarks& marks) {
    Json merged = Json::array();
    bool copied0 = false, copied3 = false, copied4 = false;
    auto takeOrCopy = [&](const Json& entry, bool marked, bool& copied, const std::string& tab) {
        if (marked) {
            merged.push_back(entry);
        } else if (!copied) {
            appendTab(merged, old, tab);
            copied = true;
        }
    };
    for (const Json& entry : answerList) {
        const std::string tab = tabOf(entry);
        if (tab == "3") takeOrCopy(entry, marks.tab3, copied3, "3");
        else if (tab == "4") takeOrCopy(entry, marks.tab4, copied4, "4");
        else if (tab == "0") takeOrCopy(entry, marks.tab0, copied0, "0");
        else if (tab == "5") {
            if (marks.tab5 || marks.tab3) merged.push_back(entry);
        } else {
            merged.push_back(entry);
        }
    }
    if (!marks.tab5 && !marks.tab3) appendTab(merged, old, "5");
    return merged;
}

// ---- Applying a status -------------------------------------------------------------------------

void countUpdatedCategoriesAndBackUp() {
    auto& model = ZVDataSourceManager::sharedInstance();
    model.setNumberOfCategoryUpdated(0);
    if (!model.isJsonSkeletonUpdated())
        model.setNumberOfCategoryUpdated(static_cast<long long>(model.getAllUpdatedCategory().size()));
    // The content or the design is replaced: the cache is set aside whole until the launch commits.
    if (needToShowCancelButtonOnNetworkError() && (model.isJsonSkeletonUpdated() || model.isTemplatesDataUpdated()))
        ZVCache::sharedCache().backUpNecessaryData();
}

void applyHomePage(const Json& answer) {
    auto& defaults = platform::UserDefaults::standardUserDefaults();
    const Json* home = platform::objectForKey(answer, "home");
    if (!home || home->is_null()) {
        ZVShellSeam::setHomePageURLString("");
        defaults.removeObjectForKey(kHomePageURLKey);
        return;
    }
    const std::string text = platform::textOf(*home);
    const auto stored = defaults.stringForKey(kHomePageURLKey);
    if (text.empty()) {
        ZVShellSeam::setHomePageURLString(stored.value_or(""));
        return;
    }
    ZVShellSeam::setHomePageURLString(ZVUtilities::substitueURLParams(text));
    if (stored != text) defaults.setString(text, kHomePageURLKey);
}

}  // namespace

// ---- Accessors -----------------------------------------------------------------------------------

std::string ZVDataSource::getRefreshURL() const {
    std::lock_guard<std::mutex> lock(requestsLock_);
    return refreshURL;
}

void ZVDataSource::setRefreshURL(std::string url) {
    std::lock_guard<std::mutex> lock(requestsLock_);
    refreshURL = std::move(url);
}

std::shared_ptr<const Json> ZVDataSource::getMessagesDict() const {
    std::lock_guard<std::mutex> lock(requestsLock_);
    return messagesTable_;
}

void ZVDataSource::setMessagesDict(Json table) {
    {
        std::lock_guard<std::mutex> lock(requestsLock_);
        messagesDict = table;
        messagesTable_ = table.is_null() ? nullptr : std::make_shared<const Json>(std::move(table));
    }
    // Label lookups read the facade's table as it is now.
    ZVSetMessageTableSource([] { return ZVDataSource::sharedInstance().getMessagesDict(); });
}

// ---- App settings -------------------------------------------------------------------------------

void ZVDataSource::requestAppSettings() {
    const std::string url = appSettingsURL();
    const platform::UrlRequest request =
        ZVPlatformRequest::platformPost(url, kAppSettingsTimeout).setKind(platform::RequestKind::Settings);
    ZVLog("[NETWORK_STATE] Request for AppSettings: %s", url.c_str());

    bool useCachedMessages = false;
    bool fresh = false;
    std::optional<std::string> bytes;
    std::optional<ZVJudgedAnswer> answer;
    if (ZVShellSeam::isReachable()) {
        answer = fetchJudged(ZVDownloadKind::AppSettings, request);
        const ZVJudgedAnswer& result = *answer;
        if (!result.transportError()) {
            ZVLog("[NETWORK_STATE] Request succeeded for AppSettings: %s", url.c_str());
            isServerReachable = true;
            if (result.accepted()) {
                bytes = result.body();
                fresh = true;
            } else {
                ZVLog("[NETWORK_STATE] AppSettings answer refused (%s); the cached settings stay", describe(result).c_str());
                bytes = cachedText(url);
            }
        } else {
            // No answer at all: with the design completely cached (a failure falls back on the cache
            // without asking), any failure means the platform is not there for this launch, so the
            // message table and the cache status come from the cache at once rather than each
            // waiting for a time-out of its own. Otherwise only a time-out does; other failures let
            // the cache status fail and the network-error alert ask.
            const long code = result.transportError()->code;
            if (code == platform::URLErrorTimedOut || needToShowCancelButtonOnNetworkError()) {
                isServerReachable = false;
                useCachedMessages = true;
            }
            if (code == platform::URLErrorNotConnectedToInternet) ZVShellSeam::setIsReachable(false);
            bytes = cachedText(url);
            ZVLog("[NETWORK_STATE] Request for AppSettings failed, Timeout (%s)", describe(result).c_str());
        }
    } else {
        isServerReachable = false;
        bytes = cachedText(url);
        ZVLog("[NETWORK_STATE] Request for AppSettings failed, Offline");
        useCachedMessages = true;
    }

    if (bytes && !bytes->empty()) {
        if (fresh && !ZVCache::sharedCache().storeStringOfTypeForPath(*bytes, ZVCacheDirectoryAppSettings, url))
            ZVLog("[NETWORK_STATE] AppSettings could not be cached");
        if (ZVShellSeam::bgFetch()) {
            ZVAppDelegateCalls::callBgFetchComplete();
        } else if (auto settings = platform::parseJson(*bytes); settings && isAppSettings(*settings)) {
            ZVAppSettingsManager::sharedInstance().setAppSettingsDict(std::move(*settings));
        } else {
            ZVLog("[NETWORK_STATE] the cached AppSettings are not a settings object; not applied");
        }
        ZVShellSeam::markAppSettingsReceived();
    } else if (ZVShellSeam::bgFetch()) {
        ZVAppDelegateCalls::callBgFetchFailed();
    } else {
        ZVLog("[NETWORK_STATE] no AppSettings, neither from the server nor cached");
        if (!reportSettingsFailure(url, answer)) displayNetWorkErrorOnCleanRefresh();
    }

    if (useCachedMessages) useCachedLocalizationData();
    else requestLocalizationData();
}

// ---- Message table -------------------------------------------------------------------------------

namespace {

std::optional<std::string> localizationURL() {
    const Json value = ZVAppSettingsManager::sharedInstance().getObjectForKey("localizationUrl");
    if (!value.is_string() || value.get<std::string>().empty()) return std::nullopt;
    return value.get<std::string>();
}

// "iOSLabels" of the answer; null when it does not parse or has none.
Json labelsOf(const std::string& bytes) {
    const auto parsed = platform::parseJson(bytes);
    const Json* labels = parsed ? platform::objectForKey(*parsed, "iOSLabels") : nullptr;
    return labels ? *labels : Json();
}

}  // namespace

void ZVDataSource::requestLocalizationData() {
    const auto url = localizationURL();
    if (!url) return;
    platform::UrlRequest request(platform::Url(*url), platform::UrlRequestCachePolicy::ReloadIgnoringLocalCacheData,
                                 ZVPlatformRequest::requestTimeout());
    request.setKind(platform::RequestKind::Settings);
    const ZVJudgedAnswer result = fetchJudged(ZVDownloadKind::MessageTable, request);
    std::optional<std::string> bytes;
    if (result.accepted()) {
        bytes = result.body();
        if (!ZVCache::sharedCache().storeStringOfTypeForPath(result.body(), ZVCacheDirectoryAppSettings, *url))
            ZVLog("[NETWORK_STATE] the message table could not be cached");
    } else {
        ZVLog("[NETWORK_STATE] message table request failed (%s); using the cached copy", describe(result).c_str());
        bytes = cachedText(*url);
        // An answer that came and was refused is told; a transfer that failed is the launch's
        // own failure, told with it.
        if (!result.transportError())
            ZVAppDelegateCalls::callLaunchAnswerRefused(result.failure(),
                                                        bytes ? ZVShownInstead::KeptCopy : ZVShownInstead::NothingKept);
    }
    if (!bytes) return;
    setMessagesDict(labelsOf(*bytes));
}

void ZVDataSource::useCachedLocalizationData() {
    const auto url = localizationURL();
    if (!url) return;
    if (const auto bytes = cachedText(*url)) setMessagesDict(labelsOf(*bytes));
}

// ---- Cache status --------------------------------------------------------------------------------

bool ZVDataSource::requestCacheStatus() { return requestCacheStatus(std::nullopt); }

bool ZVDataSource::requestCacheStatus(const std::optional<std::string>& tabs) {
    if (!ZVShellSeam::bgFetch() && (ZVShellSeam::isRefreshAlertDisplayed() || ZVShellSeam::launchedWithExistingCache())) {
        templateDrivenRefresh = false;
        return false;
    }

    const std::string url = cacheStatusURL();
    ZVLog("[NETWORK_STATE] CacheStatus request made for Url - %s ", url.c_str());
    const platform::UrlRequest request =
        cacheStatusRequest(url, ZVAppSettingsManager::sharedInstance().cacheStatusTimeout());

    std::optional<ZVJudgedAnswer> result;
    std::optional<Json> answer;
    std::string bytes;
    bool fresh = false;
    if (isServerReachable) {
        result = fetchJudged(ZVDownloadKind::CacheStatus, request);
        if (result->accepted()) {
            ZVLog("[NETWORK_STATE] CacheStatus received sucessfuly for URL - %s ", url.c_str());
            answer = result->value();
            bytes = result->body();
            fresh = true;
        }
    } else {
        // The settings request just found the server unreachable: use the stored status as it
        // is, without rotating the stored stamps or moving the last-refresh time.
        ZVLog("[NETWORK_STATE] server unreachable; using the stored CacheStatus");
        if (auto stored = ZVCache::sharedCache().getCachedObjectForPath(ZVCommitPoint::kLatestStatusName)) {
            auto parsed = platform::parseJson(*stored);
            if (parsed && isCacheStatus(*parsed)) answer = std::move(parsed);
        }
    }
    isServerReachable = true;

    int status = result && result->response() ? result->statusCode() : 0;
    if (result && result->transportError()) {
        if (result->transportError()->code == platform::URLErrorUserCancelledAuthentication) status = 401;
        if (result->transportError()->code == platform::URLErrorNotConnectedToInternet) ZVShellSeam::setIsReachable(false);
    }

    if (status == 401) {
        ZVLog("[NETWORK_STATE] CacheStatus answered 401 for URL - %s ", url.c_str());
        if (!ZVPlatformRequest::showLoginPageForAnswer(result->reportBody())) {
            ZVLog("[NETWORK_STATE] CacheStatus 401 without an accepted sign-in page");
            // A launch stops here: it says so rather than wait for the slow-network alert.
            if (!ZVShellSeam::bgFetch() && !ZVShellSeam::isAppLaunched() && !ZVShellSeam::isBackgroundRefreshIsInProgress())
                ZVAppDelegateCalls::callLaunchFailed(
                    ZVFailureWords::wordsFor(ZVLaunchRefusal::SignInPageRefused, "The cache status at " + url));
        }
        templateDrivenRefresh = false;
        return false;
    }

    if (answer) {
        auto& model = ZVDataSourceManager::sharedInstance();
        if (fresh) {
            storeCache(bytes, tabs);
            model.noteForcedDesignAnnouncement();
        } else {
            model.setCacheStatus(*platform::arrayForKey(*answer, "cache"));
        }
        countUpdatedCategoriesAndBackUp();
        applyHomePage(*answer);
        if (fresh) platform::UserDefaults::standardUserDefaults().setDouble(platform::currentTime(), kLastRefreshDateTimeKey);
        model.persistCacheStatusDelta();
        ZVShellSeam::setIsTimeStampFetchFailed(false);

        const std::string pageRefresh = getRefreshURL();
        if (!pageRefresh.empty() &&
            ZVUtilities::getValueForKey("type", platform::UrlRequest::withString(pageRefresh)) == std::optional<std::string>("2")) {
            platform::runOnMainAndWait([pageRefresh] { ZVRequestShellCalls::callType2Refresh(pageRefresh); });
            setRefreshURL("");
        }
        templateDrivenRefresh = false;
        return true;
    }

    if (result) {
        ZVLog("[NETWORK_STATE] CacheStatus failed for URL - %s  code=%d", url.c_str(),
              status ? status : static_cast<int>(result->transportError() ? result->transportError()->code : 0));
        if (!result->transportError()) ZVLog("[NETWORK_STATE] CacheStatus answer refused (%s)", describe(*result).c_str());
    } else {
        ZVLog("[NETWORK_STATE] CacheStatus failed for URL - %s  code=%d", url.c_str(), 0);
    }
    // A first launch (no status kept to go on with) whose server answered at once (an error
    // status, an answer that is no cache status, a dropped connection) says so at once and names
    // what failed, instead of leaving it to the launch timer's slow-connection alert; a time-out or
    // an offline device keep that path, and a launch with a kept status its relaunch from it.
    const auto kept = ZVCache::sharedCache().getCachedObjectForPath(ZVCommitPoint::kLatestStatusName);
    const auto keptStatus = kept ? platform::parseJson(*kept) : std::nullopt;
    if (result && !(keptStatus && isCacheStatus(*keptStatus)) && !templateDrivenRefresh && !ZVShellSeam::bgFetch() &&
        !ZVShellSeam::isAppLaunched() && !ZVShellSeam::isBackgroundRefreshIsInProgress()) {
        std::optional<ZVFailure> failure = result->failure();
        if (ZVFailureWords::knownAtOnce(*failure)) {
            if (!needToShowCancelButtonOnNetworkError()) ZVShellSeam::setIsTimeStampFetchFailed(true);
            const auto words = ZVFailureWords::wordsFor(*failure);
            ZVAppDelegateCalls::callLaunchFailed(words);
            return false;
        }
    }
    if (templateDrivenRefresh) {
        ZVLog("[NETWORK_STATE] CacheStatus from TemplateDrivenRefresh  Timed out.");
        // The page's refresh failed: it hears so before the timer's end, which tells success.
        ZVShellSeam::tellRefreshFailure(result ? std::optional<ZVFailure>(result->failure()) : std::nullopt);
        ZVShellSeam::destroyAppLaunchTimer();
        setRefreshURL("");
        templateDrivenRefresh = false;
        return false;
    }
    if (ZVShellSeam::isBackgroundRefreshIsInProgress()) return false;
    if (!needToShowCancelButtonOnNetworkError()) ZVShellSeam::setIsTimeStampFetchFailed(true);
    displayNetWorkErrorOnCleanRefresh(result ? std::optional<ZVFailure>(result->failure()) : std::nullopt);
    return false;
}

bool ZVDataSource::storeCache(const std::string& answer, const std::optional<std::string>& tabs) {
    auto parsed = platform::parseJson(answer);
    if (!parsed || !isCacheStatus(*parsed)) {
        ZVLog("[NETWORK_STATE] CacheStatus not stored: the answer is not a cache status");
        return false;
    }
    auto& model = ZVDataSourceManager::sharedInstance();
    const Json newList = (*parsed)["cache"];
    const Json oldList = model.cacheStatus();
    bool stored = false;
    if (!tabs || namesEverything(*tabs) || oldList.empty()) {
        model.setCacheStatus(newList);
        stored = ZVCache::sharedCache().saveCacheStatusOfObject(answer);
    } else {
        Json merged = mergedStatus(newList, oldList, marksOf(*tabs));
        model.setCacheStatus(merged);
        (*parsed)["cache"] = std::move(merged);
        stored = ZVCache::sharedCache().saveCacheStatusOfObject(platform::toJsonText(*parsed));
    }
    if (!stored) ZVLog("[NETWORK_STATE] CacheStatus could not be stored");
    const Json* appInfo = platform::objectForKey(*parsed, "appInfo");
    ZVRequestShellCalls::callVersionUpdate(appInfo ? *appInfo : Json());
    return stored;
}

bool ZVDataSource::requestCacheStatusFromBG() {
    ZVLog("requestCacheStatusFromBG called");
    const std::string url = cacheStatusURL();
    ZVLog("[NETWORK_STATE] CacheStatus request made for Url - %s ", url.c_str());
    const ZVJudgedAnswer result = fetchJudged(ZVDownloadKind::CacheStatus, cacheStatusRequest(url, ZVPlatformRequest::requestTimeout()));
    const Json* answer = result.accepted() ? &result.value() : nullptr;
    if (!answer) {
        ZVLog("--->> error: %s", describe(result).c_str());
        if (ZVShellSeam::isBackgroundRefreshIsInProgress() || needToShowCancelButtonOnNetworkError()) return false;
        ZVShellSeam::setIsTimeStampFetchFailed(true);
        return false;
    }
    auto& cache = ZVCache::sharedCache();
    if (!cache.getPreviousStatusInfo()) {
        // The staging area compares against the live status: start it from the live stamps.
        const std::string stagingFolder = cache.getTimeStampFolder();
        std::string livePath = stagingFolder + "/" + ZVCommitPoint::kPreviousStatusName;
        for (const auto& [from, to] : {std::pair<std::string, std::string>{"bgFetch_", "cache_"},
                                       {ZVCommitPoint::kPreviousStatusName, ZVCommitPoint::kLatestStatusName}})
            if (const size_t at = livePath.rfind(from); at != std::string::npos) livePath.replace(at, from.size(), to);
        platform::createDirectories(stagingFolder);
        if (const auto live = platform::readFile(livePath))
            ZVCommitPoint::stageAndCommitUnlessOpen(ZVCommitPoint::Stamp::PreviousStatus, *live, "the live status taken into the background fetch");
    }
    ZVDataSourceManager::sharedInstance().setCacheStatus((*answer)["cache"]);
    if (!cache.bgFetchSaveCacheStatusOfObject(result.body())) {
        ZVLog("[NETWORK_STATE] background CacheStatus could not be stored");
        if (!ZVShellSeam::isBackgroundRefreshIsInProgress() && !needToShowCancelButtonOnNetworkError())
            ZVShellSeam::setIsTimeStampFetchFailed(true);
        return false;
    }
    ZVShellSeam::setIsTimeStampFetchFailed(false);
    return true;
}

void ZVDataSource::requestOfflineCacheStatus() {
    const auto latest = ZVCache::sharedCache().getLatestStatusInfo();
    if (latest && isCacheStatus(*latest) && !(*latest)["cache"].empty()) {
        ZVDataSourceManager::sharedInstance().setCacheStatus((*latest)["cache"]);
        countUpdatedCategoriesAndBackUp();
        ZVShellSeam::setHomePageURLString(platform::UserDefaults::standardUserDefaults().stringForKey(kHomePageURLKey).value_or(""));
        ZVShellSeam::setIsTimeStampFetchFailed(false);
        return;
    }
    if (ZVShellSeam::isBackgroundRefreshIsInProgress()) return;
    if (!needToShowCancelButtonOnNetworkError()) ZVShellSeam::setIsTimeStampFetchFailed(true);
    displayNetWorkErrorOnCleanRefresh();
}

bool ZVDataSource::cacheStatusAvailableOffline() { return ZVCache::sharedCache().getLatestStatusInfo().has_value(); }
