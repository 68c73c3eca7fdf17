// Modal presentation and dismissal: who disappears, when the completion runs, and refusals.

#include <gtest/gtest.h>

#include "UiTest.h"
#include "platform/NotificationCenter.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PopoverController.h"
#include "platform/ui/WayBack.h"
#include "platform/ui/Button.h"
#include "platform/ui/Window.h"

using namespace platform;
using uitest::Journal;
using uitest::JournalScreen;

namespace {

// Presents and dismisses screens over a navigation controller in a real window and compares the
// order of their appearance calls, which each JournalScreen writes into one shared journal.
// Unanimated changes finish inside the call, while animated ones leave their second half to the
// run loop, so those tests drain it before reading the end of the journal. Tests clear the journal
// to leave out the lines of their own preparation. Frames are checked against a 768 by 1024 tablet
// unless a test switches the device. Popovers and keyboard notifications are checked on the same
// window.
struct ModalTest : uitest::UiTest {
    // Members are made in the order of declaration: the journal has to come before A, which is
    // built with it, and A before nav.
    Journal journal;
    std::shared_ptr<Window> window = std::make_shared<Window>();
    std::shared_ptr<JournalScreen> a = std::make_shared<JournalScreen>("A", journal);
    std::shared_ptr<NavigationController> nav = std::make_shared<NavigationController>(a);

