#pragma once
// A view that draws one filled outline over its background: the points of a closed path in the
// view's own coordinates and the colour that fills it. Subclasses give the outline for their
// bounds (`fillPath`); the drawing backend fills it, headless runs only keep it for tests.
//
// Main thread only.

#include <vector>

#include "platform/ui/View.h"

namespace platform {

class ShapeView : public View {
public:
    using View::View;
    std::string className() const override { return "ShapeView"; }

    // The closed outline for the current bounds, in the view's coordinates (empty: nothing drawn).
    virtual std::vector<Point> fillPath() const { return {}; }
    const Color& fillColor() const { return fillColor_; }
    void setFillColor(const Color& color);

private:
    Color fillColor_ = Color::whiteColor();
};

}  // namespace platform
