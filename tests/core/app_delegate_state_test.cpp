// The application delegate's shared state: one delegate per process, its fresh state, records
// replaced per launch, references it does not keep, and the launch timer.

#include "appshell/Zelvo_IPadAppDelegate.h"
#include "core/ZVUtilities.h"
#include "platform/MainLoop.h"
#include "platform/ui/NavigationController.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>

namespace {

class AppDelegateState : public ::testing::Test {
protected:
    // `loop` is already built here, since member initialisers run before the constructor body. It
    // becomes the main loop before the delegate is replaced, so a new delegate finds it in place.
    AppDelegateState() {
        platform::MainLoop::setMain(loop);
        Zelvo_IPadAppDelegate::resetSharedInstance();
    }
    // Leaves no main loop behind, so the next test does not queue work on this one's.
    ~AppDelegateState() override { platform::MainLoop::setMain(nullptr); }

    // Asks for the delegate at each call instead of keeping a reference: after
    // resetSharedInstance() a stored one could point to a destroyed object.
    Zelvo_IPadAppDelegate& delegate() { return ZVUtilities::getAppDelegate(); }

    std::shared_ptr<platform::ManualMainLoop> loop = std::make_shared<platform::ManualMainLoop>();
};

TEST_F(AppDelegateState, OneDelegatePerProcessMadeOnceAcrossThreads) {
    Zelvo_IPadAppDelegate::resetSharedInstance();
    // Sized up front so that each thread writes its own slot; no lock is needed, and the vector
    // never moves while threads write.
    std::vector<Zelvo_IPadAppDelegate*> seen(8);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&seen, i] { seen[i] = &Zelvo_IPadAppDelegate::sharedInstance(); });
    for (auto& t : threads) t.join();
    // A set merges equal pointers, so size 1 means that all eight threads got the same object.
    EXPECT_EQ(std::set<Zelvo_IPadAppDelegate*>(seen.begin(), seen.end()).size(), 1u);
    EXPECT_EQ(seen[0], &delegate());
    EXPECT_EQ(Zelvo_IPadAppDelegate::sharedPointer().get(), &delegate());
    // The application's events reach it through the platform's delegate interface.
    platform::ApplicationDelegate* asApplicationDelegate = Zelvo_IPadAppDelegate::sharedPointer().get();
    EXPECT_EQ(dynamic_cast<Zelvo_IPadAppDelegate*>(asApplicationDelegate), &delegate());

    // A fresh delegate for a new start; the old one stays usable by whoever still holds it.
    std::shared_ptr<Zelvo_IPadAppDelegate> old = Zelvo_IPadAppDelegate::sharedPointer();
    // Marks the old delegate, so the checks below can tell it from the fresh one, whose flag is
    // false.
    old->setBgFetch(true);
    Zelvo_IPadAppDelegate::resetSharedInstance();
    EXPECT_NE(old.get(), &delegate());
    EXPECT_FALSE(delegate().bgFetch());
    EXPECT_TRUE(old->bgFetch());
}

TEST_F(AppDelegateState, AReplacedDelegateGoesWithItsLastHolder) {
    // The shared pointer returned here is a temporary, so just the weak one remains and does not
    // keep the delegate alive.
    std::weak_ptr<Zelvo_IPadAppDelegate> unheld = Zelvo_IPadAppDelegate::sharedPointer();
    Zelvo_IPadAppDelegate::resetSharedInstance();
    EXPECT_TRUE(unheld.expired());

    // Work on its launch queue holds no reference, so the delegate waits for it before its fields go.
    std::weak_ptr<Zelvo_IPadAppDelegate> busy = Zelvo_IPadAppDelegate::sharedPointer();
    std::atomic<bool> ended{false};
    // The block captures the delegate by plain reference and writes to it, so destroying the
    // delegate first would leave the block writing to freed memory. The yield gives the reset
    // below a chance to begin while the block is running.
    delegate().launchQueue()->async([&ended, &d = delegate()] {
        std::this_thread::yield();
        d.setIsReachable(true);
        ended = true;
    });
    // Drops the last reference while the block may still be queued or running. The call returns
    // after the delegate is gone, and `ended` being true by then shows that the destruction waited
    // for the queue.
    Zelvo_IPadAppDelegate::resetSharedInstance();
    EXPECT_TRUE(busy.expired());
    EXPECT_TRUE(ended.load());
}

TEST_F(AppDelegateState, AFreshDelegateHoldsNothing) {
    Zelvo_IPadAppDelegate& d = delegate();
    // The atomics are read with load() because a braced list in a loop needs elements of one type,
    // here bool.
    for (bool flag : {d.isReachable(), d.bgFetch(), d.previewMode(), d.isAlertBeingDisplayed(),
                      d.refreshInProgress(), d.isViewAddedToWindow(), d.isRefreshAlertDisplayed(),
                      d.mCategoryUpdateIsInProgress.load(), d.appEnteredForeground.load()})
        EXPECT_FALSE(flag);
    EXPECT_EQ(d.deviceOrientaion(), 0);
    EXPECT_EQ(d.imageViewControllerType(), 0);
    EXPECT_EQ(d.homePageURLString(), "");
    EXPECT_EQ(d.locationInfo(), "");
    EXPECT_TRUE(d.currArticleDict().is_null());
    EXPECT_EQ(d.requestType(), nullptr);
    EXPECT_EQ(d.appLaunchData(), nullptr);
    EXPECT_EQ(d.locUpdate(), nullptr);
    EXPECT_EQ(d.navController(), nullptr);
    EXPECT_EQ(d.catDwnldMgrArray(), nullptr);
    EXPECT_EQ(d.locationManager(), nullptr);
    // An unset selector converts to false; calling it is not tested here.
    EXPECT_FALSE(d.selectorName());
}

