#pragma once
// A stack of screens: the top one is shown under an optional navigation bar; pushing and
// popping change it, animated or at once.
//
// On a navigation controller that is on screen, a change from top screen A to top screen B
// calls A.viewWillDisappear, B.viewWillAppear, and then A.viewDidDisappear, B.viewDidAppear, the
// delegate's didShowViewController and the completion — at once, or on a later loop turn when
// animated. A change that starts while an animated one is still running first finishes the
// running one. Off screen, the stack changes without appearance callbacks; the top screen
// appears with the controller.

#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/Toolbar.h"
#include "platform/ui/ViewController.h"

namespace platform {

class Button;
class NavigationController;

class NavigationControllerDelegate {
public:
    virtual ~NavigationControllerDelegate() = default;
    virtual void willShowViewController(NavigationController& /*nav*/, ViewController& /*vc*/, bool /*animated*/) {}
    virtual void didShowViewController(NavigationController& /*nav*/, ViewController& /*vc*/, bool /*animated*/) {}
};

class NavigationController : public ViewController {
public:
    NavigationController();
    explicit NavigationController(std::shared_ptr<ViewController> rootViewController);
    ~NavigationController() override;
    std::string className() const override { return "NavigationController"; }

    using Completion = std::function<void()>;

    const std::vector<std::shared_ptr<ViewController>>& viewControllers() const { return stack_; }
    ViewController* topViewController() const { return stack_.empty() ? nullptr : stack_.back().get(); }
    std::shared_ptr<ViewController> topViewControllerShared() const { return stack_.empty() ? nullptr : stack_.back(); }
    // The top screen, or what it presents.
    ViewController* visibleViewController() const;

    // Pushing a screen that is already on a stack is refused (logged).
    virtual void pushViewController(const std::shared_ptr<ViewController>& vc, bool animated,
                                    Completion completion = nullptr);
    // Answers the popped screen; nullptr (and nothing happens) when only the root is left.
    virtual std::shared_ptr<ViewController> popViewControllerAnimated(bool animated, Completion completion = nullptr);
    // Answers the popped screens, lowest first; empty when `vc` is not on the stack or on top.
    virtual std::vector<std::shared_ptr<ViewController>> popToViewController(const ViewController* vc, bool animated,
                                                                             Completion completion = nullptr);
    virtual std::vector<std::shared_ptr<ViewController>> popToRootViewControllerAnimated(bool animated,
                                                                                         Completion completion = nullptr);
    // Replaces the whole stack (a screen listed twice keeps its first place).
    virtual void setViewControllers(std::vector<std::shared_ptr<ViewController>> controllers, bool animated,
                                    Completion completion = nullptr);
    // Whether an animated change is still running.
    bool isTransitioning() const { return static_cast<bool>(pendingFinish_); }

    NavigationControllerDelegate* delegate() const { return delegate_; }
    // Held weakly: the owner clears it.
    void setDelegate(NavigationControllerDelegate* delegate) { delegate_ = delegate; }

    NavigationBar& navigationBar();
    bool isNavigationBarHidden() const { return navigationBarHidden_; }
    void setNavigationBarHidden(bool hidden, bool animated = false);
    Toolbar& toolbar();
    bool isToolbarHidden() const { return toolbarHidden_; }
    void setToolbarHidden(bool hidden, bool animated = false);
    // The edge-swipe that pops the top screen; disable it to keep screens from being swiped away.
    PanGestureRecognizer& interactivePopGestureRecognizer();

    // The view holding the top screen's view (the controller view's first subview).
    View& contentView();

    void loadView() override;

protected:
    std::vector<ViewController*> childrenForForwarding() const override;

private:
    // Moves from the current stack to `next`, with the appearance callbacks when on screen.
    void transition(std::vector<std::shared_ptr<ViewController>> next, bool animated, Completion completion,
                    const char* name);
    void finishPendingTransition();
    // The status bar's look as screens come and go (Application::statusBarLook).
    void keepStatusBarLook(const std::vector<std::shared_ptr<ViewController>>& removed, bool onScreen);
    void layoutContent();
    void updateGivenBackButton(bool needed, const Rect& area);
    // Lays the stack out again when whether the top screen needs a given back button changed
    // (platform/ui/WayBack.h).
    void updateWayBack();
    Rect frameForTopView() const;
    Rect stripArea(const Rect& whole);

    std::vector<std::shared_ptr<ViewController>> stack_;
    NavigationControllerDelegate* delegate_ = nullptr;
    std::shared_ptr<View> content_;
    std::shared_ptr<NavigationBar> navigationBar_;
    std::shared_ptr<Toolbar> toolbar_;
    std::shared_ptr<PanGestureRecognizer> popGesture_;
    std::shared_ptr<Button> givenBackButton_;
    std::shared_ptr<View> givenBackStrip_;  // the strip the back button lies in
    bool givenStrip_ = false;
    bool navigationBarHidden_ = false;
    bool toolbarHidden_ = true;
    std::function<void()> pendingFinish_;
    unsigned transitionId_ = 0;
};

}  // namespace platform
