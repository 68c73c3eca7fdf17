// The article screen's bridge decision, as data: the rows it tests before the base router (jumps
// within the list, the page-finished report with its one-time redirect, search and media loads),
// the base router itself, and the rows after it (next, previous, the media-size check, the image
// viewer). Then what a redirect parks and how the screen shows it, and articles of other lists
// opened in a new article screen.
//
// Redirect and media targets are taken only as http(s) URLs or our bridge commands; anything else
// is logged and dropped. A document waiting for the previewer opens only from the document folder.

#include "screens/ZVArticleViewController.h"

#include "appshell/Zelvo_IPadAppDelegate.h"
#include "core/ZVBridgeCommandUrl.h"
#include "core/ZVConstants.h"
#include "core/ZVLocalizedString.h"
#include "core/ZVUtilities.h"
#include "documents/ZLDocumentRequestHandler.h"
#include "documents/ZLDocumentManager.h"
#include "platform/FileUtil.h"
#include "platform/Log.h"
#include "platform/MainLoop.h"
#include "platform/Reachability.h"
#include "platform/Url.h"
#include "platform/UserDefaults.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "screens/ZVCustomWebPage.h"
#include "screens/ZVScreensShellSeam.h"
#include "templates/NSURLRequest+Additions.h"
#include "templates/ZVBridgeAnswer.h"
#include "templates/ZVScreenServices.h"
#include "templates/ZVLinkRule.h"

#include <algorithm>
#include <functional>
#include <vector>

namespace {

using Json = platform::Json;

bool articleBridgeContains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }
// Whether the redirect's target, which the page's own finished report named, is the bridge
// command `command` as that page may send it.
bool isArticleCommand(const platform::WebView& page, const platform::UrlRequest& target, std::string_view command) {
    const auto made = ZVBridgeCommandUrl::sentBy(page, target);
    return made && made->names(command);
}

// 5 MiB: a larger media file is not played over a metered connection.
constexpr long long kLargeMediaBytes = 5242880;
constexpr int kLoadingOverlayTag = 988;
constexpr int kRedirectCoverTag = 5646;

std::string articleBridgeReplaceAll(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// Redirect and media targets open only as web pages or as our own bridge commands.
bool isAcceptableTarget(const platform::Url& url) {
    if (platform::WebView::isBridgeUrl(url)) return true;
    const std::string scheme = url.scheme().value_or("");
    return (scheme == "http" || scheme == "https") && !url.host().value_or("").empty();
}

// A page URL of an article on the content server.
bool isArticleLink(const platform::UrlRequest& request) {
    return ZVLinkRule::isOurPage(request.url, KArticleComparingString);
}

std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return std::string();
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

}  // namespace

// ---- the decision table ---------------------------------------------------------------------------

// One request on its way through the article screen's rows.
struct ZVArticleRoute {
    ZVArticleViewController& screen;
    platform::WebView& webView;
    const platform::UrlRequest& request;
    platform::NavigationType navigationType;
    std::string url;
    // The base router's answer, once its row has run.
    std::optional<bool> base;
    // The command the page sent, made only for a page that may send it.
    std::optional<ZVBridgeCommandUrl> command;
    bool is(std::string_view word) const { return command && command->names(word); }
};

// What a row decided: load (true), consume (false), or ask the next row (nullopt).
using ZVArticleDecision = std::optional<bool>;

struct ZVArticleRow {
    const char* name;
    std::function<ZVArticleDecision(ZVArticleRoute&)> decide;
};

class ZVArticleRouter {
public:
    static const std::vector<ZVArticleRow>& rows();
    static void finished(ZVArticleRoute& r);
    static void redirect(ZVArticleRoute& r);
    static bool park(ZVArticleViewController& screen, const char* what, const std::function<void()>& open);
};

