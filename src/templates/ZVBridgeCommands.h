/*
 * Turns three macro lists into compile-time constants: the names of handlers, the names of URL
 * tests and the command words of screens. Each list is expanded twice, into one named constant per
 * line and into an array called all, so a name can be written as a constant and looked up by its
 * text without the two drifting apart. Handler and test names get struct types of their own, so
 * the compiler rejects one where the other is expected; the screens' words stay plain string_view.
 * The functions at the end scan the arrays, and the route table's install functions ask the first
 * two of them before they store anything.
 */
#pragma once
// The names of the bridge: every handler the route table asks for, every URL test it asks of
// another part, and the command words that screens take themselves. One list each, so that the
// table, the parts that install handlers and the tests all spell a name the same way.
//
// A new command gets its constant here first (one X line), then its row in ZVBridgeRouteTable.cpp,
// then its handler in the installing part's <Name>BridgeHandlers.cpp. The route table's test fails
// on a row whose name is not listed here, and the registry refuses to install one.

#include <string_view>

// A handler's name: a command the table hands to another part.
struct ZVBridgeHandlerName {
    // The constants below view string literals, so their text lives as long as the program. A name
    // built over a temporary string would dangle, because the rows of the route table and their
    // lambdas keep copies of this struct and not of the characters.
    std::string_view text;
    // Compares the characters, not the addresses, so two names with equal text are the same name
    // wherever they were made. The std::find over a row's declared names in ZVBridgeRouteTable.cpp
    // needs this operator.
    friend constexpr bool operator==(ZVBridgeHandlerName a, ZVBridgeHandlerName b) { return a.text == b.text; }
};

// A URL test's name: a question about a URL that another part answers.
struct ZVBridgeUrlTestName {
    // Shaped like the handler's name but a type of its own: handing the constant of a URL test to
    // installHandler does not compile, although both types wrap nothing but a string_view.
    std::string_view text;
    // Needed for the same reason as the handlers' operator: the template that checks a row's
    // declaration is used with both name types and finds a name with ==.
    friend constexpr bool operator==(ZVBridgeUrlTestName a, ZVBridgeUrlTestName b) { return a.text == b.text; }
};

