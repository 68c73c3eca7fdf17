/*
 * Keeps a tree of views and works out where each one lies, which one a touch hits and when it is
 * laid out. Position is stored as bounds, centre and transform; the frame is computed from these,
 * and setting it goes through setBounds, which resizes the subviews and marks layout as pending. A
 * pending layout is handed to the window at the root of the tree, and layoutIfNeeded later works
 * downwards from a view. Moving a view runs the "will" hooks, then the detach and insert, then the
 * "did" hooks. Changes are reported through changed() to one observer shared by all views, and
 * unhandled touches climb from view to controller or superview.
 */
#include "platform/ui/View.h"

#include <algorithm>
#include <cstdio>

#include "platform/Log.h"
#include "platform/MainLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/ViewMotion.h"
#include "platform/ui/Window.h"

namespace platform {

namespace {

View::ChangeObserver& changeObserver() {
    // Built on first use, so views created during static initialisation can already ask for it. It
    // starts empty, which changed() treats as "nobody listening".
    static View::ChangeObserver observer;
    return observer;
}

// Distributes `delta` over the flexible parts of one axis in proportion to their sizes (equally
// when they are all zero), as the platform's autoresizing does.
void resizeAxis(double& origin, double& length, double oldSuper, double delta, bool flexLeading, bool flexLength,
                bool flexTrailing) {
    if (delta == 0 || !(flexLeading || flexLength || flexTrailing)) return;
    const double leading = origin;
    // Both margins are taken before anything is written, because `origin` and `length` are changed
    // in place below.
    const double trailing = oldSuper - origin - length;
    double total = 0;
    int count = 0;
    if (flexLeading) total += leading, ++count;
    if (flexLength) total += length, ++count;
    if (flexTrailing) total += trailing, ++count;
    // Example: origin 20, length 60 in a superview of 100 that grows by 40, with leading and
    // length flexible. The total is 80, so the origin gains 10 and the length 30, giving 30 and 90
    // in 140; the fixed trailing margin stays 20. With a total of 0 the delta is split evenly by
    // `count`.
    auto share = [&](double part) { return total != 0 ? delta * part / total : delta / count; };
    if (flexLeading) origin += share(leading);
    // The trailing share is never written: it is what remains of the superview after origin and
    // length. A shrinking superview can't push the length below 0.
    if (flexLength) length = std::max(0.0, length + share(length));
}

}  // namespace

View::View() = default;

// A frame with a non-zero size leaves the new view with layout pending. An installed observer
// hears of the change while the base part is still being built, so virtual calls it makes on the
// view reach View's own versions, not a subclass's.
View::View(const Rect& frame) { setFrame(frame); }

View::~View() {
    ViewMotion::forget(this);
    // Recognizers and subviews are shared and may outlive this view, so their plain back pointers
    // are cleared here; otherwise they would point at a destroyed object.
    for (auto& recognizer : gestureRecognizers_) recognizer->view_ = nullptr;
    for (auto& sub : subviews_) sub->superview_ = nullptr;
}

std::string View::description() const {
    std::string text = "<" + className() + ": frame = " + toString(frame());
    if (tag_ != 0) text += "; tag = " + std::to_string(tag_);
    if (hidden_) text += "; hidden = YES";
    if (alpha_ != 1.0) {
        // "%g" drops trailing zeros: 0.5 prints as "0.5", where std::to_string would give
        // "0.500000".
        char buf[32];
        std::snprintf(buf, sizeof buf, "%g", alpha_);
        text += std::string("; alpha = ") + buf;
    }
    return text + ">";
}

// Replaces the previous observer for all views; passing an empty function stops the notices.
void View::setChangeObserver(ChangeObserver observer) { changeObserver() = std::move(observer); }

void View::changed(const char* property) {
    if (auto& observer = changeObserver()) observer(*this, property);
}

// ---- geometry ----------------------------------------------------------------------------------

Rect View::frame() const {
    // The rectangle is centred on zero so that the transform turns and scales about the view's
    // centre. The origin of `bounds_` plays no part, so scrolling the content doesn't move the
    // frame. Example: a 20 by 10 view centred at (50, 40) has its frame at (40, 35).
    const Rect local{-bounds_.size.width / 2, -bounds_.size.height / 2, bounds_.size.width, bounds_.size.height};
    if (transform_.isIdentity()) return local.offsetBy(center_.x, center_.y);
    AffineTransform t = transform_;
    t.tx += center_.x;
    t.ty += center_.y;
    return t.apply(local);
}

void View::setFrame(const Rect& frame) {
    const Rect f = frame.standardized();
    center_ = f.center();
    // Starting from the current bounds keeps their origin, and with it any content offset; only
    // the size is replaced.
    Rect b = bounds_;
    if (transform_.isIdentity()) {
        b.size = f.size;
    } else {
        // With a transform the frame is a bounding box; keep the view's own size in proportion.
        const double sx = transform_.xScale(), sy = transform_.yScale();
        // Example: with a scale of 2, a frame 100 wide gives bounds 50 wide. A scale of 0 can't be
        // divided by, so the frame's size is taken as it is.
        b.size = {sx != 0 ? f.size.width / sx : f.size.width, sy != 0 ? f.size.height / sy : f.size.height};
    }
    setBounds(b);
    changed("frame");
}

void View::setBounds(const Rect& bounds) {
    // The old size must be saved before the assignment, since autoresizing needs both sizes to
    // find the margins. A change of origin alone moves the content and triggers neither resizing
    // nor layout.
    const Size oldSize = bounds_.size;
    bounds_ = bounds;
    if (oldSize != bounds_.size) {
        applyAutoresizing(oldSize, bounds_.size);
        setNeedsLayout();
    }
    changed("bounds");
}

void View::setCenter(Point center) {
    center_ = center;
    changed("center");
}

void View::setTransform(const AffineTransform& transform) {
    // Called before the assignment, while the view still holds its old transform; setAlpha keeps
    // the same order.
    ViewMotion::willChange(*this, ViewMotion::Transform);
    transform_ = transform;
    changed("transform");
}

void View::applyAutoresizing(const Size& oldSize, const Size& newSize) {
    if (!autoresizesSubviews_) return;
    const double dw = newSize.width - oldSize.width;
    const double dh = newSize.height - oldSize.height;
    for (auto& sub : subviews_) {
        const unsigned m = sub->autoresizingMask_;
        if (m == ViewAutoresizingNone) continue;
        // Works on the subview's frame, which is in this view's coordinates, and writes it back
        // with setFrame. That goes through the subview's own setBounds, so a size change carries
        // on down the tree.
        Rect f = sub->frame();
        resizeAxis(f.origin.x, f.size.width, oldSize.width, dw, m & ViewAutoresizingFlexibleLeftMargin,
                   m & ViewAutoresizingFlexibleWidth, m & ViewAutoresizingFlexibleRightMargin);
        resizeAxis(f.origin.y, f.size.height, oldSize.height, dh, m & ViewAutoresizingFlexibleTopMargin,
                   m & ViewAutoresizingFlexibleHeight, m & ViewAutoresizingFlexibleBottomMargin);
        sub->setFrame(f);
    }
}

// ---- appearance ----------------------------------------------------------------------------------

void View::setHidden(bool hidden) {
    // Stored and reported even when the value is the same, unlike setUserInteractionEnabled, which
    // returns early.
    hidden_ = hidden;
    changed("hidden");
}

void View::setUserInteractionEnabled(bool enabled) {
    if (userInteractionEnabled_ == enabled) return;
    userInteractionEnabled_ = enabled;
    // The window backend hands the switch to views that take input themselves (web views).
    changed("userInteractionEnabled");
}

void View::setAlpha(double alpha) {
    ViewMotion::willChange(*this, ViewMotion::Alpha);
    alpha_ = std::clamp(alpha, 0.0, 1.0);
    changed("alpha");
}

void View::setBackgroundColor(std::optional<Color> color) {
    backgroundColor_ = color;
    changed("backgroundColor");
}

void View::setClipsToBounds(bool clips) {
    clipsToBounds_ = clips;
    changed("clipsToBounds");
}

void View::setContentMode(ContentMode mode) {
    contentMode_ = mode;
    changed("contentMode");
}

void View::setCornerRadius(double r) {
    cornerRadius_ = r;
    changed("cornerRadius");
}

void View::setBorderWidth(double w) {
    borderWidth_ = w;
    changed("borderWidth");
}

void View::setBorderColor(const Color& c) {
    borderColor_ = c;
    changed("borderColor");
}

void View::setShadowColor(std::optional<Color> c) {
    shadowColor_ = c;
    changed("shadowColor");
}

void View::setShadowOffset(Size s) {
    shadowOffset_ = s;
    changed("shadowOffset");
}

void View::setShadowOpacity(double o) {
    shadowOpacity_ = std::clamp(o, 0.0, 1.0);
    changed("shadowOpacity");
}

void View::setShadowRadius(double r) {
    // A negative radius is stored as 0.
    shadowRadius_ = std::max(0.0, r);
    changed("shadowRadius");
}

// ---- hierarchy -----------------------------------------------------------------------------------

Window* View::window() const {
    const View* v = this;
    while (v->superview_) v = v->superview_;
    // The cast yields nullptr when the root is an ordinary view, that is, when the tree isn't in a
    // window. For a window without a superview it yields the window itself.
    return dynamic_cast<Window*>(const_cast<View*>(v));
}

bool View::isDescendantOfView(const View* view) const {
    // Starts at this view, so a view counts as its own descendant. A null `view` gives false,
    // because the loop ends before comparing against null.
    for (const View* v = this; v; v = v->superview_) {
        if (v == view) return true;
    }
    return false;
}

void View::notifyWindowChange(Window* newWindow, bool didMove) {
    if (didMove) {
        didMoveToWindow();
    } else {
        willMoveToWindow(newWindow);
    }
    // Walks a copy of the list, because a hook may add or remove subviews; the copy also keeps
    // each subview alive until its turn. A view's own hook runs before those of its subviews.
    for (auto& sub : std::vector<std::shared_ptr<View>>(subviews_)) sub->notifyWindowChange(newWindow, didMove);
}

void View::detachFromSuperview() {
    View* old = superview_;
    if (!old) return;
    // The hook runs while the view is still in the list and still has its superview. The caller
    // must hold a reference of its own: the erase below may drop the list's last one, and
    // `superview_` is written after it.
    old->willRemoveSubview(this);
    auto& list = old->subviews_;
    list.erase(std::remove_if(list.begin(), list.end(), [&](const auto& v) { return v.get() == this; }), list.end());
    superview_ = nullptr;
    old->changed("subviews");
}

void View::insertSubviewAtIndex(const std::shared_ptr<View>& view, long index) {
    if (!view) return;
    // A loop in the tree would make the walks up the superview chain, such as window(), run
    // forever.
    if (view.get() == this || isDescendantOfView(view.get())) {
        ZVLog("[VIEW] refused to add %s inside itself", view->className().c_str());
        return;
    }
    // Both windows are read before the detach, since window() depends on the superview pointer
    // that the detach clears.
    Window* oldWindow = view->window();
    Window* newWindow = window();
    auto keepAlive = view;
    // Remembered now because the detach clears `superview_`. A move within the same parent skips
    // the superview hooks, yet still runs willRemoveSubview and didAddSubview.
    const bool sameParent = view->superview_ == this;
    if (view->superview_ != this) view->willMoveToSuperview(this);
    if (oldWindow != newWindow) view->notifyWindowChange(newWindow, false);
    view->detachFromSuperview();
    // Clamped only after the detach, when the list may be one shorter. Example: addSubview on the
    // first of three subviews passes 3; two remain after the detach, so it becomes 2, the top.
    index = std::clamp<long>(index, 0, static_cast<long>(subviews_.size()));
    subviews_.insert(subviews_.begin() + index, view);
    view->superview_ = this;
    if (!sameParent) view->didMoveToSuperview();
    if (oldWindow != newWindow) view->notifyWindowChange(newWindow, true);
    // A view that waited for layout outside any window gets it now that it is on screen.
    if (newWindow && oldWindow != newWindow) newWindow->scheduleLayout();
    didAddSubview(view.get());
    changed("subviews");
}

void View::addSubview(const std::shared_ptr<View>& view) {
    // Moving a subview within the same superview: it goes on top.
    insertSubviewAtIndex(view, static_cast<long>(subviews_.size()));
}

// The index `view` takes when it goes right above (or below) `sibling`; a view that is already a
// subview is counted as taken out first. At the top when `sibling` is not a subview.
static long indexBeside(const std::vector<std::shared_ptr<View>>& list, const View* view, const View* sibling,
                       bool above) {
    long index = 0;
    for (const auto& v : list) {
        // Example: for A above B in [A, B, C], A is skipped, B is found at 0 and the result is 1;
        // once A is detached, inserting there gives [B, A, C]. If `view` is also the sibling it is
        // skipped too, so it ends on top.
        if (v.get() == view) continue;
        if (v.get() == sibling) return above ? index + 1 : index;
        ++index;
    }
    return index;
}

void View::insertSubviewAbove(const std::shared_ptr<View>& view, const View* sibling) {
    if (!view) return;
    insertSubviewAtIndex(view, indexBeside(subviews_, view.get(), sibling, true));
}

void View::insertSubviewBelow(const std::shared_ptr<View>& view, const View* sibling) {
    if (!view) return;
    insertSubviewAtIndex(view, indexBeside(subviews_, view.get(), sibling, false));
}

void View::removeFromSuperview() {
    if (!superview_) return;
    // Keeps the view alive through the "did" hooks, after the superview has let go of it.
    // shared_from_this needs an existing shared owner, and the superview's list is one.
    auto keepAlive = shared_from_this();
    // Read before the detach; afterwards the view is the root of its own tree and the window can't
    // be reached from it.
    Window* oldWindow = window();
    willMoveToSuperview(nullptr);
    if (oldWindow) notifyWindowChange(nullptr, false);
    detachFromSuperview();
    didMoveToSuperview();
    if (oldWindow) notifyWindowChange(nullptr, true);
}

void View::bringSubviewToFront(const View* view) {
    auto it = std::find_if(subviews_.begin(), subviews_.end(), [&](const auto& v) { return v.get() == view; });
    if (it == subviews_.end()) return;
    // The copy holds the view while it is out of the list. Reordering runs no hierarchy hooks;
    // only the "subviews" notice goes out.
    auto keep = *it;
    subviews_.erase(it);
    subviews_.push_back(keep);
    changed("subviews");
}

void View::sendSubviewToBack(const View* view) {
    auto it = std::find_if(subviews_.begin(), subviews_.end(), [&](const auto& v) { return v.get() == view; });
    if (it == subviews_.end()) return;
    auto keep = *it;
    subviews_.erase(it);
    // Index 0 is the back, because hit testing takes the list from its end as front to back.
    subviews_.insert(subviews_.begin(), keep);
    changed("subviews");
}

void View::exchangeSubviewAtIndex(size_t i, size_t j) {
    if (i >= subviews_.size() || j >= subviews_.size()) return;
    std::swap(subviews_[i], subviews_[j]);
    changed("subviews");
}

View* View::viewWithTag(int tag) {
    // Tags start at 0, so asking for 0 returns this view itself unless it was given another tag.
    if (tag_ == tag) return this;
    for (auto& sub : subviews_) {
        if (View* found = sub->viewWithTag(tag)) return found;
    }
    return nullptr;
}

std::shared_ptr<View> View::viewWithTagShared(int tag) {
    View* v = viewWithTag(tag);
    // The found view must be owned by a shared_ptr, or shared_from_this throws. This matters for
    // the starting view, which may be the match; subviews are owned by their superview's list.
    return v ? v->shared_from_this() : nullptr;
}

// ---- coordinates ---------------------------------------------------------------------------------

namespace {

// A point of `v`'s own coordinates in its superview's coordinates, and back.
Point toSuperview(const View& v, Point p) {
    const Rect& b = v.bounds();
    // The point is measured from the middle of the bounds, so their origin acts as a scroll
    // offset. Example: with bounds 200 by 100 at (0, 100), centre (100, 50) and no transform, the
    // point (0, 100) becomes (-100, -50) here and lands at (0, 0) in the superview.
    const Point local{p.x - (b.origin.x + b.size.width / 2), p.y - (b.origin.y + b.size.height / 2)};
    const Point t = v.transform().apply(local);
    return {t.x + v.center().x, t.y + v.center().y};
}

Point fromSuperview(const View& v, Point p) {
    const Point local{p.x - v.center().x, p.y - v.center().y};
    const auto inverse = v.transform().inverted();
    // A transform without an inverse, such as a scale of 0, is left out of the conversion.
    const Point u = inverse ? inverse->apply(local) : local;
    const Rect& b = v.bounds();
    return {u.x + b.origin.x + b.size.width / 2, u.y + b.origin.y + b.size.height / 2};
}

}  // namespace

Point View::convertPointToView(Point p, const View* view) const {
    // Up to the root, then down to the target.
    for (const View* v = this; v->superview_; v = v->superview_) p = toSuperview(*v, p);
    if (!view) return p;
    // Passing null makes the two conversions end: each calls the other at most for the half of the
    // way to or from the root. Both views must be in the same tree for the result to mean
    // anything.
    return view->convertPointFromView(p, nullptr);
}

Point View::convertPointFromView(Point p, const View* view) const {
    if (view) p = view->convertPointToView(p, nullptr);
    std::vector<const View*> chain;
    for (const View* v = this; v->superview_; v = v->superview_) chain.push_back(v);
    // The chain was gathered from this view upwards, so it is walked backwards to go from the root
    // down. The root itself isn't in it, as `p` is already in the root's coordinates.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) p = fromSuperview(**it, p);
    return p;
}

Rect View::convertRectToView(const Rect& r, const View* view) const {
    // All four corners are converted because a rotation can make any of them the outermost. The
    // result is their bounding box: a 10 by 20 rectangle seen through a quarter turn becomes 20 by
    // 10.
    const Point a = convertPointToView({r.minX(), r.minY()}, view);
    const Point b = convertPointToView({r.maxX(), r.maxY()}, view);
    const Point c = convertPointToView({r.maxX(), r.minY()}, view);
    const Point d = convertPointToView({r.minX(), r.maxY()}, view);
    const double x1 = std::min({a.x, b.x, c.x, d.x}), x2 = std::max({a.x, b.x, c.x, d.x});
    const double y1 = std::min({a.y, b.y, c.y, d.y}), y2 = std::max({a.y, b.y, c.y, d.y});
    return {x1, y1, x2 - x1, y2 - y1};
}

Rect View::convertRectFromView(const Rect& r, const View* view) const {
    const Point a = convertPointFromView({r.minX(), r.minY()}, view);
    const Point b = convertPointFromView({r.maxX(), r.maxY()}, view);
    const Point c = convertPointFromView({r.maxX(), r.minY()}, view);
    const Point d = convertPointFromView({r.minX(), r.maxY()}, view);
    const double x1 = std::min({a.x, b.x, c.x, d.x}), x2 = std::max({a.x, b.x, c.x, d.x});
    const double y1 = std::min({a.y, b.y, c.y, d.y}), y2 = std::max({a.y, b.y, c.y, d.y});
    return {x1, y1, x2 - x1, y2 - y1};
}

bool View::pointInside(Point p, const Event*) const { return bounds_.contains(p); }

View* View::hitTest(Point p, const Event* event) {
    if (hidden_ || !userInteractionEnabled_ || alpha_ < 0.01) return nullptr;
    // Tested before the subviews, so a part of a subview that sticks out of this view gets no
    // touches, even when `clipsToBounds_` is off.
    if (!pointInside(p, event)) return nullptr;
    // Goes from the last subview, the front-most, to the first. A subview that returns nullptr
    // lets the point through to those behind it, and in the end to this view.
    for (auto it = subviews_.rbegin(); it != subviews_.rend(); ++it) {
        View& sub = **it;
        if (View* hit = sub.hitTest(fromSuperview(sub, p), event)) return hit;
    }
    return this;
}

// ---- layout --------------------------------------------------------------------------------------

void View::layoutSubviews() {}

void View::setNeedsLayout() {
    // Repeated calls before the next layout do nothing. Outside a window the flag just stays set,
    // and insertSubviewAtIndex schedules the pass when the view enters one.
    if (needsLayout_) return;
    needsLayout_ = true;
    // The pass runs on the next loop turn for views on screen, as the platform's does.
    if (Window* w = window()) w->scheduleLayout();
}

void View::layoutIfNeeded() {
    // Holds the view in case a callback drops the last outside reference. Locking the weak pointer
    // gives null for a view that no shared_ptr owns, where shared_from_this would throw.
    auto keepAlive = weak_from_this().lock();
    if (needsLayout_) {
        // Cleared before the callbacks, so a setNeedsLayout made during them is kept for another
        // pass instead of being wiped out.
        needsLayout_ = false;
        if (viewController_) viewController_->viewWillLayoutSubviews();
        layoutSubviews();
        if (layoutCallback_) layoutCallback_(*this);
        if (viewController_) viewController_->viewDidLayoutSubviews();
    }
    // Runs after this view's own layout, so subviews resized by it are laid out in the same call.
    // It also runs when this view had nothing pending, since a subview might. The copy allows the
    // list to change meanwhile.
    for (auto& sub : std::vector<std::shared_ptr<View>>(subviews_)) sub->layoutIfNeeded();
}

Size View::sizeThatFits(Size) const { return bounds_.size; }

void View::sizeToFit() {
    // The base sizeThatFits returns the current size, so this has an effect on size only where a
    // subclass overrides it. The frame's origin is kept, which means the centre moves.
    const Size s = sizeThatFits(bounds_.size);
    Rect f = frame();
    f.size = s;
    setFrame(f);
}

// ---- touches -------------------------------------------------------------------------------------

namespace {

// The next responder after a view: its controller, else its superview, else the application.
template <typename ViewCall, typename ControllerCall>
void passOn(View& view, ViewController* controller, ViewCall viewCall, ControllerCall controllerCall,
            const std::vector<Touch>& touches, const Event& event, TouchPhase phase) {
    // Goes one step up only. The next responder's own method decides whether to go on, so an
    // override that doesn't call the base version ends the chain there. The phase is used only at
    // the end, where one application call serves all four kinds of touch.
    if (controller) {
        controllerCall(*controller);
    } else if (View* parent = view.superview()) {
        viewCall(*parent);
    } else {
        Application::shared().touchesReachedApplication(touches, event, phase);
    }
}

}  // namespace

void View::touchesBegan(const std::vector<Touch>& t, const Event& e) {
    passOn(*this, viewController_, [&](View& v) { v.touchesBegan(t, e); },
           [&](ViewController& c) { c.touchesBegan(t, e); }, t, e, TouchPhase::Began);
}
void View::touchesMoved(const std::vector<Touch>& t, const Event& e) {
    passOn(*this, viewController_, [&](View& v) { v.touchesMoved(t, e); },
           [&](ViewController& c) { c.touchesMoved(t, e); }, t, e, TouchPhase::Moved);
}
void View::touchesEnded(const std::vector<Touch>& t, const Event& e) {
    passOn(*this, viewController_, [&](View& v) { v.touchesEnded(t, e); },
           [&](ViewController& c) { c.touchesEnded(t, e); }, t, e, TouchPhase::Ended);
}
void View::touchesCancelled(const std::vector<Touch>& t, const Event& e) {
    passOn(*this, viewController_, [&](View& v) { v.touchesCancelled(t, e); },
           [&](ViewController& c) { c.touchesCancelled(t, e); }, t, e, TouchPhase::Cancelled);
}

// ---- gesture recognizers ---------------------------------------------------------------------------

void View::addGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer) {
    if (!recognizer) return;
    if (recognizer->view_ == this) return;
    // A recognizer belongs to one view at a time. The old view must let go first, because its
    // removal sets `view_` to null and would otherwise undo the assignment below.
    if (recognizer->view_) recognizer->view_->removeGestureRecognizer(recognizer.get());
    recognizer->view_ = this;
    gestureRecognizers_.push_back(recognizer);
}

