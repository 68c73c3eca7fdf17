// Tables: stored file names (refused ones too), the lookup by digest, allowed types, viewer names,
// document event names and the action parameters' mapping.

#include <gtest/gtest.h>

#include "support/ProcessState.h"

#include "core/NSString+MD5Addition.h"
#include "documents/ZLDocument.h"
#include "documents/ZLDocumentAnalyticsManager.h"
#include "documents/ZLDocumentManager.h"
#include "platform/FileUtil.h"

namespace {

using platform::Json;

// Both tests of this fixture start from a reset process state with a temporary home, so a file
// stored by one cannot answer a lookup made in the other.
class NamesTest : public ::testing::Test {
protected:
    void SetUp() override { zvtest::resetProcessState(loop, home); }
    void TearDown() override { zvtest::releaseProcessState(); }

    std::shared_ptr<platform::ManualMainLoop> loop;
    std::unique_ptr<platform::TemporaryHome> home;
};

TEST_F(NamesTest, StoredNamesAndTheNamesThatAreRefused) {
    ZLDocumentManager documents;
    const std::string folder = documents.path();
    // A name without a dot takes the address's ending from the dot on, query included: "Annual"
    // becomes "Annual.pdf", "Notes" becomes "Notes.pdf?x=1". A name that has a dot stays as it is,
    // as "Annual.final" shows.
    const struct {
        std::string url;
        // With no name given, the last part of the address is used, and a closing slash is passed
        // over, so ".../a/" gives "a". The row with a zero byte passes its length of 3, because a
        // plain literal would end at "a" and be accepted.
        std::optional<std::string> name;
        std::optional<std::string> stored;  // after "<md5>_@$#_"; nothing: refused
    } cases[] = {
        {"http://h/a/report.pdf", std::nullopt, "report.pdf"},
        {"http://h/a/report.pdf", "Annual", "Annual.pdf"},
        {"http://h/a/report", "Annual", "Annual"},
        {"http://h/a/report.pdf", "Annual.final", "Annual.final"},
        {"http://h/a/file.pdf?x=1", std::nullopt, "file.pdf?x=1"},
        {"http://h/a/file.pdf?x=1", "Notes", "Notes.pdf?x=1"},
        {"http://h/a/report.pdf", "../x", std::nullopt},
        {"http://h/a/report.pdf", "a/b", std::nullopt},
        {"http://h/a/report.pdf", "a\\b", std::nullopt},
        {"http://h/a/report.pdf", std::string("a\0b", 3), std::nullopt},
        {"http://h/a/report.pdf", ".", std::nullopt},
        {"http://h/a/report.pdf", "..", std::nullopt},
        {"http://h/a/report.pdf", std::string(250, 'n'), std::nullopt},  // the entry passes 255 bytes
        {"http://h/a/..", std::nullopt, std::nullopt},
        {"http://h/a/", std::nullopt, "a"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url + " / " + c.name.value_or("(none)"));
        const auto path = documents.getFilePathFor(c.url, c.name);
        // Refused rows stop here, since the comparison below reads the stored name, which they
        // lack. The 250-letter name is refused because 32 digest digits, 5 separator characters
        // and 250 letters already make 287 bytes.
        if (!c.stored) {
            EXPECT_FALSE(path);
            continue;
        }
        EXPECT_EQ(path, folder + "/" + *stringFromMD5(c.url) + "_@$#_" + *c.stored);
    }
    // The digest is of the address exactly as given, escaped or not.
    EXPECT_NE(documents.getFilePathFor("http://h/a%20b.pdf", std::nullopt),
              documents.getFilePathFor("http://h/a b.pdf", std::nullopt));
}

TEST_F(NamesTest, LookupByDigestFindsStoredFilesOnlyAndTypesAreJudgedWithoutTheQuery) {
    ZLDocumentManager documents;
    const std::string url = "http://h/a/report.pdf";
    const std::string digest = *stringFromMD5(url);
    // This folder bears the bare digest, so it shares the start of a stored file's name without
    // being one. The lookup must still find nothing while it is the sole entry.
    ASSERT_TRUE(platform::createDirectories(documents.path() + "/" + digest));  // generated PDFs of the address
    EXPECT_FALSE(documents.isFileExistsWithMD5Prefix(url));
    // The file is stored under a name that the address does not contain. The lookup is given the
    // address alone and must return the full path, so the digest is what ties the two together.
    ASSERT_TRUE(platform::writeFileAtomically(*documents.getFilePathFor(url, std::string("Annual")), "%PDF"));
    EXPECT_EQ(documents.isFileExistsWithMD5Prefix(url), documents.getFilePathFor(url, std::string("Annual")));

    // A given name decides in place of the address: "notes.docx" makes an address without an
    // ending acceptable, and "file.exe" makes a PDF address unacceptable. Upper and lower case
    // count the same.
    const struct {
        const char* url;
        std::optional<std::string> name;
        bool allowed;
    } types[] = {
        {"http://h/file.pdf?x=1", std::nullopt, true},  {"http://h/FILE.PDF", std::nullopt, true},
        {"http://h/notes", std::nullopt, false},        {"http://h/notes", "notes.docx", true},
        {"http://h/run.exe", std::nullopt, false},      {"http://h/file.pdf", "file.exe", false},
    };
    for (const auto& t : types) EXPECT_EQ(documents.isFileAllowedToDownload(t.url, t.name), t.allowed) << t.url;
}

TEST(ViewerKinds, NamesMapExactly) {
    // The match is exact in case and length, so "PDFViewer" and "pdfviewer " with its trailing
    // space both fall to 6, the value for names that match nothing.
    const std::pair<const char*, long long> cases[] = {
        {"pdfviewer", 0}, {"document", 1}, {"photo", 2},  {"audio", 3},      {"video", 4},
        {"browser", 5},   {"PDFViewer", 6}, {"Photo", 6}, {"pdfviewer ", 6}, {"", 6},
    };
    ZLDocument document;
    for (const auto& [name, kind] : cases) EXPECT_EQ(document.calculateViewerType(std::string(name)), kind) << name;
    // A missing name gives the same 6 as an unknown one, and the next lines show that 6 lies just
    // outside the valid kinds.
    EXPECT_EQ(document.calculateViewerType(nullptr), 6);
    EXPECT_TRUE(ZLDocument::isViewerTypeValid(5));
    EXPECT_FALSE(ZLDocument::isViewerTypeValid(6));
    EXPECT_FALSE(ZLDocument::isViewerTypeValid(-1));
}

TEST(DocumentEvents, NamesOfTheCodes) {
    // The codes run in three groups of four: 1 to 4, 5 to 8 and 9 to 12. Within each group the
    // second and third share a name, so a name cannot be turned back into one code. The rows for 0
    // and 13 check both edges.
    const std::pair<int, const char*> cases[] = {
        {1, "ZelvoEventCategoryDownloadBegin"}, {2, "ZelvoEventCategoryDownload"}, {3, "ZelvoEventCategoryDownload"},
        {4, "ZelvoEventCategoryArchive"},       {5, "ZelvoEventArticleDownloadBegin"}, {6, "ZelvoEventArticleDownload"},
        {7, "ZelvoEventArticleDownload"},       {8, "ZelvoEventArticleArchive"},  {9, "ZelvoEventFileDownloadBegin"},
        {10, "ZelvoEventFileDownload"},         {11, "ZelvoEventFileDownload"},   {12, "ZelvoEventFileArchive"},
        {0, "unknown event"},                   {13, "unknown event"},
    };
    for (const auto& [code, name] : cases) EXPECT_EQ(ZLDocumentAnalyticsManager::eventNameForEvent(code), name) << code;
}

TEST(DocumentEvents, ActionParametersRenameDefaultsAndAddCustomKeys) {
    const Json common = {{"ZelvoEventCategoryId", "7"}, {"deviceId", "d"}};
    // "catKey" takes the value "7" from the common key after "default.", and that common key then
    // disappears, while "deviceId", which no action names, stays. "custom.channel" is added with
    // its prefix kept. "other" has neither prefix and "missing" points at an absent key, so both
    // are dropped.
    const Json actions = {{"catKey", "default.ZelvoEventCategoryId"},
                          {"custom.channel", "news"},
                          {"other", "plain"},
                          {"missing", "default.nothing"}};
    const Json mapped = ZLDocumentAnalyticsManager::applyActionParameters(common, actions, {"ZelvoEventCategoryId", "deviceId"});
    EXPECT_EQ(mapped, (Json{{"deviceId", "d"}, {"catKey", "7"}, {"custom.channel", "news"}}));
}

}  // namespace
