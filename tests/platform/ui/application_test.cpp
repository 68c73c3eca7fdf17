// The application: lifecycle order, outside URLs, badge, device kind and screen, the command
// line, and alerts pressed by a test.

#include <gtest/gtest.h>

#include "UiTest.h"
#include "platform/NotificationCenter.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/OutsideOpener.h"
#include "platform/ui/Window.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>

using namespace platform;
using uitest::Journal;

namespace {

// The application, its outside openers and its alerts are driven through their public calls, and
// the callbacks that reach small delegates are compared as journals, which checks their order as
// well as their presence. The fixture gives every test a fresh shared application, a manual main
// loop and an empty list of alerts. What the system would normally do, such as sending the
// application to the background, a test does by calling it. When a real program is launched
// through the application, its answer comes by way of the main loop, so the test has to turn or
// advance that loop.
struct ApplicationTest : uitest::UiTest {};

// All callbacks write into one journal, so their order relative to each other can be compared.
// Launch options are written as JSON text, which makes {"url": "x"} appear as launch {"url":"x"}.
struct LifecycleDelegate : ApplicationDelegate {
    Journal journal;
    bool didFinishLaunchingWithOptions(Application&, const Json& options) override {
        journal.push_back("launch " + options.dump());
        return true;
    }
    void applicationDidBecomeActive(Application&) override { journal.push_back("active"); }
    void applicationWillResignActive(Application&) override { journal.push_back("resign"); }
    void applicationDidEnterBackground(Application&) override { journal.push_back("background"); }
    void applicationWillEnterForeground(Application&) override { journal.push_back("foreground"); }
    void applicationWillTerminate(Application&) override { journal.push_back("terminate"); }
    bool openURL(Application&, const Url& url, const std::string& source) override {
        journal.push_back("open " + url.absoluteString() + " from " + source);
        return true;
    }
};

TEST_F(ApplicationTest, LifecycleEventsComeInTheSystemsOrderAndOnlyFromTheirState) {
    auto delegate = std::make_shared<LifecycleDelegate>();
    auto& app = Application::shared();
    app.setDelegate(delegate);
    EXPECT_TRUE(app.finishLaunching(Json{{"url", "x"}}));
    EXPECT_FALSE(app.finishLaunching()) << "one launch per run";
    app.becomeActive();        // already active: ignored
    app.enterForeground();     // not in the background: ignored
    // One call from the active state gives two entries, resign and then background. Coming back
    // gives two as well, foreground and then active.
    app.enterBackground();
    app.enterBackground();     // ignored
    app.enterForeground();
    app.resignActive();
    app.becomeActive();
    app.terminate();
    app.becomeActive();        // terminated: ignored
    EXPECT_EQ(delegate->journal, (Journal{"launch {\"url\":\"x\"}", "active", "resign", "background", "foreground",
                                          "active", "resign", "active", "terminate"}));
    EXPECT_TRUE(app.isTerminated());
    // A URL still reaches the delegate after termination; only the lifecycle events are shut off
    // by it.
    EXPECT_TRUE(app.deliverOpenURL(Url("zelvo://article/12"), "browser"));
    EXPECT_FALSE(app.deliverOpenURL(Url("not a url")));
    // The last entry is still the first URL, so the text that failed to parse never got to the
    // delegate.
    EXPECT_EQ(delegate->journal.back(), "open zelvo://article/12 from browser");
}

TEST_F(ApplicationTest, PushAndBackgroundFetchReachTheDelegateAndTheFetchAnswersOnce) {
    struct Delegate : ApplicationDelegate {
        Journal journal;
        void didRegisterForRemoteNotificationsWithDeviceToken(Application&, const std::string& token) override {
            journal.push_back("token " + token);
        }
        void didReceiveRemoteNotification(Application&, const Json& info) override { journal.push_back(info.dump()); }
        // Answers twice on purpose: the caller must get NewData and never see Failed.
        void performFetchWithCompletionHandler(Application&, std::function<void(BackgroundFetchResult)> done) override {
            done(BackgroundFetchResult::NewData);
            done(BackgroundFetchResult::Failed);
        }
    };
    auto& app = Application::shared();
    std::vector<BackgroundFetchResult> results;
    // No delegate is set at this point, so the application itself answers NoData. That is the
    // first of the two results compared below.
    app.performBackgroundFetch([&](BackgroundFetchResult r) { results.push_back(r); });
    auto delegate = std::make_shared<Delegate>();
    app.setDelegate(delegate);
    app.deliverDeviceToken("abc");
    app.deliverRemoteNotification(Json{{"aps", {{"badge", 2}}}});
    app.performBackgroundFetch([&](BackgroundFetchResult r) { results.push_back(r); });
    EXPECT_EQ(results, (std::vector{BackgroundFetchResult::NoData, BackgroundFetchResult::NewData}));
    EXPECT_EQ(delegate->journal, (Journal{"token abc", "{\"aps\":{\"badge\":2}}"}));
}

TEST_F(ApplicationTest, ScreensDecideTheStatusBarOnlyWhenTheApplicationLetsThem) {
    struct Viewer : ViewController {
        bool prefersStatusBarHidden() const override { return true; }
        StatusBarStyle preferredStatusBarStyle() const override { return StatusBarStyle::LightContent; }
    };
    auto window = std::make_shared<Window>();
    auto viewer = std::make_shared<Viewer>();
    window->setRootViewController(viewer);
    window->makeKeyAndVisible();
    auto& app = Application::shared();
    // With the setting still off, the viewer's wish to hide the bar has no effect, although its
    // window is on screen.
    viewer->setNeedsStatusBarAppearanceUpdate();
    EXPECT_FALSE(app.isStatusBarHidden());
    app.setViewControllerBasedStatusBarAppearance(true);
    // Asked for again because the test relies on this call, made after the setting is on, to apply
    // both the hiding and the style.
    viewer->setNeedsStatusBarAppearanceUpdate();
    EXPECT_TRUE(app.isStatusBarHidden());
    EXPECT_EQ(app.statusBarStyle(), StatusBarStyle::LightContent);
    // The bounds are worked out for the orientation passed in, not the current one: the 768 by
    // 1024 portrait screen gives 1024 by 768.
    EXPECT_EQ(app.screenBoundsForOrientation(InterfaceOrientation::LandscapeLeft), (Rect{0, 0, 1024, 768}));
}

TEST_F(ApplicationTest, OutsideURLsAreRecordedAndHandedToTheDesktopOpener) {
    auto& app = Application::shared();
    // The answer of one hand-over (the recorder answers at once).
    const auto opens = [&app](const std::string& url) {
        // Empty until the callback runs, so a missing answer differs from a refusal. Returning it
        // straight after the call works only because these answers arrive before openURL returns.
        std::optional<bool> answer;
        app.openURL(Url(url), [&answer](bool opened) { answer = opened; });
        return answer;
    };
    EXPECT_EQ(opens("https://example.org/store"), false) << "no opener: nothing can open it";
    EXPECT_FALSE(app.canOpenURL(Url("https://example.org/store")));
    auto recorder = std::make_shared<RecordingOutsideOpener>();
    app.setOutsideOpener(recorder);
    // The scheme is compared without regard to case.
    EXPECT_TRUE(app.canOpenURL(Url("HTTPS://example.org/store")));
    EXPECT_FALSE(app.canOpenURL(Url("ssh://example.org/")));
    EXPECT_EQ(opens("mailto:someone@example.org"), true);
    EXPECT_EQ(opens(""), false);
    EXPECT_EQ(opens("ssh://example.org/"), false);
    // The empty URL and the ssh one were refused before the hand-over, so the opener saw a single
    // URL.
    EXPECT_EQ(recorder->opened(), (std::vector<std::string>{"mailto:someone@example.org"}));
    // The application's own list holds every URL passed to openURL, refused ones included, in
    // order. Questions asked through canOpenURL leave no entry.
    EXPECT_EQ(app.openedURLs(), (std::vector<std::string>{"https://example.org/store", "mailto:someone@example.org", "",
                                                          "ssh://example.org/"}));
}

// The desktop form hands the URL to its program as one argument: a URL full of shell words
// reaches the program whole and runs nothing.
TEST_F(ApplicationTest, TheDesktopOpenerPassesTheUrlAsOneArgumentWithoutAShell) {
    // The process id keeps runs that share a temporary directory apart.
    const std::string dir = ::testing::TempDir() + "/opener-" + std::to_string(::getpid());
    std::filesystem::create_directories(dir);
    const std::string script = dir + "/open";
    const std::string out = dir + "/args";
    {
        std::ofstream file(script);
        // The script prints the number of its arguments and then each argument, every item
        // followed by a bar, since printf repeats its format. A single whole URL gives "1|" + URL
        // + "|"; a split one would change both the count and the bars.
        file << "#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" > '" << out << "'\n";
    }
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    DesktopOutsideOpener opener;
    opener.setProgram(script);
    // Waiting for the program means the argument file is complete when openURL returns and can be
    // read at once.
    opener.setWaitsForProgram(true);
    // Contains a command substitution, quotes, semicolons and an ampersand, all of which a shell
    // would act on. The comparison below demands every character back unchanged.
    const std::string hostile = "https://example.org/a?q=$(touch%20" + dir + "/pwned);x=';id;'&y=1";
    ASSERT_TRUE(opener.openURL(Url(hostile)));
    std::string args;
    {
        std::ifstream in(out);
        std::getline(in, args);
    }
    EXPECT_EQ(args, "1|" + hostile + "|");
    EXPECT_FALSE(std::filesystem::exists(dir + "/pwned"));
    EXPECT_FALSE(opener.openURL(Url("")));
    std::filesystem::remove_all(dir);
}

// The opening's answer is the program's: a program that finds nothing to open (xdg-open without a
// browser ends with a failure at once) is a failure, and the person is told when only the short
// form was asked for; a program still running after the hand-over time has opened the link.
TEST_F(ApplicationTest, TheDesktopOpenerAnswersWhatItsProgramDid) {
    const std::string dir = ::testing::TempDir() + "/opener-ends-" + std::to_string(::getpid());
    std::filesystem::create_directories(dir);
    // Writes a shell script, makes it executable and returns its path. The stream is a temporary,
    // closed at the end of its statement, so the script is complete before anything can run it.
    auto program = [&](const std::string& name, const std::string& body) {
        const std::string path = dir + "/" + name;
        std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
        return path;
    };
    // The "stays" script sleeps in a loop until this file exists or the directory is gone, so it
    // cannot outlive the test for long.
    const std::string release = dir + "/release";
    const struct {
        std::string program;
        bool opened;
    } cases[] = {
        {program("no-browser", "exit 3"), false},
        {program("opens", "exit 0"), true},
        {program("stays", "while [ -d '" + dir + "' ] && [ ! -e '" + release + "' ]; do sleep 0.05; done"), true},
        {dir + "/missing", false},
    };
    auto opener = std::make_shared<DesktopOutsideOpener>();
    // Counted in the time of the manual loop: advance(30) below gets there without a real wait.
    opener->setHandOverSeconds(30);
    auto& app = Application::shared();
    app.setOutsideOpener(opener);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program);
        // Starts each case without alerts, so one found at the end could only come from this case.
        AlertView::resetForTesting();
        opener->setProgram(c.program);
        std::optional<bool> answer;
        app.openURL(Url("https://example.org/page"), [&](bool opened) { answer = opened; });
        if (c.program.find("stays") != std::string::npos) {
            // One turn of the loop while the script is still running must not produce an answer.
            loop->runOnce();
            EXPECT_FALSE(answer) << "no answer before the program ends or the hand-over time";
            loop->advance(30);
        } else {
            // These programs end in real time, or cannot be started at all, so the loop is turned
            // until the answer arrives, with a limit in case it never does.
            ASSERT_TRUE(loop->runUntil([&] { return answer.has_value(); }, 10));
        }
        ASSERT_TRUE(answer);
        EXPECT_EQ(*answer, c.opened);
        EXPECT_TRUE(AlertView::visibleAlerts().empty()) << "telling is the caller's";
    }
    // Lets the waiting script finish before its directory is removed.
    std::ofstream(release) << "";
    app.setOutsideOpener(nullptr);
    std::filesystem::remove_all(dir);
}

