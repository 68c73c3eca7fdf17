// What the router's own commands ask of the screen: the prompt's answer, the mail composer's end,
// the overlay of store links, the article list's back, and the page loads by URL kind.

#include "appshell/Zelvo_IPadAppDelegate.h"
#include "core/ZVLocalizedString.h"
#include "core/ZVUtilities.h"
#include "networking/ZVDataSource.h"
#include "platform/DispatchQueue.h"
#include "platform/Log.h"
#include "platform/MainLoop.h"
#include "templates/ZVAlertTags.h"
#include "templates/ZVBridgeAnswer.h"
#include "templates/ZVRouterBridgeHandlers.h"
#include "templates/ZVViewController.h"
#include "networking/ZVFailureWords.h"

#include <algorithm>

// ---- prompt ---------------------------------------------------------------------------------------

void ZVViewController::keepPromptAnswerTarget(const platform::AlertView& alert, platform::WebView& webView,
                                              const std::string& callback) {
    auto shared = std::dynamic_pointer_cast<platform::WebView>(webView.shared_from_this());
    promptAlertTriggeredWebview = shared;
    promptTriggeredCallBack = callback;
    mPromptAnswerTargets.emplace_back(&alert, PromptAnswerTarget{webView.weak_from_this(), callback});
}

void ZVViewController::triggerPromptJS(const platform::AlertView& alert, const std::string& value) {
    const auto found = std::find_if(mPromptAnswerTargets.begin(), mPromptAnswerTargets.end(),
                                    [&](const auto& entry) { return entry.first == &alert; });
    if (found == mPromptAnswerTargets.end()) return;
    const PromptAnswerTarget target = found->second;
    mPromptAnswerTargets.erase(found);
    if (promptTriggeredCallBack == target.callback) {
        promptAlertTriggeredWebview.reset();
        promptTriggeredCallBack.clear();
    }
    if (target.callback.empty()) return;
    auto page = std::dynamic_pointer_cast<platform::WebView>(target.webView.lock());
    if (!page) {
        ZVLog("[BRIDGE] prompt answered after its page went away; no answer sent");
        return;
    }
    ZVBridgeAnswer::send(*page, ZVBridgeAnswer::promptAnswerScript(target.callback, value == "true"));
}

void ZVViewController::clickedButtonAtIndex(platform::AlertView& alert, long buttonIndex) {
    switch (alert.tag()) {
        case zvalert::kTwitterSignInAlertTag:
            if (buttonIndex == 1) showTwitterSignInHeldByNavigation();
            return;
        case zvalert::kTweetAlertTag:
            if (buttonIndex == 1) {
                twitterThis();
                return;
            }
            break;
        case zvalert::kFacebookAlertTag:
            if (buttonIndex == 1) {
                postToFaceBook();
                return;
            }
            break;
        case zvalert::kPromptAlertTag:
            triggerPromptJS(alert, buttonIndex == 1 ? "true" : "false");
            return;
        case zvalert::kMailAlertTag:
            if (buttonIndex == 1) {
                sendEmail();
                return;
            }
            break;
        case zvalert::kReloadPageAlertTag:
            if (buttonIndex == 1) {
                loadWebRequest();
                return;
            }
            break;
        default:
            if (favouritesAlertClicked(alert, buttonIndex)) return;
            if (buttonIndex == 1) return;
            break;
    }
    // The cancel button of an alert with two: the kept answer goes to its page.
    if (alert.numberOfButtons() > 1) runBackUpCallbackAndClear();
}

// ---- mail ------------------------------------------------------------------------------------------

void ZVViewController::mailComposeControllerDidFinish(platform::MailComposer& composer,
                                                      platform::MailComposeResult result,
                                                      const std::optional<platform::Error>& error) {
    mailComposeController(composer, result, error);
}

// ---- store links ------------------------------------------------------------------------------------

void ZVViewController::showOverlayWhileStoreLinkLoads(platform::WebView& webView) {
    auto& delegate = ZVUtilities::getAppDelegate();
    delegate.addOverlayView();
    mStoreLinkWebView = webView.weak_from_this();
    const uint64_t link = ++mStoreLinkCount;
    // The probe waits for the network for seconds: never on the main thread.
    std::weak_ptr<platform::ViewController> weakScreen = weak_from_this();
    platform::DispatchQueue::global().async([weakScreen, link] {
        const bool reachable = ZVDataSource::sharedInstance().isNetworkReachable();
        if (reachable) return;
        platform::runOnMain([weakScreen, link] {
            auto screen = std::dynamic_pointer_cast<ZVViewController>(weakScreen.lock());
            // Only this link's overlay: a later link's load keeps its own.
            if (screen && screen->mStoreLinkCount == link && !screen->mStoreLinkWebView.expired()) {
                screen->mStoreLinkWebView.reset();
                ZVUtilities::getAppDelegate().removeOverlayView();
            }
            ZVFailureWords::showAlert(ZVFailureWords::wordsFor(ZVLocalFailure::ServerUnreachable), nullptr, 0, std::string("OK"));
        });
    });
}

void ZVViewController::storeLinkLoadEnded(platform::WebView& webView) {
    auto kept = mStoreLinkWebView.lock();
    if (!kept || kept.get() != &webView) return;
    mStoreLinkWebView.reset();
    ZVUtilities::getAppDelegate().removeOverlayView();
}

// ---- hand-overs -------------------------------------------------------------------------------------
// Operations of later parts (bringing a page up to date from its offline copy). Until each is
// built, its call is named in the log and the screen's touches stay on.

namespace {

void logPending(const char* operation, const char* issue, const platform::UrlRequest* request) {
    if (request) {
        ZVLog("[BRIDGE] %s %s: pending: %s", operation,
              platform::WebView::commandWordOf(request->url).c_str(), issue);
    } else {
        ZVLog("[BRIDGE] %s: pending: %s", operation, issue);
    }
}

}  // namespace

// A screen load that is not built yet leaves no wheel turning and no page without touches.
void ZVViewController::pending(const char* operation, const char* issue, const platform::UrlRequest* request) {
    logPending(operation, issue, request);
    if (!isViewLoaded()) return;
    view().setUserInteractionEnabled(true);
    ZVUtilities::getAppDelegate().removeActivityView(view());
}

