// What the reset relies on: the document folder and its file paths, and the one shared popover.

#include "services_test_support.h"

#include "documents/ZLDocumentManager.h"
#include "screens/ZVCustomPopover+Shared.h"

namespace {

class ResetHelpersTest : public ServicesTest {};

TEST_F(ResetHelpersTest, DownloadedFilesAreNamedByTheirUrlInsideTheDocumentFolder) {
    ZLDocumentManager documents;
    const std::string folder = cache().getRootPath() + "/40374/document";
    EXPECT_EQ(documents.documentFolder(), folder);
    EXPECT_TRUE(platform::isDirectory(folder));

    const std::string url = "http://news.example/files/report.pdf?v=2";
    const std::string prefix = folder + "/" + documents.getFilePathFor(url, std::string("x")).substr(folder.size() + 1, 32);
    struct Case { std::optional<std::string> name; std::string file; };
    const Case cases[] = {
        {std::nullopt, "report.pdf"},
        {std::string("annual"), "annual.pdf"},       // the URL's extension is added
        {std::string("annual.doc"), "annual.doc"},
        {std::string("../../escape"), ".._.._escape"},  // never a path out of the folder
    };
    for (const auto& c : cases) EXPECT_EQ(documents.getFilePathFor(url, c.name), prefix + "_@$#_" + c.file);
    EXPECT_EQ(prefix.size(), folder.size() + 1 + 32);

    ASSERT_TRUE(platform::writeFileAtomically(documents.getFilePathFor(url, std::nullopt), "%PDF"));
    EXPECT_TRUE(documents.archiveEverything(true));
    EXPECT_TRUE(platform::isDirectory(folder));
    EXPECT_TRUE(documents.archiveEverything(false));
    EXPECT_FALSE(platform::fileExists(folder));
}

TEST_F(ResetHelpersTest, TheSharedPopoverIsKeptForItsPageAndReplacedForAnother) {
    auto first = SharedCustomPopoverForUrlString("http://appsurl/popover/menu?a=1");
    EXPECT_EQ(first->popOverURL, "http://appsurl/popover/menu?a=1");
    EXPECT_EQ(SharedCustomPopoverForUrlString("http://appsurl/popover/menu?a=2"), first);
    EXPECT_EQ(SharedCustomPopoverForUrlString("http://appsurl/popover/menu"), first);
    auto other = SharedCustomPopoverForUrlString("http://appsurl/popover/other");
    EXPECT_NE(other, first);
    EXPECT_EQ(currentSharedCustomPopover(), other);
    auto dropped = SharedCustomPopoverForUrlString("");
    EXPECT_NE(dropped, other);
    EXPECT_EQ(dropped->popOverURL, "");
    EXPECT_NE(SharedCustomPopoverForUrlString(""), dropped);  // "" always starts afresh
}

}  // namespace
