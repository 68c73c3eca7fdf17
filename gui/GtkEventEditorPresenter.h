#pragma once
// Event editors as modal dialogs over a window: the event's title, its start and end as a day
// ("yyyy-MM-dd") and a time ("HH:mm") each, with Cancel and Save. Save takes the fields into the
// event and saves it (a field that does not read is named under the fields and nothing is
// saved); Cancel, Escape or closing the dialog by the window manager is the editor's Cancel. The
// dialog goes when the editor is dismissed, whoever dismisses it.
//
// Main thread only.

#include <gtk/gtk.h>

#include <memory>
#include <vector>

#include "CCallback.h"
#include "DialogWindow.h"
#include "GObjectPtr.h"
#include "platform/ui/EventEditViewController.h"

namespace gui {

class GtkEventEditorPresenter : public platform::EventEditViewPresenter {
public:
    explicit GtkEventEditorPresenter(GtkWindow* parent);
    ~GtkEventEditorPresenter() override;
    GtkEventEditorPresenter(const GtkEventEditorPresenter&) = delete;
    GtkEventEditorPresenter& operator=(const GtkEventEditorPresenter&) = delete;

    void showEditor(platform::EventEditViewController& editor) override;
    void dismissEditor(platform::EventEditViewController& editor) override;

    // The widgets of a shown editor's dialog (tests).
    struct Fields {
        GtkWidget* title = nullptr;
        GtkWidget* startDay = nullptr;
        GtkWidget* startTime = nullptr;
        GtkWidget* endDay = nullptr;
        GtkWidget* endTime = nullptr;
        GtkWidget* problem = nullptr;
        GtkWidget* save = nullptr;
        GtkWidget* cancel = nullptr;
    };
    GtkWindow* dialogFor(const platform::EventEditViewController& editor) const;
    // nullptr when the editor shows no dialog.
    const Fields* fieldsOf(const platform::EventEditViewController& editor) const;

private:
    struct Dialog {
        std::weak_ptr<platform::EventEditViewController> editor;
        GObjectPtr<GtkWindow> window;
        Fields fields;
        std::vector<SignalConnection> signals;
    };
    void save(const platform::EventEditViewController* key);
    void cancel(const platform::EventEditViewController* key);

    GtkWindow* parent_;
    DialogTable<platform::EventEditViewController, Dialog> dialogs_;
};

}  // namespace gui