TEST_F(ApplicationTest, BadgeNeverGoesBelowZero) {
    auto& app = Application::shared();
    app.setApplicationIconBadgeNumber(5);
    EXPECT_EQ(app.applicationIconBadgeNumber(), 5);
    // A negative number is stored as 0; it is neither ignored, which would leave 5, nor
    // subtracted.
    app.setApplicationIconBadgeNumber(-3);
    EXPECT_EQ(app.applicationIconBadgeNumber(), 0);
}

TEST_F(ApplicationTest, ScreenFollowsTheDeviceKindOrientationAndStatusBar) {
    auto& app = Application::shared();
    const struct {
        DeviceKind kind;
        InterfaceOrientation orientation;
        Rect bounds;
    } cases[] = {
        {DeviceKind::Tablet, InterfaceOrientation::Portrait, {0, 0, 768, 1024}},
        {DeviceKind::Tablet, InterfaceOrientation::LandscapeLeft, {0, 0, 1024, 768}},
        {DeviceKind::Phone, InterfaceOrientation::Portrait, {0, 0, 375, 667}},
        {DeviceKind::Phone, InterfaceOrientation::LandscapeRight, {0, 0, 667, 375}},
    };
    for (const auto& c : cases) {
        app.setDeviceKind(c.kind);
        app.setStatusBarOrientation(c.orientation);
        EXPECT_EQ(app.screenBounds(), c.bounds);
        // The bar is 20 high across the full width in either orientation, and the application
        // frame is what remains below it. A phone on its side, 667 by 375, leaves a frame of 667
        // by 355 starting at y = 20.
        EXPECT_EQ(app.statusBarFrame(), (Rect{0, 0, c.bounds.width(), 20}));
        EXPECT_EQ(app.applicationFrame(), (Rect{0, 20, c.bounds.width(), c.bounds.height() - 20}));
        // Back to portrait, so that each case changes the device kind from the same starting
        // orientation.
        app.setStatusBarOrientation(InterfaceOrientation::Portrait);
    }
    app.setStatusBarHidden(true);
    EXPECT_TRUE(app.statusBarFrame().isEmpty());
    // A hidden bar takes no room, so the application frame covers the whole screen again.
    EXPECT_EQ(app.applicationFrame(), app.screenBounds());
    app.setStatusBarStyle(StatusBarStyle::LightContent);
    EXPECT_EQ(app.statusBarStyle(), StatusBarStyle::LightContent);

    auto window = std::make_shared<Window>();
    // The window already exists when the size changes, so its bounds must be updated, not just
    // read at creation.
    app.setScreenPortraitSize({320, 480});
    EXPECT_EQ(window->bounds(), (Rect{0, 0, 320, 480})) << "windows follow the screen";
}

