#include "templates/ZVBridgeRouteTable.h"

#include "appshell/ArborNavigationController.h"
#include "appshell/Zelvo_IPadAppDelegate.h"
#include "core/NSURL+Addtions.h"
#include "core/ZVAppSettingsManager.h"
#include "core/ZVCache.h"
#include "core/ZVConstants.h"
#include "core/ZVDataSourceManager.h"
#include "core/ZVLocalizedString.h"
#include "core/ZVUtilities.h"
#include "platform/Log.h"
#include "platform/MainLoop.h"
#include "platform/Url.h"
#include "platform/ui/Application.h"
#include "screens/ZVArticlesViewController.h"
#include "screens/ZVHomeViewController.h"
#include "templates/NSURLRequest+Additions.h"
#include "templates/ZVBridgeAnswer.h"
#include "templates/ZVScreenServices.h"
#include "templates/ZVViewController.h"

#include <algorithm>
#include <cctype>
#include <map>
#include "platform/SharedInstances.h"

namespace {

using Ctx = ZVRouteContext;
using Answer = ZVRouteAnswer;

// The video service's addresses (the player commands use the same).
const std::string kYoutubeDomain = "youtube.com";
const std::string kYoutubeEmbedAddress = "http://www.youtube.com/embed/";
// This platform is of the newer system kind: the rule for loads of older systems never applies.
constexpr bool kSystemIsVersion7OrLater = true;

std::map<std::string, ZVBridgeHandler>& registry() {
    static std::map<std::string, ZVBridgeHandler> handlers;
    return handlers;
}

const ZVBridgeHandler* findHandler(const std::string& name) {
    const auto it = registry().find(name);
    return it == registry().end() || !it->second ? nullptr : &it->second;
}

// A command the page sent whose performer is not part of this build: taken, so that the pseudo-URL
// never reaches the network, and logged by its command word.
Answer unavailable(const Ctx& c, const std::string& name) {
    ZVLog("[BRIDGE] %s: no handler in this build; %s consumed", name.c_str(),
          ZVBridgeRouteTable::commandWordOf(c.request.url).c_str());
    return Answer::Consume;
}

// The router returns what the handler returned.
Answer handlerAnswer(Ctx& c, const std::string& name) {
    const ZVBridgeHandler* handler = findHandler(name);
    if (!handler) return unavailable(c, name);
    return (*handler)(c) ? Answer::Load : Answer::Consume;
}

// Asked about every request that reaches it: consumed when it says so, else the next row.
Answer consumedOrGoOn(Ctx& c, const std::string& name) {
    const ZVBridgeHandler* handler = findHandler(name);
    if (!handler) return Answer::GoOn;
    return (*handler)(c) ? Answer::GoOn : Answer::Consume;
}

// A command whose row answers NO whatever it does.
Answer command(Ctx& c, const std::string& name) {
    const ZVBridgeHandler* handler = findHandler(name);
    if (!handler) return unavailable(c, name);
    (*handler)(c);
    return Answer::Consume;
}

// A URL test of another part; a test that is not there does not apply.
bool probe(const Ctx& c, const std::string& name) {
    const ZVBridgeHandler* handler = findHandler(name);
    return handler && (*handler)(const_cast<Ctx&>(c));
}

// ADS: when an interstitial ad is loaded and takes the request (kept and replayed when the ad
// closes), the request is consumed at once and nothing else runs.
template <typename Action>
Answer withAds(Ctx& c, Action action) {
    if (probe(c, "shouldLoadAdWithBackUpRequest")) return Answer::Consume;
    return action();
}

std::string lowercase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char ch) { return std::tolower(ch); });
    return text;
}

// Hands the URL to the desktop, for web and mail addresses only: a page's "external" flag must
// not start whatever program another scheme would reach.
Answer openOutside(const Ctx& c) {
    const std::string scheme = lowercase(c.request.url.scheme().value_or(""));
    if (scheme == "http" || scheme == "https" || scheme == "mailto") {
        if (!platform::Application::shared().openURL(c.request.url))
            ZVLog("[BRIDGE] no program opened %s", ZVBridgeRouteTable::commandWordOf(c.request.url).c_str());
    } else {
        ZVLog("[BRIDGE] outside opening refused for the scheme \"%s\"", scheme.c_str());
    }
    return Answer::Consume;
}

