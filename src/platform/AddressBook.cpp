/*
 * Keeps contacts in memory, backed by a folder with one vCard file per person. Creating a book
 * reads the folder into `saved_`; added people queue in `pending_`, and saving writes that queue
 * from the front, moving each person to `saved_` once the file is written. Lookups and the sorted
 * list read both, so an added person shows up before it is saved. The record id ties memory to
 * disk: it is made when a person is added, names the file, and is taken back from the file name on
 * reload.
 */
#include "platform/AddressBook.h"

#include <algorithm>
#include <cctype>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/Crypto.h"
#include "platform/FileUtil.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/Vcard.h"

namespace platform {

namespace {

struct PropertyName {
    PersonProperty property;
    const char* name;
};

// Both lookups walk this table, so a new property needs a row here; without one its name comes
// back as "" and no word finds it.
const PropertyName kPropertyNames[] = {
    {PersonProperty::FirstName, "firstName"}, {PersonProperty::MiddleName, "middleName"},
    {PersonProperty::LastName, "lastName"},   {PersonProperty::Email, "email"},
    {PersonProperty::Phone, "phone"},
};

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    // The sizes are compared first because std::equal reads as many characters of `b` as `a` has.
    // The lambda takes unsigned char since std::tolower is undefined for negative values.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::tolower(x) == std::tolower(y);
           });
}

Error bookError(int code, const std::string& reason) {
    return Error(kAddressBookErrorDomain, code, {{"NSLocalizedDescription", reason}});
}

constexpr std::string_view kExtension = ".vcf";

bool endsWith(const std::string& text, std::string_view end) {
    // The comparison is strict, so a file named just ".vcf" does not match; its record id would be
    // empty.
    return text.size() > end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

void addEntry(std::vector<LabeledValue>& list, std::string label, std::string value) {
    // Counts on from the last identifier, not from the list's size: if 0, 1, 2 lost its middle
    // entry, the next one is 3, while the size would give 2 a second time.
    const int identifier = list.empty() ? 0 : list.back().identifier + 1;
    list.push_back({identifier, std::move(label), std::move(value)});
}

}  // namespace

// ---- properties and people ----------------------------------------------------------------------

std::optional<PersonProperty> personPropertyNamed(std::string_view name) {
    for (const auto& entry : kPropertyNames)
        if (equalsIgnoringCase(name, entry.name)) return entry.property;
    return std::nullopt;
}

const char* personPropertyName(PersonProperty property) {
    for (const auto& entry : kPropertyNames)
        if (entry.property == property) return entry.name;
    return "";
}

bool isMultiValueProperty(PersonProperty property) {
    return property == PersonProperty::Email || property == PersonProperty::Phone;
}

std::string Person::displayName() const {
    std::string name;
    // A space goes in only once something precedes it, so "Ann", "", "Lee" gives "Ann Lee" with
    // one space. Prefix and suffix are left out.
    for (const std::string* part : {&firstName, &middleName, &lastName})
        if (!part->empty()) name += (name.empty() ? "" : " ") + *part;
    return name.empty() ? formattedName : name;
}

const std::vector<LabeledValue>* Person::multiValue(PersonProperty property) const {
    if (property == PersonProperty::Email) return &emails;
    if (property == PersonProperty::Phone) return &phones;
    return nullptr;
}

std::optional<std::string> Person::valueOf(PersonProperty property, int identifier) const {
    if (const auto* list = multiValue(property)) {
        // The identifier is matched, not used as an index. Name properties ignore it.
        for (const auto& entry : *list)
            if (entry.identifier == identifier) return entry.value;
        return std::nullopt;
    }
    const std::string& value = property == PersonProperty::FirstName    ? firstName
                               : property == PersonProperty::MiddleName ? middleName
                                                                        : lastName;
    if (value.empty()) return std::nullopt;
    return value;
}

void Person::addEmail(std::string label, std::string value) { addEntry(emails, std::move(label), std::move(value)); }

void Person::addPhone(std::string label, std::string value) { addEntry(phones, std::move(label), std::move(value)); }

// ---- the book -----------------------------------------------------------------------------------

std::string AddressBook::contactsDirectory() {
    const std::string home = Paths::homeDirectory();
    // Without a home folder the answer stays empty, so callers can stop instead of working on
    // "/contacts" at the root of the file system.
    return home.empty() ? std::string() : home + "/contacts";
}

bool AddressBook::accessGranted() {
    const std::string folder = contactsDirectory();
    // Asking has a side effect: the folder is made if it is missing. Creating a file in a
    // directory takes both write and search permission, hence the two flags.
    return !folder.empty() && createDirectories(folder) && ::access(folder.c_str(), W_OK | X_OK) == 0;
}

