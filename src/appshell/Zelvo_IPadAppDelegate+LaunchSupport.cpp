// What the launch needs of the ads, the screen choice for the home page, the splash's removal and
// the failure paths (the network error of a clean refresh, the relaunch from cached content).

#include "appshell/Zelvo_IPadAppDelegate.h"

#include <algorithm>
#include <atomic>
#include <utility>

#include "appshell/ArborNavigationController.h"
#include "appshell/ZLSplashViewController.h"
#include "appshell/ZVCachedRelaunch.h"
#include "appshell/ZVMainWindow.h"
#include "core/NSString+TemplateAdditions.h"
#include "core/ZVAppSettingsManager.h"
#include "core/ZVCache.h"
#include "core/ZVConstants.h"
#include "core/ZVDataSourceManager.h"
#include "core/ZVEndpoints.h"
#include "core/ZVLocalizedString.h"
#include "core/ZVUtilities.h"
#include "documents/ZLDocumentManager.h"
#include "engagement/ZVAnalyticsFactory.h"
#include "networking/ZVAdJsonDownloader.h"
#include "networking/ZVDataSource.h"
#include "networking/ZVFailureWords.h"
#include "platform/Log.h"
#include "platform/Reachability.h"
#include "platform/SharedInstances.h"
#include "platform/UserDefaults.h"
#include "platform/ui/AlertView.h"
#include "networking/GenericUtilities.h"
#include "screens/ZVArticlesViewController.h"
#include "screens/GenericVC.h"
#include "screens/ZVHomeViewController.h"
#include "screens/ZVScreenFactory.h"
#include "templates/ZVViewController.h"

namespace {

platform::UserDefaults& launchSupportDefaults() { return platform::UserDefaults::standardUserDefaults(); }

// The alerts after which nothing relaunches by itself: the user's answer decides what follows.
constexpr int kSlowNetworkAlertTag = 1;
constexpr int kCleanRefreshAlertTag = 1534;
// The silent fallback's relaunches: the first after this long, each later one twice as late as the
// one before, none later than the cap.
constexpr double kFirstCachedRelaunchDelay = 0.2;
constexpr double kCachedRelaunchDelayCap = 30;

std::atomic<int> failuresInARow{0};

// A new process starts from no failures.
[[maybe_unused]] const bool kRelaunchCountResetRegistered = platform::SharedInstances::registerReset(
    "cached relaunch back-off", platform::ResetStage::Shell, [] { failuresInARow.store(0); });

bool networkAlertShown() {
    for (const auto& alert : platform::AlertView::visibleAlerts())
        if (alert->tag() == kSlowNetworkAlertTag || alert->tag() == kCleanRefreshAlertTag) return true;
    return false;
}

// The interstitial flag from the cached ads: an array clears it, an object with an ad of type "1"
// raises it; anything else leaves it as it is.
void deriveInterstitialFlag(Zelvo_IPadAppDelegate& app) {
    const auto text = ZVCache::sharedCache().stringForPath(kAdJsonDataPath, ZVCacheDirectoryAds);
    const auto ads = ZVUtilities::objectFromString(text);
    if (!ads) return;
    if (ads->is_array()) {
        app.setIsInterstitialAdPresent(false);
        return;
    }
    if (!ads->is_object()) return;
    for (const auto& [key, ad] : ads->items()) {
        if (ad.is_object() && platform::textForKey(ad, "ad_type") == "1") {
            app.setIsInterstitialAdPresent(true);
            return;
        }
    }
}

}  // namespace

// ---- Relaunch back-off ---------------------------------------------------------------------------

double zvshell::nextCachedRelaunchDelay() {
    const int earlier = failuresInARow.fetch_add(1);
    double delay = kFirstCachedRelaunchDelay;
    for (int i = 0; i < earlier && delay < kCachedRelaunchDelayCap; ++i) delay *= 2;
    return std::min(delay, kCachedRelaunchDelayCap);
}

int zvshell::cachedRelaunchesInARow() { return failuresInARow.load(); }

void zvshell::resetCachedRelaunches() { failuresInARow.store(0); }

// ---- Ads ------------------------------------------------------------------------------------------

void Zelvo_IPadAppDelegate::requestAdsJsonData() {
    ZVDataSource::sharedInstance().getAdJsonForURL(ZVEndpoints::current().ads(), sharedPointer(), true);
}

void Zelvo_IPadAppDelegate::clearCachedAdData() {
    if (ZVDataSourceManager::sharedInstance().isAdUpdated()) ZVCache::sharedCache().deleteAllTheAdFiles();
}

