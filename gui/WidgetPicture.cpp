#include "WidgetPicture.h"

#include "Screenshot.h"

namespace gui {

std::optional<platform::Image> pictureOfWidget(GtkWidget* widget) {
    if (!widget || !gtk_widget_get_mapped(widget)) return std::nullopt;
    // A page turn asks at once, whenever the drag begins: a view between two frames draws anew.
    GObjectPtr<GdkTexture> texture = drawWidget(widget, nullptr, DrawBetweenFrames::Anew);
    if (!texture) return std::nullopt;
    platform::Image::Pixels pixels;
    pixels.width = gdk_texture_get_width(texture.get());
    pixels.height = gdk_texture_get_height(texture.get());
    pixels.stride = pixels.width * 4;
    pixels.bytes.resize(static_cast<size_t>(pixels.stride) * static_cast<size_t>(pixels.height));
    // Downloaded in cairo's ARGB32 layout: the platform's pixel images.
    gdk_texture_download(texture.get(), pixels.bytes.data(), static_cast<gsize>(pixels.stride));
    return platform::Image::withPixels(std::move(pixels), 1.0);
}

}  // namespace gui
