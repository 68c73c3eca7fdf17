#pragma once
// The app list's grid: where each account header, tile and "no apps" label goes, and how tall the
// grid scroller becomes. A pure function of the records and the screen's geometry; the app list
// screen turns the result into views.
//
// Tablets lay out C = 5 columns in landscape and 4 in portrait, phones 4, with R = ⌈n / C⌉ rows
// for n apps (before any filtering); an account that starts in the middle of a row moves to the
// next row, which adds a row. Accounts mode walks the records sorted by account name and draws a
// header per account; showcase mode walks those with an icon for the device, sorted by title,
// without headers, and skips records without a network id.
//
// The content height at each row end follows the platform's numbers; after the walk it is raised
// where needed so that every drawn row lies inside it (a last row whose tiles those numbers leave
// out would otherwise hang below the scroller).

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "networking/ZVAppInfo.h"
#include "platform/ui/Geometry.h"

struct ZVAppListGeometry {
    bool tablet = true;
    bool showcase = false;
    bool landscape = false;     // the effective orientation (tablets)
    double firstColumnX = 10;   // xMFirstAppOffset (tablets)
    double screenWidth = 768;   // phones: the column gap and header width follow it
    platform::Rect scroller;    // the grid scroller's frame before the walk
    // Showcase mode: network id → display title.
    std::map<std::string, std::string> showcaseTitles;
};

struct ZVAppListPlan {
    struct Header {
        std::string accountName;
        int account = 0;            // the account number a when drawn
        // Tablets: the label and the line under it, both in the scroller.
        platform::Rect label, line;
        // Phones: the bar in the scroller, the inner view in the bar, the label in the inner view.
        platform::Rect bar, inner, barLabel;
    };
    struct Tile {
        ZVAppInfo app;              // the record (showcase: its title from the title table)
        platform::Rect frame;       // the tile, or the "No Apps added to Account" label
        bool noApps = false;        // an account without apps: a label instead of a tile
    };
    int columns = 0;
    int rows = 0;                   // R after the walk (accounts that start a new row add one)
    std::vector<Header> headers;
    std::vector<Tile> tiles;
    double contentHeight = 0;       // the scroller's content height after the walk
    // Accounts mode: the scroller's final frame and the table row's height; showcase: unchanged.
    std::optional<platform::Rect> scrollerFrame;
    std::optional<double> viewHeight;
    // The account name of the last header drawn (the screen keeps it between walks).
    std::string accountNameMutable;
};

class ZVAppListLayout {
public:
    // `apps` in the order of the sign-in answer; `accountNameMutable` as the last walk left it.
    static ZVAppListPlan plan(const std::vector<ZVAppInfo>& apps, const ZVAppListGeometry& geometry,
                              const std::string& accountNameMutable);
    // The records a showcase walk shows on this device: those with a tablet icon, or a phone icon.
    static bool hasShowcaseIcon(const ZVAppInfo& app, bool tablet);
};
