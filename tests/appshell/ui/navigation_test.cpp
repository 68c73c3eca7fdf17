// The navigation controller of the template screens: the section menu kept in step with the
// stack, the click counter, the pop transition, the sign-in prompts and their alert answers, and
// the activity wheel.

#include "ShellUiTest.h"

#include "accounts/LoginController.h"
#include "appshell/ArborNavigationController.h"
#include "appshell/ZVCustomActivityView.h"
#include "appshell/ZVMainWindow.h"
#include "appshell/ZVScreenMessages.h"
#include "core/ZVLocalizedString.h"
#include "platform/ui/WebView.h"
#include "screens/ZVArticlesViewController.h"
#include "screens/ZVHomeViewController.h"
#include "screens/ZVSectionViewController.h"

using namespace platform;

namespace {

// A template screen that keeps its hands off page loading, for stack tests.
template <class Base>
class Quiet : public Base {
public:
    // With an empty url no request is set at all. The qualified call is needed because Base is a
    // template parameter, so a plain setWebRequest would not be looked up in it. It also bypasses
    // any override in a class derived from this one.
    explicit Quiet(std::string url = "") {
        if (!url.empty()) Base::setWebRequest(UrlRequest::withString(url));
    }
    // None of these five overrides calls Base, so loading the view or moving the screen in the
    // stack runs none of the template screens' own work, and what a test sees comes from the
    // controllers.
    void viewDidLoad() override {}
    void viewWillAppear(bool) override {}
    void viewDidAppear(bool) override {}
    void viewWillDisappear(bool) override {}
    void viewDidDisappear(bool) override {}
};
using Screen = Quiet<ZVViewController>;

// Implements the movie owner interface beside the screen, so a push that covers it can be seen as
// a count. The count also shows a second stop, which a flag would hide.
class MovieScreen : public Screen, public ZVMoviePlayerOwner {
public:
    void removeMoviePlayer() override { ++removed; }
    int removed = 0;
};

// Receives the request chosen on a confirmation page.
class LoaderScreen : public Screen {
public:
    // Records the address instead of passing the request to the base class, so the screen itself
    // keeps no request. Together with the loads counter this tells a request that was handed over
    // from one that was also loaded.
    void setWebRequest(const UrlRequest& request) override { given = request.url.absoluteString(); }
    void loadWebRequest() override { ++loads; }
    std::string given;
    int loads = 0;
};

// The members are built in the order they are declared, and nav takes root in its constructor, so
// root has to stay above nav.
struct NavigationTest : shelltest::ShellUiTest {
    std::shared_ptr<ZVMainWindow> window = std::make_shared<ZVMainWindow>();
    std::shared_ptr<Screen> root = std::make_shared<Screen>("http://host/root");
    std::shared_ptr<ArborNavigationController> nav = std::make_shared<ArborNavigationController>(root);
    std::shared_ptr<ZVSectionViewController> menu = std::make_shared<ZVSectionViewController>();

