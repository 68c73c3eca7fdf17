#pragma once
// The set-up the window's own dialogs share (alerts, the mail composer, the share sheet, the compose
// sheet).

#include <gtk/gtk.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>

namespace gui {

// A new modal window with `title` and the style class `cssClass`, over `parent` and closed with it
// when there is one.
inline GtkWindow* newDialogWindow(GtkWindow* parent, const char* title, const char* cssClass) {
    GtkWindow* window = GTK_WINDOW(gtk_window_new());
    gtk_window_set_title(window, title);
    // Its own title bar, as the window has: one the desktop draws comes at once, around an empty
    // frame, a few frames before the dialog's first picture; drawn here, all comes in one frame.
    gtk_window_set_titlebar(window, gtk_header_bar_new());
    gtk_window_set_modal(window, TRUE);
    if (parent) {
        gtk_window_set_transient_for(window, parent);
        gtk_window_set_destroy_with_parent(window, TRUE);
    }
    gtk_widget_add_css_class(GTK_WIDGET(window), cssClass);
    return window;
}

// The size a dialog asks for, no wider than the window it is over: a phone's window is narrower
// than a dialog's usual width, and a dialog that sticks out of it hides its own edges.
inline void setDialogDefaultSize(GtkWindow* window, GtkWindow* parent, int width, int height) {
    constexpr int kSideRoom = 24;
    if (parent) {
        const int over = gtk_widget_get_width(GTK_WIDGET(parent));
        if (over > 0 && width > over - kSideRoom) width = std::max(over - kSideRoom, 200);
    }
    gtk_window_set_default_size(window, width, height);
}

// Whether a dialog was given less width than a row of three buttons takes: its buttons then stand
// one under the other.
inline bool dialogIsNarrow(GtkWindow* window) {
    int width = 0, height = 0;  // this toolkit's version takes no null for either
    gtk_window_get_default_size(window, &width, &height);
    return width > 0 && width < 420;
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

// A row of `box`: a dimmed caption and its text, selectable, wrapped, as plain text (never markup).
inline void addDialogField(GtkWidget* box, const char* caption, const std::string& text) {
    GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 8);
    GtkWidget* name = gtk_label_new(caption);
    gtk_widget_add_css_class(name, "dim-label");
    gtk_box_append(GTK_BOX(row), name);
    GtkWidget* value = gtk_label_new(text.c_str());
    gtk_label_set_selectable(GTK_LABEL(value), TRUE);
    gtk_label_set_wrap(GTK_LABEL(value), TRUE);
    gtk_label_set_xalign(GTK_LABEL(value), 0);
    gtk_box_append(GTK_BOX(row), value);
    gtk_box_append(GTK_BOX(box), row);
}

// The dialogs a presenter shows, one per object it draws (a sheet, a composer). A `Dialog` holds
// its `window` and the `signals` that reach the presenter; taking one away (or ending the table)
// disconnects those before the window goes, so a closing window calls back into nothing.
template <typename Key, typename Dialog>
class DialogTable {
public:
    DialogTable() = default;
    DialogTable(const DialogTable&) = delete;
    DialogTable& operator=(const DialogTable&) = delete;
    ~DialogTable() {
        for (auto& [key, dialog] : dialogs_) close(*dialog);
    }

    bool contains(const Key* key) const { return dialogs_.count(key) != 0; }
    Dialog* find(const Key* key) const {
        auto found = dialogs_.find(key);
        return found == dialogs_.end() ? nullptr : found->second.get();
    }
    // Keeps the dialog and shows its window.
    void present(const Key* key, std::unique_ptr<Dialog> dialog) {
        GtkWindow* shown = dialog->window.get();
        dialogs_[key] = std::move(dialog);
        gtk_window_present(shown);
    }
    void remove(const Key* key) {
        auto found = dialogs_.find(key);
        if (found == dialogs_.end()) return;
        std::unique_ptr<Dialog> dialog = std::move(found->second);
        dialogs_.erase(found);
        close(*dialog);
    }

private:
    static void close(Dialog& dialog) {
        dialog.signals.clear();
        gtk_window_destroy(dialog.window.get());
    }
    std::map<const Key*, std::unique_ptr<Dialog>> dialogs_;
};

}  // namespace gui
