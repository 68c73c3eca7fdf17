#pragma once
// Points, sizes, rectangles, colours and affine transforms of the view tree, in points.
// The origin is the top-left corner; y grows downwards.

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>

namespace platform {

// Point, Size and EdgeInsets have constructors of their own, so that Point(x, y) reads the same to
// every compiler of the project (parenthesised aggregate initialisation is not everywhere yet).
struct Point {
    double x = 0;
    double y = 0;
    constexpr Point() = default;
    constexpr Point(double x_, double y_) : x(x_), y(y_) {}
    bool operator==(const Point&) const = default;
};

struct Size {
    double width = 0;
    double height = 0;
    constexpr Size() = default;
    constexpr Size(double width_, double height_) : width(width_), height(height_) {}
    bool operator==(const Size&) const = default;
};

struct EdgeInsets {
    double top = 0;
    double left = 0;
    double bottom = 0;
    double right = 0;
    constexpr EdgeInsets() = default;
    constexpr EdgeInsets(double top_, double left_, double bottom_, double right_)
        : top(top_), left(left_), bottom(bottom_), right(right_) {}
    bool operator==(const EdgeInsets&) const = default;
};

struct Rect {
    Point origin;
    Size size;

    Rect() = default;
    Rect(double x, double y, double w, double h) : origin{x, y}, size{w, h} {}
    Rect(Point o, Size s) : origin(o), size(s) {}

    bool operator==(const Rect&) const = default;

    // A rectangle given with a negative width or height is read as its normalised form.
    Rect standardized() const;
    double minX() const { return standardized().origin.x; }
    double minY() const { return standardized().origin.y; }
    double maxX() const { const Rect r = standardized(); return r.origin.x + r.size.width; }
    double maxY() const { const Rect r = standardized(); return r.origin.y + r.size.height; }
    double midX() const { const Rect r = standardized(); return r.origin.x + r.size.width / 2; }
    double midY() const { const Rect r = standardized(); return r.origin.y + r.size.height / 2; }
    double width() const { return std::fabs(size.width); }
    double height() const { return std::fabs(size.height); }
    Point center() const { return {midX(), midY()}; }
    bool isEmpty() const { return size.width == 0 || size.height == 0; }

    // Half-open: the left and top edges are inside, the right and bottom edges are not.
    bool contains(Point p) const;
    bool contains(const Rect& other) const;
    bool intersects(const Rect& other) const;
    // Empty rectangle at the origin when they do not meet.
    Rect intersection(const Rect& other) const;
    Rect unionWith(const Rect& other) const;
    Rect offsetBy(double dx, double dy) const { return {origin.x + dx, origin.y + dy, size.width, size.height}; }
    Rect insetBy(double dx, double dy) const;
    Rect insetBy(const EdgeInsets& insets) const;
    Rect integral() const;
};

// "{{x, y}, {w, h}}", the text the system logs rectangles as.
std::string toString(const Rect& r);
std::string toString(const Point& p);
std::string toString(const Size& s);
// A rectangle read back from "{{x, y}, {w, h}}"; the zero rectangle for any other text.
Rect rectFromString(const std::string& text);

// Rounds half away from zero (the C library's round()).
inline double roundHalfAway(double v) { return std::round(v); }

// Colour with components in 0...1.
struct Color {
    double red = 0;
    double green = 0;
    double blue = 0;
    double alpha = 0;

    bool operator==(const Color&) const = default;

    static Color rgba(double r, double g, double b, double a = 1.0) { return {r, g, b, a}; }
    static Color withWhite(double w, double a = 1.0) { return {w, w, w, a}; }
    static Color clearColor() { return {0, 0, 0, 0}; }
    static Color blackColor() { return {0, 0, 0, 1}; }
    static Color whiteColor() { return {1, 1, 1, 1}; }
    static Color grayColor() { return withWhite(0.5); }
    static Color darkGrayColor() { return withWhite(1.0 / 3.0); }
    static Color lightGrayColor() { return withWhite(2.0 / 3.0); }

    Color withAlpha(double a) const { return {red, green, blue, a}; }
    // "#RRGGBB" (alpha left out) or "#RRGGBBAA" when not opaque.
    std::string hexString() const;
};

// The 2-D affine matrix [a b 0; c d 0; tx ty 1], applied to row vectors as the platform does:
// x' = a·x + c·y + tx, y' = b·x + d·y + ty.
struct AffineTransform {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    bool operator==(const AffineTransform&) const = default;

    static AffineTransform identity() { return {}; }
    static AffineTransform makeScale(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
    static AffineTransform makeTranslation(double dx, double dy) { return {1, 0, 0, 1, dx, dy}; }
    static AffineTransform makeRotation(double radians);

    bool isIdentity() const { return *this == AffineTransform{}; }
    // this then other.
    AffineTransform concat(const AffineTransform& other) const;
    AffineTransform scaled(double sx, double sy) const { return makeScale(sx, sy).concat(*this); }
    AffineTransform rotated(double radians) const { return makeRotation(radians).concat(*this); }
    AffineTransform translated(double dx, double dy) const { return makeTranslation(dx, dy).concat(*this); }
    // nullopt when the matrix is singular.
    std::optional<AffineTransform> inverted() const;

    Point apply(Point p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    // Bounding box of the transformed rectangle.
    Rect apply(const Rect& r) const;
    // Rotation angle in radians and scale factors, as read back from the matrix.
    double rotationAngle() const { return std::atan2(b, a); }
    double xScale() const { return std::sqrt(a * a + b * b); }
    double yScale() const { return std::sqrt(c * c + d * d); }
};

}  // namespace platform
