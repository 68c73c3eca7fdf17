/*
 * Checks the contacts book against real files: people added to a book stay in memory until it is
 * saved, and then each becomes one vCard file in the contacts folder of a temporary home. Tests
 * look at the folder directly and open a second book on it to see what was really stored. Failed
 * writes are forced through a process-wide hook, and failed access through the folder's
 * permissions. The last test covers the lookup of field names.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "platform/AddressBook.h"
#include "platform/FileUtil.h"
#include "platform/Paths.h"

using namespace platform;

namespace {

// Every test gets its own temporary home, and the book finds its folder through it, since
// `AddressBook::create` takes no path.
class AddressBookTest : public ::testing::Test {
protected:
    // The failure hook outlives the test object. Clearing it here covers a test that stops at a
    // failed assertion before clearing it itself, which would make later writes fail too.
    void TearDown() override { setWriteFailureForTesting(nullptr); }
    std::string folder() const { return home.path() + "/contacts"; }
    TemporaryHome home;
};

Person personNamed(const std::string& first, const std::string& last) {
    Person person;
    person.firstName = first;
    person.lastName = last;
    return person;
}

// A folder not made yet counts as 0, because the directory iterator would throw on it. Any regular
// file counts, whatever its extension, so leftover temporary files show up as well.
size_t filesIn(const std::string& folder) {
    if (!isDirectory(folder)) return 0;
    size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) count += entry.is_regular_file();
    return count;
}

TEST_F(AddressBookTest, SavedPeopleAreFilesOfOurNamingReadByTheNextBook) {
    auto book = AddressBook::create();
    EXPECT_TRUE(book->people().empty());
    Person person = personNamed("Maren", "Lindqvist");
    person.recordId = "../../escape";  // whatever a card said, the book names the file
    person.addEmail("home", "maren@example.org");
    const std::string id = book->addPerson(person);
    // `rfind` with position 0 looks only at the start, so this tests the prefix.
    EXPECT_EQ(id.rfind("person-", 0), 0u);
    EXPECT_TRUE(book->hasUnsavedChanges());
    EXPECT_EQ(filesIn(folder()), 0u);  // nothing is written before the save

    std::optional<Error> error;
    ASSERT_TRUE(book->save(error));
    EXPECT_FALSE(book->hasUnsavedChanges());
    EXPECT_TRUE(isRegularFile(folder() + "/" + id + ".vcf"));
    EXPECT_EQ(filesIn(folder()), 1u);

    // A second book has only the files to go by, so finding the person there proves that the save
    // reached the disk.
    auto again = AddressBook::create();
    ASSERT_EQ(again->people().size(), 1u);
    const Person read = again->people()[0];
    EXPECT_EQ(read.recordId, id);
    EXPECT_EQ(read.displayName(), "Maren Lindqvist");
    EXPECT_EQ(read.valueOf(PersonProperty::Email, 0), "maren@example.org");
}

TEST_F(AddressBookTest, RevertedAndFailedSavesLeaveNothingHalfWritten) {
    auto book = AddressBook::create();
    book->addPerson(personNamed("A", "Dropped"));
    book->revert();
    std::optional<Error> error;
    // Saving with nothing pending succeeds and writes no file.
    EXPECT_TRUE(book->save(error));
    EXPECT_EQ(filesIn(folder()), 0u);

    book->addPerson(personNamed("B", "Kept"));
    // Returning true for any path makes each write fail.
    setWriteFailureForTesting([](const std::string&) { return true; });
    EXPECT_FALSE(book->save(error));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, AddressBookErrorWrite);
    EXPECT_EQ(filesIn(folder()), 0u);  // no temporary file either
    // The pending person survives the failed save, so saving again needs no second `addPerson`.
    EXPECT_TRUE(book->hasUnsavedChanges());
    setWriteFailureForTesting(nullptr);
    error.reset();
    EXPECT_TRUE(book->save(error));
    EXPECT_EQ(AddressBook::create()->people().size(), 1u);
}

TEST_F(AddressBookTest, FilesThatAreNoCardAreSkippedAndKept) {
    ASSERT_TRUE(createDirectories(folder()));
    // This card has no END line. The others are one byte over the size limit, a proper card with
    // the wrong extension, and one good card whose record id is its file name without ".vcf".
    ASSERT_TRUE(writeFileAtomically(folder() + "/broken.vcf", "BEGIN:VCARD\r\nN:Half;;;;\r\n"));
    ASSERT_TRUE(writeFileAtomically(folder() + "/huge.vcf", std::string(AddressBook::kMaxFileBytes + 1, 'x')));
    ASSERT_TRUE(writeFileAtomically(folder() + "/notes.txt", "BEGIN:VCARD\r\nN:Other;;;;\r\nEND:VCARD\r\n"));
    ASSERT_TRUE(writeFileAtomically(folder() + "/good.vcf", "BEGIN:VCARD\r\nN:Good;Ann;;;\r\nEND:VCARD\r\n"));
    auto book = AddressBook::create();
    ASSERT_EQ(book->people().size(), 1u);
    EXPECT_EQ(book->people()[0].recordId, "good");
    EXPECT_TRUE(isRegularFile(folder() + "/broken.vcf"));
}

TEST_F(AddressBookTest, PeopleComeInNameOrder) {
    auto book = AddressBook::create();
    book->addPerson(personNamed("Zoe", "Berg"));
    book->addPerson(personNamed("Ann", "Berg"));
    book->addPerson(personNamed("Carl", "Adler"));
    std::vector<std::string> names;
    for (const auto& person : book->people()) names.push_back(person.displayName());
    // The order is by last name, then first name: Adler before Berg, and among the Bergs Ann
    // before Zoe, although Zoe was added first.
    EXPECT_EQ(names, (std::vector<std::string>{"Carl Adler", "Ann Berg", "Zoe Berg"}));
}

TEST_F(AddressBookTest, AccessIsGrantedWhenTheFolderCanBeWritten) {
    bool answered = false;
    bool granted = false;
    AddressBook::requestAccess([&](bool answer, const std::optional<Error>& error) {
        answered = true;
        granted = answer;
        EXPECT_FALSE(error);
    });
    // The answer must arrive before `requestAccess` returns, as the callback writes to local
    // variables.
    EXPECT_TRUE(answered);
    EXPECT_TRUE(granted);
    if (::geteuid() == 0) GTEST_SKIP() << "root writes into any folder";
    // Mode 0500 allows reading and entering but no writing. The chmod needs the folder to exist,
    // which the first request has seen to.
    ASSERT_EQ(::chmod(folder().c_str(), 0500), 0);
    AddressBook::requestAccess([&](bool answer, const std::optional<Error>& error) {
        granted = answer;
        ASSERT_TRUE(error);
        EXPECT_EQ(error->code, AddressBookErrorNoAccess);
    });
    ::chmod(folder().c_str(), 0700);
    EXPECT_FALSE(granted);
}

// Case does not matter but the whole word must match: "EMAIL" is found and "emails" is not.
TEST(PersonPropertyTest, APageNamesFieldsOnlyFromTheFixedTable) {
    EXPECT_EQ(personPropertyNamed("EMAIL"), PersonProperty::Email);
    EXPECT_EQ(personPropertyNamed("phone"), PersonProperty::Phone);
    EXPECT_EQ(personPropertyNamed("lastname"), PersonProperty::LastName);
    for (const char* other : {"", "3", "email OR 1=1", "kABPersonEmailProperty", "emails"})
        EXPECT_FALSE(personPropertyNamed(other)) << other;
}

}  // namespace
