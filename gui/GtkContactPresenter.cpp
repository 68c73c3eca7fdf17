/*
 * Draws people pickers and new-contact forms as GTK dialogs over one parent window and passes the
 * user's choices back to their controllers. Each dialog sits in a table under its controller's
 * address; signal handlers carry that address, look the dialog up again and lock its weak pointer
 * before calling the controller. An answer only informs the controller, and the dialog is taken
 * away when the controller calls the matching dismiss method. The picker shows people and then one
 * person's values in the same list, with a parallel vector saying what each row means. The form
 * keeps its entries in one flat vector, so building and reading must agree on its order.
 */
#include "GtkContactPresenter.h"

#include "GtkAlertPresenter.h"

#include <string>

namespace gui {

namespace {

// A row of two texts: the main one and a dimmed one after it.
GtkWidget* newTextRow(const std::string& main, const std::string& detail) {
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 12);
    gtk_widget_set_margin_top(box, 6);
    gtk_widget_set_margin_bottom(box, 6);
    gtk_widget_set_margin_start(box, 8);
    gtk_widget_set_margin_end(box, 8);
    // gtk_label_new takes plain text, so a name such as "A & B <x>" appears as written and is not
    // parsed as markup.
    GtkWidget* name = gtk_label_new(main.c_str());
    gtk_label_set_xalign(GTK_LABEL(name), 0);
    gtk_box_append(GTK_BOX(box), name);
    GtkWidget* more = gtk_label_new(detail.c_str());
    gtk_widget_add_css_class(more, "dim-label");
    gtk_label_set_xalign(GTK_LABEL(more), 0);
    // The detail takes the spare width, which keeps it directly after the main text.
    gtk_widget_set_hexpand(more, TRUE);
    gtk_box_append(GTK_BOX(box), more);
    return box;
}

// Asks for the first child afresh each time, so no pointer to a removed row is followed. Callers
// empty the rows vector together with the list, because the two are matched by index.
void clearList(GtkListBox* list) {
    while (GtkWidget* child = gtk_widget_get_first_child(GTK_WIDGET(list))) gtk_list_box_remove(list, child);
}

GtkEditable* newEntry(const std::string& text, const char* placeholder) {
    GtkWidget* entry = gtk_entry_new();
    gtk_editable_set_text(GTK_EDITABLE(entry), text.c_str());
    gtk_entry_set_placeholder_text(GTK_ENTRY(entry), placeholder);
    return GTK_EDITABLE(entry);
}

// The text belongs to the entry and changes with it, so callers get a copy; null becomes an empty
// string.
std::string textOf(GtkEditable* entry) {
    const char* text = gtk_editable_get_text(entry);
    return text ? text : "";
}

// The two buttons at the end of a dialog: Cancel and the suggested action.
GtkWidget* newButtonRow(GtkWindow* window, GtkWidget* cancel, GtkWidget* action) {
    GtkWidget* buttons = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
    gtk_widget_set_halign(buttons, GTK_ALIGN_END);
    gtk_box_append(GTK_BOX(buttons), cancel);
    // The picker passes no action, since activating a row is its answer; its button row then holds
    // Cancel alone and the window gets no default widget here.
    if (action) {
        gtk_widget_add_css_class(action, "suggested-action");
        gtk_window_set_default_widget(window, action);
        gtk_box_append(GTK_BOX(buttons), action);
    }
    return buttons;
}

}  // namespace

// The parent is kept as a plain pointer without a reference, so it has to stay alive for as long
// as dialogs may be opened over it.
GtkContactPresenter::GtkContactPresenter(GtkWindow* parent) : parent_(parent) {}

GtkContactPresenter::~GtkContactPresenter() = default;

void GtkContactPresenter::install(GtkContactPresenter* presenter) {
    platform::PeoplePickerController::setPresenter(presenter);
    platform::NewPersonViewController::setPresenter(presenter);
    // With null both controllers have been told that there is no presenter, and nothing is left to
    // draw.
    if (!presenter) return;
    // Controllers that became visible before this call are caught up here. Installing the same
    // presenter again adds no second dialog, because both show methods return early for a
    // controller they already hold.
    for (auto& picker : platform::PeoplePickerController::visiblePickers()) presenter->showPicker(*picker);
    for (auto& form : platform::NewPersonViewController::visibleForms()) presenter->showForm(*form);
}

