/*
 * Shows event editors as modal-style dialogs with a title and separate day and time fields, and
 * passes the typed texts to the editor on Save. Dialogs are stored under the editor's address, and
 * the button handlers find them again by that address and lock a weak pointer to the editor. The
 * editor checks the texts: a problem is shown under the fields and the dialog stays, otherwise the
 * editor saves. Neither Save nor Cancel removes a dialog here; that happens when the editor calls
 * dismissEditor.
 */
#include "GtkEventEditorPresenter.h"

#include "GtkAlertPresenter.h"

#include <string>

namespace gui {

namespace {

GtkWidget* newEditorEntry(const std::string& text, const char* placeholder, int widthChars) {
    GtkWidget* entry = gtk_entry_new();
    gtk_editable_set_text(GTK_EDITABLE(entry), text.c_str());
    gtk_entry_set_placeholder_text(GTK_ENTRY(entry), placeholder);
    gtk_editable_set_width_chars(GTK_EDITABLE(entry), widthChars);
    // Enter in a field activates the window's default widget, which showEditor sets to Save.
    gtk_entry_set_activates_default(GTK_ENTRY(entry), TRUE);
    return entry;
}

GtkWidget* newCaption(const char* text) {
    GtkWidget* caption = gtk_label_new(text);
    gtk_widget_add_css_class(caption, "dim-label");
    gtk_label_set_xalign(GTK_LABEL(caption), 1);
    return caption;
}

std::string editorTextOf(GtkWidget* entry) { return gtk_editable_get_text(GTK_EDITABLE(entry)); }

}  // namespace

GtkEventEditorPresenter::GtkEventEditorPresenter(GtkWindow* parent) : parent_(parent) {}

GtkEventEditorPresenter::~GtkEventEditorPresenter() = default;

void GtkEventEditorPresenter::showEditor(platform::EventEditViewController& editor) {
    // An editor has at most one dialog, so showing it again changes nothing.
    if (dialogs_.contains(&editor)) return;
    using platform::EventEditViewController;
    auto dialog = std::make_unique<Dialog>();
    // Weak, so an open dialog does not keep its editor alive; the handlers do nothing once it is
    // gone.
    dialog->editor = editor.weak_from_this();
    GtkWindow* window = newDialogWindow(parent_, "New Event", "zv-event-editor");
    dialog->window = GObjectPtr<GtkWindow>::ref(window);
    setDialogDefaultSize(window, parent_, 420, -1);

    const platform::CalendarEvent& event = editor.event();
    Fields& fields = dialog->fields;
    fields.title = newEditorEntry(event.title, "Title", 30);
    gtk_widget_set_hexpand(fields.title, TRUE);
    // Each date is split into a day text and a time text by the editor's own helpers, and the
    // placeholders show the expected form when a field is emptied.
    fields.startDay = newEditorEntry(EventEditViewController::dayText(event.startDate), "yyyy-MM-dd", 10);
    fields.startTime = newEditorEntry(EventEditViewController::timeText(event.startDate), "HH:mm", 5);
    fields.endDay = newEditorEntry(EventEditViewController::dayText(event.endDate), "yyyy-MM-dd", 10);
    fields.endTime = newEditorEntry(EventEditViewController::timeText(event.endDate), "HH:mm", 5);

    GtkWidget* grid = gtk_grid_new();
    gtk_grid_set_row_spacing(GTK_GRID(grid), 8);
    gtk_grid_set_column_spacing(GTK_GRID(grid), 8);
    gtk_grid_attach(GTK_GRID(grid), newCaption("Title:"), 0, 0, 1, 1);
    // The title spans columns 1 and 2, so it lines up with the day and time fields below it.
    gtk_grid_attach(GTK_GRID(grid), fields.title, 1, 0, 2, 1);
    gtk_grid_attach(GTK_GRID(grid), newCaption("Starts:"), 0, 1, 1, 1);
    gtk_grid_attach(GTK_GRID(grid), fields.startDay, 1, 1, 1, 1);
    gtk_grid_attach(GTK_GRID(grid), fields.startTime, 2, 1, 1, 1);
    gtk_grid_attach(GTK_GRID(grid), newCaption("Ends:"), 0, 2, 1, 1);
    gtk_grid_attach(GTK_GRID(grid), fields.endDay, 1, 2, 1, 1);
    gtk_grid_attach(GTK_GRID(grid), fields.endTime, 2, 2, 1, 1);

    GtkWidget* box = newDialogBox(10, 12, 12, 12);
    gtk_box_append(GTK_BOX(box), grid);
    fields.problem = gtk_label_new("");
    gtk_label_set_wrap(GTK_LABEL(fields.problem), TRUE);
    gtk_label_set_xalign(GTK_LABEL(fields.problem), 0);
    gtk_widget_add_css_class(fields.problem, "error");
    // Takes no room until save() has a problem to show.
    gtk_widget_set_visible(fields.problem, FALSE);
    gtk_box_append(GTK_BOX(box), fields.problem);

    GtkWidget* buttons = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
    gtk_widget_set_halign(buttons, GTK_ALIGN_END);
    fields.cancel = gtk_button_new_with_label("Cancel");
    fields.save = gtk_button_new_with_label("Save");
    gtk_widget_add_css_class(fields.save, "suggested-action");
    // Needed for the entries' activates-default setting, which has no effect in a window without a
    // default widget.
    gtk_window_set_default_widget(window, fields.save);
    gtk_box_append(GTK_BOX(buttons), fields.cancel);
    gtk_box_append(GTK_BOX(buttons), fields.save);
    gtk_box_append(GTK_BOX(box), buttons);
    gtk_window_set_child(window, box);

    // Serves the handlers as a lookup key only; they reach the editor through the weak pointer.
    const platform::EventEditViewController* key = &editor;
    dialog->signals.push_back(SignalConnection::connect<void(GtkButton*)>(
        fields.save, "clicked", [this, key](GtkButton*) { save(key); }));
    dialog->signals.push_back(SignalConnection::connect<void(GtkButton*)>(
        fields.cancel, "clicked", [this, key](GtkButton*) { cancel(key); }));
    // Escape and the close button cancel; the dialog goes when the editor is dismissed.
    dialog->signals.push_back(cancelOnClose(window, [this, key] { cancel(key); }));
    dialogs_.present(key, std::move(dialog));
}

void GtkEventEditorPresenter::save(const platform::EventEditViewController* key) {
    const Dialog* dialog = dialogs_.find(key);
    if (!dialog) return;
    // Holding the editor here keeps it alive through both calls below, even if saving ends with
    // its dismissal.
    auto editor = dialog->editor.lock();
    if (!editor) return;
    // Copies the widget pointers, not the texts, so the lines below read what the entries contain
    // now.
    const Fields fields = dialog->fields;
    // Gives back a problem text when the editor refuses the input, and nothing when the event was
    // updated.
    const auto problem = editor->updateEvent(editorTextOf(fields.title), editorTextOf(fields.startDay), editorTextOf(fields.startTime),
                                             editorTextOf(fields.endDay), editorTextOf(fields.endTime));
    if (problem) {
        gtk_label_set_text(GTK_LABEL(fields.problem), problem->c_str());
        gtk_widget_set_visible(fields.problem, TRUE);
        // Returns without saving, and the typed texts stay in place to be corrected.
        return;
    }
    // Clears an earlier problem before save(), because saving may lead to dismissEditor, which
    // removes the dialog these widgets belong to.
    gtk_widget_set_visible(fields.problem, FALSE);
    editor->save();
}

// Reached from the button, Escape and the close button; after a dismissal the lookup fails and the
// call does nothing.
void GtkEventEditorPresenter::cancel(const platform::EventEditViewController* key) {
    const Dialog* dialog = dialogs_.find(key);
    if (!dialog) return;
    if (auto editor = dialog->editor.lock()) editor->cancel();
}

void GtkEventEditorPresenter::dismissEditor(platform::EventEditViewController& editor) { dialogs_.remove(&editor); }

GtkWindow* GtkEventEditorPresenter::dialogFor(const platform::EventEditViewController& editor) const {
    const Dialog* dialog = dialogs_.find(&editor);
    return dialog ? dialog->window.get() : nullptr;
}

const GtkEventEditorPresenter::Fields* GtkEventEditorPresenter::fieldsOf(
    const platform::EventEditViewController& editor) const {
    const Dialog* dialog = dialogs_.find(&editor);
    // Points into the stored dialog, so it must not be used after the editor is dismissed.
    return dialog ? &dialog->fields : nullptr;
}

}  // namespace gui