    // Showing the window makes A appear, so the journal is cleared last and each test starts with
    // A on screen and no lines.
    void SetUp() override {
        UiTest::SetUp();
        window->setRootViewController(nav);
        window->makeKeyAndVisible();
        journal.clear();
    }
};

TEST_F(ModalTest, FullScreenPresentationHidesThePresenterAndDismissalBringsItBack) {
    auto m = std::make_shared<JournalScreen>("M", journal);
    bool presented = false;
    a->presentViewController(m, true, [&] {
        journal.push_back("presented");
        presented = true;
    });
    // The navigation controller (root of A's parents) presents; its top screen disappears.
    EXPECT_EQ(m->presentingViewController(), nav.get());
    EXPECT_EQ(nav->presentedViewController(), m.get());
    EXPECT_TRUE(m->isBeingPresented());
    // Animated, so the call returns after the "will" half; the "did" half and the completion wait
    // for the loop. M's view is loaded before A is told anything.
    EXPECT_EQ(journal, (Journal{"M.load", "A.willDisappear", "M.willAppear"}));
    EXPECT_FALSE(presented);
    loop->drain();
    EXPECT_EQ(journal, (Journal{"M.load", "A.willDisappear", "M.willAppear", "A.didDisappear", "M.didAppear",
                                "presented"}));
    // M's view hangs in the window itself, beside the navigation controller's view and not inside
    // it.
    EXPECT_EQ(m->view().superview(), window.get());
    // M brings no way back: the close button given to it has the top strip, M the rest, both
    // below the status bar.
    const Rect belowStatusBar{0, 20, 768, 1004};
    EXPECT_EQ(m->view().frame(), screenFrameBelowGivenStrip(belowStatusBar));
    ASSERT_NE(m->givenCloseButton(), nullptr);
    // It lies in a strip of its own that paints the whole strip, so nothing of A shows there.
    View* strip = m->givenCloseButton()->superview();
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(strip->superview(), window.get());
    EXPECT_EQ(strip->frame(), (Rect{0, 20, window->bounds().width(), kGivenStripHeight}));
    ASSERT_TRUE(strip->backgroundColor());
    EXPECT_EQ(strip->backgroundColor()->alpha, 1.0);
    EXPECT_EQ(nav->visibleViewController(), m.get());

    journal.clear();
    m->dismissViewController(false, [&] { journal.push_back("dismissed"); });
    // No drain here: without animation the whole exchange, completion last, is over when
    // dismissViewController returns.
    EXPECT_EQ(journal, (Journal{"M.willDisappear", "A.willAppear", "M.didDisappear", "A.didAppear", "dismissed"}));
    EXPECT_EQ(nav->presentedViewController(), nullptr);
    EXPECT_EQ(m->view().superview(), nullptr);
    EXPECT_EQ(m->givenCloseButton(), nullptr) << "the given close button outlived the presentation";
    // The one subview left is the root's view.
    EXPECT_EQ(window->subviews().size(), 1u) << "the given strip outlived the presentation";
}

TEST_F(ModalTest, FormSheetOnATabletLeavesThePresenterVisible) {
    auto m = std::make_shared<JournalScreen>("M", journal);
    m->setModalPresentationStyle(ModalPresentationStyle::FormSheet);
    a->presentViewController(m, false);
    // A writes no line, because a sheet that leaves it visible must not make it disappear.
    EXPECT_EQ(journal, (Journal{"M.load", "M.willAppear", "M.didAppear"}));
    // The 540 by 620 sheet is centred at x 114 and y 202; the strip of the given close button is
    // then taken from that rectangle, not added outside it.
    EXPECT_EQ(m->view().frame(), screenFrameBelowGivenStrip(Rect{(768 - 540) / 2.0, (1024 - 620) / 2.0, 540, 620}));
    EXPECT_TRUE(a->isVisible());
}

TEST_F(ModalTest, FormSheetOnAPhoneIsFullScreen) {
    // The kind changes after the fixture has made its window, yet the presentation must follow it:
    // 375 wide, from y 20 down to 667.
    Application::shared().setDeviceKind(DeviceKind::Phone);
    auto m = std::make_shared<JournalScreen>("M", journal);
    m->setModalPresentationStyle(ModalPresentationStyle::FormSheet);
    a->presentViewController(m, false);
    EXPECT_EQ(m->view().frame(), screenFrameBelowGivenStrip(Rect{0, 20, 375, 647}));
    EXPECT_FALSE(a->isVisible());
}

TEST_F(ModalTest, ASecondPresentationIsRefusedAndItsCompletionNeverRuns) {
    auto m = std::make_shared<JournalScreen>("M", journal);
    auto n = std::make_shared<JournalScreen>("N", journal);
    a->presentViewController(m, false);
    bool ran = false;
    // A's first request made nav the presenter, so this second one through A meets a presenter
    // that is already busy.
    a->presentViewController(n, false, [&] { ran = true; });
    // Gives a completion that was queued by mistake the chance to run, so the check below can
    // catch it.
    loop->drain();
    EXPECT_FALSE(ran);
    EXPECT_EQ(n->presentingViewController(), nullptr);
    EXPECT_TRUE(log.contains("already presents"));
}

TEST_F(ModalTest, PresentingFromAScreenInNoWindowIsRefused) {
    auto lone = std::make_shared<JournalScreen>("Lone", journal);
    auto m = std::make_shared<JournalScreen>("M", journal);
    lone->presentViewController(m, false);
    // A refusal must leave no trace: the screen does not count M as presented.
    EXPECT_EQ(lone->presentedViewController(), nullptr);
    EXPECT_TRUE(log.contains("in no window"));
}

TEST_F(ModalTest, DismissingAChainTakesTheInnerPresentationFirst) {
    auto m = std::make_shared<JournalScreen>("M", journal);
    auto inner = std::make_shared<JournalScreen>("I", journal);
    a->presentViewController(m, false);
    m->presentViewController(inner, false);
    journal.clear();
    // Here the presenter is asked, while other tests ask the presented screen; both ways end the
    // presentation.
    nav->dismissViewController(true);
    loop->drain();
    // M is uncovered before it leaves, so it hears a full appearance and then a full
    // disappearance, and every screen's calls stay paired.
    EXPECT_EQ(journal, (Journal{"I.willDisappear", "M.willAppear", "I.didDisappear", "M.didAppear",
                                "M.willDisappear", "A.willAppear", "M.didDisappear", "A.didAppear"}));
    EXPECT_EQ(window->subviews().size(), 1u);
}

TEST_F(ModalTest, ANavigationControllerPresentedModallyShowsItsRoot) {
    auto login = std::make_shared<JournalScreen>("Login", journal);
    auto wrapper = std::make_shared<NavigationController>(login);
    wrapper->setModalPresentationStyle(ModalPresentationStyle::FormSheet);
    wrapper->setModalTransitionStyle(ModalTransitionStyle::CrossDissolve);
    a->presentViewController(wrapper, true);
    loop->drain();
    // Only Login keeps a journal, so its lines show that the wrapper passes its own appearance on
    // to its root. A stays visible behind the sheet and writes nothing.
    EXPECT_EQ(journal, (Journal{"Login.load", "Login.willAppear", "Login.didAppear"}));
    // Login was not presented itself; the request has to reach the wrapper that holds it.
    login->dismissViewController(false);
    EXPECT_EQ(journal.back(), "Login.didDisappear");
    EXPECT_EQ(nav->presentedViewController(), nullptr);
}

TEST_F(ModalTest, ChildScreensHearTheirParentsAppearance) {
    struct Container : ViewController {
        std::string className() const override { return "Container"; }
    };
    auto container = std::make_shared<Container>();
    auto child = std::make_shared<JournalScreen>("Child", journal);
    container->addChildViewController(child);
    // This loads the child's view, so its load line falls before the clear and is absent from the
    // expected journal.
    container->view().addSubview(child->viewShared());
    child->didMoveToParentViewController(container.get());
    journal.clear();
    window->setRootViewController(container);
    // The container writes nothing itself. Both "will" calls come before either "did" call, with
    // the old root leading in each pair.
    EXPECT_EQ(journal, (Journal{"A.willDisappear", "Child.willAppear", "A.didDisappear", "Child.didAppear"}));
}

TEST_F(ModalTest, MemoryWarningUnloadsOnlyAViewThatIsOffScreen) {
    struct Unloading : JournalScreen {
        using JournalScreen::JournalScreen;
        void viewDidUnload() override { unloaded = true; }
        bool unloaded = false;
    };
    auto off = std::make_shared<Unloading>("Off", journal);
    // Asking for the view loads it; without this there would be nothing to unload and the check of
    // isViewLoaded would prove nothing.
    off->view();
    off->didReceiveMemoryWarning();
    EXPECT_TRUE(off->unloaded);
    EXPECT_FALSE(off->isViewLoaded());
    // A gets the same warning while on screen and has to keep its view.
    a->didReceiveMemoryWarning();
    EXPECT_TRUE(a->isViewLoaded());
}

TEST_F(ModalTest, APopoverSitsBesideItsAnchorAndAnOutsideTouchClosesIt) {
    struct Delegate : PopoverControllerDelegate {
        Journal& j;
        // Starts as a refusal, so the first outside touch tests that the popover stays and the
        // second, after the switch, that it closes.
        bool allow = false;
        explicit Delegate(Journal& j) : j(j) {}
        bool popoverControllerShouldDismissPopover(PopoverController&) override {
            j.push_back(allow ? "should: yes" : "should: no");
            return allow;
        }
        void popoverControllerDidDismissPopover(PopoverController&) override { j.push_back("didDismiss"); }
    } delegate(journal);
    auto sections = std::make_shared<JournalScreen>("Sections", journal);
    auto popover = std::make_shared<PopoverController>(sections);
    popover->setDelegate(&delegate);
    popover->setPopoverContentSize({300, 400});
    auto passthrough = std::make_shared<View>(Rect{700, 900, 60, 60});
    window->addSubview(passthrough);
    popover->setPassthroughViews({passthrough});

    popover->presentPopoverFromRect({10, 10, 40, 30}, &a->view(), PopoverArrowDirectionAny, false);
    ASSERT_TRUE(popover->isPopoverVisible());
    EXPECT_EQ(popover->popoverArrowDirection(), PopoverArrowDirectionUp);
    const Rect anchorInWindow = a->view().convertRectToView({10, 10, 40, 30}, window.get());
    // The arrow points up, so the popover hangs from the anchor's lower edge. Centred on the
    // anchor's middle at x 30, a width of 300 would begin at -120; the left edge is moved to 0
    // instead.
    EXPECT_EQ(popover->popoverView().frame(), (Rect{0, anchorInWindow.maxY(), 300, 400})) << "kept inside the window";
    EXPECT_EQ(journal, (Journal{"Sections.load", "Sections.willAppear", "Sections.didAppear"}));

    journal.clear();
    EXPECT_EQ(window->tap({100, 200}), &sections->view()) << "inside: delivered";
    // The point lies in the 60 by 60 view at 700, 900, outside the popover; touches there neither
    // close it nor ask the delegate.
    window->tap({720, 920});  // passthrough
    EXPECT_TRUE(journal.empty());
    // Right of the popover, which ends at x 300, and below the passthrough view, which ends at y
    // 960, so this one counts as outside.
    window->tap({600, 1000});
    EXPECT_EQ(journal, (Journal{"should: no"}));
    EXPECT_TRUE(popover->isPopoverVisible());
    delegate.allow = true;
    window->tap({600, 1000});
    loop->drain();
    // The journal was not cleared between the touches, so the refusal still leads. The delegate
    // hears of the dismissal between the content's two disappearance calls.
    EXPECT_EQ(journal, (Journal{"should: no", "should: yes", "Sections.willDisappear", "didDismiss",
                                "Sections.didDisappear"}));
    EXPECT_FALSE(popover->isPopoverVisible());
    EXPECT_EQ(popover->popoverView().superview(), nullptr);
    EXPECT_TRUE(PopoverController::visiblePopovers().empty());

    // Closed by the program: the delegate is not told.
    popover->presentPopoverFromRect({700, 900, 40, 30}, &a->view(), PopoverArrowDirectionDown, false);
    EXPECT_EQ(popover->popoverArrowDirection(), PopoverArrowDirectionDown);
    journal.clear();
    popover->dismissPopoverAnimated(false);
    EXPECT_EQ(journal, (Journal{"Sections.willDisappear", "Sections.didDisappear"}));
    popover->setDelegate(nullptr);
}

TEST_F(ModalTest, KeyboardNotificationsCarryItsFrame) {
    std::vector<std::string> heard;
    auto& center = NotificationCenter::defaultCenter();
    auto t1 = center.addObserver(kKeyboardWillShowNotification, nullptr, [&](const Notification& n) {
        heard.push_back("willShow " + textForKey(n.userInfo, kKeyboardFrameEndUserInfoKey));
    });
    auto t2 = center.addObserver(kKeyboardWillHideNotification, nullptr,
                                 [&](const Notification&) { heard.push_back("willHide"); });
    auto& app = Application::shared();
    app.showKeyboard();
    // Showing a keyboard that is already up, like hiding one that is already gone, posts nothing:
    // four calls give two notifications.
    app.showKeyboard();
    app.hideKeyboard();
    app.hideKeyboard();
    // The observers refer to the local list and the center is shared, so they must be gone before
    // the test returns.
    center.removeObserver(t1);
    center.removeObserver(t2);
    // The keyboard sits at the bottom across the full width: 1024 less its height of 264 gives y
    // 760.
    EXPECT_EQ(heard, (std::vector<std::string>{"willShow {{0, 760}, {768, 264}}", "willHide"}));
}

}  // namespace