TEST_F(ApplicationTest, TurningTheDevicePostsItsNotificationEvenWhenTheInterfaceStays) {
    int posted = 0;
    auto token = NotificationCenter::defaultCenter().addObserver(kDeviceOrientationDidChangeNotification, nullptr,
                                                                 [&](const Notification&) { ++posted; });
    auto& app = Application::shared();
    // Lying face up matches no interface orientation, so the interface does not turn and the
    // answer is false. The notification is posted all the same, which is why two are counted
    // below.
    EXPECT_FALSE(app.setDeviceOrientation(DeviceOrientation::FaceUp));
    EXPECT_TRUE(app.setDeviceOrientation(DeviceOrientation::PortraitUpsideDown)) << "no window: nothing refuses";
    EXPECT_EQ(posted, 2);
    EXPECT_EQ(app.statusBarOrientation(), InterfaceOrientation::PortraitUpsideDown);
    // The observer refers to a local counter, and the fixture does not reset the notification
    // center, so it has to go before the test returns.
    NotificationCenter::defaultCenter().removeObserver(token);
}

TEST_F(ApplicationTest, CommandLineTakesTheDeviceKind) {
    const struct {
        std::vector<std::string> args;
        std::optional<DeviceKind> kind;  // nullopt: an error
        std::vector<std::string> left;
    } cases[] = {
        {{"--headless", "--device", "phone", "--home", "h"}, DeviceKind::Phone, {"--headless", "--home", "h"}},
        {{"--device=tablet"}, DeviceKind::Tablet, {}},
        {{"--device", "watch"}, std::nullopt, {}},
        {{"--device"}, std::nullopt, {}},
        {{"--other"}, DeviceKind::Tablet, {"--other"}},
    };
    // Taken by value because applyCommandLine removes the arguments it understands from the list
    // it is given, and the table is const.
    for (auto c : cases) {
        // A fresh application for each case: the last one names no device and must find the
        // default, not the kind set by an earlier case. The reference is taken after the reset
        // because the reset replaces the instance.
        Application::resetForTesting();
        auto& app = Application::shared();
        auto error = app.applyCommandLine(c.args);
        if (!c.kind) {
            EXPECT_TRUE(error) << c.args.size();
            continue;
        }
        EXPECT_FALSE(error) << *error;
        EXPECT_EQ(app.deviceKind(), *c.kind);
        // Only the device option and its value are taken out; the other arguments stay in their
        // order for whoever reads them next.
        EXPECT_EQ(c.args, c.left);
    }
    EXPECT_EQ(Application::shared().screenPortraitSize(), (Size{768, 1024}));
}

