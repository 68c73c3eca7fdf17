/*
 * Drives the floating "Menu" button of the viewer, the toolbar that slides in for it, and the
 * popup lists that open from that toolbar. Button, toolbar and popup rows lead in turn to a
 * selector name, which performAction maps to a method that refreshes, resets, opens a web page or
 * leaves for the app list. Button and toolbar live in the delegate's container view, the popup and
 * its dimming overlay directly in the window, where they are found again by tag. Nearly all other
 * state, such as session, toggle and navigation, belongs to the app delegate, so the order of
 * calls on it matters.
 */
#include "accounts/ZLZelvoViewerMenuController.h"

#include <cmath>
#include <numbers>

#include "accounts/Triangle.h"
#include "accounts/ZVAppListScreen.h"
#include "accounts/ZVDynamicNetID_Controller_Native.h"
#include "accounts/ZVListViewController.h"
#include "accounts/ZVViewerAccount.h"
#include "accounts/ZVWorkSpace_Webview.h"
#include "appshell/ArborNavigationController.h"
#include "appshell/ZLSplashViewController.h"
#include "appshell/ZVContainerViewController.h"
#include "appshell/ZVMainWindow.h"
#include "appshell/Zelvo_IPadAppDelegate.h"
#include "core/ZVDataSourceManager.h"
#include "core/ZVEndpoints.h"
#include "core/ZVUtilities.h"
#include "networking/ZVDataSource.h"
#include "platform/Bundle.h"
#include "platform/Log.h"
#include "platform/MainLoop.h"
#include "platform/SharedInstances.h"
#include "platform/UserDefaults.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Application.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Image.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "screens/ZVScreenFactory.h"
#include "screens/ZVSectionViewController.h"

using platform::Json;
using platform::Rect;

namespace {

// The container views that the menu clears before a page of its own or the app list shows.
constexpr int kClearedContainerTags[] = {1324, 13245, 9963, 36999, 99631, 9111};
// Cleared when addMenuView_iPhone refuses to place the menu. It is a subset of the tags above, so
// the other three container views stay.
constexpr int kRefusalClearedTags[] = {99631, 36999, 9111};

constexpr double kButtonWidth = 120;
constexpr double kButtonHeight = 44;
constexpr double kToolbarHeight = 44;
constexpr double kSlide = 0.3;

// The slot is a function-local static, so it exists whenever it is first asked for, whatever the
// order in which static objects of the program are initialised.
std::unique_ptr<ZLZelvoViewerMenuController>& controllerSlot() {
    static std::unique_ptr<ZLZelvoViewerMenuController> controller;
    return controller;
}

// Only the initialisation matters: it registers the reset while the program loads. Nothing reads
// the constant afterwards, hence maybe_unused.
[[maybe_unused]] const bool kViewerMenuResetRegistered = platform::SharedInstances::registerReset(
    "ZLZelvoViewerMenuController", platform::ResetStage::Shell,
    [] { ZLZelvoViewerMenuController::resetSharedControllerForTesting(); });

platform::UserDefaults& viewerMenuDefaults() { return platform::UserDefaults::standardUserDefaults(); }

Zelvo_IPadAppDelegate& viewerMenuAppDelegate() { return Zelvo_IPadAppDelegate::sharedInstance(); }

bool viewerMenuBeforeIOS7() { return !Zelvo_IPadAppDelegate::isIOS7(); }

bool before8() { return !Zelvo_IPadAppDelegate::isIOS8(); }

platform::Color menuBlue() { return platform::Color::rgba(0, 122.0 / 255.0, 1, 1); }

// Looks at direct children only, not deeper. A null parent is allowed, so callers can pass a
// container or window that does not exist yet.
void removeSubviewsTagged(platform::View* parent, int tag) {
    if (!parent) return;
    // Every view of the tag goes, not only the first found.
    for (;;) {
        // The view is held by a shared pointer and removed after the inner loop has ended, so the
        // list is not changed while it is walked. The search then starts afresh until a pass finds
        // nothing.
        std::shared_ptr<platform::View> found;
        for (const auto& view : parent->subviews())
            if (view->tag() == tag) found = view;
        if (!found) return;
        found->removeFromSuperview();
    }
}

void moveMenuViewTo(platform::View& view, double x, double y) {
    Rect frame = view.frame();
    frame.origin = {x, y};
    view.setFrame(frame);
}

// Null while there is no navigation controller. The dynamic casts made on the result accept that
// and give null too.
platform::ViewController* visibleScreen() {
    auto nav = viewerMenuAppDelegate().navController();
    return nav ? nav->visibleViewController() : nullptr;
}

}  // namespace

