/*
 * Builds and runs the two toolbars of the in-app browser. The constructor copies the colour
 * entries from the customization file, and each bar is built from them on first request and then
 * kept. Taps travel from a button through a small forwarding method to the browser delegate. After
 * a page load the delegate is asked again which directions are possible, and the controls to
 * update are found by their tags.
 */
#include "core/DefaultInAppBrowserCustomizationController.h"

#include "core/DefaultStatusBarCustomizationController.h"
#include "core/UIColor+Additions.h"
#include "core/ZVUtilities.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

#include <sstream>
#include <vector>

using platform::Json;

namespace {

// The tags are how onViewDidFinishLoad() and didOrientationChanged() find these views again, as no
// pointers to them are kept; a tag changed on one side only would leave the control without
// updates.
constexpr int kTitleLabelTag = 1052;
constexpr int kBackButtonTag = 2001;
constexpr int kForwardButtonTag = 2002;
constexpr double kBarHeight = 45;

platform::Color defaultBarColor() { return platform::Color::rgba(66 / 255.0, 65 / 255.0, 67 / 255.0, 1); }

platform::Color textColorForStyle(const Json& colorDict) {
    return DefaultInAppBrowserCustomizationController::isLightStyle(colorDict) ? platform::Color::whiteColor()
                                                                               : platform::Color::blackColor();
}

std::optional<std::string> rgbaOf(const Json& colorDict) { return platform::stringForKey(colorDict, "RGBA"); }

// The top bar: the "RGBA" colour, the default without an entry, no colour when it does not read.
std::optional<platform::Color> topBarColor(const Json& colorDict) {
    const auto rgba = rgbaOf(colorDict);
    if (!rgba) return defaultBarColor();
    return colorFromRGBA(*rgba);
}

// The bottom bar splits "RGBA" at the commas itself; parts that are missing or not numbers count
// as 0 (alpha 0 makes such a bar clear rather than a wrong opaque colour).
platform::Color bottomBarColor(const Json& colorDict) {
    const auto rgba = rgbaOf(colorDict);
    if (!rgba) return defaultBarColor();
    // For example, "255,x,0,1" becomes 255, 0, 0, 1, an opaque red, while "66,65,67" is filled up
    // to 66, 65, 67, 0 and is fully transparent.
    std::vector<double> parts;
    std::stringstream stream(*rgba);
    std::string part;
    while (std::getline(stream, part, ',')) {
        try {
            // std::stod accepts a number followed by other text, so "12abc" counts as 12; it
            // throws when no number can be read or the number is out of range.
            parts.push_back(std::stod(part));
        } catch (...) {
            parts.push_back(0);
        }
    }
    // Brings the list to exactly four parts, so the indexing below is valid: missing parts become
    // 0 and parts after the fourth are dropped.
    parts.resize(4, 0);
    return platform::Color::rgba(parts[0] / 255.0, parts[1] / 255.0, parts[2] / 255.0, parts[3]);
}

}  // namespace

DefaultInAppBrowserCustomizationController::DefaultInAppBrowserCustomizationController() {
    // The file is read once per customizer. The entries are copied into members because the list
    // goes away at the end of the constructor.
    const auto list = DefaultStatusBarCustomizationController::customizationPlist();
    const Json* browser = list ? platform::dictionaryForKey(*list, "InAppBrowser") : nullptr;
    if (!browser) return;
    if (const Json* top = platform::dictionaryForKey(*browser, "TopToolbarColor")) topToolbarColorDict = *top;
    if (const Json* bottom = platform::dictionaryForKey(*browser, "BottomToolbarColor")) bottomToolbarColorDict = *bottom;
}

bool DefaultInAppBrowserCustomizationController::isLightStyle(const Json& colorDict) {
    // An entry that is not an object also counts as light, and this test keeps the lookup below
    // from running on a missing key. With the key present, 1 is light and 0 or 2 is dark.
    if (!colorDict.is_object() || !colorDict.contains("Style")) return true;
    return platform::intValue(colorDict["Style"]) == 1;
}

