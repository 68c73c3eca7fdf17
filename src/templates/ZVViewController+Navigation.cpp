// Moving between template screens: pushing a new screen once its page is ready, going back, the
// page transitions the app settings or the page templates ask for, the hand-over to the open
// section menu, the sections popover and the modal general page. Everything acts on the
// application's navigation controller, never on one passed in.

#include "templates/ZVBridgeRouteTable.h"
#include "templates/ZVViewController.h"

#include "appshell/ZVContainerViewController.h"
#include "appshell/Zelvo_IPadAppDelegate.h"
#include "core/UIColor+Additions.h"
#include "core/UIView+Extended.h"
#include "core/ZVAppSettingsManager.h"
#include "core/ZVConstants.h"
#include "core/ZVDataSourceManager+BackupPages.h"
#include "core/ZVDataSourceManager+Toolbars.h"
#include "core/ZVDataSourceManager.h"
#include "core/ZVEndpoints.h"
#include "core/ZVUtilities.h"
#include "platform/Log.h"
#include "platform/MainLoop.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PopoverController.h"
#include "platform/ui/WayBack.h"
#include "templates/ZVScreenServices.h"
#include "templates/ZVScreenServices+Popovers.h"
#include "templates/ZVSearchScreen.h"
#include "templates/ZVSectionsPage.h"

#include <algorithm>

namespace {

// Searched for in the address of a screen's request. When it is present, navigateTo and
// processNewViewControllerDisplayRequest leave the screens already on the stack in place and add
// the new one on top.
const char* const kClearStackFalse = "clearStack=false";
// Name of the notification navigateBack waits for when the screen it returns to has to load again
// first.
const char* const kDelayedBackNavigation = "delayedBackNavigation";
constexpr double kBottomTopDuration = 0.4;

// Plain, case-sensitive search over the whole address, so the text matches wherever it stands. A
// missing request counts as not containing it, which for kClearStackFalse means the stack may be
// cleared.
bool urlContains(const std::optional<platform::UrlRequest>& request, const char* text) {
    return request && request->url.absoluteString().find(text) != std::string::npos;
}

// Lists class names from the root to the top for the log, as in "(A, B)". A length above 1 means
// something already follows the opening bracket, so the first name gets no comma; an empty stack
// gives "()".
std::string stackDescription(const platform::NavigationController& nav) {
    std::string text = "(";
    for (const auto& screen : nav.viewControllers()) {
        if (text.size() > 1) text += ", ";
        text += screen->className();
    }
    return text + ")";
}

// The "SlideAndScale" settings of the app setting "transitions", or nothing when the setting
// names no such default or has no configuration for it.
std::optional<platform::Json> slideAndScaleSettings() {
    // A local copy, because the pointers taken below lead into it. The result is returned by
    // value, so it does not depend on this copy once the function ends.
    const platform::Json info = ZVAppSettingsManager::sharedInstance().pageTransitionInfo();
    const auto name = platform::stringForKey(info, "defaultTransition");
    if (!name || *name != "SlideAndScale") return std::nullopt;
    const platform::Json* config = platform::objectForKey(info, "config");
    const platform::Json* slide = config ? platform::objectForKey(*config, "SlideAndScale") : nullptr;
    if (!slide || !slide->is_object()) return std::nullopt;
    return *slide;
}

// True for any non-null setting, even one slideAndScaleSettings cannot use. Callers must therefore
// still check what slideNavigationAnimation returns and run their own transition when it is false.
bool transitionsSettingPresent() {
    const platform::Json info = ZVAppSettingsManager::sharedInstance().pageTransitionInfo();
    return !info.is_null();
}

}  // namespace

