#pragma once
// The set-up the window's own dialogs share (alerts, the mail composer, the share sheet).

#include <gtk/gtk.h>

namespace gui {

// A new modal window with `title` and the style class `cssClass`, over `parent` and closed with it
// when there is one.
inline GtkWindow* newDialogWindow(GtkWindow* parent, const char* title, const char* cssClass) {
    GtkWindow* window = GTK_WINDOW(gtk_window_new());
    gtk_window_set_title(window, title);
    gtk_window_set_modal(window, TRUE);
    if (parent) {
        gtk_window_set_transient_for(window, parent);
        gtk_window_set_destroy_with_parent(window, TRUE);
    }
    gtk_widget_add_css_class(GTK_WIDGET(window), cssClass);
    return window;
}

// A vertical box with `spacing` between its children and the given margins (`sides` left and right).
inline GtkWidget* newDialogBox(int spacing, int top, int bottom, int sides) {
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, spacing);
    gtk_widget_set_margin_top(box, top);
    gtk_widget_set_margin_bottom(box, bottom);
    gtk_widget_set_margin_start(box, sides);
    gtk_widget_set_margin_end(box, sides);
    return box;
}

}  // namespace gui
