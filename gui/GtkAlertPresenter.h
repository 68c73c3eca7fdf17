#pragma once
// Alerts as modal dialogs over a window: the title, the message, the text fields of the alert's
// style and one button per button title (in index order). Pressing a button copies what was typed
// into the alert's fields and presses the alert's button of that index, so its delegate hears
// the pressed index; the dialog goes when the alert is dismissed, whoever dismisses it. Closing
// the dialog by the window manager or Escape counts as the cancel button, and is refused for an
// alert without one (an alert is answered by its buttons); Enter presses the first other button.
//
// Main thread only.

#include <gtk/gtk.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "CCallback.h"
#include "GObjectPtr.h"
#include "platform/ui/AlertView.h"

namespace gui {

// Escape asks the dialog window to close, as its close button does ("close-request").
void closeOnEscape(GtkWindow* window);

// Escape and the window's close button answer as the dialog's cancel does: `cancel` runs and the
// window stays until its owner takes the dialog away. Keep the connection with the dialog.
SignalConnection cancelOnClose(GtkWindow* window, std::function<void()> cancel);

class GtkAlertPresenter : public platform::AlertPresenter {
public:
    // Dialogs are placed over `parent` (may be null).
    // An alert without a title is named by `untitledName` (the app's name) in its title bar.
    explicit GtkAlertPresenter(GtkWindow* parent, std::string untitledName = "");
    ~GtkAlertPresenter() override;
    GtkAlertPresenter(const GtkAlertPresenter&) = delete;
    GtkAlertPresenter& operator=(const GtkAlertPresenter&) = delete;

    void showAlert(platform::AlertView& alert) override;
    void dismissAlert(platform::AlertView& alert) override;

    // The dialog of a visible alert, nullptr when it has none.
    GtkWindow* dialogFor(const platform::AlertView& alert) const;
    // Its buttons in index order and its text fields (for tests).
    std::vector<GtkWidget*> buttonsOf(const platform::AlertView& alert) const;
    std::vector<GtkWidget*> fieldsOf(const platform::AlertView& alert) const;

private:
    struct Dialog {
        std::weak_ptr<platform::AlertView> alert;
        GObjectPtr<GtkWindow> window;
        std::vector<GtkWidget*> buttons;
        std::vector<GtkWidget*> fields;
        std::vector<SignalConnection> signals;
    };
    void press(const platform::AlertView* alert, long index);
    void close(Dialog& dialog);

    GtkWindow* parent_;
    std::string untitledName_;
    std::map<const platform::AlertView*, std::unique_ptr<Dialog>> dialogs_;
};

}  // namespace gui