std::string DefaultInAppBrowserCustomizationController::imageNameForStyle(const std::string& name,
                                                                          const Json& colorDict) {
    return isLightStyle(colorDict) ? name : "black_" + name;
}

// Shared by both bars: it picks the image for the entry's style, wires the tap to a member
// function and adds the button to the bar. The caller gets the button back to set its tag, font or
// insets. The action fires on touch down, not on release.
std::shared_ptr<platform::Button> DefaultInAppBrowserCustomizationController::addButton(
    platform::View& bar, const platform::Rect& frame, const std::string& image, const Json& colorDict,
    void (DefaultInAppBrowserCustomizationController::*action)()) {
    auto button = std::make_shared<platform::Button>(frame, platform::ButtonType::Custom);
    button->setImage(platform::Image::named(imageNameForStyle(image, colorDict)));
    // The bars live as long as the browser that holds this customizer.
    button->addAction([this, action](platform::Control&) { (this->*action)(); }, platform::ControlEventTouchDown);
    bar.addSubview(button);
    return button;
}

std::shared_ptr<platform::View> DefaultInAppBrowserCustomizationController::getCustomTopToolbar() {
    // Later calls return the same view, so a change to the colour entry after the first call does
    // not recolour it.
    if (topToolbarViewBrowser) return topToolbarViewBrowser;
    const double width = ZVUtilities::screenSize().width;
    auto bar = std::make_shared<platform::View>(platform::Rect(0, 0, width, kBarHeight));
    bar->setBackgroundColor(topBarColor(topToolbarColorDict));
    auto back = addButton(*bar, platform::Rect(0, 0, 60, kBarHeight), "backArrow_.png", topToolbarColorDict,
                          &DefaultInAppBrowserCustomizationController::back);
    back->setTag(kCloseButtonTag);
    // Taken as top, left, bottom, right, the insets leave the arrow 60 - 5 - 35 = 20 by 45 - 10 -
    // 15 = 20 points, while the whole 60 by 45 button stays touchable.
    back->setImageEdgeInsets({10, 5, 15, 35});
    back->setTitleColor(textColorForStyle(topToolbarColorDict));
    back->titleLabel().setFont(platform::Font::boldSystemFont(16));
    // Leaving 60 points free on both sides keeps the title centred in the bar and clear of the
    // back button: a width of 320 gives a label 200 wide.
    auto title = std::make_shared<platform::Label>(platform::Rect(60, 2, width - 120, kBarHeight));
    title->setTag(kTitleLabelTag);
    title->setTextAlignment(platform::TextAlignment::Center);
    title->setTextColor(textColorForStyle(topToolbarColorDict));
    title->setFont(platform::Font::boldSystemFont(14));
    title->setBackgroundColor(platform::Color::clearColor());
    bar->addSubview(title);
    topToolbarViewBrowser = bar;
    return bar;
}

