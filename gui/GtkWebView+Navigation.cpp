// The page view's navigations: the engine's questions and whose each is, the top-load rule, the
// page's route and the bridge loads held during a script call.

#include "GtkWebView.h"
#include "GtkWebView+Parts.h"

#include <libsoup/soup.h>

#include <algorithm>
#include <cctype>
#include <iterator>
#include <utility>

#include "platform/LenientUrl.h"
#include "platform/Log.h"
#include "platform/MainLoop.h"

namespace gui {

using platform::Error;
using platform::NavigationType;
using platform::Url;
using platform::UrlRequest;

namespace {

const char* requestUri(WebKitNavigationAction* action) {
    WebKitURIRequest* request = webkit_navigation_action_get_request(action);
    const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
    return uri ? uri : "";
}

// Longer command URLs from the route are refused (a page has no reason to send them).
constexpr size_t kMaxRouteUrlLength = platform::WebView::kMaxCommandLength;

std::string stringProperty(JSCValue* object, const char* name) {
    auto value = GObjectPtr<JSCValue>::adopt(jsc_value_object_get_property(object, name));
    return value && jsc_value_is_string(value.get()) ? takeText(jsc_value_to_string(value.get())) : std::string();
}

// Whether a Content-Disposition header asks for the body to be saved as a file.
bool isAttachment(std::string_view disposition) {
    while (!disposition.empty() && (disposition.front() == ' ' || disposition.front() == '\t')) disposition.remove_prefix(1);
    return disposition.size() >= 10 && g_ascii_strncasecmp(disposition.data(), "attachment", 10) == 0;
}

// Addresses that name no document to show (mail, telephone, the program's own words such as
// "ios-log:" and "back://close"). The engine tells a page nothing of its moves to them, so the
// route never sees them: the engine's question is all there is.
bool namesNoDocument(const Url& url) {
    static const char* const kDocumentSchemes[] = {"http", "https", "file", "about", "data", "blob", "javascript"};
    const auto scheme = url.scheme();
    if (!scheme) return false;
    std::string s = *scheme;
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return std::none_of(std::begin(kDocumentSchemes), std::end(kDocumentSchemes), [&](const char* d) { return s == d; });
}

}  // namespace

// ---- what the engine reports -------------------------------------------------------------------

gboolean GtkWebView::onDecidePolicy(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type) {
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return onDecideResponse(WEBKIT_RESPONSE_POLICY_DECISION(decision));
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    std::string uri = requestUri(action);
    NavigationType navigationType = navigationTypeFor(webkit_navigation_action_get_navigation_type(action));
    const bool newWindow = type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION;
    const bool userGesture = webkit_navigation_action_is_user_gesture(action);

    if (takesEndedPageNavigation(decision, uri, newWindow)) return TRUE;
    // A load we already put to the delegate (a new window opened in place, a held load it allowed).
    if (preApprovedUri_ && *preApprovedUri_ == uri && !newWindow) {
        preApprovedUri_.reset();
        topLoadApproved_ = true;
        webkit_policy_decision_use(decision);
        return TRUE;
    }

    UrlRequest request(platform::urlReadLeniently(uri));
    std::optional<ProgramLoad> programLoad;
    if (!newWindow && isProgramLoad(uri, navigationType)) {
        // The program's own load: the delegate sees the request as the program made it.
        programLoad = std::exchange(programLoad_, std::nullopt);
        request = programLoad->request;
        if (programLoad->isReload) navigationType = NavigationType::Reload;
    }
    using Whose = FrameClaims::Whose;
    switch (programLoad ? Whose::Page : claims_.whose(uri, newWindow, userGesture)) {
        case Whose::Page: break;
        case Whose::FrameLeavingThePage: {
            // A frame's link or form aimed at the whole page or a new window: stopped before it goes
            // out. One a person clicked opens outside the page, never through the page's commands.
            const bool clicked = claims_.takeFrameClaim(uri).value_or(false) ||
                                 (newWindow && userGesture && claims_.lastClick() == FrameClaims::Click::Frame);
            ZVLog("[WEBVIEW] a frame's %s refused: %s%s", newWindow ? "new window" : "load of the whole page",
                  commandWordOf(request.url).c_str(), clicked && !isBridgeUrl(request.url) ? " (clicked: opened outside the page)" : "");
            webkit_policy_decision_ignore(decision);
            if (clicked) offerFrameLink(request);
            return TRUE;
        }
        case Whose::NotThePages:
            if (newWindow) {
                ZVLog("[WEBVIEW] a new window neither the page nor a click asked for refused: %s", commandWordOf(request.url).c_str());
                webkit_policy_decision_ignore(decision);
                return TRUE;
            }
            if (isBridgeUrl(request.url)) {
                ZVLog("[WEBVIEW] bridge load refused: not sent by the page's main frame: %s", commandWordOf(request.url).c_str());
                webkit_policy_decision_ignore(decision);
                return TRUE;
            }
            if (namesNoDocument(request.url)) {
                // A script's move to a mail address or a log line: whose it is shows when the top
                // frame starts loading it (see stopsUnstartedTopLoad); a frame's stays the frame's
                // and shows nothing.
                claims_.unclaimedAddress(uri, userGesture);
                webkit_policy_decision_use(decision);
                return TRUE;
            }
            // A frame's own navigation: its business, recorded, never the page's.
            if (decidePolicy(request, navigationType, false)) webkit_policy_decision_use(decision);
            else webkit_policy_decision_ignore(decision);
            return TRUE;
    }

    if (isBridgeUrl(request.url) && !programLoad) {
        if (newWindow) {
            ZVLog("[WEBVIEW] bridge load refused: opened as a new window, not through the page's script: %s",
                  commandWordOf(request.url).c_str());
            webkit_policy_decision_ignore(decision);
            return TRUE;
        }
        if (!acceptsCommand(request.url)) {
            ZVLog("[WEBVIEW] bridge load refused from a page the program did not open: %s", commandWordOf(request.url).c_str());
            webkit_policy_decision_ignore(decision);
            return TRUE;
        }
        if (isWaitingForScript()) {
            // Inside a synchronous script call: refuse now, put it to the delegate once the answer is in.
            webkit_policy_decision_ignore(decision);
            heldLoads_.push_back({std::move(request), navigationType, true, {}});
            return TRUE;
        }
    }

    if (!decidePolicy(request, navigationType, true)) {
        if (programLoad) pageAsked_ = false;  // the program's page does not come
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    // The page now shows what the program gave, or has left it.
    content_ = programLoad ? std::move(programLoad->content) : std::nullopt;
    if (newWindow) {
        // The platform's web view has no other windows: the page opens in place.
        webkit_policy_decision_ignore(decision);
        preApprovedUri_ = uri;
        webkit_web_view_load_request(webView_.get(), webkit_navigation_action_get_request(action));
        return TRUE;
    }
    topLoadApproved_ = true;
    webkit_policy_decision_use(decision);
    return TRUE;
}

void GtkWebView::offerFrameLink(const UrlRequest& request) {
    if (isBridgeUrl(request.url) || namesBridge(request.url.absoluteString())) return;
    // Asked once the engine has left its signal.
    auto weak = weak_from_this();
    platform::MainLoop::main().post([weak, request] {
        auto self = std::dynamic_pointer_cast<GtkWebView>(weak.lock());
        if (self && self->delegate()) self->delegate()->didClickFrameLink(*self, request);
    });
}

gboolean GtkWebView::onDecideResponse(WebKitResponsePolicyDecision* decision) {
    // A response the engine would save as a file (an attachment, a type it cannot show) is a
    // download nobody asked for through the bridge: refused. The engine decides the rest.
    WebKitURIResponse* response = webkit_response_policy_decision_get_response(decision);
    SoupMessageHeaders* headers = response ? webkit_uri_response_get_http_headers(response) : nullptr;
    const char* disposition = headers ? soup_message_headers_get_one(headers, "Content-Disposition") : nullptr;
    const bool attachment = disposition && isAttachment(disposition);
    if (!attachment && webkit_response_policy_decision_is_mime_type_supported(decision)) return FALSE;
    const char* uri = response ? webkit_uri_response_get_uri(response) : nullptr;
    ZVLog("[WEBVIEW] download refused: not asked for through the bridge (%s of the %s): %s",
          attachment ? "an attachment" : "a type no page shows",
          webkit_response_policy_decision_is_main_frame_main_resource(decision) ? "page" : "page's frames",
          commandWordOf(Url(uri ? uri : "")).c_str());
    webkit_policy_decision_ignore(WEBKIT_POLICY_DECISION(decision));
    return TRUE;
}

bool GtkWebView::isProgramLoad(const std::string& uri, NavigationType navigationType) const {
    if (!programLoad_) return false;
    if (navigationType == NavigationType::Reload && programLoad_->isReload) return true;
    if (programLoad_->content && sameEngineUrl(uri, contentUrlText(programLoad_->content->baseURL))) return true;
    return sameEngineUrl(uri, programLoad_->request.url.absoluteString());
}

void GtkWebView::onLoadChanged(WebKitLoadEvent event) {
    switch (event) {
        case WEBKIT_LOAD_STARTED:
            if (stopsUnstartedTopLoad()) break;
            loadInProgress_ = true;
            processEnded_ = false;
            programLoad_.reset();
            currentLoadFailed_ = false;
            ignoreNextCancellation_ = false;
            wordsLoad_ = endedPage_ == EndedPage::Loading;
            if (!wordsLoad_) reportDidStartLoad();
            break;
        case WEBKIT_LOAD_COMMITTED: {
            std::string uri = takeText(g_strdup(webkit_web_view_get_uri(webView_.get())));
            // HTML the program handed over is ours whatever its base URL; the base class knows
            // which page that was.
            const bool programContent = content_ && sameEngineUrl(uri, contentUrlText(content_->baseURL));
            committedUri_ = uri;
            // Whose the page is: decided here, by the address the engine committed, as for every view.
            reportCommitted(platform::urlReadLeniently(uri), programContent);
            endedPage_ = wordsLoad_ ? EndedPage::Shown : EndedPage::None;
            if (!wordsLoad_) toldScriptsNotRun_ = false;
            scriptRoute_ = false;  // until the new page's script reports in
            typingEnded(widget());  // the new page's focus is on no field yet
            drawn_ = pictureShown_ = false;
            ++drawWatch_;
            break;
        }
        case WEBKIT_LOAD_FINISHED:
            loadInProgress_ = false;
            pageAsked_ = false;
            if (!wordsLoad_) endedPageLoading_ = false;  // in, or failed: the delegate hears which
            if (!currentLoadFailed_ && !std::exchange(wordsLoad_, false)) {
                reportDidFinishLoad();
                if (scalesPageToFit()) fitPageToWidth();
            }
            watchForDrawing();
            currentLoadFailed_ = false;
            break;
        case WEBKIT_LOAD_REDIRECTED: {
            // The engine follows a server's redirect without asking: the delegate is asked about
            // the new address as about any load (sign-in pages watch for the address a redirect
            // lands on), and a refusal stops the load there.
            const std::string uri = takeText(g_strdup(webkit_web_view_get_uri(webView_.get())));
            if (!decidePolicy(UrlRequest::withString(uri), NavigationType::Other, true)) stopLoading();
            break;
        }
    }
}

bool GtkWebView::stopsUnstartedTopLoad() {
    const bool approved = std::exchange(topLoadApproved_, false);
    stoppedTopLoad_ = false;
    if (programLoad_ || approved) return false;
    // A top-level load that neither the program nor the page started: a frame (an ad, an embed)
    // moving the whole page, or the page's script moving it to an address that shows no document
    // (a log line, a mail address), which the engine tells the route nothing of. The page stays.
    // The engine names the load when it reports it stopped (onLoadFailed): that name, not a guess,
    // says what it was.
    stoppedTopLoad_ = true;
    ignoreNextCancellation_ = false;
    webkit_web_view_stop_loading(webView_.get());
    return true;
}

void GtkWebView::onStoppedTopLoad(const std::string& uri) {
    UrlRequest request(platform::urlReadLeniently(uri));
    const bool clickedInFrame = claims_.lastClick() == FrameClaims::Click::Frame;
    // The page's script moving to an address without a document: the page's own (a frame cannot
    // move the whole page without a person's click, and a click in a frame is the frame's).
    if (const auto withClick = claims_.takeUnclaimedAddress(uri); withClick && !(*withClick && clickedInFrame)) {
        auto weak = weak_from_this();
        platform::MainLoop::main().post([weak, request] {
            auto self = std::dynamic_pointer_cast<GtkWebView>(weak.lock());
            if (self) self->putPageNavigation(request, NavigationType::Other, true);
        });
        return;
    }
    ZVLog("[WEBVIEW] a top-level load the page did not start was stopped: %s%s", commandWordOf(request.url).c_str(),
          clickedInFrame && !isBridgeUrl(request.url) ? " (a click in a frame: opened outside the page)" : "");
    if (clickedInFrame && !request.url.absoluteString().empty()) offerFrameLink(request);
}

void GtkWebView::onLoadFailed(const char* failingUri, GError* error) {
    if (std::exchange(stoppedTopLoad_, false)) {
        // The engine closes the stopped load with "finished": nothing the delegate hears of.
        if (!loadInProgress_) currentLoadFailed_ = true;
        onStoppedTopLoad(failingUri ? failingUri : "");
        return;
    }
    if (!loadInProgress_) return;  // the engine fails only loads it has started
    currentLoadFailed_ = true;
    if (wordsLoad_) {
        ZVLog("[WEBVIEW] the ended page's words did not show: %s", error && error->message ? error->message : "");
        return;
    }
    Error failure = errorFromGError(error);
    // The engine reports a load the program stopped as cancelled or, when the stop came while a
    // redirect was being followed, as interrupted by a policy change: either is that stop.
    const bool cancelled = failure.domain == platform::kURLErrorDomain && failure.code == platform::URLErrorCancelled;
    const bool interrupted =
        error && error->domain == WEBKIT_POLICY_ERROR && error->code == WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE;
    if ((cancelled || interrupted) && ignoreNextCancellation_) {
        ignoreNextCancellation_ = false;
        return;
    }
    failure.userInfo["NSErrorFailingURLStringKey"] = failingUri ? failingUri : "";
    reportDidFailLoad(failure);
}

// ---- the page's bridge route --------------------------------------------------------------

void GtkWebView::onScriptMessage(JSCValue* message) {
    if (!message || !jsc_value_is_object(message)) return;
    const std::string kind = stringProperty(message, "kind");
    if (kind == "route") {
        scriptRoute_ = true;
        return;
    }
    const std::string url = stringProperty(message, "url");
    // What the scripts of our world saw before the engine asks (see PageScripts.cpp).
    if (kind == "typing") {
        g_object_set_data(G_OBJECT(webView_.get()), kTypingKey, url.empty() ? nullptr : GINT_TO_POINTER(1));
        return;
    }
    if (kind == "click" || kind == "frame-click") {
        claims_.clicked(kind == "click" ? FrameClaims::Click::Page : FrameClaims::Click::Frame);
        return;
    }
    if (kind == "page" || kind == "frame-top" || kind == "frame-window") {
        if (url.empty() || url.size() > kMaxRouteUrlLength) return;
        if (kind == "page") claims_.pageClaims(url);
        else claims_.frameClaims(url, jsc_value_to_boolean(GObjectPtr<JSCValue>::adopt(
                                          jsc_value_object_get_property(message, "trusted")).get()));
        return;
    }
    if (!scriptRoute_) {
        ZVLog("[WEBVIEW] bridge command from the page's script ignored (the page did not report its route)");
        return;
    }
    if (url.size() > kMaxRouteUrlLength) {
        // Not taken, but answered: the page waits for the command's answer.
        ZVLog("[WEBVIEW] bridge command from the page's script refused (too long)");
        if (!showsOwnPage()) return;
        if (isWaitingForScript()) {
            heldLoads_.push_back({UrlRequest(), NavigationType::Other, true, url});
            return;
        }
        auto keep = weak_from_this().lock();
        reportUnreadableCommand(url, true);
        return;
    }
    UrlRequest request(platform::urlReadLeniently(url));
    const bool bridge = isBridgeUrl(request.url);
    if (kind == "frame" && !bridge) return;
    if (bridge && !acceptsCommand(request.url)) {
        ZVLog("[WEBVIEW] bridge load refused from a page the program did not open: %s", commandWordOf(request.url).c_str());
        return;
    }
    NavigationType type = kind == "link"   ? NavigationType::LinkClicked
                          : kind == "form" ? NavigationType::FormSubmitted
                                           : NavigationType::Other;
    if (isWaitingForScript()) {
        heldLoads_.push_back({std::move(request), type, true, {}});
        return;
    }
    auto keep = weak_from_this().lock();  // the delegate may drop the view while we call it
    putPageNavigation(request, type, true);
}

void GtkWebView::putPageNavigation(const UrlRequest& request, NavigationType type, bool mainFrame) {
    if (!decidePolicy(request, type, mainFrame)) return;
    if (mainFrame) {
        // Refused by us (or never started), allowed by the delegate: load it after all. The page
        // then no longer shows what the program handed over.
        content_.reset();
        preApprovedUri_ = request.url.absoluteString();
        auto webRequest = GObjectPtr<WebKitURIRequest>::adopt(webkit_uri_request_new(preApprovedUri_->c_str()));
        webkit_web_view_load_request(webView_.get(), webRequest.get());
    } else {
        ZVLog("[WEBVIEW] a frame's load allowed after a script call cannot be started again: %s",
              platform::WebView::commandWordOf(request.url).c_str());
    }
}

// ---- held bridge loads ---------------------------------------------------------------------

void GtkWebView::scheduleHeldLoads() {
    if (heldLoads_.empty() || heldLoadDelivery_.isActive()) return;
    // At the default priority, not idle: a busy page (or a caller polling it with scripts) must
    // not keep the held loads waiting. The view owns the timer: going, it takes the delivery with it.
    heldLoadDelivery_ = SourceHandle::timeout(0, [this] {
        deliverHeldLoads();
        return false;
    });
}

void GtkWebView::deliverHeldLoads() {
    auto keep = weak_from_this().lock();  // a delegate may drop the view while we call it
    while (!heldLoads_.empty() && !isWaitingForScript()) {
        HeldLoad held = std::move(heldLoads_.front());
        heldLoads_.pop_front();
        if (!held.unreadable.empty()) reportUnreadableCommand(held.unreadable, held.mainFrame);
        else putPageNavigation(held.request, held.type, held.mainFrame);
    }
}

}  // namespace gui