const std::vector<ZVArticleRow>& ZVArticleRouter::rows() {
    using Decision = ZVArticleDecision;
    static const std::vector<ZVArticleRow> table = {
        {"jump within the list",
         [](ZVArticleRoute& r) -> Decision {
             ZVArticleViewController& s = r.screen;
             if (!isArticleLink(r.request) || s.searchArticleLoadURL || !s.mCurrentArticleView) return std::nullopt;
             if (!s.isIndexValidForMoveToArticle(r.request) || !s.isRequestValidForMoveToArticle(r.request)) return std::nullopt;
             ZVLog("random article move request - %s", r.url.c_str());
             s.moveToArticle(r.request);
             return false;
         }},
        {"first request",
         [](ZVArticleRoute& r) -> Decision {
             if (!r.screen.isStartedLoading) {
                 r.screen.isStartedLoading = true;
                 ZVLog("PAGEPERF Article Controller request started : %s", ZVUtilities::getAppDelegate().getCurrentTime().c_str());
             }
             return std::nullopt;
         }},
        {"deep-linked article",
         [](ZVArticleRoute& r) -> Decision {
             if (!isArticleLink(r.request)) return std::nullopt;
             if (!platform::UserDefaults::standardUserDefaults().stringForKey("deepLinkUrl")) return std::nullopt;
             return true;
         }},
        {"finished",
         [](ZVArticleRoute& r) -> Decision {
             if (!r.is("http://appsurl/finished")) return std::nullopt;
             finished(r);
             return false;
         }},
        {"article opened from search",
         [](ZVArticleRoute& r) -> Decision {
             if (!r.screen.searchArticleLoadURL || *r.screen.searchArticleLoadURL != r.url) return std::nullopt;
             return true;
         }},
        {"media the page must load",
         [](ZVArticleRoute& r) -> Decision {
             const ZVCustomWebPage* page = ZVCustomWebPage::pageOf(&r.webView);
             if (!page || !page->isCompulsaryLoad || page->mediaURL != r.url) return std::nullopt;
             return true;
         }},
        {"base router",
         [](ZVArticleRoute& r) -> Decision {
             r.base = r.screen.ZVGestureViewController::shouldStartLoad(r.webView, r.request, r.navigationType);
             return std::nullopt;
         }},
        {"not a link or a script's load",
         [](ZVArticleRoute& r) -> Decision {
             if (r.navigationType == platform::NavigationType::LinkClicked || r.navigationType == platform::NavigationType::Other)
                 return std::nullopt;
             return r.base;
         }},
        {"blank page", [](ZVArticleRoute& r) -> Decision { return ZVLinkRule::isBlankPage(r.request.url) ? Decision(true) : std::nullopt; }},
        {"media size",
         [](ZVArticleRoute& r) -> Decision {
             // The page that asked is the one that knows its media (the screen has no page of its own).
             const auto tag = ZVBridgeAnswer::run(r.webView, ZVBridgeAnswer::tagForMediaScript());
             if (!tag || tag->empty() || *tag != "media") return std::nullopt;
             return r.screen.isVideoNeedsToPlay(ZVBridgeAnswer::run(r.webView, ZVBridgeAnswer::mediaFileLengthScript()));
         }},
        {"next",
         [](ZVArticleRoute& r) -> Decision {
             if (!r.is("http://appsurl/next")) return std::nullopt;
             r.screen.moveToNextArticle();
             return false;
         }},
        {"prev",
         [](ZVArticleRoute& r) -> Decision {
             if (!r.is("http://appsurl/prev")) return std::nullopt;
             r.screen.moveToPrevArticle();
             return false;
         }},
        {"article", [](ZVArticleRoute& r) -> Decision { return isArticleLink(r.request) ? Decision(false) : std::nullopt; }},
        {"image viewer",
         [](ZVArticleRoute& r) -> Decision {
             if (!r.is("http://appsurl/imageviewer")) return std::nullopt;
             // The base router opens the gallery itself when it takes the command: once is enough.
             if (r.base != std::optional<bool>(false)) r.screen.loadPhotoGallery(r.request);
             return false;
         }},
        {"base answer", [](ZVArticleRoute& r) -> Decision { return r.base.value_or(true); }},
    };
    return table;
}

bool ZVArticleViewController::shouldStartLoad(platform::WebView& webView, const platform::UrlRequest& request,
                                              platform::NavigationType navigationType) {
    std::shared_ptr<platform::ViewController> keepAlive = shared_from_this();
    ZVArticleRoute route{*this, webView, request, navigationType, request.url.absoluteString(), std::nullopt,
                         ZVBridgeCommandUrl::sentBy(webView, request)};
    for (const ZVArticleRow& row : ZVArticleRouter::rows())
        if (const ZVArticleDecision decision = row.decide(route)) return *decision;
    return true;
}

// ---- the page-finished report and its redirect ----------------------------------------------------

void ZVArticleRouter::finished(ZVArticleRoute& r) {
    ZVArticleViewController& s = r.screen;
    s.view().setUserInteractionEnabled(true);
    if (!s.isAppsURLFinishCalled) redirect(r);
    s.isAppsURLFinishCalled = true;
    s.webviewFinishLoadThroughCallback(&r.webView);
}