// ---- the instance -------------------------------------------------------------------------------------

ZLZelvoViewerMenuController& ZLZelvoViewerMenuController::sharedController() {
    auto& controller = controllerSlot();
    if (!controller) controller.reset(new ZLZelvoViewerMenuController());
    return *controller;
}

// Callbacks in this class capture a weak pointer to alive_ beside `this` and test it first, so one
// that runs after the controller has gone does not touch it. New delayed or stored callbacks need
// the same pair.
ZLZelvoViewerMenuController::ZLZelvoViewerMenuController() {
    std::weak_ptr<bool> alive = alive_;
    orientationObserver_ = platform::NotificationCenter::defaultCenter().addObserver(
        platform::kDeviceOrientationDidChangeNotification, nullptr, [this, alive](const auto&) {
            if (!alive.expired()) orientationChanged();
        });
}

ZLZelvoViewerMenuController::~ZLZelvoViewerMenuController() {
    *alive_ = false;
    platform::NotificationCenter::defaultCenter().removeObserver(orientationObserver_);
}

void ZLZelvoViewerMenuController::resetSharedControllerForTesting() {
    auto& controller = controllerSlot();
    if (!controller) return;
    // The superview holds the button and the toolbar as well, so dropping the controller alone
    // would leave them on screen in the next test.
    if (controller->menuButton) controller->menuButton->removeFromSuperview();
    if (controller->toolbar) controller->toolbar->removeFromSuperview();
    // The popup and its overlay go with the delegate's window, which has its own reset.
    controller.reset();
}

platform::View* ZLZelvoViewerMenuController::applicationWindowView() { return viewerMenuAppDelegate().window().get(); }

platform::View* ZLZelvoViewerMenuController::containerView() {
    auto container = viewerMenuAppDelegate().containerViewController();
    return container ? &container->view() : nullptr;
}

bool ZLZelvoViewerMenuController::isSplashVisible() {
    return dynamic_cast<ZLSplashViewController*>(visibleScreen()) != nullptr;
}

// Read from the user defaults at each call and not cached, so a download that starts or ends takes
// effect at the next tap.
bool ZLZelvoViewerMenuController::isIssueDownloadInProgress() { return viewerMenuDefaults().boolForKey("IsIssueDownloadInProgress"); }

// ---- placing the menu ---------------------------------------------------------------------------------

void ZLZelvoViewerMenuController::addMenuView_iPhone() {
    platform::View* container = containerView();
    platform::ViewController* visible = visibleScreen();
    // The app list, the web page screen and the login screen get no menu. The login screen is
    // recognised by its class name, so renaming that class would break this test without a
    // compiler error.
    const bool refused = dynamic_cast<ZVAppListScreen*>(visible) || dynamic_cast<ZVWorkSpace_Webview*>(visible) ||
                         (visible && visible->className() == "LoginWebViewController");
    if (refused) {
        for (int tag : kRefusalClearedTags) removeSubviewsTagged(container, tag);
        ZVLog("trying to add menuview_iphone on applist view...");
        return;
    }
    if (!container) {
        ZVLog("[VIEWER_MENU] no container view yet: the menu waits for the home page");
        return;
    }
    // A relaunch replaces the container: a button left in the old one is gone with it.
    if (menuButton && menuButton->superview() != container) {
        // The toolbar is dropped together with the button because both sat in the old container.
        // addToolbar below then makes a new one for the new container.
        menuButton.reset();
        toolbar.reset();
    }
    // The menu is already in this container, so repeated calls add no second button.
    if (menuButton) return;
    const platform::Size screen = ZVUtilities::screenSize();
    // This is the place slideMenu(false) returns the button to, so both formulas must change
    // together. On a 320 by 568 screen it gives x = 100 and y = 528, and the slide gives 568 + 4 -
    // 44 = 528. Before system 7 both give 508. The lowest four points lie below the screen edge.
    auto button = std::make_shared<platform::Button>(
        Rect((screen.width - kButtonWidth) / 2, screen.height - (viewerMenuBeforeIOS7() ? 60 : 40), kButtonWidth, kButtonHeight),
        platform::ButtonType::Custom);
    button->setBorderColor(platform::Color::lightGrayColor());
    button->setBorderWidth(2);
    button->setCornerRadius(4);
    button->setTitle("Menu");
    button->titleLabel().setFont(platform::Font::systemFont(20));
    button->setTitleColor(menuBlue());
    button->setBackgroundColor(platform::Color::whiteColor());
    std::weak_ptr<bool> alive = alive_;
    button->addAction([this, alive](platform::Control&) {
        if (!alive.expired()) showToolbar();
    }, platform::ControlEventTouchUpInside);
    container->addSubview(button);
    menuButton = button;
    // The new toolbar starts lowered, so the flag must say so before the first rotation reads it.
    isShowingToolbar = false;
    addToolbar();
}