std::shared_ptr<platform::View> DefaultInAppBrowserCustomizationController::getCustomBottomToolbar() {
    if (bottomToolbarViewBrowser) return bottomToolbarViewBrowser;
    const platform::Size screen = ZVUtilities::screenSize();
    // On a screen 480 high the bar starts at 415 and ends at 460.
    auto bar = std::make_shared<platform::View>(platform::Rect(0, screen.height - 65, screen.width, kBarHeight));
    bar->setBackgroundColor(bottomBarColor(bottomToolbarColorDict));
    auto line = std::make_shared<platform::View>(platform::Rect(0, 0, screen.width, 2));
    line->setBackgroundColor(platform::Color::lightGrayColor());
    line->setAutoresizingMask(platform::ViewAutoresizingFlexibleWidth);
    bar->addSubview(line);
    auto back = addButton(*bar, platform::Rect(10, 12, 25, 25), "arrowLeft_.png", bottomToolbarColorDict,
                          &DefaultInAppBrowserCustomizationController::goBack);
    back->setTag(kBackButtonTag);
    back->titleLabel().setFont(platform::Font::systemFont(22));
    auto forward = addButton(*bar, platform::Rect(50, 12, 25, 25), "arrowRight_.png", bottomToolbarColorDict,
                             &DefaultInAppBrowserCustomizationController::goForward);
    forward->setTag(kForwardButtonTag);
    forward->titleLabel().setFont(platform::Font::systemFont(22));
    auto reload = addButton(*bar, platform::Rect(screen.width - 40, 10, 30, 30), "refresh_custom_.png",
                            bottomToolbarColorDict, &DefaultInAppBrowserCustomizationController::refresh);
    // The flexible left margin keeps the button at the right edge when the bar changes width.
    reload->setAutoresizingMask(platform::ViewAutoresizingFlexibleLeftMargin);
    // Without a delegate both arrows start disabled, so the delegate should be set before the bar
    // is first requested; otherwise they wait for the next finished load.
    const bool canGoBack = inAppBrowserDelegate && inAppBrowserDelegate->isNavigationPossible("back");
    const bool canGoForward = inAppBrowserDelegate && inAppBrowserDelegate->isNavigationPossible("next");
    back->setEnabled(canGoBack);
    forward->setEnabled(canGoForward);
    bottomToolbarViewBrowser = bar;
    return bar;
}

// A load can change which directions are possible, so both arrows are set again from the
// delegate's answer. Before the bottom bar exists there is nothing to update, and
// getCustomBottomToolbar() asks for itself.
void DefaultInAppBrowserCustomizationController::onViewDidFinishLoad(const platform::UrlRequest&) {
    if (!bottomToolbarViewBrowser) return;
    auto enable = [this](int tag, const char* direction) {
        auto* control = dynamic_cast<platform::Control*>(bottomToolbarViewBrowser->viewWithTag(tag));
        if (control) control->setEnabled(inAppBrowserDelegate && inAppBrowserDelegate->isNavigationPossible(direction));
    };
    enable(kForwardButtonTag, "next");
    enable(kBackButtonTag, "back");
}

// Takes the new size from the caller and touches only bars that were already built. For 480 by 320
// the bottom bar moves to y = 275 and the title becomes 360 wide.
void DefaultInAppBrowserCustomizationController::didOrientationChanged(const platform::Size& size) {
    if (bottomToolbarViewBrowser)
        bottomToolbarViewBrowser->setFrame(platform::Rect(0, size.height - kBarHeight, size.width, kBarHeight));
    if (topToolbarViewBrowser) {
        topToolbarViewBrowser->setFrame(platform::Rect(0, 0, size.width, kBarHeight));
        if (auto* title = topToolbarViewBrowser->viewWithTag(kTitleLabelTag))
            title->setFrame(platform::Rect(60, 0, size.width - 120, kBarHeight));
    }
}

// Target of the top bar's arrow, whereas the bottom bar's arrow calls goBack(). The delegate is a
// plain pointer that is not owned here: it must be valid or null whenever a button is tapped, and
// with null the tap does nothing.
void DefaultInAppBrowserCustomizationController::back() {
    if (inAppBrowserDelegate) inAppBrowserDelegate->back();
}
void DefaultInAppBrowserCustomizationController::goBack() {
    if (inAppBrowserDelegate) inAppBrowserDelegate->goBack();
}
void DefaultInAppBrowserCustomizationController::goForward() {
    if (inAppBrowserDelegate) inAppBrowserDelegate->goForward();
}
void DefaultInAppBrowserCustomizationController::refresh() {
    if (inAppBrowserDelegate) inAppBrowserDelegate->refresh();
}
void DefaultInAppBrowserCustomizationController::launchInSafariWithWebRequest() {
    if (inAppBrowserDelegate) inAppBrowserDelegate->launchInSafariWithWebRequest();
}
