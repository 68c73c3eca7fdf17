#pragma once
// A screen: owns one view (loaded on first use), hears when it appears and disappears, answers
// which orientations it supports, presents other screens modally and holds child screens.
//
// Appearance callbacks come in the platform's order. For a change from screen A to screen B:
// A.viewWillDisappear, B.viewWillAppear, then (at once, or on a later loop turn when animated)
// A.viewDidDisappear, B.viewDidAppear, then the completion. A screen never hears "will appear"
// twice in a row: calls that would repeat its state are ignored.
//
// Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Application.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Orientation.h"
#include "platform/ui/View.h"

namespace platform {

class Button;
class NavigationController;

enum class ModalPresentationStyle {
    FullScreen = 0,
    PageSheet = 1,
    FormSheet = 2,
    CurrentContext = 3,
    Custom = 4,
    OverFullScreen = 5,
    OverCurrentContext = 6,
    Popover = 7,
};

enum class ModalTransitionStyle { CoverVertical = 0, FlipHorizontal = 1, CrossDissolve = 2, PartialCurl = 3 };

// What a navigation bar shows for a screen.
struct NavigationItem {
    std::string title;
    std::shared_ptr<View> titleView;
    std::string prompt;
    std::vector<std::shared_ptr<BarButtonItem>> leftBarButtonItems;
    std::vector<std::shared_ptr<BarButtonItem>> rightBarButtonItems;
    std::shared_ptr<BarButtonItem> backBarButtonItem;
    bool hidesBackButton = false;

    std::shared_ptr<BarButtonItem> leftBarButtonItem() const {
        return leftBarButtonItems.empty() ? nullptr : leftBarButtonItems.front();
    }
    void setLeftBarButtonItem(std::shared_ptr<BarButtonItem> item) {
        leftBarButtonItems.clear();
        if (item) leftBarButtonItems.push_back(std::move(item));
    }
    std::shared_ptr<BarButtonItem> rightBarButtonItem() const {
        return rightBarButtonItems.empty() ? nullptr : rightBarButtonItems.front();
    }
    void setRightBarButtonItem(std::shared_ptr<BarButtonItem> item) {
        rightBarButtonItems.clear();
        if (item) rightBarButtonItems.push_back(std::move(item));
    }
};

class ViewController : public std::enable_shared_from_this<ViewController> {
public:
    enum class AppearState { Disappeared, Appearing, Appeared, Disappearing };

    ViewController();
    // `nibName` names the screen's interface description; it is kept for the screen to read
    // (the layouts themselves are built in code).
    explicit ViewController(std::string nibName);
    virtual ~ViewController();
    ViewController(const ViewController&) = delete;
    ViewController& operator=(const ViewController&) = delete;

    virtual std::string className() const { return "ViewController"; }
    const std::string& nibName() const { return nibName_; }

    // ---- the view ----------------------------------------------------------------------------
    // Loads the view on first use: loadView, then viewDidLoad.
    View& view();
    std::shared_ptr<View> viewShared();
    bool isViewLoaded() const { return view_ != nullptr; }
    // Replaces the view (nullptr unloads it; the next view() loads it again).
    void setView(std::shared_ptr<View> view);
    // Makes the view. The base makes a plain view of the screen's application frame that
    // follows its superview's size.
    virtual void loadView();
    virtual void viewDidLoad() {}
    virtual void viewWillAppear(bool /*animated*/) {}
    virtual void viewDidAppear(bool /*animated*/) {}
    virtual void viewWillDisappear(bool /*animated*/) {}
    virtual void viewDidDisappear(bool /*animated*/) {}
    virtual void viewWillLayoutSubviews() {}
    virtual void viewDidLayoutSubviews() {}
    // Memory pressure: a loaded view that is in no window is released, then viewDidUnload.
    virtual void didReceiveMemoryWarning();
    virtual void viewDidUnload() {}

    AppearState appearState() const { return appearState_; }
    bool isVisible() const { return appearState_ == AppearState::Appeared; }

