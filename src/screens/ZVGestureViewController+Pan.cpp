// The section-menu pan of the paged screens.

#include "screens/ZVGestureViewController.h"

#include "appshell/Zelvo_IPadAppDelegate.h"
#include "core/ZVUtilities.h"
#include "platform/Bundle.h"
#include "platform/MainLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/WebView.h"
#include "screens/ZVSectionViewController.h"
#include "templates/ZVBridgeAnswer.h"
#include "templates/ZVScreenServices.h"

#include <cmath>

namespace {

// Shared by all the release animations below, so the menu, a sibling and a spring-back settle at
// the same pace.
constexpr double kReleaseAnimation = 0.2;

// The menu's swipe-navigation state: whether a sibling may be dragged in, whether its page is
// still being built, and its page.
struct MenuSwipeState {
    bool shouldNavigateBack = false;
    bool shouldNavigateForward = false;
    bool isSectionLoading = false;
    // Not owned: it is good only while the menu keeps this page. The release handlers therefore
    // capture the menu along with the state.
    platform::WebView* webView = nullptr;
};

MenuSwipeState menuSwipeState(const ZVSectionViewController& menu) {
    return {menu.shouldNavigateBack, menu.shouldNavigateForward, menu.isSectionLoading, menu.webView.get()};
}

// A missing key counts as false, so the pan works unless the bundle turns it off.
bool sectionsDisabled() {
    const platform::Json* value = platform::Bundle::main().objectForInfoDictionaryKey("disableSection");
    return value && platform::boolValue(*value);
}

// Reads one number of the section layout, cut towards zero (320.7 gives 320); a missing key gives
// 0. The layout is kept in a local because the found value points into it.
double attribute(const char* key) {
    const platform::Json layout = ZVUtilities::sectionAttributeDictionary();
    const platform::Json* value = platform::objectForKey(layout, key);
    return value ? std::trunc(platform::doubleValue(*value)) : 0;
}

void setX(platform::View& view, double x) {
    platform::Rect frame = view.frame();
    frame.origin.x = x;
    view.setFrame(frame);
}

// Gives null for a null controller and for one that is not a template screen, so callers test just
// the result.
std::shared_ptr<ZVViewController> screenOf(const std::shared_ptr<platform::ViewController>& controller) {
    return std::dynamic_pointer_cast<ZVViewController>(controller);
}

// The menu is told it was opened by a pan.
void menuOpened(ZVSectionViewController& menu, const MenuSwipeState& state) {
    menu.setIsOpen(true);
    if (state.webView) ZVBridgeAnswer::send(*state.webView, ZVBridgeAnswer::pageShownAgainScript(std::nullopt));
}

// The stack the sibling goes on top of: with more than two screens the one at position 1 goes.
std::vector<std::shared_ptr<platform::ViewController>> trimmedStack(const platform::NavigationController& nav) {
    // Works on a copy; the navigation controller changes only when the caller sets the result.
    // With [root, a, b] the result is [root, b], and pushing the sibling gives three screens
    // again, so paging from section to section does not deepen such a stack.
    auto stack = nav.viewControllers();
    if (stack.size() > 2) stack.erase(stack.begin() + 1);
    return stack;
}

}  // namespace

