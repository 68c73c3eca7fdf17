// Link handling of a template screen: which links are outside links, articles, videos, store
// links or other programs' links, the in-app browser they open in, and the store's page; and the
// one link rule every page's loads pass (ZVLinkRule.h), whose kinds these tests read.
#include "templates/ZVViewController.h"

#include "appshell/Zelvo_IPadAppDelegate.h"
#include "core/ZVConstants.h"
#include "core/ZVLocalizedString.h"
#include "core/ZVUtilities.h"
#include "engagement/InAppBrowserController.h"
#include "networking/ZVFailureWords.h"
#include "platform/Log.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/MailComposer.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/OutsideOpener.h"
#include "platform/ui/StoreProductPage.h"
#include "platform/ui/WebView.h"
#include "templates/NSURLRequest+Additions.h"
#include "templates/ZVLinkRule.h"
#include "templates/ZVRouterBridgeHandlers.h"
#include "templates/ZVScreenKind.h"
#include "templates/ZVScreenServices+Popovers.h"
#include "templates/ZVScreenServices.h"
#include "templates/ZVSectionsPage.h"
#include "core/ZVBridgeCommandUrl.h"
#include "platform/MainLoop.h"
#include "platform/ui/Application.h"
#include "templates/ZVBridgeRouteTable.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>

namespace {

bool linkTextContains(const std::string& text, const std::string& part) { return !part.empty() && text.find(part) != std::string::npos; }

bool startsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

// Whether a browser `opener` opened is still on the stack or waits to be shown (parked while a
// redirect completes). The opener need not be the screen below it: a screen lower on the stack
// routes the requests of screens without a router of their own (the gallery's related page).
bool hasOpenBrowser(const ZVViewController& opener, Zelvo_IPadAppDelegate& app) {
    auto openedBy = [&opener](const platform::ViewController* screen) {
        const auto* browser = dynamic_cast<const InAppBrowserController*>(screen);
        return browser && browser->delegate() == &opener;
    };
    if (openedBy(app.redirectController().get())) return true;
    if (auto nav = app.navController())
        for (const auto& screen : nav->viewControllers())
            if (openedBy(screen.get())) return true;
    return false;
}

// The sponsor page of the ads (its image is the marker).
bool isSponsorPage(const std::string& url) { return linkTextContains(url, "sponsor_large.png"); }

// The store's alert when its page cannot be shown, with the reason.
void showStoreError(ZVHandOverFailure why) {
    ZVFailureWords::showAlert(ZVFailureWords::wordsForFailedHandOver(ZVHandOver::Store, why), nullptr, 0, std::string("Ok"));
}

}  // namespace

bool ZVViewController::isExternalLink(const platform::UrlRequest& request) const {
    // Ours is told by the link's origin (the bridge's among them), never by our server's address
    // appearing elsewhere in it; mail and files by their scheme.
    switch (ZVLinkRule::kindOf(request.url)) {
        case ZVLinkKind::Ours:
        case ZVLinkKind::Mail:
        case ZVLinkKind::File:
        case ZVLinkKind::Store:
            return false;
        default:
            break;
    }
    const std::string url = request.url.absoluteString();
    if (ZVLinkRule::isVideoSite(request.url)) return false;
    if (isArticleURL(request) || isVideoURL(request) || isiTunesLink(request)) return false;
    return !isSponsorPage(url);
}

bool ZVViewController::isArticleURL(const platform::UrlRequest& request) const {
    return ZVLinkRule::isOurPage(request.url, KArticleComparingString);
}

bool ZVViewController::isVideoURL(const platform::UrlRequest& request) {
    const std::string url = request.url.absoluteString();
    return linkTextContains(url, ".mov") || linkTextContains(url, ".m4v") || linkTextContains(url, ".mp4");
}

bool ZVViewController::isiTunesLink(const platform::UrlRequest& request) {
    return ZVLinkRule::kindOf(request.url) == ZVLinkKind::Store;
}

bool ZVViewController::isOtherAppUrl(const platform::UrlRequest& request) {
    const std::string url = request.url.absoluteString();
    return !startsWith(url, "http") && !startsWith(url, "mailto");
}