void ZLZelvoViewerMenuController::addToolbar() {
    platform::View* container = containerView();
    if (!container || container->viewWithTag(kToolbarMarkTag)) return;
    const platform::Size screen = ZVUtilities::screenSize();
    auto bar = std::make_shared<platform::Toolbar>();
    bar->setFrame(Rect(0, screen.height - (viewerMenuBeforeIOS7() ? 20 : 0), screen.width, kToolbarHeight));
    bar->setAutoresizingMask(platform::ViewAutoresizingFlexibleWidth);
    std::weak_ptr<bool> alive = alive_;
    // Shared by "Refresh" and "More". showAlertSheet tells them apart by the title of the item it
    // receives.
    auto group = [this, alive](platform::BarButtonItem& item) {
        if (!alive.expired()) showAlertSheet(item);
    };
    // Without the image the hide item shows a text arrow, so the toolbar can still be closed.
    auto arrow = platform::Image::named("menu_arrow.png");
    auto hide = arrow ? std::make_shared<platform::BarButtonItem>(*arrow, platform::BarButtonItemStyle::Plain)
                      : std::make_shared<platform::BarButtonItem>("▾", platform::BarButtonItemStyle::Plain);
    hide->setAction([this, alive](platform::BarButtonItem&) {
        if (!alive.expired()) hideToolbar();
    });
    // The order is relied on elsewhere: popupMenuFrame recognises "More" as the item at index 4.
    // The titles are keys too, for itemsForGroup and menuPopover. The two flexible spaces keep the
    // arrow between the outer items.
    bar->setItems({std::make_shared<platform::BarButtonItem>("Refresh", platform::BarButtonItemStyle::Plain, group),
                   std::make_shared<platform::BarButtonItem>(platform::BarButtonSystemItem::FlexibleSpace), hide,
                   std::make_shared<platform::BarButtonItem>(platform::BarButtonSystemItem::FlexibleSpace),
                   std::make_shared<platform::BarButtonItem>("More", platform::BarButtonItemStyle::Plain, group)});
    toolbar = bar;
    container->addSubview(bar);
}

// Toolbar and button swap places, one sliding in while the other leaves by the bottom edge. On a
// screen 568 high with 44 point views, up puts the toolbar at 524 and the button at 568; down puts
// the toolbar at 568 and the button at 528. Before system 7 the visible one sits 20 points higher.
void ZLZelvoViewerMenuController::slideMenu(bool up) {
    const platform::Size screen = ZVUtilities::screenSize();
    const double shift = viewerMenuBeforeIOS7() ? 20 : 0;
    // The first block uses the locals by reference, which relies on animate running it before it
    // returns. The completion runs later and therefore captures by value. isShowingToolbar changes
    // only in the completion, so during the slide it still holds the old state.
    platform::View::animate(
        kSlide,
        [&] {
            if (toolbar)
                moveMenuViewTo(*toolbar, toolbar->frame().origin.x,
                               up ? screen.height - toolbar->frame().size.height - shift : screen.height);
            if (menuButton)
                moveMenuViewTo(*menuButton, (screen.width - menuButton->frame().size.width) / 2,
                               up ? screen.height : screen.height + 4 - menuButton->frame().size.height - shift);
        },
        [this, alive = std::weak_ptr<bool>(alive_), up](bool) {
            if (!alive.expired()) isShowingToolbar = up;
        });
}

