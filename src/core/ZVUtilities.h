#pragma once
// The toolbox every subsystem uses: the build's identity, device kind and screen geometry, JSON
// text conversions, time stamps, cache folder names, device information and request context, the
// page kinds and page URLs, and the alerts. Class functions only; no instances and no state.
//
// The functions are spread over sources by topic:
//   ZVUtilities.cpp           application, device, geometry, JSON, time, cache paths
//   ZVUtilities+PageURLs.cpp  page kinds, page URL parsing and tests, resource tests
//   ZVUtilities+Alerts.cpp    network and plain alerts

#include "core/ZVTemplateType.h"
#include "platform/UrlRequest.h"
#include "platform/Values.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Image.h"

#include <optional>
#include <string>
#include <vector>

class Zelvo_IPadAppDelegate;

namespace platform {
class AlertViewDelegate;
}  // namespace platform

class ZVUtilities {
public:
    ZVUtilities() = delete;

    // ---- Application and device ---------------------------------------------------------------
    static Zelvo_IPadAppDelegate& getAppDelegate();
    static std::optional<std::string> getNetId();
    static std::optional<std::string> getAppVersion();
    static std::optional<std::string> getAppBuildNumber();
    static std::optional<std::string> bundleVersionString();
    static std::optional<std::string> getAppName();
    static std::optional<std::string> getAppBundleIdentifier();
    static std::optional<std::string> urlScheme();
    static bool isIpadApp();
    static std::string getDeviceType();
    static bool isPreviewLaunch();
    static bool isPreviewMacroEnabled();
    static bool isWorkSpaceApp();
    static bool isFirstLaunchOfApp();
    static void setFirstLaunchOfApp(bool firstLaunchHandled);
    static bool isJsonDataAvailabel();
    static bool isInternetAvailable();
    static std::string getNibNameForKey(const std::string& baseName);
    static std::optional<std::string> getDeviceInfo();
    static bool isImageViewerEnableForArticlesPage();
    static bool isImageViewerEnableForCategoryPage();

    // ---- Sign-in provider and request context -------------------------------------------------
    // The whole "oAuthProvider" dictionary (provider name → provider entry). It holds access
    // tokens, so it is kept in the keychain store, never in the user-defaults file; a dictionary an
    // earlier version left in the defaults moves to the keychain on first read. nullopt when none.
    static std::optional<platform::Json> getOAuthProviderStore();
    // Replaces the dictionary (nullopt removes it). False when the keychain store refused.
    static bool setOAuthProviderStore(const std::optional<platform::Json>& providers);
    static std::optional<platform::Json> getOAuthProviderInfo();
    static std::optional<std::string> loggedInUserID();
    static platform::Json getAppContextDict();

    // ---- Screen geometry (sizes in points; orientations 1 portrait, 2 upside down, 3 and 4 landscape)
    // The views, the screen and the status bar belong to the main thread.
    static platform::Rect getMainViewFrame();
    static platform::Size screenSize(int orientation);
    static platform::Size screenSize();
    static platform::Size screenSizeWithoutStatusBar(int orientation);
    static platform::Size screenSizeWithoutStatusBar();
    static platform::Size screenSizeWithoutStatusBarBeforeRotation(int orientation);
    static platform::Rect swapWidthAndHeightInRect(const platform::Rect& rect);
    static double getDeviceCurrentWidth();
    static double getDeviceCurrentHeight();
    // 1 portrait, 0 landscape, by the orientation the delegate keeps.
    static int getDeviceCurrentOrientaion();
    static void setInterfaceOrientaion(int orientation);
    static std::string getKeyForMode(int mode);
    static std::string getPageControllerKeyForMode(int mode);
    // The image redrawn with the platform's image orientation 1 to 7; nullopt for other codes
    // or an image that cannot be decoded.
    static std::optional<platform::Image> rotateImage(const platform::Image& image, int toOrientation);

    // ---- JSON and texts -----------------------------------------------------------------------
    static std::optional<platform::Json> objectWithData(const std::string& data);
    static std::optional<platform::Json> objectFromString(const std::optional<std::string>& text);
    static std::optional<std::string> getStringFromObject(const std::optional<platform::Json>& object);
    static std::optional<std::string> jsonFromNSDict(const platform::Json& dictionary);
    static std::optional<std::string> getCSVStringFromArray(const std::optional<platform::Json>& array);
    static std::optional<std::string> createPostBodyDataFromDict(const platform::Json& dictionary);
    static std::string htmlEntityDecode(const std::string& text);

