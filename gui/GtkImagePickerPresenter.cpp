/*
 * Turns a shown picker into a modal GTK file chooser and the user's answer into a call on that
 * picker. showPicker files the dialog in dialogs_ under the picker's address and connects its
 * response signal to answer(), which calls chooseFile or cancel. dismissPicker takes the entry out
 * and destroys the window. Each entry holds its picker weakly, so an open dialog does not keep the
 * picker alive.
 */
#include "GtkImagePickerPresenter.h"

#include <glib.h>

#include <string>

namespace gui {

// The file chooser dialog is the one GTK 4 offers for a modal choice that a program (and a test)
// can answer itself; newer GTK versions mark it as superseded.
G_GNUC_BEGIN_IGNORE_DEPRECATIONS

namespace {

GtkFileFilter* pictureFilter() {
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, "Pictures");
    // A file passes when one rule matches, so the name patterns admit a picture whose MIME type is
    // not recognised.
    for (const char* type : {"image/png", "image/jpeg", "image/gif"}) gtk_file_filter_add_mime_type(filter, type);
    for (const char* pattern : {"*.png", "*.jpg", "*.jpeg", "*.gif"}) gtk_file_filter_add_pattern(filter, pattern);
    return filter;
}

}  // namespace

GtkImagePickerPresenter::GtkImagePickerPresenter(GtkWindow* parent) : parent_(parent) {}

GtkImagePickerPresenter::~GtkImagePickerPresenter() {
    for (auto& [key, dialog] : dialogs_) {
        // The response handler captures this, so it goes before the window is destroyed.
        dialog->signals.clear();
        gtk_window_destroy(GTK_WINDOW(dialog->widget));
    }
}

void GtkImagePickerPresenter::showPicker(platform::ImagePickerController& picker) {
    if (dialogs_.count(&picker)) return;
    auto dialog = std::make_unique<Dialog>();
    dialog->picker = picker.weak_from_this();
    GtkWidget* chooser = gtk_file_chooser_dialog_new("Choose a Picture", parent_, GTK_FILE_CHOOSER_ACTION_OPEN,
                                                     "_Cancel", GTK_RESPONSE_CANCEL, "_Open", GTK_RESPONSE_ACCEPT,
                                                     nullptr);
    dialog->widget = chooser;
    gtk_window_set_modal(GTK_WINDOW(chooser), TRUE);
    gtk_widget_add_css_class(chooser, "zv-image-picker");
    gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(chooser), pictureFilter());
    // Null when no Pictures folder is configured; the chooser then keeps its own starting folder.
    if (const char* pictures = g_get_user_special_dir(G_USER_DIRECTORY_PICTURES)) {
        GFile* folder = g_file_new_for_path(pictures);
        gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(chooser), folder, nullptr);
        g_object_unref(folder);
    }
    // The address serves as a map key; answer() reaches the picker through the weak pointer
    // instead.
    const platform::ImagePickerController* key = &picker;
    dialog->signals.push_back(SignalConnection::connect<void(GtkDialog*, int)>(
        chooser, "response", [this, key](GtkDialog*, int response) { answer(key, response); }));
    dialogs_[key] = std::move(dialog);
    gtk_window_present(GTK_WINDOW(chooser));
}

void GtkImagePickerPresenter::answer(const platform::ImagePickerController* key, int response) {
    auto found = dialogs_.find(key);
    if (found == dialogs_.end()) return;
    auto picker = found->second->picker.lock();
    if (!picker) return;
    std::string path;
    if (response == GTK_RESPONSE_ACCEPT) {
        if (GFile* file = gtk_file_chooser_get_file(GTK_FILE_CHOOSER(found->second->widget))) {
            if (char* local = g_file_get_path(file)) {
                path = local;
                g_free(local);
            }
            g_object_unref(file);
        }
    }
    // Covers a cancelled dialog, an accept with no file, and a file that has no local path.
    if (path.empty()) {
        picker->cancel();
        return;
    }
    // The picker tells its delegate, whose owner dismisses it (and so this dialog).
    picker->chooseFile(path);
    // chooseFile may already have led to dismissPicker, which erases the entry and invalidates
    // found, so the key is looked up afresh.
    if (picker->isVisible() && dialogs_.count(key)) picker->dismiss(true);
}

void GtkImagePickerPresenter::dismissPicker(platform::ImagePickerController& picker) {
    auto found = dialogs_.find(&picker);
    if (found == dialogs_.end()) return;
    // The entry leaves the map before the window is destroyed, so a repeated dismissal finds
    // nothing.
    std::unique_ptr<Dialog> dialog = std::move(found->second);
    dialogs_.erase(found);
    dialog->signals.clear();
    gtk_window_destroy(GTK_WINDOW(dialog->widget));
}

GtkWidget* GtkImagePickerPresenter::dialogFor(const platform::ImagePickerController& picker) const {
    auto found = dialogs_.find(&picker);
    return found == dialogs_.end() ? nullptr : found->second->widget;
}

G_GNUC_END_IGNORE_DEPRECATIONS

}  // namespace gui