void ZLZelvoViewerMenuController::showToolbar() {
    // Only opening is held back by a running issue download; hideToolbar has no such check.
    if (!isIssueDownloadInProgress()) slideMenu(true);
}

void ZLZelvoViewerMenuController::hideToolbar() { slideMenu(false); }

// ---- the popups ----------------------------------------------------------------------------------------

std::vector<Json> ZLZelvoViewerMenuController::menuItems() {
    // The selector is plain text that must match a name in performAction's table. The order counts
    // as well, since itemsForGroup cuts the list after the third entry.
    auto item = [](const char* title, const char* selector) {
        return Json{{"menuTitle", title}, {"actionSelector", selector}};
    };
    return {item("Refresh Content", "refreshContent"), item("Refresh All", "refreshAll"), item("Reset", "reset"),
            item("Go To App List", "goToAppList"),     item("Terms & Condition", "termsAndConditions"),
            item("Feedback", "feedback")};
}

std::vector<Json> ZLZelvoViewerMenuController::itemsForGroup(const std::string& title) {
    const std::vector<Json> all = menuItems();
    // The first three entries are the two refreshes and the reset; the rest, from "Go To App List"
    // on, belong to "More". An entry inserted among the first three moves the cut and must change
    // the 3 here.
    if (title == "Refresh") return {all.begin(), all.begin() + 3};
    if (title == "More") return {all.begin() + 3, all.end()};
    return {};
}

void ZLZelvoViewerMenuController::showAlertSheet(const platform::BarButtonItem& sender) {
    if (isIssueDownloadInProgress()) return;
    menuPopover(itemsForGroup(sender.title()), sender);
}

// From system 8 on the window turns with the device and the popup needs no turning. Earlier the
// window keeps its portrait coordinates, so the popup itself is rotated to match the status bar.
double ZLZelvoViewerMenuController::rotationAngle() const {
    if (!before8()) return 0;
    switch (platform::Application::shared().statusBarOrientation()) {
        case platform::InterfaceOrientation::PortraitUpsideDown: return std::numbers::pi;
        case platform::InterfaceOrientation::LandscapeRight: return std::numbers::pi / 2;
        case platform::InterfaceOrientation::LandscapeLeft: return 3 * std::numbers::pi / 2;
        default: return 0;
    }
}

Rect ZLZelvoViewerMenuController::popupMenuFrame(size_t itemCount, const platform::BarButtonItem& sender) const {
    // 41 points for each item plus 9, the bottom 10 of which menuPopover leaves to the Triangle.
    // Three items give 132, with 122 for the white content.
    const double h = 41.0 * static_cast<double>(itemCount) + 9;
    const double width = toolbar ? toolbar->frame().size.width : ZVUtilities::screenSize().width;
    // Compared by address, not by title, so the sender must be the very item held by the toolbar.
    const bool more = toolbar && toolbar->items().size() > 4 && toolbar->items()[4].get() == &sender;
    const double a = more ? width : 0;
    // The anchor, taken as a point of the window, in the toolbar's coordinates.
    platform::Point p{a, 0};
    // Only p.y is used afterwards. With the toolbar's top at 524 in the window, the window's
    // origin is at -524 in the toolbar's coordinates. For three items the top of the popup becomes
    // -(132 - 524) = 392, and its bottom, 392 + 132 = 524, meets the toolbar.
    if (toolbar) p = toolbar->convertPointFromView(p, nullptr);
    if (!before8()) return Rect(more ? a - 310 : 10, -(h + p.y), kPopupWidth, h);
    // Before system 8 the main screen's bounds do not turn: W is the portrait width.
    const double W = platform::Application::shared().screenPortraitSize().width;
    // In landscape the toolbar's height moves the popup along x, because the portrait axes have
    // not turned. With W = 320, T = 44 and three items, LandscapeLeft gives x = 54, and y = 98 for
    // "More" or 340 for "Refresh".
    const double T = toolbar ? toolbar->frame().size.height : kToolbarHeight;
    switch (platform::Application::shared().statusBarOrientation()) {
        case platform::InterfaceOrientation::Portrait: return Rect(more ? a - 310 : 10, -(h + p.y), kPopupWidth, h);
        // Turned by half a circle, left and right change places: "More" takes the small x here and
        // "Refresh" the large one, the reverse of portrait.
        case platform::InterfaceOrientation::PortraitUpsideDown: return Rect(more ? 10 : W - 310, p.y, kPopupWidth, h);
        case platform::InterfaceOrientation::LandscapeRight: return Rect(-T, more ? W + 20 : h - 34, kPopupWidth, h);
        case platform::InterfaceOrientation::LandscapeLeft: return Rect(W - 310 + T, more ? h - 34 : W + 20, kPopupWidth, h);
        default: return Rect(10, 10, kPopupWidth, h);
    }
}