void ZVViewController::loadInAppBrowserWithRequest(const platform::UrlRequest& request) {
    auto& app = ZVUtilities::getAppDelegate();
    if (!app.isReachable()) {
        ZVUtilities::displayInternetAlertMessageWithTag(0, nullptr, std::string("OK"), std::nullopt);
        return;
    }
    // One browser at a time from a screen: a second link while the first is open (or still
    // coming) is dropped. Once it has gone, the next link opens one, whether or not this screen
    // was shown again meanwhile.
    if (isControllerCreated || hasOpenBrowser(*this, app)) {
        ZVLog("[BROWSER] a browser this screen opened is still open: the link is dropped");
        return;
    }
    const std::string url = request.url.absoluteString();
    int64_t orientation = 0;
    if (linkTextContains(url, "orientation")) orientation = linkTextContains(url, "portrait") ? 1 : 3;
    isControllerCreated = true;
    hideBannerAd();
    auto browser = std::make_shared<InAppBrowserController>(ZVUtilities::getNibNameForKey("InAppBrowserController"));
    browser->appOrientation = static_cast<int64_t>(interfaceOrientation());
    browser->setWebRequest(request);
    browser->setDelegate(this);
    browser->favItemId = ZVUtilities::getValueForKey("addFavItemId", request);
    browser->hideBottomToolbar = ZVUtilities::getValueForKey("hideBottomToolbar", request) == "true";
    browser->hideTopToolbar = ZVUtilities::getValueForKey("hideTopToolbar", request) == "true";
    browser->inAppBrowserOrientation = orientation;
    if (app.isAppsUrlFinishRedirect()) {
        app.setRedirectController(browser);
    } else {
        navigateTo(browser, appNavigationController().get());
    }
    // Made: the browser on the stack (or parked) now keeps the next link out.
    isControllerCreated = false;
}

void ZVViewController::didClickFrameLink(platform::WebView&, const platform::UrlRequest& request) {
    // Only pages of the web: the frame's word is no command, and other apps are not opened for it.
    const auto scheme = request.url.scheme();
    std::string s = scheme.value_or("");
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    if ((s != "http" && s != "https") || platform::WebView::isBridgeUrl(request.url)) {
        ZVLog("[BRIDGE] a frame's link not opened: %s", platform::WebView::commandWordOf(request.url).c_str());
        return;
    }
    loadInAppBrowserWithRequest(platform::UrlRequest(request.url));
}

std::optional<int64_t> ZVViewController::iTunesAppIdFromUrl(const platform::Url& url) {
    std::string text = url.absoluteString();
    if (const size_t query = text.find('?'); query != std::string::npos) text.resize(query);
    std::optional<std::string> id;
    size_t end = text.size();
    while (true) {
        const size_t slash = end == 0 ? std::string::npos : text.rfind('/', end - 1);
        const size_t begin = slash == std::string::npos ? 0 : slash + 1;
        const std::string part = text.substr(begin, end - begin);
        if (startsWith(part, "id")) {
            id = part.substr(2);
            break;
        }
        if (slash == std::string::npos) break;
        end = slash;
    }
    if (!id || id->empty()) return std::nullopt;
    // The leading number of the text ("id" followed by letters gives 0); a number past the
    // range saturates, as the platform's long-long reading does.
    errno = 0;
    const long long value = std::strtoll(id->c_str(), nullptr, 10);
    return static_cast<int64_t>(value);
}

void ZVViewController::presentAppStoreForID(const std::optional<int64_t>& itemId) {
    auto& app = ZVUtilities::getAppDelegate();
    if (!itemId) {
        // A store link without an item id: the page cannot be asked for.
        ZVLog("[BRIDGE] store link without an item id");
        app.removeOverlayView();
        showStoreError(ZVHandOverFailure::NoItem);
        return;
    }
    auto page = std::make_shared<platform::StoreProductPage>(ZVAppStoreHost.value());
    storeProductPage = page;
    std::weak_ptr<ZVViewController> weakSelf = sharedScreen();
    page->setOnFinish([weakSelf](platform::StoreProductPage& finished) {
        if (auto self = weakSelf.lock()) self->productViewControllerDidFinish(&finished);
    });
    page->loadProduct(*itemId, [weakSelf, page](bool loaded, const std::optional<platform::Error>& error) {
        ZVUtilities::getAppDelegate().removeOverlayView();
        if (!loaded) {
            ZVLog("[BRIDGE] store page not loaded: %s", error ? error->localizedDescription().c_str() : "");
            showStoreError(error && error->code == platform::StoreProductPage::NoStoreHost ? ZVHandOverFailure::NoStoreHost
                                                                                           : ZVHandOverFailure::NoProgram);
            if (auto self = weakSelf.lock(); self && self->storeProductPage == page) self->storeProductPage.reset();
            return;
        }
        // The page lives until the opener has answered.
        page->present([page](bool opened) {
            if (!opened) showStoreError(ZVHandOverFailure::ProgramFailed);
        });
    });
}

