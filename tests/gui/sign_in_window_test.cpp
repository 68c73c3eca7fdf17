// The viewer mode's sign-in screen in a real window, from its interface file: its fields are GTK
// entries that take the keyboard when clicked, and the picture shows the form (sign-in-iPad.png).

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <memory>

#include "GtkWindowHost.h"
#include "view_support.h"
#include "accounts/ZVDynamicNetID_Controller_Native.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"

namespace {

struct SignInWindow : viewtest::WindowTest {};

TEST_F(SignInWindow, TheFormShowsAndAClickedFieldTakesTheKeyboard) {
    if (!viewtest::displayReady()) FAIL() << "no display: run under xvfb-run (xvfb-run -a test_gui)";
    platform::Application::shared().setStatusBarHidden(true);
    auto window = std::make_shared<platform::Window>(platform::Rect(0, 0, 768, 1024));
    auto screen = std::make_shared<ZVDynamicNetID_Controller_Native>("ZVDynamicNetID_Controller_Native_iPad");
    auto navigation = std::make_shared<platform::NavigationController>(screen);
    navigation->setNavigationBarHidden(true, false);
    window->setRootViewController(navigation);
    gui::GtkWindowHost host(window, "sign-in");
    host.show();
    ASSERT_TRUE(screen->usernameField && screen->passwordField && screen->loginButton);
    EXPECT_TRUE(screen->passwordField->isSecureTextEntry());

    const platform::Rect field = screen->usernameField->convertRectToView(screen->usernameField->bounds(), nullptr);
    const platform::Point middle{field.origin.x + field.size.width / 2, field.origin.y + field.size.height / 2};
    host.input().pointerDown(middle, 1.0);
    host.input().pointerUp(middle, 1.1);
    EXPECT_TRUE(screen->usernameField->isEditing());
    screen->usernameField->insertText("publisher@zelvo.test");
    viewtest::spinFor(0.3);
    auto error = host.saveScreenshot(picturePath("sign-in-iPad"));
    EXPECT_FALSE(error) << (error ? error->localizedDescription() : "");
    const auto picture = viewtest::Picture::load(picturePath("sign-in-iPad"));
    ASSERT_TRUE(picture);
    // The white entry of the user name field on the dark background.
    EXPECT_EQ(picture->at(static_cast<int>(field.origin.x + field.size.width - 8), static_cast<int>(middle.y)), 0xffffffu);
    EXPECT_NE(picture->at(5, 5), 0xffffffu);
}

}  // namespace
