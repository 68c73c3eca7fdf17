/*
 * Supplies the settings read from Info.plist and the fixed texts the program shares: URL formats,
 * bridge commands, page scripts, notification names, file names and dictionary keys. A setting
 * holds only its key until the first read; loadIfNeeded then caches the plist text under the
 * setting's own mutex, and value prefers a run-time replacement over that text. One atomic counter
 * ties the settings together: reloadAll raises it, and a setting whose stored number differs drops
 * its replacement and reads the plist again. Fixed texts with placeholders leave argument order
 * and escaping to whoever fills them.
 */
#include "core/ZVConstants.h"

#include "platform/Bundle.h"
#include "platform/Log.h"

// The constants are built before any other global of the program, so that tables of other
// files that are themselves globals can use them.
#define ZV_EARLY __attribute__((init_priority(200)))

namespace {

// Info.plist keys of the build settings.
constexpr const char* kInfoKeyDomainURL = "ZVDomainURL";
// These keys are constexpr pointers, so they hold their values before any constructor runs and the
// settings built at priority 200 below can take them.
constexpr const char* kInfoKeyBasePNSURL = "ZVBasePNSURL";
constexpr const char* kInfoKeyBaseResourceURL = "ZVBaseResourceURL";
constexpr const char* kInfoKeyAPIBaseURL = "ZVAPIBaseURL";
constexpr const char* kInfoKeyFBSessionForApplication = "FBSessionForApplication";
constexpr const char* kInfoKeyFBSecretKey = "FBSecretKey";
constexpr const char* kInfoKeySignInBaseURL = "ZVSignInBaseURL";
constexpr const char* kInfoKeyCMSSiteURL = "ZVCMSSiteURL";
constexpr const char* kInfoKeyShowcaseUserName = "ZVShowcaseUserName";
constexpr const char* kInfoKeyShowcasePassword = "ZVShowcasePassword";

// Counts reloads. It has no ZV_EARLY because a constant initialises it before any dynamic
// initialisation, so a setting read while globals are still being built already sees 1.
std::atomic<unsigned> gSettingsGeneration{1};

// The text of an Info.plist entry; nullopt when the entry is missing or not a text.
std::optional<std::string> infoPlistText(const std::string& key) {
    // The lookup gives a pointer that may be null, so it is tested before the type. An entry of
    // another type, such as a number or a list, is treated like a missing one instead of being
    // converted.
    const platform::Json* value = platform::Bundle::main().objectForInfoDictionaryKey(key);
    if (!value || !value->is_string()) return std::nullopt;
    return value->get<std::string>();
}

}  // namespace

// ---- Build settings ----------------------------------------------------------------------------

ZVBuildSetting::ZVBuildSetting(std::string infoKey) : infoKey_(std::move(infoKey)) {}

// Brings the cached texts up to the current generation; the caller must hold mutex_. On return
// build_ has a value, which is why value and buildValue can dereference it without a test.
void ZVBuildSetting::loadIfNeeded() const {
    // The counter is read once, before the plist. If reloadAll runs during the load, generation_
    // keeps the older number and the next call loads again, so the reload is not lost.
    const unsigned generation = gSettingsGeneration.load();
    // Both conditions are needed: an equal number alone does not prove that a text was ever
    // loaded, so an empty build_ forces the first load.
    if (generation_ == generation && build_) return;
    // Only a change of generation drops the replacement. Example: generation_ is 1 and current_ is
    // "x"; after reloadAll the counter is 2, so this clears current_, and value answers with the
    // plist text again.
    if (generation_ != generation) current_.reset();
    generation_ = generation;
    build_ = infoPlistText(infoKey_);
    // A missing entry is stored as an empty text, so it is logged once per setting and generation
    // and not at each read. Callers therefore get the same "" for a missing entry and for one that
    // is present but empty; only the log tells them apart.
    if (!build_) {
        ZVLog("[CONFIG] the build has no text for \"%s\" in its Info.plist", infoKey_.c_str());
        build_ = std::string();
    }
}

// The text in force now: the replacement if one is set, even an empty one, else the build's text.
// It returns a copy made under the lock, so a later replacement or reload does not change what the
// caller holds.
std::string ZVBuildSetting::value() const {
    std::lock_guard<std::mutex> lock(mutex_);
    loadIfNeeded();
    return current_ ? *current_ : *build_;
}