bool canOpen(const Ctx& c) { return platform::Application::shared().canOpenURL(c.request.url); }

// V: the last path component of the content server's base URL (the API version).
std::string apiVersion() {
    const std::string base = ZVUtilities::isWorkSpaceApp() ? ZVDomainURL.value() : ZVDomainURL.buildValue();
    return platform::Url(base).lastPathComponent();
}

bool sContainsVersioned(const Ctx& c, const std::string& suffix) { return c.sContains(apiVersion() + suffix); }

bool articleTemplateIsThere() { return ZVUtilities::isTemplateAvailabaleForType(3); }

bool isArticlesScreen(const ZVViewController& screen) {
    return dynamic_cast<const ZVArticlesViewController*>(&screen) != nullptr;
}

// Navigation back (the "back" command): a photo viewer closed once returns two screens below
// it; otherwise back by "backIndex" screens (1 when missing or 0).
Answer navigateBackCommand(Ctx& c) {
    ZVLog("--->>> navigate back...");
    auto& delegate = ZVUtilities::getAppDelegate();
    auto navigation = delegate.navController();
    if (navigation) {
        const auto stack = navigation->viewControllers();
        for (size_t i = 0; i < stack.size(); ++i) {
            const long tag = stack[i]->isViewLoaded() ? static_cast<long>(stack[i]->view().tag()) : 0;
            ZVLog("--->> vc tag %ld && isPhtoview closed once: %i", tag, delegate.isPhotoViewerCloseOnce() ? 1 : 0);
            if (tag == 5005 && delegate.isPhotoViewerCloseOnce()) {
                delegate.setIsPhotoViewerCloseOnce(false);
                delegate.setPopControllerAnimation(true);
                delegate.setIsControllerTagged(false);
                // Two places below the photo viewer; the root when fewer lie below it.
                const size_t target = i >= 2 ? i - 2 : 0;
                navigation->popToViewController(stack[target].get(), true);
                ZVLog("--->>> reached condition 5005... popped controller");
                return Answer::Consume;
            }
        }
    }
    ZVLog("--->>> not reached... 5005");
    zvscreens::hideToolbar(false);
    c.screen.needPopAnimation = true;
    delegate.setPopControllerAnimation(true);
    int64_t count = platform::intValue(valueForKey(c.request, "backIndex").value_or(""));
    if (count <= 0) count = 1;
    c.screen.navigateBack(static_cast<uint64_t>(count));
    return Answer::Consume;
}

// The article list of a content URL, opened after the router has answered.
Answer openArticleList(Ctx& c) {
    if (ZVAppSettingsManager::sharedInstance().getArticlesAnimationType() == 3) c.screen.mIsLazyLoadingTheNextPage = false;
    auto screen = c.screen.sharedScreen();
    const platform::UrlRequest request = c.request;
    platform::runOnMain([screen, request] {
        if (screen) screen->loadArticlesPageForRequest(request);
    });
    return Answer::Consume;
}

// Device information for the page: to its callback when it names one, else to "_callback".
Answer deviceInfoCommand(Ctx& c) {
    const auto text = ZVUtilities::getDeviceInfo();
    platform::Json info = text ? platform::parseJson(*text).value_or(platform::Json(*text)) : platform::Json();
    const auto callback = c.Q("callback");
    if (callback && !callback->empty()) {
        ZVBridgeAnswer::answer(c.webView, *callback, info);
    } else {
        c.webView.stringByEvaluatingJavaScript(ZVBridgeAnswer::plainCallbackScript(info));
    }
    return Answer::Consume;
}

Answer loadHomeScreen(Ctx& c) {
    platform::runOnMainAndWait([&] { c.screen.loadCategoryPage(c.request); });
    return Answer::Consume;
}