// ---- alerts --------------------------------------------------------------------------------------

struct AlertJournal : AlertViewDelegate {
    Journal journal;
    void clickedButtonAtIndex(AlertView& a, long i) override { note(a, "clicked", i); }
    void willPresentAlertView(AlertView& a) override { note(a, "willPresent", -1); }
    void didPresentAlertView(AlertView& a) override { note(a, "didPresent", -1); }
    void willDismissWithButtonIndex(AlertView& a, long i) override { note(a, "willDismiss", i); }
    void didDismissWithButtonIndex(AlertView& a, long i) override { note(a, "didDismiss", i); }
    void alertViewCancel(AlertView& a) override { note(a, "cancel", -1); }
    // An entry starts with the alert's tag. A negative index means there is none and is left out,
    // so tag 11 with index 1 gives "11 clicked 1", while -1 gives "11 willPresent".
    void note(AlertView& a, const char* what, long i) {
        journal.push_back(std::to_string(a.tag()) + " " + what + (i >= 0 ? " " + std::to_string(i) : ""));
    }
};

TEST_F(ApplicationTest, AnAlertPressedByATestReachesItsDelegateWithTheIndex) {
    AlertJournal delegate;
    auto alert = AlertView::create("ConnectionErrorTitle", "ConnectionErrorMsg", &delegate, "cancel", {"TryAgain"});
    alert->setTag(11);
    // The cancel button takes index 0 and the other titles follow it, so "TryAgain" is 1.
    EXPECT_EQ(alert->cancelButtonIndex(), 0);
    EXPECT_EQ(alert->firstOtherButtonIndex(), 1);
    EXPECT_EQ(alert->buttonTitleAtIndex(1), "TryAgain");
    EXPECT_EQ(alert->buttonTitleAtIndex(7), "");
    EXPECT_FALSE(alert->pressButtonAtIndex(1)) << "not shown yet";
    alert->show();
    // Showing an alert twice has no further effect: it is listed once, and the journal holds one
    // pair of present entries.
    alert->show();
    ASSERT_EQ(AlertView::visibleAlerts().size(), 1u);
    EXPECT_EQ(AlertView::topAlert(), alert);
    // Two buttons make 0 and 1 the valid indexes. The refused press leaves the alert on screen and
    // writes nothing, so the next press still works.
    EXPECT_FALSE(alert->pressButtonAtIndex(2));
    EXPECT_TRUE(AlertView::topAlert()->pressButtonWithTitle("TryAgain"));
    EXPECT_EQ(delegate.journal, (Journal{"11 willPresent", "11 didPresent", "11 clicked 1", "11 willDismiss 1",
                                         "11 didDismiss 1"}));
    EXPECT_TRUE(AlertView::visibleAlerts().empty());
    EXPECT_FALSE(alert->isVisible());
}

