#pragma once
// The dot page control of the paged screens: a row of small round buttons, one per page, the
// selected page dark and the others light. Tapping a dot tells the delegate which page was chosen.
//
// Geometry (points): dot k is 9 by 9 at x = 14·k + 5, y = 0, with the tag 500 + k; for n dots the
// view is 14·n + 5 wide and 9 high and keeps its origin. One dot or none shows nothing.
//
// Main thread only.

#include "platform/ui/Geometry.h"
#include "platform/ui/ViewController.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {
class Button;
class Control;
}

class ZVPageController;

class ZVPageControllerDelegate {
public:
    virtual ~ZVPageControllerDelegate() = default;
    // A dot was tapped; `index` counts from 0.
    virtual void controllerDidSelectedAtIndex(ZVPageController& controller, int32_t index) = 0;
};

class ZVPageController : public platform::ViewController {
public:
    ZVPageController() = default;
    ~ZVPageController() override;
    std::string className() const override { return "ZVPageController"; }

    // Held weakly: the owner clears it before it goes away.
    ZVPageControllerDelegate* delegate = nullptr;
    // Plain properties for the owner; the control itself does not read or update them.
    int32_t noOfIndex = 0;
    int32_t selectedPageIndex = 0;

    static constexpr double kDotSize = 9.0;
    static constexpr int32_t kDotTagBase = 500;
    static inline const std::string kDarkDotImage = "Dark_Circle.png";
    static inline const std::string kLightDotImage = "Light_Circle.png";

    void loadView() override;
    void viewDidLoad() override;

    // Removes all dots; with more than one dot sizes the view, clears its background, adds the
    // dots and selects `selectedIndex`.
    void prepareControllerWithNoOfControls(int32_t count, int32_t selectedIndex);
    void addImageViewsOfNo(int32_t count);
    // A dot button (the size is not used: dots are framed by getFrameOFSize).
    std::shared_ptr<platform::Button> getImageViewOfSize(platform::Size size);
    static platform::Rect getFrameOFSize(platform::Size size, int32_t index);
    static platform::Size getSizeForControls(int32_t count);
    // The button at that position among the view's subviews is dark, every other light.
    void setSelectedIndex(int32_t index);
    // A dot was tapped: tells the delegate the dot's tag minus 500.
    void clicked(platform::Control& button);
    void clearPageControllerButton();
    void hidePageView(bool hide);
    void setBackgroundColorOfPage(std::optional<platform::Color> color);

    // The image name each dot shows now, in subview order (the look, for tests and the GUI,
    // also where the bundle has no such image file).
    std::vector<std::string> dotImageNames() const { return mDotImageNames; }

private:
    std::vector<std::shared_ptr<platform::Button>> dotButtons() const;

    std::vector<std::string> mDotImageNames;
    std::shared_ptr<bool> mAlive = std::make_shared<bool>(true);
};
