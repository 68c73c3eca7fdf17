#pragma once
// A page that sends commands: a clean process (keychain on files), the page commands installed, a
// template screen on the navigation stack and a headless page of that screen, loaded and with its
// history cleared. Fixtures that need more (a server, recorded events) start it between
// startProcess() and showPage() and stop it between closePage() and endProcess().

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "support/ProcessState.h"

#include "appshell/Zelvo_IPadAppDelegate.h"
#include "core/ZVUtilities.h"
#include "platform/DispatchQueue.h"
#include "platform/Keychain.h"
#include "platform/ui/HeadlessWebView.h"
#include "platform/ui/NavigationController.h"
#include "templates/ZVBridgeRouteTable.h"
#include "templates/ZVViewController.h"

namespace zvtest {

class PageScreen : public ZVViewController {
public:
    std::string className() const override { return "PageScreen"; }
};

class PageCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        startProcess();
        showPage();
    }
    void TearDown() override {
        closePage();
        endProcess();
    }

    void startProcess() {
        platform::Keychain::useFileBackend(true);
        zvtest::resetProcessState(loop, home);
    }
    // The screen (its request `screenURL` unless empty) and its page.
    void showPage(const std::string& screenURL = "") {
        installBridgeHandlers();
        screen = std::make_shared<PageScreen>();
        if (!screenURL.empty()) screen->setWebRequest(platform::UrlRequest(platform::Url(screenURL)));
        nav = std::make_shared<platform::NavigationController>(screen);
        ZVUtilities::getAppDelegate().setNavController(nav);
        page = std::make_shared<platform::HeadlessWebView>();
        page->setDelegate(screen.get());
        page->loadHTMLString("<html><body>page</body></html>", platform::Url());
        loop->drain();
        page->clearHistory();
    }
    // Lets the work the page started end, then takes the screen and the commands away.
    void closePage() {
        page->setDelegate(nullptr);
        platform::DispatchQueue::awaitGlobalWork(10);
        loop->drain();
        ZVUtilities::getAppDelegate().setNavController(nullptr);
        ZVBridgeRouteTable::resetHandlers();
    }
    void endProcess() {
        zvtest::releaseProcessState();
        platform::Keychain::useFileBackend(false);
    }

    std::shared_ptr<platform::ManualMainLoop> loop;
    std::unique_ptr<platform::TemporaryHome> home;
    std::shared_ptr<PageScreen> screen;
    std::shared_ptr<platform::NavigationController> nav;
    std::shared_ptr<platform::HeadlessWebView> page;
};

}  // namespace zvtest
