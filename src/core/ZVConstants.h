#pragma once
// The named texts the whole system shares: server bases, bridge command URLs, scripts run in
// pages, notification names, cache names, keys of settings, share requests, analytics and user
// defaults, and a few formats. Each is defined once (ZVConstants.cpp) and referred to by name.
//
// Values are exact, misspellings included: templates, stored data and the server rely on them.
//
// The server bases and the sign-in credentials are build settings: they come from the app
// bundle's Info.plist, read on first use. Three of the bases change while the viewer mode runs
// another app; `ZVAPIBaseURL` and the credentials never change.

#include <atomic>
#include <mutex>
#include <optional>
#include <string>

// A text taken from the build's Info.plist under `infoKey`, read once on first use.
// A missing or non-text entry reads as "" (and is logged once by its key, never by its value).
class ZVBuildSetting {
public:
    explicit ZVBuildSetting(std::string infoKey);
    ZVBuildSetting(const ZVBuildSetting&) = delete;
    ZVBuildSetting& operator=(const ZVBuildSetting&) = delete;

    // The value in force: the build's value unless it has been replaced (server bases only).
    std::string value() const;
    operator std::string() const { return value(); }
    // The value the build gives, whatever replaced it.
    std::string buildValue() const;
    const std::string& infoKey() const { return infoKey_; }

    // Forgets every value read so far and every replacement, so the next read goes to the
    // bundle again (tests that point the bundle elsewhere; a fresh start).
    static void reloadAll();

protected:
    void setCurrent(std::optional<std::string> replacement);

private:
    void loadIfNeeded() const;  // called with mutex_ held

    std::string infoKey_;
    mutable std::mutex mutex_;
    mutable unsigned generation_ = 0;
    mutable std::optional<std::string> build_;
    mutable std::optional<std::string> current_;
};

// A server base that the viewer mode replaces while another app runs and restores afterwards.
class ZVServerBaseURL : public ZVBuildSetting {
public:
    using ZVBuildSetting::ZVBuildSetting;
    // Another app's base takes the place of the build's value.
    ZVServerBaseURL& operator=(const std::string& url);
    // Back to the build's value.
    void restoreBuildValue();
};

std::string operator+(const ZVBuildSetting& setting, const std::string& text);
std::string operator+(const std::string& text, const ZVBuildSetting& setting);
std::string operator+(const ZVBuildSetting& setting, const char* text);
std::string operator+(const char* text, const ZVBuildSetting& setting);

// ---- Server bases ----
// Content server API base (http, path ends in "6.0/").
extern ZVServerBaseURL ZVDomainURL;
// Push-notification service base (http, path ends in "pns/").
extern ZVServerBaseURL ZVBasePNSURL;
// Template resources base (http, last component "resources_6.0.x", no trailing "/").
extern ZVServerBaseURL ZVBaseResourceURL;
// The platform's v1.0 API base (https, path ends in "v1.0/"); never replaced.
extern const ZVBuildSetting ZVAPIBaseURL;

// ---- Outside hosts that links are told apart by (build settings) ----
// The web host of the store's product links ("…/app/id<number>").
extern ZVBuildSetting ZVAppStoreHost;
// The address prefix of the LinkedIn web site and Twitter's domain, which the in-app browser
// treats apart.
extern const ZVBuildSetting ZVLinkedInHost;
// The platform's public page site: an article's public page is "<site>/4.0/<article_url>".
extern const ZVBuildSetting ZVPublicPageSiteURL;
extern const ZVBuildSetting ZVTwitterHost;

// ---- Page posting: the networks' sign-in addresses (build settings) ----
// The host (with its port, if any) of Twitter's OAuth pages: a post answered with
// "<host>/oauth…" opens that sign-in page, only as an http(s) URL on this host.
extern const ZVBuildSetting ZVTwitterOAuthHost;
// The host of the social network's logout page: "<host>/logout.php" ends the web sign-in.
extern const ZVBuildSetting ZVSocialLogoutHost;

// ---- Credentials of the social-network sign-in package (build settings, never logged) ----
extern const ZVBuildSetting FBSessionForApplication;
extern const ZVBuildSetting FBSecretKey;

// ---- Viewer mode: account sign-in (build settings; the password is never logged) ----
// The account service's base ("…/", the sign-in path "5.0/secure/index" follows it).
extern const ZVBuildSetting ZVSignInBaseURL;
// The content-management site's root ("…/"; "forgotpasswordnew.aspx" follows it).
extern const ZVBuildSetting ZVCMSSiteURL;
// The built-in showcase account.
extern const ZVBuildSetting ZVShowcaseUserName;
extern const ZVBuildSetting ZVShowcasePassword;


