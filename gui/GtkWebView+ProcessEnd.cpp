// The page after its engine's web process ended: loaded again, or, in a crash loop, its words.

#include "GtkWebView.h"

#include <string_view>

#include "platform/HtmlReferences.h"
#include "platform/Log.h"
#include "platform/MainLoop.h"

namespace gui {

namespace {

// The address the ended page's words are shown at (no page of ours: the own-page rule refuses it,
// so the words reach no command), and the one their control moves to.
constexpr const char* kEndedPageAddress = "about:blank#zelvo-page-ended";
constexpr std::string_view kLoadAgainAddress = "zelvo-load-again:";

}  // namespace

void GtkWebView::onProcessEnded(WebKitWebProcessTerminationReason reason) {
    processEnded_ = true;
    drawn_ = pictureShown_ = false;
    // A process that crashed or outgrew its memory took the page with it: the page is loaded again
    // in a new one (the window shows its loading state meanwhile). One the program ended on
    // purpose stays ended; so does a page whose process ends again and again: it says so instead,
    // or, too small to say so, is loaded again after a pause (CrashLoopBound.h).
    const bool crashed = reason != WEBKIT_WEB_PROCESS_TERMINATED_BY_API;
    const bool showsPage = content_ || committedUri_;
    if (!crashed || !showsPage) {
        ZVLog("[WEBVIEW] the page's web process ended (%s): nothing is drawn until a page is loaded again",
              crashed ? "crashed" : "stopped");
        return;
    }
    const char* how = reason == WEBKIT_WEB_PROCESS_CRASHED ? "crashed" : "ran out of memory";
    const bool wordsShown = endedPage_ != EndedPage::None;
    if (!wordsShown && crashes_.mayReload(crashClock_ ? crashClock_() : g_get_monotonic_time())) {
        ZVLog("[WEBVIEW] the page's web process %s: the page is loaded again", how);
        reloadAfterEnd(0);
        return;
    }
    if (!hasRoomForEndedPage()) {
        // A strip (a toolbar's) cannot hold the words and their control: it comes back on its own,
        // after a pause that grows while the ends go on.
        const int pause = crashes_.pauseSeconds();
        ZVLog("[WEBVIEW] the page's web process %s %d times within %d s: the page has no room to say so; it is "
              "loaded again in %d s",
              how, crashes_.recentEnds(), CrashLoopBound::kWindowSeconds, pause);
        reloadAfterEnd(pause);
        return;
    }
    ZVLog("[WEBVIEW] the page's web process %s %d times within %d s: it is not loaded again; the page says so", how,
          crashes_.recentEnds(), CrashLoopBound::kWindowSeconds);
    crashReload_ = SourceHandle::timeout(0, [this] {
        showEndedPage();
        return false;
    });
}

void GtkWebView::reloadAfterEnd(int seconds) {
    // The view owns the timer: going, it takes the reload with it.
    crashReload_ = SourceHandle::timeout(seconds, [this] {
        auto keep = weak_from_this().lock();  // a delegate may drop the view while it loads
        reloadEndedPage();
        return false;
    });
}

void GtkWebView::reloadEndedPage() {
    // Until the page is in again, what is sent to it would reach a page that has not set itself up.
    endedPageLoading_ = true;
    reload();
}

bool GtkWebView::hasRoomForEndedPage() const {
    const platform::Size size = bounds().size;
    return size.width >= kEndedPageLeastWidth && size.height >= kEndedPageLeastHeight;
}

bool GtkWebView::pageHasEnded() const { return processEnded_ || endedPageLoading_ || endedPage_ != EndedPage::None; }

void GtkWebView::showEndedPage() {
    const EndedPageWords words = endedPageWords(crashes_.recentEnds(), CrashLoopBound::kWindowSeconds);
    const std::string html =
        "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><meta name=\"viewport\" content=\"width=device-width\">"
        "<title>" + platform::escapedHtml(words.title) + "</title><style>"
        "body{margin:0;min-height:100vh;display:flex;align-items:center;justify-content:center;background:#e9ecef;"
        "color:#222;font:16px sans-serif;text-align:center}main{max-width:32em;padding:24px}h1{font-size:20px}"
        ".detail{color:#666;font-size:13px}a{display:inline-block;margin-top:12px;padding:10px 18px;border-radius:6px;"
        "background:#1a73e8;color:#fff;text-decoration:none}</style></head><body><main><h1 id=\"title\">" +
        platform::escapedHtml(words.title) + "</h1><p id=\"message\">" + platform::escapedHtml(words.message) +
        "</p><p class=\"detail\">" + platform::escapedHtml(words.detail) + "</p><a id=\"load-again\" href=\"" +
        std::string(kLoadAgainAddress) + "page\">" + platform::escapedHtml(words.loadAgain) + "</a></main></body></html>";
    endedPage_ = EndedPage::Loading;
    programLoad_.reset();
    processEnded_ = false;  // a new process takes the words: the page is coming until they are drawn
    // The view's own top-level load (the engine may not ask about text it is handed this way).
    topLoadApproved_ = true;
    webkit_web_view_load_alternate_html(webView_.get(), html.c_str(), kEndedPageAddress, nullptr);
}

bool GtkWebView::takesEndedPageNavigation(WebKitPolicyDecision* decision, const std::string& uri, bool newWindow) {
    if (endedPage_ == EndedPage::Loading && !newWindow && uri == kEndedPageAddress) {
        // The words themselves: the view's own load, which the delegate never hears of.
        topLoadApproved_ = true;
        webkit_policy_decision_use(decision);
        return true;
    }
    if (endedPage_ == EndedPage::Shown && uri.starts_with(kLoadAgainAddress)) {
        webkit_policy_decision_ignore(decision);
        ZVLog("[WEBVIEW] the ended page is loaded again, as asked");
        // Once the engine has left its signal.
        crashReload_ = SourceHandle::timeout(0, [this] {
            auto keep = weak_from_this().lock();
            crashes_.forget();
            reloadEndedPage();
            return false;
        });
        return true;
    }
    return false;
}

void GtkWebView::pageLoadedAfresh() {
    // The program's own new page: its process's ends are its own, and no reload of the last one
    // is due.
    crashes_.forget();
    crashReload_.cancel();
    endedPage_ = EndedPage::None;
    endedPageLoading_ = false;
}

}  // namespace gui
