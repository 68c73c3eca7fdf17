/*
 * Offers a controller's file to the desktop's applications and launches the one picked.
 * showOpenInMenu opens a modal chooser and files it in choosers_ under the controller's address;
 * its response comes to respond(), which launches the application and reports to the controller. A
 * closed chooser and a failed launch both end in dismissMenuAnimated, a successful one in
 * handedToApplication. dismissOpenInMenu destroys the chooser.
 */
#include "GtkOpenInPresenter.h"

#include <string>

#include "platform/Log.h"

namespace gui {

GtkOpenInPresenter::GtkOpenInPresenter(GtkWindow* parent) : parent_(parent) {}

GtkOpenInPresenter::~GtkOpenInPresenter() {
    for (auto& [key, chooser] : choosers_) {
        chooser->signals.clear();
        gtk_window_destroy(GTK_WINDOW(chooser->dialog.get()));
    }
}

void GtkOpenInPresenter::showOpenInMenu(platform::DocumentInteractionController& controller) {
    if (choosers_.count(&controller)) return;
    // A URL with no file path gives GTK nothing to choose by, so no chooser opens.
    const auto path = controller.URL().fileSystemPath();
    if (!path) return;
    auto chooser = std::make_unique<Chooser>();
    chooser->controller = controller.weak_from_this();
    GFile* file = g_file_new_for_path(path->c_str());
    GtkWidget* dialog = gtk_app_chooser_dialog_new(parent_, GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT), file);
    g_object_unref(file);
    // The dialog may be destroyed along with its parent; this reference keeps the pointer valid
    // until the entry goes.
    chooser->dialog = GObjectPtr<GtkWidget>::ref(dialog);
    const platform::DocumentInteractionController* key = &controller;
    chooser->signals.push_back(SignalConnection::connect<void(GtkDialog*, int)>(
        dialog, "response", [this, key](GtkDialog*, int response) { respond(key, response); }));
    choosers_[key] = std::move(chooser);
    gtk_window_present(GTK_WINDOW(dialog));
}

void GtkOpenInPresenter::respond(const platform::DocumentInteractionController* key, int response) {
    auto found = choosers_.find(key);
    if (found == choosers_.end()) return;
    auto controller = found->second->controller.lock();
    if (!controller) return;
    // Also null after OK with no application selected. A non-null result is owned here, hence the
    // unref further down.
    GAppInfo* app = response == GTK_RESPONSE_OK ? gtk_app_chooser_get_app_info(GTK_APP_CHOOSER(found->second->dialog.get()))
                                                : nullptr;
    if (!app) {
        controller->dismissMenuAnimated(true);
        return;
    }
    const auto path = controller->URL().fileSystemPath();
    GFile* file = g_file_new_for_path(path.value_or("").c_str());
    GList* files = g_list_append(nullptr, file);
    GError* error = nullptr;
    GdkAppLaunchContext* context = gdk_display_get_app_launch_context(gtk_widget_get_display(found->second->dialog.get()));
    const gboolean launched = g_app_info_launch(app, files, G_APP_LAUNCH_CONTEXT(context), &error);
    g_object_unref(context);
    // Frees the list nodes alone; the file they point to is released separately.
    g_list_free(files);
    g_object_unref(file);
    // Taken before app is released. An application without an id goes by its name.
    const std::string id = g_app_info_get_id(app) ? g_app_info_get_id(app) : g_app_info_get_name(app);
    g_object_unref(app);
    if (!launched) {
        ZVLog("[UI] open in: %s did not start: %s", id.c_str(), error && error->message ? error->message : "unknown");
        if (error) g_error_free(error);
        controller->dismissMenuAnimated(true);
        return;
    }
    // The chooser is not destroyed here; it stays in choosers_ until dismissOpenInMenu is called.
    controller->handedToApplication(id);
}

void GtkOpenInPresenter::dismissOpenInMenu(platform::DocumentInteractionController& controller) {
    auto found = choosers_.find(&controller);
    if (found == choosers_.end()) return;
    // The entry leaves the map before the window is destroyed, so a repeated dismissal finds
    // nothing.
    std::unique_ptr<Chooser> chooser = std::move(found->second);
    choosers_.erase(found);
    chooser->signals.clear();
    gtk_window_destroy(GTK_WINDOW(chooser->dialog.get()));
}

GtkWidget* GtkOpenInPresenter::chooserFor(const platform::DocumentInteractionController& controller) const {
    auto found = choosers_.find(&controller);
    return found == choosers_.end() ? nullptr : found->second->dialog.get();
}

}  // namespace gui