// ---- Other URL and path formats ----
extern const std::string ZVStatisticsURL;
extern const std::string ZVAppsURLString;
extern const std::string ZVNetId;
extern const std::string kCachedTemplateStatusString;
extern const std::string kCachedAdStatus;
extern const std::string ZVSponserPageURL;
extern const std::string kIconPrefixHC;
extern const std::string kIconPrefix;
extern const std::string kLocationRefString;
extern const std::string urlRegEx;
extern const std::string urlFilePathRegEx;

// ---- Bridge commands ----
extern const std::string JSIncrementalFetchURL;
extern const std::string JSImageViewerUrl;
extern const std::string JSInAppBrowserPage;
extern const std::string kEmailString;
extern const std::string kAddToFavoritesString;
extern const std::string kDeleteFromFavorites;
extern const std::string kPostToFBString;
extern const std::string kPostToTwitterString;
extern const std::string kMoveToNextArticleString;
extern const std::string kMoveToPrevArticleString;
extern const std::string kRefreshURL;
extern const std::string kNavigateBackURL;
extern const std::string kShoutURL;
extern const std::string kCloseURL;
extern const std::string kAppsURLPublish;
extern const std::string kVideoViewerURLString;
extern const std::string kDeviceInfoRequest;
extern const std::string kAddHashKey;
extern const std::string kGetHashKey;
extern const std::string kDeleteHashKey;
extern const std::string JSAppearsPage;
extern const std::string JSOnlinePage;
extern const std::string JSBumpPage;
extern const std::string JSFavPage;

// ---- JavaScript run in pages ----
extern const std::string kIncrementalJavascript;
extern const std::string kIncrementalBlockedJavascript;
extern const std::string kQuitToLanchCallback;
extern const std::string kTriggerJavaScriptCallBack;
extern const std::string kSetHashJavaScript;
extern const std::string JSSetVersion;
extern const std::string JSSetDeviceType;
extern const std::string JSIsUserLogedIn;
extern const std::string JSAddToFavorites;
extern const std::string JSDeleteFromFavorites;
extern const std::string JSPostToTwitter;
extern const std::string JSSPostToFacebook;
extern const std::string JSShoutOut;
extern const std::string JSRefreshPageCall;
extern const std::string JSTagForMediaCall;
extern const std::string JSGetMediaFileLength;
extern const std::string JSArticleLink;
extern const std::string JSEmailBody;
extern const std::string JSEmailSubject;
extern const std::string JSGetTwitterPlaceholderText;
extern const std::string JSFaceBookPlaceholderText;
extern const std::string JSGetFBRefrenceURL;
extern const std::string JSRemoveView;

// ---- URL parts tested ----
extern const std::string kBackButtonString;
extern const std::string kArticlesBackButtonString;
extern const std::string kSectionButtonString;
extern const std::string kSearchString;
extern const std::string kFavoritesLoginString;
extern const std::string kCommunityString;
extern const std::string KArticlesComparingString;
extern const std::string KArticleComparingString;
extern const std::string KIsImageORPhotoURL;
extern const std::string kYoutubeURL;
extern const std::string JSMediaType;
extern const std::string kEmailToString;
extern const std::string JSLoginPage;
extern const std::string JSFBConfirmPage;

// ---- Notifications ----
extern const std::string kAppEnterForegroundNotification;
extern const std::string ZVDataSourceDidAvailable;
extern const std::string ZVJSONImagesPreloaded;
extern const std::string ZVAllTemplatesDownloaded;
extern const std::string ZVLeftSwipNotification;
extern const std::string ZVRightSwipNotification;
extern const std::string kNextArticleLoaded;
extern const std::string kNextArticlesLoaded;
extern const std::string kPreviousArticleLoaded;
extern const std::string kPreviousArticlesLoaded;
extern const std::string KPreviousPageDidCompleteRendering;
extern const std::string KBackupPageRenderComplete;
extern const std::string kAnimatemageViewer;
extern const std::string ZVStyleSheetDataDidAvailable;
extern const std::string kClearCache;
extern const std::string KAdsDidLoad;

// ---- Cache files and folders ----
extern const std::string kJsonStoredPath;
extern const std::string kSkeletonStoredPath;
extern const std::string kFavoritePath;
extern const std::string kAppTagsJsonDataPath;
extern const std::string kAdJsonDataPath;
extern const std::string kAppSettingsJsonDataPath;
extern const std::string kCategoryStoredPath;
extern const std::string kArticlesStoredPath;
extern const std::string kArticleStoredPath;
extern const std::string kSearchStoredPath;
extern const std::string kFavoritesPath;
extern const std::string kSectionsPath;
extern const std::string JSCategoryNameURL;
extern const std::string JSArticlesNameURL;
extern const std::string JSArticleNameURL;
extern const std::string KSearchTemplateNames;
extern const std::string KFavoriteTemplateNames;
extern const std::string KSectionTemplateNames;
extern const std::string KCommunityTemplateNames;
extern const std::string KSocialTemplateNames;
extern const std::string kPhotoCaptionTemplateNames;
extern const std::string ZVSponserImageName;
extern const std::string kJsonDirectory;
extern const std::string kTemplateDirectory;
extern const std::string kAdJsonDataDirectory;
extern const std::string kAppSettingsJsonDataDirectory;
extern const std::string kDownloadDirectory;
extern const std::string kSpringBoardDirectory;
extern const std::string kBackupDataDirectory;
extern const std::string KTimeStampFolder;
extern const std::string ZVSponserImageFolder;

