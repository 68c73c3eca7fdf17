// The share sheet: the targets it offers, where each chosen target's items go, the app's own
// targets, and answers of providers that come back after the sheet is gone.

#include "UiTest.h"

#include <atomic>
#include <set>
#include <thread>

#include "platform/Paths.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/OutsideOpener.h"
#include "platform/ui/Pasteboard.h"
#include "platform/ui/ShareSheet.h"

namespace {

using namespace platform;

// Chooses targets on a share sheet and checks where the items end up: on the pasteboard, with the
// opener or in the app's own activity. Providers with fixed answers feed the sheet, and the
// fixture records each completion as text. Choosing a target only starts the work: providers
// answer in the background and the result comes back through the main loop. A test therefore has
// to settle between choosing and checking.
class Fixed : public ActivityItemProvider {
public:
    explicit Fixed(ActivityItem answer) : ActivityItemProvider(std::string()), answer_(std::move(answer)) {}
    ActivityItem item() override {
        // Runs in the background, so read the list only after settle(). It shows both how often
        // the provider was asked and for which target.
        asked.push_back(activityType());
        return answer_;
    }
    std::vector<std::string> asked;

private:
    ActivityItem answer_;
};

// An app target that finishes inside performActivity() and notes how many items it was prepared
// with. A test can change `offered` while the sheet is up, since the sheet asks again each time
// its targets are listed.
class Own : public Activity {
public:
    std::string activityTitle() const override { return "Own"; }
    std::string activityType() const override { return "own"; }
    std::optional<Image> activityImage() const override { return std::nullopt; }
    bool canPerformWithActivityItems(const std::vector<ActivityItem>&) const override { return offered; }
    void prepareWithActivityItems(const std::vector<ActivityItem>& items) override { prepared = items.size(); }
    void performActivity() override { activityDidFinish(true); }
    bool offered = true;
    size_t prepared = 0;
};

// The sheet, the pasteboard and the application's opener are shared by the whole process, so they
// are set up anew for each test and the first and last are put back at the end.
struct ShareSheetTest : uitest::UiTest {
    TemporaryHome home;
    std::shared_ptr<RecordingOutsideOpener> opener = std::make_shared<RecordingOutsideOpener>();
    std::vector<std::string> finished;
    ShareSheetTest() {
        ShareSheet::resetForTesting();
        Pasteboard::resetForTesting();
        Application::shared().setOutsideOpener(opener);
    }
    ~ShareSheetTest() override {
        // Providers may still be running when a test ends. They are given time to finish while the
        // members that the completion handler uses through `this` still exist.
        loop->runUntil([] { return BackgroundWork::inFlight() == 0; }, 5);
        ShareSheet::resetForTesting();
        Application::shared().setOutsideOpener(nullptr);
    }
    // Builds one provider per answer and presents the sheet. An outcome is noted as type and
    // result, such as "own:yes"; a cancelled sheet has no type and gives ":no".
    std::shared_ptr<ShareSheet> sheet(std::vector<ActivityItem> answers, std::vector<std::shared_ptr<Activity>> own = {}) {
        std::vector<std::shared_ptr<ActivityItemProvider>> providers;
        for (auto& answer : answers) providers.push_back(std::make_shared<Fixed>(answer));
        auto made = ShareSheet::create(providers, std::move(own));
        made->setCompletionHandler([this](const std::string& type, bool completed) {
            finished.push_back(type + (completed ? ":yes" : ":no"));
        });
        made->present();
        return made;
    }
    void settle() {
        // The order matters: the background work has to end first, because the drain can only run
        // what that work has already handed to the loop.
        loop->runUntil([] { return BackgroundWork::inFlight() == 0; }, 5);
        loop->drain();
    }
};

TEST_F(ShareSheetTest, OfferedTargetsLeaveOutTheExcludedAndWhatCannotRun) {
    auto own = std::make_shared<Own>();
    auto shown = sheet({std::string("text")}, {own});
    // Asks the sheet afresh on each call, so later changes to the exclusions or to `offered` show
    // up.
    auto types = [&] {
        std::vector<std::string> out;
        for (const auto& t : shown->offeredTargets()) out.push_back(t.type);
        return out;
    };
    EXPECT_EQ(types(), (std::vector<std::string>{kActivityTypeMail, kActivityTypeCopyToPasteboard, kActivityTypeOpenInBrowser, "own"}));
    shown->setExcludedActivityTypes({kActivityTypeMail, "own"});
    EXPECT_EQ(types(), (std::vector<std::string>{kActivityTypeCopyToPasteboard, kActivityTypeOpenInBrowser}));
    // An excluded target cannot be chosen by its type either, nor can one that was never listed.
    // Neither refusal closes the sheet, as the visibility check below shows.
    EXPECT_FALSE(shown->choose("own"));
    EXPECT_FALSE(shown->choose(kActivityTypeMessage));
    shown->setExcludedActivityTypes({});
    own->offered = false;
    // Of the four targets listed at first, only the app's own drops out.
    EXPECT_EQ(types().size(), 3u);
    EXPECT_TRUE(shown->isVisible());
    EXPECT_TRUE(shown->cancel());
    EXPECT_EQ(finished, std::vector<std::string>{":no"});
    // The second cancel finds nothing to close, so the caller hears of the end only once.
    EXPECT_FALSE(shown->cancel());
}

TEST_F(ShareSheetTest, EachTargetTakesTheItemsItCanUse) {
    struct Case {
        std::vector<ActivityItem> answers;
        std::string type;
        std::string outcome;  // what reached the pasteboard or the opener
        bool completed;
    };
    // When both a text and a link are given, copying prefers the link. A std::monostate answer
    // stands for no item: beside a text it is passed over, and alone it leaves the share not
    // completed.
    const std::vector<Case> cases = {
        {{std::string("words"), Url("http://a.example/l")}, kActivityTypeCopyToPasteboard, "url:http://a.example/l", true},
        {{std::string("words"), std::monostate()}, kActivityTypeCopyToPasteboard, "text:words", true},
        {{std::monostate()}, kActivityTypeCopyToPasteboard, "", false},
        {{std::string("words"), Url("http://a.example/l")}, kActivityTypeOpenInBrowser, "open:http://a.example/l", true},
        {{std::string("https://a.example/t")}, kActivityTypeOpenInBrowser, "open:https://a.example/t", true},
        // Only web links go to the browser.
        {{Url("file:///etc/passwd"), std::string("javascript:alert(1)")}, kActivityTypeOpenInBrowser, "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type + " " + std::to_string(c.answers.size()));
        finished.clear();
        Pasteboard::resetForTesting();
        // The opener keeps its list across the cases, so only growth beyond this count belongs to
        // the current one.
        const size_t openedBefore = opener->opened().size();
        auto shown = sheet(c.answers);
        ASSERT_TRUE(shown->choose(c.type));
        EXPECT_FALSE(shown->isVisible());
        // The sheet leaves the screen at once but stays busy until its providers have answered and
        // the target is done.
        EXPECT_TRUE(shown->isBusy());
        settle();
        EXPECT_FALSE(shown->isBusy());
        EXPECT_EQ(finished, std::vector<std::string>{c.type + (c.completed ? ":yes" : ":no")});
        std::string outcome;
        const auto& board = Pasteboard::generalPasteboard();
        if (board.url()) outcome = "url:" + board.url()->absoluteString();
        else if (board.string()) outcome = "text:" + *board.string();
        // Checked last so that an opened link overrides whatever the pasteboard gave.
        if (opener->opened().size() > openedBefore) outcome = "open:" + opener->opened().back();
        EXPECT_EQ(outcome, c.outcome);
        // The cast holds because sheet() makes only Fixed providers. Comparing the whole list
        // shows that each was asked exactly once, for the chosen target.
        for (const auto& provider : shown->activityItems())
            EXPECT_EQ(static_cast<Fixed&>(*provider).asked, std::vector<std::string>{c.type});
    }
}

// A desktop whose opening program finds no browser: the link was not opened, the sheet says so to
// its caller, and the person is told in words.
TEST_F(ShareSheetTest, OpenInBrowserIsDoneOnlyWhenABrowserTookTheLink) {
    // Both immediate answers are yes and only the later callback says no, so a sheet that trusted
    // the immediate ones would report success.
    struct NoBrowser : OutsideOpener {
        bool canOpenURL(const Url&) const override { return true; }
        bool openURL(const Url&) override { return true; }
        void openURL(const Url&, std::function<void(bool)> opened) override {
            MainLoop::main().post([opened] { opened(false); });
        }
    };
    Application::shared().setOutsideOpener(std::make_shared<NoBrowser>());
    // Clears alerts left from before, so that the count of one below belongs to this share.
    AlertView::resetForTesting();
    auto shown = sheet({Url("https://a.example/l")});
    ASSERT_TRUE(shown->choose(kActivityTypeOpenInBrowser));
    settle();
    EXPECT_EQ(finished, std::vector<std::string>{kActivityTypeOpenInBrowser + ":no"});
    ASSERT_EQ(AlertView::visibleAlerts().size(), 1u);
    EXPECT_EQ(AlertView::topAlert()->title(), "Not opened");
    EXPECT_EQ(AlertView::topAlert()->message(), "No browser could open the link.");
    AlertView::resetForTesting();
}

TEST_F(ShareSheetTest, AnAppTargetIsPreparedWithTheItemsAndFinishesAtOnce) {
    auto own = std::make_shared<Own>();
    auto shown = sheet({std::string("a"), std::monostate(), Url("http://a.example/")}, {own});
    ASSERT_TRUE(shown->choose("own"));
    settle();
    // Three providers were asked, but the one without an answer is left out: 3 - 1 = 2.
    EXPECT_EQ(own->prepared, 2u);
    EXPECT_EQ(finished, std::vector<std::string>{"own:yes"});
}

TEST_F(ShareSheetTest, AnswersThatComeBackAfterAResetAreDropped) {
    // Atomic because the test sets it while a background thread spins on it. It is a local held by
    // reference, so the provider must have finished before this body ends; settle() below waits
    // for that.
    std::atomic<bool> release{false};
    class Slow : public ActivityItemProvider {
    public:
        explicit Slow(std::atomic<bool>& r) : ActivityItemProvider(std::string()), release_(r) {}
        ActivityItem item() override {
            while (!release_) std::this_thread::yield();
            return std::string("late");
        }
        std::atomic<bool>& release_;
    };
    auto shown = ShareSheet::create({std::make_shared<Slow>(release)}, {});
    shown->setCompletionHandler([this](const std::string& type, bool) { finished.push_back(type); });
    shown->present();
    ASSERT_TRUE(shown->choose(kActivityTypeCopyToPasteboard));
    // Must come before the release: the provider is still blocked here, so its answer is certain
    // to arrive after the reset.
    ShareSheet::resetForTesting();
    release = true;
    settle();
    // Neither the handler nor the pasteboard may see the late answer, although the provider did
    // return one.
    EXPECT_TRUE(finished.empty());
    EXPECT_FALSE(Pasteboard::generalPasteboard().string());
}

}  // namespace