// Tries the ways to show a screen in order: hand-over to the open section menu, the configured
// slide, the bottom-to-top move, then the platform's push. Each of the first three ends the
// method, since it puts the screen on the stack itself, in most cases after its animation. A
// second push here would add the screen twice.
void ZVViewController::navigateTo(const std::shared_ptr<ZVViewController>& requested, platform::NavigationController*) {
    // Clearing the stack may take this screen off it, and `requested` may be one of its members:
    // both are held until the push is done.
    const auto keepAlive = weak_from_this().lock();
    const std::shared_ptr<ZVViewController> screen = requested;
    if (!screen) return;
    // Styles 1 and 2 are the ones with a section menu that can be open here; style 0 uses the
    // popover of displaySectionsPageWithRequest. With the menu open, the new screen's arrival must
    // also close it, which the hand-over does.
    const int style = zvscreens::sectionAttribute("style");
    if ((style == 1 || style == 2) && zvscreens::isSectionMenuOpen()) {
        handleSectionsNavigation(screen);
        return;
    }
    auto nav = appNavigationController();
    if (!nav) return;
    // Runs before any transition, so the top screen examined further down is the one left after
    // clearing. For a stack of Root, List, Article and a screen that clears, only Root remains and
    // the new screen lands directly above it.
    if (!urlContains(screen->webRequest(), kClearStackFalse)) cleanStack(screen, nav.get());
    // The transition settings decide the push; settings without a usable "SlideAndScale" default
    // fall back to the platform's push, so the screen is never left unpushed.
    if (transitionsSettingPresent() && slideNavigationAnimation(1, screen, nav.get())) return;
    screen->animationInProgress = false;
    const auto* top = dynamic_cast<const ZVViewController*>(nav->topViewController());
    // An article opened from an article replaces it: List, Article1 becomes List, Article2, so
    // going back leads to the list. The marker in the address keeps both articles. After the pop,
    // top may point to a destroyed screen and must not be used again.
    if (top && top->screenKind() == ZVScreenKind::Article && screen->screenKind() == ZVScreenKind::Article &&
        !urlContains(screen->webRequest(), kClearStackFalse)) {
        nav->popViewControllerAnimated(false);
    }
    // The view is first moved within the container, above the navigation controller's own view,
    // and the screen joins the stack only when the move ends. Without a container the code falls
    // through to the platform's push.
    if (screen->pageAnimationIsBottomTop()) {
        auto container = ZVUtilities::getAppDelegate().containerViewController();
        if (container) {
            platform::View& view = screen->view();
            platform::Rect frame = view.frame();
            // Starts exactly one view height down: a view 768 high moves from y 768 to y 0.
            frame.origin = {0, frame.size.height};
            view.setFrame(frame);
            container->view().addSubview(screen->viewShared());
            std::weak_ptr<ZVViewController> weakScreen = screen;
            platform::View::animate(
                kBottomTopDuration,
                [&view] {
                    platform::Rect f = view.frame();
                    f.origin = {0, 0};
                    view.setFrame(f);
                },
                [weakScreen](bool) {
                    // The screen is held weakly and the navigation controller is looked up again,
                    // because either may have gone while the animation ran; in that case nothing
                    // is pushed.
                    auto s = weakScreen.lock();
                    auto navigation = appNavigationController();
                    if (!s || !navigation) return;
                    // The view has to leave the container before the navigation controller takes
                    // it over. The push is not animated, since the view already stands in its
                    // final place.
                    s->view().removeFromSuperview();
                    navigation->pushViewController(s, false);
                });
            return;
        }
    }
    nav->pushViewController(screen, true);
}

// Reduces the stack to its root, without animation, for screens that ask for it through
// clearsStackOnPush; for others it does nothing. A null controller means the application's own,
// which appNav keeps alive for the duration of the call.
void ZVViewController::cleanStack(const std::shared_ptr<ZVViewController>& screen,
                                  platform::NavigationController* navigationController) {
    auto appNav = appNavigationController();
    platform::NavigationController* nav = navigationController ? navigationController : appNav.get();
    if (!nav || !screen || !screen->clearsStackOnPush() || nav->viewControllers().empty()) return;
    ZVLog("cleanStack=%s", stackDescription(*nav).c_str());
    nav->setViewControllers({nav->viewControllers().front()}, false);
}

