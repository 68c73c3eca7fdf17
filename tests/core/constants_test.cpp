// The shared texts: every fixed value exactly as the system defines it, and the build settings
// (server bases and sign-in credentials) read from the bundle's Info.plist.

#include "a_scoped_bundle.h"
#include "core/ZVConstants.h"
#include "platform/Log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include "ZVBuildPaths.h"

namespace {

// Holds two kinds of shared text to their contract. The constants are compared with a table whose
// rows pair an address with a literal, so a new constant needs only a new row. The build settings
// are global objects with a build value and a value in force, and the tests drive them through
// reading, assigning, restoring and reloading. Those globals outlive a single test, so a test
// either puts a fixture bundle in place first or calls reloadAll before it trusts a value. The
// last tests guard the credentials, looking for their values in the captured log and in the source
// folders.
struct FixedText {
    // Label for failure messages and key of the duplicate check. It is plain text, so the compiler
    // does not tie it to the pointer beside it; keep the two in step when adding a row.
    const char* name;
    // An address rather than a copy: the table can be set up before the constants in another
    // source file are constructed, because the text is read only when the test runs.
    const std::string* constant;
    // Written as a raw literal in the table, so a backslash stands for itself: the "\?" in
    // urlRegEx is two characters here, just as in the constant.
    const char* expected;
};

// The values as the system defines them, misspellings included.
const FixedText kFixedTexts[] = {
        {"ZVStatisticsURL", &ZVStatisticsURL, R"zv(%@ajax/recordAppSessionLength/%@/%f/%@/%@/%@)zv"},
        {"ZVAppsURLString", &ZVAppsURLString, R"zv(appsurl)zv"},
        {"ZVNetId", &ZVNetId, R"zv(netId)zv"},
        {"kCachedTemplateStatusString", &kCachedTemplateStatusString, R"zv(%@/cache/status/%@/4)zv"},
        {"kCachedAdStatus", &kCachedAdStatus, R"zv(%@/cache/status/%@/2)zv"},
        {"ZVSponserPageURL", &ZVSponserPageURL, R"zv(%@/apps/%@/images/sponsor_large.png)zv"},
        {"kIconPrefixHC", &kIconPrefixHC, R"zv(%@/images/)zv"},
        {"kIconPrefix", &kIconPrefix, R"zv(../../images/)zv"},
        {"kLocationRefString", &kLocationRefString, R"zv(php_json/location)zv"},
        {"urlRegEx", &urlRegEx, R"zv(https?://[A-Za-z0-9.-]+(/[A-Za-z0-9-_. ]+)*(\?[A-Za-z0-9&=;+ !'()*-._~%]+)?)zv"},
        {"urlFilePathRegEx", &urlFilePathRegEx, R"zv(file://[a-zA-Z0-9,/,[-],[ ],[.],_,%]*)zv"},
        {"JSIncrementalFetchURL", &JSIncrementalFetchURL, R"zv(http://appsurl/fetch)zv"},
        {"JSImageViewerUrl", &JSImageViewerUrl, R"zv(http://appsurl/imageviewer)zv"},
        {"JSInAppBrowserPage", &JSInAppBrowserPage, R"zv(http://appsurl/imageviewer)zv"},
        {"kEmailString", &kEmailString, R"zv(http://appsurl/email)zv"},
        {"kAddToFavoritesString", &kAddToFavoritesString, R"zv(http://appsurl/fav)zv"},
        {"kDeleteFromFavorites", &kDeleteFromFavorites, R"zv(http://appsurl/delFav)zv"},
        {"kPostToFBString", &kPostToFBString, R"zv(http://appsurl/fb)zv"},
        {"kPostToTwitterString", &kPostToTwitterString, R"zv(http://appsurl/tw)zv"},
        {"kMoveToNextArticleString", &kMoveToNextArticleString, R"zv(http://appsurl/next)zv"},
        {"kMoveToPrevArticleString", &kMoveToPrevArticleString, R"zv(http://appsurl/prev)zv"},
        {"kRefreshURL", &kRefreshURL, R"zv(http://appsurl/refresh)zv"},
        {"kNavigateBackURL", &kNavigateBackURL, R"zv(http://appsurl/back)zv"},
        {"kShoutURL", &kShoutURL, R"zv(http://appsurl/shout)zv"},
        {"kCloseURL", &kCloseURL, R"zv(http://appsurl/close)zv"},
        {"kAppsURLPublish", &kAppsURLPublish, R"zv(http://appsurl/publish)zv"},
        {"kVideoViewerURLString", &kVideoViewerURLString, R"zv(http://appsurl/videoviewer?)zv"},
        {"kDeviceInfoRequest", &kDeviceInfoRequest, R"zv(http://appsurl/deviceinfo)zv"},
        {"kAddHashKey", &kAddHashKey, R"zv(http://appsurl/addhash)zv"},
        {"kGetHashKey", &kGetHashKey, R"zv(http://appsurl/gethash/)zv"},
        {"kDeleteHashKey", &kDeleteHashKey, R"zv(http://appsurl/deletekey/)zv"},
        {"JSAppearsPage", &JSAppearsPage, R"zv(http://appurls/appers/?u=)zv"},
        {"JSOnlinePage", &JSOnlinePage, R"zv(http://appurls/location/?u=)zv"},
        {"JSBumpPage", &JSBumpPage, R"zv(http://appurls/bump)zv"},
        {"JSFavPage", &JSFavPage, R"zv(http://appurls/favs)zv"},
        {"kIncrementalJavascript", &kIncrementalJavascript, R"zv(setTimeout(function(){ _callback(%@); }, 10))zv"},
        {"kIncrementalBlockedJavascript", &kIncrementalBlockedJavascript, R"zv(setTimeout(function(){ _callback(%@,%@); }, 10))zv"},
        {"kQuitToLanchCallback", &kQuitToLanchCallback, R"zv(setTimeout(function(){ _callback(-1,'%@'); }, 10))zv"},
        {"kTriggerJavaScriptCallBack", &kTriggerJavaScriptCallBack, R"zv(_trigger('%@'))zv"},
        {"kSetHashJavaScript", &kSetHashJavaScript, R"zv(_setHash('%@'))zv"},
        {"JSSetVersion", &JSSetVersion, R"zv(_setVersion('%@'))zv"},
        {"JSSetDeviceType", &JSSetDeviceType, R"zv(_setDeviceType('%@'))zv"},
        {"JSIsUserLogedIn", &JSIsUserLogedIn, R"zv(isUserLoggedIn('%@'))zv"},
        {"JSAddToFavorites", &JSAddToFavorites, R"zv(addFavorite('%@'))zv"},
        {"JSDeleteFromFavorites", &JSDeleteFromFavorites, R"zv(removeFavorite('%@'))zv"},
        {"JSPostToTwitter", &JSPostToTwitter, R"zv(postToTwitter('%@', '%@'))zv"},
        {"JSSPostToFacebook", &JSSPostToFacebook, R"zv(postToFacebook('%@', '%@'))zv"},
        {"JSShoutOut", &JSShoutOut, R"zv(_shout('%d','%@'))zv"},
        {"JSRefreshPageCall", &JSRefreshPageCall, R"zv(refreshPage();)zv"},
        {"JSTagForMediaCall", &JSTagForMediaCall, R"zv(tagForMedia();)zv"},
        {"JSGetMediaFileLength", &JSGetMediaFileLength, R"zv(getMediaFileLength())zv"},
        {"JSArticleLink", &JSArticleLink, R"zv(getSourceLink())zv"},
        {"JSEmailBody", &JSEmailBody, R"zv(getEmailBody())zv"},
        {"JSEmailSubject", &JSEmailSubject, R"zv(getEmailSubject())zv"},
        {"JSGetTwitterPlaceholderText", &JSGetTwitterPlaceholderText, R"zv(getTwitterText())zv"},
        {"JSFaceBookPlaceholderText", &JSFaceBookPlaceholderText, R"zv(getFacebookText())zv"},
        {"JSGetFBRefrenceURL", &JSGetFBRefrenceURL, R"zv(getFBConfirmReferUrl();)zv"},
        {"JSRemoveView", &JSRemoveView, R"zv(removeViewFromSuperViewWithAnimation)zv"},
        {"kBackButtonString", &kBackButtonString, R"zv(categories/)zv"},
        {"kArticlesBackButtonString", &kArticlesBackButtonString, R"zv(articles/)zv"},
        {"kSectionButtonString", &kSectionButtonString, R"zv(sections)zv"},
        {"kSearchString", &kSearchString, R"zv(/search/)zv"},
        {"kFavoritesLoginString", &kFavoritesLoginString, R"zv(/favorites/)zv"},
        {"kCommunityString", &kCommunityString, R"zv(community)zv"},
        {"KArticlesComparingString", &KArticlesComparingString, R"zv(/articles/)zv"},
        {"KArticleComparingString", &KArticleComparingString, R"zv(/article/)zv"},
        {"KIsImageORPhotoURL", &KIsImageORPhotoURL, R"zv(imageURL=YES)zv"},
        {"kYoutubeURL", &kYoutubeURL, R"zv(youtube)zv"},
        {"JSMediaType", &JSMediaType, R"zv(media)zv"},
        {"kEmailToString", &kEmailToString, R"zv(mailto:)zv"},
        {"JSLoginPage", &JSLoginPage, R"zv(login.aspx)zv"},
        {"JSFBConfirmPage", &JSFBConfirmPage, R"zv(fbconfirm.aspx)zv"},
        {"kAppEnterForegroundNotification", &kAppEnterForegroundNotification, R"zv(EnterForeground_Notification)zv"},
        {"ZVDataSourceDidAvailable", &ZVDataSourceDidAvailable, R"zv(DataSource_Available)zv"},
        {"ZVJSONImagesPreloaded", &ZVJSONImagesPreloaded, R"zv(JSONImagesDownloaded)zv"},
        {"ZVAllTemplatesDownloaded", &ZVAllTemplatesDownloaded, R"zv(ZVAllTemplatesDownloaded)zv"},
        {"ZVLeftSwipNotification", &ZVLeftSwipNotification, R"zv(LeftSwip_Occur)zv"},
        {"ZVRightSwipNotification", &ZVRightSwipNotification, R"zv(RightSwip_Occur)zv"},
        {"kNextArticleLoaded", &kNextArticleLoaded, R"zv(ZVNextPageLoaded)zv"},
        {"kNextArticlesLoaded", &kNextArticlesLoaded, R"zv(ZVNextArticlesPageLoaded)zv"},
        {"kPreviousArticleLoaded", &kPreviousArticleLoaded, R"zv(ZVPreviousPageLoaded)zv"},
        {"kPreviousArticlesLoaded", &kPreviousArticlesLoaded, R"zv(ZVPreviousArticlesPageLoaded)zv"},
        {"KPreviousPageDidCompleteRendering", &KPreviousPageDidCompleteRendering, R"zv(PreviousPageDidRender)zv"},
        {"KBackupPageRenderComplete", &KBackupPageRenderComplete, R"zv(pushAndRenderArticlePage)zv"},
        {"kAnimatemageViewer", &kAnimatemageViewer, R"zv(AnimatemageViewer)zv"},
        {"ZVStyleSheetDataDidAvailable", &ZVStyleSheetDataDidAvailable, R"zv(StyleSheetData_Available)zv"},
        {"kClearCache", &kClearCache, R"zv(ClearCacheObject)zv"},
        {"KAdsDidLoad", &KAdsDidLoad, R"zv(AdsGetSucess)zv"},
        {"kJsonStoredPath", &kJsonStoredPath, R"zv(JsonPath)zv"},
        {"kSkeletonStoredPath", &kSkeletonStoredPath, R"zv(JsonSkeleton)zv"},
        {"kFavoritePath", &kFavoritePath, R"zv(FavoriteJson)zv"},
        {"kAppTagsJsonDataPath", &kAppTagsJsonDataPath, R"zv(tags)zv"},
        {"kAdJsonDataPath", &kAdJsonDataPath, R"zv(Ads)zv"},
        {"kAppSettingsJsonDataPath", &kAppSettingsJsonDataPath, R"zv(AppSettings)zv"},
        {"kCategoryStoredPath", &kCategoryStoredPath, R"zv(Category)zv"},
        {"kArticlesStoredPath", &kArticlesStoredPath, R"zv(Articles)zv"},
        {"kArticleStoredPath", &kArticleStoredPath, R"zv(Article)zv"},
        {"kSearchStoredPath", &kSearchStoredPath, R"zv(SearchPath)zv"},
        {"kFavoritesPath", &kFavoritesPath, R"zv(Favorites)zv"},
        {"kSectionsPath", &kSectionsPath, R"zv(Sections)zv"},
        {"JSCategoryNameURL", &JSCategoryNameURL, R"zv(CategoryName)zv"},
        {"JSArticlesNameURL", &JSArticlesNameURL, R"zv(ArticlesName)zv"},
        {"JSArticleNameURL", &JSArticleNameURL, R"zv(ArticleName)zv"},
        {"KSearchTemplateNames", &KSearchTemplateNames, R"zv(searchName)zv"},
        {"KFavoriteTemplateNames", &KFavoriteTemplateNames, R"zv(favoritesName)zv"},
        {"KSectionTemplateNames", &KSectionTemplateNames, R"zv(sectionName)zv"},
        {"KCommunityTemplateNames", &KCommunityTemplateNames, R"zv(communityName)zv"},
        {"KSocialTemplateNames", &KSocialTemplateNames, R"zv(socialName)zv"},
        {"kPhotoCaptionTemplateNames", &kPhotoCaptionTemplateNames, R"zv(photoCaptionName)zv"},
        {"ZVSponserImageName", &ZVSponserImageName, R"zv(sponsor_large.png)zv"},
        {"kJsonDirectory", &kJsonDirectory, R"zv(JSON Data)zv"},
        {"kTemplateDirectory", &kTemplateDirectory, R"zv(templates)zv"},
        {"kAdJsonDataDirectory", &kAdJsonDataDirectory, R"zv(Ads)zv"},
        {"kAppSettingsJsonDataDirectory", &kAppSettingsJsonDataDirectory, R"zv(App Settings)zv"},
        {"kDownloadDirectory", &kDownloadDirectory, R"zv(Download)zv"},
        {"kSpringBoardDirectory", &kSpringBoardDirectory, R"zv(SpringBoard)zv"},
        {"kBackupDataDirectory", &kBackupDataDirectory, R"zv(BackupData)zv"},
        {"KTimeStampFolder", &KTimeStampFolder, R"zv(TimeStamp)zv"},
        {"ZVSponserImageFolder", &ZVSponserImageFolder, R"zv(SponserPage)zv"},
        {"KGeneralNoOfRows", &KGeneralNoOfRows, R"zv(objCnt)zv"},
        {"KPortaitNoOfRows", &KPortaitNoOfRows, R"zv(pObjCnt)zv"},
        {"KLandscapeNoOfRows", &KLandscapeNoOfRows, R"zv(lObjCnt)zv"},
        {"KIsPageControlEnabled", &KIsPageControlEnabled, R"zv(paging)zv"},
        {"KSwipeCount", &KSwipeCount, R"zv(swipeCnt)zv"},
        {"KPreLoadCount", &KPreLoadCount, R"zv(preLoad)zv"},
        {"KToolBarStatus", &KToolBarStatus, R"zv(hideToolbar)zv"},
        {"KAllowRightPanning", &KAllowRightPanning, R"zv(allowRightPanning)zv"},
        {"KDisplayAdStatus", &KDisplayAdStatus, R"zv(displayAd)zv"},
        {"ZVPortraitItems", &ZVPortraitItems, R"zv(Portrait)zv"},
        {"ZVLandScapeItems", &ZVLandScapeItems, R"zv(Landscape)zv"},
        {"KTemplateNameKey", &KTemplateNameKey, R"zv(tmpl)zv"},
        {"KCatIdKey", &KCatIdKey, R"zv(category)zv"},
        {"kVideoLink", &kVideoLink, R"zv(link)zv"},
        {"kVideoArticleLink", &kVideoArticleLink, R"zv(redirect)zv"},
        {"kPubSubEventName", &kPubSubEventName, R"zv(event)zv"},
        {"kEventParameter", &kEventParameter, R"zv(publishData)zv"},
        {"kBackUpRequest", &kBackUpRequest, R"zv(BackUpRequest)zv"},
        {"kBackUpRequestTriggeredPage", &kBackUpRequestTriggeredPage, R"zv(BackUpRequestTriggeredPage)zv"},
        {"kBackUpCallback", &kBackUpCallback, R"zv(BackUpCallback)zv"},
        {"kTitleKey", &kTitleKey, R"zv(Title)zv"},
        {"kDescriptionKey", &kDescriptionKey, R"zv(Description)zv"},
        {"kOriginalURL", &kOriginalURL, R"zv(Original_URL)zv"},
        {"kReferenceString", &kReferenceString, R"zv(Reference_String)zv"},
        {"kDownloadURL", &kDownloadURL, R"zv(Downloadable_URL)zv"},
        {"kLocalPath", &kLocalPath, R"zv(Local_Path)zv"},
        {"KFilePath", &KFilePath, R"zv(FilePath)zv"},
        {"KFileSize", &KFileSize, R"zv(FileSize)zv"},
        {"kFileCaption", &kFileCaption, R"zv(FileCaption)zv"},
        {"kFileTitle", &kFileTitle, R"zv(FileTitle)zv"},
        {"kImageTitle", &kImageTitle, R"zv(imageTitle)zv"},
        {"kShowCaptionByDefault", &kShowCaptionByDefault, R"zv(showCaptionByDefault)zv"},
        {"kCaptionHtmlUrl", &kCaptionHtmlUrl, R"zv(captionHtmlUrl)zv"},
        {"iCloudAddFav", &iCloudAddFav, R"zv(addFav)zv"},
        {"iCloudTags", &iCloudTags, R"zv(tags)zv"},
        {"kShareSubject", &kShareSubject, R"zv(shareSubj)zv"},
        {"kShareURLLink", &kShareURLLink, R"zv(shareLink)zv"},
        {"kShareTextMessage", &kShareTextMessage, R"zv(shareMesg)zv"},
        {"kShareImageURLLink", &kShareImageURLLink, R"zv(shareImage)zv"},
        {"kFbShareMessage", &kFbShareMessage, R"zv(fbShareMesg)zv"},
        {"kTwShareMessage", &kTwShareMessage, R"zv(twShareMesg)zv"},
        {"kEmailShareMessage", &kEmailShareMessage, R"zv(emShareMesg)zv"},
        {"kFbShareURLLink", &kFbShareURLLink, R"zv(fbShareLink)zv"},
        {"kTwShareURLLink", &kTwShareURLLink, R"zv(twShareLink)zv"},
        {"kEmailShareURLLink", &kEmailShareURLLink, R"zv(emShareLink)zv"},
        {"kFbShareImageURLLink", &kFbShareImageURLLink, R"zv(fbShareImage)zv"},
        {"kTwShareImageURLLink", &kTwShareImageURLLink, R"zv(twShareImage)zv"},
        {"kEmailShareImageURLLink", &kEmailShareImageURLLink, R"zv(emShareImage)zv"},
        {"kFBURLLink", &kFBURLLink, R"zv(fblink)zv"},
        {"kFBTextMessage", &kFBTextMessage, R"zv(fbmesg)zv"},
        {"kTWURLLink", &kTWURLLink, R"zv(twlink)zv"},
        {"kTWTextMessage", &kTWTextMessage, R"zv(twmesg)zv"},
        {"kMailURLLink", &kMailURLLink, R"zv(emaillink)zv"},
        {"kMailTextMessage", &kMailTextMessage, R"zv(emailmesg)zv"},
        {"kFacebookData", &kFacebookData, R"zv(fb)zv"},
        {"kTwitterData", &kTwitterData, R"zv(tw)zv"},
        {"kEmailData", &kEmailData, R"zv(email)zv"},
        {"kDefaultData", &kDefaultData, R"zv(dafault)zv"},
        {"kNetworkID", &kNetworkID, R"zv(ZelvoEventNetId)zv"},
        {"kDeviceIdentifier", &kDeviceIdentifier, R"zv(ZelvoEventUniqueId)zv"},
        {"kDeviceType", &kDeviceType, R"zv(ZelvoEventDeviceType)zv"},
        {"kOrientationMode", &kOrientationMode, R"zv(ZelvoEventOrientation)zv"},
        {"kStartTime", &kStartTime, R"zv(ZelvoEventStartTime)zv"},
        {"kTimeSpent", &kTimeSpent, R"zv(ZelvoEventTimeSpent)zv"},
        {"kSourceTemplate", &kSourceTemplate, R"zv(ZelvoSourceTemplate)zv"},
        {"kOSVersion", &kOSVersion, R"zv(ZelvoEventOSVersion)zv"},
        {"kOSBundleIdentifier", &kOSBundleIdentifier, R"zv(ZelvoPackageName)zv"},
        {"kAppVersion", &kAppVersion, R"zv(ZelvoVersionNumber)zv"},
        {"kAppBuildNumber", &kAppBuildNumber, R"zv(ZelvoVersionString)zv"},
        {"kLaunchType", &kLaunchType, R"zv(ZelvoLaunchType)zv"},
        {"kLaunchSource", &kLaunchSource, R"zv(ZelvoLaunchSource)zv"},
        {"kBackgroundtoForeGround", &kBackgroundtoForeGround, R"zv(BToFLaunch)zv"},
        {"kQuitToLaunch", &kQuitToLaunch, R"zv(QuitToLaunch)zv"},
        {"ZVJsonDataAvailable", &ZVJsonDataAvailable, R"zv(JsonData)zv"},
        {"kBundleVersion", &kBundleVersion, R"zv(BundleVersion)zv"},
        {"kCachedAdTimeStamp", &kCachedAdTimeStamp, R"zv(CachedAdTimeStamp)zv"},
        {"kCachedTemplateTimeStamp", &kCachedTemplateTimeStamp, R"zv(CachedTemplateTimeStamp)zv"},
        {"kSavedHeaderImageData", &kSavedHeaderImageData, R"zv(SavedHeaderImageData)zv"},
        {"kSavedHeaderColor", &kSavedHeaderColor, R"zv(SavedHeaderColor)zv"},
        {"kSavedHeaderTextColor", &kSavedHeaderTextColor, R"zv(SavedHeaderTextColor)zv"},
        {"kSavedHeaderTitle", &kSavedHeaderTitle, R"zv(SavedHeaderTitle)zv"},
        {"kAppLaunchAll", &kAppLaunchAll, R"zv(all)zv"},
        {"kAppLaunchNone", &kAppLaunchNone, R"zv(none)zv"},
        {"kAppLaunchLatest", &kAppLaunchLatest, R"zv(latest)zv"},
        {"KZVNext", &KZVNext, R"zv(Next)zv"},
        {"KZVPrevious", &KZVPrevious, R"zv(Previous)zv"},
        {"KZVRandom", &KZVRandom, R"zv(Random)zv"},
        {"kYearFormat", &kYearFormat, R"zv(%d year%@)zv"},
        {"kMonthsFormat", &kMonthsFormat, R"zv(%d month%@)zv"},
        {"kDaysFormat", &kDaysFormat, R"zv(%d day%@)zv"},
        {"kHoursFormat", &kHoursFormat, R"zv(%d hour%@)zv"},
        {"kMinutesFormat", &kMinutesFormat, R"zv(%d min%@)zv"},
        {"kSecondsFormat", &kSecondsFormat, R"zv(%d sec%@)zv"},
        {"kDetailTextFormat", &kDetailTextFormat, R"zv(%@ ago)zv"},
        {"defualtRGBA", &defualtRGBA, R"zv(66,65,67,1)zv"},
        {"favIcon", &favIcon, R"zv(fav.png)zv"},
        {"favIconActive", &favIconActive, R"zv(fav_active.png)zv"},
        {"shareIcon", &shareIcon, R"zv(share_.png)zv"},
};

// Walks the whole table with EXPECT rather than ASSERT, so one run reports every row that differs
// instead of stopping at the first.
TEST(Constants, EveryFixedTextHasItsExactValue) {
    // Keyed by name, not by value, because different constants may share a text: kAdJsonDataPath
    // and kAdJsonDataDirectory are both "Ads".
    std::set<std::string> names;
    // The rows are taken by reference; the constants themselves are reached through the stored
    // pointer.
    for (const auto& entry : kFixedTexts) {
        // Compares std::string with a C string, so contents count and not addresses. A changed
        // letter, a lost slash or a corrected misspelling such as "dafault" fails here with the
        // constant's name.
        EXPECT_EQ(*entry.constant, entry.expected) << entry.name;
        // insert returns a pair whose second part is false if the name was already there, so a row
        // copied without changing its label is reported. The set stores std::string, so two equal
        // labels match even when their literals have different addresses.
        EXPECT_TRUE(names.insert(entry.name).second) << "listed twice: " << entry.name;
    }
}

// States the relation itself, apart from the table. If someone gave the two constants different
// texts and updated both rows to match, the table test would still pass and only this one would
// fail.
TEST(Constants, ImageViewerAndInAppBrowserAreOneCommand) {
    EXPECT_EQ(JSInAppBrowserPage, JSImageViewerUrl);
}

// Reads the settings through a fixture bundle with known contents, so exact values can be expected
// here, which the test on the repository's own build cannot do.
TEST(Constants, ServerBasesAndCredentialsComeFromTheInfoPlist) {
    // Must come before the first read and stay alive to the end of the test, since the values
    // below are those of this bundle.
    ScopedBundle bundle(fixturePath("a_bundle"));
    EXPECT_EQ(ZVDomainURL.value(), "http://content.example.test/api/6.0/");
    EXPECT_EQ(ZVBasePNSURL.value(), "http://push.example.test/pns/");
    // Unlike the other three bases this one has no slash at its end, so whatever is appended to it
    // has to bring its own.
    EXPECT_EQ(ZVBaseResourceURL.value(), "http://res.example.test/resources_6.0.x");
    EXPECT_EQ(ZVAPIBaseURL.value(), "https://platform.example.test/v1.0/");
    // The two fixture credentials differ from each other, so settings wired to the wrong key would
    // show up here.
    EXPECT_EQ(FBSessionForApplication.value(), "0123456789abcdef0123456789abcdef");
    EXPECT_EQ(FBSecretKey.value(), "fedcba9876543210fedcba9876543210");
    // Texts are built from them as from any text.
    EXPECT_EQ(ZVDomainURL + "settings", "http://content.example.test/api/6.0/settings");
    // Covers the other operand order, with plain text on the left and the setting on the right.
    EXPECT_EQ("<" + ZVBasePNSURL, "<http://push.example.test/pns/");
    // Copy-initialization compiles only while the conversion to std::string is implicit; making it
    // explicit would break callers that pass a setting where a string is wanted.
    std::string converted = ZVBaseResourceURL;
    EXPECT_EQ(converted, "http://res.example.test/resources_6.0.x");
}

// Runs without a fixture, on the bundle the build itself provides. The hosts may differ from build
// to build, so only the beginning and the fixed path at the end are checked.
TEST(Constants, TheRepositoryBuildHasEveryBaseWithItsFixedPath) {
    // Drops whatever value an earlier test may have left in the global settings, so the result
    // does not depend on the order in which the tests run.
    ZVBuildSetting::reloadAll();
    // Holds pointers, so the loop works on the global settings themselves and can ask them for
    // their key as well as their value.
    const std::pair<const ZVBuildSetting*, std::string> bases[] = {
        {&ZVDomainURL, "/6.0/"}, {&ZVBasePNSURL, "/pns/"},
        {&ZVBaseResourceURL, "/resources_6.0.x"}, {&ZVAPIBaseURL, "/v1.0/"}};
    // The binding refers to the pair in the array, so base is the stored pointer and path the
    // expected ending.
    for (const auto& [base, path] : bases) {
        const std::string url = base->value();
        EXPECT_TRUE(url.starts_with("http")) << base->infoKey();
        // The leading slash in the expected path matters: "/6.0/" accepts "/api/6.0/" but refuses
        // a base ending in "16.0/". The message may print the address because a base is not a
        // credential.
        EXPECT_TRUE(url.ends_with(path)) << base->infoKey() << " " << url;
    }
    // Checks only the form of the credentials, and by derived numbers: a failure prints a length
    // or a position and the key's name, but not the value. Comparing the text directly would put
    // it into the test output.
    for (const ZVBuildSetting* credential : {&FBSessionForApplication, &FBSecretKey}) {
        const std::string key = credential->value();
        // Needed beside the next check, because an empty text contains no wrong character and
        // would pass that one.
        EXPECT_EQ(key.size(), 32u) << credential->infoKey();
        // npos means that no character lies outside the lowercase hexadecimal digits. For "12G4"
        // the result would be 2, and uppercase letters are refused too.
        EXPECT_EQ(key.find_first_not_of("0123456789abcdef"), std::string::npos) << credential->infoKey();
    }
}

// Separates the two values of a setting: assigning replaces the one in force, while the build
// value stays available for going back.
TEST(Constants, ViewerModeReplacesTheBasesAndRestoresTheBuildValues) {
    ScopedBundle bundle(fixturePath("a_bundle"));
    // Assigning changes value() only. The bundle is not involved, so no reload is needed before
    // the new base is seen.
    ZVDomainURL = std::string("http://other.example.test/6.0/");
    ZVBaseResourceURL = std::string("http://other.example.test/resources_6.0.x");
    EXPECT_EQ(ZVDomainURL.value(), "http://other.example.test/6.0/");
    // The build value still comes from the fixture; without it restoreBuildValue would have
    // nothing to return to.
    EXPECT_EQ(ZVDomainURL.buildValue(), "http://content.example.test/api/6.0/");
    // This setting was not assigned, so it shows that a replacement belongs to one setting and
    // does not spill over to its neighbours.
    EXPECT_EQ(ZVBasePNSURL.value(), "http://push.example.test/pns/");
    // Restoring works per setting, so code that replaces several bases has to restore each of
    // them.
    ZVDomainURL.restoreBuildValue();
    ZVBaseResourceURL.restoreBuildValue();
    EXPECT_EQ(ZVDomainURL.value(), "http://content.example.test/api/6.0/");
    EXPECT_EQ(ZVBaseResourceURL.value(), "http://res.example.test/resources_6.0.x");
    // A fresh start forgets a replacement.
    ZVBasePNSURL = std::string("http://elsewhere.test/pns/");
    // Acts on the settings as a group, in contrast to restoreBuildValue: the replacement just made
    // is gone without the setting being named.
    ZVBuildSetting::reloadAll();
    EXPECT_EQ(ZVBasePNSURL.value(), "http://push.example.test/pns/");
}

// Counterpart to assigning a setting: here the bundle's own entry changes, and after a reload both
// the build value and the value in force follow it.
TEST(Constants, ACommandLineOverrideBecomesTheBuildValue) {
    ScopedBundle bundle(fixturePath("a_bundle"));
    // Reads the setting once before the override, so the later checks prove that a reload
    // refreshes a value that was already in use.
    EXPECT_EQ(ZVDomainURL.buildValue(), "http://content.example.test/api/6.0/");
    // Changes the entry under the setting's key in the main bundle. This has to come before
    // reloadAll, which is what carries it into the settings.
    platform::Bundle::main().setInfoValue("ZVDomainURL", "http://127.0.0.1:9/6.0/");
    ZVBuildSetting::reloadAll();
    // What the platform-host checks compare with follows the override, not only the value in force.
    EXPECT_EQ(ZVDomainURL.buildValue(), "http://127.0.0.1:9/6.0/");
    // No assignment was made, so the value in force equals the build value again after the reload.
    EXPECT_EQ(ZVDomainURL.value(), "http://127.0.0.1:9/6.0/");
    // The reload covers the other settings as well, and their unchanged entries give the same
    // values as before.
    EXPECT_EQ(ZVBasePNSURL.value(), "http://push.example.test/pns/");
}

TEST(Constants, AMissingSettingReadsEmptyAndIsLoggedByKeyOnly) {
    // Declared outside the inner block so that it records both phases: reading from the bare
    // fixture and, after the block, reading the real credential.
    platform::LogCapture capture;
    {
        // The inner block limits how long the bare fixture is in place; the check after it relies
        // on the repository's bundle being back by then.
        ScopedBundle bundle(fixturePath("a_bundle_bare"));
        // The entry is present here but is a number. It is treated like a missing one and reads as
        // empty, not converted to digits.
        EXPECT_EQ(ZVDomainURL.value(), "") << "a number is not a text";
        EXPECT_EQ(FBSecretKey.value(), "");
        // Looks for the key in quotes, which shows that the log names the setting concerned. It
        // follows the read above, so the message is there whether it is written on loading or on
        // reading.
        EXPECT_TRUE(capture.contains("\"FBSecretKey\""));
    }
    // The value the repository's build holds is never written to the log.
    const std::string secret = FBSecretKey.value();
    // Stops the test if the value is empty: find with an empty text returns 0 and not npos, so
    // every captured line would be reported as holding the credential.
    ASSERT_FALSE(secret.empty());
    // Goes over the whole capture, including what was logged while the credential was read just
    // above.
    for (const std::string& line : capture.lines()) EXPECT_EQ(line.find(secret), std::string::npos) << line;
}

// Credentials are build settings: their values stand in the Info.plist and nowhere in the code.
TEST(Constants, NoCredentialValueIsWrittenIntoTheSources) {
    // Makes sure the search uses the values of the repository's bundle and not something an
    // earlier test left behind.
    ZVBuildSetting::reloadAll();
    const std::string values[] = {FBSessionForApplication.value(), FBSecretKey.value()};
    // An empty value would be found at position 0 of every file, so the test ends here rather than
    // accusing the whole tree.
    for (const auto& value : values) ASSERT_FALSE(value.empty());
    // The folder names below are resolved under this path, so ZV_SOURCE_DIR has to name the
    // repository's root.
    const std::filesystem::path root(ZV_SOURCE_DIR);
    // Files are searched whatever their extension, so an Info.plist holding the real values has to
    // stand outside these folders. A new top-level source folder is covered only once it is added
    // here.
    for (const char* folder : {"src", "app", "gui", "tools"}) {
        // The iterator's constructor throws for a path that does not exist, so an absent folder is
        // passed over before it is opened.
        if (!std::filesystem::exists(root / folder)) continue;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root / folder)) {
            // The iteration also yields directories, which have no contents to read as a stream.
            if (!entry.is_regular_file()) continue;
            // Binary mode hands over the bytes unchanged on any platform, so images and other
            // non-text files can be searched like sources.
            std::ifstream in(entry.path(), std::ios::binary);
            // Created anew for each file, so a match is reported under the path of the file that
            // holds it.
            std::stringstream text;
            // For an empty file this copies nothing and sets the stream's fail bit, but str()
            // still returns an empty text, in which neither value is found.
            text << in.rdbuf();
            // Both values are looked for in every file, and the search goes on after a match. A
            // failure shows the position and the path, which is enough to find the place without
            // printing the credential.
            for (const auto& value : values)
                EXPECT_EQ(text.str().find(value), std::string::npos) << entry.path();
        }
    }
}

}  // namespace