// A screen closed before its alert is answered is not called: its alert forgets it, and a
// delegate that closes itself while answering hears nothing more.
TEST_F(ApplicationTest, AnAlertAnsweredAfterItsDelegateIsGoneTellsNoOne) {
    Journal survivors;
    auto gone = std::make_unique<AlertJournal>();
    auto alert = AlertView::create("", "ConnectionErrorMsg", gone.get(), "cancel", {"TryAgain"});
    alert->setTag(5);
    alert->show();
    // The delegate is destroyed while its alert is on screen, and this alone must clear the
    // pointer the alert holds.
    gone.reset();
    EXPECT_EQ(alert->delegate(), nullptr);
    // The press still counts and closes the alert; there is just no one to tell.
    EXPECT_TRUE(alert->pressButtonAtIndex(1));

    struct ClosesOnClick : AlertJournal {
        std::unique_ptr<ClosesOnClick>* owner = nullptr;
        // The journal is a member and dies with the object, so it is copied out before the owner
        // is reset. The reset destroys this very object, so it has to be the last statement, and
        // the alert must not use its delegate after the click.
        void clickedButtonAtIndex(AlertView& a, long i) override {
            note(a, "clicked", i);
            *owner_journal = journal;
            owner->reset();
        }
        Journal* owner_journal = nullptr;
    };
    auto closing = std::make_unique<ClosesOnClick>();
    // Points at the local unique_ptr that owns the object, so the object can release itself from
    // inside the callback.
    closing->owner = &closing;
    closing->owner_journal = &survivors;
    auto second = AlertView::create("", "msg", closing.get(), "cancel", {});
    second->setTag(6);
    second->show();
    EXPECT_TRUE(second->pressButtonAtIndex(0));
    EXPECT_EQ(closing, nullptr);
    EXPECT_EQ(survivors, (Journal{"6 willPresent", "6 didPresent", "6 clicked 0"}));
    EXPECT_TRUE(AlertView::visibleAlerts().empty());
}

