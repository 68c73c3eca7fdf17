#pragma once
// A headless world for the paged screens: a manual main loop in virtual time, a throwaway home,
// fresh settings, content model and application delegate, a navigation stack, and helpers that
// fill the model with categories and a category template.

#include <gtest/gtest.h>

#include "support/ProcessState.h"

#include "screens/ZVScreensShellSeam.h"
#include "appshell/Zelvo_IPadAppDelegate.h"
#include "core/ZVAppSettingsManager.h"
#include "core/ZVCache.h"
#include "core/ZVDataSourceManager.h"
#include "core/ZVUtilities.h"
#include "platform/MainLoop.h"
#include "platform/NotificationCenter.h"
#include "platform/Paths.h"
#include "platform/Reachability.h"
#include "platform/UserDefaults.h"
#include "platform/ui/Application.h"
#include "platform/ui/HeadlessWebView.h"
#include "platform/ui/NavigationController.h"
#include "screens/ZVHomeViewController.h"
#include "screens/ZVNewsArticleView.h"

#include "core/content/temporary_bundle.h"

#include <memory>
#include <string>
#include <vector>


// A screen that opens others and records what they report.
class OpenerScreen : public ZVViewController {
public:
    std::string className() const override { return "OpenerScreen"; }
    void categoryPageDidFinishRender(ZVViewController* home) override { rendered.push_back(home); }
    void resetMemberVariable() override { ++resets; }
    std::vector<ZVViewController*> rendered;
    int resets = 0;
};

class HomeTest : public ::testing::Test {
protected:
    using Json = platform::Json;
    static inline const std::string kTemplate = "<html><head></head><body>{jsonStr}</body></html>";

    void SetUp() override {
        zvtest::resetProcessState(loop, home);
        platform::Application::shared().setStatusBarOrientation(platform::InterfaceOrientation::Portrait);
        auto& app = ZVUtilities::getAppDelegate();
        app.setIsReachable(true);
        app.setDeviceOrientaion(1);
        // The launch's set-up: no slideshow page on category screens.
        app.setImageViewControllerType(2);
        setSettings(Json{{"Category_AnimationType", "2"}});
        ZVHomePageCalls calls;
        calls.pushHomePage = [this] { ++pushes; };
        calls.pushRefreshedHomePage = [this] { ++refreshedPushes; };
        ZVHomePageCalls::install(calls);
    }
    void TearDown() override {
        loop->drain();
        zvtest::releaseProcessState();
    }

    static void setSettings(const Json& settings) { ZVAppSettingsManager::sharedInstance().setAppSettingsDict(settings); }

    // `n` root categories "c1" … "cn" and the category template "home.html" with `attributes`.
    static void fillModel(int n, const std::optional<Json>& attributes = std::nullopt) {
        Json categories = Json::array();
        for (int i = 1; i <= n; ++i)
            categories.push_back(Json{{"cid", std::to_string(i)}, {"title", "c" + std::to_string(i)}});
        auto& model = ZVDataSourceManager::sharedInstance();
        model.setDataSource(categories);
        model.setTemplateToDataSource(kTemplate, 1, std::string("home.html"));
        if (attributes) model.setCategoryTemplateAttribute(*attributes, std::string("home.html"));
    }

    // A home screen for the template, its view loaded and its first render run.
    std::shared_ptr<ZVHomeViewController> makeHome() {
        auto screen = std::make_shared<ZVHomeViewController>();
        screen->setCategoryTemplateName("home.html");
        screen->setWebRequest(platform::UrlRequest::withString("http://127.0.0.1:8089/6.0/categories/40374"));
        screen->view();
        loop->drain();
        return screen;
    }

    static platform::HeadlessWebView& web(ZVNewsArticleView* page) {
        return dynamic_cast<platform::HeadlessWebView&>(page->webView());
    }
    static int64_t indexOf(ZVNewsArticleView* page) { return page ? static_cast<int64_t>(page->index) : -100; }

    // The slots hold centre − 1, centre and centre + 1 wherever a view exists.
    static void expectSlotsAround(ZVGestureViewController& screen, int64_t centre) {
        EXPECT_EQ(screen.mCenterIndex, centre);
        ASSERT_NE(screen.currentArticleView(), nullptr);
        EXPECT_EQ(indexOf(screen.currentArticleView()), centre);
        if (screen.nextArticleView()) {
            EXPECT_EQ(indexOf(screen.nextArticleView()), centre + 1);
        }
        if (screen.previousArticleView()) {
            EXPECT_EQ(indexOf(screen.previousArticleView()), centre - 1);
        }
    }

    std::shared_ptr<platform::ManualMainLoop> loop;
    std::unique_ptr<platform::TemporaryHome> home;
    int pushes = 0;
    int refreshedPushes = 0;
};