// The Info.plist text even while a replacement is set. The call can still drop that replacement,
// because loadIfNeeded clears it when a reload is pending.
std::string ZVBuildSetting::buildValue() const {
    std::lock_guard<std::mutex> lock(mutex_);
    loadIfNeeded();
    return *build_;
}

// Only raises the counter; it takes no setting's lock and reads no plist. Each setting catches up
// at its own next use, so run-time replacements made before this call end there too.
void ZVBuildSetting::reloadAll() { gSettingsGeneration.fetch_add(1); }

// Sets the replacement, or removes it when given nullopt.
void ZVBuildSetting::setCurrent(std::optional<std::string> replacement) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Must come before the assignment. With a reload pending (generation_ 1, counter 2), storing
    // first would leave generation_ at 1, and the next value call would see the difference and
    // clear the replacement just set.
    loadIfNeeded();
    current_ = std::move(replacement);
}

// Replaces the URL until restoreBuildValue or the next reloadAll. An empty url is a replacement as
// well: value then answers "" and does not fall back to the build's text.
ZVServerBaseURL& ZVServerBaseURL::operator=(const std::string& url) {
    setCurrent(url);
    return *this;
}

// Passing nullopt clears current_ and leaves the cached build text, so the next value call needs
// no new plist read unless a reload is pending.
void ZVServerBaseURL::restoreBuildValue() { setCurrent(std::nullopt); }

// The joins read value at the moment of the call, so they follow a replacement, and the resulting
// string does not change afterwards. No separator is put in: "base" + "ajax" gives "baseajax", so
// one side has to bring the slash.
std::string operator+(const ZVBuildSetting& setting, const std::string& text) { return setting.value() + text; }
std::string operator+(const std::string& text, const ZVBuildSetting& setting) { return text + setting.value(); }
// The text must not be null, since std::string's own join with a C string needs a terminated one.
std::string operator+(const ZVBuildSetting& setting, const char* text) { return setting.value() + text; }
std::string operator+(const char* text, const ZVBuildSetting& setting) { return text + setting.value(); }

// Construction stores the key and nothing else, so building these early touches neither the bundle
// nor the log. A global of another file that calls value in its own initialiser does reach both at
// that point.
ZV_EARLY const ZVBuildSetting ZVLinkedInHost("ZVLinkedInHost");
ZV_EARLY const ZVBuildSetting ZVPublicPageSiteURL("ZVPublicPageSiteURL");
ZV_EARLY const ZVBuildSetting ZVTwitterHost("ZVTwitterHost");
ZV_EARLY const ZVBuildSetting ZVTwitterOAuthHost("ZVTwitterOAuthHost");
ZV_EARLY const ZVBuildSetting ZVSocialLogoutHost("ZVSocialLogoutHost");
// These three are not const because the server base URLs can be assigned at run time. The const
// settings around them still load lazily and still follow reloadAll.
ZV_EARLY ZVServerBaseURL ZVDomainURL(kInfoKeyDomainURL);
ZV_EARLY ZVServerBaseURL ZVBasePNSURL(kInfoKeyBasePNSURL);
ZV_EARLY ZVServerBaseURL ZVBaseResourceURL(kInfoKeyBaseResourceURL);
ZV_EARLY const ZVBuildSetting ZVAPIBaseURL(kInfoKeyAPIBaseURL);
ZV_EARLY const ZVBuildSetting FBSessionForApplication(kInfoKeyFBSessionForApplication);
ZV_EARLY const ZVBuildSetting FBSecretKey(kInfoKeyFBSecretKey);
ZV_EARLY const ZVBuildSetting ZVSignInBaseURL(kInfoKeySignInBaseURL);
ZV_EARLY const ZVBuildSetting ZVCMSSiteURL(kInfoKeyCMSSiteURL);
ZV_EARLY const ZVBuildSetting ZVShowcaseUserName(kInfoKeyShowcaseUserName);
ZV_EARLY const ZVBuildSetting ZVShowcasePassword(kInfoKeyShowcasePassword);

// ---- Fixed texts -------------------------------------------------------------------------------

