#pragma once
// Small services that the template screens ask of the application shell and the content model:
// the top screens of the application's stack, the screen below another, touches of the top
// screen, the section-menu layout and the page settings a template registers; and what the
// template screens ask of the views that the screens folder brings (page views, their web pages,
// the toolbar pages, the section menu, the popovers).
//
// Main thread only.

#include "platform/UrlRequest.h"
#include "platform/Values.h"
#include "platform/ui/PageScript.h"
#include "platform/ui/ViewController.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace platform {
class WebView;
}

class ZVCategoryDownloadManager;
class ZVCustomPopover;
class ZVCustomWebPage;
class ZVNewsArticleView;
class ZVPopoverController;
class ZVViewController;

namespace zvscreens {

// The top screen of a modally shown navigation controller when one is shown, else the top of
// the application's navigation stack; nil without a stack.
std::shared_ptr<platform::ViewController> getTopViewController();
// The top screen of the application's navigation stack that is a template screen other than the
// in-app browser and the splash; nullptr when none.
std::shared_ptr<ZVViewController> topMostZVViewController();
// The screen just below `screen` in the application's navigation stack, or nil.
std::shared_ptr<platform::ViewController> getViewContollerBelowTheController(const platform::ViewController* screen);
// Enables or disables touches on the view of the navigation controller's top screen.
void setRootViewControllerUserInteraction(bool enabled);
// YES once the home page is in the window.
bool isAppLaunched();

// The integer value of one key of the section-menu layout (ZVUtilities::sectionAttributeDictionary).
int sectionAttribute(const std::string& key);

// The page settings a template registers: the JSON object between the first
// "oIP.registerSettings('" and the next "');" within 800 characters after the marker; nil when
// either marker is missing or the text does not parse as a dictionary.
std::optional<platform::Json> getRegisterSettingInfoFromContent(const std::string& content);

}  // namespace zvscreens

namespace zvscreens {

// Text to put between single quotes in a script: quotes, backslashes, line breaks and NUL escaped,
// "</" written "<\/" and the "<" of "<!--" and "<script" "\u003C", so no text can end the string
// or the page's script element.
std::string singleQuotedContent(const std::string& text);

}  // namespace zvscreens

// ---- The views of the screens folder ----------------------------------------------------------
// Defined with those views (src/screens/ZVScreenServices+Pages.cpp): the template screens reach
// them only through these calls.
namespace zvscreens {

// Cancels the JSON downloads of the network facade (an article-list fetch behind the loading box).
void cancelJsonDownload();
// Starts the category download of a screen (the whole category, incrementally); the screen hears
// categoryDataDownloadDidFinish on the main thread. Nil when none could start.
std::shared_ptr<ZVCategoryDownloadManager> startCategoryDownload(ZVViewController& screen, const std::string& categoryId,
                                                                 const std::optional<platform::UrlRequest>& categoryURL);

// A page view (one page of a paged screen): the web view of its template web page, its template
// name and type and its page index; nil, "", 0 and 0 without a page view.
platform::WebView* webViewOfPageView(const ZVNewsArticleView* page);
std::string templateNameOfPageView(const ZVNewsArticleView* page);
int templateTypeOfPageView(const ZVNewsArticleView* page);
int64_t indexOfPageView(const ZVNewsArticleView* page);

// The template web page whose web view is `webView`, or nil.
ZVCustomWebPage* webPageOf(const platform::WebView* webView);
// The template the web page shows ("" without a page).
std::string templateNameOfWebPage(const ZVCustomWebPage* page);
// The page has reported "http://appsurl/finished".
bool webPageReportedFinish(const ZVCustomWebPage& page);
// The page's finish callback is still owed to it, and marking it paid or owed.
bool webPageOwesFinishCallback(const ZVCustomWebPage& page);
void setWebPageOwesFinishCallback(ZVCustomWebPage& page, bool owes);
void destroyWebPageLoadTimer(ZVCustomWebPage& page);
void registerWebPageForToolbarEvents(ZVCustomWebPage& page);
// Runs a script in the web page and answers its text.
std::string runScriptInWebPage(ZVCustomWebPage& page, const platform::PageScript& script);

// Turns touches on for the toolbar pages of the content model.
void enableToolbarPages();
// Whether toolbar pages may still be added: fewer than two web pages on the navigation view.
bool toolbarPagesMayBeAdded();
// A toolbar page as a view, and its web view (nil without a page).
platform::View* viewOfWebPage(ZVCustomWebPage* page);
platform::WebView* webViewOfWebPage(ZVCustomWebPage* page);
// The bottom toolbar page follows the keyboard again (its notifications registered afresh).
void followKeyboard(ZVCustomWebPage& page);
// The context of a page view: a native page's own, else what "_getContext()" answers in its web
// page; nil without a page view or for a native page without context.
std::optional<std::string> contextOfPageView(ZVNewsArticleView* page);
// The screen's own popover: its view, its page URL, and marking it shown.
platform::View* viewOfScreenPopover(ZVCustomPopover& popover);
std::string urlOfScreenPopover(const ZVCustomPopover& popover);

// Whether the screen is the side section menu.
bool isSectionMenu(const platform::ViewController* screen);
// Opens and closes the section menu through the shell; nothing without one.
void openSectionMenuAnimated(bool animated);
void closeSectionMenuAnimated(bool animated);
// Whether the section menu is open.
bool isSectionMenuOpen();
// Gives the section menu's view the width and height (a menu whose view is not made yet keeps none).
void resizeSectionMenu(double width, double height);
// Hands a page context to the section menu's page ("_setContext").
void handContextToSectionMenu(const std::string& context);
// A sections link of menu style 1 or 2: the menu is rebuilt for its category, or its page is told
// it shows again. Nothing without a menu.
void updateSectionMenuForSectionsURL(const std::string& url);

// Drops the shared custom popover and leaves a fresh empty one (its page is out of date after a
// design or content refresh).
void resetSharedCustomPopover();
// Takes the window popover's backdrop and content off the window.
void dismissWindowPopover(ZVPopoverController& popover);
// Takes a screen's own popover off the screen (its view out of its superview when loaded);
// `markClosed` also marks it no longer shown.
void removeScreenPopover(ZVCustomPopover& popover, bool markClosed);

}  // namespace zvscreens

// ---- The shared sections page ------------------------------------------------------------------
// Defined with the sections screen (src/screens/ZVSectionsViewController.cpp).
class ZVSectionsPage;
namespace zvscreens {

// The sections page the content model keeps, or nil.
std::shared_ptr<ZVViewController> sharedSectionsPage();
// Hands a sections screen (made by the factory) to the content model as the shared one; nil
// forgets it. A screen of another kind is refused (logged).
void setSharedSectionsPage(const std::shared_ptr<ZVViewController>& page);
// The sections page's own questions, or nil for a screen that is no sections page.
ZVSectionsPage* sectionsPageOf(ZVViewController* screen);

}  // namespace zvscreens
