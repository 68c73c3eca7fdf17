#pragma once
// A shown widget drawn into a picture of its size, for the snapshots of views that page turns use.

#include <gtk/gtk.h>

#include <optional>

#include "platform/ui/Image.h"

namespace gui {

// What `widget` shows now, as pixels at one pixel a point; nothing when it is not shown.
std::optional<platform::Image> pictureOfWidget(GtkWidget* widget);

}  // namespace gui
