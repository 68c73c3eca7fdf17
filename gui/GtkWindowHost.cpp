#include "GtkWindowHost.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "GtkWebView.h"
#include "Screenshot.h"

namespace gui {

using platform::Color;
using platform::View;

namespace {

// Hosts alive now; the one view-change observer tells each of them.
std::vector<GtkWindowHost*>& liveHosts() {
    static std::vector<GtkWindowHost*> hosts;
    return hosts;
}

int pixels(double value) { return std::isfinite(value) ? std::max(0, static_cast<int>(std::lround(value))) : 0; }

}  // namespace

// What a view's background draws; shared with the drawing area's draw function.
struct Look {
    std::optional<Color> background;
    double borderWidth = 0;
    Color borderColor;
    double cornerRadius = 0;
};

struct GtkWindowHost::Node {
    std::weak_ptr<View> view;
    GObjectPtr<GtkWidget> widget;      // a GtkFixed, or a web view's engine widget
    GObjectPtr<GtkWidget> background;  // containers: the drawing area under the subviews
    std::shared_ptr<Look> look = std::make_shared<Look>();
    bool isWebView = false;
    bool seen = false;
};

namespace {

void roundedRectangle(cairo_t* cr, double x, double y, double w, double h, double r) {
    r = std::min({r, w / 2, h / 2});
    if (r <= 0) {
        cairo_rectangle(cr, x, y, w, h);
        return;
    }
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
    cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

void drawLook(const Look& look, cairo_t* cr, int width, int height) {
    if (look.background && look.background->alpha > 0) {
        const Color& c = *look.background;
        cairo_set_source_rgba(cr, c.red, c.green, c.blue, c.alpha);
        roundedRectangle(cr, 0, 0, width, height, look.cornerRadius);
        cairo_fill(cr);
    }
    if (look.borderWidth > 0 && look.borderColor.alpha > 0) {
        const Color& c = look.borderColor;
        double half = look.borderWidth / 2;
        cairo_set_source_rgba(cr, c.red, c.green, c.blue, c.alpha);
        cairo_set_line_width(cr, look.borderWidth);
        roundedRectangle(cr, half, half, width - look.borderWidth, height - look.borderWidth,
                         std::max(0.0, look.cornerRadius - half));
        cairo_stroke(cr);
    }
}

}  // namespace

GtkWindowHost::GtkWindowHost(std::shared_ptr<platform::Window> window, const std::string& title)
    : window_(std::move(window)) {
    // GTK owns new toplevels; we keep a reference of our own and destroy the window when we go.
    gtkWindow_ = GObjectPtr<GtkWindow>::ref(GTK_WINDOW(gtk_window_new()));
    gtk_window_set_title(gtkWindow_.get(), title.c_str());
    const platform::Rect& bounds = window_->bounds();
    gtk_window_set_default_size(gtkWindow_.get(), pixels(bounds.size.width), pixels(bounds.size.height));
    closeRequest_ = SignalConnection::connect<gboolean(GtkWindow*)>(
        gtkWindow_.get(), "close-request",
        [this](GtkWindow* gtkWindow) -> gboolean {
            gtk_widget_set_visible(GTK_WIDGET(gtkWindow), FALSE);
            if (closeHandler_) closeHandler_();
            return TRUE;
        },
        TRUE);

    if (liveHosts().empty()) View::setChangeObserver(&GtkWindowHost::viewChanged);
    liveHosts().push_back(this);
    sync();
}

GtkWindowHost::~GtkWindowHost() {
    auto& hosts = liveHosts();
    hosts.erase(std::remove(hosts.begin(), hosts.end(), this), hosts.end());
    if (hosts.empty()) View::setChangeObserver(nullptr);
    pendingSync_.cancel();
    closeRequest_.disconnect();
    // Engine widgets belong to their web views, which may outlive this window.
    for (auto& [view, node] : nodes_) {
        if (node->isWebView && gtk_widget_get_parent(node->widget.get())) gtk_widget_unparent(node->widget.get());
    }
    gtk_window_destroy(gtkWindow_.get());
    nodes_.clear();
}

void GtkWindowHost::viewChanged(View& /*view*/, const char* /*property*/) {
    for (GtkWindowHost* host : liveHosts()) host->scheduleSync();
}

void GtkWindowHost::scheduleSync() {
    if (pendingSync_.isActive()) return;
    pendingSync_ = SourceHandle::idle([this] {
        sync();
        return false;
    });
}

void GtkWindowHost::show() {
    if (!window_->isVisible()) window_->makeKeyAndVisible();
    sync();
    gtk_window_present(gtkWindow_.get());
}

GtkWidget* GtkWindowHost::widgetForView(const View* view) const {
    auto found = nodes_.find(view);
    if (found == nodes_.end() || !found->second->seen) return nullptr;
    return found->second->widget.get();
}

GtkWindowHost::Node& GtkWindowHost::nodeFor(View& view) {
    auto& slot = nodes_[&view];
    // A node left by a view that has gone (another view may have its address now) is replaced.
    if (slot && slot->view.lock().get() != &view) {
        if (GtkWidget* old = slot->widget.get(); old && gtk_widget_get_parent(old)) gtk_widget_unparent(old);
        slot.reset();
    }
    if (slot) return *slot;

    slot = std::make_unique<Node>();
    Node& node = *slot;
    node.view = view.weak_from_this();
    if (auto* webView = dynamic_cast<GtkWebView*>(&view)) {
        node.isWebView = true;
        node.widget = GObjectPtr<GtkWidget>::ref(webView->widget());
        return node;
    }
    node.widget = GObjectPtr<GtkWidget>::sink(gtk_fixed_new());
    node.background = GObjectPtr<GtkWidget>::sink(gtk_drawing_area_new());
    gtk_widget_set_can_target(node.background.get(), FALSE);
    using Draw = BoxFor<void(GtkDrawingArea*, cairo_t*, int, int)>;
    std::shared_ptr<Look> look = node.look;
    gtk_drawing_area_set_draw_func(
        GTK_DRAWING_AREA(node.background.get()), &Draw::Box::call,
        Draw::make([look](GtkDrawingArea*, cairo_t* cr, int width, int height) { drawLook(*look, cr, width, height); }),
        &Draw::Box::destroy);
    gtk_fixed_put(GTK_FIXED(node.widget.get()), node.background.get(), 0, 0);
    return node;
}

void GtkWindowHost::syncView(View& view, Node& node) {
    node.seen = true;
    GtkWidget* widget = node.widget.get();
    const platform::Rect& bounds = view.bounds();
    gtk_widget_set_size_request(widget, pixels(bounds.size.width), pixels(bounds.size.height));
    gtk_widget_set_visible(widget, !view.isHidden());
    gtk_widget_set_opacity(widget, std::clamp(view.alpha(), 0.0, 1.0));
    gtk_widget_set_overflow(widget, view.clipsToBounds() ? GTK_OVERFLOW_HIDDEN : GTK_OVERFLOW_VISIBLE);
    if (node.isWebView) return;  // the engine draws the page and its scrolling itself

    node.look->background = view.backgroundColor();
    node.look->borderWidth = view.borderWidth();
    node.look->borderColor = view.borderColor();
    node.look->cornerRadius = view.cornerRadius();
    GtkWidget* background = node.background.get();
    gtk_drawing_area_set_content_width(GTK_DRAWING_AREA(background), pixels(bounds.size.width));
    gtk_drawing_area_set_content_height(GTK_DRAWING_AREA(background), pixels(bounds.size.height));
    gtk_widget_queue_draw(background);

    GtkFixed* fixed = GTK_FIXED(widget);
    GtkWidget* previous = background;
    for (const auto& subview : view.subviews()) {
        Node& child = nodeFor(*subview);
        syncView(*subview, child);
        GtkWidget* childWidget = child.widget.get();
        platform::Rect frame = subview->frame();
        double x = frame.origin.x - bounds.origin.x;
        double y = frame.origin.y - bounds.origin.y;
        if (gtk_widget_get_parent(childWidget) != widget) {
            if (gtk_widget_get_parent(childWidget)) gtk_widget_unparent(childWidget);
            gtk_fixed_put(fixed, childWidget, x, y);
        }
        gtk_widget_insert_after(childWidget, widget, previous);  // back to front, as the subviews
        gtk_fixed_move(fixed, childWidget, x, y);
        previous = childWidget;
    }
    // Whatever follows the last subview left this view.
    for (GtkWidget* stale = gtk_widget_get_next_sibling(previous); stale;) {
        GtkWidget* next = gtk_widget_get_next_sibling(stale);
        gtk_widget_unparent(stale);
        stale = next;
    }
}

void GtkWindowHost::sync() {
    pendingSync_.cancel();
    for (auto& [view, node] : nodes_) node->seen = false;
    Node& root = nodeFor(*window_);
    syncView(*window_, root);
    if (gtk_window_get_child(gtkWindow_.get()) != root.widget.get()) {
        gtk_window_set_child(gtkWindow_.get(), root.widget.get());
    }
    for (auto it = nodes_.begin(); it != nodes_.end();) {
        if (it->second->seen) {
            ++it;
            continue;
        }
        if (GtkWidget* old = it->second->widget.get(); old && gtk_widget_get_parent(old)) gtk_widget_unparent(old);
        it = nodes_.erase(it);
    }
}

std::optional<platform::Error> GtkWindowHost::saveScreenshot(const std::string& path, double timeoutSeconds) {
    sync();
    GtkWidget* widget = GTK_WIDGET(gtkWindow_.get());
    waitForFrames(widget, 2, timeoutSeconds);
    return gui::saveScreenshot(widget, path);
}

}  // namespace gui
