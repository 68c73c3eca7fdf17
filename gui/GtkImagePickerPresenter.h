#pragma once
// Image pickers as the desktop's file chooser: a modal "Choose a Picture" dialog over the window
// that lists pictures (PNG, JPEG, GIF) and opens the user's Pictures folder first. Open hands the
// chosen file to the picker (which reads it and tells its delegate: a picture, or why it is
// none); Cancel, Escape or closing the dialog cancels the picker. The dialog goes when the picker
// is dismissed, whoever dismisses it.
//
// Main thread only.

#include <gtk/gtk.h>

#include <map>
#include <memory>
#include <vector>

#include "CCallback.h"
#include "GObjectPtr.h"
#include "platform/ui/ImagePicker.h"

namespace gui {

class GtkImagePickerPresenter : public platform::ImagePickerPresenter {
public:
    explicit GtkImagePickerPresenter(GtkWindow* parent);
    ~GtkImagePickerPresenter() override;
    GtkImagePickerPresenter(const GtkImagePickerPresenter&) = delete;
    GtkImagePickerPresenter& operator=(const GtkImagePickerPresenter&) = delete;

    void showPicker(platform::ImagePickerController& picker) override;
    void dismissPicker(platform::ImagePickerController& picker) override;

    // The file chooser of a shown picker (tests); nullptr when none.
    GtkWidget* dialogFor(const platform::ImagePickerController& picker) const;

private:
    struct Dialog {
        std::weak_ptr<platform::ImagePickerController> picker;
        GtkWidget* widget = nullptr;  // owned by GTK's list of toplevels until destroyed
        std::vector<SignalConnection> signals;
    };
    void answer(const platform::ImagePickerController* key, int response);

    GtkWindow* parent_;
    std::map<const platform::ImagePickerController*, std::unique_ptr<Dialog>> dialogs_;
};

}  // namespace gui
