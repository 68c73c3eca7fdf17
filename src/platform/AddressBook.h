#pragma once
// The user's address book: people with their name parts, e-mail addresses and phone numbers.
//
// A desktop has no system address book, so the local one keeps each person as one vCard file in
// the home folder's "contacts" folder (`<home>/contacts/<name>.vcf`). The file names are ours
// ("person-<uuid>.vcf"); nothing a page or a scanned card says goes into them. People added to an
// opened book wait there until the book is saved, which writes each of them whole (temporary file
// and rename); a book that is reverted or dropped unsaved leaves no file behind.
//
// Access is granted when the contacts folder can be made and written. Files of the folder that are
// no vCard, too large or unreadable are skipped with a log line and left as they are.
//
// One book per caller, main thread only.

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Error.h"

namespace platform {

// One entry of a multi-value property: its label ("home", "work", "mobile", "other") and value.
// The identifier tells the entries of one property apart and stays with the entry.
struct LabeledValue {
    int identifier = 0;
    std::string label;
    std::string value;
    bool operator==(const LabeledValue&) const = default;
};

// The properties a picker can show or offer alone.
enum class PersonProperty { FirstName, MiddleName, LastName, Email, Phone };

// The property a page names ("email", "phone", "firstName", "middleName", "lastName", in any letter
// case); nullopt for any other word. The table is fixed: a page chooses, it never describes.
std::optional<PersonProperty> personPropertyNamed(std::string_view name);
const char* personPropertyName(PersonProperty property);
bool isMultiValueProperty(PersonProperty property);

struct Person {
    // The book's own id: the stem of the person's file ("" until the person is saved or added).
    std::string recordId;
    std::string firstName;
    std::string middleName;
    std::string lastName;
    std::string prefix;
    std::string suffix;
    // The name as the card wrote it whole (FN).
    std::string formattedName;
    std::vector<LabeledValue> emails;
    std::vector<LabeledValue> phones;

    // "First Middle Last", else the formatted name.
    std::string displayName() const;
    // The single value of a name property, or the entry of a multi-value property with that
    // identifier; nullopt when the person has no such value (an empty name counts as none).
    std::optional<std::string> valueOf(PersonProperty property, int identifier = 0) const;
    const std::vector<LabeledValue>* multiValue(PersonProperty property) const;
    // Adds an entry with the next free identifier.
    void addEmail(std::string label, std::string value);
    void addPhone(std::string label, std::string value);
    bool operator==(const Person&) const = default;
};

inline constexpr const char* kAddressBookErrorDomain = "ZVAddressBookErrorDomain";
enum AddressBookErrorCode { AddressBookErrorNoAccess = 1, AddressBookErrorWrite = 2 };

class AddressBook {
public:
    // A vCard file larger than this is not read.
    static constexpr size_t kMaxFileBytes = 256 * 1024;
    // At most this many files of the folder are read.
    static constexpr size_t kMaxPeople = 5000;

    // The book of the home folder's contacts folder (read now).
    static std::shared_ptr<AddressBook> create();
    // "<home>/contacts" ("" without a home folder).
    static std::string contactsDirectory();

    // Whether the folder can be made and written.
    static bool accessGranted();
    // Answers whether access is granted, before it returns: a caller that waits for the answer
    // (as the system's answer comes on another queue) never waits on the main thread.
    static void requestAccess(std::function<void(bool granted, const std::optional<Error>& error)> completion);

    // The saved people and those added since, ordered by last name, then first name.
    std::vector<Person> people() const;
    std::optional<Person> personWithRecordId(const std::string& recordId) const;

    // Adds the person to the book (not yet to the folder); answers the record id given to it.
    std::string addPerson(Person person);
    // Writes every person added since the last save, each into a file of its own. A file that
    // cannot be written leaves the person unsaved and answers false with the reason; the people
    // written before it stay.
    bool save(std::optional<Error>& error);
    bool hasUnsavedChanges() const { return !pending_.empty(); }
    // Forgets the people added since the last save.
    void revert() { pending_.clear(); }

    // Reads the folder again (after another book saved).
    void reload();

private:
    AddressBook() = default;

    std::vector<Person> saved_;
    std::vector<Person> pending_;
};

}  // namespace platform
