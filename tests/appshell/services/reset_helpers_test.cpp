// What the reset relies on: the document folder, and the one shared popover.

#include "services_test_support.h"

#include "documents/ZLDocumentManager.h"
#include "screens/ZVCustomPopover+Shared.h"

namespace {

// Exercises two pieces of shared state directly, without running a reset: the document folder on
// disk and the popover held for the current page. Archiving has to remove the folder together with
// its files, and the popover is reused or replaced according to the URL it carries.
class ResetHelpersTest : public ServicesTest {};

TEST_F(ResetHelpersTest, TheResetEmptiesTheDocumentFolder) {
    ZLDocumentManager documents;
    const std::string folder = cache().getRootPath() + "/40374/document";
    EXPECT_EQ(documents.path(), folder);
    EXPECT_TRUE(platform::isDirectory(folder));

    const auto file = documents.getFilePathFor("http://news.example/files/report.pdf", std::nullopt);
    ASSERT_TRUE(file);
    ASSERT_TRUE(platform::writeFileAtomically(*file, "%PDF"));
    // The file written above makes this a folder with content, and the folder itself has to go,
    // not just what is in it.
    EXPECT_TRUE(documents.archiveEverything(std::nullopt));
    EXPECT_FALSE(platform::fileExists(folder));
}

TEST_F(ResetHelpersTest, TheSharedPopoverIsKeptForItsPageAndReplacedForAnother) {
    // The opener gives the panel its page.
    auto first = SharedCustomPopoverForUrlString("http://appsurl/popover/menu?a=1");
    EXPECT_EQ(first->popOverURL, "");
    first->popOverURL = "http://appsurl/popover/menu?a=1";
    // The address differs only in its query, a=1 against a=2, so it counts as the same page and
    // the same panel comes back. The match relies on the popOverURL the opener has set, as a new
    // panel starts with an empty one.
    EXPECT_EQ(SharedCustomPopoverForUrlString("http://appsurl/popover/menu?a=2"), first);
    auto other = SharedCustomPopoverForUrlString("http://appsurl/popover/other");
    other->popOverURL = "http://appsurl/popover/other";
    EXPECT_NE(other, first);
    EXPECT_EQ(currentSharedCustomPopover(), other);
    auto dropped = SharedCustomPopoverForUrlString("");
    EXPECT_NE(dropped, other);
    EXPECT_EQ(dropped->popOverURL, "");
    EXPECT_NE(SharedCustomPopoverForUrlString(""), dropped);  // "" always starts afresh
}

}  // namespace
