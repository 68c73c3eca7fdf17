#pragma once
// The little pointer under the viewer menu's popup: a white triangle pointing down, its apex at the
// bottom centre. `popUpPointX` moves the fourth corner of the outline along the top edge; the menu
// leaves it at 0, where it coincides with the first.

#include <vector>

#include "platform/ui/ShapeView.h"

class Triangle : public platform::ShapeView {
public:
    // A transparent view (white at alpha 0) of `frame`; the outline is filled opaque white.
    explicit Triangle(const platform::Rect& frame = {});
    std::string className() const override { return "Triangle"; }

    double popUpPointX() const { return popUpPointX_; }
    void setPopUpPointX(double x);

    // (0, 0) → (width / 2, height) → (width, 0) → (popUpPointX, 0), closed.
    std::vector<platform::Point> drawRect() const;
    std::vector<platform::Point> fillPath() const override { return drawRect(); }

private:
    double popUpPointX_ = 0;
};