// ---- Other URL and path formats ----
ZV_EARLY const std::string ZVStatisticsURL = "%@ajax/recordAppSessionLength/%@/%f/%@/%@/%@";
// The host name used by most of the bridge commands below, without scheme or slashes.
ZV_EARLY const std::string ZVAppsURLString = "appsurl";
ZV_EARLY const std::string ZVNetId = "netId";
// Here a slash follows the first placeholder, while ZVStatisticsURL has none after its own. A base
// ending in a slash suits that one and would give a double slash here. This text and the next
// differ only in the fixed last segment, 4 against 2.
ZV_EARLY const std::string kCachedTemplateStatusString = "%@/cache/status/%@/4";
ZV_EARLY const std::string kCachedAdStatus = "%@/cache/status/%@/2";
ZV_EARLY const std::string ZVSponserPageURL = "%@/apps/%@/images/sponsor_large.png";
ZV_EARLY const std::string kIconPrefixHC = "%@/images/";
// Relative, so it resolves against the page that uses it: from a/b/c/page.html it leads to
// a/images/. kIconPrefixHC takes an explicit base instead.
ZV_EARLY const std::string kIconPrefix = "../../images/";
ZV_EARLY const std::string kLocationRefString = "php_json/location";
// For a whole match, the host admits letters, digits, dots and hyphens, so a port does not match,
// and each path segment needs at least one character after its slash. After the scheme, "host/a
// b?x=1" splits into host, the segment "/a b" (spaces are allowed) and the optional query "?x=1".
// The doubled backslash is C++ escaping for a literal question mark.
ZV_EARLY const std::string urlRegEx = "https?://[A-Za-z0-9.-]+(/[A-Za-z0-9-_. ]+)*(\\?[A-Za-z0-9&=;+ !'()*-._~%]+)?";
ZV_EARLY const std::string urlFilePathRegEx = "file://[a-zA-Z0-9,/,[-],[ ],[.],_,%]*";

// ---- Bridge commands ----
ZV_EARLY const std::string JSIncrementalFetchURL = "http://appsurl/fetch";
ZV_EARLY const std::string JSImageViewerUrl = "http://appsurl/imageviewer";
// Same text as JSImageViewerUrl, so a test against either constant accepts the same request, and
// the order of such tests decides which branch handles it.
ZV_EARLY const std::string JSInAppBrowserPage = "http://appsurl/imageviewer";
ZV_EARLY const std::string kEmailString = "http://appsurl/email";
ZV_EARLY const std::string kAddToFavoritesString = "http://appsurl/fav";
ZV_EARLY const std::string kDeleteFromFavorites = "http://appsurl/delFav";
ZV_EARLY const std::string kPostToFBString = "http://appsurl/fb";
ZV_EARLY const std::string kPostToTwitterString = "http://appsurl/tw";
ZV_EARLY const std::string kMoveToNextArticleString = "http://appsurl/next";
ZV_EARLY const std::string kMoveToPrevArticleString = "http://appsurl/prev";
ZV_EARLY const std::string kRefreshURL = "http://appsurl/refresh";
ZV_EARLY const std::string kNavigateBackURL = "http://appsurl/back";
ZV_EARLY const std::string kShoutURL = "http://appsurl/shout";
ZV_EARLY const std::string kCloseURL = "http://appsurl/close";
ZV_EARLY const std::string kAppsURLPublish = "http://appsurl/publish";
ZV_EARLY const std::string kVideoViewerURLString = "http://appsurl/videoviewer?";
ZV_EARLY const std::string kDeviceInfoRequest = "http://appsurl/deviceinfo";
ZV_EARLY const std::string kAddHashKey = "http://appsurl/addhash";
// This command and the next end in a slash, so a key can be appended directly; kAddHashKey has no
// such ending.
ZV_EARLY const std::string kGetHashKey = "http://appsurl/gethash/";
ZV_EARLY const std::string kDeleteHashKey = "http://appsurl/deletekey/";
// From here to JSFavPage the host is appurls, not appsurl, so a search for ZVAppsURLString does
// not find these four.
ZV_EARLY const std::string JSAppearsPage = "http://appurls/appers/?u=";
ZV_EARLY const std::string JSOnlinePage = "http://appurls/location/?u=";
ZV_EARLY const std::string JSBumpPage = "http://appurls/bump";
ZV_EARLY const std::string JSFavPage = "http://appurls/favs";