    // ---- title and navigation item ---------------------------------------------------------
    const std::string& title() const { return title_; }
    void setTitle(const std::string& title);
    NavigationItem& navigationItem() { return navigationItem_; }
    // The view takes the whole of its navigation controller's content, under the bars (which then
    // lie over it) rather than between them.
    bool wantsFullScreenLayout() const { return wantsFullScreenLayout_; }
    void setWantsFullScreenLayout(bool on) { wantsFullScreenLayout_ = on; }

    // ---- status bar (when the application lets screens decide it) --------------------------
    virtual bool prefersStatusBarHidden() const { return false; }
    virtual StatusBarStyle preferredStatusBarStyle() const { return StatusBarStyle::Default; }
    // Applies the two answers of the key window's top screen to the status bar.
    void setNeedsStatusBarAppearanceUpdate();

    // ---- orientation -----------------------------------------------------------------------
    // Base: every orientation on a tablet, all but upside down on a phone.
    virtual unsigned supportedInterfaceOrientations() const;
    // Base: the orientation the interface is in now.
    virtual InterfaceOrientation preferredInterfaceOrientationForPresentation() const;
    virtual bool shouldAutorotate() const { return true; }
    // Base: whether the orientation is among the supported ones.
    virtual bool shouldAutorotateToInterfaceOrientation(InterfaceOrientation orientation) const;
    virtual bool shouldAutomaticallyForwardRotationMethods() const { return true; }
    virtual bool shouldAutomaticallyForwardAppearanceMethods() const { return true; }
    // Rotation callbacks; the base hands each to the children that appearance goes to and to
    // the presented screen, so an override calls the base.
    virtual void willRotateToInterfaceOrientation(InterfaceOrientation orientation, double duration);
    virtual void willAnimateRotationToInterfaceOrientation(InterfaceOrientation orientation, double duration);
    virtual void didRotateFromInterfaceOrientation(InterfaceOrientation fromOrientation);
    virtual void viewWillTransitionToSize(Size size);
    // The status bar's orientation.
    InterfaceOrientation interfaceOrientation() const;

    // ---- parents and children --------------------------------------------------------------
    ViewController* parentViewController() const { return parent_; }
    const std::vector<std::shared_ptr<ViewController>>& childViewControllers() const { return children_; }
    // Calls willMoveToParentViewController(this) on the child; the caller adds the child's view
    // and then calls child->didMoveToParentViewController(this), as on the platform.
    void addChildViewController(const std::shared_ptr<ViewController>& child);
    // Calls didMoveToParentViewController(nullptr) after leaving the parent.
    void removeFromParentViewController();
    virtual void willMoveToParentViewController(ViewController* /*parent*/) {}
    virtual void didMoveToParentViewController(ViewController* /*parent*/) {}
    // The nearest navigation controller among the parents.
    NavigationController* navigationController() const;

    // ---- modal presentation ----------------------------------------------------------------
    // Shows `controller` over this screen's window. The presenting screen is the root of this
    // screen's parent chain (a navigation controller rather than its top screen). A full-screen
    // presentation makes the presenting screen disappear; sheets leave it visible (on a phone
    // sheets are full screen). A screen that already presents one refuses another (logged, the
    // completion does not run).
    void presentViewController(const std::shared_ptr<ViewController>& controller, bool animated,
                               std::function<void()> completion = nullptr);
    // Dismisses what this screen presents, or, when it presents nothing, itself from the screen
    // that presented it. Screens that the dismissed one presented go with it.
    void dismissViewController(bool animated, std::function<void()> completion = nullptr);
    ViewController* presentedViewController() const { return presented_.get(); }
    std::shared_ptr<ViewController> presentedViewControllerShared() const { return presented_; }
    ViewController* presentingViewController() const { return presenting_; }
    ModalPresentationStyle modalPresentationStyle() const { return modalPresentationStyle_; }
    void setModalPresentationStyle(ModalPresentationStyle s) { modalPresentationStyle_ = s; }
    ModalTransitionStyle modalTransitionStyle() const { return modalTransitionStyle_; }
    void setModalTransitionStyle(ModalTransitionStyle s) { modalTransitionStyle_ = s; }
    bool isBeingPresented() const { return beingPresented_; }
    bool isBeingDismissed() const { return beingDismissed_; }
    bool isMovingToParentViewController() const { return movingToParent_; }
    bool isMovingFromParentViewController() const { return movingFromParent_; }