void View::removeGestureRecognizer(const GestureRecognizer* recognizer) {
    auto it = std::find_if(gestureRecognizers_.begin(), gestureRecognizers_.end(),
                           [&](const auto& g) { return g.get() == recognizer; });
    if (it == gestureRecognizers_.end()) return;
    (*it)->view_ = nullptr;
    // Comes last, since the list may hold the final reference and the recognizer's back pointer
    // has to be cleared while it still exists.
    gestureRecognizers_.erase(it);
}

// ---- layer animations ------------------------------------------------------------------------------

void View::addAnimation(const LayerAnimation& animation, const std::string& key) {
    // Removing first keeps each key unique; a replaced animation therefore moves to the end of the
    // order that animationKeys returns.
    removeAnimationForKey(key);
    layerAnimations_.emplace_back(key, animation);
    Animations::record(AnimationRecord::Kind::Layer, key, animation.duration, this);
    changed("animations");
}

const LayerAnimation* View::animationForKey(const std::string& key) const {
    for (const auto& [k, a] : layerAnimations_) {
        // The pointer leads into the vector, so it is good only until an animation is next added
        // or removed.
        if (k == key) return &a;
    }
    return nullptr;
}

void View::removeAnimationForKey(const std::string& key) {
    layerAnimations_.erase(std::remove_if(layerAnimations_.begin(), layerAnimations_.end(),
                                          [&](const auto& p) { return p.first == key; }),
                           layerAnimations_.end());
}

// Moving transforms and alphas stop too, at their model values.
void View::removeAllAnimations() {
    layerAnimations_.clear();
    ViewMotion::stop(*this);
}

std::vector<std::string> View::animationKeys() const {
    std::vector<std::string> keys;
    for (const auto& p : layerAnimations_) keys.push_back(p.first);
    return keys;
}

}  // namespace platform
