// The address book's dialogs in a window: the people picker lists the contacts (those a page's
// filter leaves out greyed), goes on to a contact's values and cancels when closed; the new-contact
// form keeps what the user typed, or nothing when cancelled.

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <memory>

#include "GtkWindowHost.h"
#include "view_support.h"
#include "platform/AddressBook.h"
#include "platform/Paths.h"
#include "platform/ui/NewPersonView.h"
#include "platform/ui/PeoplePicker.h"
#include "platform/ui/Window.h"

namespace {

// Works the people picker and the new-contact form as GTK dialogs over a real window, against an
// address book in a temporary home. One listener serves both as delegate and turns callbacks into
// short strings, so a test compares a list of words in the order they were said. The fixture saves
// two contacts before a dialog is shown; a test then shows the window, presents a picker or a
// form, and reaches its widgets through the contact presenter.
struct ContactsHeard : platform::PeoplePickerDelegate, platform::NewPersonViewDelegate {
    std::vector<std::string> said;
    void peoplePickerNavigationControllerDidSelectPerson(platform::PeoplePickerController&,
                                                        const platform::Person& person) override {
        said.push_back("person " + person.displayName());
    }
    void peoplePickerNavigationControllerDidSelectPersonPropertyIdentifier(platform::PeoplePickerController&,
                                                                          const platform::Person& person,
                                                                          platform::PersonProperty property,
                                                                          int identifier) override {
        // A "?" in the list means that the person has no value under that property and identifier.
        said.push_back("value " + person.valueOf(property, identifier).value_or("?"));
    }
    void peoplePickerNavigationControllerDidCancel(platform::PeoplePickerController&) override { said.push_back("cancel"); }
    // A null person means the form was cancelled. The form is dismissed here, in the callback, so
    // its dialog is already gone when the click on Save or Cancel returns.
    void newPersonViewControllerDidCompleteWithNewPerson(platform::NewPersonViewController& form,
                                                         const platform::Person* person) override {
        said.push_back(person ? "kept " + person->displayName() : std::string("dropped"));
        form.dismiss(true);
    }
};

struct ContactsWindowTest : viewtest::WindowTest {
    platform::TemporaryHome home;
    std::shared_ptr<platform::Window> window;
    std::unique_ptr<gui::GtkWindowHost> host;
    void SetUp() override {
        if (!viewtest::displayReady()) FAIL() << "no display: run under xvfb-run (xvfb-run -a test_gui)";
        platform::PeoplePickerController::resetForTesting();
        platform::NewPersonViewController::resetForTesting();
        auto book = platform::AddressBook::create();
        platform::Person ann;
        ann.firstName = "Ann";
        ann.lastName = "Berg";
        ann.addEmail("home", "ann@example.org");
        ann.addEmail("work", "<b>ann</b>@example.com");
        book->addPerson(ann);
        // Added after Ann but listed before her, since Adler sorts before Berg; the row numbers in
        // the picker test depend on this.
        platform::Person carl;
        carl.firstName = "Carl";
        carl.lastName = "Adler";
        book->addPerson(carl);
        std::optional<platform::Error> error;
        // The tests open address books of their own with create(), which find these two contacts
        // only because they were saved.
        ASSERT_TRUE(book->save(error));
    }
    void TearDown() override {
        // The host goes before the shared state of the dialogs is reset, and its presenter goes
        // with it. A reference from showWindow is not valid after this.
        host.reset();
        platform::PeoplePickerController::resetForTesting();
        platform::NewPersonViewController::resetForTesting();
    }
    // A window whose presenter draws the dialogs.
    gui::GtkContactPresenter& showWindow() {
        window = std::make_shared<platform::Window>(platform::Rect(0, 0, 400, 300));
        host = std::make_unique<gui::GtkWindowHost>(window, "contacts");
        host->show();
        return host->contactPresenter();
    }
    // Emits the signal itself, with no pointer involved. GTK gives a null row for an index past
    // the end, so a test checks that the row exists before activating it.
    static void activateRow(GtkListBox* list, int index) {
        g_signal_emit_by_name(list, "row-activated", gtk_list_box_get_row_at_index(list, index));
    }
};

TEST_F(ContactsWindowTest, ThePickerListsContactsGoesOnToValuesAndCancelsWhenClosed) {
    gui::GtkContactPresenter& presenter = showWindow();

    // Declared before the pickers, so it is destroyed after them; they hold only its address.
    ContactsHeard heard;
    auto picker = platform::PeoplePickerController::create();
    // With this set, choosing a person leads to that person's values and is not reported, so the
    // list of words stays empty after the first activation.
    picker->continuesToProperties = true;
    picker->predicateForEnablingPerson = [](const platform::Person& person) { return person.firstName == "Ann"; };
    picker->setPeoplePickerDelegate(&heard);
    picker->present(true);
    GtkWindow* dialog = presenter.pickerDialogFor(*picker);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(gtk_window_get_transient_for(dialog), host->gtkWindow());
    // The same list widget is filled again with the values after a person is chosen, so this
    // pointer serves both steps.
    GtkListBox* list = presenter.pickerListOf(*picker);
    // Carl Adler comes first and is greyed out; Ann Berg can be chosen.
    ASSERT_NE(gtk_list_box_get_row_at_index(list, 1), nullptr);
    EXPECT_FALSE(gtk_widget_get_sensitive(GTK_WIDGET(gtk_list_box_get_row_at_index(list, 0))));
    EXPECT_TRUE(gtk_widget_get_sensitive(GTK_WIDGET(gtk_list_box_get_row_at_index(list, 1))));
    activateRow(list, 1);
    EXPECT_TRUE(heard.said.empty());
    // Her values: first name, last name, two addresses; the markup stays text.
    ASSERT_NE(gtk_list_box_get_row_at_index(list, 3), nullptr);
    // No fifth row: this pins the count at exactly four values.
    EXPECT_EQ(gtk_list_box_get_row_at_index(list, 4), nullptr);
    // Rows 0 and 1 are the names and row 2 the home address, so row 3 is the work address with the
    // markup.
    activateRow(list, 3);
    EXPECT_EQ(heard.said, std::vector<std::string>{"value <b>ann</b>@example.com"});
    picker->dismiss(true);
    EXPECT_EQ(presenter.pickerDialogFor(*picker), nullptr);

    auto closed = platform::PeoplePickerController::create();
    closed->setPeoplePickerDelegate(&heard);
    closed->present(true);
    ASSERT_NE(presenter.pickerDialogFor(*closed), nullptr);
    gtk_window_close(presenter.pickerDialogFor(*closed));
    EXPECT_EQ(heard.said.back(), "cancel");
    EXPECT_EQ(presenter.pickerDialogFor(*closed), nullptr);
}

TEST_F(ContactsWindowTest, TheFormKeepsWhatTheUserTypedOrNothing) {
    gui::GtkContactPresenter& presenter = showWindow();
    ContactsHeard heard;

    // Cancel comes first and Save second, which fixes the order of the words expected after the
    // loop.
    for (bool save : {false, true}) {
        auto book = platform::AddressBook::create();
        platform::Person card;
        card.firstName = "Maren";
        card.lastName = "Lindqvist";
        card.addEmail("home", "maren@example.org");
        card.addEmail("home", "m@example.net");
        // The card goes into the book before the form opens, but the book is not saved here. Each
        // round has a new book, so a cancelled card must not turn up in the next.
        card.recordId = book->addPerson(card);
        auto form = platform::NewPersonViewController::create();
        form->setDisplayedPerson(card);
        form->setAddressBook(book);
        form->setNewPersonViewDelegate(&heard);
        form->present(true);
        ASSERT_NE(presenter.formDialogFor(*form), nullptr);
        const auto entries = presenter.formEntriesOf(*form);
        ASSERT_EQ(entries.size(), 7u);  // three names, two addresses with their labels
        EXPECT_STREQ(gtk_editable_get_text(entries[0]), "Maren");
        EXPECT_STREQ(gtk_editable_get_text(entries[6]), "m@example.net");
        // The names take entries 0 to 2, so entry 1 is the middle name, empty until now. Entry 6,
        // the last, is the second address.
        gtk_editable_set_text(entries[1], "Ottilie");
        gtk_editable_set_text(entries[6], "");  // an emptied address is dropped
        g_signal_emit_by_name(save ? presenter.formSaveButtonOf(*form) : presenter.formCancelButtonOf(*form), "clicked");
        EXPECT_EQ(presenter.formDialogFor(*form), nullptr);
    }
    EXPECT_EQ(heard.said, (std::vector<std::string>{"dropped", "kept Maren Ottilie Lindqvist"}));
    // A newly created book shows what was really saved, not what the form's own book holds in
    // memory.
    const auto people = platform::AddressBook::create()->people();
    // Ann, Carl and one Maren. A card kept by the cancelled round, or a second copy from the saved
    // one, would make four.
    ASSERT_EQ(people.size(), 3u);
    const auto kept = std::find_if(people.begin(), people.end(), [](const platform::Person& p) { return p.firstName == "Maren"; });
    ASSERT_NE(kept, people.end());
    EXPECT_EQ(kept->emails.size(), 1u);
}

}  // namespace
