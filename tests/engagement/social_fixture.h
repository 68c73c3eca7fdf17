#pragma once
// Page posting without a server: a clean process, the app's navigation controller in a window
// with a template screen whose headless page answers the posting functions from a table, and
// the presented screens and alerts a test reads.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "support/ProcessState.h"

#include "appshell/ArborNavigationController.h"
#include "appshell/ZVMainWindow.h"
#include "appshell/Zelvo_IPadAppDelegate.h"
#include "core/ZVConstants.h"
#include "core/ZVLocalizedString.h"
#include "core/ZVUtilities.h"
#include "platform/Bundle.h"
#include "platform/Keychain.h"
#include "platform/Reachability.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/HeadlessWebView.h"
#include "platform/ui/NavigationController.h"
#include "templates/ZVBridgeRouteTable.h"
#include "templates/ZVViewController.h"

namespace socialtest {

// The base template screen as the article screen uses it for posting.
class PostingScreen : public ZVViewController {
public:
    std::string className() const override { return "PostingScreen"; }
};

inline platform::ViewController* topPresented(platform::ViewController& root) {
    platform::ViewController* shown = root.presentedViewController();
    if (auto* navigation = dynamic_cast<platform::NavigationController*>(shown)) return navigation->topViewController();
    return shown;
}

// The alert on top is the one with these message keys' words (its message may go on with a detail).
inline ::testing::AssertionResult alertSays(const std::shared_ptr<platform::AlertView>& shown, const std::string& titleKey,
                                     const std::string& messageKey) {
    if (titleKey.empty())
        return shown ? ::testing::AssertionFailure() << "an alert \"" << shown->title() << "\" was shown"
                     : ::testing::AssertionSuccess();
    if (!shown) return ::testing::AssertionFailure() << "no alert";
    if (shown->title() != ZVLocalizedString(titleKey) || shown->message().rfind(ZVLocalizedString(messageKey), 0) != 0)
        return ::testing::AssertionFailure() << "the alert says \"" << shown->title() << "\": \"" << shown->message() << "\"";
    return ::testing::AssertionSuccess();
}

template <class Screen>
class SocialTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::Keychain::useFileBackend(true);
        zvtest::resetProcessState(loop, home);
        platform::Reachability::setForcedStatus(platform::ReachableViaWiFiNetwork);
        installBridgeHandlers();
        screen = std::make_shared<Screen>();
        page = std::make_shared<platform::HeadlessWebView>();
        page->setDelegate(screen.get());
        screen->webView = page;
        page->loadHTMLString("<html><body>page</body></html>", platform::Url());
        nav = std::make_shared<ArborNavigationController>(screen);
        ZVUtilities::getAppDelegate().setWindow(window);
        ZVUtilities::getAppDelegate().setNavController(nav);
        window->setRootViewController(nav);
        window->makeKeyAndVisible();
        loop->drain();
        closeAlerts();
    }
    void TearDown() override {
        page->setDelegate(nullptr);
        loop->drain();
        ZVUtilities::getAppDelegate().setNavController(nullptr);
        ZVBridgeRouteTable::resetHandlers();
        platform::Reachability::setForcedStatus(std::nullopt);
        zvtest::releaseProcessState();
        platform::Keychain::useFileBackend(false);
    }
    // What the window shows over the navigation: the presented screen (inside its navigation
    // controller, if any).
    platform::ViewController* presented() const { return topPresented(*nav); }
    // Runs the loop's virtual clock on by `seconds`.
    void wait(double seconds) { loop->advance(seconds); }
    static std::shared_ptr<platform::AlertView> alert() { return platform::AlertView::topAlert(); }
    static void closeAlerts() {
        while (auto shown = alert()) shown->pressButtonAtIndex(0);
    }

    std::shared_ptr<platform::ManualMainLoop> loop;
    std::unique_ptr<platform::TemporaryHome> home;
    std::shared_ptr<ZVMainWindow> window = std::make_shared<ZVMainWindow>();
    std::shared_ptr<Screen> screen;
    std::shared_ptr<ArborNavigationController> nav;
    std::shared_ptr<platform::HeadlessWebView> page;
};

}  // namespace socialtest
