/*
 * Each test gets a new PageScreen after the process state has been reset. Pages made by page()
 * have that screen as their delegate, so their load callbacks and data questions arrive in its
 * overrides. A test sets the answer fields, makes a page load, drains the loop and then reads the
 * recorded lists. The screen itself decides nothing beyond refusing bridge loads.
 */
#pragma once
// A headless world for template pages: a manual main loop in virtual time, a throwaway home,
// fresh settings, content model and application delegate, and PageScreen, a template screen that
// owns page views, answers their data questions from fields a test sets and records what its
// pages tell it.

#include <gtest/gtest.h>

#include "support/ProcessState.h"

#include "appshell/Zelvo_IPadAppDelegate.h"
#include "core/DefaultStatusBarCustomizationController.h"
#include "core/ZVAppSettingsManager.h"
#include "core/ZVCache.h"
#include "core/ZVDataSourceManager.h"
#include "core/ZVUtilities.h"
#include "platform/Log.h"
#include "platform/MainLoop.h"
#include "platform/NotificationCenter.h"
#include "platform/Paths.h"
#include "platform/Reachability.h"
#include "platform/UserDefaults.h"
#include "platform/ui/HeadlessWebView.h"
#include "platform/ui/NavigationController.h"
#include "screens/ZVNewsArticleView.h"
#include "templates/ZVViewController.h"

#include <memory>
#include <string>
#include <vector>

class PageScreen : public ZVViewController, public ZVNewsArticleViewDataSource {
public:
    using Json = platform::Json;
    std::string className() const override { return "PageScreen"; }

    // The page's loads: bridge loads are consumed and recorded, others load.
    bool shouldStartLoad(platform::WebView&, const platform::UrlRequest& request, platform::NavigationType) override {
        const std::string url = request.url.absoluteString();
        seenLoads.push_back(url);
        return url.rfind("http://appsurl/", 0) != 0;
    }
    void webViewDidStartLoad(platform::WebView&) override { ++starts; }
    void webViewDidFinishLoad(platform::WebView&) override { ++finishes; }
    void webViewDidFailLoadWithError(platform::WebView&, const platform::Error& error) override {
        failures.push_back(error.code);
    }
    bool needToCreateLoadTimerForWebView(platform::WebView*) override { return wantsTimer; }
    // These pointers do not keep the web views alive, so compare them while the page still exists.
    void loadTimeExpiredForPage(platform::WebView* webView) override { expired.push_back(webView); }

    std::optional<bool> iSSubCategoryPage() override { return subCategory; }
    std::optional<std::string> getCategoryID() override { return categoryId; }
    std::optional<std::string> getCategoryTemplateName() override { return categoryTemplate; }
    // The answer is the same for every index and key; what was asked is kept as key:index, so key
    // "id" at index 3 is recorded as "id:3".
    std::optional<Json> getItemForIndexForKey(long long index, const std::string& key) override {
        asked.push_back(key + ":" + std::to_string(index));
        return articlePage;
    }
    std::optional<bool> isHomeViewController() override { return isHome; }
    std::optional<std::string> getTemplateNameForIndex(long long) override { return articlesTemplate; }
    std::optional<Json> articlesDataSource() override { return articles; }
    std::optional<std::string> getArticleTemplateNameForIndex(long long) override { return articleTemplate; }
    std::optional<Json> searchDataSource() override { return searchResults; }
    bool setJsonLoadedOrientation(bool portrait) override {
        loadedPortrait = portrait;
        return true;
    }

    std::vector<std::string> seenLoads;
    int starts = 0, finishes = 0;
    std::vector<long> failures;
    std::vector<platform::WebView*> expired;
    bool wantsTimer = true;
    // An unset field answers nullopt, which lets a test tell "no answer" from an answer of false
    // or an empty string.
    std::optional<bool> subCategory, isHome;
    std::optional<std::string> categoryId, categoryTemplate, articlesTemplate, articleTemplate;
    std::optional<Json> articlePage, articles, searchResults;
    std::vector<std::string> asked;
    // Stays unset until a page reports an orientation, so false means landscape was reported, not
    // that nothing happened.
    std::optional<bool> loadedPortrait;
};

class PageTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The reset comes first, so that the reachability and the screen set up next belong to the
        // fresh state.
        zvtest::resetProcessState(loop, home);
        ZVUtilities::getAppDelegate().setIsReachable(true);
        screen = std::make_shared<PageScreen>();
    }
    void TearDown() override {
        // Work still queued runs here, while the screen and the temporary home exist and before
        // the process state is released.
        loop->drain();
        zvtest::releaseProcessState();
    }

    // A page of the screen, of a type.
    std::shared_ptr<ZVNewsArticleView> page(int type, uint64_t index = 0) {
        auto view = std::make_shared<ZVNewsArticleView>(platform::Rect(0, 0, 768, 1024));
        view->setTemplateType(type);
        view->index = index;
        // The page gets a plain pointer that does not own the screen, so it must not be used after
        // the fixture is gone.
        view->setDelegate(screen.get());
        return view;
    }
    static platform::HeadlessWebView& web(ZVNewsArticleView& view) {
        // Casting to a reference throws std::bad_cast if the web view is not the headless one, so
        // a wrong setup fails here.
        return dynamic_cast<platform::HeadlessWebView&>(view.webView());
    }
    static void setSettings(const platform::Json& settings) { ZVAppSettingsManager::sharedInstance().setAppSettingsDict(settings); }

    std::shared_ptr<platform::ManualMainLoop> loop;
    std::unique_ptr<platform::TemporaryHome> home;
    std::shared_ptr<PageScreen> screen;
};
