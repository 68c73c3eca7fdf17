// The viewer menu in a real window: in viewer mode, the sample app launched from the account's
// list gets the "Menu" button; the button raises the toolbar, "More" opens its popup with the
// pointer drawn under it (a picture is kept in the build folder as viewer-menu.png), the terms
// page slides up and goes back, and "Go To App List" shows the list again. Needs a display (run
// under xvfb-run).

#include <gtest/gtest.h>

#include "reader_window_support.h"

#include "ViewerAccounts.h"
#include "accounts/Triangle.h"
#include "accounts/ZLZelvoViewerMenuController.h"
#include "accounts/ZVAppIconView.h"
#include "accounts/ZVListViewController.h"
#include "accounts/ZVViewerAccount.h"
#include "accounts/ZVWorkSpace_Webview.h"
#include "appshell/ZVContainerViewController.h"
#include "core/ZVConstants.h"
#include "core/ZVUtilities.h"
#include "platform/Bundle.h"
#include "platform/Keychain.h"
#include "platform/TextReplace.h"
#include "platform/UserDefaults.h"

namespace {

using webtest::spinUntil;
using Menu = ZLZelvoViewerMenuController;

class ViewerMenuWindow : public readertest::ReaderWindowTest {
protected:
    void TearDown() override {
        Menu::resetSharedControllerForTesting();
        platform::Bundle::main().setInfoValue("viewerMode", false);
        ReaderWindowTest::TearDown();
    }
    // The publisher's account stored as a sign-in leaves it, so that the viewer mode opens on its list.
    void storeAccount() {
        platform::Keychain::useFileBackend(true);
        auto answer = sampleserver::routeViewerAccounts(
            "POST", {"5.0", "secure", "index"},
            std::string("username=") + "publisher%40zelvo.test" + "&password=harbour%26read%2B1", publication);
        ASSERT_TRUE(answer);
        auto& defaults = platform::UserDefaults::standardUserDefaults();
        defaults.setString(platform::replaceAll(answer->body, sampleserver::kServerPlaceholder, server->rootURL()), "applistStr");
        defaults.setBool(true, "hintShown");
        platform::Keychain::resetShared();
        // This version has run before: its first launch does not start from empty defaults.
        if (auto version = ZVUtilities::bundleVersionString()) defaults.setString(*version, kBundleVersion);
        ZVViewerAccount::storeCredentials(sampleserver::kSamplePublisherUser, sampleserver::kSamplePublisherPassword);
        ASSERT_TRUE(ZVViewerAccount::hasStoredAccount());
    }
    ZVListViewController* shownList() {
        auto nav = delegate().navController();
        return nav ? dynamic_cast<ZVListViewController*>(nav->topViewController()) : nullptr;
    }
    static platform::BarButtonItem& group(const std::string& title) {
        for (const auto& item : Menu::sharedController().toolbar->items())
            if (item->title() == title) return *item;
        return *Menu::sharedController().toolbar->items().front();
    }
    platform::Button* popupButton(const std::string& title) {
        auto* popup = delegate().window()->viewWithTag(Menu::kPopupTag);
        if (!popup) return nullptr;
        for (const auto& view : popup->subviews())
            if (auto* button = dynamic_cast<platform::Button*>(view.get()); button && button->titleLabel().text() == title)
                return button;
        return nullptr;
    }
};

TEST_F(ViewerMenuWindow, TheMenuOverALaunchedAppOpensItsPagesAndGoesBackToTheList) {
    startServer();
    makeBundle();
    newWindowedProcess();
    platform::Bundle::main().setInfoValue("viewerMode", true);
    launchInWindow();
    // The viewer mode opens on its sign-in; once an account is stored it shows that account's list.
    ASSERT_TRUE(spinUntil([this] { return delegate().navController() != nullptr; }, 20));
    ASSERT_NO_FATAL_FAILURE(storeAccount());
    delegate().displayUITogetNet();
    ASSERT_TRUE(spinUntil([this] { return shownList() != nullptr; }, 20)) << "the account's list did not show";

    // The sample app from the list, as a tap on its tile launches it.
    ZVListViewController* list = shownList();
    ASSERT_TRUE(spinUntil([&] { return list->springBoardScroller && list->springBoardScroller->viewWithTag(500); }, 10));
    auto* tile = dynamic_cast<ZVAppIconView*>(list->springBoardScroller->viewWithTag(500));
    ASSERT_TRUE(tile);
    tile->iconButton->sendActionsForControlEvents(platform::ControlEventTouchUpInside);
    ASSERT_TRUE(waitForHomePage());

    auto& menu = Menu::sharedController();
    ASSERT_TRUE(menu.menuButton) << "no menu over the launched app";
    auto container = delegate().containerViewController();
    ASSERT_TRUE(container);
    EXPECT_EQ(menu.menuButton->superview(), &container->view());
    const platform::Rect button = menu.menuButton->frame();
    auto down = pictureOfWindow("viewer-menu-button.png", [&](const viewtest::Picture& p) {
        return p.count({{button.origin.x + 4, button.origin.y + 4}, {button.size.width - 8, 30}}, 0xffffff, 30) > 500;
    });
    ASSERT_TRUE(down);
    // The button's blue title on its white face.
    EXPECT_GT(down->count({{button.origin.x + 20, button.origin.y + 6}, {80, 26}}, 0x007aff, 80), 10);

    // The button raises the toolbar; "More" opens its popup over the dimmed window.
    menu.menuButton->sendActionsForControlEvents(platform::ControlEventTouchUpInside);
    ASSERT_TRUE(spinUntil([&] { return menu.isShowingToolbar; }, 5));
    menu.showAlertSheet(group("More"));
    auto* popup = delegate().window()->viewWithTag(Menu::kPopupTag);
    ASSERT_TRUE(popup);
    const platform::Rect frame = popup->frame();
    Triangle* pointer = nullptr;
    for (const auto& view : popup->subviews())
        if (auto* found = dynamic_cast<Triangle*>(view.get())) pointer = found;
    ASSERT_TRUE(pointer);
    const platform::Rect tip = pointer->convertRectToView(pointer->bounds(), nullptr);
    auto opened = pictureOfWindow("viewer-menu.png", [&](const viewtest::Picture& p) {
        return p.at(static_cast<int>(frame.origin.x + 150), static_cast<int>(frame.origin.y + 60)) == 0xffffffu;
    });
    ASSERT_TRUE(opened);
    // White items over a dimmed page, the pointer's top middle white and its corners not.
    EXPECT_GT(opened->count({{frame.origin.x + 10, frame.origin.y + 10}, {280, 100}}, 0xffffff, 10), 10000);
    EXPECT_EQ(opened->at(static_cast<int>(tip.origin.x + 10), static_cast<int>(tip.origin.y + 2)), 0xffffffu);
    EXPECT_NE(opened->at(static_cast<int>(tip.origin.x + 1), static_cast<int>(tip.origin.y + 8)), 0xffffffu);
    EXPECT_LT(opened->at(5, 5) & 0xff, 0xe0u);  // the overlay dims the page

    // "Terms & Condition" slides the terms page up; its back button takes it away again.
    ASSERT_TRUE(popupButton("Terms & Condition"));
    popupButton("Terms & Condition")->sendActionsForControlEvents(platform::ControlEventTouchUpInside);
    EXPECT_FALSE(delegate().window()->viewWithTag(Menu::kPopupTag));
    auto nav = delegate().navController();
    auto* terms = dynamic_cast<ZVWorkSpace_Webview*>(nav->topViewController());
    ASSERT_TRUE(terms);
    ASSERT_TRUE(spinUntil([&] { return !delegate().window()->viewWithTag(ZVWorkSpace_Webview::kWaitingOverlayTag); }, 20))
        << "the terms page did not finish loading";
    EXPECT_EQ(terms->view().frame().origin.y, 0);
    EXPECT_NE(terms->webview->request().url.absoluteString().find("/terms-of-service/"), std::string::npos);
    pictureOfWindow("viewer-menu-terms.png");
    terms->backButton->sendActionsForControlEvents(platform::ControlEventTouchUpInside);
    EXPECT_NE(dynamic_cast<ZVWorkSpace_Webview*>(nav->topViewController()), terms);
    spinUntil([] { return false; }, 1);
    EXPECT_EQ(menu.menuButton->superview(), &container->view());

    // "Go To App List" goes back to the list: the sample app is the build's own, so the way back
    // is the viewer mode's entry, the stored account's list.
    menu.showAlertSheet(group("More"));
    ASSERT_TRUE(popupButton("Go To App List"));
    popupButton("Go To App List")->sendActionsForControlEvents(platform::ControlEventTouchUpInside);
    ASSERT_TRUE(spinUntil([this] { return shownList() != nullptr; }, 10));
    EXPECT_EQ(shownList()->numberOfAppsArray().size(), 3u);
    EXPECT_FALSE(menu.menuButton);
    EXPECT_EQ(delegate().window()->rootViewController(), delegate().navController().get());
}

}  // namespace
