#pragma once
// A widget that draws itself through a function: the function is handed GTK's snapshot and the
// widget's size at each paint (queue a draw when what it paints changes). Unlike a drawing area,
// the function may give GTK colours and pictures as they are, not only cairo drawing.
//
// Main thread only.

#include <gtk/gtk.h>

#include <functional>

namespace gui {

using SnapshotPaint = std::function<void(GtkSnapshot* snapshot, int width, int height)>;

// A new, floating area painting with `paint` over its whole allocation.
GtkWidget* snapshotAreaNew(SnapshotPaint paint);

}  // namespace gui
