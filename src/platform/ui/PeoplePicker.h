#pragma once
// Picking a person, or one value of a person, from the address book. Its delegate hears the choice.
//
// The picker lists the book's people. An enabling predicate may leave some of them shown but not
// choosable. When `continuesToProperties` is set, choosing a person does not end the picking: the
// person's values are listed (only `displayedProperties` when any are named) and the user chooses
// one. Cancel closes the picker; after a choice the delegate closes it (dismiss).
//
// The GUI installs a presenter that draws the picker as a dialog. Headless there is none: the
// answers a test queues with queueAnswer() are taken, one per presented picker and in order, on
// the next turn of the main loop; a picker presented with nothing queued stays shown until a test
// chooses or cancels.
//
// Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/AddressBook.h"

namespace platform {

class PeoplePickerController;

// A delegate that goes away is taken off every picker that names it.
class PeoplePickerDelegate {
public:
    virtual ~PeoplePickerDelegate();
    // A person was chosen and the picker does not go on to the person's values.
    virtual void peoplePickerNavigationControllerDidSelectPerson(PeoplePickerController& picker,
                                                                const Person& person) = 0;
    // A value was chosen: the property and, for e-mail and phone, the entry's identifier.
    virtual void peoplePickerNavigationControllerDidSelectPersonPropertyIdentifier(PeoplePickerController& picker,
                                                                                  const Person& person,
                                                                                  PersonProperty property,
                                                                                  int identifier) = 0;
    // The user closed the picker without a choice; it is gone already.
    virtual void peoplePickerNavigationControllerDidCancel(PeoplePickerController& picker) = 0;
};

// Draws pickers for a user (the GUI); headless there is none.
class PeoplePickerPresenter {
public:
    virtual ~PeoplePickerPresenter() = default;
    virtual void showPicker(PeoplePickerController& picker) = 0;
    // The picker went on to the values of `person` (a chosen person with continuesToProperties).
    virtual void showProperties(PeoplePickerController& picker, const Person& person) = 0;
    virtual void dismissPicker(PeoplePickerController& picker) = 0;
};

// A headless user's choice: a person, one value of a person, or cancel.
struct PeoplePickerAnswer {
    enum class Kind { Person, Property, Cancel } kind = Kind::Cancel;
    std::string recordId;
    PersonProperty property = PersonProperty::FirstName;
    int identifier = 0;

    static PeoplePickerAnswer person(std::string recordId) { return {Kind::Person, std::move(recordId)}; }
    static PeoplePickerAnswer value(std::string recordId, PersonProperty property, int identifier = 0) {
        return {Kind::Property, std::move(recordId), property, identifier};
    }
    static PeoplePickerAnswer cancel() { return {}; }
};

class PeoplePickerController : public std::enable_shared_from_this<PeoplePickerController> {
public:
    static std::shared_ptr<PeoplePickerController> create();
    ~PeoplePickerController();

    // The book listed (the home folder's when none is set before present).
    void setAddressBook(std::shared_ptr<AddressBook> book) { book_ = std::move(book); }
    const std::shared_ptr<AddressBook>& addressBook() const { return book_; }

    // Only people it admits can be chosen; unset: everyone.
    std::function<bool(const Person&)> predicateForEnablingPerson;
    // Choosing a person goes on to the person's values.
    bool continuesToProperties = false;
    // The values offered; empty: all.
    std::vector<PersonProperty> displayedProperties;

    PeoplePickerDelegate* peoplePickerDelegate() const { return delegate_; }
    void setPeoplePickerDelegate(PeoplePickerDelegate* delegate) { delegate_ = delegate; }

    // The people listed, and whether one can be chosen.
    std::vector<Person> people() const;
    bool isEnabled(const Person& person) const;
    // The values of the person the picker offers, in order (the name parts the person has, then
    // each e-mail and phone entry).
    struct Offer {
        PersonProperty property;
        int identifier;
        std::string label;
        std::string value;
    };
    std::vector<Offer> offeredValues(const Person& person) const;
    // The person whose values are listed (after a person was chosen with continuesToProperties).
    const std::optional<Person>& personShown() const { return personShown_; }

    // Shows the picker (once).
    void present(bool animated);
    // Takes the picker away without telling the delegate.
    void dismiss(bool animated);
    bool isVisible() const { return visible_; }

    // The user's choices; false (and nothing happens) when the picker is not shown, the person is
    // not listed or not enabled, or the value is not offered. Choosing a value of a person goes
    // through choosing the person first.
    bool selectPerson(const std::string& recordId);
    bool selectValue(const std::string& recordId, PersonProperty property, int identifier = 0);
    bool cancel();

    static std::vector<std::shared_ptr<PeoplePickerController>> visiblePickers();
    static std::shared_ptr<PeoplePickerController> topPicker();
    static void setPresenter(PeoplePickerPresenter* presenter);
    // Headless: the answer of the next presented picker.
    static void queueAnswer(PeoplePickerAnswer answer);
    // Forgets every visible picker and queued answer without telling anyone (between tests).
    static void resetForTesting();
    static void forgetDelegate(const PeoplePickerDelegate* delegate);

private:
    PeoplePickerController() = default;
    void take(const PeoplePickerAnswer& answer);
    std::optional<Person> listed(const std::string& recordId) const;

    std::shared_ptr<AddressBook> book_;
    PeoplePickerDelegate* delegate_ = nullptr;
    std::optional<Person> personShown_;
    bool visible_ = false;
    bool presentedOnce_ = false;
};

}  // namespace platform