// Dims the whole window and closes the popup on a tap beside it. It must be added before the
// popup, which then lies above it and receives its own taps.
void ZLZelvoViewerMenuController::addOverlay() {
    platform::View* window = applicationWindowView();
    if (!window) return;
    auto overlay = std::make_shared<platform::View>(platform::Application::shared().screenBounds());
    overlay->setBackgroundColor(platform::Color::blackColor().withAlpha(0.3));
    overlay->setTag(kOverlayTag);
    std::weak_ptr<bool> alive = alive_;
    overlay->addGestureRecognizer(std::make_shared<platform::TapGestureRecognizer>([this, alive](platform::GestureRecognizer&) {
        if (!alive.expired()) dismissPopover();
    }));
    window->addSubview(overlay);
}

// The item must carry its "frame" as text, which menuPopover writes into it just before the call.
std::shared_ptr<platform::Button> ZLZelvoViewerMenuController::menuItemButton(const Json& item) {
    auto button = std::make_shared<platform::Button>(platform::rectFromString(platform::textForKey(item, "frame")),
                                                     platform::ButtonType::Custom);
    button->setTitle(platform::textForKey(item, "menuTitle"));
    button->titleLabel().setFont(platform::Font::systemFont(20));
    button->setTitleColor(menuBlue());
    // Copied into the action, because the item no longer exists when the button is tapped.
    const std::string selector = platform::textForKey(item, "actionSelector");
    std::weak_ptr<bool> alive = alive_;
    button->addAction([this, alive, selector](platform::Control&) {
        if (!alive.expired()) performAction(selector);
    }, platform::ControlEventTouchUpInside);
    return button;
}

void ZLZelvoViewerMenuController::menuPopover(const std::vector<Json>& items, const platform::BarButtonItem& sender) {
    platform::View* window = applicationWindowView();
    if (!window) return;
    // Removes an earlier popup and overlay first, so that there is at most one of each and the
    // overlay does not darken twice.
    dismissPopover();
    addOverlay();
    const Rect frame = popupMenuFrame(items.size(), sender);
    auto popup = std::make_shared<platform::View>(frame);
    // Set after the frame, since a view's frame is no longer a plain position and size once it is
    // rotated. The children below are laid out in the unrotated w by h.
    popup->setTransform(platform::AffineTransform::makeRotation(rotationAngle()));
    popup->setTag(kPopupTag);
    const double w = frame.size.width, h = frame.size.height;
    auto content = std::make_shared<platform::View>(Rect(0, 0, w, h - 10));
    content->setBackgroundColor(platform::Color::whiteColor());
    content->setCornerRadius(8);
    popup->addSubview(content);
    const bool refreshGroup = sender.title() == "Refresh";
    // The Triangle stands 10 points from the left edge for "Refresh" and 10 from the right edge
    // for the other group (w - 30 plus its width of 20), on the side of the tapped item.
    popup->addSubview(std::make_shared<Triangle>(Rect(refreshGroup ? 10 : w - 30, h - 10, 20, 10)));
    for (size_t i = 0; i < items.size(); ++i) {
        // The rows start at 0, kItemHeight + 1 and 2 * kItemHeight + 1: the extra point is added
        // once, after the first row, and does not grow with i.
        const double y = i == 0 ? 0 : static_cast<double>(i) * kItemHeight + 1;
        // A copy, so that adding the frame leaves the caller's list unchanged.
        Json item = items[i];
        item["frame"] = platform::toString(Rect(0, y, w, kItemHeight));
        popup->addSubview(menuItemButton(item));
        // Separators go between rows only; none follows the last one.
        if (i + 1 < items.size()) {
            auto separator = std::make_shared<platform::View>(Rect(0, y + kItemHeight, w, 1));
            separator->setBackgroundColor(platform::Color::rgba(0.92, 0.92, 0.92, 1));
            popup->addSubview(separator);
        }
    }
    window->addSubview(popup);
}