// ---- the people picker ---------------------------------------------------------------------------

void GtkContactPresenter::showPicker(platform::PeoplePickerController& picker) {
    if (pickers_.contains(&picker)) return;
    auto dialog = std::make_unique<PickerDialog>();
    // The dialog must not keep its picker alive. Once the picker is gone lock() gives null and the
    // handlers do nothing; the same holds for a picker not owned by a shared_ptr.
    dialog->picker = picker.weak_from_this();
    GtkWindow* window = newDialogWindow(parent_, "Choose a Contact", "zv-contact-picker");
    dialog->window = GObjectPtr<GtkWindow>::ref(window);
    setDialogDefaultSize(window, parent_, 420, 420);

    GtkWidget* box = newDialogBox(8, 12, 12, 12);
    dialog->heading = GTK_LABEL(gtk_label_new(""));
    gtk_label_set_xalign(dialog->heading, 0);
    gtk_box_append(GTK_BOX(box), GTK_WIDGET(dialog->heading));
    dialog->list = GTK_LIST_BOX(gtk_list_box_new());
    // Rows are activated, not selected: a single click is already the choice, so no highlighted
    // state is left behind when the list is refilled.
    gtk_list_box_set_selection_mode(dialog->list, GTK_SELECTION_NONE);
    gtk_list_box_set_activate_on_single_click(dialog->list, TRUE);
    GtkWidget* scroller = gtk_scrolled_window_new();
    gtk_scrolled_window_set_child(GTK_SCROLLED_WINDOW(scroller), GTK_WIDGET(dialog->list));
    // The scroller takes the spare height, so a long address book scrolls while Cancel stays in
    // view.
    gtk_widget_set_vexpand(scroller, TRUE);
    gtk_box_append(GTK_BOX(box), scroller);
    dialog->cancel = gtk_button_new_with_label("Cancel");
    gtk_box_append(GTK_BOX(box), newButtonRow(window, dialog->cancel, nullptr));
    gtk_window_set_child(window, box);

    // The handlers use this address only to look up the dialog; the picker itself is reached
    // through the weak pointer.
    const platform::PeoplePickerController* key = &picker;
    dialog->signals.push_back(SignalConnection::connect<void(GtkListBox*, GtkListBoxRow*)>(
        dialog->list, "row-activated",
        [this, key](GtkListBox*, GtkListBoxRow* row) { choose(key, gtk_list_box_row_get_index(row)); }));
    dialog->signals.push_back(SignalConnection::connect<void(GtkButton*)>(
        dialog->cancel, "clicked", [this, key](GtkButton*) { cancelPicker(key); }));
    // Escape and the close button cancel; the dialog goes when the picker is dismissed.
    dialog->signals.push_back(cancelOnClose(window, [this, key] { cancelPicker(key); }));
    // The list is filled before the dialog is moved into the table, as the local pointer is null
    // after that.
    fillPeople(*dialog, picker);
    pickers_.present(key, std::move(dialog));
}

// Rebuilds list and rows together, so that list row i is always described by dialog.rows[i].
void GtkContactPresenter::fillPeople(PickerDialog& dialog, platform::PeoplePickerController& picker) {
    clearList(dialog.list);
    dialog.rows.clear();
    const auto people = picker.people();
    gtk_label_set_text(dialog.heading, people.empty() ? "The address book is empty." : "Contacts");
    for (const auto& person : people) {
        std::string detail;
        // The first e-mail address wins over any phone number. Someone with two addresses and a
        // number shows the first address, someone with only a number shows that, and someone with
        // neither gets an empty detail.
        if (!person.emails.empty()) detail = person.emails.front().value;
        else if (!person.phones.empty()) detail = person.phones.front().value;
        GtkWidget* row = newTextRow(person.displayName(), detail);
        // The list box wraps the text box in a GtkListBoxRow, so from here on its parent is the
        // row, and that is the widget to grey out.
        gtk_list_box_append(dialog.list, row);
        // A person the picker does not enable stays listed but cannot be chosen.
        if (!picker.isEnabled(person)) gtk_widget_set_sensitive(gtk_widget_get_parent(row), FALSE);
        // Added for greyed-out people too, or later indices would shift: with the second of three
        // people disabled, the third is still rows[2]. isValue keeps its default of false, which
        // marks a person row.
        dialog.rows.push_back({person.recordId});
    }
}

