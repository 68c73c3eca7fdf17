// The layers of a layer host view (page turns), drawn with GtkSnapshot over the view's subviews:
// each layer at its position, turned about the vertical axis through its anchor point, its
// picture placed by its gravity, its colour or gradient, clipped to its bounds when it masks.
// A layer that is not double-sided is left out while its back faces the viewer. While a layer's
// transform moves, the widget draws again on every frame.

#include <gtk/gtk.h>

#include <cmath>
#include <map>
#include <memory>
#include <set>

#include "CCallback.h"
#include "ViewDrawing.h"
#include "platform/MainLoop.h"
#include "platform/ui/Layer.h"

namespace gui {

namespace {

// The texture made from a layer's picture, with the revision it was made from; a matching revision
// means it can be drawn again without a new upload.
struct CachedPicture {
    unsigned revision = 0;
    GObjectPtr<GdkTexture> texture;
};

// What the widget draws from: the host view and the pictures of its layers.
struct LayerArea {
    // Weak, because the widget may outlive the view; drawing then shows nothing.
    std::weak_ptr<platform::View> host;
    std::map<const platform::Layer*, CachedPicture> pictures;
    // The layers whose pictures the current draw asked for; pictures of others are dropped at its
    // end.
    std::set<const platform::Layer*> used;
    // The id of the running frame callback, 0 when none runs.
    guint tick = 0;
};

const char* const kAreaKey = "zv-layer-area";

LayerArea* areaOf(GtkWidget* widget) { return static_cast<LayerArea*>(g_object_get_data(G_OBJECT(widget), kAreaKey)); }

// Marks the layer as used before looking up its picture. A layer without contents, or one skipped
// as hidden, is not marked, so its texture is let go after the draw and made again when it is next
// needed.
GdkTexture* pictureOf(LayerArea& area, const platform::Layer& layer) {
    if (!layer.contents()) return nullptr;
    area.used.insert(&layer);
    CachedPicture& cached = area.pictures[&layer];
    // A new entry has revision 0, which a layer's picture could have too, so the missing texture
    // is tested as well.
    if (!cached.texture || cached.revision != layer.contentsRevision()) {
        cached.texture = textureForImage(*layer.contents());
        cached.revision = layer.contentsRevision();
    }
    return cached.texture.get();
}

// Places the picture in the layer's own coordinates. A 200 x 100 picture in a 300 x 400 layer goes
// to (0, 150) for Left, (100, 150) for Right and (50, 150) for Center, at its own size; Resize
// stretches it to 300 x 400. A picture larger than the layer gets negative offsets and hangs over
// the edges unless the layer masks.
graphene_rect_t gravityRect(platform::ContentsGravity gravity, double w, double h, const platform::Size& image) {
    const double iw = image.width, ih = image.height;
    switch (gravity) {
    case platform::ContentsGravity::Left:
        return GRAPHENE_RECT_INIT(0.f, float((h - ih) / 2), float(iw), float(ih));
    case platform::ContentsGravity::Right:
        return GRAPHENE_RECT_INIT(float(w - iw), float((h - ih) / 2), float(iw), float(ih));
    case platform::ContentsGravity::Center:
        return GRAPHENE_RECT_INIT(float((w - iw) / 2), float((h - ih) / 2), float(iw), float(ih));
    case platform::ContentsGravity::Resize:
        break;
    }
    return GRAPHENE_RECT_INIT(0.f, 0.f, float(w), float(h));
}

void appendGradient(GtkSnapshot* snapshot, const platform::GradientLayer& gradient, const graphene_rect_t& bounds) {
    const auto& colors = gradient.colors();
    // One colour gives no gradient, and the division below needs at least two.
    if (colors.size() < 2) return;
    std::vector<GskColorStop> stops;
    for (size_t i = 0; i < colors.size(); ++i) {
        const platform::Color& c = colors[i];
        // Colours are spread evenly: three of them sit at 0, 0.5 and 1.
        stops.push_back({float(i) / float(colors.size() - 1),
                         GdkRGBA{float(c.red), float(c.green), float(c.blue), float(c.alpha)}});
    }
    // Start and end points are fractions of the layer's size: (0.5, 1) in a 300 x 400 layer is
    // (150, 400).
    const graphene_point_t start = GRAPHENE_POINT_INIT(float(gradient.startPoint().x * bounds.size.width),
                                                       float(gradient.startPoint().y * bounds.size.height));
    const graphene_point_t end = GRAPHENE_POINT_INIT(float(gradient.endPoint().x * bounds.size.width),
                                                     float(gradient.endPoint().y * bounds.size.height));
    gtk_snapshot_append_linear_gradient(snapshot, &bounds, &start, &end, stops.data(), stops.size());
}

// Draws a layer and then, by recursion, its sublayers. `turned` is the sum of the turns of the
// layers around it, used just to tell which side faces the viewer; the drawing itself inherits
// their transforms from the snapshot.
void drawLayer(GtkSnapshot* snapshot, LayerArea& area, const platform::Layer& layer, double now, double turned) {
    const platform::Transform3D t = layer.presentationTransform(now);
    const double facing = turned + t.rotationY;
    // Two half turns, one on the parent and one on the child, add up to a full one, so the child
    // shows its front. The small tolerance keeps rounding at a quarter turn from counting as the
    // back. Returning here leaves out the sublayers too.
    if (!layer.isDoubleSided() && std::cos(facing) < -1e-9) return;
    if (layer.opacity() <= 0) return;
    const double w = layer.size().width, h = layer.size().height;
    gtk_snapshot_save(snapshot);
    const graphene_point_t position = GRAPHENE_POINT_INIT(float(layer.position().x), float(layer.position().y));
    // The steps apply to the layer's points in reverse: the anchor is moved to the origin, the
    // layer is scaled about it, then carried to its position. With width 300, anchor x 0 and
    // position x 150, a 60 degree turn covers x from 150 to 300, and a 120 degree turn covers 150
    // back to 0, mirrored. In another order the layer would not turn about its anchor.
    gtk_snapshot_translate(snapshot, &position);
    // A turn about the vertical axis, seen from the front: the layer narrows by the cosine of its
    // angle (and shows mirrored past a quarter turn). The perspective is left out: the software
    // renderer that draws the window's pictures draws no 3-D transforms.
    const double across = std::cos(t.rotationY) * t.scaleX;
    if (across != 1 || t.scaleY != 1) gtk_snapshot_scale(snapshot, float(across), float(t.scaleY));
    const graphene_point_t origin = GRAPHENE_POINT_INIT(float(-layer.anchorPoint().x * w), float(-layer.anchorPoint().y * h));
    gtk_snapshot_translate(snapshot, &origin);
    const graphene_rect_t bounds = GRAPHENE_RECT_INIT(0.f, 0.f, float(w), float(h));
    const bool faded = layer.opacity() < 1;
    // Opacity is pushed around the whole group, so overlapping sublayers fade as one picture and
    // do not show through each other.
    if (faded) gtk_snapshot_push_opacity(snapshot, layer.opacity());
    if (layer.masksToBounds()) gtk_snapshot_push_clip(snapshot, &bounds);
    // From here on the order is back to front: colour, picture, gradient, sublayers. Each later
    // one covers the earlier.
    if (const auto& c = layer.backgroundColor()) {
        const GdkRGBA color{float(c->red), float(c->green), float(c->blue), float(c->alpha)};
        gtk_snapshot_append_color(snapshot, &color, &bounds);
    }
    if (GdkTexture* texture = pictureOf(area, layer)) {
        const graphene_rect_t place = gravityRect(layer.contentsGravity(), w, h, layer.contents()->size());
        gtk_snapshot_append_texture(snapshot, texture, &place);
    }
    if (const auto* gradient = dynamic_cast<const platform::GradientLayer*>(&layer)) appendGradient(snapshot, *gradient, bounds);
    for (const auto& sublayer : layer.sublayersInDrawingOrder()) drawLayer(snapshot, area, *sublayer, now, facing);
    // The pops must mirror the pushes above, under the same conditions, or the snapshot's stack is
    // left unbalanced.
    if (layer.masksToBounds()) gtk_snapshot_pop(snapshot);
    if (faded) gtk_snapshot_pop(snapshot);
    gtk_snapshot_restore(snapshot);
}

// Starts a frame callback when a layer is moving and none runs yet; it stops itself once the
// layers stand, and a later update starts a new one.
void keepDrawingWhileMoving(GtkWidget* widget, LayerArea& area) {
    auto host = std::dynamic_pointer_cast<platform::LayerHostView>(area.host.lock());
    if (area.tick || !host || !host->hasAnimatingLayers(platform::MainLoop::main().now())) return;
    using Tick = BoxFor<gboolean(GtkWidget*, GdkFrameClock*)>;
    LayerArea* target = &area;
    area.tick = gtk_widget_add_tick_callback(widget, &Tick::Box::call, Tick::make([target](GtkWidget* w, GdkFrameClock*) -> gboolean {
        // The redraw is asked for before the check, so the frame after the movement ends is drawn
        // too and shows the final position.
        gtk_widget_queue_draw(w);
        auto view = std::dynamic_pointer_cast<platform::LayerHostView>(target->host.lock());
        if (view && view->hasAnimatingLayers(platform::MainLoop::main().now())) return G_SOURCE_CONTINUE;
        // Cleared so that a later update can start again and dispose does not remove an id that is
        // already gone.
        target->tick = 0;
        return G_SOURCE_REMOVE;
    }, G_SOURCE_REMOVE), &Tick::Box::destroy);
}

}  // namespace

}  // namespace gui