TEST_F(AppDelegateState, LaunchRecordsAreReplacedByZeroedOnes) {
    Zelvo_IPadAppDelegate& d = delegate();
    d.setRequestType(std::make_shared<RequestType>());
    d.requestType()->templatesReady = 1;
    d.requestType()->adLogoFinished = 1;
    // A second holder of the first record, taken before the replacement, to show that setting a
    // new one swaps the pointer and does not zero the old object in place.
    const auto heldByAReader = d.requestType();

    d.setRequestType(std::make_shared<RequestType>());
    const RequestType& fresh = *d.requestType();
    // One sum covers the four fields: it is zero when none of them carries over the ones set on
    // the first record.
    EXPECT_EQ(fresh.templatesReady + fresh.contentJsonReady + fresh.categoryDataReady + fresh.adLogoFinished, 0);
    EXPECT_EQ(heldByAReader->templatesReady, 1) << "an earlier record stays valid for its holder";

    d.setAppLaunchData(std::make_shared<AppLaunchData>());
    d.appLaunchData()->settingsReceived = 1;
    EXPECT_EQ(d.appLaunchData()->settingsReceived, 1);
    d.setLocUpdate(std::make_shared<locationUpdateType>());
    EXPECT_EQ(d.locUpdate()->failureReported + d.locUpdate()->locationReported, 0);
}

TEST_F(AppDelegateState, SharedDictionaryScreenStackAndStep) {
    Zelvo_IPadAppDelegate& d = delegate();
    // The refresh overlay's dictionary is shared: a change through one holder is seen by all.
    d.setRefreshFrameDict(std::make_shared<platform::Json>(platform::Json::object()));
    (*d.refreshFrameDict())["message"] = "Refreshing";
    // Reads through a new call to the getter, so the text written above is found only if both
    // calls return the same object.
    EXPECT_EQ((*d.refreshFrameDict())["message"], "Refreshing");

    // The screen stack is held through the platform's navigation controller.
    auto nav = std::make_shared<platform::NavigationController>();
    d.setNavController(nav);
    EXPECT_EQ(d.navController(), nav);

    // Written as a field and read through the getter: two names for one state.
    d.mIsCleanRefreshIsInFailedAlertDisplayed = true;
    EXPECT_TRUE(d.isRefreshAlertDisplayed());

    bool ran = false;
    d.setSelectorName([&ran] { ran = true; });
    d.selectorName()();
    EXPECT_TRUE(ran);
}

TEST_F(AppDelegateState, FlagsWrittenOnOneThreadAreSeenOnAnother) {
    Zelvo_IPadAppDelegate& d = delegate();
    std::thread writer([&d] {
        // The last pass has i = 999, which is odd and stores false, so the true written after the
        // loop is what the final check must find.
        for (int i = 0; i < 1000; ++i) {
            d.setIsReachable(i % 2 == 0);
            d.setStartAppSessionTime("t" + std::to_string(i));
        }
        d.setIsReachable(true);
    });
    for (int i = 0; i < 1000; ++i) {
        (void)d.isReachable();
        // The time is copied before it is inspected. It may be empty, before the first write, or
        // any "t" followed by a number; a half-written text could break this.
        const std::string time = d.startAppSessionTime();
        EXPECT_TRUE(time.empty() || time[0] == 't');
    }
    // Joining first makes the final values definite: true and "t999".
    writer.join();
    EXPECT_TRUE(d.isReachable());
    EXPECT_EQ(d.startAppSessionTime(), "t999");
}

TEST_F(AppDelegateState, ResettingTheLaunchTimerStopsItUnlessTheHomePageIsShown) {
    Zelvo_IPadAppDelegate& d = delegate();
    int fired = 0;
    d.setAppLaunchGlobalTimer(loop->scheduleTimer(30, false, [&fired](platform::Timer&) { ++fired; }));
    d.setIsViewAddedToWindow(true);
    d.resetAppLaunchTimer(false);
    // Stopping is done on a later turn of the main loop, so without this drain the timer would
    // look untouched even if the reset had asked for a stop.
    loop->drain();
    ASSERT_NE(d.appLaunchGlobalTimer(), nullptr);
    EXPECT_TRUE(d.appLaunchGlobalTimer()->isValid());

    d.setIsViewAddedToWindow(false);
    // Keeps its own reference, because the delegate lets go of the timer when it is stopped and
    // validity could not be checked through it.
    const auto timer = d.appLaunchGlobalTimer();
    // The thread is joined at once, so the reset call has returned by the next check, while the
    // loop has not yet turned.
    std::thread([&d] { d.resetAppLaunchTimer(false); }).join();
    EXPECT_TRUE(timer->isValid()) << "stopped on the main thread, not on the caller's";
    loop->drain();
    EXPECT_FALSE(timer->isValid());
    EXPECT_EQ(d.appLaunchGlobalTimer(), nullptr);
    // Goes well past the 30 seconds the timer was set for; the zero count shows it was stopped and
    // not just dropped by the delegate.
    loop->advance(60);
    EXPECT_EQ(fired, 0);
}

}  // namespace
