// The bridge router of the template screens: the checks before the decision table, then the
// table itself (ZVBridgeRouteTable).

#include "appshell/Zelvo_IPadAppDelegate.h"
#include "appshell/ZLSplashViewController.h"
#include "core/ZVLocalizedString.h"
#include "core/ZVUtilities.h"
#include "platform/Log.h"
#include "platform/ui/NavigationController.h"
#include "templates/ZVBridgeAnswer.h"
#include "templates/ZVBridgeRouteTable.h"
#include "templates/ZVScreenServices.h"
#include "templates/ZVViewController.h"

namespace {

platform::ViewController* applicationTopScreen() {
    const auto navigation = ZVUtilities::getAppDelegate().navController();
    return navigation ? navigation->topViewController() : nullptr;
}

// A page that is not our own (a followed outside link, an outside page in a panel) gets no
// command: its bridge loads are refused and logged by command word, anything else loads as a link.
bool decideForOutsidePage(const platform::UrlRequest& request) {
    const std::string& text = request.url.absoluteString();
    if (platform::WebView::isBridgeUrl(request.url) || text.find("appsurl/") != std::string::npos) {
        ZVLog("[BRIDGE] command %s from a page that is not ours refused",
              ZVBridgeRouteTable::commandWordOf(request.url).c_str());
        return false;
    }
    return true;
}

}  // namespace

void ZVViewController::didRefuseUnreadableCommand(platform::WebView& webView, const std::string& text) {
    if (ZVBridgeAnswer::answerUnreadableCommand(webView, text)) return;
    // A link too long to take (a gallery of thousands of photos) that names no callback: the page
    // cannot be told, so the reader is.
    if (text.size() > platform::WebView::kMaxCommandLength)
        ZVUtilities::showAlert(ZVLocalizedString("CommandTooLongMsg"), ZVLocalizedString("CommandTooLongTitle"));
}

bool ZVViewController::refusesRouteToUnbuiltScreen(ZVScreenKind kind, const std::optional<platform::UrlRequest>& request) {
    if (canMakeScreenOfKind(kind)) return false;
    ZVLog("[BRIDGE] command %s refused: the %s screen is not part of this build",
          request ? ZVBridgeRouteTable::commandWordOf(request->url).c_str() : "(none)", screenKindName(kind));
    return true;
}

bool ZVViewController::isTopVCHasWebRequest() {
    platform::ViewController* top = applicationTopScreen();
    if (!top) return false;
    // The sections page is a template screen too.
    return dynamic_cast<ZVViewController*>(top) != nullptr || zvscreens::isSectionMenu(top);
}

bool ZVViewController::shouldLoadNewRequest(const platform::UrlRequest& request) {
    if (!isTopVCHasWebRequest()) return true;
    const auto* top = dynamic_cast<ZVViewController*>(applicationTopScreen());
    if (!top) return true;
    const auto shown = top->webRequest();
    if (!shown || !ZVUtilities::isURL(shown->url.absoluteString(), request.url.absoluteString())) return true;
    if (zvscreens::isSectionMenuOpen()) zvscreens::closeSectionMenuAnimated(true);
    return false;
}

bool ZVViewController::shouldStartLoad(platform::WebView& webView, const platform::UrlRequest& request,
                                       platform::NavigationType navigationType) {
    // A command's handler may take this screen off the stack (an opening that clears it, the
    // page's back command): the screen stays alive until the handler has returned.
    const auto held = weak_from_this().lock();
    // The page asked again for the page that is already on top.
    if (!shouldLoadNewRequest(request)) return false;
    // A screen of another kind is on top: this screen's loads go through unchanged, but its
    // bridge commands wait for no one and are consumed (let through, they would reach the network
    // and the page would be replaced by the error answer).
    if (!isTopVCHasWebRequest()) {
        if (!platform::WebView::isBridgeUrl(request.url)) return true;
        ZVLog("[BRIDGE] command %s consumed: a screen without pages is on top",
              ZVBridgeRouteTable::commandWordOf(request.url).c_str());
        return false;
    }
    if (request.url.absoluteString().empty()) return false;
    // The command word only: some commands carry tokens in their query.
    ZVLog("ZVViewController request url : %s", ZVBridgeRouteTable::commandWordOf(request.url).c_str());
    if (!webView.showsOwnPage()) return decideForOutsidePage(request);
    if (request.mainDocumentUrl && *request.mainDocumentUrl == request.url) {
        if (auto* steps = dynamic_cast<ZLSplashLaunchSteps*>(&ZVUtilities::getAppDelegate())) {
            steps->cutomizeStatusBar(request.url.absoluteString());
        }
    }
    ZVRouteContext context(*this, webView, request, navigationType);
    return ZVBridgeRouteTable::route(context) == ZVRouteAnswer::Load;
}