// Kind 1 brings a new screen in from the right and pushes it when the animation ends; kind 2 pops
// first and then slides the previous screen in from the left. False means the transition was not
// run and the caller must move on by itself; true means this method has taken over the stack
// change.
bool ZVViewController::slideNavigationAnimation(int64_t kind, const std::shared_ptr<ZVViewController>& screen,
                                                platform::NavigationController* navigation) {
    const auto settings = slideAndScaleSettings();
    if (!settings) return false;
    const double alpha = platform::doubleValue(settings->value("alpha", platform::Json()));
    const auto backgroundHex = platform::stringForKey(*settings, "background");
    const platform::Color background =
        backgroundHex ? colorForHex(*backgroundHex) : platform::Color::blackColor();
    double duration = 0;
    // The settings give milliseconds and animate takes seconds, so an inDuration of 300 becomes
    // 0.3. A kind other than 1 or 2 keeps a duration of 0.
    if (kind == 1) duration = platform::doubleValue(settings->value("inDuration", platform::Json())) / 1000.0;
    if (kind == 2) duration = platform::doubleValue(settings->value("outDuration", platform::Json())) / 1000.0;
    const double scaleX = platform::doubleValue(settings->value("scaleX", platform::Json()));
    const double scaleY = platform::doubleValue(settings->value("scaleY", platform::Json()));

    platform::View& ownView = view();
    auto backgroundView = std::make_shared<platform::View>(ownView.bounds());
    backgroundView->setBackgroundColor(background);
    auto snapshot = std::make_shared<platform::ImageView>(ownView.bounds());
    // The picture must be taken now, while this view still shows just its own content: below, kind
    // 1 adds the background and the new view to it, and kind 2 takes the screen off the stack.
    if (auto image = imageSnapshot()) snapshot->setImage(*image);

    std::shared_ptr<platform::View> moving;
    // The pop in the kind 2 branch may release the stack's hold on this screen, while the code
    // after it still uses its members. This reference keeps the screen alive until the method
    // returns.
    std::shared_ptr<ZVViewController> self = sharedScreen();
    if (kind == 1) {
        if (!screen) return false;
        platform::View& newView = screen->view();
        screen->animationInProgress = true;
        // Records where the new screen came from; the kind 2 branch reads it to know which view to
        // slide back in.
        screen->setPreviousController(this);
        platform::Rect frame = newView.frame();
        // One width to the right, just out of sight: a view 1024 wide travels from x 1024 to x 0.
        frame.origin.x = frame.size.width;
        newView.setFrame(frame);
        // The order sets the layers. The background hides the live content, the snapshot shrinks
        // and fades in front of it, and the new view slides over both.
        ownView.addSubview(backgroundView);
        ownView.addSubview(snapshot);
        ownView.addSubview(screen->viewShared());
        moving = screen->viewShared();
    } else if (kind == 2) {
        // Popped without animation before the previous view is touched, so that view is back under
        // its parent when the snapshot and the background are placed behind it.
        if (auto* nav = navigationController()) nav->popViewControllerAnimated(false);
        if (ZVViewController* previous = previousController()) {
            platform::View& previousView = previous->view();
            platform::Rect frame = previousView.frame();
            // The mirror of the push: a view 1024 wide starts at x -1024 and moves right to 0.
            frame.origin.x = -frame.size.width;
            previousView.setFrame(frame);
            if (platform::ViewController* parent = previous->parentViewController()) {
                // Both go in at index 0, so the later one ends up lowest: background at 0,
                // snapshot at 1, and the parent's other views, the incoming one among them, above.
                parent->view().insertSubviewAtIndex(snapshot, 0);
                parent->view().insertSubviewAtIndex(backgroundView, 0);
            }
            moving = previous->viewShared();
        }
    }
    std::weak_ptr<platform::NavigationController> weakNav;
    // The completion runs later, when the controller may be gone, so it gets a weak reference
    // rather than the raw pointer.
    if (navigation) weakNav = std::dynamic_pointer_cast<platform::NavigationController>(navigation->shared_from_this());
    // The changes block borrows this method's locals by reference, so it must not run after the
    // method has returned. The completion runs later and therefore holds its own copies.
    platform::View::animate(
        duration,
        [&] {
            snapshot->setTransform(platform::AffineTransform::makeScale(scaleX, scaleY));
            snapshot->setAlpha(alpha);
            // Stays empty in kind 2 when there is no previous screen; then just the snapshot
            // scales and fades.
            if (moving) {
                platform::Rect frame = moving->frame();
                frame.origin.x = 0;
                moving->setFrame(frame);
            }
        },
        [snapshot, backgroundView, kind, screen, weakNav](bool) {
            snapshot->removeFromSuperview();
            backgroundView->removeFromSuperview();
            // For kind 2 the stack was already changed before the animation, so removing the two
            // helper views is all that is left to do.
            if (kind != 1 || !screen) return;
            screen->animationInProgress = false;
            if (auto nav = weakNav.lock()) nav->pushViewController(screen, false);
        });
    return true;
}

std::optional<platform::Image> ZVViewController::imageSnapshot() { return imageByRenderingView(view()); }

// Shows a screen requested while the section menu is open. It ends in
// processNewViewControllerDisplayRequest, which closes the menu, either directly or after the
// bottom-to-top move.
void ZVViewController::handleSectionsNavigation(const std::shared_ptr<ZVViewController>& screen) {
    if (!screen) return;
    platform::View& newView = screen->view();
    platform::Rect frame = newView.frame();
    frame.origin.x = frame.size.width;
    // The status bar sits over the screens when the app settings ask for it.
    if (ZVAppSettingsManager::sharedInstance().getStatusBarInfo()) frame.origin.y += 20;
    newView.setFrame(frame);
    // When a container exists, bottomToTopAnimation sets a new origin, so the offset to the right
    // and the 20 points for the status bar take effect just on the other path.
    if (screen->pageAnimationIsBottomTop()) bottomToTopAnimation(screen);
    else processNewViewControllerDisplayRequest(screen, true);
    // On the bottom-to-top path the stack changes when the animation ends, so this normally logs
    // the stack as it was before the new screen joined.
    if (auto nav = appNavigationController()) ZVLog("---> nav stack1: %s", stackDescription(*nav).c_str());
}