// Turns the open picker dialog from the list of people into the values of one person; without a
// dialog the call is ignored.
void GtkContactPresenter::showProperties(platform::PeoplePickerController& picker, const platform::Person& person) {
    PickerDialog* dialog = pickers_.find(&picker);
    if (!dialog) return;
    clearList(dialog->list);
    dialog->rows.clear();
    gtk_label_set_text(dialog->heading, person.displayName().c_str());
    for (const auto& offer : picker.offeredValues(person)) {
        gtk_list_box_append(dialog->list, newTextRow(offer.label, offer.value));
        // The true marks a value row, so choose() calls selectValue with this property and
        // identifier, unchanged from the offer.
        dialog->rows.push_back({person.recordId, true, offer.property, offer.identifier});
    }
}

// Turns an activated row into a call on the picker. GTK gives -1 for a row that is in no list, so
// the sign is tested before the cast; with three rows, 0 to 2 pass and 3 is refused.
void GtkContactPresenter::choose(const platform::PeoplePickerController* key, int index) {
    PickerDialog* dialog = pickers_.find(key);
    if (!dialog || index < 0 || static_cast<size_t>(index) >= dialog->rows.size()) return;
    // The locked pointer also keeps the picker alive until the call below returns, even if the
    // choice ends with its dismissal.
    auto picker = dialog->picker.lock();
    if (!picker) return;
    // Copied, not referenced: the picker may answer selectPerson by calling showProperties, which
    // clears this vector while the call is still running.
    const PickerDialog::Row row = dialog->rows[static_cast<size_t>(index)];
    if (row.isValue) picker->selectValue(row.recordId, row.property, row.identifier);
    else picker->selectPerson(row.recordId);
}

// Shared by the button, Escape and the close button. It leaves the table alone, and a call that
// comes after the dismissal finds no dialog and does nothing.
void GtkContactPresenter::cancelPicker(const platform::PeoplePickerController* key) {
    PickerDialog* dialog = pickers_.find(key);
    if (!dialog) return;
    if (auto picker = dialog->picker.lock()) picker->cancel();
}

void GtkContactPresenter::dismissPicker(platform::PeoplePickerController& picker) { pickers_.remove(&picker); }

// ---- the new-contact form ------------------------------------------------------------------------

