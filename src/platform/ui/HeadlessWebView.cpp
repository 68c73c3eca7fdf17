/*
 * Stands in for a browser engine: scripts get prepared answers, and loads run as a small state
 * machine on the main loop. navigate asks for the policy decision, commits the page, updates the
 * history and leaves one pending load. settle then takes two turns over it, the first reporting
 * the start and the second the finish or failure. finishPendingLoad and failPendingLoad push the
 * same pending load on by hand, and the load's id makes tasks left in the queue harmless to a
 * newer load.
 */
#include "platform/ui/HeadlessWebView.h"

#include "platform/Log.h"
#include "platform/MainLoop.h"

namespace platform {

namespace {

Error cancelledError() {
    return Error(kURLErrorDomain, URLErrorCancelled, Json{{"NSLocalizedDescription", "cancelled"}});
}

// Runs `task` on a later turn unless the view has gone by then.
void later(WebView& view, std::function<void()> task) {
    auto weak = view.weak_from_this();
    // Tells a view that has gone from one no shared_ptr ever owned, whose weak pointer is expired
    // from the start. Tasks of the latter run unchecked, so its owner must keep it until they have
    // run.
    const bool shared = !weak.expired();
    MainLoop::main().post([weak, shared, task = std::move(task)] {
        auto keep = weak.lock();
        if (shared && !keep) return;
        task();
    });
}

}  // namespace

HeadlessWebView::HeadlessWebView(const Rect& frame) : WebView(frame) { setRecordsHistory(true); }

HeadlessWebView::~HeadlessWebView() = default;

// ---- script answers ------------------------------------------------------------------------------

void HeadlessWebView::setScriptAnswer(const std::string& script, std::string answer) {
    // Setting the same script again replaces its answer in place, whereas patterns are appended
    // and the earliest match wins.
    for (auto& [text, value] : exactAnswers_) {
        if (text == script) {
            value = std::move(answer);
            return;
        }
    }
    exactAnswers_.emplace_back(script, std::move(answer));
}

bool HeadlessWebView::setScriptAnswerForPattern(const std::string& pattern, std::string answer) {
    Error error;
    auto regex = Regex::create(pattern, Regex::None, &error);
    if (!regex) {
        ZVLog("[WEBVIEW] script pattern not added: %s", error.localizedDescription().c_str());
        return false;
    }
    patternAnswers_.emplace_back(std::move(*regex), std::move(answer));
    return true;
}

void HeadlessWebView::setScriptHandler(std::function<std::optional<std::string>(const std::string&)> handler) {
    handler_ = std::move(handler);
}

void HeadlessWebView::clearScriptAnswers() {
    exactAnswers_.clear();
    patternAnswers_.clear();
    handler_ = nullptr;
}

std::string HeadlessWebView::answerForScript(const std::string& script) const {
    // Exact texts come first, then patterns in the order added, then the handler. A handler that
    // answers nullopt falls through to the empty string.
    for (const auto& [text, answer] : exactAnswers_) {
        if (text == script) return answer;
    }
    for (const auto& [regex, answer] : patternAnswers_) {
        if (regex.firstMatch(script)) return answer;
    }
    if (handler_) {
        if (auto answer = handler_(script)) return *answer;
    }
    return "";
}

std::string HeadlessWebView::evaluateJavaScriptImpl(const std::string& script) { return answerForScript(script); }

void HeadlessWebView::evaluateJavaScriptAsyncImpl(
    const std::string& script, std::function<void(const std::string&, const std::optional<Error>&)> completion) {
    // The answer is fixed at the time of the call, so later changes to the answers do not affect
    // it. It is looked up even without a completion, so the handler still sees the script.
    std::string answer = answerForScript(script);
    if (!completion) return;
    later(*this, [completion = std::move(completion), answer = std::move(answer)] { completion(answer, std::nullopt); });
}

// ---- loads ---------------------------------------------------------------------------------------

bool HeadlessWebView::navigate(const UrlRequest& request, NavigationType type, bool addToHistory) {
    // A refusal leaves the history and any load already pending as they were.
    if (!decidePolicy(request, type, true)) return false;
    // Nothing to fetch here: the page the main frame is let to show is committed at once.
    reportCommitted(this->request().url, decidedProgramContent());
    if (pending_) {
        // The page that was loading is given up for the new one.
        pending_.reset();
        if (delegate()) delegate()->didFailLoad(*this, cancelledError());
    }
    if (addToHistory) {
        // A new page drops the entries ahead of the current one: with A, B, C and index 1, loading
        // D gives A, B, D and index 2. The check matters because resizing an empty list would add
        // a blank entry.
        if (!backList_.empty()) backList_.resize(backIndex_ + 1);
        backList_.push_back(request);
        backIndex_ = backList_.size() - 1;
    }
    startPending();
    return true;
}

void HeadlessWebView::startPending() {
    const unsigned id = ++nextLoadId_;
    pending_ = Pending{id, false};
    // With autoFinish_ off nothing is queued, and the load waits for finishPendingLoad or
    // failPendingLoad.
    if (autoFinish_) later(*this, [this, id] { settle(id); });
}

void HeadlessWebView::settle(unsigned id) {
    // A load that was stopped, replaced or finished by hand can leave a task in the queue; its id
    // no longer matches and it ends here.
    if (!pending_ || pending_->id != id) return;
    if (!pending_->started) {
        // Set before the report, so a delegate that finishes the load from the callback goes on to
        // the second stage instead of starting it twice.
        pending_->started = true;
        reportDidStartLoad();
        if (!stallsAfterStart_) later(*this, [this, id] { settle(id); });
        return;
    }
    // Cleared before reporting, so a load begun from the callback is neither wiped nor taken as
    // replacing this one.
    pending_.reset();
    if (nextFailure_) {
        // Copied and cleared first, so the failure applies to this load only and not to one
        // started by the callback.
        const Error error = *nextFailure_;
        nextFailure_.reset();
        reportDidFailLoad(error);
    } else {
        reportDidFinishLoad();
    }
}

bool HeadlessWebView::finishPendingLoad() {
    if (!pending_) return false;
    const unsigned id = pending_->id;
    if (!pending_->started) settle(id);
    // Uses the saved id: if the start callback stopped or replaced the load, this does nothing.
    settle(id);
    return true;
}

bool HeadlessWebView::failPendingLoad(const Error& error) {
    if (!pending_) return false;
    // A load that fails before starting still reports its start first, so the two reports come in
    // the usual order.
    if (!pending_->started) {
        pending_->started = true;
        reportDidStartLoad();
    }
    pending_.reset();
    reportDidFailLoad(error);
    return true;
}

void HeadlessWebView::loadRequestImpl(const UrlRequest& request) { navigate(request, NavigationType::Other, true); }

void HeadlessWebView::loadHTMLStringImpl(const std::string&, const Url& baseURL) {
    // The markup plays no part in the load; only the base address does, with about:blank in place
    // of an empty one.
    navigate(UrlRequest(baseURL.absoluteString().empty() ? Url("about:blank") : baseURL), NavigationType::Other, true);
}

void HeadlessWebView::reloadImpl() { navigate(request(), NavigationType::Reload, false); }

void HeadlessWebView::stopLoadingImpl() { pending_.reset(); }

void HeadlessWebView::goBackImpl() {
    if (backIndex_ == 0) return;
    // The index moves only when the policy lets the page load, and without a new history entry the
    // pages ahead stay reachable.
    if (navigate(backList_[backIndex_ - 1], NavigationType::BackForward, false)) --backIndex_;
}

void HeadlessWebView::goForwardImpl() {
    // Adding 1 to the index instead of subtracting from the size keeps an empty list from wrapping
    // round.
    if (backIndex_ + 1 >= backList_.size()) return;
    if (navigate(backList_[backIndex_ + 1], NavigationType::BackForward, false)) ++backIndex_;
}

// ---- the page's own loads ------------------------------------------------------------------------

bool HeadlessWebView::simulatePageLoad(const UrlRequest& request, NavigationType type, bool mainFrame) {
    if (mainFrame) return navigate(request, type, true);
    // A subframe load is only put to the policy: it creates no pending load and no history entry.
    return decidePolicy(request, type, false);
}

bool HeadlessWebView::simulatePageLoad(const std::string& url, NavigationType type, bool mainFrame) {
    return simulatePageLoad(UrlRequest(Url(url)), type, mainFrame);
}

}  // namespace platform