void ZVViewController::productViewControllerDidFinish(platform::StoreProductPage* page) {
    if (!page) return;
    if (storeProductPage.get() == page) storeProductPage.reset();
}

// ---- the sections page in the app's own popover ----------------------------------------------------

void ZVViewController::showSocialPostPopoverInRect(const platform::Rect& rect, int32_t arrowDirection,
                                                   const platform::UrlRequest& request) {
    if (zvscreens::sectionAttribute("style") != 0) return;
    mPoPOverRect = rect;
    mArrowDirection = arrowDirection;
    // The one sections page of the run: re-targeted when it is kept, made and kept otherwise.
    std::shared_ptr<ZVViewController> kept = zvscreens::sharedSectionsPage();
    ZVSectionsPage* page = zvscreens::sectionsPageOf(kept.get());
    bool showNow = false;
    bool reRender = false;
    if (kept && page) {
        kept->setDelegate(this);
        // The first load has not reported yet: the page shows the popover when it has.
        if (waitForSectionsPage(*page, request)) return;
        auto handOver = [&] {
            kept->setWebRequest(request);
            kept->setParameterForWebRequest(request);
        };
        if (ZVUtilities::isURLRequestEqual(request, kept->webRequest())) {
            const int32_t orientation = ZVUtilities::getDeviceCurrentOrientaion();
            if (page->orientationMode() != orientation) {
                page->setOrientationMode(orientation);
                handOver();
                reRender = true;
            }
            showNow = true;
        } else if (page->isSectionHaveSameCategoryForRequest(request)) {
            handOver();
            page->rederContextThroughJS();
            showNow = true;
        } else {
            kept->isDelayLoadingEnabled = true;
            handOver();
            kept->loadWebRequest();
        }
    } else {
        auto sections = makeScreenOfKind(ZVScreenKind::Sections);
        if (!sections) {
            zvscreens::setRootViewControllerUserInteraction(true);
            return;
        }
        sections->setWebRequest(request);
        sections->setParameterForWebRequest(request);
        sections->setDelegate(this);
        sections->isDelayLoadingEnabled = true;
        sections->view();
        sections->loadWebRequest();
        zvscreens::setSharedSectionsPage(sections);
        kept = sections;
    }
    sectionViewController = kept;
    popOverController = zvscreens::makeWindowPopover(
        kept, platform::Size(zvscreens::sectionAttribute("width"), zvscreens::sectionAttribute("height")), arrowDirection);
    if (!showNow) {
        // Shown when the page reports it has loaded (sectionsControllerDidLoad).
        ZVUtilities::getAppDelegate().setActivityViewForView(view());
        return;
    }
    if (reRender) page->rederContextThroughJS();
    zvscreens::setRootViewControllerUserInteraction(true);
    zvscreens::presentWindowPopover(*popOverController, mPoPOverRect, mArrowDirection);
}

// ---- the one link rule (ZVLinkRule.h) -------------------------------------------------------------

namespace ZVLinkRule {

// The rule's own steps (named inside the rule: the file shares its unnamed namespace with others).
namespace {

std::string lowercase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char ch) { return std::tolower(ch); });
    return text;
}

bool isWebScheme(const std::string& scheme) { return scheme == "http" || scheme == "https"; }

// A scheme of our pages that the bridge router reads itself (a page's log line).
bool isRouterScheme(const std::string& scheme) { return scheme == "ios-log"; }

bool isStoreHost(const platform::Url& url) {
    const std::string store = lowercase(ZVAppStoreHost.value());
    return !store.empty() && lowercase(url.host().value_or("")) == store;
}

void tellNotOpened(const std::string& scheme, ZVUnopenedLink why) {
    const ZVFailureText words = ZVFailureWords::wordsForUnopenedLink(scheme, why);
    ZVLog("[LINKS] %s", words.detail().c_str());
    ZVFailureWords::showAlert(words, nullptr, 0, std::string("OK"));
}

// As the desktop hands a link of the reader's scheme back to the reader, a loop turn later: the
// page's question is answered first, and the deep link may take the page's screen away.
void openAsDeepLink(const platform::Url& url) {
    ZVLog("[LINKS] the reader's own link %s goes to its deep links", platform::WebView::commandWordOf(url).c_str());
    platform::MainLoop::main().post([url] {
        const std::string source = ZVUtilities::getAppBundleIdentifier().value_or("");
        if (platform::Application::shared().deliverOpenURL(url, source)) return;
        tellNotOpened(platform::lowercaseScheme(url), ZVUnopenedLink::OwnLinkRefused);
    });
}

