// The services of templates/ZVScreenServices.h that act on the views of this folder: the page
// views and their web pages, the content model's toolbar pages, the side section menu and the
// popovers. They live here, with those views, so that the template screens never name them.

#include "templates/ZVScreenServices.h"
#include "templates/ZVScreenServices+Popovers.h"

#include "screens/ZVScreensShellSeam.h"
#include "appshell/Zelvo_IPadAppDelegate.h"
#include "core/ZVDataSourceManager.h"
#include "core/ZVUtilities.h"
#include "platform/Log.h"
#include "screens/ZVCustomPopover.h"
#include "screens/ZVCustomPopover+Shared.h"
#include "screens/ZVCustomWebPage.h"
#include "screens/ZVNewsArticleView.h"
#include "screens/ZVPopoverController.h"
#include "screens/ZVSectionViewController.h"
#include "templates/ZVBridgeAnswer.h"

namespace zvscreens {

// ---- page views and web pages -------------------------------------------------------------------

platform::WebView* webViewOfPageView(const ZVNewsArticleView* page) { return page ? page->pageWebView() : nullptr; }

// A null page gives an empty name, so callers may pass on a failed lookup without checking it
// first.
std::string templateNameOfPageView(const ZVNewsArticleView* page) { return page ? page->templateName() : std::string(); }

int templateTypeOfPageView(const ZVNewsArticleView* page) { return page ? page->templateType() : 0; }

// No page answers 0, the same as a page at index 0; a caller that must tell the two apart checks
// the pointer first.
int64_t indexOfPageView(const ZVNewsArticleView* page) { return page ? static_cast<int64_t>(page->index) : 0; }

// Finds the page object that owns a web view. Null comes back for a null web view, so the result
// needs a check before it is passed to the calls below that take a reference.
ZVCustomWebPage* webPageOf(const platform::WebView* webView) {
    return webView ? ZVCustomWebPage::pageOf(webView) : nullptr;
}

std::string templateNameOfWebPage(const ZVCustomWebPage* page) { return page ? page->templateName : std::string(); }

// The search screen sets this flag in shouldStartLoad when its page sends the "finished" command.
bool webPageReportedFinish(const ZVCustomWebPage& page) { return page.isAppsURLFinishCalled; }

bool webPageOwesFinishCallback(const ZVCustomWebPage& page) { return page.needToExecuteCallBack; }

// Counterpart of webPageOwesFinishCallback: whoever runs the owed callback clears the debt here,
// otherwise the page goes on reporting it.
void setWebPageOwesFinishCallback(ZVCustomWebPage& page, bool owes) { page.needToExecuteCallBack = owes; }

void destroyWebPageLoadTimer(ZVCustomWebPage& page) { page.destroyPageLoadTimer(); }

void registerWebPageForToolbarEvents(ZVCustomWebPage& page) { page.registerToolBarsForEvents(); }

std::string runScriptInWebPage(ZVCustomWebPage& page, const platform::PageScript& script) {
    return page.stringByEvaluatingJavaScript(script);
}

// ---- toolbar pages ------------------------------------------------------------------------------

namespace {

// Top bar first, then bottom bar. Either entry may be null, so each user of the list checks before
// calling.
std::vector<std::shared_ptr<ZVCustomWebPage>> toolbarPages() {
    auto& manager = ZVDataSourceManager::sharedInstance();
    return {manager.getToolBarPage(), manager.getBottomToolBarPage()};
}

}  // namespace

void enableToolbarPages() {
    for (const auto& page : toolbarPages())
        if (page) page->setUserInteractionEnabled(true);
}

// The answer belongs to the page class, not to one page, so it holds for both bars at once.
bool toolbarPagesMayBeAdded() { return ZVCustomWebPage::addToolBar(); }

// The page is itself a view. The conversion is made here because it needs the full class
// definition, which the template screens do not include; null stays null.
platform::View* viewOfWebPage(ZVCustomWebPage* page) { return page; }

platform::WebView* webViewOfWebPage(ZVCustomWebPage* page) { return page ? page->webView() : nullptr; }

// Both registrations are dropped before they are made again, so calling this repeatedly leaves the
// page registered once and not several times for the same keyboard event.
void followKeyboard(ZVCustomWebPage& page) {
    page.unRegisterKeyboardShowNotifiction();
    page.unRegisterKeyBoardHideNotifiction();
    page.registerKeyboardShowNotifiction();
    page.registerKeyBoardHideNotifiction();
}

// A page with a native view is asked for its context directly; otherwise a script asks its web
// page. The native check comes first, so the web view of such a page is not consulted even when
// the native context is null. No value means there was nothing to ask or nothing to tell.
std::optional<std::string> contextOfPageView(ZVNewsArticleView* page) {
    if (!page) return std::nullopt;
    if (page->nativeUIView()) {
        const platform::Json context = page->getContextForNativeView();
        if (context.is_null()) return std::nullopt;
        // A JSON string is handed out bare, other values as JSON text: the string "abc" gives abc
        // without quotes, while an object with id 5 gives {"id":5}.
        return context.is_string() ? context.get<std::string>() : platform::toJsonText(context);
    }
    platform::WebView* web = page->pageWebView();
    if (!web) return std::nullopt;
    return ZVBridgeAnswer::run(*web, ZVBridgeAnswer::getContextScript());
}

platform::View* viewOfScreenPopover(ZVCustomPopover& popover) { return &popover.view(); }

std::string urlOfScreenPopover(const ZVCustomPopover& popover) { return popover.popOverURL; }

// The popover is looked up by its URL instead of being constructed here, so its state is set anew
// on each opening. The view is given its frame but is not added to a parent; that is left to the
// caller. removeScreenPopover undoes the presentation.
std::shared_ptr<ZVCustomPopover> openScreenPopover(const std::string& url, bool autoclose, const platform::Rect& frame,
                                                   ZVViewController& opener) {
    auto popover = SharedCustomPopoverForUrlString(url);
    popover->popOverURL = url;
    popover->autoclose = autoclose;
    popover->view().setFrame(frame);
    popover->setDelegate(&opener);
    popover->isPopOverPresented = true;
    return popover;
}

// ---- section menu -------------------------------------------------------------------------------

bool isSectionMenu(const platform::ViewController* screen) {
    // The cast of a null screen is null, so no screen counts as no section menu.
    return dynamic_cast<const ZVSectionViewController*>(screen) != nullptr;
}

void openSectionMenuAnimated(bool animated) { ZVScreensShellSeam::openSectionMenuAnimated(animated); }

void closeSectionMenuAnimated(bool animated) { ZVScreensShellSeam::closeSectionMenuAnimated(animated); }

// The context is sent at once or not at all: without a menu or before its web view exists it is
// dropped, not kept for later.
void handContextToSectionMenu(const std::string& context) {
    auto menu = ZVScreensShellSeam::sectionViewController();
    if (menu && menu->webView) ZVBridgeAnswer::send(*menu->webView, ZVBridgeAnswer::setContextScript(context));
}

void updateSectionMenuForSectionsURL(const std::string& url) {
    if (auto menu = ZVScreensShellSeam::sectionViewController()) menu->updateSectionMenuforSectionsURL(url);
}

bool isSectionMenuOpen() {
    auto menu = ZVScreensShellSeam::sectionViewController();
    return menu && menu->isOpen();
}

void resizeSectionMenu(double width, double height) {
    auto menu = ZVScreensShellSeam::sectionViewController();
    // The loaded check comes before view() is touched, so a menu that has not been shown is not
    // made to load its view just for a new size.
    if (!menu || !menu->isViewLoaded()) return;
    platform::Rect frame = menu->view().frame();
    // The origin stays as it was: a frame at (10, 20) of 300 by 600 resized to 320 by 480 is still
    // at (10, 20).
    frame.size = {width, height};
    menu->view().setFrame(frame);
}

// ---- popovers -----------------------------------------------------------------------------------

void dismissWindowPopover(ZVPopoverController& popover) { popover.dismissPopoverView(); }

// Prepares a popover in the application window without showing it; presentWindowPopover does that.
// The arrow direction is needed already here because the artwork depends on it.
std::shared_ptr<ZVPopoverController> makeWindowPopover(std::shared_ptr<ZVViewController> content, platform::Size size,
                                                       int arrowDirection) {
    auto popover = ZVPopoverController::initWithPopoverContentViewController(std::move(content));
    popover->setPopoverWindow(ZVUtilities::getAppDelegate().window());
    auto frame = platform::Image::named("Settings_Bg.png");
    auto arrow = platform::Image::named("SettingsArrow.png");
    // The images are used as stored for other directions and turned for a downward arrow. Each is
    // checked alone, so a missing picture stays null and does not stop the other from being
    // turned.
    if (arrowDirection == ZVPopoverController::ArrowDown) {
        if (frame) frame = ZVUtilities::rotateImage(*frame, 1);
        if (arrow) arrow = ZVUtilities::rotateImage(*arrow, 1);
    }
    popover->setBackgroundImage(frame);
    popover->setArrowImage(arrow);
    popover->setContentViewControllerSize(size);
    popover->topBorderOffset = popover->bottomBorderOffset = 0;
    popover->leftBorderOffset = popover->rightBorderOffset = 0;
    return popover;
}

// Pass the direction that was given to makeWindowPopover; another one would show the arrow with
// artwork turned for the wrong side. The popover appears without animation.
void presentWindowPopover(ZVPopoverController& popover, const platform::Rect& anchor, int arrowDirection) {
    popover.presentPopoverFromRect(anchor, false, arrowDirection);
}

// With markClosed false the view goes away but isPopOverPresented keeps the value set by
// openScreenPopover, so the popover still counts as presented. A view that was never loaded is not
// loaded just to be removed.
void removeScreenPopover(ZVCustomPopover& popover, bool markClosed) {
    if (popover.isViewLoaded()) popover.view().removeFromSuperview();
    if (markClosed) popover.isPopOverPresented = false;
}

}  // namespace zvscreens
