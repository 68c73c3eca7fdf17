#pragma once
// The form for a new contact: a person (a scanned card, say) shown for the user to check, change
// and keep in the address book, or to drop. Its delegate hears which.
//
// The person given should already be added to the book, unsaved (AddressBook::addPerson). Save
// writes the person as the user left it and saves the book: it is the form's own work. Cancel
// reverts the book, so nothing of the person is kept. A save that fails keeps the form shown with
// the reason (saveError) and keeps the person unsaved.
//
// The GUI installs a presenter that draws the form as a dialog. Headless the answers a test queues
// with queueAnswer() are taken, one per presented form and in order, on the next turn of the main
// loop; a form presented with nothing queued stays shown until a test saves or cancels.
//
// Main thread only.

#include <memory>
#include <optional>
#include <vector>

#include "platform/AddressBook.h"
#include "platform/Error.h"

namespace platform {

class NewPersonViewController;

// A delegate that goes away is taken off every form that names it.
class NewPersonViewDelegate {
public:
    virtual ~NewPersonViewDelegate();
    // The form ended: the kept person, or nullptr when the user cancelled.
    virtual void newPersonViewControllerDidCompleteWithNewPerson(NewPersonViewController& controller,
                                                                 const Person* person) = 0;
};

// Draws forms for a user (the GUI); headless there is none.
class NewPersonViewPresenter {
public:
    virtual ~NewPersonViewPresenter() = default;
    virtual void showForm(NewPersonViewController& controller) = 0;
    virtual void dismissForm(NewPersonViewController& controller) = 0;
    // A save failed; saveError() says why. The form stays.
    virtual void showSaveError(NewPersonViewController& controller) { (void)controller; }
};

class NewPersonViewController : public std::enable_shared_from_this<NewPersonViewController> {
public:
    enum class Answer { Save, Cancel };

    static std::shared_ptr<NewPersonViewController> create();
    ~NewPersonViewController();

    // The person shown; its record id names it in the book.
    const Person& displayedPerson() const { return person_; }
    void setDisplayedPerson(Person person) { person_ = std::move(person); }
    const std::shared_ptr<AddressBook>& addressBook() const { return book_; }
    void setAddressBook(std::shared_ptr<AddressBook> book) { book_ = std::move(book); }
    NewPersonViewDelegate* newPersonViewDelegate() const { return delegate_; }
    void setNewPersonViewDelegate(NewPersonViewDelegate* delegate) { delegate_ = delegate; }

    // Shows the form (once).
    void present(bool animated);
    // Takes the form away without telling the delegate (its opener closes it after the answer).
    void dismiss(bool animated);
    bool isVisible() const { return visible_; }

    // The user's changes to the person (the form's fields); the record id stays.
    bool edit(Person person);
    // The user's answers; false when the form is not shown. save() is false too when the person
    // cannot be kept (see saveError); the form then stays shown.
    bool save();
    bool cancel();
    const std::optional<Error>& saveError() const { return saveError_; }

    static std::vector<std::shared_ptr<NewPersonViewController>> visibleForms();
    static std::shared_ptr<NewPersonViewController> topForm();
    static void setPresenter(NewPersonViewPresenter* presenter);
    // Headless: the answer of the next presented form.
    static void queueAnswer(Answer answer);
    // Forgets every visible form and queued answer without telling anyone (between tests).
    static void resetForTesting();
    static void forgetDelegate(const NewPersonViewDelegate* delegate);

private:
    NewPersonViewController() = default;

    Person person_;
    std::shared_ptr<AddressBook> book_;
    NewPersonViewDelegate* delegate_ = nullptr;
    std::optional<Error> saveError_;
    bool visible_ = false;
    bool presentedOnce_ = false;
};

}  // namespace platform
