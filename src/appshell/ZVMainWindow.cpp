/*
 * Decides which touches reach the screens. sendEvent first extends or restarts the idle timer,
 * then offers the touch to the popover owned by the top screen. If that filter declines, the
 * popover held by the window gets it or, with none held, the section menu. The filter that takes a
 * touch alone decides whether the platform window's sendEvent runs, so a touch is delivered once
 * or not at all.
 */
#include "appshell/ZVMainWindow.h"

#include "appshell/Zelvo_IPadAppDelegate.h"
#include "core/ZVDataSourceManager.h"
#include "core/ZVUtilities.h"
#include "platform/MainLoop.h"
#include "platform/ui/NavigationController.h"
#include "screens/ZVCustomPopover.h"
#include "screens/ZVCustomWebPage.h"
#include "screens/ZVPopoverController.h"
#include "screens/ZVSectionViewController.h"
#include "templates/ZVScreenServices.h"
#include "templates/ZVViewController.h"

ZVBuildSetting kPopoverPassThroughNetId("popoverPassThroughNetId");

namespace {

bool isInside(const platform::View* touched, const platform::View* view) {
    // A missing view counts as outside, so a popover without a background view is closed by the
    // touch.
    return touched && view && touched->isDescendantOfView(view);
}

}  // namespace

ZVMainWindow::~ZVMainWindow() {
    // Member destruction would release these in reverse order of declaration; the resets let the
    // popover go first.
    mPopOverController.reset();
    mCustomView.reset();
    mAllowedView.reset();
}

void ZVMainWindow::sendEvent(const platform::Event& event) {
    auto& delegate = ZVUtilities::getAppDelegate();

    // Every event keeps the active period going; the first after an idle spell starts a new one.
    if (auto idleTimer = delegate.idleTimer(); idleTimer && idleTimer->isValid()) {
        idleTimer->setFireDate(platform::MainLoop::main().now() + Zelvo_IPadAppDelegate::kIdleTimeout);
    } else {
        delegate.startSessionTime();
        delegate.resetIdleTimer();
    }

    const platform::Touch* touch = event.anyTouch();
    if (!touch) {
        platform::Window::sendEvent(event);
        return;
    }
    // True means the touch is already delivered or swallowed; going on would deliver it twice.
    if (filterScreenPopover(event, *touch)) return;
    if (mPopOverController) {
        filterWindowPopover(event, *touch);
    } else {
        filterSectionMenu(event, *touch);
    }
}

bool ZVMainWindow::filterScreenPopover(const platform::Event& event, const platform::Touch& touch) {
    auto navController = ZVUtilities::getAppDelegate().navController();
    auto top = navController ? navController->topViewControllerShared() : nullptr;
    auto* owner = dynamic_cast<ZVViewController*>(top.get());
    if (!owner) return false;
    auto popover = owner->customPopOverController;
    auto touched = touch.view.lock();
    if (!popover || !popover->isPopOverPresented || !popover->autoclose || !touched) return false;
    // view() is asked only once loaded; an unloaded popover counts as touched outside and is
    // removed.
    if (popover->isViewLoaded() && isInside(touched.get(), &popover->view())) {
        platform::Window::sendEvent(event);
    } else {
        owner->removeCustomPopOverWithAnimated(true);
    }
    return true;
}

void ZVMainWindow::filterWindowPopover(const platform::Event& event, const platform::Touch& touch) {
    auto touched = touch.view.lock();
    if (!touched || isInside(touched.get(), mPopOverController->popoverBGView().get())) {
        platform::Window::sendEvent(event);
        return;
    }
    // The posted task holds the popover weakly, so one released before the task runs is skipped.
    std::weak_ptr<ZVPopoverController> popover = mPopOverController;
    platform::MainLoop::main().post([popover] {
        if (auto p = popover.lock()) p->dismissPopoverView();
    });
    // One build lets the closing touch reach the screen as well; which one is a build setting.
    const auto netId = ZVUtilities::getNetId();
    const std::string passThrough = kPopoverPassThroughNetId.value();
    // An empty setting matches no build, not even one whose net id is empty too.
    if (netId && !passThrough.empty() && *netId == passThrough) platform::Window::sendEvent(event);
}

void ZVMainWindow::filterSectionMenu(const platform::Event& event, const platform::Touch& touch) {
    auto touched = touch.view.lock();
    if (!touched) {
        platform::Window::sendEvent(event);
        return;
    }
    auto& delegate = ZVUtilities::getAppDelegate();
    auto navController = delegate.navController();
    auto sectionMenu = delegate.sectionViewController();
    // Only touches inside the navigation view close the menu; others, such as on the menu itself
    // when it lies outside that view, fall through to delivery.
    if (sectionMenu && sectionMenu->isOpen() && navController && navController->isViewLoaded() &&
        isInside(touched.get(), &navController->view())) {
        zvscreens::closeSectionMenuAnimated(true);
        return;
    }
    // Rewritten by each touch that gets this far, so a touch elsewhere turns the page's keyboard
    // response off again.
    if (auto bottomPage = ZVDataSourceManager::sharedInstance().getBottomToolBarPage()) {
        bottomPage->setShouldRespondToKeyBoardEvent(isInside(touched.get(), bottomPage.get()));
    }
    platform::Window::sendEvent(event);
}