    // ---- Time stamps --------------------------------------------------------------------------
    static std::string getCurrentTimeString();
    static std::string timeSpentOnEvent(const std::string& startTime);

    // ---- Cache path names ---------------------------------------------------------------------
    static std::string getServerStructuredPath();
    static std::string getBgfetchPath();
    static std::string getSystemStructuredPath();
    static std::string getSplashImagePath(const std::string& name);

    // ---- Page kinds (ZVUtilities+PageURLs.cpp) ------------------------------------------------
    static std::optional<std::string> getTemplateStringForType(ZVTemplateType type);
    static std::optional<std::string> getFolderNameForType(ZVTemplateType type);
    static std::optional<std::string> getTemplateStoredFilePathForType(ZVTemplateType type);
    static std::optional<std::string> getTemplateNamesFileForType(ZVTemplateType type);
    static std::optional<std::string> getViewControllerNameFromTemplateType(ZVTemplateType type);
    static std::optional<std::string> getTemplateAttributeFolderNameForType(int type);
    static ZVTemplateType getTemplateTypeForString(const std::string& text);
    static ZVTemplateType getTemplateTypeForKeyString(const std::string& text);

    // ---- Page URLs (ZVUtilities+PageURLs.cpp) -------------------------------------------------
    static std::optional<platform::Json> getURLAttributes(const std::optional<std::string>& urlString);
    static std::optional<platform::Json> getAnyURLAttributes(const std::optional<std::string>& urlString);
    static platform::Json getQueryStringParametersForURL(const platform::Url& url);
    static std::optional<std::string> getValueForKey(const std::string& key,
                                                     const std::optional<platform::UrlRequest>& request);
    static bool isURL(const std::string& url, const std::string& otherURL);
    static bool isURLRequestEqual(const std::optional<platform::UrlRequest>& request,
                                  const std::optional<platform::UrlRequest>& otherRequest);
    static bool isRequest(const platform::UrlRequest& request,
                          const platform::UrlRequest& isEqualToRequestWithoutQueryParameter);

    // Tests of special page URLs (plain substring tests of the request's URL text).
    static bool isBackButtonURL(const platform::UrlRequest& request);
    static bool isArticlesBackButtonURL(const platform::UrlRequest& request);
    static bool isSectionsURL(const platform::UrlRequest& request);
    static bool isCategoryPoPOverURL(const platform::UrlRequest& request);
    static bool isFavoriteLoginURL(const platform::UrlRequest& request);
    static bool isSearchURL(const platform::UrlRequest& request);
    static bool hasBaseURL(const platform::UrlRequest& request);
    static bool isCommunityPageURL(const platform::UrlRequest& request);

    // Placeholders, paths and resource tests.
    static std::string substitueURLParams(const std::string& text);
    static platform::UrlRequest substitueURLParamsInRequest(const platform::UrlRequest& request);
    static std::vector<std::string> getPhotoViewerURL(const std::string& text);
    static std::string getTemplateResourceDirectory();
    static std::string getDynamicPathFromURLString(const std::string& text);
    static std::string deleteLastPathComponentFromURLString(const std::string& text);
    static std::optional<std::string> getPathNameForLink(const std::optional<std::string>& link);
    static std::string encodedURLString(const std::string& text);
    // nullopt when the text holds a malformed escape or the bytes are not UTF-8.
    static std::optional<std::string> decodedURLString(const std::string& text);
    static bool isValidImageURL(const std::string& text);
    static bool isValidJavaScriptFileUrl(const std::string& text);
    static bool isValidCssFileUrl(const std::string& text);
    static bool isValidFontURL(const std::string& text);
    static std::optional<std::vector<std::string>> getHttpURLsForString(const std::optional<std::string>& text);
    static std::optional<std::vector<std::string>> getFileURLsForString(const std::optional<std::string>& text);
    static bool validateUrl(const std::string& text);

