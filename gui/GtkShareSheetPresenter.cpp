/*
 * Shows a share sheet as a dialog with one button for each offered target and a Cancel button.
 * Target buttons, Cancel and closing the window all lead to choose, which passes a target type to
 * the sheet or, for an empty type, cancels it. A choice does not remove the dialog by itself;
 * dismissSheet does. The sheet is held weakly and serves as the key in dialogs_, so a late click
 * on a sheet that is gone has no effect.
 */
#include "GtkShareSheetPresenter.h"
#include "DialogWindow.h"

#include "GtkAlertPresenter.h"

namespace gui {

namespace {

// The desktop's own icons for the targets it offers.
const char* iconNameFor(const std::string& type) {
    if (type == platform::kActivityTypeMail) return "mail-send";
    if (type == platform::kActivityTypeCopyToPasteboard) return "edit-copy";
    if (type == platform::kActivityTypeOpenInBrowser) return "web-browser";
    return "document-send";
}

// A target's own image file comes first; a target without an image, or with an empty path, gets a
// themed icon chosen by its type.
GtkWidget* iconFor(const platform::ShareSheet::Target& target) {
    if (target.image && !target.image->path().empty()) return gtk_image_new_from_file(target.image->path().c_str());
    return gtk_image_new_from_icon_name(iconNameFor(target.type));
}

}  // namespace

GtkShareSheetPresenter::GtkShareSheetPresenter(GtkWindow* parent) : parent_(parent) {}

GtkShareSheetPresenter::~GtkShareSheetPresenter() = default;

void GtkShareSheetPresenter::showSheet(platform::ShareSheet& sheet) {
    // A sheet that already has a dialog is left as it is, so its buttons are not built twice.
    if (dialogs_.contains(&sheet)) return;
    auto dialog = std::make_unique<Dialog>();
    dialog->sheet = sheet.weak_from_this();
    GtkWindow* window = newDialogWindow(parent_, "Share", "zv-share-sheet");
    dialog->window = GObjectPtr<GtkWindow>::ref(window);
    gtk_window_set_resizable(window, FALSE);

    GtkWidget* box = newDialogBox(6, 12, 12, 12);
    if (!sheet.subject().empty()) {
        GtkWidget* subject = gtk_label_new(sheet.subject().c_str());
        gtk_label_set_wrap(GTK_LABEL(subject), TRUE);
        gtk_label_set_max_width_chars(GTK_LABEL(subject), 40);
        gtk_widget_add_css_class(subject, "heading");
        gtk_box_append(GTK_BOX(box), subject);
    }
    // Used only as a lookup key in the handlers; the sheet itself is reached through the weak
    // pointer.
    const platform::ShareSheet* key = &sheet;
    for (const auto& target : sheet.offeredTargets()) {
        GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 8);
        GtkWidget* icon = iconFor(target);
        // Gives image files and themed icons the same size, so the titles line up.
        gtk_image_set_pixel_size(GTK_IMAGE(icon), 24);
        gtk_box_append(GTK_BOX(row), icon);
        GtkWidget* title = gtk_label_new(target.title.c_str());
        gtk_label_set_xalign(GTK_LABEL(title), 0);
        gtk_box_append(GTK_BOX(row), title);
        GtkWidget* button = gtk_button_new();
        gtk_button_set_child(GTK_BUTTON(button), row);
        gtk_box_append(GTK_BOX(box), button);
        // If two targets share a type, the later button replaces the earlier one in this lookup,
        // though both stay in the dialog and can be clicked.
        dialog->buttons[target.type] = button;
        // The handler needs its own copy, since it runs long after the loop's reference to the
        // target has ended.
        const std::string type = target.type;
        dialog->signals.push_back(SignalConnection::connect<void(GtkButton*)>(
            button, "clicked", [this, key, type](GtkButton*) { choose(key, type); }));
    }
    dialog->cancel = gtk_button_new_with_label("Cancel");
    gtk_widget_set_margin_top(dialog->cancel, 6);
    gtk_box_append(GTK_BOX(box), dialog->cancel);
    gtk_window_set_child(window, box);
    dialog->signals.push_back(SignalConnection::connect<void(GtkButton*)>(
        dialog->cancel, "clicked", [this, key](GtkButton*) { choose(key, ""); }));
    // Escape and the close button cancel; the dialog goes when the sheet goes.
    dialog->signals.push_back(cancelOnClose(window, [this, key] { choose(key, ""); }));
    // Ownership passes to dialogs_ here, so the local pointer must not be used after this line. It
    // comes last, when the content and signals are complete.
    dialogs_.present(key, std::move(dialog));
}

// The locked pointer keeps the sheet alive for the whole call, even if the choice makes its owner
// let go of it. The dialog is not touched after that call, because the sheet may have had it
// removed by then.
void GtkShareSheetPresenter::choose(const platform::ShareSheet* key, const std::string& type) {
    const Dialog* dialog = dialogs_.find(key);
    if (!dialog) return;
    auto sheet = dialog->sheet.lock();
    if (!sheet) return;
    if (type.empty()) sheet->cancel();
    else sheet->choose(type);
}

// Only takes the dialog away; the sheet is neither cancelled nor told of a choice.
void GtkShareSheetPresenter::dismissSheet(platform::ShareSheet& sheet) { dialogs_.remove(&sheet); }

const GtkShareSheetPresenter::Dialog* GtkShareSheetPresenter::find(const platform::ShareSheet& sheet) const {
    return dialogs_.find(&sheet);
}

GtkWindow* GtkShareSheetPresenter::dialogFor(const platform::ShareSheet& sheet) const {
    const Dialog* dialog = find(sheet);
    return dialog ? dialog->window.get() : nullptr;
}

// Returns nullptr both when the sheet has no dialog and when the type was not among the offered
// targets.
GtkWidget* GtkShareSheetPresenter::buttonFor(const platform::ShareSheet& sheet, const std::string& activityType) const {
    const Dialog* dialog = find(sheet);
    if (!dialog) return nullptr;
    auto found = dialog->buttons.find(activityType);
    return found == dialog->buttons.end() ? nullptr : found->second;
}

GtkWidget* GtkShareSheetPresenter::cancelButtonOf(const platform::ShareSheet& sheet) const {
    const Dialog* dialog = find(sheet);
    return dialog ? dialog->cancel : nullptr;
}

}  // namespace gui
