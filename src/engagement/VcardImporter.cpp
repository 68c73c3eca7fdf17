/*
 * Turns vCard text into a person and lets the user decide in a form whether to keep it.
 * importVcard parses the text, adds the first person to a fresh book and asks for access;
 * displayContactInfo then presents the form with that same book and person. The form's delegate
 * call ends the import, refreshes the first book and closes the scanner.
 */
#include "engagement/VcardImporter.h"

#include "appshell/Zelvo_IPadAppDelegate.h"
#include "core/ZVLocalizedString.h"
#include "core/ZVUtilities.h"
#include "platform/Log.h"
#include "platform/Vcard.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/NavigationController.h"
#include "templates/ZVViewController.h"

std::shared_ptr<VcardImporter> VcardImporter::create() {
    std::shared_ptr<VcardImporter> importer(new VcardImporter());
    importer->addressBook = platform::AddressBook::create();
    return importer;
}

bool VcardImporter::importVcard(const std::string& vcard) {
    std::optional<platform::Error> error;
    auto people = platform::Vcard::parse(vcard, error);
    if (people.empty()) {
        ZVLog("[CONTACTS] the scanned vCard is not taken: %s",
              error ? error->localizedDescription().c_str() : "it holds no card");
        return false;
    }
    importBook = platform::AddressBook::create();
    person = std::move(people.front());
    // The book's record id is written back, so the person given to the form carries the id it has
    // in importBook.
    person->recordId = importBook->addPerson(*person);

    // The answer comes before requestAccess returns (see AddressBook).
    bool granted = false;
    platform::AddressBook::requestAccess([&granted](bool answer, const std::optional<platform::Error>&) { granted = answer; });
    if (!granted) {
        // The person was already added to the book, so a refusal has to take that pending change
        // back.
        importBook->revert();
        auto alert = platform::AlertView::create(
            ZVLocalizedString("Info"), "please goto device settings and provide permission for the app to access contacts.",
            nullptr, ZVLocalizedString("OK"));
        alert->setTag(kNoAccessAlertTag);
        alert->show();
        // True although nothing was imported: the text did hold a card, and false is kept for text
        // without one.
        return true;
    }
    displayContactInfo();
    return true;
}

void VcardImporter::displayContactInfo() {
    if (!person || !importBook) return;
    newPersonView = platform::NewPersonViewController::create();
    newPersonView->setDisplayedPerson(*person);
    newPersonView->setAddressBook(importBook);
    newPersonView->setNewPersonViewDelegate(this);
    // The form gets only a plain pointer as its delegate, so the importer holds itself from before
    // the form appears until the delegate call.
    keepAlive_ = shared_from_this();
    newPersonView->present(true);
    // The card's person waits in the book until the form keeps it.
    ZVLog("--->> vCard address not saved: %s", importBook->hasUnsavedChanges() ? "(pending)" : "(null)");
}

void VcardImporter::newPersonViewControllerDidCompleteWithNewPerson(platform::NewPersonViewController& controller,
                                                                    const platform::Person* newPerson) {
    auto last = std::move(keepAlive_);  // this importer ends with this call
    ZVLog("[CONTACTS] new contact form ended: %s", newPerson ? "kept" : "cancelled");
    controller.dismiss(true);
    controller.setNewPersonViewDelegate(nullptr);
    // The form worked on importBook, a separate handle, so the first book is reloaded.
    if (addressBook) addressBook->reload();
    // The scanner under the form closes; nothing else is taken off the stack.
    auto nav = ZVUtilities::getAppDelegate().navController();
    auto* top = nav ? dynamic_cast<ZVViewController*>(nav->topViewController()) : nullptr;
    // With any other screen on top, or no navigation controller, the stack stays as it is.
    if (top && top->screenKind() == ZVScreenKind::Barcode) nav->popViewControllerAnimated(false);
}
