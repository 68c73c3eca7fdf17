// The window's keys as commands: the moves go to the screen on top and the screens holding it in
// turn; Close and Back go to no handler: an open popover closes first, then what is kept open over
// the screens, then the screen leaves by its way back: a presented sheet through its own Cancel
// item, a pushed screen by its bar's back item or the back button its stack gives it.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <string>
#include <utility>

#include "UiTest.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/KeyCommand.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PopoverController.h"
#include "platform/ui/WayBack.h"
#include "platform/ui/Window.h"

using namespace platform;
using uitest::Journal;
using uitest::JournalScreen;

namespace {

struct KeyCommandTest : uitest::UiTest {
    Journal journal;
    std::shared_ptr<Window> window = std::make_shared<Window>();
    std::shared_ptr<JournalScreen> home = std::make_shared<JournalScreen>("Home", journal);
    std::shared_ptr<JournalScreen> article = std::make_shared<JournalScreen>("Article", journal);
    std::shared_ptr<NavigationController> nav = std::make_shared<NavigationController>(home);

    void SetUp() override {
        UiTest::SetUp();
        window->setRootViewController(nav);
        window->makeKeyAndVisible();
        nav->pushViewController(article, false);
        loop->drain();
        // The article takes Next.
        KeyCommands::setHandler("test", [this](ViewController& screen, MoveCommand command) {
            journal.push_back(screen.className() + ": " + keyCommandName(command));
            return &screen == article.get() && command == MoveCommand::Next;
        });
        journal.clear();
    }
    void TearDown() override {
        KeyCommands::setHandler("test", nullptr);
        UiTest::TearDown();
    }
};

TEST_F(KeyCommandTest, TheScreenOnTopIsAskedFirstThenTheScreensHoldingIt) {
    EXPECT_EQ(topScreen(*window), article.get());
    EXPECT_TRUE(KeyCommands::perform(*window, KeyCommand::Next));
    EXPECT_EQ(journal, (Journal{"JournalScreen: next"}));

    // Nothing takes it: the key goes on to the window's widgets.
    journal.clear();
    EXPECT_FALSE(KeyCommands::perform(*window, KeyCommand::Last));
    EXPECT_EQ(journal, (Journal{"JournalScreen: last", "NavigationController: last"}));
}

// Leaving has one path: no handler hears Close or Back, and a closer closes what it keeps open
// but leaves no screen; with nothing open the screen leaves by its way back.
TEST_F(KeyCommandTest, CloseAndBackReachNoHandlerAndLeaveByTheWayBack) {
    bool menuOpen = true;
    KeyCommands::setCloser("test menu", [&] {
        journal.push_back(menuOpen ? "menu closed" : "no menu");
        const bool was = menuOpen;
        menuOpen = false;
        return was;
    });
    EXPECT_TRUE(KeyCommands::perform(*window, KeyCommand::Close));
    loop->drain();
    EXPECT_EQ(journal, (Journal{"menu closed"}));
    EXPECT_EQ(nav->topViewController(), article.get());

    for (const KeyCommand command : {KeyCommand::Close, KeyCommand::Back}) {
        SCOPED_TRACE(keyCommandName(command));
        nav->pushViewController(std::make_shared<JournalScreen>("Photo", journal), false);
        loop->drain();
        journal.clear();
        EXPECT_TRUE(KeyCommands::perform(*window, command));
        loop->drain();
        if (command == KeyCommand::Close) {
            EXPECT_EQ(journal.front(), "no menu");
        }
        for (const auto& line : journal) EXPECT_EQ(line.find(": "), std::string::npos) << "a handler heard " << line;
        EXPECT_EQ(nav->topViewController(), article.get());
    }
    KeyCommands::setCloser("test menu", nullptr);
}

TEST_F(KeyCommandTest, CloseShutsAnOpenPopoverBeforeAnyScreenHearsIt) {
    struct Delegate : PopoverControllerDelegate {
        Journal& j;
        explicit Delegate(Journal& j) : j(j) {}
        void popoverControllerDidDismissPopover(PopoverController&) override { j.push_back("popover closed"); }
    } delegate(journal);
    auto popover = std::make_shared<PopoverController>(std::make_shared<JournalScreen>("Sections", journal));
    popover->setDelegate(&delegate);
    popover->presentPopoverFromRect({10, 10, 40, 30}, &article->view(), PopoverArrowDirectionAny, false);
    journal.clear();
    EXPECT_TRUE(KeyCommands::perform(*window, KeyCommand::Close));
    loop->drain();
    EXPECT_FALSE(popover->isPopoverVisible());
    EXPECT_EQ(journal, (Journal{"Sections.willDisappear", "popover closed", "Sections.didDisappear"}));
    popover->setDelegate(nullptr);
}

TEST_F(KeyCommandTest, APresentedSheetClosesThroughItsOwnCancelItem) {
    auto about = std::make_shared<JournalScreen>("About", journal);
    int cancels = 0;
    about->navigationItem().setRightBarButtonItem(std::make_shared<BarButtonItem>(BarButtonSystemItem::Cancel, [&](BarButtonItem&) {
        ++cancels;
        about->dismissViewController(false);
    }));
    auto sheet = std::make_shared<NavigationController>(about);
    sheet->setModalPresentationStyle(ModalPresentationStyle::FormSheet);
    article->presentViewController(sheet, false);
    loop->drain();
    ASSERT_EQ(topScreen(*window), about.get());
    journal.clear();
    EXPECT_TRUE(KeyCommands::perform(*window, KeyCommand::Close));
    loop->drain();
    EXPECT_EQ(cancels, 1);
    EXPECT_EQ(nav->presentedViewController(), nullptr);
    EXPECT_EQ(topScreen(*window), article.get());

    // A pushed screen goes back by its bar's back item, not by its other items.
    article->navigationItem().setRightBarButtonItem(
        std::make_shared<BarButtonItem>(BarButtonSystemItem::Done, [&](BarButtonItem&) { ++cancels; }));
    EXPECT_TRUE(KeyCommands::perform(*window, KeyCommand::Close));
    loop->drain();
    EXPECT_EQ(cancels, 1);
    EXPECT_EQ(topScreen(*window), home.get());

    // The root covers nothing: the key goes on to the window's widgets.
    EXPECT_FALSE(KeyCommands::perform(*window, KeyCommand::Close));
}

TEST_F(KeyCommandTest, ScreensWithoutAWayBackOfTheirOwnAreGivenOneThatTheKeysAndATouchUse) {
    // Pushed under a hidden bar: the stack lays a back button over the screen; Back pops.
    nav->setNavigationBarHidden(true);
    loop->drain();
    auto back = wayBackControl(*article);
    ASSERT_TRUE(back);
    EXPECT_EQ(back.view->tag(), kGivenBackButtonTag);
    EXPECT_TRUE(isShownToReader(back));
    KeyCommands::setHandler("test", nullptr);
    EXPECT_TRUE(KeyCommands::perform(*window, KeyCommand::Back));
    loop->drain();
    EXPECT_EQ(topScreen(*window), home.get());
    EXPECT_FALSE(isShownToReader(back)) << "the root needs none";

    // Presented with nothing to close it: the presentation gives a close button, which a touch
    // presses; Escape closes the next one; Back leaves a presented screen alone.
    for (const bool byKey : {false, true}) {
        auto plain = std::make_shared<ViewController>();
        home->presentViewController(plain, false);
        loop->drain();
        auto close = wayBackControl(*plain);
        ASSERT_TRUE(close);
        EXPECT_EQ(close.view->tag(), kGivenCloseButtonTag);
        EXPECT_TRUE(isShownToReader(close));
        EXPECT_FALSE(KeyCommands::perform(*window, KeyCommand::Back));
        if (byKey) EXPECT_TRUE(KeyCommands::perform(*window, KeyCommand::Close));
        else window->tap(close.view->convertRectToView(close.area, window.get()).center());
        loop->drain();
        EXPECT_EQ(nav->presentedViewController(), nullptr);
    }
}

// A sheet that shows its bar and its Cancel item only as it appears (the sign-in sheet does): the
// close button given when it was presented goes again, so nothing covers the sheet's own Cancel,
// which is its way back (under the message table's word, not the system one).
struct SheetShowingItsBarLate : ViewController {
    std::function<void()> onAppear;
    void viewWillAppear(bool animated) override {
        ViewController::viewWillAppear(animated);
        if (onAppear) onAppear();
    }
};

TEST_F(KeyCommandTest, ASheetThatShowsItsCancelAsItAppearsKeepsNoGivenCloseButton) {
    auto signIn = std::make_shared<SheetShowingItsBarLate>();
    auto sheet = std::make_shared<NavigationController>(signIn);
    sheet->setNavigationBarHidden(true);
    sheet->setModalPresentationStyle(ModalPresentationStyle::FormSheet);
    int cancels = 0;
    // Where the presentation shows the sheet.
    Rect shownFrame;
    signIn->onAppear = [&] {
        shownFrame = sheet->view().frame();
        sheet->setNavigationBarHidden(false);
        auto cancel = std::make_shared<BarButtonItem>(BarButtonSystemItem::Cancel, [&](BarButtonItem&) {
            ++cancels;
            signIn->dismissViewController(false);
        });
        cancel->setTitle("Abbrechen");
        signIn->navigationItem().setRightBarButtonItem(cancel);
    };
    article->presentViewController(sheet, false);
    loop->drain();
    EXPECT_EQ(sheet->givenCloseButton(), nullptr) << "a close button lies over the sheet's Cancel";
    EXPECT_EQ(sheet->view().frame(), shownFrame) << "the sheet is given back the strip of the close button";
    auto close = wayBackControl(*sheet);
    ASSERT_TRUE(close);
    EXPECT_EQ(close.view, &sheet->navigationBar());
    EXPECT_TRUE(isShownToReader(close));
    window->tap(close.view->convertRectToView(close.area, window.get()).center());
    loop->drain();
    EXPECT_EQ(cancels, 1);
    EXPECT_EQ(nav->presentedViewController(), nullptr);
}

}  // namespace