void Zelvo_IPadAppDelegate::adJsonDidFinish(ZVAdJsonDownloader& download) {
    // The ads step ends the launch record of the attempt that asked.
    if (ZVLaunchAttempt::isAbandoned(download.launchAttempt(), "the ads answer")) return;
    // An ads list that came and was refused is told; the ads kept from before, if any, stay.
    const std::optional<ZVFailure> refused = bgFetch() ? std::nullopt : download.failure();
    const bool adsKept = refused && ZVCache::sharedCache().stringForPath(kAdJsonDataPath, ZVCacheDirectoryAds).has_value();
    platform::runOnMain([this, refused, adsKept] {
        if (refused)
            tellLaunchRefusalOverHome(ZVFailureWords::wordsOverHome(
                ZVFailureWords::wordsFor(*refused), adsKept ? ZVShownInstead::KeptCopy : ZVShownInstead::NothingKept));
        deriveInterstitialFlag(*this);
        if (auto splash = splashViewController()) splash->downloadAdLogo();
        else adLogoDisplayFinished();
    });
}

void Zelvo_IPadAppDelegate::sendAdMobAnalytics() {
    AnalyticDelegate* sender = ZVAnalyticsFactory::sharedInstance().getAnalyticSender();
    if (!sender) return;
    auto& settings = ZVAppSettingsManager::sharedInstance();
    platform::Json params = ZVDataSource::getAnalyticsDataDict();
    params[kStartTime] = ZVUtilities::getCurrentTimeString();
    if (settings.isAdMobMobBannerAdPresent()) params["ZelvoAdId"] = settings.getAddMobBannerAdUnitID();
    sender->sendAdViewEvent(params);
}

void Zelvo_IPadAppDelegate::adLogoDisplayFinished() {
    if (auto flags = requestType()) flags->adLogoFinished = 1;
    updateDownloadingStatus();
}

// ---- Home page screen ---------------------------------------------------------------------------------

int Zelvo_IPadAppDelegate::getTemplateType() {
    std::string url = homePageURLString();
    if (url.empty()) {
        const auto stored = launchSupportDefaults().stringForKey("HomePageURL");
        if (!stored) return 1;
        url = ZVUtilities::substitueURLParams(*stored);
        setHomePageURLString(url);
    }
    return static_cast<int>(getTemplateTypeFromString(url));
}

std::string Zelvo_IPadAppDelegate::getHomePageURLString() {
    std::string base = ZVDomainURL.value();
    while (!base.empty() && base.back() == '/') base.pop_back();
    std::string url = base + "/home/" + ZVUtilities::getNetId().value_or("");
    if (!ZVUtilities::isIpadApp()) url += "?dev=smartphone";
    return url;
}

int Zelvo_IPadAppDelegate::getTemplateTypeFromURL(const std::optional<std::string>& url) {
    const auto stored = launchSupportDefaults().stringForKey("HomePageURL");
    if (!url || !stored) return 1;
    const std::string home = ZVUtilities::substitueURLParams(*stored);
    setHomePageURLString(home);
    return static_cast<int>(getTemplateTypeFromString(home));
}

std::shared_ptr<ZVViewController> Zelvo_IPadAppDelegate::getViewControllerFromTemplateType(int templateType) {
    const auto name = ZVUtilities::getViewControllerNameFromTemplateType(static_cast<ZVTemplateType>(templateType));
    if (!name) return nullptr;
    return ZVScreenFactory::screenForClassName(*name);
}

void Zelvo_IPadAppDelegate::prepareViewContollerAttribute(ZVViewController& screen) {
    const platform::UrlRequest request = platform::UrlRequest::withString(homePageURLString());
    const auto templateName = ZVUtilities::getValueForKey("tmpl", request);
    const auto categoryId = ZVUtilities::getValueForKey("category", request);
    if (auto* home = dynamic_cast<ZVHomeViewController*>(&screen)) {
        home->setParameterForWebRequest(request);
        home->setWebRequest(request);
        setHomePageType(0);
        if (templateName && categoryId) {
            home->setCategoryTemplateName(*templateName);
            home->setCategoryId(categoryId);
            home->setISSubCategoryPage(true);
        } else if (templateName) {
            home->setCategoryTemplateName(*templateName);
        } else if (categoryId) {
            home->setCategoryId(categoryId);
            home->setISSubCategoryPage(true);
        } else {
            home->setCategoryTemplateName(getDefaultTemplateForType(1).value_or(""));
        }
        return;
    }
    if (auto* generic = dynamic_cast<GenericVC*>(&screen)) {
        setHomePageType(15);
        generic->entity = GenericUtilities::getpageInfo(request).value_or(platform::Json::object());
        generic->isFirstPage = true;
        generic->templateName = templateName.value_or("");
        generic->setParameterForWebRequest(request);
        generic->dataSource = platform::Json::array();
        return;
    }
    if (auto* list = dynamic_cast<ZVArticlesViewController*>(&screen)) {
        setHomePageType(1);
        list->isHomeViewController = true;
        list->urlString = homePageURLString();
        list->setWebRequest(request);
        if (templateName) list->articlesTemplateName = *templateName;
        if (templateName && categoryId) list->articleId = *categoryId;
        else if (!templateName) list->articleId = categoryId ? *categoryId : getCategoryIdForString(homePageURLString()).value_or("");
    }
}