// ---- Template settings keys ----
extern const std::string KGeneralNoOfRows;
extern const std::string KPortaitNoOfRows;
extern const std::string KLandscapeNoOfRows;
extern const std::string KIsPageControlEnabled;
extern const std::string KSwipeCount;
extern const std::string KPreLoadCount;
extern const std::string KToolBarStatus;
extern const std::string KAllowRightPanning;
extern const std::string KDisplayAdStatus;
extern const std::string ZVPortraitItems;
extern const std::string ZVLandScapeItems;

// ---- Request and dictionary keys ----
extern const std::string KTemplateNameKey;
extern const std::string KCatIdKey;
extern const std::string kVideoLink;
extern const std::string kVideoArticleLink;
extern const std::string kPubSubEventName;
extern const std::string kEventParameter;
extern const std::string kBackUpRequest;
extern const std::string kBackUpRequestTriggeredPage;
extern const std::string kBackUpCallback;
extern const std::string kTitleKey;
extern const std::string kDescriptionKey;
extern const std::string kOriginalURL;
extern const std::string kReferenceString;
extern const std::string kDownloadURL;
extern const std::string kLocalPath;
extern const std::string KFilePath;
extern const std::string KFileSize;
extern const std::string kFileCaption;
extern const std::string kFileTitle;
extern const std::string kImageTitle;
extern const std::string kShowCaptionByDefault;
extern const std::string kCaptionHtmlUrl;
extern const std::string iCloudAddFav;
extern const std::string iCloudTags;

// ---- Share keys ----
extern const std::string kShareSubject;
extern const std::string kShareURLLink;
extern const std::string kShareTextMessage;
extern const std::string kShareImageURLLink;
extern const std::string kFbShareMessage;
extern const std::string kTwShareMessage;
extern const std::string kEmailShareMessage;
extern const std::string kFbShareURLLink;
extern const std::string kTwShareURLLink;
extern const std::string kEmailShareURLLink;
extern const std::string kFbShareImageURLLink;
extern const std::string kTwShareImageURLLink;
extern const std::string kEmailShareImageURLLink;
extern const std::string kFBURLLink;
extern const std::string kFBTextMessage;
extern const std::string kTWURLLink;
extern const std::string kTWTextMessage;
extern const std::string kMailURLLink;
extern const std::string kMailTextMessage;
extern const std::string kFacebookData;
extern const std::string kTwitterData;
extern const std::string kEmailData;
extern const std::string kDefaultData;

// ---- Analytics event parameters ----
extern const std::string kNetworkID;
extern const std::string kDeviceIdentifier;
extern const std::string kDeviceType;
extern const std::string kOrientationMode;
extern const std::string kStartTime;
extern const std::string kTimeSpent;
extern const std::string kSourceTemplate;
extern const std::string kOSVersion;
extern const std::string kOSBundleIdentifier;
extern const std::string kAppVersion;
extern const std::string kAppBuildNumber;
extern const std::string kLaunchType;
extern const std::string kLaunchSource;
extern const std::string kBackgroundtoForeGround;
extern const std::string kQuitToLaunch;

// ---- User-defaults keys ----
extern const std::string ZVJsonDataAvailable;
extern const std::string kBundleVersion;
extern const std::string kCachedAdTimeStamp;
extern const std::string kCachedTemplateTimeStamp;
extern const std::string kSavedHeaderImageData;
extern const std::string kSavedHeaderColor;
extern const std::string kSavedHeaderTextColor;
extern const std::string kSavedHeaderTitle;

// ---- Values and formats ----
extern const std::string kAppLaunchAll;
extern const std::string kAppLaunchNone;
extern const std::string kAppLaunchLatest;
extern const std::string KZVNext;
extern const std::string KZVPrevious;
extern const std::string KZVRandom;
extern const std::string kYearFormat;
extern const std::string kMonthsFormat;
extern const std::string kDaysFormat;
extern const std::string kHoursFormat;
extern const std::string kMinutesFormat;
extern const std::string kSecondsFormat;
extern const std::string kDetailTextFormat;
extern const std::string defualtRGBA;
extern const std::string favIcon;
extern const std::string favIconActive;
extern const std::string shareIcon;
