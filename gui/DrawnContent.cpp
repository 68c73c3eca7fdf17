// A drawn view's picture shown over its bounds. The view paints again when it asked to be drawn
// anew (its "drawing" change notice brings the window here) or its size changed; the picture is
// painted at the widget's scale factor, so that text stays sharp on dense screens.

#include <gtk/gtk.h>

#include <algorithm>
#include <optional>

#include "ViewDrawing.h"
#include "platform/ui/DrawnView.h"

namespace gui {

namespace {

class DrawnContent : public ViewContent {
public:
    DrawnContent() : picture_(adopt(gtk_picture_new())) {
        gtk_picture_set_can_shrink(GTK_PICTURE(picture_), TRUE);
        gtk_picture_set_content_fit(GTK_PICTURE(picture_), GTK_CONTENT_FIT_FILL);
    }
    void update(platform::View& view, int width, int height) override {
        auto& drawn = static_cast<platform::DrawnView&>(view);
        drawn.setDrawingScale(std::max(1, gtk_widget_get_scale_factor(picture_)));
        const std::optional<platform::Image>& drawing = drawn.drawing();
        if (drawing != shown_) {
            shown_ = drawing;
            texture_ = drawing ? textureForImage(*drawing) : GObjectPtr<GdkTexture>();
            gtk_picture_set_paintable(GTK_PICTURE(picture_), texture_ ? GDK_PAINTABLE(texture_.get()) : nullptr);
        }
        gtk_widget_set_visible(picture_, static_cast<bool>(texture_));
        gtk_widget_set_size_request(picture_, width, height);
    }

private:
    GtkWidget* picture_;
    std::optional<platform::Image> shown_;
    GObjectPtr<GdkTexture> texture_;
};

}  // namespace

std::unique_ptr<ViewContent> makeDrawnContent() { return std::make_unique<DrawnContent>(); }

}  // namespace gui
