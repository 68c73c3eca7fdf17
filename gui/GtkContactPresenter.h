#pragma once
// The address book's dialogs over a window.
//
// The people picker: a list of the book's people (name, then the first address or number), those
// the picker does not enable greyed out; activating a row chooses the person, and when the picker
// goes on to the person's values the list shows them ("home  maren@example.org") to choose one.
// Cancel, Escape or closing the dialog cancels. The new-contact form: fields for the name parts and
// for each e-mail address and phone number with its label, Save and Cancel; a save that fails
// shows its reason under the fields. Texts are shown as text, never as markup.
//
// Main thread only.

#include <gtk/gtk.h>

#include <memory>
#include <vector>

#include "CCallback.h"
#include "DialogWindow.h"
#include "GObjectPtr.h"
#include "platform/ui/NewPersonView.h"
#include "platform/ui/PeoplePicker.h"

namespace gui {

class GtkContactPresenter : public platform::PeoplePickerPresenter, public platform::NewPersonViewPresenter {
public:
    explicit GtkContactPresenter(GtkWindow* parent);
    ~GtkContactPresenter() override;
    GtkContactPresenter(const GtkContactPresenter&) = delete;
    GtkContactPresenter& operator=(const GtkContactPresenter&) = delete;

    // Makes `presenter` (nullptr: none) draw every picker and form, those shown already included.
    static void install(GtkContactPresenter* presenter);

    void showPicker(platform::PeoplePickerController& picker) override;
    void showProperties(platform::PeoplePickerController& picker, const platform::Person& person) override;
    void dismissPicker(platform::PeoplePickerController& picker) override;
    void showForm(platform::NewPersonViewController& form) override;
    void dismissForm(platform::NewPersonViewController& form) override;
    void showSaveError(platform::NewPersonViewController& form) override;

    // For tests: the dialogs, the picker's list and buttons, the form's fields and buttons.
    GtkWindow* pickerDialogFor(const platform::PeoplePickerController& picker) const;
    GtkListBox* pickerListOf(const platform::PeoplePickerController& picker) const;
    GtkWidget* pickerCancelButtonOf(const platform::PeoplePickerController& picker) const;
    GtkWindow* formDialogFor(const platform::NewPersonViewController& form) const;
    // The form's entries in order: first, middle and last name, then per e-mail and per phone its
    // label and its value.
    std::vector<GtkEditable*> formEntriesOf(const platform::NewPersonViewController& form) const;
    GtkWidget* formSaveButtonOf(const platform::NewPersonViewController& form) const;
    GtkWidget* formCancelButtonOf(const platform::NewPersonViewController& form) const;
    GtkLabel* formErrorLabelOf(const platform::NewPersonViewController& form) const;

private:
    struct PickerDialog {
        std::weak_ptr<platform::PeoplePickerController> picker;
        GObjectPtr<GtkWindow> window;
        GtkListBox* list = nullptr;
        GtkLabel* heading = nullptr;
        GtkWidget* cancel = nullptr;
        // What each row of the list chooses.
        struct Row {
            std::string recordId;
            bool isValue = false;
            platform::PersonProperty property = platform::PersonProperty::FirstName;
            int identifier = 0;
        };
        std::vector<Row> rows;
        std::vector<SignalConnection> signals;
    };
    struct FormDialog {
        std::weak_ptr<platform::NewPersonViewController> form;
        GObjectPtr<GtkWindow> window;
        std::vector<GtkEditable*> entries;
        GtkWidget* save = nullptr;
        GtkWidget* cancel = nullptr;
        GtkLabel* error = nullptr;
        size_t emailCount = 0;
        size_t phoneCount = 0;
        std::vector<SignalConnection> signals;
    };

    void fillPeople(PickerDialog& dialog, platform::PeoplePickerController& picker);
    void choose(const platform::PeoplePickerController* key, int index);
    void cancelPicker(const platform::PeoplePickerController* key);
    void answerForm(const platform::NewPersonViewController* key, bool save);

    GtkWindow* parent_;
    DialogTable<platform::PeoplePickerController, PickerDialog> pickers_;
    DialogTable<platform::NewPersonViewController, FormDialog> forms_;
};

}  // namespace gui
