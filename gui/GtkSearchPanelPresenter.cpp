/*
 * Shows a search panel as a GTK dialog and carries input and results between the two. Entry and
 * list signals look the panel up in dialogs_, lock its weak pointer and call setQuery, pick or
 * close on it; panelChanged then rebuilds the rows and the status line from the panel's matches.
 * Rows stand in the same order as the matches, so a row index serves directly as a match index.
 * The dialog is removed by dismissPanel or the destructor, not by the window's own close button.
 */
#include "GtkSearchPanelPresenter.h"
#include "DialogWindow.h"

#include "GtkAlertPresenter.h"

#include <string>

namespace gui {

namespace {

// How a kind reads in the list.
const char* kindName(const std::string& contentType) {
    if (contentType == "article") return "Article";
    if (contentType == "book") return "Book";
    if (contentType == "customContent") return "Saved content";
    return "Item";
}

// Builds one row as two stacked labels. The returned widget is not yet owned by anyone; appending
// it to the list box gives it an owner, and the list wraps it in a GtkListBoxRow.
GtkWidget* matchRow(const platform::SearchMatch& match) {
    GtkWidget* row = gtk_box_new(GTK_ORIENTATION_VERTICAL, 2);
    gtk_widget_set_margin_top(row, 4);
    gtk_widget_set_margin_bottom(row, 4);
    // Titles come from the server: shown as text, never as markup.
    GtkWidget* title = gtk_label_new(match.title.empty() ? "(no title)" : match.title.c_str());
    gtk_label_set_xalign(GTK_LABEL(title), 0);
    // A long title is cut at its end, so it does not force the list wider than the dialog.
    gtk_label_set_ellipsize(GTK_LABEL(title), PANGO_ELLIPSIZE_END);
    gtk_box_append(GTK_BOX(row), title);
    GtkWidget* kind = gtk_label_new(kindName(match.contentType));
    gtk_label_set_xalign(GTK_LABEL(kind), 0);
    gtk_widget_add_css_class(kind, "dim-label");
    gtk_box_append(GTK_BOX(row), kind);
    return row;
}

}  // namespace

GtkSearchPanelPresenter::GtkSearchPanelPresenter(GtkWindow* parent) : parent_(parent) {}

GtkSearchPanelPresenter::~GtkSearchPanelPresenter() {
    for (auto& [key, dialog] : dialogs_) {
        // Handlers are disconnected before the window is destroyed, so nothing emitted during the
        // teardown can call back into a presenter that is going away. The panels themselves are
        // not told.
        dialog->signals.clear();
        gtk_window_destroy(dialog->window.get());
    }
}

void GtkSearchPanelPresenter::showPanel(platform::SearchPanel& panel) {
    // A panel has at most one dialog; showing it again changes nothing.
    if (dialogs_.count(&panel)) return;
    auto dialog = std::make_unique<Dialog>();
    // The dialog does not keep its panel alive, so each handler has to lock this pointer and cope
    // with a panel that is gone.
    dialog->panel = panel.weak_from_this();
    GtkWindow* window = newDialogWindow(parent_, "Search", "zv-search-panel");
    // This reference keeps the window pointer valid until the dialog entry is dropped, even after
    // gtk_window_destroy has released GTK's own.
    dialog->window = GObjectPtr<GtkWindow>::ref(window);
    setDialogDefaultSize(window, parent_, 420, 420);

    GtkWidget* box = newDialogBox(8, 12, 12, 12);
    dialog->entry = gtk_search_entry_new();
    g_object_set(dialog->entry, "placeholder-text", "Articles, books and saved content", nullptr);
    gtk_box_append(GTK_BOX(box), dialog->entry);
    dialog->status = gtk_label_new("");
    gtk_label_set_xalign(GTK_LABEL(dialog->status), 0);
    gtk_widget_add_css_class(dialog->status, "dim-label");
    gtk_box_append(GTK_BOX(box), dialog->status);
    dialog->list = gtk_list_box_new();
    gtk_list_box_set_selection_mode(GTK_LIST_BOX(dialog->list), GTK_SELECTION_SINGLE);
    GtkWidget* scroller = gtk_scrolled_window_new();
    gtk_scrolled_window_set_child(GTK_SCROLLED_WINDOW(scroller), dialog->list);
    gtk_widget_set_vexpand(scroller, TRUE);
    gtk_box_append(GTK_BOX(box), scroller);
    gtk_window_set_child(window, box);

    // The handlers use this pointer only to look up the map and never dereference it; the panel
    // itself is reached through the weak pointer.
    const platform::SearchPanel* key = &panel;
    // GtkSearchEntry emits this signal after a short pause in typing, so a quick run of keys leads
    // to one query instead of one for each letter.
    dialog->signals.push_back(SignalConnection::connect<void(GtkSearchEntry*)>(
        dialog->entry, "search-changed", [this, key](GtkSearchEntry* entry) {
            auto found = dialogs_.find(key);
            if (found == dialogs_.end()) return;
            if (auto shown = found->second->panel.lock())
                shown->setQuery(gtk_editable_get_text(GTK_EDITABLE(entry)));
        }));
    // The arrows choose among the matches while the focus stays in the entry (typing goes on),
    // and Return there opens the chosen one (the first when none is chosen).
    GtkEventController* arrows = gtk_event_controller_key_new();
    // In the capture phase the arrows arrive here before the entry's inner text widget can use
    // them, for example to move the focus away.
    gtk_event_controller_set_propagation_phase(arrows, GTK_PHASE_CAPTURE);
    dialog->signals.push_back(SignalConnection::connect<gboolean(GtkEventControllerKey*, guint, guint, GdkModifierType)>(
        arrows, "key-pressed",
        [this, key](GtkEventControllerKey*, guint keyval, guint, GdkModifierType state) -> gboolean {
            // Combinations with Ctrl, Alt or Super are passed on untouched, so shortcuts keep
            // working in the entry.
            if (state & (GDK_CONTROL_MASK | GDK_ALT_MASK | GDK_SUPER_MASK)) return FALSE;
            if (keyval == GDK_KEY_Down || keyval == GDK_KEY_KP_Down) return moveChoice(key, 1);
            if (keyval == GDK_KEY_Up || keyval == GDK_KEY_KP_Up) return moveChoice(key, -1);
            return FALSE;
        },
        FALSE));
    // The entry takes over the controller here, so it needs no unref and goes away with the entry.
    gtk_widget_add_controller(dialog->entry, arrows);
    dialog->signals.push_back(SignalConnection::connect<void(GtkSearchEntry*)>(
        dialog->entry, "activate", [this, key](GtkSearchEntry*) {
            auto found = dialogs_.find(key);
            if (found == dialogs_.end()) return;
            GtkListBoxRow* chosen = gtk_list_box_get_selected_row(GTK_LIST_BOX(found->second->list));
            pick(key, chosen ? gtk_list_box_row_get_index(chosen) : 0);
        }));
    dialog->signals.push_back(SignalConnection::connect<void(GtkListBox*, GtkListBoxRow*)>(
        dialog->list, "row-activated",
        [this, key](GtkListBox*, GtkListBoxRow* row) { pick(key, gtk_list_box_row_get_index(row)); }));
    closeOnEscape(window);
    dialog->signals.push_back(SignalConnection::connect<gboolean(GtkWindow*)>(
        window, "close-request",
        [this, key](GtkWindow*) -> gboolean {
            auto found = dialogs_.find(key);
            if (found != dialogs_.end())
                if (auto shown = found->second->panel.lock()) shown->close();
            return TRUE;  // the dialog goes when the panel closes
        },
        TRUE));
    // Puts back the text of a panel that already has a query. The signal is connected by now, so
    // this also leads to a setQuery with the same text.
    if (!panel.query().empty())
        gtk_editable_set_text(GTK_EDITABLE(dialog->entry), panel.query().c_str());
    fill(*dialog, panel);
    // Taken before the move below, which leaves the local dialog pointer empty.
    GtkWindow* shown = dialog->window.get();
    // The entry goes into the map before the window is presented, because every handler finds its
    // dialog there.
    dialogs_[key] = std::move(dialog);
    gtk_window_present(shown);
}

// Rebuilds all rows instead of comparing old and new, so the chosen row is lost and Enter picks
// the first match again. Three matches give "3 found", none gives "Nothing found", and an empty
// query leaves the status blank.
void GtkSearchPanelPresenter::fill(Dialog& dialog, const platform::SearchPanel& panel) {
    while (GtkWidget* child = gtk_widget_get_first_child(dialog.list)) gtk_list_box_remove(GTK_LIST_BOX(dialog.list), child);
    for (const auto& match : panel.matches()) gtk_list_box_append(GTK_LIST_BOX(dialog.list), matchRow(match));
    std::string status;
    if (!panel.query().empty())
        status = panel.matches().empty() ? "Nothing found" : std::to_string(panel.matches().size()) + " found";
    gtk_label_set_text(GTK_LABEL(dialog.status), status.c_str());
}

// A panel without a dialog is ignored. The entry's text is left alone, so results coming in do not
// disturb typing.
void GtkSearchPanelPresenter::panelChanged(platform::SearchPanel& panel) {
    auto found = dialogs_.find(&panel);
    if (found != dialogs_.end()) fill(*found->second, panel);
}

// Turns a row index into a match index. Negative rows are dropped here, which also makes the cast
// to an unsigned type sound; the upper end is not checked against the matches.
void GtkSearchPanelPresenter::pick(const platform::SearchPanel* key, int row) {
    auto found = dialogs_.find(key);
    if (found == dialogs_.end() || row < 0) return;
    if (auto panel = found->second->panel.lock()) panel->pick(static_cast<size_t>(row));
}

// With three rows and none chosen, Down gives index 0; Down from row 2 gives 3, where no row
// exists; Up from row 0 gives -1, which clears the choice. All of these return true, so the key
// press stops here and the focus stays in the entry.
bool GtkSearchPanelPresenter::moveChoice(const platform::SearchPanel* key, int step) {
    auto found = dialogs_.find(key);
    if (found == dialogs_.end()) return false;
    GtkListBox* list = GTK_LIST_BOX(found->second->list);
    GtkListBoxRow* chosen = gtk_list_box_get_selected_row(list);
    // From the entry the first Down chooses the first match; Up from the first match chooses none.
    const int at = chosen ? gtk_list_box_row_get_index(chosen) + step : (step > 0 ? 0 : -1);
    if (at < 0) {
        gtk_list_box_unselect_all(list);
        return true;
    }
    GtkListBoxRow* next = gtk_list_box_get_row_at_index(list, at);
    if (!next) return true;  // past the last match: it stays chosen
    gtk_list_box_select_row(list, next);
    // Scrolled into view without taking the focus from the entry.
    GtkWidget* scroller = gtk_widget_get_ancestor(GTK_WIDGET(list), GTK_TYPE_SCROLLED_WINDOW);
    GtkAdjustment* scroll = scroller ? gtk_scrolled_window_get_vadjustment(GTK_SCROLLED_WINDOW(scroller)) : nullptr;
    graphene_rect_t bounds;
    // Bounds are measured relative to the list, the same coordinates the scroll offset counts in.
    // With rows 44 high, a page of 300 and an offset of 0, row 7 spans 308 to 352, so the offset
    // becomes 52 and the row sits at the bottom edge. A row already fully visible moves nothing.
    if (scroll && gtk_widget_compute_bounds(GTK_WIDGET(next), GTK_WIDGET(list), &bounds)) {
        const double top = bounds.origin.y, bottom = top + bounds.size.height;
        const double shown = gtk_adjustment_get_value(scroll), page = gtk_adjustment_get_page_size(scroll);
        if (top < shown) gtk_adjustment_set_value(scroll, top);
        else if (bottom > shown + page) gtk_adjustment_set_value(scroll, bottom - page);
    }
    return true;
}

void GtkSearchPanelPresenter::dismissPanel(platform::SearchPanel& panel) {
    auto found = dialogs_.find(&panel);
    if (found == dialogs_.end()) return;
    // The dialog leaves the map before its window is destroyed, so a call that arrives during the
    // teardown finds no entry and returns.
    std::unique_ptr<Dialog> dialog = std::move(found->second);
    dialogs_.erase(found);
    dialog->signals.clear();
    gtk_window_destroy(dialog->window.get());
}

// The result is borrowed from the map and is valid only until the panel is dismissed.
const GtkSearchPanelPresenter::Dialog* GtkSearchPanelPresenter::find(const platform::SearchPanel& panel) const {
    auto found = dialogs_.find(&panel);
    return found == dialogs_.end() ? nullptr : found->second.get();
}

GtkWindow* GtkSearchPanelPresenter::dialogFor(const platform::SearchPanel& panel) const {
    const Dialog* dialog = find(panel);
    return dialog ? dialog->window.get() : nullptr;
}

GtkWidget* GtkSearchPanelPresenter::entryOf(const platform::SearchPanel& panel) const {
    const Dialog* dialog = find(panel);
    return dialog ? dialog->entry : nullptr;
}

GtkWidget* GtkSearchPanelPresenter::listOf(const platform::SearchPanel& panel) const {
    const Dialog* dialog = find(panel);
    return dialog ? dialog->list : nullptr;
}

}  // namespace gui
