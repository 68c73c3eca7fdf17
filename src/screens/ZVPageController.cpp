/*
 * Fills its view with a row of dot buttons and keeps the selected one dark.
 * prepareControllerWithNoOfControls rebuilds the row from nothing, and setSelectedIndex moves the
 * dark dot afterwards. Each button's tag carries its page number, which clicked turns back into an
 * index for the delegate. mDotImageNames is rewritten along with the button images, and mAlive
 * tells a button's action whether the control still exists.
 */
#include "screens/ZVPageController.h"

#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/View.h"

ZVPageController::~ZVPageController() {
    delegate = nullptr;
    // Expires the weak pointers held by the dots' actions before the base class is torn down.
    mAlive.reset();
}

void ZVPageController::loadView() { setView(std::make_shared<platform::View>(platform::Rect{})); }

void ZVPageController::viewDidLoad() {
    platform::View& v = view();
    v.setCornerRadius(4.0);
    v.setBorderColor(platform::Color::clearColor());
    v.setBorderWidth(1.0);
}

void ZVPageController::prepareControllerWithNoOfControls(int32_t count, int32_t selectedIndex) {
    clearPageControllerButton();
    // The old dots are gone by now, while the view's frame and background stay as they were.
    if (count <= 1) return;
    platform::View& v = view();
    const platform::Size size = getSizeForControls(count);
    platform::Rect frame = v.frame();
    frame.size = size;
    v.setFrame(frame);
    v.setBackgroundColor(platform::Color::clearColor());
    addImageViewsOfNo(count);
    // Must follow the adding of the dots, which all start dark; an index outside the row leaves
    // every dot light.
    setSelectedIndex(selectedIndex);
}

void ZVPageController::addImageViewsOfNo(int32_t count) {
    const platform::Size size{kDotSize, kDotSize};
    for (int32_t k = 0; k < count; ++k) {
        auto dot = getImageViewOfSize(size);
        dot->setTag(kDotTagBase + k);
        dot->setFrame(getFrameOFSize(size, k));
        view().addSubview(dot);
        mDotImageNames.push_back(kDarkDotImage);
    }
}

std::shared_ptr<platform::Button> ZVPageController::getImageViewOfSize(platform::Size /*size*/) {
    auto button = std::make_shared<platform::Button>(platform::ButtonType::Custom);
    button->setImage(platform::Image::named(kDarkDotImage), platform::ControlStateNormal);
    button->setAutoresizingMask(platform::ViewAutoresizingNone);
    // The dots may outlive the control inside an owner's view: a tap then reaches no one.
    std::weak_ptr<bool> alive = mAlive;
    button->addAction(
        [this, alive](platform::Control& tapped) {
            if (alive.lock()) clicked(tapped);
        },
        platform::ControlEventTouchUpInside);
    return button;
}

platform::Rect ZVPageController::getFrameOFSize(platform::Size size, int32_t index) {
    // Dot 2 starts at 5·2 + 9·2 + 5 = 33. The general formula gives 5 for index 0 as well.
    const double x = index == 0 ? 5.0 : 5.0 * index + size.width * index + 5.0;
    return {static_cast<double>(static_cast<float>(x)), 0.0, size.width, size.height};
}

// Three dots give 14·3 + 5 = 47: the last one spans 33 to 42, which leaves 5 free on the right as
// on the left.
platform::Size ZVPageController::getSizeForControls(int32_t count) { return {14.0 * count + 5.0, kDotSize}; }

void ZVPageController::setSelectedIndex(int32_t index) {
    mDotImageNames.clear();
    int64_t position = 0;
    for (const auto& subview : view().subviews()) {
        if (auto* button = dynamic_cast<platform::Button*>(subview.get())) {
            const std::string& name = position == index ? kDarkDotImage : kLightDotImage;
            button->setImage(platform::Image::named(name), platform::ControlStateNormal);
            mDotImageNames.push_back(name);
        }
        // Counts every subview, button or not, so index equals the dot number as long as the view
        // holds only dots.
        ++position;
    }
}

void ZVPageController::clicked(platform::Control& button) {
    // A tag of 502 reports page 2.
    if (delegate) delegate->controllerDidSelectedAtIndex(*this, static_cast<int32_t>(button.tag()) - kDotTagBase);
}

void ZVPageController::clearPageControllerButton() {
    // dotButtons returns a list of its own, so removing buttons does not disturb the subviews
    // being walked.
    for (const auto& button : dotButtons()) button->removeFromSuperview();
    mDotImageNames.clear();
}

void ZVPageController::hidePageView(bool hide) { view().setHidden(hide); }

void ZVPageController::setBackgroundColorOfPage(std::optional<platform::Color> color) {
    view().setBackgroundColor(std::move(color));
}

std::vector<std::shared_ptr<platform::Button>> ZVPageController::dotButtons() const {
    std::vector<std::shared_ptr<platform::Button>> buttons;
    // Keeps a clear before first use from loading the view just to find it empty.
    if (!isViewLoaded()) return buttons;
    for (const auto& subview : const_cast<ZVPageController*>(this)->view().subviews()) {
        if (auto button = std::dynamic_pointer_cast<platform::Button>(subview)) buttons.push_back(button);
    }
    return buttons;
}
