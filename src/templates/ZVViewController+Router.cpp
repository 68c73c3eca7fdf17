// The bridge router of the template screens: the checks before the decision table, then the
// table itself (ZVBridgeRouteTable).

#include "appshell/Zelvo_IPadAppDelegate.h"
#include "appshell/ZLSplashViewController.h"
#include "core/ZVLocalizedString.h"
#include "core/ZVUtilities.h"
#include "platform/Log.h"
#include "platform/MainLoop.h"
#include "platform/ui/NavigationController.h"
#include "templates/ZVBridgeAnswer.h"
#include "templates/ZVBridgeRouteTable.h"
#include "templates/ZVHeldCommands.h"
#include "templates/ZVLinkRule.h"
#include "templates/ZVScreenServices.h"
#include "templates/ZVViewController.h"
#include "networking/ZVFailureWords.h"

namespace {

platform::ViewController* applicationTopScreen() {
    const auto navigation = ZVUtilities::getAppDelegate().navController();
    return navigation ? navigation->topViewController() : nullptr;
}

}  // namespace

void ZVViewController::didRefuseUnreadableCommand(platform::WebView& webView, const std::string& text) {
    if (ZVBridgeAnswer::answerUnreadableCommand(webView, text)) return;
    // A link too long to take (a gallery of thousands of photos) that names no callback: the page
    // cannot be told, so the reader is.
    if (text.size() > platform::WebView::kMaxCommandLength)
        ZVFailureWords::showAlert(ZVFailureWords::wordsFor(ZVLocalFailure::CommandTooLong), nullptr, 0, std::string("OK"));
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
        if (ZVHeldCommands::waitsForItsScreen(webView, request)) {
            ZVHeldCommands::hold(*this, request);
            ZVLog("[BRIDGE] command %s held: a screen without pages is on top; it runs when this screen is shown again",
                  ZVBridgeRouteTable::commandWordOf(request.url).c_str());
            return false;
        }
        ZVLog("[BRIDGE] command %s consumed: a screen without pages is on top",
              ZVBridgeRouteTable::commandWordOf(request.url).c_str());
        return false;
    }
    if (request.url.absoluteString().empty()) return false;
    // The command word only: some commands carry tokens in their query.
    ZVLog("ZVViewController request url : %s", ZVBridgeRouteTable::commandWordOf(request.url).c_str());
    // Whose page asks is the rule's word on this load, not the screen's.
    if (request.mainDocumentUrl && *request.mainDocumentUrl == request.url && ZVPageLoad::of(webView, request).byOurPage()) {
        if (auto* steps = dynamic_cast<ZLSplashLaunchSteps*>(&ZVUtilities::getAppDelegate())) {
            steps->cutomizeStatusBar(request.url.absoluteString());
        }
    }
    // The one link rule: our page's loads go to the router's rows, an outside page this screen
    // shows (a page it loaded in place) browses, and what leaves the reader is decided by kind.
    return ZVLinkRule::follow(*this, webView, request, navigationType, ZVLinkPlace::Router);
}

// ---- Commands held for a covered screen -------------------------------------------------------------

namespace ZVHeldCommands {

namespace {

struct Held {
    std::weak_ptr<platform::ViewController> screen;
    const ZVViewController* key;
    platform::UrlRequest request;
};

// Main thread only, as every bridge load.
std::vector<Held>& heldCommands() {
    static std::vector<Held> held;
    return held;
}

void forgetGoneScreens() {
    auto& held = heldCommands();
    held.erase(std::remove_if(held.begin(), held.end(), [](const Held& h) { return h.screen.expired(); }), held.end());
}

}  // namespace

bool waitsForItsScreen(const platform::WebView& page, const platform::UrlRequest& request) {
    // The pdf command opens the document the page asked for; the person is waiting for it.
    const auto command = ZVBridgeCommandUrl::sentBy(page, request);
    return command && command->names("pdf");
}

void hold(ZVViewController& screen, const platform::UrlRequest& request) {
    forgetGoneScreens();
    // A page that asks again (a tap repeated while nothing seemed to happen, a script's retry)
    // asks for the same thing: it runs once.
    const std::string asked = request.url.absoluteString();
    auto& held = heldCommands();
    if (std::any_of(held.begin(), held.end(),
                    [&](const Held& h) { return h.key == &screen && h.request.url.absoluteString() == asked; })) {
        ZVLog("[BRIDGE] command %s already held for its screen: asked again, it still runs once",
              ZVBridgeRouteTable::commandWordOf(request.url).c_str());
        return;
    }
    held.push_back({screen.weak_from_this(), &screen, request});
}

size_t waitingFor(const ZVViewController& screen) {
    forgetGoneScreens();
    const auto& held = heldCommands();
    return static_cast<size_t>(std::count_if(held.begin(), held.end(), [&](const Held& h) { return h.key == &screen; }));
}

void replay(ZVViewController& screen) {
    forgetGoneScreens();
    if (waitingFor(screen) == 0) return;
    std::weak_ptr<platform::ViewController> weak = screen.weak_from_this();
    platform::MainLoop::main().post([weak] {
        auto shown = std::dynamic_pointer_cast<ZVViewController>(weak.lock());
        if (!shown || applicationTopScreen() != shown.get()) return;
        std::vector<platform::UrlRequest> mine;
        auto& held = heldCommands();
        for (auto it = held.begin(); it != held.end();) {
            if (it->key == shown.get()) {
                mine.push_back(it->request);
                it = held.erase(it);
            } else {
                ++it;
            }
        }
        for (const auto& request : mine) {
            platform::WebView* page = shown->currentPageWebView();
            if (!page) {
                ZVLog("[BRIDGE] held command %s dropped: its screen has no page any more",
                      ZVBridgeRouteTable::commandWordOf(request.url).c_str());
                continue;
            }
            ZVLog("[BRIDGE] held command %s runs now that its screen is shown", ZVBridgeRouteTable::commandWordOf(request.url).c_str());
            shown->shouldStartLoad(*page, request, platform::NavigationType::Other);
        }
    });
}

}  // namespace ZVHeldCommands
