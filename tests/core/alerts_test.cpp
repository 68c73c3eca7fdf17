// The network alert (suppressed while reachable unless it is the slow-network alert, buttons made
// from the titles, shown on the main thread, one at a time for the application delegate).

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

#include "appshell/Zelvo_IPadAppDelegate.h"
#include "core/ZVLocalizedString.h"
#include "core/ZVUtilities.h"
#include "platform/Bundle.h"
#include "platform/MainLoop.h"
#include "platform/ui/AlertView.h"
#include "support/ProcessState.h"

using platform::AlertView;

namespace {

// Remembers the buttons pressed on its alerts.
class RecordingDelegate : public platform::AlertViewDelegate {
public:
    // Keeps the alert's tag beside the button index, so a test with two alerts can tell which one
    // was answered and in what order.
    void clickedButtonAtIndex(AlertView& alert, long index) override { pressed.push_back({alert.tag(), index}); }
    std::vector<std::pair<int, long>> pressed;
};

// The application delegate answers its own alerts.
class AlertAnsweringAppDelegate : public Zelvo_IPadAppDelegate {};

class AlertsTest : public ::testing::Test {
protected:
    // `loop_` starts out null and is filled by resetSharedInstances(), so that call comes first.
    // The localizations are set on the main bundle and must therefore follow the change of its
    // path. With no message table, texts come from the fixture bundle.
    void SetUp() override {
        zvtest::resetSharedInstances(loop_);
        platform::Bundle::setMainBundlePath(std::string(ZV_TEST_FIXTURES) + "/B_bundle");
        platform::Bundle::main().setPreferredLocalizations({"en"});
        ZVSetMessageTableSource(nullptr);
    }
    // Drains first, so alerts still queued run while the shared state they use exists; the state
    // is released and the bundle path put back after that.
    void TearDown() override {
        loop_->drain();
        zvtest::releaseProcessState();
        platform::Bundle::setMainBundlePath("");
    }

    // Reachability lives on the shared application delegate, even in tests that pass a local
    // delegate to receive the alert.
    static void setReachable(bool reachable) { ZVUtilities::getAppDelegate().setIsReachable(reachable); }
    static std::vector<std::shared_ptr<AlertView>> shown() { return AlertView::visibleAlerts(); }
    static std::vector<std::string> buttonTitles(const AlertView& alert) {
        std::vector<std::string> titles;
        for (long i = 0; i < alert.numberOfButtons(); ++i) titles.push_back(alert.buttonTitleAtIndex(i));
        return titles;
    }

