// The app list's grid: the choice of layout, the screen's frames per device and orientation, and
// the tiles, headers and labels of a walk (the geometry itself is ZVAppListLayout's).

#include "accounts/ZVListViewController.h"

#include <cmath>

#include "core/ZVUtilities.h"
#include "platform/Bundle.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"
#include "platform/ui/Application.h"

using platform::Rect;

namespace {

// Only the key's presence counts: a stored false switches showcase mode on as well.
bool layoutShowcaseMode() { return platform::UserDefaults::standardUserDefaults().objectForKey("featuredapp").has_value(); }

bool layoutStatusBarLandscape() {
    const auto o = platform::Application::shared().statusBarOrientation();
    return o == platform::InterfaceOrientation::LandscapeLeft || o == platform::InterfaceOrientation::LandscapeRight;
}

}  // namespace

// Reads the showcase titles, keyed by network id, from the bundle's info dictionary. A missing
// table or one of another type gives an empty map, and entries that are not text are skipped.
std::map<std::string, std::string> ZVListViewController::showcaseTitles() {
    std::map<std::string, std::string> titles;
    const platform::Json* table = platform::Bundle::main().objectForInfoDictionaryKey("ZVShowcaseTitles");
    if (!table || !table->is_object()) return titles;
    for (const auto& [netId, title] : table->items())
        if (title.is_string()) titles[netId] = title.get<std::string>();
    return titles;
}

// Sizes the scroller by the number of apps. The tablet branch scales the scroller's present
// height, so the result depends on the frame set before the call: 960 high with 8 apps gives 480.
// Phones start from the screen instead: 568 high with 6 apps gives 284. An empty list gives height
// 0 on both.
void ZVListViewController::resetSpringBoardScrollerFrame() {
    const double n = static_cast<double>(numberOfAppsArray_.size());
    Rect frame = springBoardScroller->frame();
    if (ZVUtilities::isIpadApp()) {
        const double h = frame.height() * n / 16;
        springBoardScroller->setContentSize({frame.width(), h});
        frame.size.height = h;
    } else {
        const platform::Size screen = ZVUtilities::screenSize();
        frame.size = screen;
        springBoardScroller->setFrame(frame);
        springBoardScroller->setContentSize({frame.width(), screen.height * n / 12});
        frame.size.height = screen.height * n / 12;
    }
    springBoardScroller->setFrame(frame);
    viewHeight = frame.height();
}

// Picks the layout for the device and orientation. Phones always take the portrait one; tablets go
// by the status bar during a rotation and by effectiveLandscape otherwise.
void ZVListViewController::createAppIcons() {
    showHintMessage();
    if (!ZVUtilities::isIpadApp()) {
        setUpPortraiteOrientation();
        return;
    }
    if (rotationFlag) {
        // The status bar still shows the orientation the screen turns away from.
        if (!layoutStatusBarLandscape()) {
            // The offset must be set before the set-up call, because geometry hands it to the plan
            // as the first column's x.
            xMFirstAppOffset = 60;
            setUpLandscapeOrientation();
        } else {
            xMFirstAppOffset = 10;
            setUpPortraiteOrientation();
        }
        return;
    }
    const double n = static_cast<double>(numberOfAppsArray_.size());
    const Rect frame = springBoardScroller->frame();
    const bool landscape = effectiveLandscape();
    // An interim size: the set-up call below replaces it, and applyPlan then sets the height that
    // lasts. With a 960 high frame and 10 apps it is about 557 in landscape and 484 in portrait.
    springBoardScroller->setContentSize({frame.width(), frame.height() * n / (landscape ? 21 : 25) + 100});
    if (landscape) {
        xMFirstAppOffset = 60;
        setUpLandscapeOrientation();
    } else {
        xMFirstAppOffset = 10;
        setUpPortraiteOrientation();
    }
}

// Sets the tablet's landscape frames and then draws. The frames come first because geometry reads
// the scroller's frame for the plan.
void ZVListViewController::setUpLandscapeOrientation() {
    const double n = static_cast<double>(numberOfAppsArray_.size());
    view().setFrame({{0, 0}, {1024, 748}});
    // The scroller fills the view below a strip of 44: 44 + 704 = 748.
    springBoardScroller->setFrame({{0, 44}, {1024, 704}});
    // Twenty apps give floor(997.33) + 550 = 1547.
    springBoardScroller->setContentSize({1024, std::floor(n * 748 / 15) + 550});
    if (layoutShowcaseMode()) drawFeaturedAppsAltIpad(numberOfAppsArray_, 1);
    else drawAppsAltIpad(numberOfAppsArray_, 1);
    putBackButtonOverlayForView(view());
}

