// The viewer mode's sign-in screen in a real window, from its interface file: its fields are GTK
// entries that take the keyboard when clicked, and the picture shows the form (sign-in-iPad.png);
// a server that fails the sign-in while the network is up is named in an alert
// (sign-in-server-failed-iPad.png).

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <memory>

#include "GtkWindowHost.h"
#include "view_support.h"
#include "accounts/ZVDynamicNetID_Controller_Native.h"
#include "appshell/Zelvo_IPadAppDelegate.h"
#include "core/ZVConstants.h"
#include "core/ZVLocalizedString.h"
#include "platform/Bundle.h"
#include "platform/net/LocalServers.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"

namespace {

// Members are destroyed in reverse order, so the host goes before the controllers and the window
// it shows. There is no SetUp here: a test checks for a display itself, then calls showSignIn()
// once its settings are in place.
struct SignInWindow : viewtest::WindowTest {
    // The tablet's sign-in screen alone in a window, without the navigation bar.
    void showSignIn() {
        platform::Application::shared().setStatusBarHidden(true);
        window = std::make_shared<platform::Window>(platform::Rect(0, 0, 768, 1024));
        // The name selects the tablet's interface file, from which the screen's fields and button
        // come.
        screen = std::make_shared<ZVDynamicNetID_Controller_Native>("ZVDynamicNetID_Controller_Native_iPad");
        navigation = std::make_shared<platform::NavigationController>(screen);
        navigation->setNavigationBarHidden(true, false);
        window->setRootViewController(navigation);
        host = std::make_unique<gui::GtkWindowHost>(window, "sign-in");
        host->show();
    }
    std::shared_ptr<platform::Window> window;
    std::shared_ptr<ZVDynamicNetID_Controller_Native> screen;
    std::shared_ptr<platform::NavigationController> navigation;
    std::unique_ptr<gui::GtkWindowHost> host;
};

TEST_F(SignInWindow, TheFormShowsAndAClickedFieldTakesTheKeyboard) {
    if (!viewtest::displayReady()) FAIL() << "no display: run under xvfb-run (xvfb-run -a test_gui)";
    showSignIn();
    // The fields are filled in from the interface file, so a null one means it was not loaded or
    // connected. The test stops here because the lines below dereference them.
    ASSERT_TRUE(screen->usernameField && screen->passwordField && screen->loginButton);
    EXPECT_TRUE(screen->passwordField->isSecureTextEntry());

    // With no target view the rectangle comes out in window coordinates, which both the pointer
    // input and the picture lookup need. A field at (100, 200) of 300 by 40 would be pressed at
    // (250, 220).
    const platform::Rect field = screen->usernameField->convertRectToView(screen->usernameField->bounds(), nullptr);
    const platform::Point middle{field.origin.x + field.size.width / 2, field.origin.y + field.size.height / 2};
    ASSERT_TRUE(viewtest::untilShown(*host));
    // The press and release carry their own times, a tenth of a second apart, so the click does
    // not depend on how fast the test runs.
    host->input().pointerDown(middle, 1.0);
    host->input().pointerUp(middle, 1.1);
    EXPECT_TRUE(screen->usernameField->isEditing());
    screen->usernameField->insertText("publisher@zelvo.test");
    // Gives the window time to draw the inserted text before the picture is taken.
    viewtest::spinFor(0.3);
    auto error = host->saveScreenshot(picturePath("sign-in-iPad"));
    EXPECT_FALSE(error) << (error ? error->localizedDescription() : "");
    const auto picture = viewtest::Picture::load(picturePath("sign-in-iPad"));
    ASSERT_TRUE(picture);
    // The white entry of the user name field on the dark background.
    EXPECT_EQ(picture->at(static_cast<int>(field.origin.x + field.size.width - 8), static_cast<int>(middle.y)), 0xffffffu);
    // A corner pixel that must not be white; otherwise an entirely white window would pass the
    // check above.
    EXPECT_NE(picture->at(5, 5), 0xffffffu);
}

TEST_F(SignInWindow, AServerThatFailsTheSignInIsNamedInAnAlert) {
    if (!viewtest::displayReady()) FAIL() << "no display: run under xvfb-run (xvfb-run -a test_gui)";
    // Answers a POST to whatever path with status 500, so the sign-in reaches a server and fails
    // there.
    nettest::HttpServer accounts([](httplib::Server& s, nettest::HttpServer&) {
        s.Post(".*", [](const httplib::Request&, httplib::Response& res) {
            res.status = 500;
            res.set_content("Internal Server Error", "text/plain");
        });
    });
    // The settings are read again after the change, and this must come before login() so that the
    // request goes to the failing server.
    platform::Bundle::main().setInfoValue("ZVSignInBaseURL", accounts.url("/"));
    ZVBuildSetting::reloadAll();
    // Marks the network as up, so the failure is put down to the server and not to a missing
    // connection.
    Zelvo_IPadAppDelegate::sharedInstance().setIsReachable(true);
    showSignIn();
    screen->usernameField->setText("publisher@zelvo.test");
    screen->passwordField->setText("harbour");
    screen->login();
    ASSERT_TRUE(viewtest::spinUntil([] { return !platform::AlertView::visibleAlerts().empty(); }, 20)) << "no alert came";
    const auto alert = platform::AlertView::visibleAlerts().front();
    EXPECT_EQ(alert->title(), ZVLocalizedString("ServerFailedTitle"));
    // Looks for this part only, so the rest of the message may change; the 500 is the status the
    // handler above set.
    EXPECT_NE(alert->message().find("The sign-in: HTTP status 500."), std::string::npos) << alert->message();
    viewtest::spinFor(0.5);
    auto error = host->saveScreenshot(picturePath("sign-in-server-failed-iPad"));
    EXPECT_FALSE(error) << (error ? error->localizedDescription() : "");
    // Visible alerts are kept for the whole process, so this one is closed before the test ends.
    alert->dismissWithClickedButtonIndex(0, false);
    // Points the setting away from this test's server, which goes out of scope here, and reloads
    // it for the tests that follow.
    platform::Bundle::main().setInfoValue("ZVSignInBaseURL", "http://127.0.0.1:8089/");
    ZVBuildSetting::reloadAll();
}

}  // namespace