// Runs once per recogniser event. The direction, and whether the menu or a sibling moves, are
// decided when the pan begins and kept in fields; the layout and the menu's state are read afresh
// each time. With A at 0 a rightward drag moves the navigation view off the menu, or this screen
// off the previous one. With A at 1 a leftward drag uncovers the menu, or brings the next screen
// in over this one. Where there is no sibling ready to drag, the container gives a little and
// springs back.
void ZVGestureViewController::pan(platform::GestureRecognizer& recognizer) {
    if (sectionsDisabled()) return;
    auto* panRecognizer = dynamic_cast<platform::PanGestureRecognizer*>(&recognizer);
    Zelvo_IPadAppDelegate& app = ZVUtilities::getAppDelegate();
    auto menu = app.sectionViewController();
    auto nav = app.navController();
    if (!panRecognizer || !menu || !nav) return;
    // Opening a sibling can take this screen off the stack, so it is held until the event is
    // handled.
    std::shared_ptr<platform::ViewController> keepAlive = shared_from_this();
    platform::View& navigationView = nav->view();
    const double tx = panRecognizer->translationInView(&navigationView).x;
    const double vx = panRecognizer->velocityInView(&navigationView).x;
    const double W = attribute("width");
    const int A = static_cast<int>(attribute("animationType"));
    const int S = static_cast<int>(attribute("style"));
    const bool hasPages = !menu->pages().empty();
    const MenuSwipeState swipe = menuSwipeState(*menu);
    auto previous = screenOf(menu->prevViewController());
    auto next = screenOf(menu->nextViewController());
    platform::View* container = containerView.get();

    switch (recognizer.state()) {
        case platform::GestureRecognizerState::Began: {
            shouldPan = true;
            if (vx > 0 && A == 0) {
                isRightPan = true;
                // The menu gets the drag only when there is no earlier page to go back to;
                // otherwise the previous screen does.
                shouldOpenSectionMenu = (S == 1 || S == 2) && (!hasPages || !swipe.shouldNavigateBack);
                // Drops the moves of this pan until its release. The navigation view then stays
                // where it is, and the release puts it at 0.
                if (shouldOpenSectionMenu && !shouldShowSectionOnPan()) ignorePan = true;
                // A sibling that has not finished rendering is not dragged in. Back navigation may
                // still be allowed then, and the container stretches instead.
                if (shouldOpenSectionMenu || !swipe.shouldNavigateBack || !previous || !previous->isDoneRendering) {
                    shouldPan = false;
                } else if (platform::View* parent = view().superview()) {
                    // Placed directly under this view, so sliding this view to the right uncovers
                    // it.
                    parent->insertSubviewBelow(previous->view().shared_from_this(), &view());
                }
            } else if (A == 1) {
                isRightPan = false;
                // Lines the menu up with the right edge: on a screen 1024 wide with W at 300 it
                // starts at 724.
                setX(menu->view(), ZVUtilities::screenSize().width - W);
                // Unlike the left-hand case, style 1 or 2 picks the menu whether or not there are
                // pages.
                shouldOpenSectionMenu = S == 1 || S == 2;
                if (!swipe.shouldNavigateForward || !next || !next->isDoneRendering) {
                    shouldPan = false;
                } else {
                    // Starts one full width to the right, just out of sight, and is dragged
                    // leftwards over this view.
                    setX(next->view(), next->view().frame().size.width);
                    view().addSubview(next->view().shared_from_this());
                }
            }
            // A leftward pan with a left-hand menu keeps the previous pan's direction and menu
            // flags: that is how it drags an open menu closed.
            break;
        }
        case platform::GestureRecognizerState::Changed: {
            if (ignorePan) break;
            if (A == 0 && isRightPan) {
                const double x = navigationView.frame().origin.x;
                if (shouldOpenSectionMenu && !swipe.isSectionLoading) {
                    // A step that would leave the range is dropped, not cut to the limit. With W
                    // at 300 and x at 290, a step of 10 lands on 300, while a step of 15 leaves x
                    // at 290. Negative steps pass too, which is how an open menu follows the
                    // finger back.
                    if (0 < x + tx && x + tx <= W) setX(navigationView, x + tx);
                } else if (hasPages) {
                    if (shouldPan) {
                        const double own = view().frame().origin.x;
                        if (0 < own + tx && own + tx <= view().frame().size.width) setX(view(), own + tx);
                    } else if (swipe.shouldNavigateBack && container) {
                        const double c = container->frame().origin.x;
                        // The further the container is out, the less it follows. A step of 10
                        // moves it by 10 from 0, by about 3.3 from 10, and by about 0.9 from 50.
                        // The range test uses the full step, before this damping.
                        if (0 < c + tx && c + tx <= container->frame().size.width) setX(*container, c + tx / (1 + 0.2 * c));
                    }
                }
            } else if (A == 1) {
                const double x = navigationView.frame().origin.x;
                if (shouldOpenSectionMenu && !swipe.isSectionLoading) {
                    if (x + tx < 0 && W > -x) setX(navigationView, x + tx);
                } else if (hasPages) {
                    if (shouldPan && next) {
                        const double n = next->view().frame().origin.x;
                        // The sibling moves from its own width down towards 0 and stops short of
                        // it; the release animation covers the rest.
                        if (0 < n + tx && n + tx <= next->view().frame().size.width) setX(next->view(), n + tx);
                    } else if (swipe.shouldNavigateForward && container) {
                        const double c = container->frame().origin.x;
                        // The same damping to the left. Here c is zero or negative, so the minus
                        // sign keeps the divisor at 1 or more: at -10 a step of -10 moves it by
                        // about -3.3.
                        if (-container->frame().size.width <= c + tx && c + tx < 0) setX(*container, c + tx / (1 - 0.2 * c));
                    }
                }
            }
            // Sets the count back to zero, so the next event's translation is the step since this
            // one. Without it the whole distance would be added to the frame again at each event.
            panRecognizer->setTranslation(platform::Point(0, 0), &view());
            break;
        }
        // A cancelled or failed pan settles like a finished one, so that no view is left halfway.
        case platform::GestureRecognizerState::Ended:
        case platform::GestureRecognizerState::Cancelled:
        case platform::GestureRecognizerState::Failed: {
            // Cleared here because the start of a pan only ever sets it.
            ignorePan = false;
            auto& application = platform::Application::shared();
            std::weak_ptr<platform::ViewController> weakSelf = weak_from_this();
            std::weak_ptr<platform::View> weakNavView = navigationView.weak_from_this();
            // Undoes the damped stretch of the container. Without pages the container was not
            // moved, so there is nothing to undo.
            auto springBack = [&] {
                if (!hasPages || !container) return;
                platform::View::animate(kReleaseAnimation, [container] { setX(*container, 0); });
            };
            if (A == 0 && isRightPan) {
                if (shouldOpenSectionMenu) {
                    // One fifth of the menu's width decides, for opening and closing alike. With W
                    // at 300 the menu opens beyond 60; an open menu dragged back closes only if it
                    // is let go at 60 or less.
                    if (navigationView.frame().origin.x > 0.2 * W) {
                        platform::View::animate(kReleaseAnimation, [&] { setX(navigationView, W); },
                                                [menu, swipe](bool) { menuOpened(*menu, swipe); });
                    } else {
                        platform::View::animate(kReleaseAnimation, [&] { setX(navigationView, 0); });
                    }
                } else if (swipe.shouldNavigateBack && shouldPan) {
                    // A twentieth of the width is enough to go back: about 51 on a view 1024 wide.
                    if (view().frame().origin.x > 0.05 * view().frame().size.width) {
                        // Touches stay off until the previous screen is opened. This has to be
                        // matched by one end call: openPreviousSection makes it, or the handler
                        // does if this screen has gone by then.
                        application.beginIgnoringInteractionEvents();
                        platform::View::animate(kReleaseAnimation, [&] { setX(view(), view().frame().size.width); },
                                                [weakSelf](bool) {
                                                    if (auto self = std::dynamic_pointer_cast<ZVGestureViewController>(weakSelf.lock()))
                                                        self->openPreviousSection();
                                                    else
                                                        platform::Application::shared().endIgnoringInteractionEvents();
                                                });
                    } else {
                        std::weak_ptr<platform::ViewController> weakPrevious = previous;
                        // The previous screen is taken out only after the slide, as it is still
                        // partly in sight until this view covers it again.
                        platform::View::animate(kReleaseAnimation, [&] { setX(view(), 0); }, [weakPrevious](bool) {
                            if (auto sibling = weakPrevious.lock()) sibling->view().removeFromSuperview();
                        });
                    }
                } else if (swipe.shouldNavigateBack) {
                    springBack();
                }
            } else if (A == 1) {
                if (shouldOpenSectionMenu) {
                    // The mirror of the left-hand case: the navigation view's x is negative here,
                    // so with W at 300 the menu opens once x is below -60.
                    if (0.2 * W < -navigationView.frame().origin.x) {
                        platform::View::animate(kReleaseAnimation, [&] { setX(navigationView, -W); },
                                                [menu, swipe](bool) { menuOpened(*menu, swipe); });
                    } else {
                        platform::View::animate(kReleaseAnimation, [&] { setX(navigationView, 0); });
                    }
                } else if (swipe.shouldNavigateForward && shouldPan && next) {
                    // The sibling began at its full width, so this too asks for a drag of a
                    // twentieth: from 1024 to below about 973.
                    if (next->view().frame().origin.x < 0.95 * next->view().frame().size.width) {
                        // As for the previous screen, the matching end call is in openNextSection,
                        // or in the handler if this screen is gone.
                        application.beginIgnoringInteractionEvents();
                        platform::View::animate(kReleaseAnimation, [&] { setX(next->view(), 0); }, [weakSelf](bool) {
                            if (auto self = std::dynamic_pointer_cast<ZVGestureViewController>(weakSelf.lock()))
                                self->openNextSection();
                            else
                                platform::Application::shared().endIgnoringInteractionEvents();
                        });
                    } else {
                        // Marks the sibling as moving until the handler below clears it. The
                        // handler holds it weakly, so a sibling released meanwhile is skipped.
                        next->animationInProgress = true;
                        std::weak_ptr<platform::ViewController> weakNext = next;
                        platform::View::animate(
                            kReleaseAnimation,
                            [&] {
                                setX(next->view(), next->view().frame().size.width);
                                next->view().removeFromSuperview();
                            },
                            [weakNext](bool) {
                                if (auto sibling = screenOf(weakNext.lock())) sibling->animationInProgress = false;
                            });
                    }
                } else if (swipe.shouldNavigateForward) {
                    springBack();
                }
            }
            break;
        }
        default:
            break;
    }
}