// Does the same for portrait, on tablets with fixed frames and on phones with frames taken from
// the screen size.
void ZVListViewController::setUpPortraiteOrientation() {
    const double n = static_cast<double>(numberOfAppsArray_.size());
    if (ZVUtilities::isIpadApp()) {
        view().setFrame({{0, 0}, {768, 1004}});
        springBoardScroller->setFrame({{0, 44}, {768, 960}});
        const Rect frame = springBoardScroller->frame();
        // Fifteen apps give 960 + 350 = 1310.
        springBoardScroller->setContentSize({frame.width(), frame.height() * n / 15 + 350});
        if (layoutShowcaseMode()) drawFeaturedAppsAltIpad(numberOfAppsArray_, 1);
        else drawAppsAltIpad(numberOfAppsArray_, 1);
    } else {
        const platform::Size screen = ZVUtilities::screenSize();
        const Rect scroller = springBoardScroller->frame();
        // A scroller that had moved above the top is brought back to y = 0, while a positive
        // offset is kept. The view and the scroller then share this frame.
        const Rect frame{{scroller.origin.x, scroller.origin.y < 0 ? 0 : scroller.origin.y}, screen};
        view().setFrame(frame);
        springBoardScroller->setFrame(frame);
        springBoardScroller->setContentSize({frame.width(), screen.height * n / 10});
        if (layoutShowcaseMode()) drawFeaturedAppsAlt(numberOfAppsArray_, 1);
        else drawAppsAlt(numberOfAppsArray_, 1);
    }
    putBackButtonOverlayForView(view());
}

// Gathers what the plan needs from the screen as it stands now, so the scroller's frame and
// xMFirstAppOffset must already be right. The titles table is read only for the showcase.
ZVAppListGeometry ZVListViewController::geometry(bool showcase) const {
    ZVAppListGeometry g;
    g.tablet = ZVUtilities::isIpadApp();
    g.showcase = showcase;
    g.landscape = effectiveLandscape();
    g.firstColumnX = xMFirstAppOffset;
    g.screenWidth = ZVUtilities::screenSize().width;
    g.scroller = springBoardScroller->frame();
    if (showcase) g.showcaseTitles = showcaseTitles();
    return g;
}

// The four draw methods differ only in the showcase flag; phone or tablet is decided inside
// geometry. The account name kept from the last plan goes in, and applyPlan stores the one that
// comes out.
void ZVListViewController::drawAppsAltIpad(const std::vector<ZVAppInfo>& apps, int) {
    applyPlan(ZVAppListLayout::plan(apps, geometry(false), accountNameMutable), false);
}

void ZVListViewController::drawFeaturedAppsAltIpad(const std::vector<ZVAppInfo>& apps, int) {
    applyPlan(ZVAppListLayout::plan(apps, geometry(true), accountNameMutable), true);
}

void ZVListViewController::drawAppsAlt(const std::vector<ZVAppInfo>& apps, int) {
    applyPlan(ZVAppListLayout::plan(apps, geometry(false), accountNameMutable), false);
}

void ZVListViewController::drawFeaturedAppsAlt(const std::vector<ZVAppInfo>& apps, int) {
    applyPlan(ZVAppListLayout::plan(apps, geometry(true), accountNameMutable), true);
}

// Finds the tile by the app's index or makes a new one, and tells the caller through `made`
// whether first-time set-up is due. The index must be unique in the list and count from
// kFirstRecordIndex, because appForTag turns the tag back into a position.
std::shared_ptr<ZVAppIconView> ZVListViewController::makeOrReuseTile(const ZVAppInfo& app, bool& made) {
    if (auto existing = std::dynamic_pointer_cast<ZVAppIconView>(springBoardScroller->viewWithTagShared(app.index))) {
        made = false;
        return existing;
    }
    made = true;
    auto tile = std::make_shared<ZVAppIconView>();
    tile->setTag(app.index);
    // The button needs the tag too, since a tap passes the button, not the tile, to appIconTapped.
    tile->iconButton->setTag(app.index);
    // The action is kept by the button itself, so it captures a plain pointer; a shared one would
    // make the button keep itself alive.
    platform::Button* button = tile->iconButton.get();
    tile->iconButton->addAction(
        [this, button](platform::Control&) { appIconTapped(*button); }, platform::ControlEventTouchUpInside);
    return tile;
}