namespace {

// A window drawn by a host that notes what it shows: while the screen on top is not the one noted
// (it came since, or the one noted left), no key reaches a screen yet, and none is lost: what is
// kept open over the screens closes at once, the keys for the screens act in the order they came
// once the window shows the screen on top, each on the screen shown when it acts.
TEST_F(KeyCommandTest, KeysDuringAChangeOfScreensWaitForTheScreenShownAndAreNotLost) {
    window->setShownScreenNoted(true);
    window->noteShownScreen(home.get());
    bool menuOpen = true;
    KeyCommands::setCloser("test menu", [&] { return std::exchange(menuOpen, false); });
    EXPECT_TRUE(KeyCommands::perform(*window, KeyCommand::Close)) << "the menu over the screens closes";
    EXPECT_FALSE(menuOpen);
    for (const KeyCommand command : {KeyCommand::Next, KeyCommand::Back, KeyCommand::Next}) {
        SCOPED_TRACE(keyCommandName(command));
        EXPECT_TRUE(KeyCommands::perform(*window, command)) << "the key is taken";
        loop->drain();
        EXPECT_EQ(nav->topViewController(), article.get());
    }
    EXPECT_TRUE(journal.empty()) << "a handler heard a key for a screen not shown";
    EXPECT_TRUE(window->holdsInput());

    // What the keys did, without the screens' appearances.
    auto moves = [&] {
        Journal found;
        std::copy_if(journal.begin(), journal.end(), std::back_inserter(found),
                     [](const std::string& line) { return line.find(": next") != std::string::npos; });
        return found;
    };
    // The article shows: its Next, then Back; the home is not shown yet, so the last Next waits.
    window->noteShownScreen(article.get());
    loop->drain();
    EXPECT_EQ(moves(), (Journal{"JournalScreen: next"}));
    EXPECT_EQ(nav->topViewController(), home.get());
    EXPECT_FALSE(window->showsOnTop(*home));
    EXPECT_TRUE(window->holdsInput());
    window->noteShownScreen(home.get());
    loop->drain();
    EXPECT_EQ(moves(), (Journal{"JournalScreen: next", "JournalScreen: next", "NavigationController: next"}))
        << "the last key was lost";
    EXPECT_FALSE(window->holdsInput());

    // A window no host notes for shows its top at once, and hands over what it held.
    nav->pushViewController(article, false);
    loop->drain();
    EXPECT_TRUE(KeyCommands::perform(*window, KeyCommand::Back));
    EXPECT_EQ(nav->topViewController(), article.get());
    window->setShownScreenNoted(false);
    loop->drain();
    EXPECT_EQ(nav->topViewController(), home.get());
    EXPECT_TRUE(window->showsOnTop(*home));
    KeyCommands::setCloser("test menu", nullptr);
}

}  // namespace