void ZVArticleRouter::redirect(ZVArticleRoute& r) {
    ZVArticleViewController& s = r.screen;
    auto& app = ZVUtilities::getAppDelegate();
    if (!app.isReachable() || !app.viewTapped() || !articleBridgeContains(r.url, "redirect")) return;
    if (!s.mCurrentArticleView || s.mCurrentArticleView->pageWebView() != &r.webView) return;
    s.initStartUpTime();
    const auto value = unEscapedValueForKey(r.request, "redirect");
    app.setRedirectController(nullptr);
    app.setViewTapped(false);
    if (!value) {
        ZVLog("[BRIDGE] redirect without a readable target; nothing parked");
        return;
    }
    const std::string target = articleBridgeReplaceAll(*value, "#", "%23");
    const platform::Url url(target);
    if (!isAcceptableTarget(url)) {
        ZVLog("[BRIDGE] redirect to a target that is neither a web page nor a bridge command dropped");
        return;
    }
    const auto R = platform::UrlRequest::withString(target);
    if (isArticleCommand(r.webView, R, "http://appsurl/imageviewer")) {
        park(s, "photo gallery", [&s, &R] { s.loadPhotoGallery(R); });
    } else if (isArticleCommand(r.webView, R, "http://appsurl/videoviewer")) {
        const auto link = unEscapedValueForKey(R, kVideoLink);
        if (!link) return;
        const std::string video = trimmed(*link);
        if (!isAcceptableTarget(platform::Url(video))) {
            ZVLog("[BRIDGE] redirect to a video that is not a web address dropped");
            return;
        }
        park(s, "video player", [&s, &video] {
            const auto request = platform::UrlRequest::withString(video);
            if (articleBridgeContains(video, "youtube")) s.loadVideoInYoutubePlayer(request);
            else s.loadVideoInMoviePlayer(request);
        });
    } else if (isArticleCommand(r.webView, R, "http://appsurl/document/download")) {
        // The page whose link it was hears the download's answers.
        park(s, "document", [&R, &r] { ZLDocumentRequestHandler::sharedHandler().handleDownloadRequest(ZLPageRequest(R, &r.webView)); });
    } else if (isArticleCommand(r.webView, R, "http://appsurl/pdf")) {
        park(s, "PDF", [&s, &R, &r] {
            if (!s.documentManager) s.documentManager = std::make_shared<ZLDocumentManager>();
            s.documentManager->processPDFRequest(ZLPageRequest(R, &r.webView));
        });
    } else if (!platform::WebView::isBridgeUrl(url) && !platform::WebView::isOwnPage(url)) {
        ZVLog("--->> external link found : %s", platform::WebView::commandWordOf(url).c_str());
        park(s, "in-app browser", [&s, &R] { s.loadInAppBrowserWithRequest(R); });
    }
}

bool ZVArticleRouter::park(ZVArticleViewController& s, const char* what, const std::function<void()>& open) {
    auto& app = ZVUtilities::getAppDelegate();
    s.canPushRedirectController = true;
    app.setIsAppsUrlFinishRedirect(true);
    open();
    const bool documentWaits = platform::UserDefaults::standardUserDefaults().boolForKey("openPDF");
    if (app.redirectController() || documentWaits) {
        if (auto parked = app.redirectController(); parked && parked->isViewLoaded() && s.mCurrentArticleView)
            parked->view().setFrame(s.view().frame());
        return true;
    }
    // Nothing came to park: the page completes as if no redirect had been asked.
    s.canPushRedirectController = false;
    app.setIsAppsUrlFinishRedirect(false);
    ZVLog("[BRIDGE] redirect to the %s parks nothing", what);
    return false;
}

// ---- media ------------------------------------------------------------------------------------------

bool ZVArticleViewController::isVideoNeedsToPlay(const std::optional<std::string>& mediaLength) {
    if (!mediaLength || mediaLength->empty()) return true;
    if (platform::intValue(Json(*mediaLength)) < kLargeMediaBytes) return true;
    // 1: the carrier's data network, a metered connection.
    if (platform::Reachability::sharedReachability().currentReachabilityStatus() != platform::ReachableViaCarrierDataNetwork) return true;
    platform::AlertView::create(ZVLocalizedString("VideoAlertTitle"), ZVLocalizedString("VideoAlerMsg"), nullptr, "Ok")->show();
    return false;
}

// ---- showing what a redirect parked ---------------------------------------------------------------