// Goes back to a screen already on the stack with the previous section's address, or else pushes
// the menu's previous screen. Touches come back on first, so that the early returns cannot leave
// the application without them.
void ZVGestureViewController::openPreviousSection() {
    platform::Application::shared().endIgnoringInteractionEvents();
    Zelvo_IPadAppDelegate& app = ZVUtilities::getAppDelegate();
    auto menu = app.sectionViewController();
    auto nav = app.navController();
    auto previous = menu ? screenOf(menu->prevViewController()) : nullptr;
    if (!nav || !previous) return;
    std::shared_ptr<platform::ViewController> keepAlive = shared_from_this();
    const auto previousRequest = previous->webRequest();
    for (const auto& controller : nav->viewControllers()) {
        auto screen = screenOf(controller);
        // Without a request on both sides there is nothing to compare. If the previous screen has
        // none, the whole search finds nothing and the push below follows.
        if (!screen || !previousRequest || !screen->webRequest()) continue;
        if (!ZVUtilities::isURL(screen->webRequest()->url.absoluteString(), previousRequest->url.absoluteString())) continue;
        // An article screen that pages through articles is not reused although its address
        // matches; the search ends and the previous screen is pushed.
        if (screen->screenKind() == ZVScreenKind::Article && screen->articlePagingEnabled) break;
        std::weak_ptr<platform::ViewController> weakScreen = screen;
        // Queued so that it runs after the pop below, and held weakly in case the screen is gone
        // by then.
        platform::MainLoop::main().post([weakScreen] {
            if (auto found = screenOf(weakScreen.lock())) found->callJSForWebViewContentAlignMent();
        });
        // Not animated, since the drag has already made the movement.
        nav->popToViewController(screen.get(), false);
        return;
    }
    previous->setDelegate(this);
    // Trimmed before the push, so the sibling itself cannot be the one removed. This screen can
    // be, which is why it is held above.
    nav->setViewControllers(trimmedStack(*nav), false);
    nav->pushViewController(previous, false);
}

// Unlike going back, this does not look for a matching screen on the stack; the menu's next screen
// is pushed each time.
void ZVGestureViewController::openNextSection() {
    Zelvo_IPadAppDelegate& app = ZVUtilities::getAppDelegate();
    auto menu = app.sectionViewController();
    auto nav = app.navController();
    auto next = menu ? screenOf(menu->nextViewController()) : nullptr;
    if (nav && next) {
        std::shared_ptr<platform::ViewController> keepAlive = shared_from_this();
        next->setDelegate(this);
        nav->setViewControllers(trimmedStack(*nav), false);
        nav->pushViewController(next, false);
    }
    // Outside the condition, so touches come back on even when there was no screen to open.
    platform::Application::shared().endIgnoringInteractionEvents();
}
