// Link handling of a template screen: which links are outside links, articles, videos, store
// links or other programs' links, the in-app browser they open in, and the store's page; and the
// one rule for the links of outside pages (ZVOutsidePageLinks.h).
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
#include "templates/ZVOutsidePageLinks.h"
#include "templates/ZVRouterBridgeHandlers.h"
#include "templates/ZVScreenKind.h"
#include "templates/ZVScreenServices+Popovers.h"
#include "templates/ZVScreenServices.h"
#include "templates/ZVSectionsPage.h"
#include "networking/ZVFailureWords.h"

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
    const std::string url = request.url.absoluteString();
    const std::string domain = ZVDomainURL.value();
    if (linkTextContains(url, domain)) return false;
    // The bridge's host is never an outside site, whatever its command.
    if (platform::WebView::isBridgeUrl(request.url)) return false;
    for (const char* marker : {"mailto:", "youtube", "file:"})
        if (linkTextContains(url, marker)) return false;
    if (isArticleURL(request) || isVideoURL(request) || isiTunesLink(request)) return false;
    return !isSponsorPage(url);
}

bool ZVViewController::isArticleURL(const platform::UrlRequest& request) const {
    const std::string url = request.url.absoluteString();
    return !url.empty() && linkTextContains(url, ZVDomainURL.value()) && linkTextContains(url, KArticleComparingString);
}

bool ZVViewController::isVideoURL(const platform::UrlRequest& request) {
    const std::string url = request.url.absoluteString();
    return linkTextContains(url, ".mov") || linkTextContains(url, ".m4v") || linkTextContains(url, ".mp4");
}

bool ZVViewController::isiTunesLink(const platform::UrlRequest& request) {
    return linkTextContains(request.url.absoluteString(), ZVAppStoreHost.value());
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

// ---- the links of outside pages ------------------------------------------------------------------

namespace {

bool isOutsideWebLink(const std::string& scheme) { return scheme == "http" || scheme == "https"; }

// The pages a web view shows in place: the web's, a blank page, and the reader's own local pages.
bool outsideLinkLoadsInPlace(const std::string& scheme) { return isOutsideWebLink(scheme) || scheme == "about" || scheme == "file"; }

void tellOutsideLinkNotOpened(const std::string& scheme, ZVUnopenedLink why) {
    const ZVFailureText words = ZVFailureWords::wordsForUnopenedLink(scheme, why);
    ZVLog("[LINKS] %s", words.detail().c_str());
    ZVFailureWords::showAlert(words, nullptr, 0, std::string("OK"));
}

}  // namespace

namespace ZVOutsidePageLinks {

void openOnDesktop(const platform::Url& url) {
    const std::string scheme = platform::lowercaseScheme(url);
    auto& app = platform::Application::shared();
    if (!isOutsideWebLink(scheme)) {
        tellOutsideLinkNotOpened(scheme, ZVUnopenedLink::NotHandedOn);
        return;
    }
    if (!app.canOpenURL(url)) {
        tellOutsideLinkNotOpened(scheme, ZVUnopenedLink::NoProgram);
        return;
    }
    app.openURL(url, [scheme](bool opened) {
        if (!opened) tellOutsideLinkNotOpened(scheme, ZVUnopenedLink::ProgramFailed);
    });
}

ZVOutsideLink decide(ZVViewController& screen, const platform::UrlRequest& request, platform::NavigationType navigationType) {
    const std::string scheme = platform::lowercaseScheme(request.url);
    if (scheme == "mailto") {
        // The reader's own composer: it keeps the mail or hands it to the desktop's mail program,
        // and a desktop without one can still keep it.
        if (auto composer = zvrouter::composerForMailtoURL(request.url.absoluteString(), &screen)) {
            screen.mailComposer = composer;
            composer->present();
        }
        return ZVOutsideLink::Taken;
    }
    if (ZVViewController::isiTunesLink(request)) {
        // The store's web page on the desktop; a link without an item is told by the store's alert.
        screen.presentAppStoreForID(ZVViewController::iTunesAppIdFromUrl(request.url));
        return ZVOutsideLink::Taken;
    }
    const bool followed = navigationType == platform::NavigationType::LinkClicked || navigationType == platform::NavigationType::Other;
    if (followed && valueForKey(request, "external") == "true") {
        openOnDesktop(request.url);
        return ZVOutsideLink::Taken;
    }
    if (outsideLinkLoadsInPlace(scheme)) return ZVOutsideLink::Load;
    tellOutsideLinkNotOpened(scheme, ZVUnopenedLink::NotHandedOn);
    return ZVOutsideLink::Taken;
}

}  // namespace ZVOutsidePageLinks