    // The delegate is given the window, the controller and the menu before the window is shown, so
    // whatever runs on showing finds them in place. The final drain lets pending work finish, so
    // each test starts from a settled stack.
    NavigationTest() {
        delegate().setWindow(window);
        delegate().setNavController(nav);
        delegate().setSectionViewController(menu);
        window->setRootViewController(nav);
        window->makeKeyAndVisible();
        loop->drain();
    }
    // The counter lives in a shared data source manager and not in the fixture, so a value left by
    // one case is still there for the next.
    int clicks() { return ZVDataSourceManager::sharedInstance().getClickCount(); }
};

// Home and article list screens reset the counter even with the menu closed. A plain screen resets
// it only when the push finds the menu open: the last two rows push the same kind of screen and
// differ in menuOpen alone.
TEST_F(NavigationTest, PushResetsTheClickCounterForHomeAndArticleListScreensOnly) {
    struct Case {
        const char* kind;
        // A factory and not a finished screen, so that each screen is built inside the loop, after
        // the counter and the menu have been set for its case.
        std::function<std::shared_ptr<ViewController>()> make;
        bool menuOpen;
        bool resets;
    };
    const std::vector<Case> cases{
        {"home", [] { return std::make_shared<Quiet<ZVHomeViewController>>(); }, false, true},
        {"article list", [] { return std::make_shared<Quiet<ZVArticlesViewController>>(); }, false, true},
        {"article, menu closed", [] { return std::make_shared<Screen>(); }, false, false},
        {"article, menu open", [] { return std::make_shared<Screen>(); }, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        // The counter must be above zero before the push; otherwise the zero expected of a
        // resetting screen would prove nothing.
        ZVDataSourceManager::sharedInstance().incrementClickCount();
        ASSERT_GT(clicks(), 0);
        menu->setIsOpen(c.menuOpen);
        auto screen = c.make();
        nav->pushViewController(screen, false);
        EXPECT_EQ(nav->topViewController(), screen.get());
        // Comparing two truth values checks both directions: a screen that should reset must leave
        // zero, and one that should not must leave the count standing.
        EXPECT_EQ(clicks() == 0, c.resets);
        EXPECT_FALSE(menu->isOpen()) << "every push closes the menu";
        // The third row leaves its click in the counter, so it is cleared here and cannot reach
        // the next case.
        ZVDataSourceManager::sharedInstance().resetClickCount();
    }
}

// Pushing the movie screen itself stops nothing. Its count goes from 0 to 1 only when the next
// push covers it.
TEST_F(NavigationTest, PushStopsTheMovieOfTheScreenBelow) {
    auto movie = std::make_shared<MovieScreen>();
    nav->pushViewController(movie, false);
    EXPECT_EQ(movie->removed, 0);
    nav->pushViewController(std::make_shared<Screen>(), false);
    EXPECT_EQ(movie->removed, 1);
}

// The menu's page list decides whether a pushed screen counts: article/9 is not in the list and
// leaves the current screen null, while section/2 is in it and becomes current.
TEST_F(NavigationTest, SwipeNavigationScreensBecomeTheMenusCurrentScreen) {
    menu->setPages({"http://host/section/1", "http://host/section/2"});
    auto other = std::make_shared<Screen>("http://host/article/9");
    nav->pushViewController(other, false);
    EXPECT_EQ(menu->currentViewController(), nullptr);

    auto section = std::make_shared<Screen>("http://host/section/2");
    nav->pushViewController(section, false);
    EXPECT_EQ(menu->currentViewController(), section);

    // Both neighbours are filled first, so that finding them null after the stack is replaced
    // shows that they were cleared and not merely never set.
    menu->setPrevViewController(other);
    menu->setNextViewController(other);
    auto first = std::make_shared<Screen>("http://host/section/1");
    nav->setViewControllers({root, first}, false);
    EXPECT_EQ(menu->currentViewController(), first);
    EXPECT_EQ(menu->prevViewController(), nullptr);
    EXPECT_EQ(menu->nextViewController(), nullptr);
    EXPECT_TRUE(log.contains("setViewControllers"));

    // The pop makes root the menu's current screen although its address is not among the pages set
    // above, so here the list does not hold it back as it did the pushed article.
    nav->popToViewController(root.get(), false);
    EXPECT_EQ(menu->currentViewController(), root);
}

// Two screens lie above root, so the pop returns two. The effect comes from a layer animation on
// the first subview of the navigation view, while the stack itself has already changed without a
// transition of its own.
TEST_F(NavigationTest, AnimatedPopToAScreenPushesFromTheRightUnlessTheSystemPopIsAsked) {
    nav->pushViewController(std::make_shared<Screen>(), false);
    nav->pushViewController(std::make_shared<Screen>(), false);
    auto popped = nav->popToViewController(root.get(), true);
    EXPECT_EQ(popped.size(), 2u);
    EXPECT_EQ(nav->topViewController(), root.get());
    EXPECT_FALSE(nav->isTransitioning()) << "the stack changes at once under the layer transition";
    const LayerAnimation* transition = nav->view().subviews().front()->animationForKey("someAnimation");
    ASSERT_NE(transition, nullptr);
    EXPECT_EQ(transition->transitionType, "push");
    EXPECT_EQ(transition->transitionSubtype, "fromRight");
    EXPECT_DOUBLE_EQ(transition->duration, 0.3);
    EXPECT_EQ(transition->timingFunction, "easeInEaseOut");
    // The animation switch is static and so shared by all views. A pop that left it off would take
    // the animations of unrelated views with it.
    EXPECT_TRUE(View::areAnimationsEnabled());

    // The first pop's animation is still attached under this key. Left there, it would be found
    // again below, and the null check on the second pop would fail.
    nav->view().subviews().front()->removeAnimationForKey("someAnimation");
    nav->pushViewController(std::make_shared<Screen>(), false);
    // The flag selects the other branch for one pop: no layer animation is attached, the
    // controller reports a running transition until the loop is drained, and the flag is already
    // false again before that.
    delegate().setPopControllerAnimation(true);
    nav->popToViewController(root.get(), true);
    EXPECT_EQ(nav->view().subviews().front()->animationForKey("someAnimation"), nullptr);
    EXPECT_TRUE(nav->isTransitioning()) << "the platform's own animated pop";
    EXPECT_FALSE(delegate().popControllerAnimation()) << "used once";
    loop->drain();
    EXPECT_EQ(nav->topViewController(), root.get());
}

TEST_F(NavigationTest, InteractivePopGestureIsOff) { EXPECT_FALSE(nav->interactivePopGestureRecognizer().isEnabled()); }

TEST_F(NavigationTest, OfflineSignInShowsTheNetworkAlertWhoseRetryOpensThePlatformSignInPage) {
    // The status is forced before the sign-in is asked for, since that is what turns the request
    // into an alert. Nothing may be presented at this point.
    Reachability::setForcedStatus(NotReachable);
    nav->displayLoginView(UrlRequest::withString("http://host/asked-for"));
    loop->drain();
    auto alert = AlertView::topAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->tag(), 11);
    EXPECT_EQ(nav->presentedViewController(), nullptr);

    // The connection is back before button 1 is pressed, so the answer opens the sign-in page this
    // time. The page loads the platform's own sign-in address and not the one first asked for, and
    // reports to the screen on top of the stack, here root.
    Reachability::setForcedStatus(ReachableViaWiFiNetwork);
    ASSERT_TRUE(alert->pressButtonAtIndex(1));
    auto* wrapper = dynamic_cast<NavigationController*>(nav->presentedViewController());
    ASSERT_NE(wrapper, nullptr);
    EXPECT_EQ(wrapper->modalPresentationStyle(), ModalPresentationStyle::FormSheet);
    EXPECT_EQ(wrapper->modalTransitionStyle(), ModalTransitionStyle::CrossDissolve);
    auto* login = dynamic_cast<LoginController*>(wrapper->topViewController());
    ASSERT_NE(login, nullptr);
    EXPECT_FALSE(login->isNeedToDismiss) << "set by the opener, cleared when the page's view loaded";
    EXPECT_EQ(login->mDelegate, root.get());
    EXPECT_EQ(login->tempWebView()->request().url.absoluteString(), "http://127.0.0.1:8089/6.0//login/12345");
}

// The message is weighed before the tag. Tag 11 opens the sign-in page for an unknown message, yet
// not for LoginDialogueMsg, while the first three messages open it with tag 0. Button 0 opens
// nothing even for a message that would.
TEST_F(NavigationTest, SignInAlertAnswersByMessageAndTag) {
    struct Case {
        std::string message;
        int tag;
        long button;
        bool opensSignIn;
    };
    const std::vector<Case> cases{
        {ZVLocalizedString("LoginDialogueMsgForShout"), 0, 1, true},
        {ZVLocalizedString("LoginDialogueMsgForAddFav"), 0, 1, true},
        {ZVLocalizedString("TwitterLoginMessage"), 0, 1, true},
        {ZVLocalizedString("LoginDialogueMsgForShout"), 0, 0, false},
        {ZVLocalizedString("LoginDialogueMsg"), 11, 1, false},
        {ZVLocalizedString("LoginDialogueMsgForComment"), 0, 1, false},
        {"Something else", 11, 1, true},
        {"Something else", 0, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message + " tag " + std::to_string(c.tag) + " button " + std::to_string(c.button));
        nav->showLoginAlertView(c.message);
        auto alert = AlertView::topAlert();
        ASSERT_NE(alert, nullptr);
        EXPECT_EQ(alert->buttonTitleAtIndex(0), ZVLocalizedString("Cancel"));
        EXPECT_EQ(alert->buttonTitleAtIndex(1), ZVLocalizedString("Login"));
        // The tag is set after the alert is up, which works because the answer reads it when the
        // button is pressed. This lets the table pair any message with any tag.
        alert->setTag(c.tag);
        alert->pressButtonAtIndex(c.button);
        EXPECT_EQ(nav->presentedViewController() != nullptr, c.opensSignIn);
        // A page left presented would make the next row that expects none fail, so it is dismissed
        // without animation and the loop is drained before the next alert.
        if (nav->presentedViewController()) {
            nav->dismissViewController(false);
            loop->drain();
        }
    }
}

// The message matches none of the known ones, so tag 11 is what opens the page. The device kind is
// set before that because the address is put together on opening; on a phone it ends in the dev
// query, which the tablet address lacks.
TEST_F(NavigationTest, SignInUrlOfAPhoneSaysSo) {
    Application::shared().setDeviceKind(DeviceKind::Phone);
    nav->showLoginAlertView("x");
    auto alert = AlertView::topAlert();
    alert->setTag(11);
    alert->pressButtonAtIndex(1);
    auto* wrapper = dynamic_cast<NavigationController*>(nav->presentedViewController());
    ASSERT_NE(wrapper, nullptr);
    auto* login = dynamic_cast<LoginController*>(wrapper->topViewController());
    ASSERT_NE(login, nullptr);
    EXPECT_EQ(login->tempWebView()->request().url.absoluteString(),
              "http://127.0.0.1:8089/6.0//login/12345?dev=smartphone");
}

TEST_F(NavigationTest, ConfirmationRequestGoesToTheWaitingScreenOnce) {
    auto loader = std::make_shared<LoaderScreen>();
    // Only a plain pointer is handed over here, so the test's own shared pointer has to keep the
    // loader alive until the request has been passed on.
    nav->viewControllerDelegate = loader.get();
    nav->loadLoginViewRequest(UrlRequest::withString("http://host/next"));
    EXPECT_EQ(loader->given, "http://host/next");
    EXPECT_EQ(loader->loads, 1);
    EXPECT_EQ(nav->viewControllerDelegate, nullptr);
    // The first request cleared the delegate, so this one has no receiver and the load count stays
    // at 1.
    nav->loadLoginViewRequest(UrlRequest::withString("http://host/again"));
    EXPECT_EQ(loader->loads, 1);
}

TEST_F(NavigationTest, SocialSignInScreenIsPresentedWithTheRequest) {
    nav->showLoginView(UrlRequest::withString("http://host/social"));
    auto* wrapper = dynamic_cast<NavigationController*>(nav->presentedViewController());
    ASSERT_NE(wrapper, nullptr);
    EXPECT_EQ(wrapper->topViewController()->className(), "LoginViewController");
}

TEST_F(NavigationTest, ActivityWheelIsShownOncePerViewAndRemovedWithIt) {
    auto host = std::make_shared<View>(Rect{0, 0, 300, 200});
    nav->setActivityViewForView(*host);
    auto first = nav->mDimSpinningWheelView();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->superview(), host.get());
    EXPECT_EQ(first->tag(), 12);
    // The two centres are in different coordinates, the wheel's in the host and the host's in its
    // superview. They agree, at (150, 100), only because the host has its origin at zero.
    EXPECT_EQ(first->center(), host->center());

    nav->setActivityViewForView(*host);
    EXPECT_EQ(nav->mDimSpinningWheelView(), first) << "a second request keeps the first wheel";
    EXPECT_EQ(shelltest::countTagged(*host, 12), 1);

    // A wheel on another view replaces the one shown before.
    auto other = std::make_shared<View>(Rect{0, 0, 100, 100});
    nav->setActivityViewForView(*other);
    EXPECT_EQ(first->superview(), nullptr);

    // The controller remembers a single wheel, which now sits on the other view. Removing from the
    // first host must therefore leave that reference alone; only the removal from the view that
    // holds the wheel clears it.
    nav->removeActivityView(*host);  // nothing there any more
    EXPECT_NE(nav->mDimSpinningWheelView(), nullptr);
    nav->removeActivityView(*other);
    EXPECT_EQ(nav->mDimSpinningWheelView(), nullptr);
    EXPECT_EQ(other->viewWithTag(12), nullptr);
}

}  // namespace
