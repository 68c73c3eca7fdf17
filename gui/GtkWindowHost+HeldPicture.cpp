#include "GtkWindowHost+Parts.h"

#include <pango/pangocairo.h>

#include <utility>

#include "StepSpinner.h"
#include "WidgetPicture.h"
#include "Screenshot.h"
#include "platform/Log.h"

namespace gui {

using platform::View;

namespace {

// The window's own loading state in a page's place: a shade that is never white, a spinner and
// "Loading…" under it; in a strip too low for that (a toolbar's), the spinner fits the strip and
// the words stand beside it.
void drawLoadingState(cairo_t* cr, int width, int height) {
    const unsigned shade = GtkWindowHost::kLoadingShade;
    cairo_set_source_rgb(cr, ((shade >> 16) & 0xff) / 255.0, ((shade >> 8) & 0xff) / 255.0, (shade & 0xff) / 255.0);
    cairo_paint(cr);
    PangoLayout* layout = pango_cairo_create_layout(cr);
    PangoFontDescription* font = pango_font_description_from_string("Sans");
    const bool strip = height < 100;
    pango_font_description_set_absolute_size(font, (strip ? std::min(14.0, height * 0.3) : 14) * PANGO_SCALE);
    pango_layout_set_font_description(layout, font);
    pango_font_description_free(font);
    pango_layout_set_text(layout, "Loading\u2026", -1);
    int textWidth = 0, textHeight = 0;
    pango_layout_get_pixel_size(layout, &textWidth, &textHeight);
    const double radius = strip ? std::min(15.5, height * 0.3) : 15.5;
    double cx = width / 2.0, cy = std::min(height / 2.0, 160.0);
    double textX = cx - textWidth / 2.0, textY = cy + 24;
    if (strip) {
        const double start = (width - (2 * radius + 8 + textWidth)) / 2.0;
        cx = start + radius;
        textX = start + 2 * radius + 8;
        textY = cy - textHeight / 2.0;
    }
    drawSpinner(cr, cx, cy, radius, platform::Color::withWhite(0.25), spinnerStep());
    cairo_set_source_rgb(cr, 0.25, 0.25, 0.25);
    cairo_move_to(cr, textX, textY);
    pango_cairo_show_layout(cr, layout);
    g_object_unref(layout);
}

}  // namespace

bool GtkWindowHost::coverUntilPagesDrawn() {
    // The tree's picture only: the status-bar strip is drawn once, over it, as it is now (a
    // picture of it would show its clock and the live one on top of each other).
    GtkWidget* tree = gtk_overlay_get_child(GTK_OVERLAY(content_.get()));
    auto still = tree ? drawWidget(tree) : GObjectPtr<GdkTexture>();
    if (!still) return false;
    // What the picture shows of each view: a slide brings in with its screen what was not there.
    for (auto& [view, node] : nodes_)
        node->inPicture = gtk_widget_is_drawable(node->widget.get()) && gtk_widget_get_opacity(node->widget.get()) > 0;
    // The clock keeps the look it shows until no picture lies under it (one taken while an
    // earlier picture still lies there shows that one's strip).
    if (!statusBarOfPicture_) statusBarOfPicture_ = StatusBarShown{statusBarHidden_, statusBarStyle_};
    cover_ = GObjectPtr<GtkWidget>::sink(gtk_picture_new_for_paintable(GDK_PAINTABLE(still.get())));
    gtk_picture_set_content_fit(GTK_PICTURE(cover_.get()), GTK_CONTENT_FIT_FILL);
    gtk_overlay_add_overlay(GTK_OVERLAY(content_.get()), cover_.get());
    // The strip stays the top overlay.
    gtk_overlay_remove_overlay(GTK_OVERLAY(content_.get()), statusBar_.get());
    gtk_overlay_add_overlay(GTK_OVERLAY(content_.get()), statusBar_.get());
    coveredSince_ = g_get_monotonic_time();
    toldLate_ = false;
    ZVLog("[WINDOW] a screen comes: the window shows what it showed until its pages are drawn");
    using Tick = BoxFor<gboolean(GtkWidget*, GdkFrameClock*)>;
    coverTick_ = gtk_widget_add_tick_callback(content_.get(), &Tick::Box::call, Tick::make([this](GtkWidget*, GdkFrameClock*) -> gboolean {
        const guint tick = std::exchange(coverTick_, 0);  // removed by our answer when it goes
        if (revealDrawnPages()) return G_SOURCE_REMOVE;
        if (g_get_monotonic_time() - coveredSince_ < kHeldPictureSeconds * 1e6) {
            coverTick_ = tick;
            return G_SOURCE_CONTINUE;
        }
        showLoadingStates();
        return G_SOURCE_REMOVE;
    }, G_SOURCE_REMOVE), &Tick::Box::destroy);
    return true;
}

bool GtkWindowHost::revealDrawnPages() {
    if (!cover_) return false;
    gint64 drawnAt = 0;
    if (!pagesDrawn(&drawnAt)) return false;
    // Pages drawn before the change count from the change.
    const gint64 now = g_get_monotonic_time();
    ZVLog("[WINDOW] pages came on screen %.0f ms after the change, %.0f ms after they were drawn",
          (now - coveredSince_) / 1e3, (now - std::max(coveredSince_, drawnAt)) / 1e3);
    uncover();
    nameAfterNextPaint();  // by the frame that paints what the picture hid
    return true;
}

void GtkWindowHost::pageReportedDrawn() {
    // The tick's own questions, asked now: the frame that shows the page is the next one.
    if (coverTick_) revealDrawnPages();
    if (const guint tick = loadingTick_) {
        followLoadingPages();
        if (!loadingTick_) gtk_widget_remove_tick_callback(content_.get(), tick);
    }
}

void GtkWindowHost::showLoadingStates() {
    int coming = 0;
    forShownWebViews(*window_, [&](GtkWebView& webView) {
        if (!canBeSeen(webView, *window_) || webView.pageDrawing() != GtkWebView::PageDrawing::Coming) return;
        auto found = nodes_.find(&webView);
        if (found == nodes_.end() || !found->second->seen) return;
        found->second->loading = true;
        found->second->loadingSince = coveredSince_;
        ++coming;
    });
    ZVLog("[WINDOW] %d page(s) not drawn within %.1f s: the window shows the screen with their loading state", coming,
          kHeldPictureSeconds);
    // The loading state and what the picture hid come in the same frame.
    for (auto& [view, node] : nodes_) {
        if (!node->loading) continue;
        if (auto shown = node->view.lock()) syncLoadingState(*shown, *node);
    }
    uncover();
    nameAfterNextPaint();
}

void GtkWindowHost::syncLoadingState(View& page, Node& node) {
    auto* webView = dynamic_cast<GtkWebView*>(&page);
    if (node.loading && (!webView || webView->pageDrawing() != GtkWebView::PageDrawing::Coming)) node.loading = false;
    if (!node.loading || !node.parent) {
        node.dropVeil();
        return;
    }
    if (!node.veil) {
        node.veil = GObjectPtr<GtkWidget>::sink(gtk_drawing_area_new());
        gtk_widget_set_can_target(node.veil.get(), FALSE);
        gtk_drawing_area_set_draw_func(
            GTK_DRAWING_AREA(node.veil.get()),
            [](GtkDrawingArea*, cairo_t* cr, int width, int height, gpointer) { drawLoadingState(cr, width, height); },
            nullptr, nullptr);
    }
    if (gtk_widget_get_parent(node.veil.get()) != node.parent) {
        if (gtk_widget_get_parent(node.veil.get())) gtk_widget_unparent(node.veil.get());
        gtk_widget_insert_after(node.veil.get(), node.parent, node.widget.get());
    }
    const int width = pixels(node.size.width), height = pixels(node.size.height);
    gtk_drawing_area_set_content_width(GTK_DRAWING_AREA(node.veil.get()), width);
    gtk_drawing_area_set_content_height(GTK_DRAWING_AREA(node.veil.get()), height);
    gtk_widget_set_visible(node.veil.get(), gtk_widget_get_visible(node.widget.get()));
    node.applyPlacement();
    if (!loadingTick_) {
        using Tick = BoxFor<gboolean(GtkWidget*, GdkFrameClock*)>;
        loadingTick_ = gtk_widget_add_tick_callback(content_.get(), &Tick::Box::call, Tick::make([this](GtkWidget*, GdkFrameClock*) -> gboolean {
            followLoadingPages();
            if (loadingTick_) return G_SOURCE_CONTINUE;
            return G_SOURCE_REMOVE;
        }, G_SOURCE_REMOVE), &Tick::Box::destroy);
    }
}

void GtkWindowHost::followLoadingPages() {
    const gint64 now = g_get_monotonic_time();
    bool anyLoading = false;
    for (auto& [view, node] : nodes_) {
        if (!node->loading) continue;
        auto shown = node->view.lock();
        auto* webView = dynamic_cast<GtkWebView*>(shown.get());
        if (!node->seen || !webView || webView->pageDrawing() != GtkWebView::PageDrawing::Coming) {
            if (webView && webView->pageDrawing() == GtkWebView::PageDrawing::Drawn)
                ZVLog("[WINDOW] pages came on screen %.0f ms after the change, %.0f ms after they were drawn",
                      (now - node->loadingSince) / 1e3, (now - std::max(node->loadingSince, webView->drawnAt())) / 1e3);
            node->loading = false;
            node->dropVeil();
            nameAfterNextPaint();
            continue;
        }
        anyLoading = true;
        if (now - node->loadingSince > kSlowPageSeconds * 1e6 && !toldLate_) {
            toldLate_ = true;
            ZVLog("[WINDOW] a page was not drawn within %.0f s: its loading state shows until it is", kSlowPageSeconds);
        }
        // The spinner turns.
        if (node->veil && node->veilStep != spinnerStep()) {
            node->veilStep = spinnerStep();
            gtk_widget_queue_draw(node->veil.get());
        }
    }
    if (!anyLoading) loadingTick_ = 0;  // removed by the tick's answer
}

void GtkWindowHost::veilEndedPages() {
    // The engine has nothing to draw of a page whose process ended: its widget shows white until
    // the page loaded again is drawn. No screen changes, so no picture is held: the loading state
    // takes the page's place at once (a held picture shows until its own bound, then this).
    if (cover_) return;
    const gint64 now = g_get_monotonic_time();
    forShownWebViews(*window_, [&](GtkWebView& webView) {
        if (!canBeSeen(webView, *window_) || webView.pageDrawing() != GtkWebView::PageDrawing::Coming) return;
        auto found = nodes_.find(&webView);
        if (found == nodes_.end() || !found->second->seen || found->second->loading) return;
        ZVLog("[WINDOW] a page's web process ended: the window shows its loading state until it is drawn again");
        found->second->loading = true;
        found->second->loadingSince = now;
        syncLoadingState(webView, *found->second);
    });
}

bool GtkWindowHost::showsLoadingState(const View& page) const {
    auto found = nodes_.find(&page);
    return found != nodes_.end() && found->second->seen && found->second->loading && found->second->veil &&
           gtk_widget_get_mapped(found->second->veil.get());
}

bool GtkWindowHost::pagesShown() const {
    bool shown = true;
    forShownWebViews(*window_, [&](GtkWebView& webView) {
        if (!canBeSeen(webView, *window_) || webView.pageDrawing() != GtkWebView::PageDrawing::Coming) return;
        auto found = nodes_.find(&webView);
        if (found == nodes_.end() || !found->second->loading) shown = false;
    });
    return shown;
}

bool GtkWindowHost::pagesDrawn(gint64* lastDrawnAt) const {
    bool drawn = true;
    forShownWebViews(*window_, [&](GtkWebView& webView) {
        if (!canBeSeen(webView, *window_)) return;
        switch (webView.pageDrawing()) {
            case GtkWebView::PageDrawing::Drawn:
                *lastDrawnAt = std::max(*lastDrawnAt, webView.drawnAt());
                break;
            case GtkWebView::PageDrawing::Coming: drawn = false; break;
            // Nothing comes (no page given, or its engine's process ended): not waited for.
            case GtkWebView::PageDrawing::Nothing: break;
        }
    });
    return drawn;
}

void GtkWindowHost::uncover() {
    if (coverTick_) gtk_widget_remove_tick_callback(content_.get(), coverTick_);
    coverTick_ = 0;
    if (!cover_) return;
    gtk_overlay_remove_overlay(GTK_OVERLAY(content_.get()), cover_.get());
    cover_.reset();
    followWhatLiesUnderTheClock();
}

bool GtkWindowHost::pictureUnderTheClock() const {
    if (cover_) return true;
    const double band = statusBarHeight();
    for (const auto& [view, node] : nodes_) {
        GtkWidget* underlay = node->underlay.get();
        if (!underlay || !gtk_widget_get_parent(underlay)) continue;
        graphene_rect_t shown;
        if (!gtk_widget_compute_bounds(underlay, content_.get(), &shown)) continue;
        // What the widgets around it let be seen of it.
        for (GtkWidget* around = gtk_widget_get_parent(underlay); around && around != content_.get();
             around = gtk_widget_get_parent(around)) {
            graphene_rect_t clip;
            if (gtk_widget_get_overflow(around) == GTK_OVERFLOW_HIDDEN && gtk_widget_compute_bounds(around, content_.get(), &clip) &&
                !graphene_rect_intersection(&shown, &clip, &shown))
                shown = GRAPHENE_RECT_INIT(0, 0, 0, 0);
        }
        if (shown.size.width > 0 && shown.size.height > 0 && shown.origin.y < band) return true;
    }
    return false;
}

void GtkWindowHost::followWhatLiesUnderTheClock() {
    if (!statusBarOfPicture_ || pictureUnderTheClock()) return;
    statusBarOfPicture_.reset();
    showStatusBar();
}

}  // namespace gui
