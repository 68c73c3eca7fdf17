/*
 * Keeps a stack of screens and shows the top one in a content view, with a navigation bar and a
 * toolbar lying over it. Push, pop and set each build the next stack and hand it to transition(),
 * which compares it with the present one, makes the parent, appearance and delegate calls, and
 * lays the screen out. The closing half of a change runs at once, or waits in pendingFinish_ while
 * an animation lasts; a new change first completes the waiting one. Layout also decides whether
 * the top screen needs a back button given to it in a strip of its own.
 */
#include "platform/ui/NavigationController.h"

#include <algorithm>
#include <utility>

#include "platform/Log.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/WayBack.h"

namespace platform {

namespace {

constexpr double kBarHeight = 44;

bool contains(const std::vector<std::shared_ptr<ViewController>>& list, const ViewController* vc) {
    return std::any_of(list.begin(), list.end(), [&](const auto& c) { return c.get() == vc; });
}

}  // namespace

NavigationController::NavigationController() = default;

NavigationController::NavigationController(std::shared_ptr<ViewController> rootViewController) {
    // A null root leaves the stack empty, which the other methods allow for.
    if (!rootViewController) return;
    // The root goes on the stack directly, without transition(): there is no screen to replace and
    // no view to lay out yet.
    stack_.push_back(rootViewController);
    addChildViewController(rootViewController);
    rootViewController->didMoveToParentViewController(this);
}

NavigationController::~NavigationController() = default;

ViewController* NavigationController::visibleViewController() const {
    // A screen presented by this controller covers the whole stack, so it comes before one
    // presented by the top screen. The answer is null for an empty stack with nothing presented.
    if (ViewController* p = presentedViewController()) return p;
    ViewController* top = topViewController();
    if (top && top->presentedViewController()) return top->presentedViewController();
    return top;
}

// ---- view ----------------------------------------------------------------------------------------

void NavigationController::loadView() {
    const Rect frame = Application::shared().applicationFrame();
    auto v = std::make_shared<View>(frame);
    v->setAutoresizingMask(ViewAutoresizingFlexibleWidth | ViewAutoresizingFlexibleHeight);
    const Rect b = v->bounds();
    content_ = std::make_shared<View>(b);
    content_->setAutoresizingMask(ViewAutoresizingFlexibleWidth | ViewAutoresizingFlexibleHeight);
    navigationBar_ = std::make_shared<NavigationBar>(Rect{0, 0, b.width(), kBarHeight});
    navigationBar_->setAutoresizingMask(ViewAutoresizingFlexibleWidth | ViewAutoresizingFlexibleBottomMargin);
    // The hidden flags may have been set before the view was loaded; they take effect here.
    navigationBar_->setHidden(navigationBarHidden_);
    toolbar_ = std::make_shared<Toolbar>(Rect{0, b.height() - kBarHeight, b.width(), kBarHeight});
    toolbar_->setAutoresizingMask(ViewAutoresizingFlexibleWidth | ViewAutoresizingFlexibleTopMargin);
    toolbar_->setHidden(toolbarHidden_);
    // The order of adding is the order of drawing: the content first, so that both bars lie over
    // it.
    v->addSubview(content_);
    v->addSubview(navigationBar_);
    v->addSubview(toolbar_);

    // The recognizer lives on the view, which may outlive this controller in a view tree.
    auto weak = weak_from_this();
    // Tells whether a shared_ptr owns this controller. If none does, weak is empty from the start
    // and a failed lock says nothing about the controller's life, so the lock is heeded only when
    // shared is true.
    const bool shared = !weak.expired();
    popGesture_ = std::make_shared<PanGestureRecognizer>([this, weak, shared](GestureRecognizer& g) {
        // Holding keep through the call also stops the pop from destroying the controller halfway.
        auto keep = weak.lock();
        if (shared && !keep) return;
        auto& pan = static_cast<PanGestureRecognizer&>(g);
        // Only a finished drag that ended to the right of its start goes back, and only with a
        // screen below to go to.
        if (g.state() == GestureRecognizerState::Ended && stack_.size() > 1 && pan.translationInView(nullptr).x > 0) {
            popViewControllerAnimated(true);
        }
    });
    v->addGestureRecognizer(popGesture_);
    // The bar, too, may outlive this controller.
    navigationBar_->setBackAction([this, weak, shared] {
        auto keep = weak.lock();
        if (shared && !keep) return;
        if (stack_.size() > 1) popViewControllerAnimated(true);
    });
    // The view is set before the layout, because layoutContent() does nothing while no view is
    // loaded.
    setView(v);
    layoutContent();
}

View& NavigationController::contentView() {
    // content_ is made by loadView(), so the view is asked for first; the accessors below rely on
    // the same step for the bars and the gesture.
    view();
    return *content_;
}

NavigationBar& NavigationController::navigationBar() {
    view();
    return *navigationBar_;
}

Toolbar& NavigationController::toolbar() {
    view();
    return *toolbar_;
}

PanGestureRecognizer& NavigationController::interactivePopGestureRecognizer() {
    view();
    return *popGesture_;
}

void NavigationController::setNavigationBarHidden(bool hidden, bool animated) {
    // Stored even without a view, since loadView() and the layout read it later.
    navigationBarHidden_ = hidden;
    if (!isViewLoaded() || !navigationBar_) return;
    if (animated) View::animate(0.2, [&] { navigationBar_->setHidden(hidden); });
    else navigationBar_->setHidden(hidden);
    layoutContent();
}

void NavigationController::setToolbarHidden(bool hidden, bool animated) {
    toolbarHidden_ = hidden;
    if (!isViewLoaded() || !toolbar_) return;
    if (animated) View::animate(0.2, [&] { toolbar_->setHidden(hidden); });
    else toolbar_->setHidden(hidden);
    layoutContent();
}

Rect NavigationController::frameForTopView() const {
    Rect r = content_->bounds();
    // A full-screen layout takes the whole content area and runs under the bars.
    if (const ViewController* top = topViewController(); top && top->wantsFullScreenLayout()) return r;
    // Below a given back button's strip, the bar lies above the content already.
    if (!navigationBarHidden_ && !givenStrip_) {
        r.origin.y += kBarHeight;
        r.size.height -= kBarHeight;
    }
    // With both bars shown and no strip, a content area 480 high gives the screen y = 44 and
    // height 480 - 44 - 44 = 392.
    if (!toolbarHidden_) r.size.height -= kBarHeight;
    // An area lower than the bars would give a negative height.
    if (r.size.height < 0) r.size.height = 0;
    return r;
}

void NavigationController::layoutContent() {
    if (!isViewLoaded() || !content_) return;
    // The bar holds plain pointers into the screens, so the list is rebuilt from the stack on each
    // layout and must not outlast a screen that left.
    std::vector<NavigationItem*> items;
    for (auto& vc : stack_) items.push_back(&vc->navigationItem());
    navigationBar_->setItems(items);
    ViewController* top = topViewController();
    if (!top) return;
    auto topView = top->viewShared();
    // The former top view is not removed here; the closing step of transition() does that, so both
    // can be in place during an animation.
    if (topView->superview() != content_.get()) content_->addSubview(topView);
    topView->setAutoresizingMask(ViewAutoresizingFlexibleWidth | ViewAutoresizingFlexibleHeight);
    // The strip of a given back button is taken from the area the screens are shown in, so that a
    // screen laid out over that whole area still lies below it.
    const bool given = needsGivenBackButton(*top);
    // Must be set before frameForTopView() is called below, which reads it to know whether the
    // content area already starts under the bar.
    givenStrip_ = given;
    const Rect whole = view().bounds();
    content_->setFrame(given ? screenFrameBelowGivenStrip(stripArea(whole)) : whole);
    topView->setFrame(frameForTopView());
    updateGivenBackButton(given, stripArea(whole));
}

// Where the strip of a given back button lies: at the top of the view, below the bar when shown
// and below what else lies over the top of the screens there (the app's own bars).
Rect NavigationController::stripArea(const Rect& whole) {
    double top = whole.minY() + (navigationBarHidden_ ? 0 : kBarHeight);
    const Rect button = givenButtonFrame(whole, GivenButtonEdge::Left);
    // Subviews come in no order of position, so the search repeats until a pass moves nothing.
    // From top 44, bars at 88 to 120 and 44 to 88 need two passes in that order: the first reaches
    // 88, the second 120. It ends because top only grows, and a bar that moved it no longer
    // reaches below it.
    for (bool moved = true; moved;) {
        moved = false;
        for (const auto& sub : view().subviews()) {
            // The strip itself is left out too; otherwise it would push itself further down at
            // each layout.
            if (sub == content_ || sub == navigationBar_ || sub == toolbar_ || sub == givenBackStrip_) continue;
            if (sub->isHidden() || sub->alpha() <= 0.01) continue;
            const Rect f = sub->frame();
            // A bar, not a cover over the whole.
            if (f.height() > whole.height() / 2) continue;
            // Counts only a bar that touches or crosses the present top (with one point of slack),
            // reaches below it, and shares some width with the button. With top at 44, one that
            // begins at 60 leaves room and is passed over.
            if (f.minY() > top + 1 || f.maxY() <= top || f.maxX() <= button.minX() || f.minX() >= button.maxX()) continue;
            top = f.maxY();
            moved = true;
        }
    }
    return {whole.minX(), top, whole.width(), std::max(0.0, whole.maxY() - top)};
}

void NavigationController::updateWayBack() {
    ViewController* top = topViewController();
    const bool given = top && needsGivenBackButton(*top);
    const bool shown = givenBackStrip_ && !givenBackStrip_->isHidden();
    // Lays out only when the need differs from what is shown, as when a screen gains or loses its
    // own way back without a change of the stack.
    if (given != shown) layoutContent();
}

// A pushed screen without a way back of its own, under no bar that shows a back item, gets a back
// button in a strip along its top edge; the screen lies below the strip (platform/ui/WayBack.h).
void NavigationController::updateGivenBackButton(bool needed, const Rect& area) {
    if (!needed) {
        // Hidden rather than dropped, so the same strip and button serve the next screen that
        // needs them.
        if (givenBackStrip_) givenBackStrip_->setHidden(true);
        if (givenBackButton_) givenBackButton_->setHidden(true);
        return;
    }
    if (!givenBackStrip_) {
        // Made once, on first need; later calls only move and show it.
        GivenControl given = makeGivenControl(area, GivenButtonEdge::Left, "\u2039 Back", kGivenBackButtonTag);
        givenBackStrip_ = given.strip;
        givenBackButton_ = given.button;
        auto weak = weak_from_this();
        // The same guard as in loadView(): the button may outlive the controller.
        const bool shared = !weak.expired();
        givenBackButton_->addAction(
            [this, weak, shared](Control&) {
                auto keep = weak.lock();
                if (shared && !keep) return;
                // The top screen is looked up at the press, because one button serves whichever
                // screens come and go.
                if (ViewController* shown = topViewController()) leaveScreen(*shown);
            },
            ControlEventTouchUpInside);
    }
    // Set on each call, since the bars above it or the size of the view may have changed.
    givenBackStrip_->setFrame({area.minX(), area.minY(), area.width(), kGivenStripHeight});
    givenBackStrip_->setHidden(false);
    givenBackButton_->setHidden(false);
    // Beside the screen's view, under the bars.
    if (givenBackStrip_->superview() != &view()) view().insertSubviewAbove(givenBackStrip_, content_.get());
}

std::vector<ViewController*> NavigationController::childrenForForwarding() const {
    // Only the top screen is answered for; the ones beneath it are not shown.
    if (ViewController* top = topViewController()) return {top};
    return {};
}

// ---- stack changes -------------------------------------------------------------------------------

void NavigationController::finishPendingTransition() {
    if (!pendingFinish_) return;
    // Taken out and cleared before it runs: the closing step calls the delegate and the
    // completion, which may start another change and come back here, and it must not run twice.
    auto finish = std::move(pendingFinish_);
    pendingFinish_ = nullptr;
    finish();
}

void NavigationController::keepStatusBarLook(const std::vector<std::shared_ptr<ViewController>>& removed,
                                             bool onScreen) {
    // The screens that go leave the look the lowest of them found (what the screen now shown had);
    // the screens that come above the root keep the look they find. A stack off screen (under a
    // screen presented over the whole window) does not change what the window shows.
    Application& app = Application::shared();
    bool restored = false;
    for (const auto& vc : removed) {
        // Taking the look out clears it, so a screen pushed again later records the look it finds
        // then.
        auto found = std::exchange(vc->lookFound_, std::nullopt);
        // removed is in stack order, so the first look found is the lowest one's. Popping A and B
        // off a root, where A found X and B found Y, brings back X and drops Y.
        if (found && onScreen && !restored) {
            app.setStatusBarLook(*found);
            restored = true;
        }
    }
    // Starts above the root, which records none. A screen that already has a look keeps it, so
    // only newcomers read the current one.
    for (size_t i = 1; i < stack_.size(); ++i) {
        ViewController& vc = *stack_[i];
        if (!vc.lookFound_) vc.lookFound_ = app.statusBarLook();
    }
}

void NavigationController::transition(std::vector<std::shared_ptr<ViewController>> next, bool animated,
                                      Completion completion, const char* name) {
    // Settles the earlier change first, so that parents, appearance and stack_ agree before the
    // stacks are compared.
    finishPendingTransition();
    const auto oldTop = topViewControllerShared();
    const auto newTop = next.empty() ? nullptr : next.back();

    // Only the difference between the stacks gets parent calls: going from A, B, C to A, D removes
    // B and C, adds D and leaves A alone.
    std::vector<std::shared_ptr<ViewController>> removed, added;
    for (auto& vc : stack_) {
        if (!contains(next, vc.get())) removed.push_back(vc);
    }
    for (auto& vc : next) {
        if (!contains(stack_, vc.get())) added.push_back(vc);
    }
    for (auto& vc : added) {
        vc->setMovingToParent(true);
        addChildViewController(vc);
    }
    for (auto& vc : removed) {
        vc->setMovingFromParent(true);
        vc->willMoveToParentViewController(nullptr);
    }
    // From here topViewController() answers the new top, which the layout and the delegate calls
    // below depend on.
    stack_ = std::move(next);

    // A change beneath the same top screen moves parents only: no appearance calls, no animation
    // and no word to the delegate.
    const bool topChanged = oldTop != newTop;
    const bool onScreen = appearState() == AppearState::Appeared || appearState() == AppearState::Appearing;
    // Comes before the new screen's view loads and appears, so the look recorded is the one from
    // before it could set its own.
    keepStatusBarLook(removed, onScreen);
    const bool animate = animated && topChanged && onScreen;
    if (topChanged && newTop && delegate_) delegate_->willShowViewController(*this, *newTop, animate);
    // The incoming screen's view loads before anyone hears of the change, as on the platform.
    if (topChanged && newTop && isViewLoaded()) newTop->view();
    if (onScreen && topChanged) {
        if (oldTop) oldTop->beginAppearanceTransition(false, animate);
        if (newTop) newTop->beginAppearanceTransition(true, animate);
    }
    layoutContent();

    // The captured pointers keep the leaving screens alive until the closing step is done, and the
    // captured onScreen keeps each begin of an appearance paired with its end even if the
    // controller's own state changes meanwhile.
    auto finish = [this, oldTop, newTop, removed, added, topChanged, onScreen, animate,
                   completion = std::move(completion)] {
        // The old view is taken out only if it still lies in content_; one that has been moved
        // elsewhere stays there.
        if (topChanged && oldTop && oldTop->isViewLoaded() && oldTop != newTop &&
            oldTop->view().superview() == content_.get()) {
            oldTop->view().removeFromSuperview();
        }
        if (onScreen && topChanged) {
            if (oldTop) oldTop->endAppearanceTransition();
            if (newTop) newTop->endAppearanceTransition();
        }
        // Parents are let go after the appearance calls, so a leaving screen still has its parent
        // when it hears it has disappeared.
        for (auto& vc : removed) {
            vc->removeFromParentViewController();
            vc->setMovingFromParent(false);
        }
        for (auto& vc : added) {
            vc->didMoveToParentViewController(this);
            vc->setMovingToParent(false);
        }
        if (topChanged && newTop && delegate_) delegate_->didShowViewController(*this, *newTop, animate);
        // The screen shown now may have made its own way back while it appeared.
        if (isViewLoaded()) updateWayBack();
        // Runs last, when the stack is settled, so it may start another change.
        if (completion) completion();
    };

    if (!animate) {
        // Without animation the completion has run by the time the caller gets control back.
        finish();
        return;
    }
    Animations::record(AnimationRecord::Kind::Navigation, name, 0.35);
    pendingFinish_ = std::move(finish);
    // Ties the delayed call to its own change. If push 1 is cut short by an animated pop 2, the
    // late call of 1 finds id 2 and leaves it alone. A change without animation takes no id, but
    // then pendingFinish_ is empty and the late call does nothing.
    const unsigned id = ++transitionId_;
    auto weak = weak_from_this();
    const bool shared = !weak.expired();
    Animations::finishLater([this, weak, shared, id] {
        if (shared && weak.expired()) return;
        if (transitionId_ == id) finishPendingTransition();
    });
}

void NavigationController::pushViewController(const std::shared_ptr<ViewController>& vc, bool animated,
                                              Completion completion) {
    if (!vc) return;
    // A screen has one parent and one place on a stack. A refused push returns without running the
    // completion.
    if (vc->parentViewController() || contains(stack_, vc.get())) {
        ZVLog("[UI] %s is already on a navigation stack; push refused", vc->className().c_str());
        return;
    }
    if (dynamic_cast<NavigationController*>(vc.get())) {
        ZVLog("[UI] a navigation controller cannot be pushed; push refused");
        return;
    }
    // Works on a copy, because transition() needs the old stack_ to compare with.
    auto next = stack_;
    next.push_back(vc);
    transition(std::move(next), animated, std::move(completion), "push");
}

std::shared_ptr<ViewController> NavigationController::popViewControllerAnimated(bool animated, Completion completion) {
    // Done before the size is read, since the waiting completion may itself change the stack.
    finishPendingTransition();
    // The root is never popped; the answer is then null and the completion does not run.
    if (stack_.size() <= 1) return nullptr;
    auto popped = stack_.back();
    auto next = stack_;
    next.pop_back();
    transition(std::move(next), animated, std::move(completion), "pop");
    return popped;
}

std::vector<std::shared_ptr<ViewController>> NavigationController::popToViewController(const ViewController* vc,
                                                                                      bool animated,
                                                                                      Completion completion) {
    finishPendingTransition();
    auto it = std::find_if(stack_.begin(), stack_.end(), [&](const auto& c) { return c.get() == vc; });
    // Nothing to do when vc is not on the stack or is already its top.
    if (it == stack_.end() || it + 1 == stack_.end()) return {};
    // From A, B, C, D back to B, popped is C, D and next is A, B; the popped screens are answered
    // lowest first.
    std::vector<std::shared_ptr<ViewController>> popped(it + 1, stack_.end());
    std::vector<std::shared_ptr<ViewController>> next(stack_.begin(), it + 1);
    transition(std::move(next), animated, std::move(completion), "pop");
    return popped;
}

std::vector<std::shared_ptr<ViewController>> NavigationController::popToRootViewControllerAnimated(
    bool animated, Completion completion) {
    finishPendingTransition();
    if (stack_.size() <= 1) return {};
    return popToViewController(stack_.front().get(), animated, std::move(completion));
}

void NavigationController::setViewControllers(std::vector<std::shared_ptr<ViewController>> controllers, bool animated,
                                              Completion completion) {
    std::vector<std::shared_ptr<ViewController>> next;
    for (auto& vc : controllers) {
        // Of a screen listed twice the first place counts.
        if (!vc || contains(next, vc.get())) continue;
        if (dynamic_cast<NavigationController*>(vc.get())) {
            ZVLog("[UI] a navigation controller cannot be on a navigation stack; left out");
            continue;
        }
        // Unlike a push, this accepts screens whose parent is this controller, so those already on
        // the stack can stay or change places.
        if (vc->parentViewController() && vc->parentViewController() != this) {
            ZVLog("[UI] %s belongs to another parent; left out", vc->className().c_str());
            continue;
        }
        next.push_back(vc);
    }
    // If no screen passes the checks, next is empty and the stack is emptied.
    transition(std::move(next), animated, std::move(completion), "set");
}

}  // namespace platform