// Like the bottom-to-top part of navigateTo, but the completion holds the screen strongly and
// finishes through processNewViewControllerDisplayRequest, so the section menu is closed and the
// stack rebuilt there. Without a container the screen is shown at once, unanimated.
void ZVViewController::bottomToTopAnimation(const std::shared_ptr<ZVViewController>& screen) {
    if (!screen) return;
    auto container = ZVUtilities::getAppDelegate().containerViewController();
    if (!container) {
        processNewViewControllerDisplayRequest(screen, false);
        return;
    }
    container->view().addSubview(screen->viewShared());
    screen->animationInProgress = true;
    platform::View& newView = screen->view();
    platform::Rect frame = newView.frame();
    frame.origin = {0, frame.size.height};
    newView.setFrame(frame);
    std::weak_ptr<ZVViewController> weakSelf = sharedScreen();
    platform::View::animate(
        kBottomTopDuration,
        [&newView] {
            platform::Rect f = newView.frame();
            f.origin.y = 0;
            newView.setFrame(f);
        },
        [weakSelf, screen](bool) {
            screen->animationInProgress = false;
            screen->view().removeFromSuperview();
            // This screen may have been released during the animation. The new one is then
            // appended to the application's stack directly, so it still appears, but the menu is
            // not closed and the stack is not shortened on this branch.
            if (auto self = weakSelf.lock()) self->processNewViewControllerDisplayRequest(screen, false);
            else if (auto nav = appNavigationController()) {
                auto stack = nav->viewControllers();
                stack.push_back(screen);
                nav->setViewControllers(stack, false);
            }
        });
}

// Builds the complete new stack and sets it in one step. From Root, A, B a new screen N gives
// Root, A, B, N when its address carries the marker, and Root, N otherwise. Unlike cleanStack, it
// does not ask the screen's clearsStackOnPush.
void ZVViewController::processNewViewControllerDisplayRequest(const std::shared_ptr<ZVViewController>& screen,
                                                              bool animated) {
    auto nav = appNavigationController();
    if (!nav || !screen) return;
    const auto current = nav->viewControllers();
    zvscreens::closeSectionMenuAnimated(false);
    std::vector<std::shared_ptr<platform::ViewController>> stack;
    if (urlContains(screen->webRequest(), kClearStackFalse)) {
        stack = current;
        stack.push_back(screen);
        ZVLog("ZVVC:1.processNewViewControllerDisplayRequest:Set VC:%s -%s", screen->className().c_str(),
              stackDescription(*nav).c_str());
    } else {
        // On an empty stack there is no root to keep, and the new screen becomes the root.
        if (!current.empty()) stack.push_back(current.front());
        stack.push_back(screen);
        ZVLog("ZVVC:2.processNewViewControllerDisplayRequest:Set VC:%s -%s", screen->className().c_str(),
              stackDescription(*nav).c_str());
    }
    nav->setViewControllers(stack, animated);
}

void ZVViewController::navigateBack() { navigateBack(1); }

// A screen that does not page returns to the screen below it; the paged screens go back their own way.
void ZVViewController::back() { navigateBack(); }

namespace {

// The page the reader sees on a template screen: the current page of a paged screen, else the
// screen's own page, when it is shown.
platform::WebView* shownPage(const ZVViewController& screen) {
    // A paged screen's current page takes precedence. If that page is hidden the result is null,
    // and the screen's own page is not tried instead.
    platform::WebView* page = screen.currentPageWebView();
    if (!page) page = screen.webView.get();
    if (!page || page->isHidden()) return nullptr;
    return page;
}

}  // namespace

// A presented template screen closes by its bar's Cancel or Done, or the close its presentation
// gives it. A pushed one names its page, whose back link is its way back (a screen whose page is
// not one of ours names none and is given a back button). Either way it leaves as the "back"
// command does, without asking the page: an outside page takes no command, and a page that did
// not load or is stuck would not answer.
platform::View* ZVViewController::ownWayBackControl() {
    return platform::coveringOf(*this) == platform::Covering::Pushed ? shownPage(*this) : nullptr;
}

// False tells the caller that this screen was not pushed and nothing was done; true means the
// route table's back action has been started.
bool ZVViewController::leaveByOwnControl() {
    if (platform::coveringOf(*this) != platform::Covering::Pushed) return false;
    ZVBridgeRouteTable::navigateBack(*this);
    return true;
}

