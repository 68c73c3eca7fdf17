#pragma once
// A headless world for template screens: a manual main loop in virtual time, a throwaway home,
// fresh application delegate, settings and content model, and the application's navigation
// controller. TestScreen is a template screen whose current page is a headless web view, whose
// class name a test chooses (for the stack it expects) and whose kind a test chooses (standing in
// for screens of kinds that this build does not make yet); it answers the capabilities of its
// kind as the screens of that kind do.

#include <gtest/gtest.h>

#include "support/ProcessState.h"

#include "appshell/Zelvo_IPadAppDelegate.h"
#include "core/ZVAppSettingsManager.h"
#include "core/ZVDataSourceManager.h"
#include "core/ZVUtilities.h"
#include "platform/MainLoop.h"
#include "platform/NotificationCenter.h"
#include "platform/Paths.h"
#include "platform/Reachability.h"
#include "platform/UserDefaults.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Application.h"
#include "platform/ui/HeadlessWebView.h"
#include "platform/ui/NavigationController.h"
#include "templates/ZVViewController.h"

#include <memory>
#include <string>

class TestScreen : public ZVViewController {
public:
    explicit TestScreen(std::string name = "TestScreen", std::string url = "",
                        ZVScreenKind kind = ZVScreenKind::Template)
        : ZVViewController(name + "_iPad"), name_(std::move(name)), kind_(kind) {
        if (!url.empty()) setWebRequest(platform::UrlRequest(platform::Url(url)));
        page = std::make_shared<platform::HeadlessWebView>();
    }
    std::string className() const override { return name_; }
    ZVScreenKind screenKind() const override { return kind_; }
    bool clearsStackOnPush() const override {
        return kind_ == ZVScreenKind::Home || kind_ == ZVScreenKind::Articles || kind_ == ZVScreenKind::Search ||
               kind_ == ZVScreenKind::Favorites;
    }
    bool reloadsRequestWhenReturnedTo() const override { return kind_ == ZVScreenKind::Favorites; }
    platform::WebView* currentPageWebView() const override { return page.get(); }
    ZVViewController* delegate() const override { return delegate_; }
    void setDelegate(ZVViewController* delegate) override { delegate_ = delegate; }
    void appEnteredForeGround(const platform::Notification&) override { ++foregroundCalls; }
    void resetMemberVariable() override { ++resets; }

    std::shared_ptr<platform::HeadlessWebView> page;
    int foregroundCalls = 0;
    int resets = 0;

private:
    std::string name_;
    ZVScreenKind kind_;
    ZVViewController* delegate_ = nullptr;
};

class ScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        zvtest::resetProcessState(loop, home);
        root = std::make_shared<TestScreen>("ZVHomeRoot", "http://127.0.0.1:8089/6.0/categories/40374");
        nav = std::make_shared<platform::NavigationController>(root);
        nav->view().setFrame(platform::Rect(0, 0, 768, 1024));
        app().setNavController(nav);
        app().setIsReachable(true);
    }
    void TearDown() override {
        loop->drain();
        app().setNavController(nullptr);
        zvtest::releaseProcessState();
    }

    static Zelvo_IPadAppDelegate& app() { return ZVUtilities::getAppDelegate(); }
    static void setSettings(const platform::Json& settings) {
        ZVAppSettingsManager::sharedInstance().setAppSettingsDict(settings);
    }
    void setOffline() {
        platform::Reachability::setForcedStatus(platform::NotReachable);
        app().setIsReachable(false);
    }
    std::shared_ptr<TestScreen> push(const std::string& name, const std::string& url = "") {
        auto screen = std::make_shared<TestScreen>(name, url);
        nav->pushViewController(screen, false);
        return screen;
    }
    std::vector<std::string> stackNames() const {
        std::vector<std::string> names;
        for (const auto& s : nav->viewControllers()) names.push_back(s->className());
        return names;
    }

    std::shared_ptr<platform::ManualMainLoop> loop;
    std::unique_ptr<platform::TemporaryHome> home;
    std::shared_ptr<TestScreen> root;
    std::shared_ptr<platform::NavigationController> nav;
};
