// A shape view's outline filled with cairo: the view's points scaled from its bounds to the
// widget's pixels, closed and filled with the view's fill colour.

#include <gtk/gtk.h>

#include <memory>
#include <vector>

#include "ViewDrawing.h"
#include "platform/MainLoop.h"
#include "platform/ui/ShapeView.h"

namespace gui {

namespace {

// What update() leaves for the draw callback to read at a later paint. The points are scaled
// beforehand, so painting never has to reach the view.
struct ShapeLook {
    std::vector<platform::Point> points;  // in pixels
    platform::Color fill = platform::Color::whiteColor();
};

void drawShape(const ShapeLook& look, cairo_t* cr) {
    // Guards front() against an empty path; a single point encloses nothing to fill.
    if (look.points.size() < 2) return;
    cairo_move_to(cr, look.points.front().x, look.points.front().y);
    for (size_t i = 1; i < look.points.size(); ++i) cairo_line_to(cr, look.points[i].x, look.points[i].y);
    cairo_close_path(cr);
    cairo_set_source_rgba(cr, look.fill.red, look.fill.green, look.fill.blue, look.fill.alpha);
    cairo_fill(cr);
}

class ShapeContent : public ViewContent {
public:
    ShapeContent() : area_(adopt(gtk_drawing_area_new())) {
        // Pointer events pass the area by and reach what lies under it.
        gtk_widget_set_can_target(area_, FALSE);
        // GTK keeps the bare look_ pointer and gets no destroy function, so ownership stays with
        // this object.
        gtk_drawing_area_set_draw_func(
            GTK_DRAWING_AREA(area_),
            [](GtkDrawingArea*, cairo_t* cr, int, int, gpointer data) {
                // An exception must not unwind through GTK's C frames.
                try {
                    drawShape(*static_cast<ShapeLook*>(data), cr);
                } catch (...) {
                    platform::detail::logCallbackException("shape drawing");
                }
            },
            look_.get(), nullptr);
    }
    void update(platform::View& view, int width, int height) override {
        auto& shape = static_cast<platform::ShapeView&>(view);
        const platform::Rect bounds = shape.bounds();
        // Bounds 50 wide shown 100 pixels wide give sx = 2: with the origin at x = 10, a point at
        // 30 lands on 40. An empty side keeps scale 1 instead of dividing by zero.
        const double sx = bounds.size.width > 0 ? width / bounds.size.width : 1;
        const double sy = bounds.size.height > 0 ? height / bounds.size.height : 1;
        look_->points.clear();
        for (const platform::Point& p : shape.fillPath())
            look_->points.push_back({(p.x - bounds.origin.x) * sx, (p.y - bounds.origin.y) * sy});
        look_->fill = shape.fillColor();
        gtk_widget_set_size_request(area_, width, height);
        gtk_drawing_area_set_content_width(GTK_DRAWING_AREA(area_), width);
        gtk_drawing_area_set_content_height(GTK_DRAWING_AREA(area_), height);
        // New points or a new colour at an unchanged size would not cause a repaint by themselves.
        gtk_widget_queue_draw(area_);
    }

private:
    // Refilled in place and never replaced, because the draw callback holds its address.
    std::unique_ptr<ShapeLook> look_ = std::make_unique<ShapeLook>();
    GtkWidget* area_;
};

}  // namespace

std::unique_ptr<ViewContent> makeShapeContent() { return std::make_unique<ShapeContent>(); }

}  // namespace gui