// Goes back count screens. It first settles which stack applies, then finds the target, and if the
// target must load again it stops there and resumes from a notification. Otherwise it pops with
// the slide, the top-to-bottom move or the platform's own animation, in that order of preference.
void ZVViewController::navigateBack(uint64_t count) {
    auto appNav = appNavigationController();
    // A screen on a stack a sheet holds (a page a link of the About sheet opened) goes back on that
    // stack: the app's stack lies under the sheet and is not the way back.
    if (platform::NavigationController* own = navigationController(); own && own != appNav.get()) {
        const auto& stack = own->viewControllers();
        // With nothing below, or when this screen is the root, there is nowhere to go on this
        // stack.
        if (stack.size() < 2 || stack.front().get() == this) return;
        // The count is held between 1 and the number of screens above the root. With 4 screens, a
        // count of 2 leads to index 1, a count of 9 is cut to 3 and leads to the root, and 0 is
        // treated as 1.
        const size_t steps = static_cast<size_t>(std::min<uint64_t>(std::max<uint64_t>(count, 1), stack.size() - 1));
        own->popToViewController(stack[stack.size() - 1 - steps].get(), true);
        return;
    }
    std::shared_ptr<platform::ViewController> target = zvscreens::getViewContollerBelowTheController(this);
    // Counted from the top of the stack: with 4 screens, a count of 1 selects index 2. The size
    // check keeps the unsigned subtraction from wrapping; a larger count keeps the default target,
    // the screen below this one.
    if (appNav && count < appNav->viewControllers().size()) {
        target = appNav->viewControllers()[appNav->viewControllers().size() - 1 - count];
    }
    auto* targetScreen = dynamic_cast<ZVViewController*>(target.get());
    if (targetScreen && targetScreen->shouldControllerLoadAgain()) {
        // The target lost its view: load it again and come back here once its page reports. One
        // observation only, ended when it fires, so reports of other pages do not pile up calls.
        targetScreen->view();
        ZVUtilities::getAppDelegate().setActivityViewForView(view());
        if (targetScreen->reloadsRequestWhenReturnedTo()) targetScreen->loadWebRequest();
        observe(kDelayedBackNavigation, [this](const platform::Notification&) {
            // Ended before navigateBack is called again, because that call may have to wait once
            // more and register a new observation.
            stopObserving(kDelayedBackNavigation);
            endOpeningWatch();
            ZVUtilities::getAppDelegate().removeActivityView(view());
            navigateBack();
        });
        watchOpening(nullptr);
        return;
    }
    // Drops a wait left by an earlier call; otherwise its late notification would trigger another
    // step back.
    stopObserving(kDelayedBackNavigation);
    if (targetScreen) targetScreen->resetMemberVariable();

    platform::NavigationController* nav = navigationController();
    // A foreign stack was dealt with above, so nav is the application's controller or null here.
    // The root screen cannot be popped, so it is left alone.
    if (nav && !nav->viewControllers().empty() && nav->viewControllers().front().get() != this) {
        bool done = false;
        if (transitionsSettingPresent()) done = slideNavigationAnimation(2, nullptr, nav);
        if (!done) {
            std::shared_ptr<ZVViewController> topMost = zvscreens::topMostZVViewController();
            if (topMost && topMost->pageAnimationIsBottomTop() && target) {
                // The picture of the leaving screen must be made before the pop. Afterwards it is
                // laid over the container and slid down, uncovering the target that is already in
                // place.
                std::optional<platform::Image> image = imageByRenderingView(topMost->view());
                nav->popToViewController(target.get(), false);
                resetDynamicToolBarFrameForOrientaion(ZVDataSourceManager::sharedInstance(), 0);
                auto container = ZVUtilities::getAppDelegate().containerViewController();
                if (container) {
                    platform::Rect bounds{{0, 0}, ZVUtilities::screenSize()};
                    auto imageView = std::make_shared<platform::ImageView>(bounds);
                    if (image) imageView->setImage(*image);
                    container->view().addSubview(imageView);
                    platform::View::animate(
                        kBottomTopDuration,
                        [&imageView] {
                            // Moves down by its own height, so an image 768 high ends at y 768,
                            // just below the screen.
                            platform::Rect f = imageView->frame();
                            f.origin.y += f.size.height;
                            imageView->setFrame(f);
                        },
                        [imageView](bool) { imageView->removeFromSuperview(); });
                }
            } else if (target) {
                nav->popToViewController(target.get(), true);
            }
        }
        // Whichever transition ran, the pop has already happened, so this reaches the screen now
        // on top.
        if (auto* top = dynamic_cast<ZVViewController*>(nav->topViewController())) top->callJSForWebViewContentAlignMent();
    }
    if (ZVAppSettingsManager::sharedInstance().shouldBackupArticlePage()) {
        // The task captures nothing from this screen, which may have been released by the time it
        // runs.
        platform::MainLoop::main().postAfter(0.1, [] { prepareBackupPageForType(ZVDataSourceManager::sharedInstance(), 3); });
    }
}

// Builds a new request from the address plus a slash and the net id: an address ending in "/list"
// with id "7" ends in "/list/7". Only the address is carried over. Without a request, an address
// or a net id there is no result, and callers must handle that.
std::optional<platform::UrlRequest> ZVViewController::getSectionURLRequest(
    const std::optional<platform::UrlRequest>& request) {
    const auto netId = ZVUtilities::getNetId();
    if (!request || !netId || netId->empty()) return std::nullopt;
    const std::string absolute = request->url.absoluteString();
    if (absolute.empty()) return std::nullopt;
    return platform::UrlRequest(platform::Url(absolute + "/" + *netId));
}

void ZVViewController::orientationDidChange() { dismissSectionsPopover(); }

