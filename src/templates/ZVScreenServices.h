#pragma once
// Small services that the template screens ask of the application shell and the content model:
// the top screens of the application's stack, the screen below another, touches of the top
// screen, the section-menu layout, the page settings a template registers, and the class tests
// ("is kind of class") that navigation makes on screens.
//
// Main thread only.

#include "platform/Values.h"
#include "platform/ui/ViewController.h"

#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class ZVViewController;

namespace zvscreens {

// Whether the screen's class name is one of `names`. Used for screen kinds that have no
// subclasses of their own (search, favourites, article, sections, splash), where the platform's
// "is kind of class" and an equal class name agree.
bool isScreenOfClass(const platform::ViewController* screen, std::initializer_list<std::string_view> names);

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
// Closes the section menu (marks it closed); nothing without one.
void closeSectionMenuAnimated(bool animated);
// Whether the section menu is open.
bool isSectionMenuOpen();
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

// Hides or shows the top and bottom toolbar pages of the content model (hidden = flag, alpha 0
// when hiding and 1 when showing); nothing for pages that do not exist.
void hideToolbar(bool hide);
// NO only when the template's settings say "displayAd" "false".
bool shouldShowAdForTemplate(const std::optional<std::string>& templateName, int type);

}  // namespace zvscreens

namespace zvscreens {

// Text to put between single quotes in a script: quotes, backslashes and line breaks escaped and
// "</" written "<\/", so no text can end the string or the page's script element.
std::string singleQuotedContent(const std::string& text);

}  // namespace zvscreens