// Finds both views by tag, so no pointer to them has to be kept, and calling it with no popup open
// does nothing. The menu actions call it first, so the popup closes even when the action then
// declines to run.
void ZLZelvoViewerMenuController::dismissPopover() {
    platform::View* window = applicationWindowView();
    removeSubviewsTagged(window, kOverlayTag);
    removeSubviewsTagged(window, kPopupTag);
}

// ---- rotation -------------------------------------------------------------------------------------------

void ZLZelvoViewerMenuController::orientationChanged() {
    std::weak_ptr<bool> alive = alive_;
    // The device notification can come before the interface has turned. The short delay gives it
    // time, and the status bar's orientation is read when the block runs, not when it is posted.
    platform::MainLoop::main().postAfter(0.1, [this, alive] {
        if (!alive.expired()) adjustMenuItemsOnOrientation(platform::Application::shared().statusBarOrientation());
    });
}

void ZLZelvoViewerMenuController::adjustMenuItemsOnOrientation(platform::InterfaceOrientation) {
    // The new screen size places both again, the toolbar where it was.
    if (toolbar) {
        Rect frame = toolbar->frame();
        frame.size.width = ZVUtilities::screenSize().width;
        toolbar->setFrame(frame);
    }
    // Repeats the slide for the current state, which computes both positions again from the new
    // screen size.
    if (isShowingToolbar)
        showToolbar();
    else
        hideToolbar();
    // The popup's frame and angle were worked out for the old orientation, so it is closed and not
    // moved.
    dismissPopover();
}

// ---- the actions ----------------------------------------------------------------------------------------

bool ZLZelvoViewerMenuController::performAction(const std::string& selector) {
    using Action = void (ZLZelvoViewerMenuController::*)();
    // Each selector in menuItems has its entry here. A new menu item needs both, otherwise the tap
    // only writes a log line and the answer is false.
    static const std::pair<const char*, Action> actions[] = {
        {"refreshContent", &ZLZelvoViewerMenuController::refreshContent},
        {"refreshAll", &ZLZelvoViewerMenuController::refreshAll},
        {"reset", &ZLZelvoViewerMenuController::reset},
        {"goToAppList", &ZLZelvoViewerMenuController::goToAppList},
        {"termsAndConditions", &ZLZelvoViewerMenuController::termsAndConditions},
        {"feedback", &ZLZelvoViewerMenuController::feedback},
    };
    for (const auto& [name, action] : actions) {
        if (selector != name) continue;
        (this->*action)();
        return true;
    }
    ZVLog("[VIEWER_MENU] no menu action %s", selector.c_str());
    return false;
}

void ZLZelvoViewerMenuController::transButtonTap() { viewerMenuAppDelegate().setToggle(!viewerMenuAppDelegate().toggle()); }

void ZLZelvoViewerMenuController::refreshContent() {
    dismissPopover();
    if (isSplashVisible()) return;
    auto& delegate = viewerMenuAppDelegate();
    if (!delegate.isReachable()) {
        ZVUtilities::displayInternetAlertMessageWithTag(0, this, std::nullopt, "cancel");
        return;
    }
    // Set only once the refresh is really going ahead, after the splash and reachability checks.
    refreshRequestMade = true;
    transButtonTap();
    // The cache status is a request: it runs on the launch queue, the categories follow on the
    // main thread, so that the window keeps answering meanwhile.
    std::weak_ptr<Zelvo_IPadAppDelegate> weak = Zelvo_IPadAppDelegate::sharedPointer();
    delegate.launchQueue()->async([weak] {
        // The data source stays alive for the whole request, also when it is replaced meanwhile.
        ZVDataSource::sharedPointer()->requestCacheStatus();
        // Runs after requestCacheStatus has returned, so the categories are updated with that call
        // behind them. If the delegate has gone by then, nothing happens.
        platform::runOnMain([weak] {
            if (auto shared = weak.lock()) shared->updateCategories();
        });
    });
}