void GtkContactPresenter::showForm(platform::NewPersonViewController& form) {
    if (forms_.contains(&form)) return;
    auto dialog = std::make_unique<FormDialog>();
    dialog->form = form.weak_from_this();
    GtkWindow* window = newDialogWindow(parent_, "New Contact", "zv-new-contact");
    dialog->window = GObjectPtr<GtkWindow>::ref(window);
    setDialogDefaultSize(window, parent_, 460, -1);

    const platform::Person& person = form.displayedPerson();
    GtkWidget* box = newDialogBox(8, 12, 12, 12);
    GtkWidget* grid = gtk_grid_new();
    gtk_grid_set_row_spacing(GTK_GRID(grid), 6);
    gtk_grid_set_column_spacing(GTK_GRID(grid), 8);
    int line = 0;
    // Adds one grid line: the caption in column 0, then either one field across columns 1 and 2,
    // or a label field in 1 and its value in 2. It also appends the fields to entries in that
    // order, which is how answerForm finds them.
    const auto addLine = [&](const char* caption, GtkEditable* first, GtkEditable* second) {
        GtkWidget* name = gtk_label_new(caption);
        gtk_widget_add_css_class(name, "dim-label");
        gtk_label_set_xalign(GTK_LABEL(name), 1);
        gtk_grid_attach(GTK_GRID(grid), name, 0, line, 1, 1);
        gtk_widget_set_hexpand(GTK_WIDGET(first), TRUE);
        if (second) {
            gtk_editable_set_width_chars(first, 8);
            gtk_grid_attach(GTK_GRID(grid), GTK_WIDGET(first), 1, line, 1, 1);
            gtk_widget_set_hexpand(GTK_WIDGET(second), TRUE);
            gtk_grid_attach(GTK_GRID(grid), GTK_WIDGET(second), 2, line, 1, 1);
            dialog->entries.push_back(first);
            dialog->entries.push_back(second);
        } else {
            gtk_grid_attach(GTK_GRID(grid), GTK_WIDGET(first), 1, line, 2, 1);
            dialog->entries.push_back(first);
        }
        ++line;
    };
    // The names have to be the first three lines, because answerForm reads them from entries[0],
    // [1] and [2].
    addLine("First name", newEntry(person.firstName, "First name"), nullptr);
    addLine("Middle name", newEntry(person.middleName, "Middle name"), nullptr);
    addLine("Last name", newEntry(person.lastName, "Last name"), nullptr);
    // Only values the person already has get a line, all e-mails before all phones. One e-mail and
    // one phone make 3 + 2 + 2 = 7 entries.
    for (const auto& entry : person.emails)
        addLine("E-mail", newEntry(entry.label, "label"), newEntry(entry.value, "address"));
    for (const auto& entry : person.phones)
        addLine("Phone", newEntry(entry.label, "label"), newEntry(entry.value, "number"));
    // The counts are stored with the entries so that the flat vector can be split again later
    // without asking the form's person.
    dialog->emailCount = person.emails.size();
    dialog->phoneCount = person.phones.size();
    gtk_box_append(GTK_BOX(box), grid);

    dialog->error = GTK_LABEL(gtk_label_new(""));
    gtk_label_set_wrap(dialog->error, TRUE);
    gtk_label_set_xalign(dialog->error, 0);
    gtk_widget_add_css_class(GTK_WIDGET(dialog->error), "error");
    // Hidden until showSaveError has a reason to put in it.
    gtk_widget_set_visible(GTK_WIDGET(dialog->error), FALSE);
    gtk_box_append(GTK_BOX(box), GTK_WIDGET(dialog->error));

    dialog->cancel = gtk_button_new_with_label("Cancel");
    dialog->save = gtk_button_new_with_label("Save");
    gtk_box_append(GTK_BOX(box), newButtonRow(window, dialog->cancel, dialog->save));
    gtk_window_set_child(window, box);

    const platform::NewPersonViewController* key = &form;
    dialog->signals.push_back(SignalConnection::connect<void(GtkButton*)>(
        dialog->save, "clicked", [this, key](GtkButton*) { answerForm(key, true); }));
    dialog->signals.push_back(SignalConnection::connect<void(GtkButton*)>(
        dialog->cancel, "clicked", [this, key](GtkButton*) { answerForm(key, false); }));
    // Escape and the close button cancel; the dialog goes when the form is dismissed.
    dialog->signals.push_back(cancelOnClose(window, [this, key] { answerForm(key, false); }));
    forms_.present(key, std::move(dialog));
}