void ZVArticleViewController::pushRedirectController() {
    auto& app = ZVUtilities::getAppDelegate();
    auto& defaults = platform::UserDefaults::standardUserDefaults();
    auto nav = appNavigationController();
    auto removeCover = [&] {
        if (!nav) return;
        if (platform::View* cover = nav->view().viewWithTag(kRedirectCoverTag)) cover->removeFromSuperview();
        if (platform::Window* window = nav->view().window()) window->setUserInteractionEnabled(true);
    };
    if (defaults.boolForKey("openPDF")) {
        app.setRedirectController(nullptr);
        const std::string path = defaults.stringForKey("PDFFilePath").value_or("");
        ZVLog("filePAth =%s", path.c_str());
        if (!documentManager) documentManager = std::make_shared<ZLDocumentManager>();
        // Only a file of the document folder is shown.
        const std::string folder = ZLDocumentManager::documentFolderPath() + "/";
        const bool inside = path.rfind(folder, 0) == 0 && platform::safeJoin(folder, path.substr(folder.size())).has_value();
        if (inside) {
            if (!documentManager->docInfo) documentManager->docInfo = std::make_shared<ZLDocument>();
            documentManager->openDocInPreviewer(path);
        } else {
            ZVLog("[BRIDGE] a document outside the document folder is not shown");
        }
        defaults.removeObjectForKey("PDFFilePath");
        defaults.removeObjectForKey("openPDF");
        defaults.synchronize();
        removeCover();
    } else if (auto parked = app.redirectController()) {
        const std::string kind = parked->className();
        if (nav && (kind == "ZVVideoPlayer" || kind == "MoviePlayerViewController" || kind == "YouTubeTestController")) {
            removeCover();
            nav->presentViewController(parked, false);
        } else if (nav) {
            nav->pushViewController(parked, false);
        }
    }
    app.setIsAppsUrlFinishRedirect(false);
    app.setRedirectController(nullptr);
    std::weak_ptr<platform::ViewController> weakSelf = weak_from_this();
    platform::MainLoop::main().postAfter(0.5, [weakSelf] {
        auto self = std::dynamic_pointer_cast<ZVArticleViewController>(weakSelf.lock());
        auto navigation = self ? ZVViewController::appNavigationController() : nullptr;
        if (!navigation) return;
        if (platform::View* overlay = navigation->view().viewWithTag(kLoadingOverlayTag)) overlay->removeFromSuperview();
    });
}

void ZVArticleViewController::videoLoaded() {
    isVideoRedirect = false;
    isRedirectPushed = true;
    pushRedirectController();
}

void ZVArticleViewController::addLoadingOverLay() {
    auto nav = appNavigationController();
    if (!nav || nav->view().viewWithTag(kLoadingOverlayTag)) return;
    auto overlay = std::make_shared<platform::View>(ZVUtilities::getMainViewFrame());
    overlay->setTag(kLoadingOverlayTag);
    overlay->setBackgroundColor(platform::Color::whiteColor());
    overlay->setAutoresizingMask(platform::ViewAutoresizingFlexibleWidth | platform::ViewAutoresizingFlexibleHeight |
                                 platform::ViewAutoresizingFlexibleLeftMargin | platform::ViewAutoresizingFlexibleRightMargin |
                                 platform::ViewAutoresizingFlexibleTopMargin | platform::ViewAutoresizingFlexibleBottomMargin);
    auto wheel = std::make_shared<platform::ActivityIndicatorView>(platform::ActivityIndicatorViewStyle::Gray);
    wheel->setCenter(platform::Point{overlay->bounds().size.width / 2, overlay->bounds().size.height / 2});
    wheel->startAnimating();
    overlay->addSubview(wheel);
    nav->view().addSubview(overlay);
}

// ---- articles of other lists ----------------------------------------------------------------------

void ZVArticleViewController::loadArticlePageForRequest(const std::optional<platform::UrlRequest>& request) {
    if (request && !isArticleLink(*request) && !isVideoURLForRequest(request)) return;
    if (request && isVideoURLForRequest(request)) {
        loadVideoInMoviePlayer(*request);
        return;
    }
    if (request && (valueForKey(*request, "index") || valueForKey(*request, "includeSubCats") == "true")) {
        loadArticlePageWithIndexOrSubCats(*request);
        return;
    }
    // The base's opening: the list of the request's own category (the page's list where the screen
    // has one), off screen, pushed when its page has finished.
    if (request) loadArticlePageForRequestHavingArticleAndArticlesId(*request);
}

void ZVArticleViewController::webpageDidFinishLoadWithController(ZVViewController* screen) {
    if (!screen) return;
    endOpeningWatch();
    stillLoading = false;
    ZVScreensShellSeam::removeActivityView(view());
    if (articleController) navigateTo(articleController, appNavigationController().get());
    // A list or a book that a link of the article opened is pushed the same way.
    if (articlesController && articlesController.get() == screen) navigateTo(articlesController, appNavigationController().get());
    view().setUserInteractionEnabled(true);
    articleController.reset();
    if (articlesController.get() == screen) articlesController.reset();
}

void ZVArticleViewController::loadingFailedWithController(ZVViewController* screen) {
    ZVGestureViewController::loadingFailedWithController(screen);
}