// ---- JavaScript run in pages ----
ZV_EARLY const std::string kIncrementalJavascript = "setTimeout(function(){ _callback(%@); }, 10)";
// The placeholders here are not quoted, so what is filled in must already be valid JavaScript: 3
// and {"a":1} give _callback(3,{"a":1}). The timeout makes the callback run after the injected
// script has returned, not inside it.
ZV_EARLY const std::string kIncrementalBlockedJavascript = "setTimeout(function(){ _callback(%@,%@); }, 10)";
// Here the placeholder stands between apostrophes, so an apostrophe, backslash or line break in
// the text must be escaped first or the script no longer parses. The same holds for the quoted
// placeholders below.
ZV_EARLY const std::string kQuitToLanchCallback = "setTimeout(function(){ _callback(-1,'%@'); }, 10)";
ZV_EARLY const std::string kTriggerJavaScriptCallBack = "_trigger('%@')";
ZV_EARLY const std::string kSetHashJavaScript = "_setHash('%@')";
ZV_EARLY const std::string JSSetVersion = "_setVersion('%@')";
ZV_EARLY const std::string JSSetDeviceType = "_setDeviceType('%@')";
ZV_EARLY const std::string JSIsUserLogedIn = "isUserLoggedIn('%@')";
ZV_EARLY const std::string JSAddToFavorites = "addFavorite('%@')";
ZV_EARLY const std::string JSDeleteFromFavorites = "removeFavorite('%@')";
ZV_EARLY const std::string JSPostToTwitter = "postToTwitter('%@', '%@')";
ZV_EARLY const std::string JSSPostToFacebook = "postToFacebook('%@', '%@')";
// The number is quoted too, so the page receives a string: 3 and "hi" give _shout('3','hi').
ZV_EARLY const std::string JSShoutOut = "_shout('%d','%@')";
ZV_EARLY const std::string JSRefreshPageCall = "refreshPage();";
ZV_EARLY const std::string JSTagForMediaCall = "tagForMedia();";
ZV_EARLY const std::string JSGetMediaFileLength = "getMediaFileLength()";
ZV_EARLY const std::string JSArticleLink = "getSourceLink()";
ZV_EARLY const std::string JSEmailBody = "getEmailBody()";
ZV_EARLY const std::string JSEmailSubject = "getEmailSubject()";
ZV_EARLY const std::string JSGetTwitterPlaceholderText = "getTwitterText()";
ZV_EARLY const std::string JSFaceBookPlaceholderText = "getFacebookText()";
ZV_EARLY const std::string JSGetFBRefrenceURL = "getFBConfirmReferUrl();";
// A bare name without parentheses, unlike the calls above: run as a script by itself, it names the
// function but does not call it.
ZV_EARLY const std::string JSRemoveView = "removeViewFromSuperViewWithAnimation";

// ---- URL parts tested ----
ZV_EARLY const std::string kBackButtonString = "categories/";
// Without a leading slash this is also found inside longer words and inside "/articles/";
// KArticlesComparingString needs the slash in front.
ZV_EARLY const std::string kArticlesBackButtonString = "articles/";
ZV_EARLY const std::string kSectionButtonString = "sections";
ZV_EARLY const std::string kSearchString = "/search/";
ZV_EARLY const std::string kFavoritesLoginString = "/favorites/";
ZV_EARLY const std::string kCommunityString = "community";
ZV_EARLY const std::string KArticlesComparingString = "/articles/";
// The closing slash keeps this apart from the plural: "/article/" does not occur in "/articles/5",
// because an s follows "article" there.
ZV_EARLY const std::string KArticleComparingString = "/article/";
ZV_EARLY const std::string KIsImageORPhotoURL = "imageURL=YES";
ZV_EARLY const std::string kYoutubeURL = "youtube";
ZV_EARLY const std::string JSMediaType = "media";
ZV_EARLY const std::string kEmailToString = "mailto:";
// Lower case matters in a plain string search: "login.aspx" is found, "Login.aspx" is not. The
// same goes for the next text.
ZV_EARLY const std::string JSLoginPage = "login.aspx";
ZV_EARLY const std::string JSFBConfirmPage = "fbconfirm.aspx";