void ZLZelvoViewerMenuController::refreshAll() {
    dismissPopover();
    if (isSplashVisible()) return;
    transButtonTap();
    viewerMenuAppDelegate().performCleanRefresh();
}

void ZLZelvoViewerMenuController::forgetSession() {
    auto& delegate = viewerMenuAppDelegate();
    delegate.setPreviewMode(false);
    delegate.setIsLaunched(false);
    // Measures the session from its start time, so it has to run before the relaunch begins
    // another one.
    delegate.setSessionLengthTime(ZVUtilities::timeSpentOnEvent(delegate.startAppSessionTime()));
}

void ZLZelvoViewerMenuController::reset() {
    dismissPopover();
    resetApp(true);
}

void ZLZelvoViewerMenuController::resetApp(bool forgetCategories) {
    auto& delegate = viewerMenuAppDelegate();
    // The session length is set before the reset event is sent, and the relaunch comes last, after
    // the stored key has been removed.
    forgetSession();
    delegate.sendAppResetEventAnalytics();
    transButtonTap();
    if (forgetCategories) {
        viewerMenuDefaults().removeObjectForKey("CatDownloaded");
        viewerMenuDefaults().synchronize();
    }
    delegate.resetAndReLaunchApp();
}

void ZLZelvoViewerMenuController::goToAppList() {
    dismissPopover();
    leaveForAppList(true, nullptr);
}

// Does the work for leaving the running app, with or without the menu. beforeToggle may be empty;
// it runs once the exit is certain, just before the toggle flips. fromMenu additionally removes
// the stored "CatDownloaded" key and lets go of the menu's views.
void ZLZelvoViewerMenuController::leaveForAppList(bool fromMenu, const std::function<void()>& beforeToggle) {
    auto& delegate = viewerMenuAppDelegate();
    delegate.setPreviewMode(false);
    delegate.setIsLaunched(false);
    const platform::Size screen = ZVUtilities::screenSize();
    // Asking isViewLoaded first avoids creating a view merely to resize it.
    if (auto nav = delegate.navController(); nav && nav->isViewLoaded()) nav->view().setFrame(Rect(0, 0, screen.width, screen.height));
    delegate.setSessionLengthTime(ZVUtilities::timeSpentOnEvent(delegate.startAppSessionTime()));
    delegate.sendSessionAnalytics();
    // The session has been closed and reported by this point. The exit flag, the toggle, the
    // release of the data objects and the app list follow only when no refresh is running.
    if (delegate.refreshInProgress()) {
        ZVLog("[VIEWER_MENU] a refresh runs: the app list waits");
        return;
    }
    delegate.setAppExit(true);
    if (auto nav = delegate.navController(); nav && nav->isViewLoaded()) removeSubviewsTagged(&nav->view(), kShareOverlayTag);
    if (beforeToggle) beforeToggle();
    transButtonTap();
    ZVDataSourceManager::sharedInstance().releaseObjects();
    if (fromMenu) {
        viewerMenuDefaults().removeObjectForKey("CatDownloaded");
        viewerMenuDefaults().synchronize();
        // Drops this class's pointers only; the container holds its subviews until it goes itself.
        // With menuButton empty, addMenuView_iPhone builds a new button and toolbar for the next
        // app.
        toolbar.reset();
        menuButton.reset();
    }
    // Returns only after the app list step has run, so the bare `this` stays valid inside the
    // block.
    platform::runOnMainAndWait([this] { showAppListView(); });
}

void ZLZelvoViewerMenuController::termsAndConditions() {
    dismissPopover();
    openTerms();
}

void ZLZelvoViewerMenuController::openTerms() {
    if (isSplashVisible()) return;
    transButtonTap();
    openRequest(ZVEndpoints::current().termsOfService());
}

void ZLZelvoViewerMenuController::feedback() {
    dismissPopover();
    openFeedback();
}

