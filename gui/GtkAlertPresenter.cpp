/*
 * Builds a GTK dialog for an alert and carries the person's answer back to it. `showAlert` makes
 * the widgets from the alert's state and files them in `dialogs_` under the alert's address; the
 * signal handlers carry that address and look the dialog up again when they fire. Clicks and close
 * requests meet in `press`, which hands the typed text and the button's index to the alert. An
 * answer does not destroy the window itself: that waits for `dismissAlert` or the presenter's end,
 * and both go through `close`.
 */
#include "GtkAlertPresenter.h"
#include "DialogWindow.h"

namespace gui {

// The key runs GTK's own `window.close` action, so Escape ends in the same "close-request" handler
// as the close button. The window takes over the controller and the controller the shortcut, so
// neither is released here.
void closeOnEscape(GtkWindow* window) {
    GtkEventController* keys = gtk_shortcut_controller_new();
    // Before the focused widget: a text or search entry would keep Escape to itself.
    gtk_event_controller_set_propagation_phase(keys, GTK_PHASE_CAPTURE);
    gtk_shortcut_controller_add_shortcut(
        GTK_SHORTCUT_CONTROLLER(keys),
        gtk_shortcut_new(gtk_keyval_trigger_new(GDK_KEY_Escape, GdkModifierType(0)), gtk_named_action_new("window.close")));
    gtk_widget_add_controller(GTK_WIDGET(window), keys);
}

SignalConnection cancelOnClose(GtkWindow* window, std::function<void()> cancel) {
    closeOnEscape(window);
    return SignalConnection::connect<gboolean(GtkWindow*)>(
        window, "close-request",
        [cancel = std::move(cancel)](GtkWindow*) -> gboolean {
            cancel();
            // TRUE stops GTK's default handler, which would destroy the window while its owner
            // still holds the dialog.
            return TRUE;
        },
        TRUE);
}

using platform::AlertView;
using platform::AlertViewStyle;

GtkAlertPresenter::GtkAlertPresenter(GtkWindow* parent, std::string untitledName)
    : parent_(parent), untitledName_(std::move(untitledName)) {}

GtkAlertPresenter::~GtkAlertPresenter() {
    for (auto& [alert, dialog] : dialogs_) close(*dialog);
}

// The signals go first: their handlers hold `this` and a key, and must not run while the window is
// being destroyed.
void GtkAlertPresenter::close(Dialog& dialog) {
    dialog.signals.clear();
    if (dialog.window) gtk_window_destroy(dialog.window.get());
}

void GtkAlertPresenter::showAlert(AlertView& alert) {
    if (dialogs_.count(&alert)) return;
    auto dialog = std::make_unique<Dialog>();
    // Weak, so an open dialog does not keep its alert alive.
    dialog->alert = alert.weak_from_this();
    // An alert without a title (a hint, a notice) is the app's: its title bar says so.
    const std::string name = !alert.title().empty() ? alert.title() : !untitledName_.empty() ? untitledName_ : " ";
    GtkWindow* window = newDialogWindow(parent_, name.c_str(), "zv-alert");
    // GTK drops its own reference to a toplevel when it is destroyed; this second one keeps the
    // pointer good until the `Dialog` goes.
    dialog->window = GObjectPtr<GtkWindow>::ref(window);
    gtk_window_set_resizable(window, FALSE);
    // Over a parent 280 wide, 300 becomes 280 - 24 = 256; the height of -1 leaves it to the
    // content.
    setDialogDefaultSize(window, parent_, 300, -1);

    GtkWidget* box = newDialogBox(12, 18, 12, 18);
    if (!alert.title().empty()) {
        GtkWidget* title = gtk_label_new(alert.title().c_str());
        gtk_widget_add_css_class(title, "title-4");
        gtk_label_set_wrap(GTK_LABEL(title), TRUE);
        gtk_label_set_max_width_chars(GTK_LABEL(title), 40);
        gtk_box_append(GTK_BOX(box), title);
    }
    if (!alert.message().empty()) {
        GtkWidget* message = gtk_label_new(alert.message().c_str());
        gtk_label_set_wrap(GTK_LABEL(message), TRUE);
        gtk_label_set_max_width_chars(GTK_LABEL(message), 40);
        gtk_label_set_justify(GTK_LABEL(message), GTK_JUSTIFY_CENTER);
        gtk_box_append(GTK_BOX(box), message);
    }
    const AlertViewStyle style = alert.alertViewStyle();
    auto addField = [&](bool secret) {
        GtkWidget* field = secret ? gtk_password_entry_new() : gtk_entry_new();
        // The index is the number of fields added so far: with a login and a password, the login
        // takes text 0 and the password text 1.
        gtk_editable_set_text(GTK_EDITABLE(field), alert.textFieldTextAtIndex(long(dialog->fields.size())).value_or("").c_str());
        gtk_box_append(GTK_BOX(box), field);
        dialog->fields.push_back(field);
    };
    if (style == AlertViewStyle::PlainTextInput) addField(false);
    if (style == AlertViewStyle::SecureTextInput) addField(true);
    if (style == AlertViewStyle::LoginAndPasswordInput) {
        addField(false);
        addField(true);
    }

    // Two buttons side by side, more in a column, as the platform lays them out.
    const long count = alert.numberOfButtons();
    GtkWidget* buttons = gtk_box_new(count == 2 ? GTK_ORIENTATION_HORIZONTAL : GTK_ORIENTATION_VERTICAL, 6);
    gtk_box_set_homogeneous(GTK_BOX(buttons), TRUE);
    const AlertView* key = &alert;
    for (long i = 0; i < count; ++i) {
        GtkWidget* button = gtk_button_new_with_label(alert.buttonTitleAtIndex(i).c_str());
        // Cancel is tested first: if both indexes named the same button, it would be styled as
        // cancel and not become the default.
        if (i == alert.cancelButtonIndex()) gtk_widget_add_css_class(button, "zv-cancel");
        else if (i == alert.firstOtherButtonIndex()) {
            gtk_widget_add_css_class(button, "suggested-action");
            gtk_window_set_default_widget(window, button);  // Enter presses it
        }
        dialog->signals.push_back(SignalConnection::connect<void(GtkButton*)>(
            button, "clicked", [this, key, i](GtkButton*) { press(key, i); }));
        gtk_box_append(GTK_BOX(buttons), button);
        dialog->buttons.push_back(button);
    }
    gtk_box_append(GTK_BOX(box), buttons);
    gtk_window_set_child(window, box);
    // Escape closes the dialog, which is the cancel button (see close-request below).
    closeOnEscape(window);

    dialog->signals.push_back(SignalConnection::connect<gboolean(GtkWindow*)>(
        window, "close-request",
        [this, key](GtkWindow*) -> gboolean {
            auto found = dialogs_.find(key);
            if (found == dialogs_.end()) return FALSE;
            auto alert = found->second->alert.lock();
            if (alert && alert->cancelButtonIndex() >= 0) press(key, alert->cancelButtonIndex());
            return TRUE;  // the dialog goes with the alert's dismissal, never by itself
        },
        TRUE));
    // Still good after the move below: the map takes over the pointer, while the `Dialog` stays
    // where it is on the heap.
    Dialog& shown = *dialog;
    dialogs_[key] = std::move(dialog);
    gtk_window_present(shown.window.get());
}

void GtkAlertPresenter::press(const AlertView* key, long index) {
    auto found = dialogs_.find(key);
    if (found == dialogs_.end()) return;
    auto alert = found->second->alert.lock();
    if (!alert) return;
    const auto& fields = found->second->fields;
    // The typed text is stored before the press, so a delegate that reads the fields while
    // handling it finds what was typed.
    for (size_t i = 0; i < fields.size(); ++i) {
        alert->setTextFieldTextAtIndex(long(i), gtk_editable_get_text(GTK_EDITABLE(fields[i])));
    }
    // The press can lead to `dismissAlert`, which erases the entry, so `found` and `fields` must
    // not be used after it. The locked `alert` lives until this method returns.
    alert->pressButtonAtIndex(index);  // the delegate hears it; the dismissal closes the dialog
}

void GtkAlertPresenter::dismissAlert(AlertView& alert) {
    auto found = dialogs_.find(&alert);
    if (found == dialogs_.end()) return;
    // Out of the map before the window is destroyed, so a lookup made during the closing finds no
    // half-closed dialog.
    std::unique_ptr<Dialog> dialog = std::move(found->second);
    dialogs_.erase(found);
    close(*dialog);
}

GtkWindow* GtkAlertPresenter::dialogFor(const AlertView& alert) const {
    auto found = dialogs_.find(&alert);
    return found == dialogs_.end() ? nullptr : found->second->window.get();
}

std::vector<GtkWidget*> GtkAlertPresenter::buttonsOf(const AlertView& alert) const {
    auto found = dialogs_.find(&alert);
    return found == dialogs_.end() ? std::vector<GtkWidget*>{} : found->second->buttons;
}

std::vector<GtkWidget*> GtkAlertPresenter::fieldsOf(const AlertView& alert) const {
    auto found = dialogs_.find(&alert);
    return found == dialogs_.end() ? std::vector<GtkWidget*>{} : found->second->fields;
}

}  // namespace gui