void AddressBook::requestAccess(std::function<void(bool, const std::optional<Error>&)> completion) {
    const bool granted = accessGranted();
    ZVLog("[CONTACTS] address book access %s", granted ? "granted" : "refused: the contacts folder is not writable");
    std::optional<Error> error;
    if (!granted) error = bookError(AddressBookErrorNoAccess, "the contacts folder cannot be written");
    if (completion) completion(granted, error);
}

std::shared_ptr<AddressBook> AddressBook::create() {
    std::shared_ptr<AddressBook> book(new AddressBook());
    book->reload();
    return book;
}

void AddressBook::reload() {
    // Cleared before the early returns, so a missing or unopenable folder leaves no saved people.
    // `pending_` is not touched: unsaved additions survive a reload.
    saved_.clear();
    const std::string folder = contactsDirectory();
    if (folder.empty() || !isDirectory(folder)) return;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return;
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (endsWith(name, kExtension)) names.push_back(name);
    }
    ::closedir(dir);
    // readdir gives names in no fixed order. Sorting makes it repeatable which files fall under
    // the limit.
    std::sort(names.begin(), names.end());
    size_t skipped = 0;
    for (const std::string& name : names) {
        // The limit counts people kept, so skipped files do not use it up.
        if (saved_.size() >= kMaxPeople) break;
        const std::string path = folder + "/" + name;
        struct stat info {};
        // Checked before reading, so directories, pipes and oversized files are never opened. A
        // file of exactly kMaxFileBytes still passes.
        if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) ||
            static_cast<size_t>(info.st_size) > kMaxFileBytes) {
            ++skipped;
            continue;
        }
        auto text = readFile(path);
        std::optional<Error> error;
        auto people = text ? Vcard::parse(*text, error) : std::vector<Person>{};
        if (people.empty()) {
            ++skipped;
            continue;
        }
        // Only the first card of a file is taken, and its id comes from the file name:
        // "person-1.vcf" gives "person-1".
        Person person = std::move(people.front());
        person.recordId = name.substr(0, name.size() - kExtension.size());
        saved_.push_back(std::move(person));
    }
    if (skipped) ZVLog("[CONTACTS] %zu file(s) of the contacts folder are no readable vCard; skipped", skipped);
}

std::vector<Person> AddressBook::people() const {
    std::vector<Person> all = saved_;
    all.insert(all.end(), pending_.begin(), pending_.end());
    std::stable_sort(all.begin(), all.end(), [](const Person& a, const Person& b) {
        // Someone without a last name is sorted by the display name among the last names.
        // Comparison is by bytes, so "Z" comes before "a".
        const std::string& aLast = a.lastName.empty() ? a.displayName() : a.lastName;
        const std::string& bLast = b.lastName.empty() ? b.displayName() : b.lastName;
        if (aLast != bLast) return aLast < bLast;
        return a.firstName < b.firstName;
    });
    return all;
}

std::optional<Person> AddressBook::personWithRecordId(const std::string& recordId) const {
    for (const auto* list : {&saved_, &pending_})
        for (const auto& person : *list)
            if (person.recordId == recordId) return person;
    return std::nullopt;
}

std::string AddressBook::addPerson(Person person) {
    // The id names the file: always ours.
    person.recordId = "person-" + newUuidString();
    pending_.push_back(std::move(person));
    return pending_.back().recordId;
}

bool AddressBook::save(std::optional<Error>& error) {
    if (pending_.empty()) return true;
    const std::string folder = contactsDirectory();
    std::string reason;
    if (folder.empty() || !createDirectories(folder, &reason)) {
        error = bookError(AddressBookErrorNoAccess, "the contacts folder cannot be made: " + reason);
        return false;
    }
    // Work goes from the front, so a failure keeps the order and the rest: if the third of five
    // fails, two are saved, three stay pending, and the next save starts with that third one.
    while (!pending_.empty()) {
        Person& person = pending_.front();
        const std::string path = folder + "/" + person.recordId + std::string(kExtension);
        if (!writeFileAtomically(path, Vcard::write(person), &reason, 0600)) {
            error = bookError(AddressBookErrorWrite, "the contact cannot be written: " + reason);
            ZVLog("[CONTACTS] a contact was not saved: %s", reason.c_str());
            return false;
        }
        // `person` refers to the front element, so it is moved out before the erase that ends it,
        // and only after its file was written.
        saved_.push_back(std::move(person));
        pending_.erase(pending_.begin());
    }
    ZVLog("[CONTACTS] address book saved");
    return true;
}

}  // namespace platform