void ZLZelvoViewerMenuController::openFeedback() {
    transButtonTap();
    openRequest(ZVEndpoints::current().supportRequest());
}

void ZLZelvoViewerMenuController::openRequest(const std::string& url) {
    platform::View* container = containerView();
    // Takes leftover container views away before the page is pushed. A missing container is
    // accepted.
    for (int tag : kClearedContainerTags) removeSubviewsTagged(container, tag);
    auto page = ZVScreenFactory::viewerScreenOfKind(
        ZVViewerScreenKind::WorkSpace, ZVUtilities::isIpadApp() ? "ZVWorkSpace_Webview_ipad" : "ZVWorkSpace_Webview_iphone");
    // Also covers a factory that returns no page: the cast of null gives null and the check below
    // ends the method.
    auto* workspace = dynamic_cast<ZVWorkSpace_Webview*>(page.get());
    auto nav = viewerMenuAppDelegate().navController();
    if (!workspace || !nav) {
        ZVLog("[VIEWER_MENU] the page cannot be shown now");
        return;
    }
    workspace->loadRequest(url);
    nav->pushViewController(page, false);
}

void ZLZelvoViewerMenuController::showAppListView() {
    auto& delegate = viewerMenuAppDelegate();
    platform::View* container = containerView();
    for (int tag : kClearedContainerTags) removeSubviewsTagged(container, tag);
    delegate.setToggle(false);
    delegate.resetAllAppData();
    // The next app gets a container of its own when its home page arrives.
    auto previous = delegate.navController();
    platform::ViewController* previousTop = previous ? previous->topViewController() : nullptr;
    delegate.setContainerViewController(nullptr);

    const Json* buildValue = platform::Bundle::main().objectForInfoDictionaryKey("netId");
    const std::string buildNetId = buildValue && !buildValue->is_null() ? platform::textOf(*buildValue) : std::string();
    const auto running = viewerMenuDefaults().stringForKey(ZVViewerAccount::kDynamicNetIdKey);
    // Needs a non-empty build id and a stored id that are equal. A build without "netId" never
    // matches and goes on to the app list.
    if (!buildNetId.empty() && running && buildNetId == *running) {
        // The build's own app ran: the viewer mode's way back is its sign-in or the stored list.
        ZVLog("[VIEWER_MENU] the build's own app ran: back to the viewer mode's entry");
        delegate.displayUITogetNet();
        return;
    }
    viewerMenuDefaults().setString("tapDone", "tapDone");
    viewerMenuDefaults().synchronize();

    // Makes this controller the delegate of the native login controller. If there is none, or it
    // is of another type, the step is skipped.
    if (auto* native = dynamic_cast<ZVDynamicNetID_Controller_Native*>(delegate.getLoginController_Native().get()))
        native->delegate = this;
    const std::vector<ZVAppInfo> apps = ZVDynamicNetID_Controller_Native::createDataSourceFromJsonString(
        viewerMenuDefaults().stringForKey(ZVViewerAccount::kAppListKey).value_or(""));
    auto screen = ZVAppListScreenForApps(apps);
    if (!screen) {
        ZVLog("[VIEWER_MENU] app list screen not registered: back to the viewer mode's entry");
        delegate.displayUITogetNet();
        return;
    }
    if (auto* list = dynamic_cast<ZVAppListScreen*>(screen.get())) list->setFromMenu(true);

    auto navigation = std::make_shared<ArborNavigationController>(screen);
    navigation->setNavigationBarHidden(true, false);
    delegate.setNavController(navigation);
    if (auto sections = delegate.sectionViewController(); sections && sections->isViewLoaded()) sections->view().setAlpha(0);
    // The flip is applied to the old screen's view and started before the window gets its new
    // root. It changes nothing itself, hence the empty block.
    if (previousTop && previousTop->isViewLoaded()) {
        platform::View* from = &previousTop->view();
        platform::View::transition(from, 0.5, platform::AnimationOptionTransitionFlipFromRight, [] {});
    }
    // Comes last, when the new navigation is already registered with the delegate and its bar
    // hidden.
    if (auto win = delegate.window()) win->setRootViewController(navigation);
    ZVLog("[VIEWER_MENU] back to the app list (%zu apps)", apps.size());
}
