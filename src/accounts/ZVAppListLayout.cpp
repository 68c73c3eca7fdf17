/*
 * Computes the app list's grid in one pass over sorted copies of the records, leaving the caller's
 * list as it was. Accounts mode and showcase mode have separate walks but share the column
 * positions, the tile width and the running `drawnBottom`, which sets a lower limit for the
 * content height. In accounts mode the row limit R grows during the walk, and the account number
 * `a` pushes later rows down to make room for headers.
 */
#include "accounts/ZVAppListLayout.h"

#include <algorithm>
#include <unicode/coll.h>
#include <unicode/unistr.h>

using platform::Rect;

namespace {

// Localised, case-insensitive order of two texts.
bool textBefore(const std::string& a, const std::string& b) {
    // Made once per thread and then kept, so a later change of the default locale does not reach a
    // thread that has already sorted. Secondary strength ignores case but still tells accents
    // apart. If ICU cannot make a collator, the null result is kept too and texts compare by their
    // bytes.
    static thread_local std::unique_ptr<icu::Collator> collator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::Collator> made(icu::Collator::createInstance(icu::Locale::getDefault(), status));
        if (U_FAILURE(status)) return std::unique_ptr<icu::Collator>();
        made->setStrength(icu::Collator::SECONDARY);
        return made;
    }();
    if (!collator) return a < b;
    UErrorCode status = U_ZERO_ERROR;
    return collator->compare(icu::UnicodeString::fromUTF8(a), icu::UnicodeString::fromUTF8(b), status) == UCOL_LESS;
}

double bottomOf(const Rect& r) { return r.origin.y + r.height(); }

struct Walk {
    const ZVAppListGeometry& g;
    ZVAppListPlan& plan;
    double pitchX, pitchY, gap = 0;

    double columnX(int k) const {
        if (g.tablet) return g.firstColumnX + k * pitchX;
        // Four 75 point tiles take 300 points and the rest is split into five equal gaps: a 375
        // point screen gives a gap of 15 and columns at 15, 105, 195 and 285.
        return gap * (k + 1) + 75 * k;
    }
};

}  // namespace

bool ZVAppListLayout::hasShowcaseIcon(const ZVAppInfo& app, bool tablet) {
    if (tablet) return !app.iconURL.empty() || !app.iconURL_ipad_retina.empty();
    return !app.iconURL_iphone_5.empty() || !app.iconURL_iphone_retina.empty() || !app.iconURL_iphone_std.empty();
}