    std::shared_ptr<platform::ManualMainLoop> loop_;
};

TEST_F(AlertsTest, NetworkAlertIsSuppressedWhileReachableExceptTheSlowNetworkAlert) {
    // `title` and `message` are compared for the shown cases alone; the suppressed ones leave them
    // empty. Tag 14 shows how reachability decides: nothing while reachable, "No connection" once
    // it is lost. Tag 1 gives the slow-network text either way.
    struct Case {
        bool reachable;
        int tag;
        bool shown;
        const char* title;
        const char* message;
    };
    const Case cases[] = {
        {true, 14, false, "", ""},
        {true, 0, false, "", ""},
        {true, 1, true, "Slow network", "The network is slow."},
        {false, 1, true, "Slow network", "The network is slow."},
        {false, 14, true, "No connection", "Please check your connection."},
        {false, 0, true, "No connection", "Please check your connection."},
    };
    for (const Case& c : cases) {
        // Clears the alerts of the previous case, so the expected count is 1 or 0 and does not
        // grow with the table.
        AlertView::resetForTesting();
        setReachable(c.reachable);
        ZVUtilities::displayInternetAlertMessageWithTag(c.tag, nullptr, std::nullopt, std::nullopt);
        loop_->drain();
        const auto alerts = shown();
        ASSERT_EQ(alerts.size(), c.shown ? 1u : 0u) << "reachable " << c.reachable << " tag " << c.tag;
        // A suppressed case has no alerts[0] to look at.
        if (!c.shown) continue;
        EXPECT_EQ(alerts[0]->title(), c.title);
        EXPECT_EQ(alerts[0]->message(), c.message);
        EXPECT_EQ(alerts[0]->tag(), c.tag);  // tag 0: no tag set
    }
}

TEST_F(AlertsTest, ButtonsComeFromTheLocalizedTitles) {
    // Optional titles keep "no title" apart from "empty title": a missing second title yields a
    // single button, while an empty one yields a second button with empty text.
    struct Case {
        std::optional<std::string> title1, title2;
        std::vector<std::string> buttons;
        long cancelIndex;
    };
    const Case cases[] = {
        {"cancel", "TryAgain", {"Cancel", "Retry"}, 0},
        {"cancel", std::nullopt, {"Cancel"}, 0},
        {std::nullopt, "TryAgain", {"Retry"}, 0},
        {std::nullopt, std::nullopt, {"Try again"}, 0},
        {"go_back", "", {"go_back", ""}, 0},  // keys missing everywhere come back as they are
    };
    // Tag 5 is not the slow-network tag, so its alert would be suppressed while reachable.
    setReachable(false);
    for (const Case& c : cases) {
        AlertView::resetForTesting();
        ZVUtilities::displayInternetAlertMessageWithTag(5, nullptr, c.title1, c.title2);
        loop_->drain();
        ASSERT_EQ(shown().size(), 1u);
        EXPECT_EQ(buttonTitles(*shown()[0]), c.buttons) << c.title1.value_or("nil") << "/" << c.title2.value_or("nil");
        EXPECT_EQ(shown()[0]->cancelButtonIndex(), c.cancelIndex);
    }

    // The server's message table comes first for every text.
    auto table = std::make_shared<const platform::Json>(platform::Json{{"ConnectionErrorTitle", "Offline"}, {"Try Again", ""}});
    // The lambda holds the table by shared pointer, so it lives as long as the source is
    // installed. "Try Again" maps to an empty text on purpose: the button must come out empty and
    // not fall back to the bundle's "Try again".
    ZVSetMessageTableSource([table] { return table; });
    AlertView::resetForTesting();
    ZVUtilities::displayInternetAlertMessageWithTag(5, nullptr, std::nullopt, std::nullopt);
    loop_->drain();
    ASSERT_EQ(shown().size(), 1u);
    EXPECT_EQ(shown()[0]->title(), "Offline");
    EXPECT_EQ(buttonTitles(*shown()[0]), std::vector<std::string>{""});
    // Puts the bundle texts back. If an ASSERT above ends the test early, SetUp() does the same
    // before the next one.
    ZVSetMessageTableSource(nullptr);
}

TEST_F(AlertsTest, NetworkAlertIsShownOnTheMainThreadOnALaterTurnAndReachesItsDelegate) {
    setReachable(false);
    RecordingDelegate delegate;
    ZVUtilities::displayInternetAlertMessageWithTag(104, &delegate, "cancel", "TryAgain");
    EXPECT_TRUE(shown().empty());
    std::thread worker([&] { ZVUtilities::displayInternetAlertMessageWithTag(105, &delegate, "cancel", "TryAgain"); });
    // Joining before the drain fixes the order, 104 then 105, and makes sure both requests are
    // queued when the loop runs.
    worker.join();
    EXPECT_TRUE(shown().empty());
    loop_->drain();
    const auto alerts = shown();
    ASSERT_EQ(alerts.size(), 2u);  // other delegates get no one-at-a-time protection
    EXPECT_EQ(alerts[0]->delegate(), &delegate);
    // Pressed in reverse order, so the record shows that each press reports the tag of its own
    // alert. `alerts` is a copy taken beforehand, so its indexes hold while alerts are answered.
    ASSERT_TRUE(alerts[1]->pressButtonAtIndex(1));
    ASSERT_TRUE(alerts[0]->pressButtonAtIndex(0));
    EXPECT_EQ(delegate.pressed, (std::vector<std::pair<int, long>>{{105, 1}, {104, 0}}));
}

TEST_F(AlertsTest, TheApplicationDelegateGetsOneAlertAtATimeAndASecondCallStopsTheLaunchTimer) {
    setReachable(false);
    // A local delegate separate from the shared one, so its alert flag and launch timer start
    // fresh for this test.
    AlertAnsweringAppDelegate appDelegate;
    // Nothing advances the loop's clock here, so the timer cannot run out by itself; if it becomes
    // invalid, it was stopped.
    auto launchTimer = loop_->scheduleTimer(40.0, false, [](platform::Timer&) {});
    appDelegate.setAppLaunchGlobalTimer(launchTimer);

    ZVUtilities::displayInternetAlertMessageWithTag(0, &appDelegate, std::nullopt, std::nullopt);
    loop_->drain();
    ASSERT_EQ(shown().size(), 1u);
    EXPECT_TRUE(appDelegate.isAlertBeingDisplayed());
    EXPECT_TRUE(launchTimer->isValid());

    // Even the slow-network tag, which may show while reachable, gets no second alert while the
    // first is up. What the call does do is stop the launch timer and clear it from the delegate.
    ZVUtilities::displayInternetAlertMessageWithTag(1, &appDelegate, std::nullopt, std::nullopt);
    loop_->drain();
    EXPECT_EQ(shown().size(), 1u);
    EXPECT_FALSE(launchTimer->isValid());
    EXPECT_EQ(appDelegate.appLaunchGlobalTimer(), nullptr);

    // Once the delegate's answer clears the flag, the next alert may show.
    appDelegate.setIsAlertBeingDisplayed(false);
    ZVUtilities::displayInternetAlertMessageWithTag(0, &appDelegate, std::nullopt, std::nullopt);
    loop_->drain();
    // Two, because the first alert was never answered and is still on screen; clearing the flag
    // alone lets the next one through.
    EXPECT_EQ(shown().size(), 2u);
}

TEST_F(AlertsTest, ThreadsRacingForTheApplicationDelegateShowOneAlert) {
    setReachable(false);
    AlertAnsweringAppDelegate appDelegate;
    std::vector<std::thread> threads;
    // Eight callers may all find the flag clear unless testing and setting it is one step. The
    // final count of one depends on that.
    for (int i = 0; i < 8; ++i) {
        threads.emplace_back([&] { ZVUtilities::displayInternetAlertMessageWithTag(0, &appDelegate, "cancel", "TryAgain"); });
    }
    for (auto& t : threads) t.join();
    loop_->drain();
    EXPECT_EQ(shown().size(), 1u);
    EXPECT_TRUE(appDelegate.isAlertBeingDisplayed());
}

}  // namespace
