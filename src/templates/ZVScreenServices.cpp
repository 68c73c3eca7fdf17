/*
 * Finds screens in the application's navigation stack and reads small values from the menu layout,
 * page text and script text. Each stack lookup asks the app delegate for its navigation controller
 * anew, so it follows the stack as it stands at that call, and gives nil or does nothing while
 * there is no controller. Nothing is cached between calls.
 */
#include "templates/ZVScreenServices.h"

#include "appshell/ZLSplashViewController.h"
#include "appshell/Zelvo_IPadAppDelegate.h"
#include "core/ZVDataSourceManager.h"
#include "core/ZVUtilities.h"
#include "engagement/InAppBrowserController.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PageScript.h"
#include "templates/ZVViewController.h"

namespace zvscreens {

namespace {

std::shared_ptr<platform::NavigationController> appNavigation() {
    return ZVUtilities::getAppDelegate().navController();
}

}  // namespace

std::shared_ptr<platform::ViewController> getTopViewController() {
    auto nav = appNavigation();
    if (!nav) return nullptr;
    // A navigation controller shown modally over the stack has the top screen.
    if (auto presented = nav->presentedViewControllerShared()) {
        if (auto* modal = dynamic_cast<platform::NavigationController*>(presented.get())) {
            // A modal navigation controller without a top screen, or a presented screen of another
            // type, falls through to the stack's own top.
            if (auto top = modal->topViewControllerShared()) return top;
        }
    }
    return nav->topViewControllerShared();
}

std::shared_ptr<ZVViewController> topMostZVViewController() {
    auto navigation = appNavigation();
    if (!navigation) return nullptr;
    const auto& stack = navigation->viewControllers();
    for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
        auto screen = std::dynamic_pointer_cast<ZVViewController>(*it);
        if (!screen) continue;
        // Passing the template-screen cast is not enough: these two are skipped so that the search
        // goes on to the screen beneath them.
        if (dynamic_cast<InAppBrowserController*>(it->get()) || dynamic_cast<ZLSplashViewController*>(it->get())) continue;
        return screen;
    }
    return nullptr;
}

std::shared_ptr<platform::ViewController> getViewContollerBelowTheController(const platform::ViewController* screen) {
    auto nav = appNavigation();
    if (!nav || !screen) return nullptr;
    const auto& stack = nav->viewControllers();
    // Starts at 1 because the root has nothing below it; index 0 would make i - 1 wrap around.
    for (size_t i = 1; i < stack.size(); ++i) {
        if (stack[i].get() == screen) return stack[i - 1];
    }
    return nullptr;
}

void setRootViewControllerUserInteraction(bool enabled) {
    auto nav = appNavigation();
    if (!nav) return;
    // Acts on whichever screen is top now, ignoring a modal one, so disabling and enabling must
    // happen with the same screen on top.
    if (auto* top = nav->topViewController()) top->view().setUserInteractionEnabled(enabled);
}

bool isAppLaunched() { return ZVUtilities::getAppDelegate().isViewAddedToWindow(); }

int sectionAttribute(const std::string& key) {
    const platform::Json attributes = ZVUtilities::sectionAttributeDictionary();
    const platform::Json* value = platform::objectForKey(attributes, key);
    // A missing key reads as 0, the same as a stored 0.
    return value ? platform::intValue(*value) : 0;
}

std::optional<platform::Json> getRegisterSettingInfoFromContent(const std::string& content) {
    static const std::string kStart = "oIP.registerSettings('";
    const size_t start = content.find(kStart);
    if (start == std::string::npos) return std::nullopt;
    // The closing marker must fit in these 800 characters too, which leaves at most 797 for the
    // JSON. Shorter content is simply cut at its end.
    const std::string window = content.substr(start + kStart.size(), 800);
    const size_t end = window.find("');");
    if (end == std::string::npos) return std::nullopt;
    auto parsed = platform::parseJson(window.substr(0, end));
    if (!parsed || !parsed->is_object()) return std::nullopt;
    return parsed;
}

}  // namespace zvscreens

namespace zvscreens {

// Text put between single quotes in a script, escaped as every value a page gets (see
// platform::PageScript::quoted).
std::string singleQuotedContent(const std::string& text) {
    const platform::PageScript quoted = platform::PageScript::quoted(text);
    // Drops the first and last characters, the surrounding quotes: 'abc' has size 5, so 3
    // characters are taken from index 1.
    return quoted.text().substr(1, quoted.text().size() - 2);
}

}  // namespace zvscreens
