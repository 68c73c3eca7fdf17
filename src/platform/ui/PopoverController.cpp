/*
 * Shows a content controller's view in a box laid over the anchor's window, and takes it away
 * again. Presenting converts the anchor to window coordinates, picks a side for the box and enters
 * the popover in a shared list of weak references. Closing by code and closing by a touch outside
 * meet in close(), but only the touch is reported to the delegate. Each appearance transition
 * begun on the content is matched by an end, at once or when the animation finishes.
 */
#include "platform/ui/PopoverController.h"

#include <algorithm>

#include "platform/Log.h"
#include "platform/ui/Window.h"

namespace platform {

namespace {

std::vector<std::weak_ptr<PopoverController>>& shown() {
    static std::vector<std::weak_ptr<PopoverController>> list;
    return list;
}

// Where a box of `size` goes beside `anchor` inside `bounds`, and the arrow that points at it.
std::pair<Rect, unsigned> place(const Rect& anchor, Size size, const Rect& bounds, unsigned allowed) {
    // The inner max keeps the upper limit from falling below the lower one, which std::clamp
    // requires. A box wider than the window is thus pinned to its left edge. With bounds from 0 to
    // 320, a width of 200 and an anchor centred at 300, x would be 200 and becomes 120.
    auto clampX = [&](double x) { return std::clamp(x, bounds.minX(), std::max(bounds.minX(), bounds.maxX() - size.width)); };
    auto clampY = [&](double y) {
        return std::clamp(y, bounds.minY(), std::max(bounds.minY(), bounds.maxY() - size.height));
    };
    const double cx = clampX(anchor.midX() - size.width / 2);
    const double cy = clampY(anchor.midY() - size.height / 2);
    // Sides are tried in a fixed order: below the anchor, above, right, left. The arrow names the
    // direction it points, so a box below the anchor has an up arrow. Only the side's own axis is
    // tested, as the other one is already clamped.
    if ((allowed & PopoverArrowDirectionUp) && anchor.maxY() + size.height <= bounds.maxY())
        return {{cx, anchor.maxY(), size.width, size.height}, PopoverArrowDirectionUp};
    if ((allowed & PopoverArrowDirectionDown) && anchor.minY() - size.height >= bounds.minY())
        return {{cx, anchor.minY() - size.height, size.width, size.height}, PopoverArrowDirectionDown};
    if ((allowed & PopoverArrowDirectionLeft) && anchor.maxX() + size.width <= bounds.maxX())
        return {{anchor.maxX(), cy, size.width, size.height}, PopoverArrowDirectionLeft};
    if ((allowed & PopoverArrowDirectionRight) && anchor.minX() - size.width >= bounds.minX())
        return {{anchor.minX() - size.width, cy, size.width, size.height}, PopoverArrowDirectionRight};
    // Nowhere fits: the box goes where there is most room, pinned inside the window.
    return {{cx, clampY(anchor.maxY()), size.width, size.height}, PopoverArrowDirectionUp};
}

}  // namespace

PopoverController::PopoverController(std::shared_ptr<ViewController> content) : content_(std::move(content)) {
    box_ = std::make_shared<View>();
}

PopoverController::~PopoverController() {
    if (box_) box_->removeFromSuperview();
}

void PopoverController::setContentViewController(std::shared_ptr<ViewController> content, bool) {
    if (content == content_) return;
    // While shown, the old content leaves completely before the new one appears, both without
    // animation. The box stays in the window, and null content leaves it empty. When hidden, only
    // the pointer changes and presenting does the rest.
    const bool wasVisible = visible_;
    if (wasVisible && content_) {
        content_->beginAppearanceTransition(false, false);
        if (content_->isViewLoaded()) content_->view().removeFromSuperview();
        content_->endAppearanceTransition();
    }
    content_ = std::move(content);
    if (wasVisible && content_) {
        content_->beginAppearanceTransition(true, false);
        content_->view().setFrame(box_->bounds());
        box_->addSubview(content_->viewShared());
        content_->endAppearanceTransition();
    }
}

void PopoverController::setPopoverContentSize(Size size, bool) {
    contentSize_ = size;
    if (!visible_) return;
    // Only the size changes: the origin and arrow chosen at presentation stay, and the box is not
    // placed again.
    Rect f = box_->frame();
    f.size = size;
    box_->setFrame(f);
    if (content_) content_->view().setFrame(box_->bounds());
}

void PopoverController::setPassthroughViews(std::vector<std::shared_ptr<View>> views) {
    passthrough_.clear();
    for (auto& v : views) passthrough_.push_back(v);
}

void PopoverController::presentPopoverFromRect(const Rect& rect, View* view, unsigned arrowDirections, bool animated) {
    // The anchor must already be in a window, since the window supplies both the bounds and the
    // parent of the box.
    Window* window = view ? view->window() : nullptr;
    if (!window || !content_) {
        ZVLog("[UI] popover not shown: its anchor view is in no window");
        return;
    }
    // Yields null for a popover not owned by a shared_ptr, where shared_from_this() would throw.
    // The list of shown popovers needs this reference.
    auto self = weak_from_this().lock();
    if (!self) {
        ZVLog("[UI] popover not shown: popovers are held by std::shared_ptr");
        return;
    }
    // Presenting again moves the popover. The old showing ends without animation, so its cleanup
    // has run before the box is placed anew, and the delegate is not told.
    if (visible_) close(false, false);
    const Rect anchor = view->convertRectToView(rect, window);
    const auto [frame, arrow] = place(anchor, contentSize_, window->bounds(), arrowDirections);
    arrowDirection_ = arrow;
    box_->setFrame(frame);
    View& v = content_->view();
    v.setFrame(box_->bounds());
    v.setAutoresizingMask(ViewAutoresizingFlexibleWidth | ViewAutoresizingFlexibleHeight);
    // After an earlier showing the view may still be in the box, as closing removes only the box
    // from its window.
    if (v.superview() != box_.get()) box_->addSubview(content_->viewShared());
    content_->beginAppearanceTransition(true, animated);
    window->addSubview(box_);
    visible_ = true;
    shown().push_back(self);
    if (animated) {
        Animations::record(AnimationRecord::Kind::Modal, "popover", 0.25);
        // The closure holds the controller itself, so the one that began the transition gets the
        // end of it even if content_ is replaced meanwhile.
        auto content = content_;
        Animations::finishLater([content] { content->endAppearanceTransition(); });
    } else {
        content_->endAppearanceTransition();
    }
}

void PopoverController::dismissPopoverAnimated(bool animated) { close(animated, false); }

void PopoverController::close(bool animated, bool byUser) {
    if (!visible_) return;
    // Holds the popover through the delegate call below, in case the delegate drops the last
    // reference.
    auto keepAlive = weak_from_this().lock();
    visible_ = false;
    auto& list = shown();
    // Entries of popovers destroyed while shown are cleared out here as well.
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&](const auto& w) { return w.expired() || w.lock().get() == this; }),
               list.end());
    auto content = content_;
    auto box = box_;
    if (content) content->beginAppearanceTransition(false, animated);
    // Captures the content and box but not the popover, so an animated close can finish after the
    // popover is gone.
    auto finish = [content, box] {
        box->removeFromSuperview();
        if (content) content->endAppearanceTransition();
    };
    if (animated) Animations::finishLater(finish);
    else finish();
    if (byUser && delegate_) delegate_->popoverControllerDidDismissPopover(*this);
}

// Returns true when the popover is not concerned: it is hidden, or the touch fell inside the box
// or a passthrough view. Returns false when the touch was meant for the popover, whether it closed
// or the delegate refused. A null view counts as outside everything.
bool PopoverController::handleTouchOutside(const View* touched) {
    if (!visible_) return true;
    if (touched && touched->isDescendantOfView(box_.get())) return true;
    for (const auto& w : passthrough_) {
        auto v = w.lock();
        if (v && touched && touched->isDescendantOfView(v.get())) return true;
    }
    if (delegate_ && !delegate_->popoverControllerShouldDismissPopover(*this)) return false;
    close(true, true);
    return false;
}

// Popovers come in the order they were presented; a null window asks for those of every window.
// One that is still animating out is left out, because close() clears visible_ first.
std::vector<std::shared_ptr<PopoverController>> PopoverController::visiblePopovers(const Window* window) {
    std::vector<std::shared_ptr<PopoverController>> out;
    for (const auto& w : shown()) {
        auto p = w.lock();
        if (!p || !p->visible_) continue;
        if (window && p->box_->window() != window) continue;
        out.push_back(p);
    }
    return out;
}

}  // namespace platform