void openStorePage(ZVViewController& screen, const platform::Url& url) {
    // A link without an item is told by the store's alert.
    screen.repeatCount = 0;
    screen.presentAppStoreForID(ZVViewController::iTunesAppIdFromUrl(url));
}

// The reader's own composer: it keeps the mail or hands it to the desktop's mail program, and a
// desktop without one can still keep it.
void composeMail(ZVViewController& screen, const platform::Url& url) {
    if (auto composer = zvrouter::composerForMailtoURL(url.absoluteString(), &screen)) {
        screen.mailComposer = composer;
        composer->present();
    }
}

bool isFollowed(platform::NavigationType type) {
    return type == platform::NavigationType::LinkClicked || type == platform::NavigationType::Other;
}

}  // namespace

bool isOurs(const platform::Url& url) {
    if (platform::WebView::isBridgeUrl(url)) return true;
    if (!isWebScheme(platform::lowercaseScheme(url))) return false;
    const std::string origin = platform::originOf(url);
    if (origin.empty()) return false;
    // Below one of our bases: its origin, and its path as a whole folder ("/6.0/…", never
    // "/6.0x"). Other pages on the same host (the public article pages under "/4.0/", the
    // sign-in or terms sites) are outside pages.
    const std::string& path = url.path();
    for (const std::string& text : {ZVDomainURL.value(), ZVBaseResourceURL.value(), ZVAPIBaseURL.value()}) {
        if (text.empty()) continue;
        const platform::Url base(text);
        if (platform::originOf(base) != origin) continue;
        std::string folder = base.path();
        if (!folder.empty() && folder.back() == '/') folder.pop_back();
        if (folder.empty() || path == folder || path.starts_with(folder + "/")) return true;
    }
    return false;
}

bool isBlankPage(const platform::Url& url) { return platform::lowercaseScheme(url) == "about"; }

bool isVideoSite(const platform::Url& url) {
    if (!isWebScheme(platform::lowercaseScheme(url))) return false;
    std::string host = lowercase(url.host().value_or(""));
    while (!host.empty() && host.back() == '.') host.pop_back();
    const std::string site = "youtube.com";
    return host == site || (host.size() > site.size() && host.ends_with("." + site));
}

bool isOurPage(const platform::Url& url, std::string_view marker) {
    return !platform::WebView::isBridgeUrl(url) && isOurs(url) && url.path().find(marker) != std::string::npos;
}

ZVLinkKind kindOf(const platform::Url& url) {
    const std::string scheme = platform::lowercaseScheme(url);
    if (isWebScheme(scheme)) {
        if (isOurs(url)) return ZVLinkKind::Ours;
        return isStoreHost(url) ? ZVLinkKind::Store : ZVLinkKind::Web;
    }
    if (scheme == "mailto") return ZVLinkKind::Mail;
    if (scheme == "about") return ZVLinkKind::Blank;
    if (scheme == "file") return ZVLinkKind::File;
    if (const auto own = ZVUtilities::urlScheme(); own && !own->empty() && scheme == lowercase(*own))
        return ZVLinkKind::ReaderScheme;
    if ((scheme == "itms-apps" || scheme == "itms") && isStoreHost(url)) return ZVLinkKind::Store;
    return ZVLinkKind::OtherProgram;
}