std::optional<std::string> Zelvo_IPadAppDelegate::getCategoryIdForString(const std::optional<std::string>& url) {
    if (!url) return std::nullopt;
    const std::string path = url->substr(0, url->find('?'));
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

platform::ViewController* Zelvo_IPadAppDelegate::getTopViewController() {
    auto nav = navController();
    if (!nav) return nullptr;
    if (auto* presented = dynamic_cast<platform::NavigationController*>(nav->presentedViewController()))
        return presented->topViewController();
    return nav->topViewController();
}

void Zelvo_IPadAppDelegate::removeImageViewAsSplashScreen() {
    if (auto splash = splashViewController(); splash && splash->isViewLoaded()) splash->view().removeFromSuperview();
    setSplashViewController(nullptr);
    ZVLog("[APP_STATE] Splashscreen is removed");
}

void Zelvo_IPadAppDelegate::showNetworkErrorPage() {}

// ---- Failure paths ----------------------------------------------------------------------------------

ZVLaunchAttempt::Number Zelvo_IPadAppDelegate::beginLaunchAttempt(const char* why) {
    const ZVLaunchAttempt::Number attempt = ZVLaunchAttempt::begin();
    ZVLog("[APP_STATE] launch attempt %llu begins (%s); the earlier attempts' answers are ignored",
          static_cast<unsigned long long>(attempt), why);
    bool alertOnScreen = false;
    for (const auto& alert : platform::AlertView::visibleAlerts()) alertOnScreen = alertOnScreen || alert->tag() == 1534;
    if (!alertOnScreen) mIsCleanRefreshIsInFailedAlertDisplayed.store(false);
    // A failure of an earlier attempt is no longer what this one shows.
    failureToTell_.reset();
    failuresToTellOverHome_.clear();
    launchEndToTell_.reset();
    return attempt;
}

void Zelvo_IPadAppDelegate::displayNetWorkErrorOnCleanRefresh(const std::optional<ZVFailure>& failure) {
    if (bgFetch()) return;
    if (failure && !isViewAddedToWindow()) lastLaunchFailure_ = ZVFailureWords::wordsFor(*failure);
    // A page that asked for a refresh hears that it failed, once, whatever follows.
    tellRefreshFailure(failure);
    if (mIsCleanRefreshIsInFailedAlertDisplayed.exchange(true)) return;
    stopCurrentlyRunningProcess();
    if (needToShowCancelButtonOnNetworkError()) {
        // The launch goes on from the cache; what failed is told once the cached home page shows.
        if (failure) {
            failureToTell_ = ZVFailureWords::wordsFor(*failure);
            ZVLog("[APP_STATE] %s; going on with the cached content", failureToTell_->detail().c_str());
        }
        // Called off when the alert has come meanwhile: the user's answer decides what follows.
        const auto calledOff = [this] {
            if (!networkAlertShown()) return false;
            mIsCleanRefreshIsInFailedAlertDisplayed.store(false);
            ZVLog("[APP_STATE] no relaunch from the cached content while the network alert is shown: its answer decides");
            return true;
        };
        if (calledOff()) return;
        const double delay = zvshell::nextCachedRelaunchDelay();
        ZVLog("[APP_STATE] the server failed (%d in a row): relaunch from the cached content in %.1f s",
              zvshell::cachedRelaunchesInARow(), delay);
        // A retry meanwhile has begun an attempt of its own: this relaunch is not its business.
        platform::MainLoop::main().postAfter(delay, [this, calledOff, attempt = ZVLaunchAttempt::current()] {
            if (ZVLaunchAttempt::isAbandoned(attempt, "the relaunch from the cached content")) return;
            if (!calledOff()) relaunchAppOnErrorInBackgroundRefresh();
        });
        return;
    }
    const std::string message = ZVAppSettingsManager::sharedInstance().refreshFailMsg();
    if (message.empty()) {
        // The network alert shows only while the network is down. With the network up it shows
        // nothing, so the flag must not stay raised: it would stop every later cache-status
        // request, the launch timer's retry included.
        if (platform::Reachability::sharedReachability().isReachable()) {
            mIsCleanRefreshIsInFailedAlertDisplayed.store(false);
            // A launch that stops here says what stopped it once nothing of it is on its way: it
            // is no slow connection (the launch timer judges only transfers on their way).
            if (!isViewAddedToWindow() && !refreshInProgress()) {
                ZVLog("[APP_STATE] the server gave no usable answer; the launch says so once its transfers have ended");
                tellWhatEndedTheLaunch(failure);
                return;
            }
            ZVLog("[APP_STATE] the server gave no usable answer; the launch timer's alert follows");
            return;
        }
        ZVUtilities::displayInternetAlertMessageWithTag(1534, this, ZVLocalizedString("cancel"), ZVLocalizedString("TryAgain"));
        return;
    }
    // The publication words the failure itself; the title and detail say what failed.
    const ZVFailureText cause =
        failure ? ZVFailureWords::wordsFor(*failure) : ZVFailureWords::wordsFor(ZVLocalFailure::ServerUnreachable);
    ZVFailureWords::showAlert(ZVFailureWords::wordsWithPublicationMessage(cause, message), this, 1534, std::string("retry"));
}

void Zelvo_IPadAppDelegate::relaunchAppOnErrorInBackgroundRefresh() {
    mIsCleanRefreshIsInFailedAlertDisplayed.store(false);
    if (launchedWithExistingCache()) return;
    std::optional<ZVFailureText> failure = std::exchange(failureToTell_, std::nullopt);
    const ZVLaunchAttempt::Number attempt = beginLaunchAttempt("relaunch from the cached content");
    setLaunchedWithExistingCache(true);
    mJsonRefreshIsProgress.store(false);
    if (refreshInProgress()) {
        ZVLog("Refresh failed - App continuing with cached data");
        setRefreshInProgress(false);
    } else {
        ZVLog("App launching with cached data");
    }
    auto& cache = ZVCache::sharedCache();
    // The copy the failed step set aside goes back first, in one journalled step of the commit
    // point (a run ended part way is completed at the next start); only then the stamps say the
    // status that copy was fetched for.
    if (!cache.restoreNecessaryData()) ZVLog("[APP_STATE] the copy set aside did not all come back; see the commit log");
    cache.deleteAllBackUpFile();
    cache.nuetralizeRefresh();
    setIsTimeStampFetchFailed(false);
    setIsBackgroundRefreshIsInProgress(false);
    setLaunchedWithExistingCache(false);
    launchQueue()->async([self = sharedPointer(), attempt, failure] {
        if (ZVLaunchAttempt::isAbandoned(attempt, "the relaunch's settings request")) return;
        {
            const ZVLaunchAttempt::Scope scope(attempt);
            ZVDataSource::sharedPointer()->requestAppSettings();
        }
        platform::runOnMain([self, attempt, failure] {
            if (ZVLaunchAttempt::isAbandoned(attempt, "the relaunch from the cached content")) return;
            auto nav = self->navController();
            if (!nav || dynamic_cast<ZLSplashViewController*>(nav->topViewController())) {
                // Told when the cached home page replaces the splash.
                if (failure) self->failuresToTellOverHome_.push_back(ZVFailureWords::wordsOverHome(*failure, ZVShownInstead::KeptContent));
                self->mHomePageTemplateDidLoad.store(false);
                if (self->doneOneTimeSetUp()) self->launchApp();
                else self->doOneTimeSetUp();
                return;
            }
            if (failure) self->tellFailureOverHome(ZVFailureWords::wordsOverHome(*failure, ZVShownInstead::KeptContent));
            if (auto* top = dynamic_cast<ZVViewController*>(nav->topViewController())) top->removeDownloadProgressOverlay();
            self->requstCategoryData();
            self->requestSkeletonAndCategoryDataBasedOnPreload();
            platform::MainLoop::main().postAfter(0, [self] { self->launchAppFromForeground(); });
        });
    });
}

void Zelvo_IPadAppDelegate::tellLaunchRefusalOverHome(const ZVFailureText& words) {
    if (isViewAddedToWindow()) return tellFailureOverHome(words);
    ZVLog("[APP_STATE] told once the home page shows: %s", words.detail().c_str());
    const std::string text = ZVFailureWords::noticeText(words);
    for (const auto& waiting : failuresToTellOverHome_)
        if (ZVFailureWords::noticeText(waiting) == text) return;
    failuresToTellOverHome_.push_back(words);
}

void Zelvo_IPadAppDelegate::tellFailureOverHome(const ZVFailureText& words) {
    const std::string text = ZVFailureWords::noticeText(words);
    ZVLog("[APP_STATE] told over the home page: %s", text.c_str());
    std::make_shared<ZLDocumentManager>()->showNotificationWithText(text, std::nullopt);
}
