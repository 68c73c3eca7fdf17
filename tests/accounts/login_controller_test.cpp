// The web sign-in page: which addresses end the sign-in (a query parameter named "code", the
// social network's logout page; never "zipcode=" or "promocode="), that the page closes only once
// that page has loaded and tells its opener `refreshPage` once, that cancel tells it
// `modelWillCancel`, and that it takes no bridge command.

#include <gtest/gtest.h>

#include "support/ProcessState.h"

#include "accounts/LoginController.h"
#include "appshell/ArborNavigationController.h"
#include "appshell/ZVMainWindow.h"
#include "appshell/Zelvo_IPadAppDelegate.h"
#include "core/ZVConstants.h"
#include "core/ZVUtilities.h"
#include "platform/Bundle.h"
#include "platform/ui/HeadlessWebView.h"
#include "templates/ZVPostingScreens.h"

namespace {

// The screen under the sign-in page, both a view controller and the posting delegate, so the page
// has someone to report to. It counts the calls instead of noting that one came: a second
// `refreshPage` would show as 2 and fail the test.
class OpenerScreen : public platform::ViewController, public ZVPostingDelegate {
public:
    void refreshPage() override { ++refreshes; }
    void modelWillCancel() override { ++cancels; }
    int refreshes = 0;
    int cancels = 0;
};

// Runs without the page: `isSignInEndURL` is asked directly, so only the process state and the
// build settings have to be in place.
TEST(LoginControllerUrls, OnlyACodeParameterOrTheLogoutPageEndsTheSignIn) {
    std::shared_ptr<platform::ManualMainLoop> loop;
    std::unique_ptr<platform::TemporaryHome> home;
    zvtest::resetProcessState(loop, home);
    // The logout host is a build setting. It has to be in the bundle before `reloadAll`, or the
    // check would go on comparing with the host read earlier.
    platform::Bundle::main().setInfoValue("ZVSocialLogoutHost", "www.social.test");
    ZVBuildSetting::reloadAll();
    const std::pair<const char*, bool> cases[] = {
        {"http://h/6.0/login/1/done?code=abc", true},
        {"http://h/done?state=1&code=abc", true},
        {"http://h/done?code", true},
        {"http://h/address?zipcode=10115", false},
        {"http://h/shop?promocode=SUMMER", false},
        {"http://h/code=1/page", false},
        {"http://h/page#code=1", false},
        {"https://www.social.test/logout.php?next=x", true},
        {"https://www.other.test/logout.php", false},
    };
    for (const auto& [url, ends] : cases) EXPECT_EQ(LoginController::isSignInEndURL(platform::Url(url)), ends) << url;
    // The bundle is shared by the process, so the test does not leave its own host behind. The
    // reload has to follow, as above.
    platform::Bundle::main().setInfoValue("ZVSocialLogoutHost", "127.0.0.1:8089");
    ZVBuildSetting::reloadAll();
    zvtest::releaseProcessState();
}

// Presents the real sign-in page over an `OpenerScreen` in a window, the way the app shows it, and
// keeps a pointer to the page for the tests.
class LoginPage : public ::testing::Test {
protected:
    void SetUp() override {
        // Comes first because it fills `loop` and `home`; everything below relies on the manual
        // main loop.
        zvtest::resetProcessState(loop, home);
        opener = std::make_shared<OpenerScreen>();
        nav = std::make_shared<ArborNavigationController>(opener);
        ZVUtilities::getAppDelegate().setWindow(window);
        ZVUtilities::getAppDelegate().setNavController(nav);
        window->setRootViewController(nav);
        window->makeKeyAndVisible();
        loop->drain();
        nav->displayLoginView(platform::UrlRequest(platform::Url("http://127.0.0.1:8089/6.0/login/40374")), true);
        // The sign-in page is presented inside a navigation controller of its own, so it is
        // reached through that wrapper. A failed assertion here ends the set-up, and gtest then
        // skips the test body, which would use `login`.
        auto* wrapper = dynamic_cast<platform::NavigationController*>(nav->presentedViewController());
        ASSERT_NE(wrapper, nullptr);
        login = dynamic_cast<LoginController*>(wrapper->topViewController());
        ASSERT_NE(login, nullptr);
        loop->drain();
    }
    void TearDown() override {
        ZVUtilities::getAppDelegate().setNavController(nullptr);
        zvtest::releaseProcessState();
    }
    // The cast is unchecked: it holds as long as the tests run with headless web views. It goes
    // through `login`, so it is for use only while the page is up.
    platform::HeadlessWebView& web() { return static_cast<platform::HeadlessWebView&>(*login->tempWebView()); }

    std::shared_ptr<platform::ManualMainLoop> loop;
    std::unique_ptr<platform::TemporaryHome> home;
    std::shared_ptr<ZVMainWindow> window = std::make_shared<ZVMainWindow>();
    std::shared_ptr<OpenerScreen> opener;
    std::shared_ptr<ArborNavigationController> nav;
    // Not owned: the page belongs to the presented wrapper. Once the page has closed, neither this
    // pointer nor `web()` may be used.
    LoginController* login = nullptr;
};

TEST_F(LoginPage, ClosesAfterTheCodePageHasLoadedAndTellsTheOpenerOnce) {
    EXPECT_FALSE(login->isNeedToDismiss) << "cleared when the view loads";
    EXPECT_TRUE(login->navigationItem().rightBarButtonItem());
    EXPECT_TRUE(web().simulatePageLoad("http://127.0.0.1:8089/6.0/login/40374/address?zipcode=10115"));
    loop->drain();
    EXPECT_NE(nav->presentedViewController(), nullptr) << "a zipcode is no sign-in code";
    EXPECT_FALSE(web().simulatePageLoad("http://appsurl/fb")) << "no bridge command from the sign-in page";

    // Splits a load in two, its start and its finish, so the test can look at the state in
    // between.
    web().setFinishesLoadsAutomatically(false);
    EXPECT_TRUE(web().simulatePageLoad("http://127.0.0.1:8089/6.0/login/40374/done?code=sample-code",
                                       platform::NavigationType::Other));
    EXPECT_TRUE(login->mIsNeedToExit);
    EXPECT_EQ(opener->refreshes, 0) << "not before that page has loaded";
    web().finishPendingLoad();
    // The closing takes time on the main loop; a second of its clock lets it run to the end, and
    // would also bring out a second call to the opener.
    loop->advance(1);
    EXPECT_EQ(opener->refreshes, 1);
    EXPECT_EQ(opener->cancels, 0);
    EXPECT_EQ(nav->presentedViewController(), nullptr);
}

TEST_F(LoginPage, AFailedLoadKeepsThePageAndCancelTellsTheOpener) {
    // Has to be set before the load it is meant for. The address does carry a code, so only the
    // failure keeps the page open.
    web().failNextLoad(platform::Error{"NSURLErrorDomain", -1009, {}});
    web().simulatePageLoad("http://127.0.0.1:8089/6.0/login/40374/done?code=x", platform::NavigationType::Other);
    loop->drain();
    EXPECT_NE(nav->presentedViewController(), nullptr);
    // The right bar button is the cancel button; it still works after a failed load.
    login->navigationItem().rightBarButtonItem()->press();
    loop->advance(1);
    EXPECT_EQ(opener->cancels, 1);
    EXPECT_EQ(opener->refreshes, 0);
    EXPECT_EQ(nav->presentedViewController(), nullptr);
}

}  // namespace