std::vector<ZVBridgeRoute> makeRows() {
    auto always = [](const Ctx&) { return true; };
    return {
        {1, "external", [](const Ctx& c) { return c.isLinkOrOther() && c.Q("external") == "true"; },
         [](Ctx& c) { return openOutside(c); }},
        {2, "inAppBrowser", [](const Ctx& c) { return c.isLinkOrOther() && c.Q("inAppBrowser") == "true"; },
         [](Ctx& c) { return command(c, "loadInAppBrowserWithRequest"); }},
        {3, "target=articles", [](const Ctx& c) { return valueForKey(c.request, "target") == "articles"; },
         [](Ctx& c) { return command(c, "target=articles"); }},
        {4, "target=inAppBrowser", [](const Ctx& c) { return valueForKey(c.request, "target") == "inAppBrowser"; },
         [](Ctx& c) { return command(c, "loadInAppBrowserWithRequest"); }},
        {5, "crash", [](const Ctx& c) { return containsString(c.request.url, "appsurl/crash"); },
         [](Ctx&) { return Answer::Consume; }},
        {6, "appLaunch", [](const Ctx& c) { return c.sContains("http://appsurl/appLaunch"); },
         [](Ctx& c) { return command(c, "appLaunch"); }},
        {7, "handleGenericRequest",
         [](const Ctx& c) {
             const std::string base = ZVAPIBaseURL.value();
             return !base.empty() && c.S.rfind(base, 0) == 0;
         },
         [](Ctx& c) { return consumedOrGoOn(c, "handleGenericRequest"); }},
        {8, "handleUdateRegisterSettings", [](const Ctx& c) { return c.sContains("http://appsurl/update?registerSettings"); },
         [](Ctx& c) { return handlerAnswer(c, "handleUdateRegisterSettings"); }},
        {9, "favRelatedRequest", always, [](Ctx& c) { return consumedOrGoOn(c, "favRelatedRequest"); }},
        {10, "appContextRequest", always, [](Ctx& c) { return consumedOrGoOn(c, "appContextRequest"); }},
        {11, "iCloudRequest", always, [](Ctx& c) { return consumedOrGoOn(c, "iCloudRequest"); }},
        {12, "customEventRequest", always, [](Ctx& c) { return consumedOrGoOn(c, "customEventRequest"); }},
        {13, "hashRequest", always, [](Ctx& c) { return consumedOrGoOn(c, "hashRequest"); }},
        {14, "documentRequest", always, [](Ctx& c) { return consumedOrGoOn(c, "documentRequest"); }},
        {15, "handlePhotoCaptureRequest", always, [](Ctx& c) { return consumedOrGoOn(c, "handlePhotoCaptureRequest"); }},
        {16, "processCustomContentRequest", [](const Ctx& c) { return containsString(c.request.url, "/appsurl/customContent/"); },
         [](Ctx& c) { return handlerAnswer(c, "processCustomContentRequest"); }},
        {17, "processBooksRequest", [](const Ctx& c) { return containsString(c.request.url, "/appsurl/books/"); },
         [](Ctx& c) { return handlerAnswer(c, "processBooksRequest"); }},
        {18, "handleFeebackRequest", [](const Ctx& c) { return containsString(c.request.url, "/appsurl/feedback/"); },
         [](Ctx& c) { return handlerAnswer(c, "handleFeebackRequest"); }},
        {19, "handleRemoteAdhocCall", [](const Ctx& c) { return containsString(c.request.url, "/appsurl/remoteAdhocURL"); },
         [](Ctx& c) { return handlerAnswer(c, "handleRemoteAdhocCall"); }},
        {20, "processContactsRequest", [](const Ctx& c) { return containsString(c.request.url, "http://appsurl/getcontact"); },
         [](Ctx& c) { return command(c, "processContactsRequest"); }},
        {21, "processJsonRequest", [](const Ctx& c) { return containsString(c.request.url, "http://appsurl/getjson/jsonObject"); },
         [](Ctx& c) { return command(c, "processJsonRequest"); }},
        {22, "handlePublish", [](const Ctx& c) { return c.sContains(kAppsURLPublish); },
         [](Ctx& c) { return handlerAnswer(c, "handlePublish"); }},
        {23, "ratingAndReview", [](const Ctx& c) { return c.sContains("http://appsurl/ratingAndReview"); },
         [](Ctx& c) { return command(c, "ratingAndReview"); }},
        {24, "home", [](const Ctx& c) { return c.sContains("http://appsurl/home"); },
         [](Ctx& c) { return command(c, "home"); }},
        {25, "handleNativeQuery", [](const Ctx& c) { return c.sContains("http://appsurl/nativeQuery"); },
         [](Ctx& c) { return handlerAnswer(c, "handleNativeQuery"); }},
        {26, "getjson/articles", [](const Ctx& c) { return c.sContains("http://appsurl/getjson/articles/"); },
         [](Ctx& c) { return command(c, "getjson/articles"); }},
        {27, "loadPopOverForRequest", [](const Ctx& c) { return c.sContains("http://appsurl/popover/?"); },
         [](Ctx& c) { return command(c, "loadPopOverForRequest"); }},
        {28, "QRReader", [](const Ctx& c) { return c.sContains("http://appsurl/QRReader"); },
         [](Ctx& c) { return command(c, "QRReader"); }},
        {29, "preloadImageCache", [](const Ctx& c) { return c.sContains("http://appsurl/preloadImageCache"); },
         [](Ctx&) { return Answer::Consume; }},
        {30, "ios-log", [](const Ctx& c) { return c.U.rfind("ios-log:", 0) == 0; },
         [](Ctx& c) { return command(c, "ios-log"); }},
        // The rule itself decides whether it applies (false from its handler: it did).
        {31, "stackedScreens", always, [](Ctx& c) { return consumedOrGoOn(c, "stackedScreens"); }},
        {32, "open=safari", [](const Ctx& c) { return c.uContains("open=safari"); },
         [](Ctx& c) { return command(c, "open=safari"); }},
        {33, "toggle_bottom_toolbar", [](const Ctx& c) { return c.sContains("http://appsurl/toggle_bottom_toolbar"); },
         [](Ctx& c) { return command(c, "toggle_bottom_toolbar"); }},
        {34, "toggle_top_toolbar", [](const Ctx& c) { return c.sContains("http://appsurl/toggle_top_toolbar"); },
         [](Ctx& c) { return command(c, "toggle_top_toolbar"); }},
        {35, "toggle_toolbar", [](const Ctx& c) { return c.sContains("http://appsurl/toggle_toolbar"); },
         [](Ctx& c) { return command(c, "toggle_toolbar"); }},
        {36, "alert", [](const Ctx& c) { return c.sContains("http://appsurl/alert?msg="); },
         [](Ctx& c) { return command(c, "alert"); }},
        {37, "prompt", [](const Ctx& c) { return c.sContains("http://appsurl/prompt?msg="); },
         [](Ctx& c) { return command(c, "prompt"); }},
        {38, "error", [](const Ctx& c) { return c.sContains("http://appsurl/error"); },
         [](Ctx& c) {
             const auto escaped = c.Q("msg");
             const std::string message =
                 escaped ? platform::removingPercentEncoding(*escaped).value_or(*escaped) : std::string();
             c.screen.webViewFailedWithErrorMessage(&c.webView, message);
             return Answer::Consume;
         }},
        {39, "nativesharepopup", [](const Ctx& c) { return c.sContains("http://appsurl/nativesharepopup?"); },
         [](Ctx& c) { return command(c, "nativesharepopup"); }},
        {40, "olderSystemLoad",
         [](const Ctx& c) {
             return c.navigationType != platform::NavigationType::LinkClicked && !c.isMainDocument() &&
                    !kSystemIsVersion7OrLater;
         },
         [](Ctx&) { return Answer::Load; }},
        {41, "clickCountAds", [](const Ctx& c) { return ZVUtilities::hasBaseURL(c.request); },
         [](Ctx& c) {
             const bool interstitialDue =
                 ZVDataSourceManager::sharedInstance().getClickCount() >= 3 && probe(c, "isAdsPresentForType0");
             if (!interstitialDue) {
                 if (const ZVBridgeHandler* refresh = findHandler("refreshFooterAndInterstitialAdsFor")) (*refresh)(c);
             }
             return Answer::GoOn;
         }},
        {42, "loadVideoInMoviePlayer",
         [](const Ctx& c) {
             return (c.sContains(".mov") || c.sContains(".m4v") || c.sContains(".mp4")) &&
                    !c.sContains(kVideoViewerURLString);
         },
         [](Ctx& c) { return withAds(c, [&] { return command(c, "loadVideoInMoviePlayer"); }); }},
        {43, "loadVideoInYoutubePlayer",
         [](const Ctx& c) {
             return c.sContains(kYoutubeDomain) && !probe(c, "shouldLoadVideoForRequest") &&
                    !c.sContains("http://appsurl/video") && !c.sContains("http://appsurl/imageviewer");
         },
         [](Ctx& c) { return withAds(c, [&] { return command(c, "loadVideoInYoutubePlayer"); }); }},
        {44, "loadVideoInYoutubePlayer(embed)",
         [](const Ctx& c) { return c.sContains(kYoutubeEmbedAddress) && !probe(c, "shouldLoadVideoForRequest"); },
         [](Ctx& c) { return withAds(c, [&] { return command(c, "loadVideoInYoutubePlayer"); }); }},
        {45, "videoViewer", [](const Ctx& c) { return probe(c, "shouldLoadVideoForRequest"); },
         [](Ctx& c) { return withAds(c, [&] { return command(c, "videoViewer"); }); }},
        {46, "tail(navigation)",
         [](const Ctx& c) {
             return c.navigationType != platform::NavigationType::LinkClicked &&
                    c.navigationType != platform::NavigationType::Other;
         },
         [](Ctx& c) { return ZVBridgeRouteTable::tail(c); }},
        {47, "about:blank", [](const Ctx& c) { return c.sContains("about:blank"); }, [](Ctx&) { return Answer::Load; }},
        {48, "appStore", [](const Ctx& c) { return canOpen(c) && probe(c, "isiTunesLink"); },
         [](Ctx& c) {
             c.screen.repeatCount = 0;
             return command(c, "presentAppStoreForID");
         }},
        {49, "external(system)", [](const Ctx& c) { return canOpen(c) && c.Q("external") == "true"; },
         [](Ctx& c) { return openOutside(c); }},
        {50, "externalLinks", [](const Ctx& c) { return probe(c, "isExternalLink"); },
         [](Ctx& c) { return handlerAnswer(c, "externalLinks"); }},
        {51, "addToCal", [](const Ctx& c) { return c.sContains("http://appsurl/addToCal"); },
         [](Ctx& c) { return command(c, "addToCal"); }},
        {52, "trigger", [](const Ctx& c) { return c.sContains("http://appsurl/trigger/"); },
         [](Ctx& c) { return command(c, "trigger"); }},
        {53, "updatecontext", [](const Ctx& c) { return c.sContains("http://appsurl/updatecontext"); },
         [](Ctx& c) { return command(c, "updateToolbarContentAfterDelay"); }},
        {54, "closeall", [](const Ctx& c) { return c.sContains("http://appsurl/closeall"); },
         [](Ctx& c) {
             zvscreens::hideToolbar(false);
             return command(c, "clsoseAllYoutubeVideoPlayer");
         }},
        {55, "shouldDownloadIssueRequest", always, [](Ctx& c) { return consumedOrGoOn(c, "shouldDownloadIssueRequest"); }},
        {56, "shouldDeleteDownloadedIssueForRequest", always,
         [](Ctx& c) { return consumedOrGoOn(c, "shouldDeleteDownloadedIssueForRequest"); }},
        // Every player of the screen closes before the page URLs are looked at.
        {57, "closePlayers", always,
         [](Ctx& c) {
             if (const ZVBridgeHandler* close = findHandler("closeAllPlayers")) (*close)(c);
             return Answer::GoOn;
         }},
        {58, "video?videoURL=", [](const Ctx& c) { return c.sContains("http://appsurl/video?videoURL="); },
         [](Ctx& c) { return withAds(c, [&] { return command(c, "putYoutubePlayerViewInView"); }); }},
        {59, "back", [](const Ctx& c) { return ZVUtilities::isNavigateBackURL(c.request); },
         [](Ctx& c) { return navigateBackCommand(c); }},
        {60, "pageURL(article)",
         [](const Ctx& c) {
             return probe(c, "isArticleURL") && articleTemplateIsThere() && !probe(c, "isVideoURLForRequest") &&
                    !probe(c, "isImageORPhotoURL");
         },
         [](Ctx& c) { return command(c, "pageURL(article)"); }},
        {61, "pageURL(subCategoryWithTemplate)", [](const Ctx& c) { return probe(c, "isSubCategoryAndCustomTemplateURLRequest"); },
         [](Ctx& c) { return command(c, "pageURL(subCategoryWithTemplate)"); }},
        {62, "pageURL(categoryWithTemplate)", [](const Ctx& c) { return probe(c, "isCustomCategoryTemplateURLRequest"); },
         [](Ctx& c) { return command(c, "pageURL(categoryWithTemplate)"); }},
        {63, "pageURL(subCategory)", [](const Ctx& c) { return probe(c, "isSubCategoryURLRequest"); },
         [](Ctx& c) { return command(c, "pageURL(subCategory)"); }},
        {64, "pageURL(articleImage)",
         [](const Ctx& c) {
             return articleTemplateIsThere() && probe(c, "isImageORPhotoURL") && !probe(c, "isVideoURLForRequest") &&
                    c.sContains(JSInAppBrowserPage);
         },
         [](Ctx& c) { return command(c, "pageURL(articleImage)"); }},
        {65, "pageURL(articleVideo)",
         [](const Ctx& c) {
             return articleTemplateIsThere() && !probe(c, "isImageORPhotoURL") && probe(c, "isVideoURLForRequest");
         },
         [](Ctx& c) { return command(c, "pageURL(articleVideo)"); }},
        {66, "imageviewer", [](const Ctx& c) { return c.sContains("http://appsurl/imageviewer"); },
         [](Ctx& c) {
             return withAds(c, [&] {
                 c.screen.initStartUpTime();
                 return command(c, "loadPhotoGallery");
             });
         }},
        {67, "pageURL(articleList)",
         [](const Ctx& c) { return ZVUtilities::isArticlesBackButtonURL(c.request) && !isArticlesScreen(c.screen); },
         [](Ctx& c) { return withAds(c, [&] { return openArticleList(c); }); }},
        {68, "sections", [](const Ctx& c) { return ZVUtilities::isSectionsURL(c.request); },
         [](Ctx& c) { return command(c, "sections"); }},
        {69, "categoryPopover",
         [](const Ctx& c) {
             return ZVUtilities::isCategoryPoPOverURL(c.request) && isArticlesScreen(c.screen) &&
                    ZVUtilities::getAppDelegate().homePageType() == 1;
         },
         [](Ctx& c) { return withAds(c, [&] { return loadHomeScreen(c); }); }},
        {70, "categoryBack", [](const Ctx& c) { return ZVUtilities::isBackButtonURL(c.request); },
         [](Ctx& c) {
             if (isArticlesScreen(c.screen)) return command(c, "articlesBack");
             return loadHomeScreen(c);
         }},
        {71, "favoritesPage", [](const Ctx& c) { return ZVUtilities::isFavoriteLoginURL(c.request); },
         [](Ctx& c) { return command(c, "favoritesPage"); }},
        {72, "refresh", [](const Ctx& c) { return ZVUtilities::isPageRefreshURL(c.request); },
         [](Ctx& c) {
             c.screen.processRefreshRequest(c.request, &c.webView);
             return Answer::Consume;
         }},
        {73, "email", [](const Ctx& c) { return c.sContains(kEmailString); }, [](Ctx& c) { return command(c, "sendEmail"); }},
        {74, "mailto", [](const Ctx& c) { return c.sContains(kEmailToString); }, [](Ctx& c) { return command(c, "mailto"); }},
        {75, "feedbackPage", [](const Ctx& c) { return sContainsVersioned(c, "/feedback"); },
         [](Ctx& c) {
             return withAds(c, [&] {
                 c.screen.loadViewControllerWithURLString(c.S, ZVLocalizedString("FeedbackPageTitle"));
                 return Answer::Consume;
             });
         }},
        {76, "search", [](const Ctx& c) { return ZVUtilities::isSearchURL(c.request); },
         [](Ctx& c) {
             c.screen.displaySearchPageWithRequest(c.request, "");
             return Answer::Consume;
         }},
        {77, "aboutPage", [](const Ctx& c) { return sContainsVersioned(c, "/about"); },
         [](Ctx& c) {
             return withAds(c, [&] {
                 c.screen.loadViewControllerWithURLString(c.S, ZVLocalizedString("AboutPageTitle"));
                 return Answer::Consume;
             });
         }},
        {78, "fb", [](const Ctx& c) { return c.sContains(kPostToFBString); }, [](Ctx& c) { return command(c, "postToFaceBook"); }},
        {79, "tw", [](const Ctx& c) { return c.sContains(kPostToTwitterString); }, [](Ctx& c) { return command(c, "twitterThis"); }},
        {80, "login", [](const Ctx& c) { return sContainsVersioned(c, "/login"); },
         [](Ctx& c) {
             if (auto* navigation = dynamic_cast<ArborNavigationController*>(c.screen.navigationController())) {
                 navigation->displayLoginView(c.request, true);
             } else {
                 ZVLog("[BRIDGE] login: the screen is on no application navigation stack");
             }
             return Answer::Consume;
         }},
        {81, "sponsorPage", [](const Ctx& c) { return probe(c, "isSponserPageURLRequest"); },
         [](Ctx& c) {
             if (!ZVCache::sharedCache().isSponserImagePresent()) return Answer::Consume;
             return command(c, "loadSponserImagePageForRequest");
         }},
        {82, "deviceinfo", [](const Ctx& c) { return c.sContains(kDeviceInfoRequest); },
         [](Ctx& c) { return deviceInfoCommand(c); }},
        {83, "tail", always, [](Ctx& c) { return ZVBridgeRouteTable::tail(c); }},
    };
}

}  // namespace