// X(constant, name): the handlers, in the order of the rows that first ask for them.
#define ZV_BRIDGE_HANDLERS(X)                                                         \
    X(loadInAppBrowserWithRequest, "loadInAppBrowserWithRequest")                     \
    X(targetArticles, "target=articles")                                              \
    X(appLaunch, "appLaunch")                                                         \
    X(handleGenericRequest, "handleGenericRequest")                                   \
    X(handleUdateRegisterSettings, "handleUdateRegisterSettings")                     \
    X(favRelatedRequest, "favRelatedRequest")                                         \
    X(appContextRequest, "appContextRequest")                                         \
    X(iCloudRequest, "iCloudRequest")                                                 \
    X(customEventRequest, "customEventRequest")                                       \
    X(hashRequest, "hashRequest")                                                     \
    X(documentRequest, "documentRequest")                                             \
    X(handlePhotoCaptureRequest, "handlePhotoCaptureRequest")                         \
    X(processCustomContentRequest, "processCustomContentRequest")                     \
    X(processBooksRequest, "processBooksRequest")                                     \
    X(handleFeebackRequest, "handleFeebackRequest")                                   \
    X(handleRemoteAdhocCall, "handleRemoteAdhocCall")                                 \
    X(processContactsRequest, "processContactsRequest")                               \
    X(processJsonRequest, "processJsonRequest")                                       \
    X(handlePublish, "handlePublish")                                                 \
    X(ratingAndReview, "ratingAndReview")                                             \
    X(home, "home")                                                                   \
    X(handleNativeQuery, "handleNativeQuery")                                         \
    X(getjsonArticles, "getjson/articles")                                            \
    X(loadPopOverForRequest, "loadPopOverForRequest")                                 \
    X(QRReader, "QRReader")                                                           \
    X(iosLog, "ios-log")                                                              \
    X(stackedScreens, "stackedScreens")                                               \
    X(openSafari, "open=safari")                                                      \
    X(toggleBottomToolbar, "toggle_bottom_toolbar")                                   \
    X(toggleTopToolbar, "toggle_top_toolbar")                                         \
    X(toggleToolbar, "toggle_toolbar")                                                \
    X(alert, "alert")                                                                 \
    X(prompt, "prompt")                                                               \
    X(nativesharepopup, "nativesharepopup")                                           \
    X(refreshFooterAndInterstitialAdsFor, "refreshFooterAndInterstitialAdsFor")       \
    X(loadVideoInMoviePlayer, "loadVideoInMoviePlayer")                               \
    X(loadVideoInYoutubePlayer, "loadVideoInYoutubePlayer")                           \
    X(videoViewer, "videoViewer")                                                     \
    X(presentAppStoreForID, "presentAppStoreForID")                                   \
    X(externalLinks, "externalLinks")                                                 \
    X(addToCal, "addToCal")                                                           \
    X(trigger, "trigger")                                                             \
    X(updateToolbarContentAfterDelay, "updateToolbarContentAfterDelay")               \
    X(clsoseAllYoutubeVideoPlayer, "clsoseAllYoutubeVideoPlayer")                     \
    X(shouldDownloadIssueRequest, "shouldDownloadIssueRequest")                       \
    X(shouldDeleteDownloadedIssueForRequest, "shouldDeleteDownloadedIssueForRequest") \
    X(closeAllPlayers, "closeAllPlayers")                                             \
    X(putYoutubePlayerViewInView, "putYoutubePlayerViewInView")                       \
    X(pageURLArticle, "pageURL(article)")                                             \
    X(pageURLSubCategoryWithTemplate, "pageURL(subCategoryWithTemplate)")             \
    X(pageURLCategoryWithTemplate, "pageURL(categoryWithTemplate)")                   \
    X(pageURLSubCategory, "pageURL(subCategory)")                                     \
    X(pageURLArticleImage, "pageURL(articleImage)")                                   \
    X(pageURLArticleVideo, "pageURL(articleVideo)")                                   \
    X(loadPhotoGallery, "loadPhotoGallery")                                           \
    X(sections, "sections")                                                           \
    X(articlesBack, "articlesBack")                                                   \
    X(favoritesPage, "favoritesPage")                                                 \
    X(sendEmail, "sendEmail")                                                         \
    X(mailto, "mailto")                                                               \
    X(postToFaceBook, "postToFaceBook")                                               \
    X(twitterThis, "twitterThis")                                                     \
    X(loadSponserImagePageForRequest, "loadSponserImagePageForRequest")               \
    X(accessTokenRequest, "accessTokenRequest")                                       \
    X(processNotificationRequest, "processNotificationRequest")                       \
    X(handleImageSaveRequest, "handleImageSaveRequest")                               \
    X(randomAppsUrlRequest, "randomAppsUrlRequest")                                   \
    X(handleGenericAppsURLRequest, "handleGenericAppsURLRequest")

// X(constant, name): the URL tests.
#define ZV_BRIDGE_URL_TESTS(X)                                                              \
    X(isAdsGetLoaded, "isAdsGetLoaded")                                                     \
    X(shouldLoadAdWithBackUpRequest, "shouldLoadAdWithBackUpRequest")                       \
    X(isAdsPresentForType0, "isAdsPresentForType0")                                         \
    X(shouldLoadVideoForRequest, "shouldLoadVideoForRequest")                               \
    X(isiTunesLink, "isiTunesLink")                                                         \
    X(isExternalLink, "isExternalLink")                                                     \
    X(isArticleURL, "isArticleURL")                                                         \
    X(isVideoURLForRequest, "isVideoURLForRequest")                                         \
    X(isImageORPhotoURL, "isImageORPhotoURL")                                               \
    X(isSubCategoryAndCustomTemplateURLRequest, "isSubCategoryAndCustomTemplateURLRequest") \
    X(isCustomCategoryTemplateURLRequest, "isCustomCategoryTemplateURLRequest")             \
    X(isSubCategoryURLRequest, "isSubCategoryURLRequest")                                   \
    X(isSponserPageURLRequest, "isSponserPageURLRequest")                                   \
    X(isOtherAppUrl, "isOtherAppUrl")

// X(constant, word): the command words screens take themselves (ZVBridgeRouteTable::screenCommands).
#define ZV_BRIDGE_SCREEN_COMMANDS(X)            \
    X(finished, "http://appsurl/finished")      \
    X(fetch, "http://appsurl/fetch")            \
    X(download, "http://appsurl/download/")     \
    X(next, "http://appsurl/next")              \
    X(prev, "http://appsurl/prev")              \
    X(fullPageAd, "php_json/ads/fullpageImage") \
    X(shout, "http://appsurl/shout")            \
    X(location, "php_json/location")

