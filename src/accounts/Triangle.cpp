/*
 * Sets up a see-through view with a white fill and supplies its outline, computed from the current
 * frame at each call.
 */
#include "accounts/Triangle.h"

Triangle::Triangle(const platform::Rect& frame) : platform::ShapeView(frame) {
    setBackgroundColor(platform::Color::rgba(1, 1, 1, 0));
    setOpaque(false);
    setFillColor(platform::Color::whiteColor());
}

void Triangle::setPopUpPointX(double x) {
    popUpPointX_ = x;
    changed("popUpPointX");
}

std::vector<platform::Point> Triangle::drawRect() const {
    // A 20 by 10 frame with popUpPointX 0 gives (0, 0), (10, 10), (20, 0), (0, 0).
    const platform::Size size = frame().size;
    return {{0, 0}, {size.width / 2, size.height}, {size.width, 0}, {popUpPointX_, 0}};
}