// ---- context -------------------------------------------------------------------------------------

ZVRouteContext::ZVRouteContext(ZVViewController& s, platform::WebView& w, const platform::UrlRequest& r,
                               platform::NavigationType type)
    : screen(s), webView(w), request(r), navigationType(type), S(r.url.absoluteString()) {
    U = platform::removingPercentEncoding(S).value_or(S);
}

bool ZVRouteContext::sContains(std::string_view text) const { return !text.empty() && S.find(text) != std::string::npos; }
bool ZVRouteContext::uContains(std::string_view text) const { return !text.empty() && U.find(text) != std::string::npos; }
std::optional<std::string> ZVRouteContext::Q(const std::string& key) const { return ZVUtilities::getValueForKey(key, request); }
bool ZVRouteContext::isLinkOrOther() const {
    return navigationType == platform::NavigationType::LinkClicked || navigationType == platform::NavigationType::Other;
}
bool ZVRouteContext::isMainDocument() const { return request.mainDocumentUrl && *request.mainDocumentUrl == request.url; }

// ---- table ---------------------------------------------------------------------------------------

const std::vector<ZVBridgeRoute>& ZVBridgeRouteTable::rows() {
    static const std::vector<ZVBridgeRoute> table = makeRows();
    return table;
}

ZVRouteAnswer ZVBridgeRouteTable::route(ZVRouteContext& context, const ZVBridgeRoute** decidedBy) {
    for (const ZVBridgeRoute& row : rows()) {
        if (!row.test(context)) continue;
        const ZVRouteAnswer answer = row.action(context);
        if (answer == ZVRouteAnswer::GoOn) continue;
        if (decidedBy) *decidedBy = &row;
        return answer;
    }
    // The last row always decides; kept for safety.
    return tail(context);
}