namespace ZVBridgeCommand {
// X(home, "home") becomes inline constexpr ZVBridgeHandlerName home{"home"}. The first argument
// must be a C++ identifier, so "target=articles" gets the constant targetArticles, while the
// second may be any text. With inline, the source files that include this header share one object
// per name.
#define ZV_BRIDGE_CONSTANT(constant, name) inline constexpr ZVBridgeHandlerName constant{name};
// The expansion defines the constants, and the second macro then reduces each line to the
// constant's name and a comma to fill the array. One new X line therefore reaches both, and the
// array keeps the order of the list.
ZV_BRIDGE_HANDLERS(ZV_BRIDGE_CONSTANT)
#undef ZV_BRIDGE_CONSTANT
#define ZV_BRIDGE_ENTRY(constant, name) constant,
inline constexpr ZVBridgeHandlerName all[] = {ZV_BRIDGE_HANDLERS(ZV_BRIDGE_ENTRY)};
#undef ZV_BRIDGE_ENTRY
}  // namespace ZVBridgeCommand

namespace ZVBridgeUrlTest {
// The same macro name now makes constants of the test type. Without the #undef in the handlers'
// namespace, this second definition with a different body would be an error.
#define ZV_BRIDGE_CONSTANT(constant, name) inline constexpr ZVBridgeUrlTestName constant{name};
// The separate namespace lets a test and a handler use the same identifier, and gives each list
// its own array under the name all.
ZV_BRIDGE_URL_TESTS(ZV_BRIDGE_CONSTANT)
#undef ZV_BRIDGE_CONSTANT
#define ZV_BRIDGE_ENTRY(constant, name) constant,
inline constexpr ZVBridgeUrlTestName all[] = {ZV_BRIDGE_URL_TESTS(ZV_BRIDGE_ENTRY)};
#undef ZV_BRIDGE_ENTRY
}  // namespace ZVBridgeUrlTest

namespace ZVBridgeScreenCommand {
// These constants are bare string_view values because no registry is keyed by them.
// ZVBridgeRouteTable::screenCommandFor matches them against requests: a word that starts with the
// bridge prefix is compared with the parsed command, another one, such as "php_json/location", is
// searched for in the address.
#define ZV_BRIDGE_CONSTANT(constant, word) inline constexpr std::string_view constant{word};
// The spelling counts down to the last slash, since the whole word is what gets matched: download
// ends in one, next and prev do not.
ZV_BRIDGE_SCREEN_COMMANDS(ZV_BRIDGE_CONSTANT)
#undef ZV_BRIDGE_CONSTANT
#define ZV_BRIDGE_ENTRY(constant, word) constant,
inline constexpr std::string_view all[] = {ZV_BRIDGE_SCREEN_COMMANDS(ZV_BRIDGE_ENTRY)};
#undef ZV_BRIDGE_ENTRY
}  // namespace ZVBridgeScreenCommand

// Whether the name is one of the lists above.
constexpr bool isBridgeHandlerName(std::string_view text) {
    // Scans the whole list for an exact match, so case and punctuation count: "home" is a name,
    // "Home" is not. Being constexpr, the function can also be used in a static_assert.
    // installHandler refuses a name for which it answers false.
    for (ZVBridgeHandlerName name : ZVBridgeCommand::all)
        if (name.text == text) return true;
    // Empty text ends here as well, because no line of the list has an empty name.
    return false;
}
// Knows the URL tests only: "isArticleURL" is found here and not among the handlers, and "home"
// the other way round. installUrlTest asks this before it stores a test.
constexpr bool isBridgeUrlTestName(std::string_view text) {
    // The names are copied in the loop, which costs no more than copying a string_view.
    for (ZVBridgeUrlTestName name : ZVBridgeUrlTest::all)
        if (name.text == text) return true;
    return false;
}
constexpr bool isBridgeScreenCommand(std::string_view word) {
    // The list holds string_view values, so they are compared directly, without the text member
    // the other two loops read.
    for (std::string_view known : ZVBridgeScreenCommand::all)
        if (known == word) return true;
    return false;
}