// The widget type: draws the layers of the area it carries.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wcast-function-type"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
G_BEGIN_DECLS
#define ZV_TYPE_LAYER_AREA (zv_layer_area_get_type())
G_DECLARE_FINAL_TYPE(ZvLayerArea, zv_layer_area, ZV, LAYER_AREA, GtkWidget)
struct _ZvLayerArea {
    // Must stay the first member: GObject treats a pointer to this struct as a pointer to its
    // parent.
    GtkWidget parent_instance;
};
G_DEFINE_TYPE(ZvLayerArea, zv_layer_area, GTK_TYPE_WIDGET)
G_END_DECLS

static void zv_layer_area_snapshot(GtkWidget* widget, GtkSnapshot* snapshot) {
    gui::LayerArea* area = gui::areaOf(widget);
    if (!area) return;
    auto host = std::dynamic_pointer_cast<platform::LayerHostView>(area->host.lock());
    if (!host) return;
    // One time for the whole draw, so that layers moving together are shown at the same moment of
    // their movement.
    const double now = platform::MainLoop::main().now();
    area->used.clear();
    for (const auto& layer : host->layersInDrawingOrder()) gui::drawLayer(snapshot, *area, *layer, now, 0);
    // Drops the textures of layers this draw did not use, which also clears entries whose layer no
    // longer exists. The keys are compared as addresses and not followed.
    for (auto it = area->pictures.begin(); it != area->pictures.end();)
        it = area->used.count(it->first) ? std::next(it) : area->pictures.erase(it);
}

