/*
 * Sets up a light, slightly see-through bar, the one-point line the bar adds beneath itself, and a
 * clear strip for a shadow; each follows its owner's width and keeps its height.
 */
#include "pdfreader/UIXToolbarView.h"

using platform::Color;
using platform::Rect;

std::shared_ptr<platform::View> UIXMakeHairline(const Rect& frame) {
    auto hairline = std::make_shared<platform::View>(frame);
    hairline->setAutoresizesSubviews(false);
    hairline->setUserInteractionEnabled(false);
    hairline->setContentMode(platform::ContentMode::Redraw);
    hairline->setAutoresizingMask(platform::ViewAutoresizingFlexibleWidth);
    hairline->setBackgroundColor(Color::withWhite(0.64, 0.94));
    return hairline;
}

UIXToolbarView::UIXToolbarView(const Rect& frame) : View(frame) {
    // Must stay on: the hairline's flexible width takes effect only when its parent resizes its
    // subviews.
    setAutoresizesSubviews(true);
    setUserInteractionEnabled(true);
    setContentMode(platform::ContentMode::Redraw);
    setAutoresizingMask(platform::ViewAutoresizingFlexibleWidth);
    setBackgroundColor(Color::withWhite(0.94, 0.94));

    const Rect b = bounds();
    // On a bar 44 points high the line covers y 44 to 45.
    hairline_ = UIXMakeHairline(Rect(b.minX(), b.minY() + b.height(), b.width(), 1));
    addSubview(hairline_);
}

UIXToolbarShadow::UIXToolbarShadow(const Rect& frame) : View(frame) {
    setAutoresizesSubviews(false);
    setUserInteractionEnabled(false);
    setContentMode(platform::ContentMode::Redraw);
    setAutoresizingMask(platform::ViewAutoresizingFlexibleWidth);
    setBackgroundColor(Color::clearColor());
}
