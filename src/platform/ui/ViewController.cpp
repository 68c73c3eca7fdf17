/*
 * Runs the life of a screen: it loads the view lazily, keeps the parent and presentation links,
 * and feeds the appearance, rotation and touch callbacks. A parent owns its children and a
 * presenter owns what it presents through shared pointers, while the links back are raw and have
 * to be cleared by hand. Presenting and dismissing both start the appearance transitions at once
 * and leave the ending to a closure, run immediately or handed to Animations when animated. The
 * state in appearState_ filters repeated transitions, so containers and modal code can call begin
 * and end without checking first.
 */
#include "platform/ui/ViewController.h"
#include "platform/ui/WayBack.h"

#include <algorithm>
#include <utility>

#include "platform/Log.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"

namespace platform {

ViewController::ViewController() = default;

// The name is only stored; loadView in this class does not read it.
ViewController::ViewController(std::string nibName) : nibName_(std::move(nibName)) {}

// Clears the raw pointers that lead back here, since the view, the children and the presented
// screen are shared and may outlive this object. The view and the presented screen are checked
// first, because either may have been handed to another owner by then.
ViewController::~ViewController() {
    if (view_ && view_->viewController_ == this) view_->viewController_ = nullptr;
    for (auto& child : children_) child->parent_ = nullptr;
    if (presented_ && presented_->presenting_ == this) presented_->presenting_ = nullptr;
}

// ---- the view ------------------------------------------------------------------------------------

View& ViewController::view() {
    // view_ is filled by loadView through setView, so an override of loadView must call setView
    // before it calls view(); otherwise view_ is still null and loading starts over without end.
    if (!view_) {
        loadView();
        if (!view_) {
            ZVLog("[UI] %s made no view in loadView; using a plain one", className().c_str());
            // The qualified name skips the virtual override that has just produced nothing, so
            // view_ is set before the dereference below.
            ViewController::loadView();
        }
        // Runs after view_ is set, so an override may call view() freely without loading again.
        viewDidLoad();
    }
    return *view_;
}

std::shared_ptr<View> ViewController::viewShared() {
    // Called for its side effect: it loads the view, so the pointer returned is not null.
    view();
    return view_;
}

// Keeps the two links in step: the old view forgets this screen before the new one learns of it.
// The old view is left alone if it already names another controller. Setting the same view again
// works too, as its link is cleared and then restored.
void ViewController::setView(std::shared_ptr<View> view) {
    if (view_ && view_->viewController_ == this) view_->viewController_ = nullptr;
    view_ = std::move(view);
    if (view_) view_->viewController_ = this;
}

void ViewController::loadView() {
    auto v = std::make_shared<View>(Application::shared().applicationFrame());
    v->setAutoresizingMask(ViewAutoresizingFlexibleWidth | ViewAutoresizingFlexibleHeight);
    setView(std::move(v));
}

void ViewController::didReceiveMemoryWarning() {
    // Reads view_ directly, since view() would load the very thing to be released. A screen in the
    // middle of a transition also keeps its view, even if that view is in no window yet.
    if (!view_ || view_->window() || appearState_ != AppearState::Disappeared) return;
    // Unloading comes before the callback, so viewDidUnload already sees isViewLoaded() as false;
    // calling view() there would load a fresh view.
    setView(nullptr);
    viewDidUnload();
}

void ViewController::setTitle(const std::string& title) {
    // The title is held twice, and only this setter writes both. Writing navigationItem().title
    // directly leaves title() as it was.
    title_ = title;
    navigationItem_.title = title;
}

// ---- status bar ------------------------------------------------------------------------------

void ViewController::setNeedsStatusBarAppearanceUpdate() {
    // The answer comes from the screen on top, not from the one this was called on. The walk
    // starts at the key window's root and follows the presented screens to the last one.
    Application& app = Application::shared();
    if (!app.viewControllerBasedStatusBarAppearance()) return;
    Window* window = app.keyWindow();
    ViewController* top = window ? window->rootViewController() : nullptr;
    while (top && top->presentedViewController()) top = top->presentedViewController();
    // A navigation controller defers to its top screen, one level deep; an empty one answers for
    // itself.
    if (auto* nav = dynamic_cast<NavigationController*>(top); nav && nav->topViewController()) top = nav->topViewController();
    if (!top) return;
    app.setStatusBarHidden(top->prefersStatusBarHidden());
    app.setStatusBarStyle(top->preferredStatusBarStyle());
}

// ---- orientation ---------------------------------------------------------------------------------

unsigned ViewController::supportedInterfaceOrientations() const {
    return Application::shared().isTablet() ? InterfaceOrientationMaskAll : InterfaceOrientationMaskAllButUpsideDown;
}

InterfaceOrientation ViewController::preferredInterfaceOrientationForPresentation() const {
    return Application::shared().statusBarOrientation();
}

bool ViewController::shouldAutorotateToInterfaceOrientation(InterfaceOrientation orientation) const {
    // A single shared bit is enough. An override of supportedInterfaceOrientations changes this
    // answer too, because the call is virtual.
    return (supportedInterfaceOrientations() & maskForOrientation(orientation)) != 0;
}

InterfaceOrientation ViewController::interfaceOrientation() const {
    return Application::shared().statusBarOrientation();
}

namespace {

// Children and the presented screen, for rotation forwarding.
template <typename F>
void forwardRotation(const ViewController& vc, const std::vector<ViewController*>& children, F call) {
    // The switch governs the children alone; the presented screen is told in either case. The
    // caller passes the children in because childrenForForwarding is protected and out of reach
    // for a free function.
    if (vc.shouldAutomaticallyForwardRotationMethods()) {
        for (ViewController* c : children) call(*c);
    }
    if (ViewController* p = vc.presentedViewController()) call(*p);
}

}  // namespace

void ViewController::willRotateToInterfaceOrientation(InterfaceOrientation o, double duration) {
    // Each receiver's base version forwards in turn, so the call travels down the whole tree. An
    // override that leaves out the base call cuts off everything below it.
    forwardRotation(*this, childrenForForwarding(), [&](ViewController& c) { c.willRotateToInterfaceOrientation(o, duration); });
}

void ViewController::willAnimateRotationToInterfaceOrientation(InterfaceOrientation o, double duration) {
    forwardRotation(*this, childrenForForwarding(),
                    [&](ViewController& c) { c.willAnimateRotationToInterfaceOrientation(o, duration); });
}

void ViewController::didRotateFromInterfaceOrientation(InterfaceOrientation from) {
    forwardRotation(*this, childrenForForwarding(), [&](ViewController& c) { c.didRotateFromInterfaceOrientation(from); });
}

void ViewController::viewWillTransitionToSize(Size size) {
    forwardRotation(*this, childrenForForwarding(), [&](ViewController& c) { c.viewWillTransitionToSize(size); });
}

// ---- parents and children --------------------------------------------------------------------------

void ViewController::addChildViewController(const std::shared_ptr<ViewController>& child) {
    // Adding a child that is already here does nothing, so its callbacks are not repeated and
    // children_ holds no duplicates.
    if (!child || child.get() == this || child->parent_ == this) return;
    // A child has one parent at a time. Leaving the old one sends
    // didMoveToParentViewController(nullptr) before the new parent is announced.
    if (child->parent_) child->removeFromParentViewController();
    // Sent before the link is made, so parentViewController() is still null inside this callback.
    child->willMoveToParentViewController(this);
    children_.push_back(child);
    child->parent_ = this;
}

void ViewController::removeFromParentViewController() {
    ViewController* parent = parent_;
    if (!parent) return;
    // The parent's list may hold the last reference to this screen. The copy keeps it alive
    // through the erase and until the callback below has returned.
    std::shared_ptr<ViewController> keepAlive;
    auto& list = parent->children_;
    auto it = std::find_if(list.begin(), list.end(), [&](const auto& c) { return c.get() == this; });
    if (it != list.end()) {
        keepAlive = *it;
        list.erase(it);
    }
    // Cleared before the callback, which therefore already sees a screen without a parent. The
    // view is not touched here: taking it out of its superview is left to the caller.
    parent_ = nullptr;
    didMoveToParentViewController(nullptr);
}

NavigationController* ViewController::navigationController() const {
    // Starts at the parent, so a navigation controller asking for its own gets an enclosing one or
    // nullptr, not itself.
    for (ViewController* p = parent_; p; p = p->parent_) {
        if (auto* nav = dynamic_cast<NavigationController*>(p)) return nav;
    }
    return nullptr;
}

std::vector<ViewController*> ViewController::childrenForForwarding() const {
    std::vector<ViewController*> out;
    // Before this screen's view is loaded no child can be inside it, and asking must not load it.
    if (!view_) return out;
    for (const auto& c : children_) {
        // Uses the child's view_ rather than view(), so a child that has not been shown stays
        // unloaded and is skipped.
        if (c->view_ && c->view_->isDescendantOfView(view_.get())) out.push_back(c.get());
    }
    return out;
}

// ---- appearance ----------------------------------------------------------------------------------

void ViewController::beginAppearanceTransition(bool isAppearing, bool animated) {
    // Only a repeat of the same direction is dropped. A reversal halfway is accepted: a screen
    // that is Appearing goes straight to Disappearing, and viewDidAppear is not sent for the
    // abandoned half.
    if (isAppearing) {
        if (appearState_ == AppearState::Appearing || appearState_ == AppearState::Appeared) return;
        // Loads the view first, so viewDidLoad comes before viewWillAppear.
        view();
        // The state changes before the callback, so a nested call in the same direction returns
        // early. The animated flag is kept for the matching did-callback, as
        // endAppearanceTransition takes no argument.
        appearState_ = AppearState::Appearing;
        appearAnimated_ = animated;
        viewWillAppear(animated);
    } else {
        if (appearState_ == AppearState::Disappearing || appearState_ == AppearState::Disappeared) return;
        appearState_ = AppearState::Disappearing;
        appearAnimated_ = animated;
        viewWillDisappear(animated);
    }
    // The children follow their parent, and the list is made after the parent's callback, so a
    // child view added in viewWillAppear is included.
    if (shouldAutomaticallyForwardAppearanceMethods()) {
        for (ViewController* c : childrenForForwarding()) c->beginAppearanceTransition(isAppearing, animated);
    }
}

void ViewController::endAppearanceTransition() {
    bool appeared;
    // The direction comes from the state that begin left behind. In a settled state the call
    // returns without reaching the children, so an extra end is harmless.
    if (appearState_ == AppearState::Appearing) {
        appearState_ = AppearState::Appeared;
        appeared = true;
        viewDidAppear(appearAnimated_);
    } else if (appearState_ == AppearState::Disappearing) {
        appearState_ = AppearState::Disappeared;
        appeared = false;
        viewDidDisappear(appearAnimated_);
    } else {
        return;
    }
    (void)appeared;
    if (shouldAutomaticallyForwardAppearanceMethods()) {
        for (ViewController* c : childrenForForwarding()) c->endAppearanceTransition();
    }
}

// ---- modal presentation --------------------------------------------------------------------------

ViewController* ViewController::presentationRoot() {
    // Climbs parent links only, not presenting ones: a screen inside a presented navigation
    // controller yields that controller, not the screen beneath it.
    ViewController* vc = this;
    while (vc->parent_) vc = vc->parent_;
    return vc;
}

namespace {

// The window below the status bar: a screen over the whole window is laid out there, as the
// screens of the root are, so that the status bar is drawn over none of it.
Rect belowStatusBar(const Rect& windowBounds) {
    // With a window of 1024 by 768 and a bar 20 high, the result starts at y 20 and is 748 high.
    // The height does not go below zero.
    const double bar = Application::shared().statusBarFrame().height();
    return {windowBounds.minX(), windowBounds.minY() + bar, windowBounds.width(), std::max(0.0, windowBounds.height() - bar)};
}

}  // namespace

// On a tablet a form sheet is centred in the whole window: in 768 by 1024 its corner is at 114,
// 202. A page sheet is at most 768 wide and begins below the bar: in a window 1024 wide it starts
// at x 128. Elsewhere the style makes no difference.
Rect ViewController::frameForPresentedController(const ViewController& controller, const Rect& windowBounds) const {
    if (!Application::shared().isTablet()) return belowStatusBar(windowBounds);
    switch (controller.modalPresentationStyle()) {
        case ModalPresentationStyle::FormSheet: {
            const Size s{540, 620};
            return {windowBounds.midX() - s.width / 2, windowBounds.midY() - s.height / 2, s.width, s.height};
        }
        case ModalPresentationStyle::PageSheet: {
            const double w = std::min(768.0, windowBounds.width());
            const Rect below = belowStatusBar(windowBounds);
            return {windowBounds.midX() - w / 2, below.minY(), w, below.height()};
        }
        default:
            return belowStatusBar(windowBounds);
    }
}

void ViewController::presentViewController(const std::shared_ptr<ViewController>& controller, bool animated,
                                           std::function<void()> completion) {
    if (!controller) return;
    // The root of the parent chain does the presenting, so its presented_ is the one slot that all
    // the screens under it share.
    ViewController* presenter = presentationRoot();
    if (presenter->presented_) {
        ZVLog("[UI] %s already presents %s; %s not presented", presenter->className().c_str(),
              presenter->presented_->className().c_str(), controller->className().c_str());
        return;
    }
    // A screen can be shown in one place at a time, and a child is already shown by its parent.
    // Presenting the root on itself would make it own itself.
    if (controller->presenting_ || controller->parent_ || controller.get() == presenter) {
        ZVLog("[UI] %s is already shown elsewhere; not presented", controller->className().c_str());
        return;
    }
    // The presenter's view has to be loaded and in a window already; it is not loaded for this
    // check.
    Window* window = presenter->view_ ? presenter->view_->window() : nullptr;
    if (!window) {
        ZVLog("[UI] %s is in no window; cannot present %s", presenter->className().c_str(),
              controller->className().c_str());
        return;
    }
    const auto style = controller->modalPresentationStyle();
    const bool sheet = style == ModalPresentationStyle::FormSheet || style == ModalPresentationStyle::PageSheet;
    // Decides whether the presenter gets disappearance callbacks. A form sheet hides it on a phone
    // but not on a tablet; the Over styles, Custom and Popover leave it visible on both.
    const bool presenterDisappears = style == ModalPresentationStyle::FullScreen ||
                                     style == ModalPresentationStyle::CurrentContext ||
                                     (sheet && !Application::shared().isTablet());
    // The links and flags are set before the view loads, so viewDidLoad and viewWillAppear can
    // already ask who is presenting.
    presenter->presented_ = controller;
    controller->presenting_ = presenter;
    // Taken before any code of the new screen runs from here, since its callbacks may change the
    // status bar; dismissal puts this look back.
    controller->lookFound_ = Application::shared().statusBarLook();
    presenter->presenterDisappeared_ = presenterDisappears;
    controller->beingPresented_ = true;

    View& v = controller->view();
    v.setFrame(frameForPresentedController(*controller, window->bounds()));
    // A sheet on a tablet keeps the mask it came with; whatever covers the window has to follow
    // its size.
    if (!sheet || !Application::shared().isTablet()) {
        v.setAutoresizingMask(ViewAutoresizingFlexibleWidth | ViewAutoresizingFlexibleHeight);
    }
    // The leaving screen hears first, then the arriving one; finish keeps the same order.
    if (presenterDisappears) presenter->beginAppearanceTransition(false, animated);
    controller->beginAppearanceTransition(true, animated);
    // Added after viewWillAppear, so that callback runs before this call puts the view into the
    // window.
    window->addSubview(controller->view_);
    // A screen that brings no way back of its own is given one (platform/ui/WayBack.h).
    updateGivenCloseButton(*controller);

    if (animated) Animations::record(AnimationRecord::Kind::Modal, "present", 0.3);
    // Keeps a shared presenter alive until finish has run. lock() gives null for a presenter that
    // no shared_ptr owns, and then its owner must keep it alive.
    auto keepPresenter = presenter->weak_from_this().lock();
    auto finish = [presenter, keepPresenter, controller, presenterDisappears, completion = std::move(completion)] {
        if (presenterDisappears) presenter->endAppearanceTransition();
        controller->endAppearanceTransition();
        controller->beingPresented_ = false;
        // The screen may have shown its own Cancel or Done item while it appeared.
        updateGivenCloseButton(*controller);
        if (completion) completion();
    };
    if (animated) {
        Animations::finishLater(std::move(finish));
    } else {
        finish();
    }
}

void ViewController::dismissViewController(bool animated, std::function<void()> completion) {
    if (!presented_) {
        // A screen that presents nothing passes the request on: first to its presenter, otherwise
        // to its root. For a child inside presented screen P the call goes from the child to P to
        // P's presenter, whose presented_ is P.
        if (presenting_) return presenting_->dismissViewController(animated, std::move(completion));
        ViewController* root = presentationRoot();
        if (root != this) return root->dismissViewController(animated, std::move(completion));
        ZVLog("[UI] %s presents nothing to dismiss", className().c_str());
        return;
    }
    // A shared copy, because finish clears presented_ while it still needs the screen.
    auto target = presented_;
    if (target->beingDismissed_) {
        ZVLog("[UI] %s is already being dismissed", target->className().c_str());
        return;
    }
    // What the dismissed screen presents goes first, without animation.
    if (target->presented_) target->dismissViewController(false);

    // Copied into the closure, so finish ends the presenter's transition exactly when this call
    // has begun one.
    const bool presenterDisappeared = presenterDisappeared_;
    target->beingDismissed_ = true;
    // The screen leaves the status bar as it found it, whatever it did to it meanwhile.
    if (auto found = std::exchange(target->lookFound_, std::nullopt)) Application::shared().setStatusBarLook(*found);
    target->beginAppearanceTransition(false, animated);
    if (presenterDisappeared) beginAppearanceTransition(true, animated);
    if (animated) Animations::record(AnimationRecord::Kind::Modal, "dismiss", 0.3);
    auto keepSelf = weak_from_this().lock();
    auto finish = [this, keepSelf, target, presenterDisappeared, completion = std::move(completion)] {
        if (target->view_) target->view_->removeFromSuperview();
        // The strip lies beside the screen's view, not inside it, so removing the view does not
        // take it away.
        if (target->givenCloseStrip_) target->givenCloseStrip_->removeFromSuperview();
        target->givenCloseStrip_.reset();
        target->givenClose_.reset();
        target->endAppearanceTransition();
        if (presenterDisappeared) endAppearanceTransition();
        // The links are cleared before the completion runs, so the completion can present another
        // screen at once.
        if (presented_ == target) presented_ = nullptr;
        target->presenting_ = nullptr;
        target->beingDismissed_ = false;
        presenterDisappeared_ = false;
        if (completion) completion();
    };
    if (animated) {
        Animations::finishLater(std::move(finish));
    } else {
        finish();
    }
}

// ---- touches -------------------------------------------------------------------------------------

namespace {

template <typename ViewCall>
void passOnFromController(ViewController& vc, ViewCall viewCall, const std::vector<Touch>& touches,
                          const Event& event, TouchPhase phase) {
    // The loaded check comes first because view() would load a view merely to pass a touch along.
    // With no superview the touch goes to the application with its phase, which stands in for the
    // choice of method made by viewCall.
    View* next = vc.isViewLoaded() ? vc.view().superview() : nullptr;
    if (next) {
        viewCall(*next);
    } else {
        Application::shared().touchesReachedApplication(touches, event, phase);
    }
}

}  // namespace

// An override that does not call the base stops the touch here; the moved, ended and cancelled
// versions work alike.
void ViewController::touchesBegan(const std::vector<Touch>& t, const Event& e) {
    passOnFromController(*this, [&](View& v) { v.touchesBegan(t, e); }, t, e, TouchPhase::Began);
}
void ViewController::touchesMoved(const std::vector<Touch>& t, const Event& e) {
    passOnFromController(*this, [&](View& v) { v.touchesMoved(t, e); }, t, e, TouchPhase::Moved);
}
void ViewController::touchesEnded(const std::vector<Touch>& t, const Event& e) {
    passOnFromController(*this, [&](View& v) { v.touchesEnded(t, e); }, t, e, TouchPhase::Ended);
}
void ViewController::touchesCancelled(const std::vector<Touch>& t, const Event& e) {
    passOnFromController(*this, [&](View& v) { v.touchesCancelled(t, e); }, t, e, TouchPhase::Cancelled);
}

}  // namespace platform