// ---- Notifications ----
ZV_EARLY const std::string kAppEnterForegroundNotification = "EnterForeground_Notification";
ZV_EARLY const std::string ZVDataSourceDidAvailable = "DataSource_Available";
// Several texts in this group differ from their constants' names, as "JSONImagesDownloaded" does
// here. Sender and observer should both use the constant, since a text spelled after its name
// would not match.
ZV_EARLY const std::string ZVJSONImagesPreloaded = "JSONImagesDownloaded";
ZV_EARLY const std::string ZVAllTemplatesDownloaded = "ZVAllTemplatesDownloaded";
ZV_EARLY const std::string ZVLeftSwipNotification = "LeftSwip_Occur";
ZV_EARLY const std::string ZVRightSwipNotification = "RightSwip_Occur";
ZV_EARLY const std::string kNextArticleLoaded = "ZVNextPageLoaded";
ZV_EARLY const std::string kNextArticlesLoaded = "ZVNextArticlesPageLoaded";
ZV_EARLY const std::string kPreviousArticleLoaded = "ZVPreviousPageLoaded";
ZV_EARLY const std::string kPreviousArticlesLoaded = "ZVPreviousArticlesPageLoaded";
ZV_EARLY const std::string KPreviousPageDidCompleteRendering = "PreviousPageDidRender";
ZV_EARLY const std::string KBackupPageRenderComplete = "pushAndRenderArticlePage";
ZV_EARLY const std::string kAnimatemageViewer = "AnimatemageViewer";
ZV_EARLY const std::string ZVStyleSheetDataDidAvailable = "StyleSheetData_Available";
ZV_EARLY const std::string kClearCache = "ClearCacheObject";
ZV_EARLY const std::string KAdsDidLoad = "AdsGetSucess";

// ---- Cache files and folders ----
ZV_EARLY const std::string kJsonStoredPath = "JsonPath";
ZV_EARLY const std::string kSkeletonStoredPath = "JsonSkeleton";
ZV_EARLY const std::string kFavoritePath = "FavoriteJson";
ZV_EARLY const std::string kAppTagsJsonDataPath = "tags";
ZV_EARLY const std::string kAdJsonDataPath = "Ads";
ZV_EARLY const std::string kAppSettingsJsonDataPath = "AppSettings";
ZV_EARLY const std::string kCategoryStoredPath = "Category";
ZV_EARLY const std::string kArticlesStoredPath = "Articles";
ZV_EARLY const std::string kArticleStoredPath = "Article";
ZV_EARLY const std::string kSearchStoredPath = "SearchPath";
// Easily confused with kFavoritePath, which holds "FavoriteJson"; the two name different places.
ZV_EARLY const std::string kFavoritesPath = "Favorites";
ZV_EARLY const std::string kSectionsPath = "Sections";
ZV_EARLY const std::string JSCategoryNameURL = "CategoryName";
ZV_EARLY const std::string JSArticlesNameURL = "ArticlesName";
ZV_EARLY const std::string JSArticleNameURL = "ArticleName";
ZV_EARLY const std::string KSearchTemplateNames = "searchName";
ZV_EARLY const std::string KFavoriteTemplateNames = "favoritesName";
ZV_EARLY const std::string KSectionTemplateNames = "sectionName";
ZV_EARLY const std::string KCommunityTemplateNames = "communityName";
ZV_EARLY const std::string KSocialTemplateNames = "socialName";
ZV_EARLY const std::string kPhotoCaptionTemplateNames = "photoCaptionName";
// ZVSponserPageURL ends in this same file name but spells it out itself, so changing one does not
// change the other.
ZV_EARLY const std::string ZVSponserImageName = "sponsor_large.png";
// The directory texts are names on disk: data stored under the old text is not found after a
// change here.
ZV_EARLY const std::string kJsonDirectory = "JSON Data";
ZV_EARLY const std::string kTemplateDirectory = "templates";
ZV_EARLY const std::string kAdJsonDataDirectory = "Ads";
// Written with a space, unlike kAppSettingsJsonDataPath, so the two are not interchangeable.
ZV_EARLY const std::string kAppSettingsJsonDataDirectory = "App Settings";
ZV_EARLY const std::string kDownloadDirectory = "Download";
ZV_EARLY const std::string kSpringBoardDirectory = "SpringBoard";
ZV_EARLY const std::string kBackupDataDirectory = "BackupData";
ZV_EARLY const std::string KTimeStampFolder = "TimeStamp";
ZV_EARLY const std::string ZVSponserImageFolder = "SponserPage";