ZVRouteAnswer ZVBridgeRouteTable::tail(ZVRouteContext& c) {
    // The notification service answers YES when it took the request, the image saver 1.
    if (probe(c, "processNotificationRequest")) return Answer::Consume;
    if (probe(c, "handleImageSaveRequest")) return Answer::Consume;
    if (consumedOrGoOn(c, "randomAppsUrlRequest") == Answer::Consume) return Answer::Consume;
    if (const ZVBridgeHandler* generic = findHandler("handleGenericAppsURLRequest")) {
        if (!(*generic)(c)) return Answer::Consume;
    } else if (c.S.rfind("http://appsurl/v1.0/", 0) == 0) {
        return unavailable(c, "handleGenericAppsURLRequest");
    }
    // A bridge command that nothing took must not go out as a link: consumed and named in the log,
    // except the commands that screens take themselves once this router let them through.
    if (platform::WebView::isBridgeUrl(c.request.url)) {
        if (!screenTakesCommandAfterRouter(c.screen, c.U)) {
            ZVLog("[BRIDGE] unknown command %s consumed", commandWordOf(c.request.url).c_str());
            return Answer::Consume;
        }
    }
    return Answer::Load;
}

bool ZVBridgeRouteTable::screenTakesCommandAfterRouter(const ZVViewController& screen, const std::string& url) {
    struct AfterRouter {
        bool (*isScreen)(const ZVViewController&);
        std::vector<std::string> words;
    };
    static const AfterRouter table[] = {
        {[](const ZVViewController& s) { return isArticlesScreen(s) || s.className() == "ZVSearchViewController"; },
         {"http://appsurl/finished", "http://appsurl/fetch"}},
        {[](const ZVViewController& s) { return dynamic_cast<const ZVHomeViewController*>(&s) != nullptr; },
         {kMoveToNextArticleString, kMoveToPrevArticleString}},
    };
    for (const AfterRouter& entry : table) {
        if (!entry.isScreen(screen)) continue;
        for (const std::string& word : entry.words)
            if (url.find(word) != std::string::npos) return true;
    }
    return false;
}

