// The viewer mode's app list in a real window: rounded, shadowed icon squares, the table's refresh
// control pulled by the wheel and by a drag past the top, and the list's tiles with their icons
// (a picture of it is kept in the build folder as app-list.png).

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <memory>

#include "GtkWindowHost.h"
#include "view_support.h"
#include "accounts/ZVListViewController.h"
#include "core/ZVCache.h"
#include "platform/Paths.h"
#include "platform/UserDefaults.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace {

using platform::Color;
using platform::Rect;
using viewtest::Picture;

constexpr unsigned kWhite = 0xffffff;

struct AppListWindow : viewtest::WindowTest {
    std::unique_ptr<gui::GtkWindowHost> host;
    std::shared_ptr<platform::Window> window;

    void open(const std::shared_ptr<platform::ViewController>& root, Rect frame) {
        if (!viewtest::displayReady()) GTEST_FAIL() << "no display: run under xvfb-run (xvfb-run -a test_gui)";
        platform::Application::shared().setStatusBarHidden(true);
        window = std::make_shared<platform::Window>(frame);
        window->setRootViewController(root);
        host = std::make_unique<gui::GtkWindowHost>(window, "app list");
        host->show();
    }
    Picture picture(const std::string& name) {
        const std::string path = picturePath(name);
        auto error = host->saveScreenshot(path);
        EXPECT_FALSE(error) << (error ? error->localizedDescription() : "");
        return Picture::load(path).value_or(Picture{});
    }
};

TEST_F(AppListWindow, RoundedCornersAndShadowsAreDrawn) {
    auto root = std::make_shared<platform::ViewController>();
    root->view().setBackgroundColor(Color::whiteColor());
    auto square = std::make_shared<platform::View>(Rect(60, 60, 80, 80));
    square->setBackgroundColor(Color::rgba(0, 0, 1));
    square->setCornerRadius(20);
    square->setShadowColor(Color::blackColor());
    square->setShadowOpacity(1);
    square->setShadowOffset({0, 4});
    square->setShadowRadius(6);
    root->view().addSubview(square);
    open(root, Rect(0, 0, 200, 200));
    Picture p = picture("app-list-layer");
    EXPECT_EQ(p.at(100, 100), 0x0000ffu);          // the square
    EXPECT_NE(p.at(62, 62) & 0xff, 0xffu);         // its corner is round: no blue there
    EXPECT_LT(p.at(100, 146) & 0xff, 0xf0u);       // a shadow below the square
    EXPECT_EQ(p.at(100, 195), kWhite);             // and nothing far away
}

TEST_F(AppListWindow, TheWheelAndADragPastTheTopPullTheRefreshControl) {
    auto root = std::make_shared<platform::ViewController>();
    root->view().setBackgroundColor(Color::whiteColor());
    auto table = std::make_shared<platform::TableView>(Rect(0, 0, 300, 300));
    table->setClipsToBounds(true);
    auto refresh = std::make_shared<platform::RefreshControl>();
    refresh->setAttributedTitle("Pull to Refresh");
    int pulls = 0;
    refresh->addAction([&](platform::Control&) { ++pulls; }, platform::ControlEventValueChanged);
    table->addSubview(refresh);
    root->view().addSubview(table);
    open(root, Rect(0, 0, 300, 300));
    viewtest::spinFor(0.2);

    // The wheel turned up at the top pulls once it has gone the pull distance.
    ASSERT_TRUE(viewtest::untilShown(*host));
    EXPECT_TRUE(host->input().scroll({150, 150}, 0, -40, false));
    EXPECT_EQ(pulls, 0);
    EXPECT_TRUE(host->input().scroll({150, 150}, 0, -40, false));
    EXPECT_EQ(pulls, 1);
    EXPECT_TRUE(refresh->isRefreshing());
    refresh->endRefreshing();

    // A finger pulling the content 100 points down and letting go.
    host->input().pointerDown({150, 50}, 10.0);
    for (int i = 1; i <= 5; ++i) host->input().pointerMove({150, 50.0 + 20 * i}, 10.0 + 0.1 * i);
    EXPECT_LT(table->contentOffset().y, -platform::TableView::kPullDistance);
    Picture pulled = picture("app-list-pulled");
    int grey = pulled.count(Rect(0, 0, 300, 90), 0x808080, 60);
    EXPECT_GT(grey, 10);  // the title shows above the content
    host->input().pointerUp({150, 150}, 11.0);
    EXPECT_EQ(pulls, 2);
    EXPECT_EQ(table->contentOffset().y, 0);
}

TEST_F(AppListWindow, TilesShowTheirIconsUnderTheAccountHeader) {
    platform::TemporaryHome home;
    ZVCache::resetSharedCacheForTesting();
    platform::UserDefaults::resetStandardUserDefaults();
    auto& defaults = platform::UserDefaults::standardUserDefaults();
    defaults.setBool(true, "hintShown");
    defaults.setString("publisher@example.com", "uname");
    const unsigned colours[] = {0xe07030, 0x30a050, 0x3060d0};
    std::vector<ZVAppInfo> apps;
    for (int i = 0; i < 3; ++i) {
        ZVAppInfo app;
        app.index = 500 + i;
        app.appNetID = std::to_string(40374 + i);
        app.appTitle = i == 0 ? "Sample News" : i == 1 ? "Field Notes" : "Harbour";
        app.accountName = "Sample Publisher";
        app.iconURL_ipad_ios7_retina = "http://127.0.0.1:9/icons/" + std::to_string(i) + ".png";
        // Icons already kept: no network is needed to show them.
        const auto icon = viewtest::solidImage(144, 144, colours[i]);
        ASSERT_TRUE(ZVCache::sharedCache().storeDataOfTypeForPath(icon.data(), 4, app.iconURL_ipad_ios7_retina));
        apps.push_back(app);
    }
    auto screen = ZVListViewController::create();
    screen->setNumberOfAppsArray(apps);
    open(screen, Rect(0, 0, 768, 1024));
    viewtest::spinFor(0.5);
    Picture p = picture("app-list");
    // Each tile's icon square shows its icon.
    for (int i = 0; i < 3; ++i) {
        auto tile = std::dynamic_pointer_cast<ZVAppIconView>(screen->springBoardScroller->viewWithTagShared(500 + i));
        ASSERT_TRUE(tile);
        const Rect square = tile->iconView->convertRectToView(tile->iconView->bounds(), nullptr);
        EXPECT_GT(p.count({{square.origin.x + 20, square.origin.y + 20}, {36, 36}}, colours[i], 30), 900) << i;
    }
    EXPECT_EQ(screen->emailLabel->text(), "publisher@example.com");
    // The account's header stands wholly below the bar with the account's address.
    const Rect bar = screen->headerView->convertRectToView(screen->headerView->bounds(), nullptr);
    platform::Label* header = nullptr;
    for (const auto& v : screen->springBoardScroller->subviews())
        if (auto* label = dynamic_cast<platform::Label*>(v.get()); label && label->text() == "Sample Publisher") header = label;
    ASSERT_NE(header, nullptr);
    const Rect place = header->convertRectToView(header->bounds(), nullptr);
    EXPECT_GE(place.origin.y, bar.origin.y + bar.height()) << "the header lies under the bar";
    ZVCache::resetSharedCacheForTesting();
}

}  // namespace