// ---- Template settings keys ----
ZV_EARLY const std::string KGeneralNoOfRows = "objCnt";
// The portrait and landscape keys are the general key "objCnt" with p or l in front and a capital
// O.
ZV_EARLY const std::string KPortaitNoOfRows = "pObjCnt";
ZV_EARLY const std::string KLandscapeNoOfRows = "lObjCnt";
ZV_EARLY const std::string KIsPageControlEnabled = "paging";
ZV_EARLY const std::string KSwipeCount = "swipeCnt";
ZV_EARLY const std::string KPreLoadCount = "preLoad";
// The key is phrased as hiding, so a true value means no toolbar, which the constant's name does
// not show.
ZV_EARLY const std::string KToolBarStatus = "hideToolbar";
ZV_EARLY const std::string KAllowRightPanning = "allowRightPanning";
ZV_EARLY const std::string KDisplayAdStatus = "displayAd";
ZV_EARLY const std::string ZVPortraitItems = "Portrait";
ZV_EARLY const std::string ZVLandScapeItems = "Landscape";

// ---- Request and dictionary keys ----
ZV_EARLY const std::string KTemplateNameKey = "tmpl";
ZV_EARLY const std::string KCatIdKey = "category";
ZV_EARLY const std::string kVideoLink = "link";
ZV_EARLY const std::string kVideoArticleLink = "redirect";
ZV_EARLY const std::string kPubSubEventName = "event";
ZV_EARLY const std::string kEventParameter = "publishData";
ZV_EARLY const std::string kBackUpRequest = "BackUpRequest";
ZV_EARLY const std::string kBackUpRequestTriggeredPage = "BackUpRequestTriggeredPage";
ZV_EARLY const std::string kBackUpCallback = "BackUpCallback";
ZV_EARLY const std::string kTitleKey = "Title";
ZV_EARLY const std::string kDescriptionKey = "Description";
ZV_EARLY const std::string kOriginalURL = "Original_URL";
ZV_EARLY const std::string kReferenceString = "Reference_String";
ZV_EARLY const std::string kDownloadURL = "Downloadable_URL";
ZV_EARLY const std::string kLocalPath = "Local_Path";
ZV_EARLY const std::string KFilePath = "FilePath";
ZV_EARLY const std::string KFileSize = "FileSize";
ZV_EARLY const std::string kFileCaption = "FileCaption";
ZV_EARLY const std::string kFileTitle = "FileTitle";
ZV_EARLY const std::string kImageTitle = "imageTitle";
ZV_EARLY const std::string kShowCaptionByDefault = "showCaptionByDefault";
ZV_EARLY const std::string kCaptionHtmlUrl = "captionHtmlUrl";
ZV_EARLY const std::string iCloudAddFav = "addFav";
ZV_EARLY const std::string iCloudTags = "tags";

// ---- Share keys ----
ZV_EARLY const std::string kShareSubject = "shareSubj";
ZV_EARLY const std::string kShareURLLink = "shareLink";
ZV_EARLY const std::string kShareTextMessage = "shareMesg";
ZV_EARLY const std::string kShareImageURLLink = "shareImage";
// The keys for one target put fb, tw or em before the general key and capitalise its first letter:
// "shareMesg" becomes "fbShareMesg". Lookups are case-sensitive, so the capital counts.
ZV_EARLY const std::string kFbShareMessage = "fbShareMesg";
ZV_EARLY const std::string kTwShareMessage = "twShareMesg";
ZV_EARLY const std::string kEmailShareMessage = "emShareMesg";
ZV_EARLY const std::string kFbShareURLLink = "fbShareLink";
ZV_EARLY const std::string kTwShareURLLink = "twShareLink";
ZV_EARLY const std::string kEmailShareURLLink = "emShareLink";
ZV_EARLY const std::string kFbShareImageURLLink = "fbShareImage";
ZV_EARLY const std::string kTwShareImageURLLink = "twShareImage";
ZV_EARLY const std::string kEmailShareImageURLLink = "emShareImage";
// A second, shorter family, all in lower case. Its mail keys start with "email", not with the "em"
// used above.
ZV_EARLY const std::string kFBURLLink = "fblink";
ZV_EARLY const std::string kFBTextMessage = "fbmesg";
ZV_EARLY const std::string kTWURLLink = "twlink";
ZV_EARLY const std::string kTWTextMessage = "twmesg";
ZV_EARLY const std::string kMailURLLink = "emaillink";
ZV_EARLY const std::string kMailTextMessage = "emailmesg";
ZV_EARLY const std::string kFacebookData = "fb";
ZV_EARLY const std::string kTwitterData = "tw";
ZV_EARLY const std::string kEmailData = "email";
// The spelling is part of the key: data stored under this text is not found by looking up
// "default".
ZV_EARLY const std::string kDefaultData = "dafault";