std::string ZVBridgeRouteTable::commandWordOf(const platform::Url& url) {
    const std::string& text = url.absoluteString();
    if (platform::WebView::isBridgeUrl(url)) {
        const std::string path = url.path();
        const size_t start = path.find_first_not_of('/');
        const std::string word =
            start == std::string::npos ? std::string() : path.substr(start, path.find('/', start) - start);
        return "http://appsurl/" + word;
    }
    const size_t cut = text.find_first_of("?#");
    return cut == std::string::npos ? text : text.substr(0, cut);
}

// ---- registry ------------------------------------------------------------------------------------

void ZVBridgeRouteTable::installHandler(const std::string& name, ZVBridgeHandler handler) {
    registry()[name] = std::move(handler);
}

void ZVBridgeRouteTable::removeHandler(const std::string& name) { registry().erase(name); }

bool ZVBridgeRouteTable::hasHandler(const std::string& name) { return findHandler(name) != nullptr; }

void ZVBridgeRouteTable::resetHandlers() { registry().clear(); }

// A new process's ZVBridgeRouteTable handlers (tests).
[[maybe_unused]] static const bool kResetRegistered = platform::SharedInstances::registerReset(
    "ZVBridgeRouteTable handlers", platform::ResetStage::Shell, &ZVBridgeRouteTable::resetHandlers);
