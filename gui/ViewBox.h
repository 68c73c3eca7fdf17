#pragma once
// The widget standing for one view: exactly the view's size whatever its children cover (so
// that clipping cuts at the view's edge), with children placed by a transform each (a view's
// centre, rotation and scale, or a slide), as the view tree places subviews.
//
// Main thread only.

#include <gtk/gtk.h>

namespace gui {

// A new, floating view box of size 0 × 0.
GtkWidget* viewBoxNew();
// The size the box asks for and gets.
void viewBoxSetSize(GtkWidget* box, int width, int height);
// Where `child` (a child of a view box) goes: a `width` × `height` area mapped into the box by
// `transform` (taken over; null for the box's origin). A child without a placement fills the
// box.
void viewBoxPlace(GtkWidget* child, int width, int height, GskTransform* transform);

}  // namespace gui