// ---- Analytics event parameters ----
ZV_EARLY const std::string kNetworkID = "ZelvoEventNetId";
ZV_EARLY const std::string kDeviceIdentifier = "ZelvoEventUniqueId";
ZV_EARLY const std::string kDeviceType = "ZelvoEventDeviceType";
ZV_EARLY const std::string kOrientationMode = "ZelvoEventOrientation";
ZV_EARLY const std::string kStartTime = "ZelvoEventStartTime";
ZV_EARLY const std::string kTimeSpent = "ZelvoEventTimeSpent";
ZV_EARLY const std::string kSourceTemplate = "ZelvoSourceTemplate";
ZV_EARLY const std::string kOSVersion = "ZelvoEventOSVersion";
ZV_EARLY const std::string kOSBundleIdentifier = "ZelvoPackageName";
// The texts of this pair run across the constants' names: the version is keyed by a text ending in
// VersionNumber, the build number by one ending in VersionString.
ZV_EARLY const std::string kAppVersion = "ZelvoVersionNumber";
ZV_EARLY const std::string kAppBuildNumber = "ZelvoVersionString";
ZV_EARLY const std::string kLaunchType = "ZelvoLaunchType";
ZV_EARLY const std::string kLaunchSource = "ZelvoLaunchSource";
ZV_EARLY const std::string kBackgroundtoForeGround = "BToFLaunch";
ZV_EARLY const std::string kQuitToLaunch = "QuitToLaunch";

// ---- User-defaults keys ----
ZV_EARLY const std::string ZVJsonDataAvailable = "JsonData";
// User defaults outlive the run, so after a change to one of these keys an updated install no
// longer finds the value it saved earlier.
ZV_EARLY const std::string kBundleVersion = "BundleVersion";
ZV_EARLY const std::string kCachedAdTimeStamp = "CachedAdTimeStamp";
ZV_EARLY const std::string kCachedTemplateTimeStamp = "CachedTemplateTimeStamp";
ZV_EARLY const std::string kSavedHeaderImageData = "SavedHeaderImageData";
ZV_EARLY const std::string kSavedHeaderColor = "SavedHeaderColor";
ZV_EARLY const std::string kSavedHeaderTextColor = "SavedHeaderTextColor";
ZV_EARLY const std::string kSavedHeaderTitle = "SavedHeaderTitle";

// ---- Values and formats ----
ZV_EARLY const std::string kAppLaunchAll = "all";
ZV_EARLY const std::string kAppLaunchNone = "none";
ZV_EARLY const std::string kAppLaunchLatest = "latest";
ZV_EARLY const std::string KZVNext = "Next";
ZV_EARLY const std::string KZVPrevious = "Previous";
ZV_EARLY const std::string KZVRandom = "Random";
// The number comes first, then a plural ending: 1 with "" gives "1 year", 2 with "s" gives "2
// years". The formats down to seconds work the same way.
ZV_EARLY const std::string kYearFormat = "%d year%@";
ZV_EARLY const std::string kMonthsFormat = "%d month%@";
ZV_EARLY const std::string kDaysFormat = "%d day%@";
ZV_EARLY const std::string kHoursFormat = "%d hour%@";
ZV_EARLY const std::string kMinutesFormat = "%d min%@";
ZV_EARLY const std::string kSecondsFormat = "%d sec%@";
// Wraps a finished duration: "2 years" becomes "2 years ago".
ZV_EARLY const std::string kDetailTextFormat = "%@ ago";
// Red, green, blue and alpha in that order, separated by commas with no rgba() around them, so a
// style sheet needs that added.
ZV_EARLY const std::string defualtRGBA = "66,65,67,1";
ZV_EARLY const std::string favIcon = "fav.png";
ZV_EARLY const std::string favIconActive = "fav_active.png";
ZV_EARLY const std::string shareIcon = "share_.png";