// The app setting decides which of two popovers is in use, a window popover or the platform's. The
// custom popover cleanup at the end runs in both cases, even when nothing was visible.
void ZVViewController::dismissSectionsPopover() {
    if (ZVAppSettingsManager::sharedInstance().getCustomPopoverInfo()) {
        if (popOverController) zvscreens::dismissWindowPopover(*popOverController);
    } else if (sectionsPopover && sectionsPopover->isPopoverVisible()) {
        sectionsPopover->dismissPopoverAnimated(true);
    }
    removeCustomPopOverWithAnimated(true);
}

void ZVViewController::pushViewController(const std::shared_ptr<ZVViewController>& screen) {
    auto nav = appNavigationController();
    if (!screen || !nav) return;
    const auto& stack = nav->viewControllers();
    // A screen already anywhere on the stack is left where it is; it is neither pushed twice nor
    // brought to the top.
    if (std::find(stack.begin(), stack.end(), screen) != stack.end()) return;
    nav->pushViewController(screen, true);
}

// Replaces the whole stack, so the given screen becomes the root and there is nothing below it to
// go back to.
void ZVViewController::setViewController(const std::shared_ptr<ZVViewController>& screen) {
    auto nav = appNavigationController();
    if (!screen || !nav) return;
    ZVLog("ZVVC:setViewController:Set VC:%s", screen->className().c_str());
    nav->setViewControllers({screen}, true);
}

// Compares by identity and looks at the controller this screen itself sits in, which can differ
// from the application's, for instance inside a sheet.
bool ZVViewController::navigationAlreadyHasViewController(const ZVViewController* screen) const {
    const platform::NavigationController* nav = navigationController();
    if (!nav || !screen) return false;
    for (const auto& s : nav->viewControllers())
        if (s.get() == screen) return true;
    return false;
}

// Second half of displaySearchPageWithRequest: removes the activity view, shows the prepared
// search screen and gives this view its touches back. A repeated report finds no search screen and
// just restores the view.
void ZVViewController::searchPageDidFinishLoadWithController(ZVViewController*) {
    endOpeningWatch();
    ZVUtilities::getAppDelegate().removeActivityView(view());
    if (searchController) {
        navigateTo(searchController, appNavigationController().get());
        // FIXME: the search screen's banner is created here (after the initial-launch delay) when
        // the app setting isAdMobMobBannerAdPresent is on, once the ad controller exists.
    }
    view().setUserInteractionEnabled(true);
    // This screen stops being the search screen's delegate and gives up its reference. Both must
    // follow navigateTo, which is passed this very member.
    if (searchController) searchController->setDelegate(nullptr);
    searchController.reset();
}

void ZVViewController::loadViewControllerWithURLString(const std::string& urlString, const std::string& title) {
    // Without a connection an alert is shown and no screen is created.
    if (!ZVUtilities::isInternetAvailable()) {
        ZVUtilities::displayInternetAlertMessageWithTag(8, this, std::string("cancel"), std::string("TryAgain"));
        return;
    }
    auto general = makeScreenOfKind(ZVScreenKind::General);
    if (!general) return;
    general->setWebRequest(platform::UrlRequest(platform::Url(urlString)));
    general->setTitle(title);
    // Links of the page titled "About" open in a screen of their own. Such a screen sits on the
    // wrapper's stack, which is why navigateBack treats a stack other than the application's
    // separately.
    general->setOpenLinkInNewVC(title == "About");
    auto wrapper = std::make_shared<platform::NavigationController>(general);
    wrapper->setModalPresentationStyle(platform::ModalPresentationStyle::FormSheet);
    wrapper->setModalTransitionStyle(platform::ModalTransitionStyle::CrossDissolve);
    const platform::Rect generalFrame = general->view().frame();
    wrapper->view().setFrame(platform::Rect(0, 0, generalFrame.size.width, generalFrame.size.height));
    general->loadWebRequest();
    presentViewController(wrapper, true);
}

void ZVViewController::sectionDidClickOnRequest(const platform::UrlRequest& request) {
    // Checked before the popover is dismissed, so a refused request leaves it open. An accepted
    // one is pushed directly, without navigateTo's transitions or its clearing of the stack.
    if (refusesRouteToUnbuiltScreen(ZVScreenKind::Articles, request)) return;
    dismissSectionsPopover();
    auto screen = makeScreenOfKind(ZVScreenKind::Articles);
    if (!screen) return;
    screen->setWebRequest(request);
    screen->setListedCategory(getCategoryIdForRequest(request).value_or(""), request.url.absoluteString());
    screen->setParameterForWebRequest(request);
    if (auto nav = appNavigationController()) nav->pushViewController(screen, true);
}

