/*
 * Gives GTK a container whose size is set from outside and whose children go where they are told.
 * Size and placements are not fields of the widget but data attached to the box and to its
 * children, with free functions, so they go away with their objects. The setters store a value and
 * queue a resize or an allocation; GTK then calls measure and allocate through the custom layout,
 * and these read the stored data back.
 */
#include "ViewBox.h"

#include <algorithm>

namespace gui {

namespace {

struct Size {
    int width = 0;
    int height = 0;
};

struct Placement {
    int width = 0;
    int height = 0;
    // An owned reference, or null for no transform; the destructor gives it back. A copied
    // Placement would release it twice, so it is passed around by pointer.
    GskTransform* transform = nullptr;
    ~Placement() { gsk_transform_unref(transform); }
};

const char* const kSizeKey = "zv-view-box-size";
const char* const kPlacementKey = "zv-view-box-placement";

void freeSize(gpointer data) { delete static_cast<Size*>(data); }
void freePlacement(gpointer data) { delete static_cast<Placement*>(data); }

void measure(GtkWidget* widget, GtkOrientation orientation, int /*forSize*/, int* minimum, int* natural,
             int* minimumBaseline, int* naturalBaseline) {
    const auto* size = static_cast<const Size*>(g_object_get_data(G_OBJECT(widget), kSizeKey));
    // A box whose size was never set measures 0. Minimum and natural are equal, so the children
    // have no say in it.
    const int value = !size ? 0 : orientation == GTK_ORIENTATION_HORIZONTAL ? size->width : size->height;
    *minimum = *natural = value;
    *minimumBaseline = *naturalBaseline = -1;
}

void allocate(GtkWidget* widget, int width, int height, int /*baseline*/) {
    for (GtkWidget* child = gtk_widget_get_first_child(widget); child; child = gtk_widget_get_next_sibling(child)) {
        if (!gtk_widget_should_layout(child)) continue;
        const auto* placement = static_cast<const Placement*>(g_object_get_data(G_OBJECT(child), kPlacementKey));
        int w = placement ? placement->width : width;
        int h = placement ? placement->height : height;
        // Never below what the child needs (GTK refuses that); the parent's clip still holds.
        int minimum = 0, natural = 0;
        gtk_widget_measure(child, GTK_ORIENTATION_HORIZONTAL, -1, &minimum, &natural, nullptr, nullptr);
        w = std::max(w, minimum);
        // The height is asked for the width already raised: a child placed 20 wide that needs 30
        // is measured for 30.
        gtk_widget_measure(child, GTK_ORIENTATION_VERTICAL, w, &minimum, &natural, nullptr, nullptr);
        h = std::max(h, minimum);
        // gtk_widget_allocate takes over the transform it gets, so the placement hands out a
        // second reference and keeps its own.
        GskTransform* transform = placement && placement->transform ? gsk_transform_ref(placement->transform) : nullptr;
        gtk_widget_allocate(child, w, h, -1, transform);
    }
}

}  // namespace

}  // namespace gui

// The type itself: a plain widget whose layout is the one above.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wcast-function-type"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
G_BEGIN_DECLS
#define ZV_TYPE_VIEW_BOX (zv_view_box_get_type())
G_DECLARE_FINAL_TYPE(ZvViewBox, zv_view_box, ZV, VIEW_BOX, GtkWidget)
struct _ZvViewBox {
    GtkWidget parent_instance;
};
G_DEFINE_TYPE(ZvViewBox, zv_view_box, GTK_TYPE_WIDGET)
G_END_DECLS

static void zv_view_box_dispose(GObject* object) {
    while (GtkWidget* child = gtk_widget_get_first_child(GTK_WIDGET(object))) gtk_widget_unparent(child);
    // The children must be gone before this, as GTK warns about a widget finalized with children
    // left. Dispose may run again; the loop then finds none.
    G_OBJECT_CLASS(zv_view_box_parent_class)->dispose(object);
}

static void zv_view_box_class_init(ZvViewBoxClass* klass) { G_OBJECT_CLASS(klass)->dispose = zv_view_box_dispose; }

static void zv_view_box_init(ZvViewBox* self) {
    gtk_widget_set_layout_manager(GTK_WIDGET(self), gtk_custom_layout_new(nullptr, gui::measure, gui::allocate));
}
#pragma GCC diagnostic pop

namespace gui {

GtkWidget* viewBoxNew() { return GTK_WIDGET(g_object_new(ZV_TYPE_VIEW_BOX, nullptr)); }

void viewBoxSetSize(GtkWidget* box, int width, int height) {
    auto* size = static_cast<Size*>(g_object_get_data(G_OBJECT(box), kSizeKey));
    if (size && size->width == width && size->height == height) return;
    if (!size) {
        size = new Size;
        g_object_set_data_full(G_OBJECT(box), kSizeKey, size, freeSize);
    }
    size->width = width;
    size->height = height;
    gtk_widget_queue_resize(box);
}

void viewBoxPlace(GtkWidget* child, int width, int height, GskTransform* transform) {
    auto* current = static_cast<Placement*>(g_object_get_data(G_OBJECT(child), kPlacementKey));
    if (current && current->width == width && current->height == height &&
        gsk_transform_equal(current->transform, transform)) {
        // The transform was handed over by the caller, so it is released even though it is not
        // stored.
        gsk_transform_unref(transform);
        return;  // nothing moved: no new layout
    }
    auto* placement = new Placement{width, height, transform};
    // Replacing the data runs freePlacement on the old one, so current must not be used after
    // this.
    g_object_set_data_full(G_OBJECT(child), kPlacementKey, placement, freePlacement);
    if (GtkWidget* parent = gtk_widget_get_parent(child)) gtk_widget_queue_allocate(parent);
}

}  // namespace gui