ZVAppListPlan ZVAppListLayout::plan(const std::vector<ZVAppInfo>& apps, const ZVAppListGeometry& g,
                                    const std::string& accountNameMutable) {
    ZVAppListPlan plan;
    plan.accountNameMutable = accountNameMutable;
    const int n = static_cast<int>(apps.size());
    const int C = g.tablet ? (g.landscape ? 5 : 4) : 4;
    // Rounds up: 9 apps in 4 columns give 3 rows, and no apps give 0, so neither walk runs and the
    // account name passed in comes back unchanged.
    int R = (n + C - 1) / C;
    plan.columns = C;
    Walk walk{g, plan, g.tablet ? 190.0 : 75.0, g.tablet ? 190.0 : 105.0};
    walk.gap = (g.screenWidth - 300) / 5;
    const double tileWidth = g.tablet ? (g.landscape ? 120 : 190) : 75;
    const double tileHeight = g.tablet ? 190 : 105;
    double drawnBottom = 0;
    int m = 0;

    if (!g.showcase) {
        std::vector<ZVAppInfo> sorted = apps;
        // A stable sort keeps the apps of one account in the order they came in.
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](const ZVAppInfo& a, const ZVAppInfo& b) { return textBefore(a.accountName, b.accountName); });
        size_t i = 0;
        int a = 0;
        bool pending = false;
        bool complete = false;
        for (int r = 0; r < R; ++r) {
            const double y = g.tablet ? r * 190 + 26 : r * 105 + 10;
            for (int k = 0; k < C;) {
                if (i >= sorted.size()) {
                    complete = true;
                    break;
                }
                const ZVAppInfo& rec = sorted[i];
                const double x = walk.columnX(k);
                bool drawHeader = false;
                // The first record skips this test, so a name left from an earlier walk cannot
                // suppress the first header.
                if (i > 0 && rec.accountName != plan.accountNameMutable) {
                    plan.accountNameMutable = rec.accountName;
                    // The extra row makes room for the records pushed down. On a portrait tablet,
                    // two apps of one account and one of another start with R = 1; the third
                    // record raises R to 2, sets `pending` and is placed at the start of row 1.
                    ++R;
                    ++a;
                    // `m` is the column count reached by the last tile placed. When it equals C
                    // the previous row was filled, so this record already stands at a row start
                    // and gets its header at once.
                    if (m != C) {
                        pending = true;
                        break;  // the account starts on the next row
                    }
                    drawHeader = true;
                } else if (i == 0 || pending) {
                    drawHeader = true;
                }
                if (drawHeader) {
                    ZVAppListPlan::Header h;
                    h.accountName = rec.accountName;
                    h.account = a;
                    if (g.tablet) {
                        h.label = {{20, 35.0 * a + y}, {600, 30}};
                        h.line = {{20, 35.0 * a + y + 35}, {g.landscape ? 1024.0 : 748.0, 1}};
                        drawnBottom = std::max(drawnBottom, bottomOf(h.line));
                    } else {
                        const bool first = a == 0;
                        h.bar = first ? Rect{{0, y}, {g.screenWidth, 35}} : Rect{{0, y + 70.0 * (a - 1)}, {g.screenWidth, 35}};
                        h.inner = first ? Rect{{0, 0}, {g.screenWidth, 35}} : Rect{{0, 1}, {g.screenWidth, 34}};
                        h.barLabel = {{20, 2}, {g.screenWidth, 30}};
                        drawnBottom = std::max(drawnBottom, bottomOf(h.bar));
                    }
                    plan.accountNameMutable = rec.accountName;
                    plan.headers.push_back(std::move(h));
                    // The first header is drawn with a = 0 and its tiles with a = 1, which puts
                    // them 35 below the row's y. A later account has raised `a` before its header
                    // is drawn.
                    if (i == 0) ++a;
                }
                ZVAppListPlan::Tile t;
                t.app = rec;
                const double tileY = g.tablet ? (a == 1 ? y + 35 : 35.0 * a + y + 20) : (a == 1 ? y + 35 : y + 70.0 * a - 35);
                t.noApps = rec.appNetID.empty();
                // A record without a network id stands for an account with no apps; its label
                // spans the row but still counts as one column.
                if (t.noApps)
                    t.frame = g.tablet ? Rect{{x, tileY}, {g.landscape ? 1000.0 : 700.0, 190}}
                                       : Rect{{x, tileY}, {g.screenWidth, 105}};
                else
                    t.frame = {{x, tileY}, {tileWidth, tileHeight}};
                drawnBottom = std::max(drawnBottom, bottomOf(t.frame));
                plan.tiles.push_back(std::move(t));
                pending = false;
                ++i;
                ++k;
                m = k;
            }
            // Recomputed at each row end, so the value of the last row walked is the one that
            // remains.
            if (g.tablet) plan.contentHeight = 35.0 * a + r * 190 + ((m == 4 || m == 5) ? 40 : 230);
            else plan.contentHeight = 70.0 * a + r * 105 + (m == 4 ? 0 : 105);
            if (complete) break;
        }
        // A single account filling one portrait tablet row gets 35 + 40 = 75 from the row formula,
        // while its tiles end at 251; the larger value wins and the scroller becomes 351 high.
        plan.contentHeight = std::max(plan.contentHeight, drawnBottom);
        Rect frame = g.scroller;
        if (g.tablet) {
            frame.size.height = plan.contentHeight + 100;
        } else {
            frame.origin.y = std::max(0.0, frame.origin.y);
            frame.size.height = plan.contentHeight + 50;
        }
        plan.scrollerFrame = frame;
        plan.viewHeight = frame.height();
    } else {
        std::vector<ZVAppInfo> shown;
        for (const ZVAppInfo& app : apps)
            if (hasShowcaseIcon(app, g.tablet)) shown.push_back(app);
        std::stable_sort(shown.begin(), shown.end(),
                         [](const ZVAppInfo& a, const ZVAppInfo& b) { return textBefore(a.appTitle, b.appTitle); });
        size_t i = 0;
        // R was counted before the icon filter, so later rows may find no records left. They add
        // no tiles, but the height still follows `r`: 8 tablet apps in portrait with 3 shown end
        // at 190 + 230 = 420.
        for (int r = 0; r < R; ++r) {
            int examined = 0;
            for (int c = 0; c < C && i < shown.size();) {
                ZVAppInfo rec = shown[i++];
                ++examined;
                // `c` stays put for a skipped record, so the next one takes the same column and no
                // hole appears.
                if (rec.appNetID.empty()) continue;
                // The replacement happens after sorting, so the order follows the record's own
                // title and not the one displayed.
                if (auto title = g.showcaseTitles.find(rec.appNetID); title != g.showcaseTitles.end())
                    rec.appTitle = title->second;
                ZVAppListPlan::Tile t;
                t.frame = g.tablet ? Rect{{g.firstColumnX + c * 190.0, r * 190.0 + 26}, {tileWidth, 190}}
                                   : Rect{{walk.gap * (c + 1) + 75.0 * c, r * 105.0 + 20}, {75, 105}};
                t.app = std::move(rec);
                drawnBottom = std::max(drawnBottom, bottomOf(t.frame));
                plan.tiles.push_back(std::move(t));
                ++c;
            }
            if (examined > 0) m = examined;  // a row that handles nothing keeps the last row's count
            if (g.tablet) plan.contentHeight = r * 190.0 + ((m == 4 || m == 5) ? 40 : 230);
            else plan.contentHeight = r * 105.0 + (m == 4 ? 0 : 75);
        }
        plan.contentHeight = std::max(plan.contentHeight, drawnBottom);
    }
    plan.rows = R;
    return plan;
}
