#pragma once
// A reader launched once to its home page against the local platform server, in virtual time, and
// what tests of its returns to the foreground do to it: the server's next edition of a tab, the
// window minimized and restored past the refresh interval, the scripts the top screen's page runs.

#include "launch_fixture.h"

#include "platform/ui/HeadlessWebView.h"
#include "platform/ui/NavigationController.h"
#include "screens/ZVNewsArticleView.h"
#include "templates/ZVViewController.h"

namespace foregroundtest {

// Later than every stamp of the sample publication.
inline constexpr const char* kNewStamp = "2027-01-05 09:00:00";

inline platform::UserDefaults& defaults() { return platform::UserDefaults::standardUserDefaults(); }

inline bool modelHolds(const std::string& text) {
    return ZVDataSourceManager::sharedInstance().dataSource().dump().find(text) != std::string::npos;
}

}  // namespace foregroundtest

class ForegroundTest : public LaunchTest {
protected:
    void SetUp() override {
        LaunchTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(launchOnceToHomePage());
    }

    // The server on the same port serves the publication's second edition of `tab`.
    void bump(int tab, const std::string& categoryId = "") {
        std::string bundleURL;
        if (tab == 0) {
            // A new design comes as the server's bundle.
            publication.resources["bundle/design-2.zip"] = server->designBundle(publication);
            ASSERT_FALSE(publication.resources["bundle/design-2.zip"].empty());
            bundleURL = server->resourceURL() + "/40374/bundle/design-2.zip";
        }
        ASSERT_TRUE(publication.bumpEdition(tab, foregroundtest::kNewStamp, categoryId, bundleURL));
        const int port = server->port();
        startServer(port);
    }

    // Minimizing and restoring the window, with the refresh interval passed.
    void backgroundAndForeground() {
        auto& app = platform::Application::shared();
        app.enterBackground();
        loop->drain();
        foregroundtest::defaults().removeObjectForKey("ZLLastRefreshDateTime");
        app.enterForeground();
    }

    ZVViewController* top() {
        auto nav = delegate().navController();
        return nav ? dynamic_cast<ZVViewController*>(nav->topViewController()) : nullptr;
    }

    // Scripts the top screen's article page runs from now on.
    std::shared_ptr<std::vector<std::string>> recordPageScripts() {
        auto scripts = std::make_shared<std::vector<std::string>>();
        ZVNewsArticleView* article = top() ? top()->currentArticleView() : nullptr;
        auto* web = article ? dynamic_cast<platform::HeadlessWebView*>(article->pageWebView()) : nullptr;
        if (web)
            web->setScriptHandler([scripts](const std::string& script) -> std::optional<std::string> {
                scripts->push_back(script);
                return std::nullopt;
            });
        return web ? scripts : nullptr;
    }
};
