#pragma once
// A GTK window showing a platform::Window: the window's view tree (its root view controller's
// view and everything under it) is mirrored into GTK widgets.
//
// Each view becomes a GtkFixed at the view's frame, drawing the view's background colour and
// border, holding its subviews in order (back to front); hidden views are not shown, alpha is
// the widget's opacity, clipping views clip. A GtkWebView is shown by its engine widget. The
// mirror follows the tree: every change notice of a view schedules one re-sync on a later loop
// turn. Drawing of the other view kinds (labels, images, bars) is not done here.
//
// Main thread only.

#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "CCallback.h"
#include "GObjectPtr.h"
#include "platform/Error.h"
#include "platform/ui/Window.h"

namespace gui {

class GtkWindowHost {
public:
    explicit GtkWindowHost(std::shared_ptr<platform::Window> window, const std::string& title = "Zelvo Reader");
    ~GtkWindowHost();
    GtkWindowHost(const GtkWindowHost&) = delete;
    GtkWindowHost& operator=(const GtkWindowHost&) = delete;

    platform::Window& window() const { return *window_; }
    GtkWindow* gtkWindow() const { return gtkWindow_.get(); }

    // Makes the platform window key and visible (its root screen appears) and presents the GTK
    // window.
    void show();
    // Called when the person closes the window; the window is hidden, never destroyed under us.
    // The program quits its loop here.
    void setCloseHandler(std::function<void()> handler) { closeHandler_ = std::move(handler); }

    // Brings the widgets in line with the view tree now (normally done on a later loop turn).
    void sync();
    // The widget showing `view`, nullptr when the view is not in this window's tree.
    GtkWidget* widgetForView(const platform::View* view) const;

    // Waits until the window has been laid out and painted (at most `timeoutSeconds`), then
    // writes what it shows to `path` as PNG. Answers nullopt on success.
    std::optional<platform::Error> saveScreenshot(const std::string& path, double timeoutSeconds = 5.0);

private:
    struct Node;
    void scheduleSync();
    Node& nodeFor(platform::View& view);
    void syncView(platform::View& view, Node& node);
    static void viewChanged(platform::View& view, const char* property);

    std::shared_ptr<platform::Window> window_;
    GObjectPtr<GtkWindow> gtkWindow_;
    std::unordered_map<const platform::View*, std::unique_ptr<Node>> nodes_;
    SourceHandle pendingSync_;
    SignalConnection closeRequest_;
    std::function<void()> closeHandler_;
};

}  // namespace gui
