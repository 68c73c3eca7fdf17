#pragma once
// Offers a scanned vCard for the address book: the card's first person is added to a book of its
// own (not saved) and shown in the new-contact form, where the user keeps or drops it. When the
// form ends, the scanner under it is closed.
//
// The text is refused when it is larger than platform::Vcard::kMaxBytes or holds no complete card
// (importVcard answers false and shows nothing). Without access to the address book the alert with
// tag 9229 says so and nothing is added.
//
// An importer keeps itself alive while its form is on screen. Main thread.

#include <memory>
#include <optional>
#include <string>

#include "platform/AddressBook.h"
#include "platform/ui/NewPersonView.h"

class VcardImporter : public platform::NewPersonViewDelegate, public std::enable_shared_from_this<VcardImporter> {
public:
    static constexpr int kNoAccessAlertTag = 9229;

    // Opens the address book.
    static std::shared_ptr<VcardImporter> create();

    // The book opened when the importer was made.
    std::shared_ptr<platform::AddressBook> addressBook;
    // While importing: the second handle, the person made from the card and the form.
    std::shared_ptr<platform::AddressBook> importBook;
    std::optional<platform::Person> person;
    std::shared_ptr<platform::NewPersonViewController> newPersonView;

    // False when the text holds no card to offer.
    bool importVcard(const std::string& vcard);
    void displayContactInfo();
    void newPersonViewControllerDidCompleteWithNewPerson(platform::NewPersonViewController& controller,
                                                         const platform::Person* newPerson) override;

private:
    VcardImporter() = default;

    std::shared_ptr<VcardImporter> keepAlive_;
};
