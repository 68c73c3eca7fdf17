// The sign-in page and the cloud values in a real window: when the server asks for a sign-in, the
// platform's page fills the window in the colour the app settings give (oauth-sign-in.png in the
// build folder); a value a page keeps in the cloud is read back by the page after a restart.
// Needs a display (run under xvfb-run).

#include <functional>

#include <gtest/gtest.h>

#include "reader_window_support.h"

#include "accounts/LoginWebViewController.h"
#include "accounts/ZVICloudManager.h"

namespace {

using webtest::spinUntil;

class CloudWindowTest : public readertest::ReaderWindowTest {
protected:
    // The home page loads a bridge URL once, as its own links do; true when `arrived`.
    bool sendFromHomePage(const std::string& url, const std::function<bool()>& arrived, const std::string& setUp = "") {
        return pageSends(setUp + "window.location.href = " + platform::Json(url).dump() + "; 'sent'", arrived);
    }
};

TEST_F(CloudWindowTest, TheSignInPageFillsTheWindowInTheSettingsColour) {
    auto settings = platform::parseJson(publication.tabletSettings);
    ASSERT_TRUE(settings);
    (*settings)["auth"] = platform::Json{{"oAuth", {{"loginPagebackgroundColor", "0,128,96,1"}}}};
    publication.tabletSettings = settings->dump();
    startServer();
    server->requireSignIn(server->rootURL() + "/oauth/sign-in", "tok-window");
    makeBundle();
    newWindowedProcess();
    launchInWindow();
    ASSERT_FALSE(HasFatalFailure());
    LoginWebViewController* page = nullptr;
    ASSERT_TRUE(spinUntil(
        [&] {
            page = dynamic_cast<LoginWebViewController*>(delegate().signInPage().get());
            return page && page->webView && !page->webView->isLoading() && page->view().backgroundColor();
        },
        30))
        << "no sign-in page";
    auto* web = dynamic_cast<gui::GtkWebView*>(page->webView.get());
    ASSERT_TRUE(web);
    ASSERT_TRUE(spinUntil([&] { return web->stringByEvaluatingJavaScript("document.forms.length") == "1"; }, 10))
        << "the sample server's form did not load";

    constexpr unsigned kGreen = 0x008060;
    const auto green = [](const viewtest::Picture& p, int x, int y) {
        return p.count(platform::Rect(x, y, 1, 1), kGreen, 2) == 1;
    };
    const auto picture = pictureOfWindow("oauth-sign-in.png", [&](const viewtest::Picture& p) {
        return green(p, 4, 4) && green(p, 4, p.height - 4);
    });
    ASSERT_TRUE(picture);
    // The status bar's strip is the page's view; below it the web view paints the same colour
    // behind the page's transparent body, to the window's edges.
    EXPECT_TRUE(green(*picture, 4, 4)) << std::hex << picture->at(4, 4);
    EXPECT_TRUE(green(*picture, picture->width - 4, picture->height / 2)) << std::hex << picture->at(picture->width - 4, picture->height / 2);
    EXPECT_TRUE(green(*picture, 4, picture->height - 4)) << std::hex << picture->at(4, picture->height - 4);
    EXPECT_GT(picture->count(platform::Rect(0, 0, picture->width, picture->height), kGreen, 2),
              picture->width * picture->height / 2);
}

TEST_F(CloudWindowTest, AValueAPageKeptIsReadBackAfterARestart) {
    ASSERT_TRUE(launchSampleToHome());
    ASSERT_TRUE(sendFromHomePage("http://appsurl/setICloud?key=reader.theme&value=dark",
                                 [] { return ZVICloudManager::shared().get("reader.theme") == platform::Json("dark"); }));

    // The program again, on the same home.
    newWindowedProcess();
    launchInWindow();
    ASSERT_TRUE(waitForHomePage());
    EXPECT_TRUE(sendFromHomePage("http://appsurl/getICloud?key=reader.theme&callback=cloudTheme",
                                 [&] { return pageValue("String(window.cloudTheme)") == "dark"; },
                                 "window.oTmpl = window.oTmpl || {}; oTmpl.cloudTheme = function(v){ window.cloudTheme = v; }; "));
}

}  // namespace
