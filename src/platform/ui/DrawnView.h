#pragma once
// A view that draws itself into a picture: subclasses paint for a size (`drawImage`), the view
// keeps the picture and paints again only when its size changed or `setNeedsDrawing` was called
// (new data). A drawing backend shows the picture over the view's bounds; headless runs keep it
// for tests, which read its pixels.
//
// Main thread only.

#include <optional>

#include "platform/ui/Image.h"
#include "platform/ui/View.h"

namespace platform {

class DrawnView : public View {
public:
    using View::View;
    std::string className() const override { return "DrawnView"; }

    // The picture for the current bounds, painted now when none fits them; nullopt for an empty
    // size or when the subclass paints nothing.
    const std::optional<Image>& drawing();
    // Throws the picture away: the next `drawing` paints again.
    void setNeedsDrawing();
    // Pixels per point of the pictures (1 unless set).
    double drawingScale() const { return scale_; }
    void setDrawingScale(double scale);
    // How many pictures were painted (tests).
    int drawCount() const { return drawCount_; }

protected:
    // A picture of `size` points at `scale` pixels per point, or nullopt for nothing.
    virtual std::optional<Image> drawImage(Size size, double scale) = 0;

private:
    std::optional<Image> drawing_;
    Size drawnSize_;
    bool stale_ = true;
    double scale_ = 1.0;
    int drawCount_ = 0;
};

}  // namespace platform
