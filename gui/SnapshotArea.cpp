/*
 * Defines a GtkWidget subclass whose paint function lives in the object's data, not in its struct:
 * snapshotAreaNew() attaches it under kPaintKey, and the class's snapshot handler looks it up
 * again at each paint.
 */
#include "SnapshotArea.h"

namespace gui {

namespace {

const char* const kPaintKey = "zv-snapshot-area-paint";

void freePaint(gpointer data) { delete static_cast<SnapshotPaint*>(data); }

}  // namespace

}  // namespace gui

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wcast-function-type"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
G_BEGIN_DECLS
#define ZV_TYPE_SNAPSHOT_AREA (zv_snapshot_area_get_type())
G_DECLARE_FINAL_TYPE(ZvSnapshotArea, zv_snapshot_area, ZV, SNAPSHOT_AREA, GtkWidget)
struct _ZvSnapshotArea {
    GtkWidget parent_instance;
};
G_DEFINE_TYPE(ZvSnapshotArea, zv_snapshot_area, GTK_TYPE_WIDGET)
G_END_DECLS

static void zv_snapshot_area_snapshot(GtkWidget* widget, GtkSnapshot* snapshot) {
    const auto* paint = static_cast<const gui::SnapshotPaint*>(g_object_get_data(G_OBJECT(widget), gui::kPaintKey));
    const int width = gtk_widget_get_width(widget), height = gtk_widget_get_height(widget);
    // Calling an empty std::function would throw, so an area made with one paints nothing.
    if (paint && *paint && width > 0 && height > 0) (*paint)(snapshot, width, height);
}

static void zv_snapshot_area_class_init(ZvSnapshotAreaClass* klass) {
    // Replaces GtkWidget's own handler, which draws child widgets; a child added to this area
    // would not be drawn.
    GTK_WIDGET_CLASS(klass)->snapshot = zv_snapshot_area_snapshot;
}
static void zv_snapshot_area_init(ZvSnapshotArea*) {}
#pragma GCC diagnostic pop

namespace gui {

GtkWidget* snapshotAreaNew(SnapshotPaint paint) {
    GtkWidget* area = GTK_WIDGET(g_object_new(ZV_TYPE_SNAPSHOT_AREA, nullptr));
    // The widget owns this heap copy: freePaint deletes it when the widget is finalized or the key
    // is set again.
    g_object_set_data_full(G_OBJECT(area), kPaintKey, new SnapshotPaint(std::move(paint)), freePaint);
    return area;
}

}  // namespace gui
