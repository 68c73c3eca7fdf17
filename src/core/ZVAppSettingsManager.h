#pragma once
// The server's app settings for this app and device kind, held for the whole process, with typed
// questions about them. Each accessor has a fixed default for a missing key, a missing
// intermediate object, a JSON null or a value of another type than it expects.
//
// The manager does no input or output: the network facade downloads the settings and hands the
// parsed object over, the launch applies staged background-fetch settings, the cache drops them.
// Readers on any thread see either the old or the new settings object, never a mix.

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/Values.h"

class ZVAppSettingsManager {
public:
    using Json = platform::Json;

    // The one instance, created on first call (thread-safely) and never destroyed.
    static ZVAppSettingsManager& sharedInstance();
    // Tests: puts the one instance back in its state after creation (an empty settings object,
    // no refresh message).
    static void resetSharedInstanceForTesting();

    ZVAppSettingsManager(const ZVAppSettingsManager&) = delete;
    ZVAppSettingsManager& operator=(const ZVAppSettingsManager&) = delete;

    // ---- raw access ---------------------------------------------------------------------------
    // The whole settings object; nullptr while there is none (after the cache dropped it).
    std::shared_ptr<const Json> appSettingsDict() const;
    // Replaces the whole object (no merge); nullptr means "no settings object".
    void setAppSettingsDict(std::shared_ptr<const Json> settings);
    void setAppSettingsDict(Json settings);
    // The raw top-level value for `key`; null when absent.
    Json getObjectForKey(const std::string& key) const;

    std::string refreshFailMsg() const;
    void setRefreshFailMsg(const std::string& message);

    // ---- page kinds present ("includeTemplateTypes") -----------------------------------------
    bool isCategoryPageExists() const;
    bool isArticlesPageExists() const;
    bool isArticlePageExists() const;
    bool isSectionExists() const;
    bool isToolBarExists() const;
    bool isFavoritePageExists() const;
    bool isSearchPageExists() const;

    // ---- page animations ------------------------------------------------------------------------
    unsigned int getArticleAnimationType() const;
    unsigned int getArticlesAnimationType() const;
    unsigned int getCategoryAnimationType() const;
    unsigned int getFavoritesAnimationType() const;

    // ---- time-outs, intervals and counts (seconds unless said otherwise) ----------------------
    float getRequestTimeOutTime() const;
    float getFetchAllRequestTimeOutTime() const;
    std::string getRequestTimeOutMsg() const;
    std::string getFetchAllRequestTimeOutMsg() const;
    double cacheStatusTimeout() const;
    double B2FRefreshInterval() const;
    double getAppurlFinishTimeoutInSec() const;
    bool needNavigationOnPageLoadTimeOut() const;
    int getMaxArticlesCount() const;
    double inAppNotificationDisplayTimeout() const;
    double pollingIntervalForReview() const;
    double pollingIntervalforBook() const;
    double pollingIntervalForCustomContent() const;
    double pollingIntervalForNotification() const;
    double pollingIntervalForCacheStatus() const;
    int getCustomActivityIndicatorStyle() const;

    // ---- switches -------------------------------------------------------------------------------
    bool shouldUpdateToolBarsOnNavigation() const;
    bool isGetAllActiveTemplatesEnabled() const;
    bool shouldEnableDelayedScroll() const;
    bool getStatusBarInfo() const;
    bool shouldShowZelvoAdsInlineWithArticle() const;
    bool shouldEnableDisplayActivityWheel() const;
    bool isFavICloudStorageEnabled() const;
    bool shouldBackupArticlePage() const;
    bool getCustomPopoverInfo() const;
    bool shouldBackgroundToForegroundRefresh() const;
    bool isAdMobMobBannerAdPresent() const;
    bool shouldEnablePushNotification() const;
    bool notificationStoreEnabled() const;
    bool multipleDocumentDownloadEnabled() const;
    bool shouldEnableBackCallback() const;
    bool shouldEnableYuMeAd() const;

    // ---- values handed out as stored (null when absent) ----------------------------------------
    Json pageTransitionInfo() const;
    Json imageDownloadList() const;
    Json noContentTemplate() const;
    Json shouldEnableInterstitialAd() const;
    Json getAdmobBackGroundColor() const;
    Json getAddMobBannerAdUnitID() const;
    Json getAdmobPosition() const;
    Json getPageControllerInfo() const;
    Json getInstantNavigationDict() const;
    Json getAnalyticInfo() const;
    Json getContentOnLaunchInfo() const;
    Json getRefreshOnLaunchInfo() const;
    Json getBackgroundToForegroundRefresh() const;
    Json getiCloudContainerName() const;
    Json getLocalizationURL() const;
    Json articleSpotLightSearchMapping() const;
    Json bookSpotLightSearchMapping() const;
    Json customContentSpotLightSearchMapping() const;

    // ---- other typed values ---------------------------------------------------------------------
    // 2 portrait, 3 landscape, 1 all orientations.
    int getSupportedOrientation() const;
    double getAddMobBannerInitialLaunchDelay() const;
    double getAddMobBannerRefreshDelay() const;
    double getAddMobBannerAdWidth() const;
    double getAddMobBannerAdHeight() const;
    int yuMeAdSwipeCount() const;
    // {"documentDownloadRestrictions": {"allowedMimeTypes", "keysToDownload", "catKeysToDownload"}}
    Json documentDownloadRestrictions() const;

    // ---- remote ad-hoc calls ----
    // "remoteAdhocHosts": the outside hosts pages may call through the remote ad-hoc command (the
    // platform's own servers are allowed without it). Host names, lower-cased; entries that are no
    // text, empty or hold anything but a host name (letters, digits, "-", ".") are left out. Empty
    // when absent.
    std::vector<std::string> remoteAdhocHosts() const;

private:
    ZVAppSettingsManager();

    // The settings object as it is now (shared, never changed in place); may be nullptr.
    std::shared_ptr<const Json> snapshot() const;

    mutable std::mutex mLock;
    std::shared_ptr<const Json> mAppSettingsDict;
    std::string mRefreshFailMsg;
};