// Prepares the search screen but does not show it. The screen waits in searchController until
// searchPageDidFinishLoadWithController navigates to it.
void ZVViewController::displaySearchPageWithRequest(const platform::UrlRequest& request, const std::string& searchItem) {
    if (!ZVUtilities::isInternetAvailable()) {
        ZVUtilities::displayInternetAlertMessageWithTag(7, this, std::string("Ok"), std::nullopt);
        return;
    }
    if (refusesRouteToUnbuiltScreen(ZVScreenKind::Search, request)) return;
    auto screen = makeScreenOfKind(ZVScreenKind::Search);
    auto* search = dynamic_cast<ZVSearchScreen*>(screen.get());
    // The cast gives null both when no screen was made and when it is of another type, so this one
    // check covers both.
    if (!search) return;
    Zelvo_IPadAppDelegate& app = ZVUtilities::getAppDelegate();
    app.setActivityViewForView(view());
    search->setSearchString(searchItem);
    // The delegate and the member are set before the search starts, so the report of its end
    // reaches this screen and finds the screen to show.
    screen->setDelegate(this);
    searchController = screen;
    screen->currentOrientation = app.deviceOrientaion();
    screen->view();
    // Touches stay off while the search loads, so no second action can start from this view; the
    // finish handler turns them on again.
    view().setUserInteractionEnabled(false);
    search->saveSearchString(request);
    watchOpening(screen);
    if (fetchJson) {
        search->getSearchJsonForRequest(request);
        app.isInstantNavigationRequired("search");
    } else {
        // When JSON is not fetched, the article view starts with an empty list.
        search->initiateArticlesViewWithDataSource(platform::Json::array());
    }
}

// ---- native search field ------------------------------------------------------------------------

void ZVViewController::showSearchField() {
    // May be called repeatedly: the three parts are created once and afterwards just shown again.
    // Hiding the keyboard hides them through keyboardWillHide.
    observe(platform::kKeyboardWillHideNotification, [this](const platform::Notification& n) { keyboardWillHide(n); });
    const double width = view().bounds().size.width;
    // The flexible left margin keeps the parts at a fixed distance from the right edge when the
    // width changes. In a view 1024 wide the bar starts at x 834, the field at 854 and the clear
    // button at 994.
    const unsigned mask = platform::ViewAutoresizingFlexibleLeftMargin | platform::ViewAutoresizingFlexibleBottomMargin;
    if (!searchBar) {
        searchBar = std::make_shared<platform::ImageView>(platform::Rect(width - 190, 40, 183, 21));
        searchBar->setImage(platform::Image::named("SearchBar.png"));
        searchBar->setAutoresizingMask(mask);
        view().addSubview(searchBar);
    }
    if (!searchField) {
        searchField = std::make_shared<platform::View>(platform::Rect(width - 170, 42.5, 168, 16));
        searchField->setAutoresizingMask(mask);
        view().addSubview(searchField);
    }
    if (!clearButton) {
        auto button = std::make_shared<platform::Button>(platform::Rect(width - 30, 41, 20, 20));
        button->setImage(platform::Image::named("Delete.png"));
        button->setAutoresizingMask(mask);
        // This screen holds the button and the button holds the action, so a strong reference here
        // would form a cycle and keep the screen alive.
        std::weak_ptr<platform::ViewController> weakSelf = weak_from_this();
        button->addAction(
            [weakSelf](platform::Control&) {
                if (auto self = std::dynamic_pointer_cast<ZVViewController>(weakSelf.lock())) self->clear();
            },
            platform::ControlEventTouchUpInside);
        clearButton = button;
        view().addSubview(clearButton);
    }
    // The cast gives the list a single element type, which the loop needs, since searchBar is
    // declared as an image view.
    for (const auto& part : {std::static_pointer_cast<platform::View>(searchBar), searchField, clearButton})
        part->setHidden(false);
}

void ZVViewController::hideSearchField() {
    searchFieldText.clear();
    if (searchBar) searchBar->setHidden(true);
    if (searchField) searchField->setHidden(true);
    if (clearButton) clearButton->setHidden(true);
}

void ZVViewController::clear() { searchFieldText.clear(); }

void ZVViewController::keyboardWillHide(const platform::Notification&) { hideSearchField(); }

bool ZVViewController::textFieldShouldReturn() {
    // Copied first, because hideSearchField empties searchFieldText.
    const std::string text = searchFieldText;
    hideSearchField();
    displaySearchPageWithRequest(platform::UrlRequest(platform::Url(ZVEndpoints::current().searchPage())), text);
    return true;
}

// ---- sections popover -----------------------------------------------------------------------------