// Cancel leaves the fields unread. Save builds a new person from them and hands it to the form,
// which reports a failure through showSaveError.
void GtkContactPresenter::answerForm(const platform::NewPersonViewController* key, bool save) {
    FormDialog* dialog = forms_.find(key);
    if (!dialog) return;
    auto form = dialog->form.lock();
    if (!form) return;
    if (!save) {
        form->cancel();
        return;
    }
    // The person as the fields now say; entries left without a value are dropped.
    platform::Person person;
    // This refers to the dialog's own vector, so everything is read before edit() and save(): a
    // save may lead to dismissForm, which removes the dialog.
    const auto& entries = dialog->entries;
    person.firstName = textOf(entries[0]);
    person.middleName = textOf(entries[1]);
    person.lastName = textOf(entries[2]);
    // Label and value pairs start after the three names. With two e-mails and one phone, the
    // e-mails are at 3/4 and 5/6 and the phone is at 7/8.
    size_t at = 3;
    // Only the value decides: an empty label is accepted, while a label alone is dropped. The
    // position moves on by two either way, so a dropped pair does not shift those after it.
    for (size_t i = 0; i < dialog->emailCount; ++i, at += 2)
        if (!textOf(entries[at + 1]).empty()) person.addEmail(textOf(entries[at]), textOf(entries[at + 1]));
    for (size_t i = 0; i < dialog->phoneCount; ++i, at += 2)
        if (!textOf(entries[at + 1]).empty()) person.addPhone(textOf(entries[at]), textOf(entries[at + 1]));
    // The dialog has no field for the formatted name, so it is carried over from the form before
    // edit() receives the new person.
    person.formattedName = form->displayedPerson().formattedName;
    form->edit(std::move(person));
    // Comes after edit(), so that the form saves what was typed and not what it showed at first.
    form->save();
}

// The dialog and the typed text stay as they are, so the user can correct something and press Save
// again.
void GtkContactPresenter::showSaveError(platform::NewPersonViewController& form) {
    FormDialog* dialog = forms_.find(&form);
    if (!dialog) return;
    // A form that gives no error object still gets a readable reason.
    const std::string reason = form.saveError() ? form.saveError()->localizedDescription() : "the contact was not kept";
    gtk_label_set_text(dialog->error, ("Not saved: " + reason).c_str());
    gtk_widget_set_visible(GTK_WIDGET(dialog->error), TRUE);
}

void GtkContactPresenter::dismissForm(platform::NewPersonViewController& form) { forms_.remove(&form); }

// ---- for tests -----------------------------------------------------------------------------------

GtkWindow* GtkContactPresenter::pickerDialogFor(const platform::PeoplePickerController& picker) const {
    // The lookups in this section return null when the controller has no dialog. The widgets still
    // belong to the dialog, so the pointers should not be kept past its dismissal.
    const PickerDialog* dialog = pickers_.find(&picker);
    return dialog ? dialog->window.get() : nullptr;
}

GtkListBox* GtkContactPresenter::pickerListOf(const platform::PeoplePickerController& picker) const {
    const PickerDialog* dialog = pickers_.find(&picker);
    return dialog ? dialog->list : nullptr;
}

GtkWidget* GtkContactPresenter::pickerCancelButtonOf(const platform::PeoplePickerController& picker) const {
    const PickerDialog* dialog = pickers_.find(&picker);
    return dialog ? dialog->cancel : nullptr;
}

GtkWindow* GtkContactPresenter::formDialogFor(const platform::NewPersonViewController& form) const {
    const FormDialog* dialog = forms_.find(&form);
    return dialog ? dialog->window.get() : nullptr;
}

std::vector<GtkEditable*> GtkContactPresenter::formEntriesOf(const platform::NewPersonViewController& form) const {
    const FormDialog* dialog = forms_.find(&form);
    // The vector is a copy, but the entries in it are the live widgets of the form.
    return dialog ? dialog->entries : std::vector<GtkEditable*>{};
}

GtkWidget* GtkContactPresenter::formSaveButtonOf(const platform::NewPersonViewController& form) const {
    const FormDialog* dialog = forms_.find(&form);
    return dialog ? dialog->save : nullptr;
}

GtkWidget* GtkContactPresenter::formCancelButtonOf(const platform::NewPersonViewController& form) const {
    const FormDialog* dialog = forms_.find(&form);
    return dialog ? dialog->cancel : nullptr;
}

GtkLabel* GtkContactPresenter::formErrorLabelOf(const platform::NewPersonViewController& form) const {
    const FormDialog* dialog = forms_.find(&form);
    return dialog ? dialog->error : nullptr;
}

}  // namespace gui
