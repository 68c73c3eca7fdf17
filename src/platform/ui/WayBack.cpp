/*
 * Works out how a covering screen is left, finds the control for it, and gives a presented screen
 * a close button when it has none. wayBackControl and leaveScreen both branch on coveringOf and
 * try the ways in the same order: the screen's own control, then an item of the navigation bar,
 * then the last resort. A change to that order in one belongs in the other too.
 * updateGivenCloseButton may be called repeatedly; it derives the presentation's area from the
 * view's current frame and from whether a strip is already there.
 */
#include "platform/ui/WayBack.h"

#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Toolbar.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

#include <algorithm>
#include <optional>

namespace platform {

namespace {

// A close button is 44 wide and 36 high; in a strip of 52 that leaves (52 - 36) / 2 = 8 above and
// below.
constexpr double kGivenButtonSize = 44;
constexpr double kGivenButtonHeight = 36;
constexpr double kGivenBackButtonWidth = 88;
constexpr double kGivenButtonInset = 8;

// Null both when the screen has no parent and when the parent is no navigation controller, since
// dynamic_cast passes a null pointer through.
NavigationController* stackOf(const ViewController& screen) {
    return dynamic_cast<NavigationController*>(screen.parentViewController());
}

// A back slot counts at once. A bar item counts only when it was made as the system's Cancel or
// Done; one that merely carries such a title does not.
bool isCloseItem(const BarSlot& slot) {
    if (slot.kind == BarSlot::Kind::Back) return true;
    if (slot.kind != BarSlot::Kind::Item || !slot.item) return false;
    const auto& system = slot.item->systemItem();
    return system && (*system == BarButtonSystemItem::Cancel || *system == BarButtonSystemItem::Done);
}

// The Cancel or Done item of the screen's navigation item, with its slot in the bar.
std::optional<BarSlot> closeItemSlot(NavigationController& navigation) {
    // The bar can be hidden through the controller or as a view; in both cases its slots are not
    // on screen to be pressed.
    if (navigation.isNavigationBarHidden() || navigation.navigationBar().isHidden()) return std::nullopt;
    for (const BarSlot& slot : navigation.navigationBar().slots())
        if (slot.kind == BarSlot::Kind::Item && slot.enabled && isCloseItem(slot)) return slot;
    return std::nullopt;
}

std::optional<BarSlot> backItemSlot(NavigationController& navigation) {
    if (navigation.isNavigationBarHidden() || navigation.navigationBar().isHidden()) return std::nullopt;
    for (const BarSlot& slot : navigation.navigationBar().slots())
        if (slot.kind == BarSlot::Kind::Back) return slot;
    return std::nullopt;
}

// A screen's own control; on a bar, where its back, Done or Cancel item lies.
WayBackControl ownControl(ViewController& screen) {
    // On a bar the first matching slot gives the area. Without a match the bar's whole bounds are
    // answered, so a named control is still reported.
    View* own = screen.ownWayBackControl();
    if (!own) return {};
    if (auto* bar = dynamic_cast<BarView*>(own))
        for (const BarSlot& slot : bar->slots())
            if (isCloseItem(slot)) return {own, slot.frame};
    return {own, own->bounds()};
}

// The screen a presented one shows: its own top screen when it is a stack.
ViewController* shownScreen(ViewController& presented) {
    // An empty stack has no top screen, and then the controller itself is answered, so callers
    // need no null check.
    if (auto* navigation = dynamic_cast<NavigationController*>(&presented))
        if (ViewController* top = navigation->topViewController()) return top;
    return &presented;
}

// Looks exactly two levels down, holder to strip to button, which is the nesting makeGivenControl
// builds. A button placed deeper would not be found.
WayBackControl givenControl(ViewController& holder, int tag) {
    if (!holder.isViewLoaded()) return {};
    // The button lies in its strip, one of the holder's subviews.
    for (const auto& strip : holder.view().subviews()) {
        if (strip->isHidden()) continue;
        for (const auto& sub : strip->subviews())
            if (sub->tag() == tag && !sub->isHidden()) return {sub.get(), sub->bounds()};
    }
    return {};
}

}  // namespace

// Inside a stack only the stack decides: with A, B and C on it, C is Pushed while A and B answer
// None. The presentation test is never reached for them, so a presented stack is counted through
// its navigation controller.
Covering coveringOf(const ViewController& screen) {
    if (NavigationController* navigation = stackOf(screen)) {
        if (navigation->viewControllers().size() > 1 && navigation->topViewController() == &screen) return Covering::Pushed;
        return Covering::None;
    }
    if (screen.presentingViewController()) return Covering::Presented;
    return Covering::None;
}

WayBackControl wayBackControl(ViewController& screen) {
    switch (coveringOf(screen)) {
        case Covering::None: return {};
        case Covering::Pushed: {
            if (auto own = ownControl(screen)) return own;
            // Pushed is answered only when stackOf found a navigation controller, so the pointer
            // can be followed here.
            NavigationController& navigation = *stackOf(screen);
            if (auto slot = backItemSlot(navigation)) return {&navigation.navigationBar(), slot->frame};
            if (auto slot = closeItemSlot(navigation)) return {&navigation.navigationBar(), slot->frame};
            return givenControl(navigation, kGivenBackButtonTag);
        }
        case Covering::Presented: {
            if (auto own = ownControl(screen)) return own;
            // For a presented stack the top screen's control comes after the controller's own and
            // before the bar's items. The comparison below avoids asking the same screen twice.
            ViewController* shown = shownScreen(screen);
            if (shown != &screen)
                if (auto own = ownControl(*shown)) return own;
            if (auto* navigation = dynamic_cast<NavigationController*>(&screen))
                if (auto slot = closeItemSlot(*navigation)) return {&navigation->navigationBar(), slot->frame};
            if (Button* given = screen.givenCloseButton()) return {given, given->bounds()};
            return {};
        }
    }
    return {};
}

bool leaveScreen(ViewController& screen) {
    // Popping or dismissing may drop the last other reference while the screen is still in use
    // below. The screen must already be held by a shared pointer, or shared_from_this throws.
    std::shared_ptr<ViewController> keepAlive = screen.shared_from_this();
    switch (coveringOf(screen)) {
        case Covering::None: return false;
        case Covering::Pushed: {
            if (screen.leaveByOwnControl()) return true;
            return stackOf(screen)->popViewControllerAnimated(true) != nullptr;
        }
        case Covering::Presented: {
            if (screen.leaveByOwnControl()) return true;
            ViewController* shown = shownScreen(screen);
            if (shown != &screen && shown->leaveByOwnControl()) return true;
            // The slot's item is not null, because isCloseItem rejects an item slot without one.
            // If the press answers false, the dismissal below still runs.
            if (auto* navigation = dynamic_cast<NavigationController*>(&screen))
                if (auto slot = closeItemSlot(*navigation); slot && slot->item->press()) return true;
            // A second press while the dismissal is under way counts as done and does not start
            // another.
            if (screen.isBeingDismissed()) return true;
            screen.dismissViewController(true);
            return true;
        }
    }
    return false;
}

// A stack of one shows its root, which has nothing to go back to, so at least two screens are
// required.
bool needsGivenBackButton(ViewController& screen) {
    NavigationController* navigation = stackOf(screen);
    if (!navigation || navigation->viewControllers().size() < 2 || navigation->topViewController() != &screen)
        return false;
    return !screen.ownWayBackControl() && !backItemSlot(*navigation) && !closeItemSlot(*navigation);
}

// A button given earlier is not consulted, so adding it does not by itself change the answer.
// updateGivenCloseButton relies on that when it is called again.
bool needsGivenCloseButton(ViewController& screen) {
    if (screen.modalPresentationStyle() == ModalPresentationStyle::Popover) return false;
    if (screen.ownWayBackControl()) return false;
    ViewController* shown = shownScreen(screen);
    if (shown != &screen && shown->ownWayBackControl()) return false;
    if (auto* navigation = dynamic_cast<NavigationController*>(&screen))
        if (closeItemSlot(*navigation)) return false;
    return true;
}

namespace {

std::shared_ptr<Button> makeGivenButton(const Rect& frame, const std::string& title, int tag) {
    auto button = std::make_shared<Button>(frame, ButtonType::Custom);
    button->setTag(tag);
    button->setTitle(title);
    button->setTitleColor(Color::whiteColor());
    button->setBackgroundColor(Color::rgba(0.13, 0.22, 0.33, 0.92));
    button->setCornerRadius(frame.height() / 2);
    button->setShadowColor(Color::blackColor());
    button->setShadowOpacity(0.3);
    button->setShadowRadius(3);
    button->setShadowOffset({0, 1});
    return button;
}

}  // namespace

Color givenStripColor() { return Color::rgba(0.96, 0.96, 0.96); }

// The button's frame is computed from the strip's bounds, because a subview lies in its
// superview's coordinates: for an area starting at y 100 the strip is at 100 but the button at 8.
// The caller still has to add the strip to a view.
GivenControl makeGivenControl(const Rect& area, GivenButtonEdge edge, const std::string& title, int tag) {
    GivenControl given;
    given.strip = std::make_shared<View>(Rect{area.minX(), area.minY(), area.width(), kGivenStripHeight});
    given.strip->setBackgroundColor(givenStripColor());
    given.strip->setOpaque(true);
    given.strip->setAutoresizingMask(ViewAutoresizingFlexibleWidth | ViewAutoresizingFlexibleBottomMargin);
    given.button = makeGivenButton(givenButtonFrame(given.strip->bounds(), edge), title, tag);
    // The flexible margin is the one opposite the edge, so the button keeps its distance of 8 from
    // its own edge when the strip widens.
    given.button->setAutoresizingMask(edge == GivenButtonEdge::Left ? ViewAutoresizingFlexibleRightMargin
                                                                   : ViewAutoresizingFlexibleLeftMargin);
    given.strip->addSubview(given.button);
    return given;
}

Rect screenFrameBelowGivenStrip(const Rect& area) {
    // An area 600 high at y 0 gives a frame at y 52, 548 high; an area 40 high gives height 0
    // instead of -12.
    const double height = std::max(0.0, area.height() - kGivenStripHeight);
    return {area.minX(), area.minY() + kGivenStripHeight, area.width(), height};
}

Rect givenButtonFrame(const Rect& area, GivenButtonEdge edge) {
    // In an area 400 wide starting at x 0, the back button spans x 8 to 96 and the close button x
    // 348 to 392.
    const double width = edge == GivenButtonEdge::Left ? kGivenBackButtonWidth : kGivenButtonSize;
    const double x = edge == GivenButtonEdge::Left ? area.minX() + kGivenButtonInset
                                                   : area.maxX() - kGivenButtonInset - width;
    return {x, area.minY() + (kGivenStripHeight - kGivenButtonHeight) / 2, width, kGivenButtonHeight};
}

void updateGivenCloseButton(ViewController& screen) {
    View& shown = screen.view();
    // A reference to the screen's member, so assigning or resetting it below changes the screen
    // itself.
    std::shared_ptr<Button>& given = screen.givenClose_;
    // The area the presentation gave the screen: its frame, and the strip above it when it has one.
    Rect area = shown.frame();
    // Reverses screenFrameBelowGivenStrip: a view at y 52 and 548 high gives back y 0 and 600.
    // Without this, removing the strip would leave the view at its lowered frame.
    if (given) area = {area.minX(), area.minY() - kGivenStripHeight, area.width(), area.height() + kGivenStripHeight};
    if (!needsGivenCloseButton(screen)) {
        if (!given) return;
        // Strip and button are set and cleared together, because a set button is taken below to
        // mean that the strip exists.
        screen.givenCloseStrip_->removeFromSuperview();
        screen.givenCloseStrip_.reset();
        given.reset();
        shown.setFrame(area);
        return;
    }
    // A view without a superview has nowhere to put the strip, so nothing changes until a later
    // call finds one.
    View* holder = shown.superview();
    if (!holder) return;
    if (!given) {
        GivenControl control = makeGivenControl(area, GivenButtonEdge::Right, "\u2715", kGivenCloseButtonTag);
        // The strip keeps to the screen's width as the window turns or grows.
        if (!(shown.autoresizingMask() & ViewAutoresizingFlexibleWidth))
            control.strip->setAutoresizingMask(ViewAutoresizingFlexibleLeftMargin | ViewAutoresizingFlexibleRightMargin |
                                               ViewAutoresizingFlexibleBottomMargin);
        given = control.button;
        screen.givenCloseStrip_ = control.strip;
        // The screen holds the button and the button holds its action; a strong pointer here would
        // close a cycle that keeps the screen alive for good.
        std::weak_ptr<ViewController> weak = screen.weak_from_this();
        given->addAction(
            [weak](Control&) {
                if (auto kept = weak.lock()) leaveScreen(*kept);
            },
            ControlEventTouchUpInside);
        shown.setFrame(screenFrameBelowGivenStrip(area));
    }
    // True for a new strip, which has no superview yet, and for a screen whose view moved to
    // another holder; otherwise the strip stays where it is.
    if (screen.givenCloseStrip_->superview() != holder) holder->insertSubviewAbove(screen.givenCloseStrip_, &shown);
}

bool isShownToReader(const WayBackControl& control) {
    if (!control.view) return false;
    Window* window = control.view->window();
    if (!window || window->isHidden()) return false;
    // Starts at the control and climbs through its superviews, since one hidden or nearly
    // transparent ancestor is enough to hide it.
    for (const View* v = control.view; v; v = v->superview())
        if (v->isHidden() || v->alpha() <= 0.01) return false;
    if (control.area.isEmpty()) return false;
    const Rect inWindow = control.view->convertRectToView(control.area, window);
    // The whole area must fit: a button partly outside the window does not count as shown.
    if (!window->bounds().contains(inWindow)) return false;
    // The hit test finds what lies on top at the centre, so a control covered there by an
    // unrelated view fails, while a hit on the control's own subview passes.
    View* hit = window->hitTest(inWindow.center());
    return hit && (hit == control.view || hit->isDescendantOfView(control.view));
}

}  // namespace platform
