// The app list's geometry: where a tile puts its icon and title, where the grid puts headers and
// tiles for each device and mode, and how tall the grid becomes (every drawn row inside it).

#include <gtest/gtest.h>

#include "accounts/ZVAppIconView.h"
#include "accounts/ZVAppListLayout.h"

#include <string>
#include <vector>

namespace {

using platform::Rect;

// The icon is centred across the tile: (190 - 76) / 2 = 57, (120 - 76) / 2 = 22 and, on the phone,
// (75 - 65) / 2 = 5. It is centred in height too, as (105 - 65) / 2 = 20 shows. A tablet title
// starts 15 left of the icon and 10 above its lower edge (57 + 76 - 10 = 123), while a phone title
// takes the whole tile width from 5 below the icon.
TEST(AppIconTile, IconSquareCentredAndTitleUnderIt) {
    struct Case {
        platform::Size tile;
        bool tablet;
        Rect icon, title;
    };
    const Case cases[] = {
        {{190, 190}, true, {{57, 57}, {76, 76}}, {{42, 123}, {111, 57}}},
        {{120, 190}, true, {{22, 57}, {76, 76}}, {{7, 123}, {111, 57}}},
        {{75, 105}, false, {{5, 20}, {65, 65}}, {{0, 90}, {75, 20}}},
    };
    for (const Case& c : cases) {
        const auto a = ZVAppIconView::arrangementForTile(c.tile, c.tablet);
        EXPECT_EQ(a.icon, c.icon) << c.tile.width << "x" << c.tile.height;
        EXPECT_EQ(a.title, c.title) << c.tile.width << "x" << c.tile.height;
    }
}

// Builds records the way the sign-in answer numbers them: one running index from 500 across the
// accounts. A count of 0 still gives one record, with only a name and an index, so {"Acme", 1},
// {"Empty", 0} yields 500 and 501.
std::vector<ZVAppInfo> apps(const std::vector<std::pair<std::string, int>>& accounts) {
    std::vector<ZVAppInfo> out;
    int index = 500;
    for (const auto& [name, count] : accounts) {
        if (count == 0) {
            ZVAppInfo empty;
            empty.accountName = name;
            empty.index = index++;
            out.push_back(empty);
        }
        for (int i = 0; i < count; ++i) {
            ZVAppInfo a;
            a.accountName = name;
            // The id is taken before index moves on, so the network id and the index of a record
            // agree, starting with "500".
            a.appNetID = std::to_string(index);
            a.appTitle = name + " app " + std::to_string(i);
            a.index = index++;
            a.iconURL = "http://h/icon" + a.appNetID + ".png";
            out.push_back(a);
        }
    }
    return out;
}

// The scroller's width equals screenWidth in both orientations, and landscape starts its first
// column further in, at 60 instead of 10.
ZVAppListGeometry tablet(bool landscape) {
    ZVAppListGeometry g;
    g.tablet = true;
    g.landscape = landscape;
    g.firstColumnX = landscape ? 60 : 10;
    g.screenWidth = landscape ? 1024 : 768;
    g.scroller = landscape ? Rect{{0, 44}, {1024, 704}} : Rect{{0, 44}, {768, 960}};
    return g;
}

ZVAppListGeometry phone() {
    ZVAppListGeometry g;
    g.tablet = false;
    g.screenWidth = 320;
    // The y of -30 is deliberate: the phone test expects the plan to turn it into 0.
    g.scroller = {{0, -30}, {320, 480}};
    return g;
}

// Columns step by the tile width of 190 from x = 10, so four fit and the fifth app wraps to y = 61
// + 190 = 251. The last row ends at 441, inside the content height of 455, and the view is 100
// taller than the content.
TEST(AppListGrid, TabletPortraitOneAccountOfSixApps) {
    const auto plan = ZVAppListLayout::plan(apps({{"Acme", 6}}), tablet(false), "");
    ASSERT_EQ(plan.headers.size(), 1u);
    EXPECT_EQ(plan.headers[0].label, (Rect{{20, 26}, {600, 30}}));
    // The line lies 5 below the label (26 + 30 + 5 = 61) and runs from 20 to the screen edge at
    // 768. The first row of tiles starts at the same y.
    EXPECT_EQ(plan.headers[0].line, (Rect{{20, 61}, {748, 1}}));
    ASSERT_EQ(plan.tiles.size(), 6u);
    const double xs[] = {10, 200, 390, 580, 10, 200};
    const double ys[] = {61, 61, 61, 61, 251, 251};
    for (size_t i = 0; i < 6; ++i) EXPECT_EQ(plan.tiles[i].frame, (Rect{{xs[i], ys[i]}, {190, 190}})) << i;
    EXPECT_EQ(plan.contentHeight, 455);
    EXPECT_EQ(plan.viewHeight, 555);
    EXPECT_EQ(plan.scrollerFrame->height(), 555);
    EXPECT_EQ(plan.accountNameMutable, "Acme");
}

// The accounts are passed in reverse order to show the sorting. Columns still step by 190 although
// a landscape tile is 120 wide, giving 60, 250 and 440. The first account has three apps, so
// tiles[3] is the second account's first app and goes back to x = 60 in a new row.
TEST(AppListGrid, TabletLandscapeSecondAccountStartsANewRow) {
    const auto plan = ZVAppListLayout::plan(apps({{"B second", 2}, {"A first", 3}}), tablet(true), "");
    EXPECT_EQ(plan.rows, 2);
    ASSERT_EQ(plan.headers.size(), 2u);
    EXPECT_EQ(plan.headers[0].accountName, "A first");  // sorted by account name
    EXPECT_EQ(plan.headers[1].label.origin.y, 286);
    ASSERT_EQ(plan.tiles.size(), 5u);
    EXPECT_EQ(plan.tiles[0].frame, (Rect{{60, 61}, {120, 190}}));
    EXPECT_EQ(plan.tiles[2].frame.origin.x, 440);
    EXPECT_EQ(plan.tiles[3].frame, (Rect{{60, 306}, {120, 190}}));
    EXPECT_EQ(plan.tiles[4].frame.origin.x, 250);
    EXPECT_GE(plan.contentHeight, 306 + 190);
}

// Phone columns step by 79, the 75 of a tile plus a gap of 4. The tiles start where the header bar
// ends (10 + 35 = 45) and end at 150; the content adds 25 to that and the view another 50.
TEST(AppListGrid, PhoneOneAccountOfThreeApps) {
    const auto plan = ZVAppListLayout::plan(apps({{"Acme", 3}}), phone(), "");
    ASSERT_EQ(plan.headers.size(), 1u);
    EXPECT_EQ(plan.headers[0].bar, (Rect{{0, 10}, {320, 35}}));
    EXPECT_EQ(plan.headers[0].inner, (Rect{{0, 0}, {320, 35}}));
    ASSERT_EQ(plan.tiles.size(), 3u);
    const double xs[] = {4, 83, 162};
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(plan.tiles[i].frame, (Rect{{xs[i], 45}, {75, 105}})) << i;
    EXPECT_EQ(plan.contentHeight, 175);
    EXPECT_EQ(plan.viewHeight, 225);
    EXPECT_EQ(plan.scrollerFrame->origin.y, 0);  // a negative y becomes 0
}

// An account without apps still takes an entry in plan.tiles. The noApps flag tells it apart, and
// its frame is 700 wide to hold a label while keeping the row height of 190.
TEST(AppListGrid, AnAccountWithoutAppsShowsItsLabelInAColumn) {
    const auto plan = ZVAppListLayout::plan(apps({{"Acme", 1}, {"Empty", 0}}), tablet(false), "");
    ASSERT_EQ(plan.tiles.size(), 2u);
    EXPECT_FALSE(plan.tiles[0].noApps);
    EXPECT_TRUE(plan.tiles[1].noApps);
    EXPECT_EQ(plan.tiles[1].frame.width(), 700);
    EXPECT_EQ(plan.tiles[1].frame.height(), 190);
}

// The platform's row-end numbers leave a full last row out of the content height; the grid reaches
// below every drawn row, and keeps those numbers wherever they already do.
TEST(AppListGrid, EveryDrawnRowLiesInsideTheContent) {
    struct Case {
        const char* name;
        std::vector<ZVAppInfo> records;
        ZVAppListGeometry geometry;
    };
    // A portrait tablet row holds four tiles, so 4 and 8 apps fill their rows exactly, which is
    // where a height counted from row ends comes out short. The last case adds a second header
    // between the rows.
    std::vector<Case> cases = {
        {"tablet portrait, 4 apps", apps({{"Acme", 4}}), tablet(false)},
        {"tablet portrait, 8 apps", apps({{"Acme", 8}}), tablet(false)},
        {"tablet landscape, 4 apps", apps({{"Acme", 4}}), tablet(true)},
        {"tablet landscape, 10 apps", apps({{"Acme", 10}}), tablet(true)},
        {"phone, 4 apps", apps({{"Acme", 4}}), phone()},
        {"phone, 8 apps over two accounts", apps({{"A", 4}, {"B", 4}}), phone()},
    };
    for (auto& c : cases) {
        const auto plan = ZVAppListLayout::plan(c.records, c.geometry, "");
        double bottom = 0;
        // The lowest tile edge is measured from the planned frames themselves, so the check does
        // not depend on how the plan counts its rows.
        for (const auto& t : plan.tiles) bottom = std::max(bottom, t.frame.origin.y + t.frame.height());
        EXPECT_GE(plan.contentHeight, bottom) << c.name;
        EXPECT_GE(*plan.viewHeight, bottom) << c.name;
    }
}

// Of four records two are drawn: ids 500 and 502. The dropped ones leave no gap, so 502 takes the
// second column at x = 200. With no header the first row moves up from 61 to 26, and the content
// height becomes 26 + 190 + 14 = 230.
TEST(AppListGrid, ShowcaseHasNoHeadersSkipsAppsWithoutIdOrIconAndTakesBuildTitles) {
    auto records = apps({{"Showcase", 3}});
    records[1].appNetID.clear();                // examined, no column
    // A copy of the first record, so apart from its id the missing icon address is the only
    // difference that can keep it off the grid.
    ZVAppInfo noIcon = records[0];
    noIcon.iconURL.clear();
    noIcon.appNetID = "999";
    records.push_back(noIcon);                  // not shown on a tablet
    auto g = tablet(false);
    g.showcase = true;
    // Titles are looked up by network id, here "502", and replace the title that came with the
    // record.
    g.showcaseTitles = {{records[2].appNetID, "Renamed"}};
    const auto plan = ZVAppListLayout::plan(records, g, "");
    EXPECT_TRUE(plan.headers.empty());
    ASSERT_EQ(plan.tiles.size(), 2u);
    EXPECT_EQ(plan.tiles[0].frame, (Rect{{10, 26}, {190, 190}}));
    EXPECT_EQ(plan.tiles[1].frame, (Rect{{200, 26}, {190, 190}}));
    EXPECT_EQ(plan.tiles[1].app.appTitle, "Renamed");
    EXPECT_FALSE(plan.scrollerFrame.has_value());
    EXPECT_EQ(plan.contentHeight, 230);
}

}  // namespace