    // ---- the way back (platform/ui/WayBack.h) ----------------------------------------------
    // The control of the screen's own that leaves it, as the reader sees it: a close button, the
    // bar holding its Done item, the page that draws its back link. nullptr (the base) when it has
    // none: the navigation controller or the presentation then gives it one.
    virtual View* ownWayBackControl() { return nullptr; }
    // Leaves the screen as a press of that control does; false (the base) when it has none.
    virtual bool leaveByOwnControl() { return false; }
    // The close button the presentation gave this screen, beside its view (nullptr when none).
    Button* givenCloseButton() const { return givenClose_.get(); }

    // ---- appearance transitions (for containers) -------------------------------------------
    // Start: viewWillAppear / viewWillDisappear unless the screen is already in (or going to)
    // that state. End: the matching did-callback. Both reach the children appearance goes to.
    void beginAppearanceTransition(bool isAppearing, bool animated);
    void endAppearanceTransition();

    // ---- touches (the responder chain) ----------------------------------------------------
    // The base passes them on to the view's superview (or the application at the top).
    virtual void touchesBegan(const std::vector<Touch>& touches, const Event& event);
    virtual void touchesMoved(const std::vector<Touch>& touches, const Event& event);
    virtual void touchesEnded(const std::vector<Touch>& touches, const Event& event);
    virtual void touchesCancelled(const std::vector<Touch>& touches, const Event& event);

protected:
    // The children that appearance and rotation callbacks are handed to: by default those whose
    // views are loaded and inside this screen's view.
    virtual std::vector<ViewController*> childrenForForwarding() const;
    // The frame a presented screen's view gets in the window.
    Rect frameForPresentedController(const ViewController& controller, const Rect& windowBounds) const;

private:
    friend class NavigationController;
    friend class Window;
    void setMovingToParent(bool on) { movingToParent_ = on; }
    void setMovingFromParent(bool on) { movingFromParent_ = on; }
    ViewController* presentationRoot();
    void finishPresentation(const std::shared_ptr<ViewController>& controller, bool presenterDisappears,
                            bool animated, std::function<void()> completion);
    void finishDismissal(const std::shared_ptr<ViewController>& controller, bool presenterDisappeared,
                         bool animated, std::function<void()> completion);

    // The status bar's look when this screen began to cover the window (pushed above a stack's
    // root, or presented); put back when it goes.
    std::optional<StatusBarLook> lookFound_;
    std::string nibName_;
    std::shared_ptr<View> view_;
    std::string title_;
    bool wantsFullScreenLayout_ = false;
    NavigationItem navigationItem_;
    AppearState appearState_ = AppearState::Disappeared;
    bool appearAnimated_ = false;
    ViewController* parent_ = nullptr;
    std::vector<std::shared_ptr<ViewController>> children_;
    std::shared_ptr<ViewController> presented_;
    ViewController* presenting_ = nullptr;
    bool presenterDisappeared_ = false;
    ModalPresentationStyle modalPresentationStyle_ = ModalPresentationStyle::FullScreen;
    ModalTransitionStyle modalTransitionStyle_ = ModalTransitionStyle::CoverVertical;
    bool beingPresented_ = false;
    bool beingDismissed_ = false;
    bool movingToParent_ = false;
    bool movingFromParent_ = false;
    std::shared_ptr<Button> givenClose_;
    std::shared_ptr<View> givenCloseStrip_;  // the strip the close button lies in
    friend void updateGivenCloseButton(ViewController& screen);
};

using ViewControllerPtr = std::shared_ptr<ViewController>;

}  // namespace platform