    // ---- Alerts and texts (ZVUtilities+Alerts.cpp) ----
    // The no-connection alert ("ConnectionErrorTitle" / "ConnectionErrorMsg"), or with tag 1 the
    // slow-network alert of the launch ("SlowNWErrorTitle" / "SlowNWErrorMsg"). Nothing is shown
    // while the network is reachable, except for tag 1. With both titles the cancel button is
    // title1 and the other button title2; otherwise one cancel button: title2, else title1, else
    // "Try Again" (all message keys). Tag 0 sets no tag. May be called on any thread: the alert is
    // shown on the main thread on a later turn. When the delegate is the application delegate only
    // one such alert is shown at a time: while one is up the call shows nothing and stops the
    // launch timer instead (the flag is tested and set on the main thread). The delegate is held
    // weakly: one gone by the later turn is told nothing.
    static void displayInternetAlertMessageWithTag(int tag, platform::AlertDelegateRef delegate,
                                                   const std::optional<std::string>& title1,
                                                   const std::optional<std::string>& title2);
    // ---- end of Alerts and texts ----

    // ---- Content, template and sharing (ZVUtilities+Content.cpp) ----
    // Answers from the content model, the template store, the cache status and the cache. No
    // state of their own. The short-link calls block until the server answers and refuse to run
    // on the main thread (they answer nothing there and log it): use the ...Async forms from
    // screens. The rest may run on any thread except sectionAttributeDictionary, which reads views
    // and belongs on the main thread.

    // Cache-status stamps ("yyyy-MM-dd HH:mm:ss", 24-hour clock).
    static std::optional<std::string> getCurrentTimeStampForCategory(const std::string& categoryId);
    // The latest stamp among the tab "5" entries that read as dates; nullopt when none does.
    static std::optional<std::string> getCurrentTimeStampTab5();
    // The text as a date (seconds since 1970), or the later of it and `date`; nullopt when the
    // text does not read (then `date` is answered).
    static std::optional<double> latesDate(const std::optional<std::string>& text, std::optional<double> date);

    // Cached default images and files.
    static std::optional<platform::Image> getImageViewerDefaultImage();
    static void deletePhotoCaptionHTML();

    // Templates and page controls.
    static std::optional<std::string> getTemplateStringForTemplateName(const std::optional<std::string>& name);
    static bool isTemplatePresent(const std::optional<std::string>& name, int kind);
    static bool isTemplateAvailabaleForType(int kind, const std::optional<std::string>& name);
    static bool isTemplateAvailabaleForType(int kind);
    static bool isPageTemplateAvailabaleForType(int kind);
    static std::optional<std::string> getTemplateNameForType(int kind);
    static bool isNeedToHidePageControlForDict(const std::optional<platform::Json>& settings);
    static bool isNeedToHidePageControlForType(int kind);
    static bool isNeedToHidePageControlForTemplateName(const std::optional<std::string>& name);
    static bool isNeedToHidePageControlForArticlesTemplateName(const std::optional<std::string>& name);
    static bool isNeedToHidePageControlForArticleTemplateName(const std::optional<std::string>& name);
    static bool isNeedToHideArticlesPageController();
    static bool isPageControllerAtrributeAvailableForType(int kind);
    // The section menu's layout: a dictionary of texts (x, y, width, height, their portrait and
    // landscape twins, transparent, style, animationType, fetchData, ignoreCategory).
    static platform::Json sectionAttributeDictionary();

    // Content.
    static platform::Json getCatAndSubCatArticlesArrayForCatId(const std::string& categoryId);
    // Puts a top-level category back to its skeleton and removes its stored list. True only when
    // the model, the stored content JSON and the category file all ended as asked.
    static bool deleteJSONDataForCategory(const std::string& categoryId);
    // Sets "currentIndex" and "articlesCount" (numbers) in each dictionary of `items`; answers
    // the same elements.
    static platform::Json addIndexAndCount(platform::Json& items);
    static platform::Json getArticlesArray();
    static platform::Json getCatAndSubCatArticlesArray();
    static std::vector<std::string> extractArticleImageURLs(const platform::Json& article);
    static platform::Json getHomeCategoryArticles();

    // Sharing and store. Blocking forms: nullopt on the main thread and on every failure.
    static std::optional<std::string> genarateZLShortURL(const std::string& longURL);
    static std::optional<platform::Url> bitlyShortUrlFromLongUrl(const std::optional<std::string>& longURL);
    // The same on a background queue; `completion` runs on the main thread.
    static void genarateZLShortURLAsync(const std::string& longURL,
                                        std::function<void(std::optional<std::string>)> completion);
    static void bitlyShortUrlFromLongUrlAsync(const std::optional<std::string>& longURL,
                                              std::function<void(std::optional<platform::Url>)> completion);
    // Hands the store's user-reviews page of the app to the desktop; a failure is told.
    static void appReview(const std::string& appId);
    // ---- end of Content, template and sharing ----
};
