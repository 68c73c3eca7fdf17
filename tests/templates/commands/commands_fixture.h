#pragma once
// The router's own commands on a template screen on top of the stack: the page that sends the
// command, the screen's current list page (another web view) and a record of the screen loads
// that the commands ask for.

#include "templates/screen/screen_fixture.h"

#include <functional>

#include "platform/Log.h"
#include "platform/MainLoop.h"
#include "platform/ui/MailComposer.h"
#include "platform/ui/OutsideOpener.h"
#include "templates/ZVBridgeRouteTable.h"
#include "templates/ZVRouterBridgeHandlers.h"

// An opener that takes every link and whose program then fails to open it.
class FailingProgram : public platform::OutsideOpener {
public:
    bool canOpenURL(const platform::Url&) const override { return true; }
    bool openURL(const platform::Url&) override { return false; }
    void openURL(const platform::Url&, std::function<void(bool)> opened) override {
        platform::MainLoop::main().post([opened = std::move(opened)] { opened(false); });
    }
};

class CommandScreen : public TestScreen {
public:
    using TestScreen::TestScreen;
    platform::WebView* currentPageWebView() const override { return listPage.get(); }
    void callJSForWebViewContentAlignMent() override { calls.push_back("shownAgain"); }
    void loadArticlePageForRequest(const std::optional<platform::UrlRequest>& r) override {
        if (r) note("article", *r);
    }
    void loadArticlesPageWithTemplateName(const std::optional<std::string>& t, const std::string& id,
                                          const std::optional<platform::UrlRequest>&) override {
        calls.push_back("articles:" + t.value_or("-") + ":" + (id.empty() ? "-" : id));
    }
    void loadSubCategoryPageWithID(const std::string& id, const platform::UrlRequest&) override {
        calls.push_back("subCategory:" + (id.empty() ? std::string("-") : id));
    }
    void loadSubCategoryPageWithTemplateName(const std::optional<std::string>& t, const std::string& id,
                                             const platform::UrlRequest&) override {
        calls.push_back("subCategoryWithTemplate:" + t.value_or("-") + ":" + (id.empty() ? "-" : id));
    }
    void updateWebPage(const std::optional<platform::Notification>&) override { calls.push_back("updateWebPage"); }
    void loadFavoritesPage(const platform::UrlRequest& r) override { note("favorites", r); }
    void showFavoritesDownloadError() override { calls.push_back("favoritesError"); }

    void note(const std::string& what, const platform::UrlRequest& r) {
        calls.push_back(what + ":" + r.url.absoluteString());
    }

    std::shared_ptr<platform::HeadlessWebView> listPage = std::make_shared<platform::HeadlessWebView>();
    std::vector<std::string> calls;
};

class CommandsTest : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        installRouterBridgeHandlers();
        screen = std::make_shared<CommandScreen>("CommandScreen", "http://127.0.0.1:8089/6.0/categories/777");
        nav->pushViewController(screen, false);
        screen->view();
        screen->page->setDelegate(screen.get());
        showOwnPage();
    }
    void TearDown() override {
        screen->page->setDelegate(nullptr);
        platform::MailComposer::resetForTesting();
        ScreenTest::TearDown();
    }
    // The screen's own page: HTML the program loads itself, which may send commands.
    void showOwnPage() {
        screen->page->loadHTMLString("<html><body>page</body></html>", platform::Url());
        loop->drain();
        screen->page->clearHistory();
    }
    // Whether the web view may load the URL (false: the router consumed it).
    bool send(const std::string& url) { return screen->page->simulatePageLoad(url, platform::NavigationType::LinkClicked); }
    static std::vector<std::string> buttonsOf(const platform::AlertView& alert) {
        std::vector<std::string> titles;
        for (long i = 0; i < alert.numberOfButtons(); ++i) titles.push_back(alert.buttonTitleAtIndex(i));
        return titles;
    }

    std::shared_ptr<CommandScreen> screen;
};
