/*
 * Carries out the arithmetic behind rectangles, colours and affine matrices, and their text forms.
 * Rectangle operations work on the standardized form, so a negative width or height covers the
 * same area as its positive twin, and most of them answer a new value in that form. Matrices
 * follow the row-vector convention, which fixes the signs in the rotation, the order of factors in
 * concat and the terms of the inverse.
 */
#include "platform/ui/Geometry.h"

#include <algorithm>
#include <cstdio>

namespace platform {

namespace {

std::string number(double v) {
    // Whole numbers print without a fraction, as the platform's descriptions do.
    char buf[64];
    // Below 1e15 a double still holds every whole number exactly. Other values go through %g,
    // which keeps six significant digits: 1234.5678 prints as 1234.57.
    if (v == std::floor(v) && std::fabs(v) < 1e15) {
        std::snprintf(buf, sizeof buf, "%.0f", v);
    } else {
        std::snprintf(buf, sizeof buf, "%g", v);
    }
    return buf;
}

}  // namespace

Rect Rect::standardized() const {
    Rect r = *this;
    // The origin moves to the opposite edge as the sign flips, so the area stays put: x 10 with
    // width -4 becomes x 6 with width 4.
    if (r.size.width < 0) {
        r.origin.x += r.size.width;
        r.size.width = -r.size.width;
    }
    if (r.size.height < 0) {
        r.origin.y += r.size.height;
        r.size.height = -r.size.height;
    }
    return r;
}

bool Rect::contains(Point p) const {
    const Rect r = standardized();
    if (r.isEmpty()) return false;
    return p.x >= r.origin.x && p.x < r.origin.x + r.size.width && p.y >= r.origin.y &&
           p.y < r.origin.y + r.size.height;
}

bool Rect::contains(const Rect& other) const {
    const Rect a = standardized();
    const Rect b = other.standardized();
    // All four edges are inclusive here, unlike the point test, so a rectangle contains itself.
    return b.minX() >= a.minX() && b.maxX() <= a.maxX() && b.minY() >= a.minY() && b.maxY() <= a.maxY();
}

bool Rect::intersects(const Rect& other) const {
    const Rect i = intersection(other);
    return !i.isEmpty();
}

Rect Rect::intersection(const Rect& other) const {
    const Rect a = standardized();
    const Rect b = other.standardized();
    const double x1 = std::max(a.minX(), b.minX());
    const double y1 = std::max(a.minY(), b.minY());
    const double x2 = std::min(a.maxX(), b.maxX());
    const double y2 = std::min(a.maxY(), b.maxY());
    // Rectangles that only share an edge do not meet: x 0 to 10 against x 10 to 15 gives x1 = x2 =
    // 10. intersects relies on the empty result.
    if (x2 <= x1 || y2 <= y1) return {};
    return {x1, y1, x2 - x1, y2 - y1};
}

Rect Rect::unionWith(const Rect& other) const {
    // An empty operand must not stretch the result to its origin: the zero rectangle joined with
    // {5, 5, 2, 2} stays {5, 5, 2, 2}, not {0, 0, 7, 7}.
    if (isEmpty()) return other.standardized();
    if (other.isEmpty()) return standardized();
    const double x1 = std::min(minX(), other.minX());
    const double y1 = std::min(minY(), other.minY());
    const double x2 = std::max(maxX(), other.maxX());
    const double y2 = std::max(maxY(), other.maxY());
    return {x1, y1, x2 - x1, y2 - y1};
}

Rect Rect::insetBy(double dx, double dy) const {
    const Rect r = standardized();
    Rect out{r.origin.x + dx, r.origin.y + dy, r.size.width - 2 * dx, r.size.height - 2 * dy};
    // Only a negative remainder collapses to the zero rectangle. Insetting a 10 by 10 square by 5
    // leaves an empty one that keeps its position; negative insets enlarge.
    if (out.size.width < 0 || out.size.height < 0) return {};
    return out;
}

Rect Rect::insetBy(const EdgeInsets& in) const {
    const Rect r = standardized();
    Rect out{r.origin.x + in.left, r.origin.y + in.top, r.size.width - in.left - in.right,
             r.size.height - in.top - in.bottom};
    if (out.size.width < 0 || out.size.height < 0) return {};
    return out;
}

Rect Rect::integral() const {
    const Rect r = standardized();
    const double x1 = std::floor(r.minX());
    const double y1 = std::floor(r.minY());
    // The size is measured between the rounded edges. For x 0.5 and width 1 the edges become 0 and
    // 2, so the width is 2; rounding the width alone would cut off the part beyond 1.
    return {x1, y1, std::ceil(r.maxX()) - x1, std::ceil(r.maxY()) - y1};
}

std::string toString(const Point& p) { return "{" + number(p.x) + ", " + number(p.y) + "}"; }
std::string toString(const Size& s) { return "{" + number(s.width) + ", " + number(s.height) + "}"; }
std::string toString(const Rect& r) { return "{" + toString(r.origin) + ", " + toString(r.size) + "}"; }

Rect rectFromString(const std::string& text) {
    double x = 0, y = 0, w = 0, h = 0;
    // Fewer than four numbers read gives the zero rectangle, not a half-filled one.
    if (std::sscanf(text.c_str(), "{{%lf, %lf}, {%lf, %lf}}", &x, &y, &w, &h) != 4) return {};
    return Rect(x, y, w, h);
}

std::string Color::hexString() const {
    // Clamping first keeps each component to two hex digits; 0.5 becomes 127.5, rounds to 128 and
    // prints as 80.
    auto byte = [](double v) { return static_cast<int>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
    char buf[16];
    if (alpha >= 1.0) {
        std::snprintf(buf, sizeof buf, "#%02X%02X%02X", byte(red), byte(green), byte(blue));
    } else {
        std::snprintf(buf, sizeof buf, "#%02X%02X%02X%02X", byte(red), byte(green), byte(blue), byte(alpha));
    }
    return buf;
}

AffineTransform AffineTransform::makeRotation(double radians) {
    const double c = std::cos(radians);
    const double s = std::sin(radians);
    // A quarter turn takes (1, 0) to (0, 1), which is clockwise on screen because y grows
    // downwards.
    return {c, s, -s, c, 0, 0};
}

AffineTransform AffineTransform::concat(const AffineTransform& o) const {
    // This matrix's translation passes through o before o's own is added: moving by 1 and then
    // scaling by 2 gives tx = 2, while the reverse order gives 1.
    return {a * o.a + b * o.c,         a * o.b + b * o.d,         c * o.a + d * o.c,
            c * o.b + d * o.d,         tx * o.a + ty * o.c + o.tx, tx * o.b + ty * o.d + o.ty};
}

std::optional<AffineTransform> AffineTransform::inverted() const {
    const double det = a * d - b * c;
    if (det == 0 || !std::isfinite(det)) return std::nullopt;
    AffineTransform r;
    r.a = d / det;
    r.b = -b / det;
    r.c = -c / det;
    r.d = a / det;
    // The translation is undone in the inverse's own scale: for scale 2 and tx 6, det is 4 and the
    // result is -12 / 4 = -3, matching x = x' / 2 - 3.
    r.tx = (c * ty - d * tx) / det;
    r.ty = (b * tx - a * ty) / det;
    return r;
}

Rect AffineTransform::apply(const Rect& rect) const {
    const Rect r = rect.standardized();
    // Under rotation any corner can become an extreme, so all four are mapped. A quarter turn of
    // {0, 0, 4, 2} gives {-2, 0, 2, 4}, up to rounding.
    const Point corners[4] = {apply(Point{r.minX(), r.minY()}), apply(Point{r.maxX(), r.minY()}),
                              apply(Point{r.minX(), r.maxY()}), apply(Point{r.maxX(), r.maxY()})};
    double x1 = corners[0].x, x2 = corners[0].x, y1 = corners[0].y, y2 = corners[0].y;
    for (const Point& p : corners) {
        x1 = std::min(x1, p.x);
        x2 = std::max(x2, p.x);
        y1 = std::min(y1, p.y);
        y2 = std::max(y2, p.y);
    }
    return {x1, y1, x2 - x1, y2 - y1};
}

}  // namespace platform
