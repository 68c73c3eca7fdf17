/*
 * Sets up a fixed-size badge from two layers: the view's own painted background and a spinner held
 * as a subview. The constructor gives the view its transparency, border and rounded corners and
 * starts the spinner at once, while drawImage paints the black square alone through ZLPaintImage.
 */
#include "screens/richtext/CustomLodingView.h"

#include "platform/LazyDrawing.h"

#include <cmath>

#include "screens/richtext/ZLDrawingSurface.h"

CustomLodingView::CustomLodingView(const platform::Rect& frame)
    : platform::DrawnView(platform::Rect(frame.origin.x, frame.origin.y, kSide, kSide)) {
    setAlpha(0.6);
    setOpaque(false);
    setAutoresizingMask(platform::ViewAutoresizingFlexibleLeftMargin | platform::ViewAutoresizingFlexibleRightMargin |
                        platform::ViewAutoresizingFlexibleTopMargin | platform::ViewAutoresizingFlexibleBottomMargin);
    setCornerRadius(kCornerRadius);
    setBorderWidth(1);
    setBorderColor(platform::Color::grayColor());

    activityIndicator_ = std::make_shared<platform::ActivityIndicatorView>(platform::ActivityIndicatorViewStyle::White);
    // Centres the 20-point wheel in the 32-point side: (32 - 20) / 2 = 6.
    activityIndicator_->setFrame(platform::Rect(6, 6, 20, 20));
    addSubview(activityIndicator_);
    activityIndicator_->startAnimating();
}

std::optional<platform::Image> CustomLodingView::drawImage(platform::Size size, double scale) {
    return ZLPaintImage(size, scale, [&](cairo_t* cr) {
        // A rectangle an eighth of the size with corners of radius 1, drawn eight times larger.
        constexpr double kFactor = 8;
        // At 32 by 32 points w and h are 4, and the radius of 1 becomes 8 once scaled, which
        // equals kCornerRadius, so the fill follows the border's curve.
        const double w = size.width / kFactor, h = size.height / kFactor, r = 1;
        cairo_scale(cr, kFactor, kFactor);
        cairo_new_sub_path(cr);
        // Each arc covers one corner, from the top right clockwise; cairo joins the end of one arc
        // to the start of the next with a straight side.
        cairo_arc(cr, w - r, r, r, -M_PI / 2, 0);
        cairo_arc(cr, w - r, h - r, r, 0, M_PI / 2);
        cairo_arc(cr, r, h - r, r, M_PI / 2, M_PI);
        cairo_arc(cr, r, r, r, M_PI, 3 * M_PI / 2);
        cairo_close_path(cr);
        ZLSetSourceColor(cr, platform::Color::blackColor());
        cairo_fill(cr);
    });
}