void ZVViewController::displaySectionsPageWithRequest(const platform::UrlRequest& request) {
    if (zvscreens::sectionAttribute("style") != 0) return;
    // Blocks the root screen until the sections are ready. sectionsControllerDidLoad lifts the
    // block, so a path that ends without leading there must lift it itself, as the failed creation
    // below does.
    zvscreens::setRootViewControllerUserInteraction(false);
    const double width = zvscreens::sectionAttribute("width");
    const double height = zvscreens::sectionAttribute("height");
    if (ZVAppSettingsManager::sharedInstance().getCustomPopoverInfo()) {
        const platform::Rect anchor(zvscreens::sectionAttribute("x"), zvscreens::sectionAttribute("y"), 100, 0);
        showSocialPostPopoverInRect(anchor, 0, request);
        return;
    }
    auto newPopover = [&](const std::shared_ptr<ZVViewController>& content) {
        sectionsPopover = std::make_shared<platform::PopoverController>(content);
        sectionsPopover->setPopoverContentSize(platform::Size(width, height));
    };
    // One sections page is kept and shared between screens. Depending on the request it is shown
    // as it is, redrawn by script or loaded anew.
    std::shared_ptr<ZVViewController> kept = zvscreens::sharedSectionsPage();
    ZVSectionsPage* page = zvscreens::sectionsPageOf(kept.get());
    if (kept && page) {
        sectionViewController = kept;
        kept->setDelegate(this);
        // A redraw is still pending: the request is stored on the page, and
        // sectionsControllerDidLoad calls this method again with it.
        if (waitForSectionsPage(*page, request)) return;
        const auto sectionsRequest = getSectionURLRequest(request);
        // Compared with the net id appended, the form in which a newly created page gets its
        // request below. Equal means the content is already there, so the popover can be presented
        // at once.
        if (ZVUtilities::isURLRequestEqual(sectionsRequest, kept->webRequest())) {
            // A screen that shows the kept page for the first time needs a popover of its own.
            if (sectionsPopover) sectionsPopover->setPopoverContentSize(platform::Size(width, height));
            else newPopover(kept);
            sectionsControllerDidLoad(kept.get());
        } else if (page->isSectionHaveSameCategoryForRequest(request)) {
            kept->setWebRequest(request);
            kept->setParameterForWebRequest(request);
            page->rederContextThroughJS();
            newPopover(kept);
            sectionsControllerDidLoad(kept.get());
        } else {
            // Another category needs a full load. The popover is prepared now but presented later,
            // when the page reports through sectionsControllerDidLoad.
            kept->isDelayLoadingEnabled = true;
            kept->setWebRequest(request);
            kept->setParameterForWebRequest(request);
            newPopover(kept);
            kept->loadWebRequest();
        }
        return;
    }
    auto sections = makeScreenOfKind(ZVScreenKind::Sections);
    if (!sections) {
        zvscreens::setRootViewControllerUserInteraction(true);
        return;
    }
    // Without a net id no request is set here, while the parameters below are still taken from the
    // original request.
    if (auto sectionsRequest = getSectionURLRequest(request)) sections->setWebRequest(*sectionsRequest);
    sections->setDelegate(this);
    sections->setParameterForWebRequest(request);
    sections->isDelayLoadingEnabled = true;
    sectionViewController = sections;
    zvscreens::setSharedSectionsPage(sections);
    newPopover(sections);
    sections->view();
    sections->loadWebRequest();
}

// Returns true when the caller must stop and wait. The activity view and the disabled touches set
// here are undone in the first branch of sectionsControllerDidLoad.
bool ZVViewController::waitForSectionsPage(ZVSectionsPage& page, const platform::UrlRequest& request) {
    if (!page.isNeedToRedrawThroughJS()) return false;
    page.setTappedRequest(request);
    ZVUtilities::getAppDelegate().setActivityViewForView(view());
    view().setUserInteractionEnabled(false);
    return true;
}

// Handles two reports: the end of a pending redraw, after which a stored request is replayed, and
// a page ready to show, after which the blocks are lifted and the popover is presented.
void ZVViewController::sectionsControllerDidLoad(ZVViewController* sections) {
    ZVSectionsPage* page = zvscreens::sectionsPageOf(sections);
    if (page && page->isNeedToRedrawThroughJS()) {
        ZVUtilities::getAppDelegate().removeActivityView(view());
        view().setUserInteractionEnabled(true);
        // Must be cleared before the replay, or waitForSectionsPage would stop the repeated call
        // again.
        page->setIsNeedToRedrawThroughJS(false);
        const auto tapped = page->tappedRequest();
        if (tapped) displaySectionsPageWithRequest(*tapped);
        return;
    }
    endOpeningWatch();
    stillLoading = false;
    ZVUtilities::getAppDelegate().removeActivityView(view());
    zvscreens::setRootViewControllerUserInteraction(true);
    if (ZVAppSettingsManager::sharedInstance().getCustomPopoverInfo()) {
        if (popOverController) zvscreens::presentWindowPopover(*popOverController, mPoPOverRect, mArrowDirection);
        return;
    }
    auto nav = appNavigationController();
    if (!sectionsPopover || !nav) return;
    // The anchor is a 20 by 20 square at the configured position, measured in the navigation
    // controller's view, with the arrow pointing up to it.
    sectionsPopover->presentPopoverFromRect(platform::Rect(zvscreens::sectionAttribute("x"),
                                                           zvscreens::sectionAttribute("y"), 20, 20),
                                            &nav->view(), platform::PopoverArrowDirectionUp, true);
}