TEST_F(ApplicationTest, AlertsWithoutCancelNumberOtherButtonsFromZeroAndStayAliveWhileShown) {
    AlertJournal delegate;
    std::weak_ptr<AlertView> weak;
    {
        // Without a cancel title the cancel index is -1 and "OK" moves up to 0; the button added
        // later gets 1.
        auto alert = AlertView::create("", "Articles_template_downloadingMsg", &delegate, std::nullopt, {"OK"});
        EXPECT_EQ(alert->cancelButtonIndex(), -1);
        EXPECT_EQ(alert->firstOtherButtonIndex(), 0);
        EXPECT_EQ(alert->addButtonWithTitle("More"), 1);
        weak = alert;
        alert->show();
    }
    ASSERT_FALSE(weak.expired()) << "the visible list keeps a shown alert";
    // The temporary from lock() keeps the alert alive until the call has ended, although dismissal
    // takes it off the visible list. Its release at the end of the statement destroys the alert,
    // which is why the weak pointer has expired on the next line.
    weak.lock()->cancel();
    EXPECT_TRUE(weak.expired());
    // With no cancel button the dismissal carries a negative index, which the journal leaves out.
    // The leading 0 is the tag of an alert that was never given one.
    EXPECT_EQ(delegate.journal, (Journal{"0 willPresent", "0 didPresent", "0 cancel", "0 willDismiss", "0 didDismiss"}));
}

TEST_F(ApplicationTest, APresenterSeesAlertsComeAndGo) {
    struct Presenter : AlertPresenter {
        Journal j;
        void showAlert(AlertView& a) override { j.push_back("show " + a.title()); }
        void dismissAlert(AlertView& a) override { j.push_back("dismiss " + a.title()); }
    } presenter;
    // The presenter is a local held by plain pointer in state shared by all alerts, so it must be
    // taken out again before the test ends, but only after the dismissal it is meant to see.
    AlertView::setPresenter(&presenter);
    auto a = AlertView::create("Error", "m", nullptr, "Ok");
    a->setAlertViewStyle(AlertViewStyle::PlainTextInput);
    a->show();
    // This style has a single text field: index 0 accepts text and index 1 is refused.
    EXPECT_TRUE(a->setTextFieldTextAtIndex(0, "typed"));
    EXPECT_FALSE(a->setTextFieldTextAtIndex(1, "no such field"));
    a->dismissWithClickedButtonIndex(0, true);
    AlertView::setPresenter(nullptr);
    EXPECT_EQ(presenter.j, (Journal{"show Error", "dismiss Error"}));
    // The typed text can still be read once the alert is dismissed.
    EXPECT_EQ(a->textFieldTextAtIndex(0), "typed");
}

}  // namespace
