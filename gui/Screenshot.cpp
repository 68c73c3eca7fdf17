/*
 * Draws a widget into a texture without the window's own renderer, and saves it as PNG.
 * saveScreenshot goes through drawWidget, which snapshots the widget into a render node and
 * renders that node in software. A widget between frames may give no node, so a caller that has
 * just changed something can let waitForFrames spin the main loop first, or ask drawWidget for a
 * fresh drawing.
 */
#include "Screenshot.h"

#include <memory>

#include "CCallback.h"
#include "GObjectPtr.h"

namespace gui {

namespace {

platform::Error screenshotError(GuiErrorCode code, const std::string& description, const std::string& path) {
    return platform::Error(kGuiErrorDomain, code,
                           platform::Json{{"NSLocalizedDescription", description}, {"path", path}});
}

// unique_ptr skips its deleter for null, so an empty snapshot needs no check here.
struct RenderNodeDeleter {
    void operator()(GskRenderNode* node) const { gsk_render_node_unref(node); }
};

}  // namespace

// Other main loop callbacks run inside this wait, so the widget must stay alive until it returns.
// An unmapped widget is refused at once, since it would get no frames.
bool waitForFrames(GtkWidget* widget, int frames, double timeoutSeconds) {
    if (!gtk_widget_get_mapped(widget)) return false;
    auto ticks = std::make_shared<int>(0);
    using Tick = BoxFor<gboolean(GtkWidget*, GdkFrameClock*)>;
    auto* box = Tick::make([ticks](GtkWidget*, GdkFrameClock*) -> gboolean {
        ++*ticks;
        return G_SOURCE_CONTINUE;
    }, G_SOURCE_REMOVE);
    guint id = gtk_widget_add_tick_callback(widget, &Tick::Box::call, box, &Tick::Box::destroy);
    // Asks for a redraw, so that a frame is due even when nothing has changed.
    gtk_widget_queue_draw(widget);
    bool timedOut = false;
    // Besides setting the flag, the timer wakes the blocking iteration below, which could
    // otherwise sleep for good if no tick came.
    SourceHandle timer = SourceHandle::timeout(timeoutSeconds, [&timedOut] {
        timedOut = true;
        return false;
    });
    while (*ticks < frames && !timedOut) g_main_context_iteration(nullptr, TRUE);
    gtk_widget_remove_tick_callback(widget, id);
    // Judged by the ticks and not by the flag: a last tick that comes together with the timeout
    // still counts as success.
    return *ticks >= frames;
}

GObjectPtr<GdkTexture> drawWidget(GtkWidget* widget, platform::Error* error, DrawBetweenFrames betweenFrames) {
    auto fail = [error](GuiErrorCode code, const std::string& description) {
        // The path is not known here; saveScreenshot fills it in.
        if (error) *error = screenshotError(code, description, "");
        return GObjectPtr<GdkTexture>();
    };
    GtkNative* native = widget ? gtk_widget_get_native(widget) : nullptr;
    GdkSurface* surface = native ? gtk_native_get_surface(native) : nullptr;
    int width = widget ? gtk_widget_get_width(widget) : 0;
    int height = widget ? gtk_widget_get_height(widget) : 0;
    // The size is checked too, as a mapped widget can still have an empty area.
    if (!surface || !gtk_widget_get_mapped(widget) || width <= 0 || height <= 0) {
        return fail(GuiErrorNotShown, "the widget is not shown");
    }
    // A renderer of our own that draws in software: the window's renderer keeps caches of what it
    // drew before, which a picture must not show, and needs no GPU.
    auto renderer = GObjectPtr<GskRenderer>::adopt(gsk_cairo_renderer_new());
    GError* realizeError = nullptr;
    if (!gsk_renderer_realize(renderer.get(), surface, &realizeError)) {
        // The message is copied before the GError that owns it is freed.
        std::string message = realizeError ? realizeError->message : "cannot start a renderer";
        if (realizeError) g_error_free(realizeError);
        return fail(GuiErrorRenderFailed, message);
    }

    auto paintable = GObjectPtr<GdkPaintable>::adopt(gtk_widget_paintable_new(widget));
    GtkSnapshot* snapshot = gtk_snapshot_new();
    gdk_paintable_snapshot(paintable.get(), GDK_SNAPSHOT(snapshot), width, height);
    // This call frees the snapshot as well, and gives null when nothing was drawn.
    std::unique_ptr<GskRenderNode, RenderNodeDeleter> node(gtk_snapshot_free_to_node(snapshot));
    // A widget waiting for its next frame has let go of what it drew last: it draws now, as its
    // parent has it draw, moved back to its own place (a move and a scale; a turned widget keeps
    // its frames).
    GtkWidget* parent = gtk_widget_get_parent(widget);
    // toParent maps the widget into its parent and back undoes it. For a widget at (30, 40) scaled
    // by 2, back has xx = yy = 0.5, x0 = -15 and y0 = -20.
    graphene_matrix_t toParent, back;
    double xx = 0, yx = 0, xy = 0, yy = 0, x0 = 0, y0 = 0;
    // Nonzero yx or xy means a turn or a skew, which the translate and scale below cannot express.
    if (!node && betweenFrames == DrawBetweenFrames::Anew && parent && gtk_widget_compute_transform(widget, parent, &toParent) &&
        graphene_matrix_inverse(&toParent, &back) && graphene_matrix_to_2d(&back, &xx, &yx, &xy, &yy, &x0, &y0) &&
        yx == 0 && xy == 0 && xx != 0 && yy != 0) {
        snapshot = gtk_snapshot_new();
        graphene_point_t shift = GRAPHENE_POINT_INIT(float(x0), float(y0));
        // Translate comes before scale, so points are scaled first and then moved. In the example
        // above, the widget's x = 10 is drawn by the parent at 50, scaled to 25 and moved back to
        // 10.
        gtk_snapshot_translate(snapshot, &shift);
        gtk_snapshot_scale(snapshot, float(xx), float(yy));
        gtk_widget_snapshot_child(parent, widget, snapshot);
        node.reset(gtk_snapshot_free_to_node(snapshot));
    }
    if (!node) {
        // A realized renderer must be unrealized before it goes, or GTK aborts in its dispose.
        gsk_renderer_unrealize(renderer.get());
        return fail(GuiErrorRenderFailed, "the widget drew nothing");
    }

    // Limits the picture to the widget's own area; what it draws outside, such as a shadow, is cut
    // off.
    graphene_rect_t bounds = GRAPHENE_RECT_INIT(0.0f, 0.0f, float(width), float(height));
    auto texture = GObjectPtr<GdkTexture>::adopt(gsk_renderer_render_texture(renderer.get(), node.get(), &bounds));
    // Done before the texture is checked, so that the failure return below is covered too.
    gsk_renderer_unrealize(renderer.get());
    if (!texture) return fail(GuiErrorRenderFailed, "the renderer gave no picture");
    return texture;
}

std::optional<platform::Error> saveScreenshot(GtkWidget* widget, const std::string& path) {
    platform::Error error;
    auto texture = drawWidget(widget, &error);
    if (!texture) {
        error.userInfo["path"] = path;
        return error;
    }
    if (!gdk_texture_save_to_png(texture.get(), path.c_str())) {
        return screenshotError(GuiErrorCannotWriteFile, "cannot write " + path, path);
    }
    return std::nullopt;
}

}  // namespace gui