// Turns a finished plan into views: the headers, then the tiles, then the scroller's sizes. The
// plan has already decided all positions, so this method only builds, reuses and places.
void ZVListViewController::applyPlan(const ZVAppListPlan& plan, bool showcase) {
    const bool tablet = ZVUtilities::isIpadApp();
    accountNameMutable = plan.accountNameMutable;
    for (const ZVAppListPlan::Header& h : plan.headers) {
        if (tablet) {
            auto label = std::make_shared<platform::Label>(h.label);
            label->setFont({"HelveticaNeue", 22, false});
            label->setBackgroundColor(platform::Color::clearColor());
            label->setText(h.accountName);
            auto line = std::make_shared<platform::View>(h.line);
            // The .0 keeps the division in floating point, about 0.41 here; 105 / 255 in integers
            // would be 0.
            line->setBackgroundColor(platform::Color::rgba(105 / 255.0, 101 / 255.0, 99 / 255.0, 0.5));
            springBoardScroller->addSubview(label);
            springBoardScroller->addSubview(line);
        } else {
            auto bar = std::make_shared<platform::View>(h.bar);
            bar->setBackgroundColor(platform::Color::rgba(105 / 255.0, 101 / 255.0, 99 / 255.0, 1));
            auto inner = std::make_shared<platform::View>(h.inner);
            inner->setBackgroundColor(platform::Color::withWhite(248 / 255.0));
            auto label = std::make_shared<platform::Label>(h.barLabel);
            label->setFont({"HelveticaNeue-Bold", 16, true});
            label->setBackgroundColor(platform::Color::clearColor());
            label->setText(h.accountName);
            // On phones the views are nested, so the label's frame counts from the inner view and
            // the inner view's from the bar.
            inner->addSubview(label);
            bar->addSubview(inner);
            springBoardScroller->addSubview(bar);
        }
    }
    const bool landscape = effectiveLandscape();
    for (const ZVAppListPlan::Tile& t : plan.tiles) {
        // An account without apps gets a plain label in the tile's place. It has no tag and no
        // action, and the rest of the tile work is skipped.
        if (t.noApps) {
            ZVLog("No App");
            auto label = std::make_shared<platform::Label>(t.frame);
            label->setFont({"HelveticaNeue-Bold", tablet ? 18.0 : 16.0, true});
            label->setTextAlignment(platform::TextAlignment::Center);
            label->setBackgroundColor(platform::Color::clearColor());
            label->setText("No Apps added to Account");
            (void)landscape;
            springBoardScroller->addSubview(label);
            continue;
        }
        bool made = false;
        auto tile = makeOrReuseTile(t.app, made);
        // Only a new tile is filled in. A reused one keeps its picture, title and ids and is
        // merely moved below, so a redraw does not blank icons that have already arrived.
        if (made) {
            const std::string background = !tablet && showcase ? blankIconName() : "blank_icon_gray_144.png";
            tile->iconButton->setBackgroundImage(bundleImage(background), platform::ControlStateNormal);
            tile->titleLabel->setText(t.app.appTitle);
            // The size counts bytes, not letters: a title of 10 bytes keeps the label's defaults,
            // and one of 11 is cut at the end instead of shrunk.
            if (t.app.appTitle.size() > 10) {
                tile->titleLabel->setAdjustsFontSizeToFitWidth(false);
                tile->titleLabel->setLineBreakMode(platform::LineBreakMode::TruncateTail);
            }
            tile->appNetID = t.app.appNetID;
            tile->userAccountID = t.app.userAccountID;
            tile->userID = t.app.userID;
            // Icon work: tablets, and phones in showcase mode, check the icon's address; phones in
            // accounts mode show the blank picture until the icon arrives.
            if (tablet || showcase) {
                const auto url = requestDeviceForIcons(t.app);
                if (url && !url->empty()) {
                    // A cached icon needs no check and is not set here; requestAllImagesForPage
                    // puts it on the tile. For the others the check runs in the background and
                    // changes the tile only when the icon is missing or cannot be reached.
                    if (!getCachedImageForURLString(url)) checkIconURL(*url, tile);
                } else {
                    tile->iconButton->setImage(bundleImage(tablet ? "blank_icon_gray_144.png" : blankIconName()),
                                               platform::ControlStateNormal);
                }
            } else {
                tile->iconButton->setImage(bundleImage(blankIconName()), platform::ControlStateNormal);
            }
            springBoardScroller->addSubview(tile);
        }
        // Done for new and reused tiles alike, and the frame goes first so that adjustSubviews
        // runs with the new size in place.
        tile->setFrame(t.frame);
        tile->adjustSubviews();
    }
    // Replaces the estimated height from the set-up methods with the plan's own.
    springBoardScroller->setContentSize({springBoardScroller->frame().width(), plan.contentHeight});
    // Both values are optional: when the plan gives none, the frame and viewHeight set earlier
    // stay.
    if (plan.scrollerFrame) springBoardScroller->setFrame(*plan.scrollerFrame);
    if (plan.viewHeight) viewHeight = *plan.viewHeight;
    if (pulldownTableView_) pulldownTableView_->reloadData();
}
