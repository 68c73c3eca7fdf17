#pragma once
// The web view of headless runs and tests: no engine, but the same policy and callbacks.
//
// Every load is put to decidePolicy first (the delegate is asked); an allowed load starts and
// "finishes" on a later loop turn (didStartLoad, then didFinishLoad), unless the test holds
// loads back or makes them fail. Scripts are answered from a table the test sets: an exact
// script text first, then patterns (ICU regular expressions, found anywhere in the script) in
// the order added, then the handler; "" when nothing matches. The history records every load
// decision and every script in order. A test makes the page navigate, as a link or a page
// script would, with simulatePageLoad.

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/Regex.h"
#include "platform/ui/WebView.h"

namespace platform {

class HeadlessWebView : public WebView {
public:
    explicit HeadlessWebView(const Rect& frame = {});
    ~HeadlessWebView() override;
    std::string className() const override { return "HeadlessWebView"; }

    // ---- script answers --------------------------------------------------------------------
    void setScriptAnswer(const std::string& script, std::string answer);
    // False (and nothing added) when the pattern does not compile.
    bool setScriptAnswerForPattern(const std::string& pattern, std::string answer);
    // Asked after the table; nullopt passes ("" is answered).
    void setScriptHandler(std::function<std::optional<std::string>(const std::string& script)> handler);
    void clearScriptAnswers();
    // The answer a script would get, without running or recording it.
    std::string answerForScript(const std::string& script) const;

    // ---- the page's own loads --------------------------------------------------------------
    // The page loads `url` (a link, a form, a script setting location or a frame's src). Goes
    // through the bridge guard and the delegate; an allowed main-frame load becomes the page
    // (starting and finishing like any load), an allowed frame load is only recorded. Answers
    // whether it was allowed.
    bool simulatePageLoad(const UrlRequest& request, NavigationType type = NavigationType::LinkClicked,
                          bool mainFrame = true);
    bool simulatePageLoad(const std::string& url, NavigationType type = NavigationType::LinkClicked,
                          bool mainFrame = true);

    // ---- load control ----------------------------------------------------------------------
    // When off, allowed loads wait for finishPendingLoad / failPendingLoad (default on).
    void setFinishesLoadsAutomatically(bool on) { autoFinish_ = on; }
    // When on, a load that goes by itself reports its start and then waits for finishPendingLoad /
    // failPendingLoad, as one whose server does not answer (default off).
    void setStallsAfterStart(bool on) { stallsAfterStart_ = on; }
    bool hasPendingLoad() const { return pending_.has_value(); }
    // Starts (when not yet started) and finishes the waiting load; false when none waits.
    bool finishPendingLoad();
    bool failPendingLoad(const Error& error);
    // The next allowed main-frame load fails with `error` instead of finishing.
    void failNextLoad(const Error& error) { nextFailure_ = error; }

protected:
    void loadRequestImpl(const UrlRequest& request) override;
    void loadHTMLStringImpl(const std::string& html, const Url& baseURL) override;
    void reloadImpl() override;
    void stopLoadingImpl() override;
    bool canGoBackImpl() const override { return backIndex_ > 0; }
    bool canGoForwardImpl() const override { return backIndex_ + 1 < backList_.size(); }
    void goBackImpl() override;
    void goForwardImpl() override;
    std::string evaluateJavaScriptImpl(const std::string& script) override;
    void evaluateJavaScriptAsyncImpl(
        const std::string& script,
        std::function<void(const std::string&, const std::optional<Error>&)> completion) override;

private:
    // Asks the policy for a main-frame load and, when allowed, starts it.
    bool navigate(const UrlRequest& request, NavigationType type, bool addToHistory);
    void startPending();
    void settle(unsigned id);

    std::vector<std::pair<std::string, std::string>> exactAnswers_;
    std::vector<std::pair<Regex, std::string>> patternAnswers_;
    std::function<std::optional<std::string>(const std::string&)> handler_;

    struct Pending {
        unsigned id = 0;
        bool started = false;
    };
    std::optional<Pending> pending_;
    unsigned nextLoadId_ = 0;
    bool autoFinish_ = true;
    bool stallsAfterStart_ = false;
    std::optional<Error> nextFailure_;
    std::vector<UrlRequest> backList_;
    size_t backIndex_ = 0;
};

}  // namespace platform