namespace {

// The one decision; `screen` is the template screen the page belongs to, or null for a page of a
// screen of its own (a sign-in or workspace page), which browses: what a template screen would
// show itself (the store's page, the mail composer) goes to the desktop's programs from there.
// Answers whether the page loads it, or nullopt for our page's load that the screen's bridge
// router decides.
std::optional<bool> decide(ZVViewController* screen, platform::WebView& page, const platform::UrlRequest& request,
                           platform::NavigationType navigationType, ZVLinkPlace place) {
    if (!screen) place = ZVLinkPlace::Browse;
    const platform::Url& url = request.url;
    const std::string scheme = platform::lowercaseScheme(url);
    const ZVLinkKind kind = kindOf(url);
    const ZVPageLoad load = ZVPageLoad::of(page, request);
    // What leaves the reader, from whichever page.
    switch (kind) {
        case ZVLinkKind::ReaderScheme:
            openAsDeepLink(url);
            return false;
        case ZVLinkKind::Store:
            if (screen) openStorePage(*screen, url);
            else openOnDesktop(url);
            return false;
        case ZVLinkKind::OtherProgram:
            if (place == ZVLinkPlace::Router && load.byOurPage() && isRouterScheme(scheme)) break;
            tellNotOpened(scheme, ZVUnopenedLink::NotHandedOn);
            return false;
        case ZVLinkKind::File:
            // A file the program shows, or our page's own script or anchor, goes on; a link a
            // person follows to a file of the desktop does not open, from any page.
            if (load.byProgram() || (load.byOurPage() && (url.fragment() || navigationType != platform::NavigationType::LinkClicked)))
                break;
            tellNotOpened(scheme, ZVUnopenedLink::LocalFile);
            return false;
        default:
            break;
    }
    // Our page on a template screen: the bridge router's rows (commands, our addresses, and
    // another site's page in the in-app browser).
    if (screen && place == ZVLinkPlace::Router && load.byOurPage()) return std::nullopt;
    // Outside pages, and the pages that browse: no command, and no bridge address loads either.
    if (platform::WebView::isBridgeUrl(url)) {
        ZVLog("[BRIDGE] command %s from a page that is not ours refused", platform::WebView::commandWordOf(url).c_str());
        return false;
    }
    switch (kind) {
        case ZVLinkKind::Mail:
            if (screen) composeMail(*screen, url);
            else openOnDesktop(url);
            return false;
        case ZVLinkKind::File:
        case ZVLinkKind::Blank:
            return true;
        default:
            break;
    }
    // A web page, ours or another site's.
    if (isFollowed(navigationType) && valueForKey(request, "external") == "true") {
        openOnDesktop(url);
        return false;
    }
    if (screen && place == ZVLinkPlace::Ad && navigationType == platform::NavigationType::LinkClicked && !load.byProgram()) {
        screen->loadInAppBrowserWithRequest(request);
        return false;
    }
    return true;
}

}  // namespace

bool follow(ZVViewController& screen, platform::WebView& page, const platform::UrlRequest& request,
            platform::NavigationType navigationType, ZVLinkPlace place) {
    if (const auto answer = decide(&screen, page, request, navigationType, place)) return *answer;
    ZVRouteContext context(screen, page, request, navigationType);
    return ZVBridgeRouteTable::route(context) == ZVRouteAnswer::Load;
}

bool follow(platform::WebView& page, const platform::UrlRequest& request, platform::NavigationType navigationType) {
    return decide(nullptr, page, request, navigationType, ZVLinkPlace::Browse).value_or(false);
}

std::shared_ptr<InAppBrowserController> open(ZVViewController& screen, const std::optional<std::string>& link) {
    if (!link || link->empty()) {
        ZVLog("[LINKS] an ad without a link: nothing opens");
        return nullptr;
    }
    const platform::Url url(*link);
    switch (kindOf(url)) {
        case ZVLinkKind::Web:
        case ZVLinkKind::Ours:
            break;
        case ZVLinkKind::Mail:
            composeMail(screen, url);
            return nullptr;
        case ZVLinkKind::Store:
            openStorePage(screen, url);
            return nullptr;
        case ZVLinkKind::File:
            tellNotOpened("file", ZVUnopenedLink::LocalFile);
            return nullptr;
        default:
            leave(url);
            return nullptr;
    }
    if (!url.isWebUrl()) {
        tellNotOpened(platform::lowercaseScheme(url), ZVUnopenedLink::NotHandedOn);
        return nullptr;
    }
    auto nav = ZVUtilities::getAppDelegate().navController();
    if (!nav) return nullptr;
    auto browser = std::make_shared<InAppBrowserController>(ZVUtilities::getNibNameForKey("InAppBrowserController"));
    browser->setWebRequest(platform::UrlRequest(url));
    nav->pushViewController(browser, true);
    return browser;
}

void leave(const platform::Url& url) {
    switch (kindOf(url)) {
        case ZVLinkKind::ReaderScheme:
            openAsDeepLink(url);
            return;
        case ZVLinkKind::File:
            tellNotOpened("file", ZVUnopenedLink::LocalFile);
            return;
        default:
            openOnDesktop(url);
            return;
    }
}

void openOnDesktop(const platform::Url& url) {
    const std::string scheme = platform::lowercaseScheme(url);
    if (!isWebScheme(scheme) && scheme != "mailto") {
        tellNotOpened(scheme, ZVUnopenedLink::NotHandedOn);
        return;
    }
    ZVFailureWords::handOver(url, ZVHandOver::PageLink);
}

}  // namespace ZVLinkRule