// The frame callback points into the area, which is freed with the widget's data at finalize, so
// it is removed here first. Dispose can run more than once; the zeroed id makes a second run
// harmless.
static void zv_layer_area_dispose(GObject* object) {
    if (gui::LayerArea* area = gui::areaOf(GTK_WIDGET(object)); area && area->tick) {
        gtk_widget_remove_tick_callback(GTK_WIDGET(object), area->tick);
        area->tick = 0;
    }
    G_OBJECT_CLASS(zv_layer_area_parent_class)->dispose(object);
}

static void zv_layer_area_class_init(ZvLayerAreaClass* klass) {
    GTK_WIDGET_CLASS(klass)->snapshot = zv_layer_area_snapshot;
    G_OBJECT_CLASS(klass)->dispose = zv_layer_area_dispose;
}
static void zv_layer_area_init(ZvLayerArea*) {}
#pragma GCC diagnostic pop

namespace gui {

namespace {

class LayerContent : public ViewContent {
public:
    LayerContent() : area_(adopt(GTK_WIDGET(g_object_new(ZV_TYPE_LAYER_AREA, nullptr)))) {
        // The widget lies over the subviews, so it must let the pointer through to them.
        gtk_widget_set_can_target(area_, FALSE);
        // The widget owns the area through its data, so the area lives exactly as long as the
        // drawing may need it.
        g_object_set_data_full(G_OBJECT(area_), kAreaKey, new LayerArea, [](gpointer p) { delete static_cast<LayerArea*>(p); });
    }
    bool overSubviews() const override { return true; }
    void update(platform::View& view, int width, int height) override {
        LayerArea* area = areaOf(area_);
        area->host = view.weak_from_this();
        // The widget type measures nothing itself, so this request is what gives it the view's
        // size.
        gtk_widget_set_size_request(area_, width, height);
        gtk_widget_queue_draw(area_);
        // Comes after the host is set, since it looks there for moving layers.
        keepDrawingWhileMoving(area_, *area);
    }

private:
    GtkWidget* area_;
};

}  // namespace

std::unique_ptr<ViewContent> makeLayerContent() { return std::make_unique<LayerContent>(); }

}  // namespace gui
