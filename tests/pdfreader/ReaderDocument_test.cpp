/*
 * Checks how a PDF's reading record is created, saved, read back and renewed, using real fixture
 * files in a temporary home folder. Most tests follow one path: write a PDF, ask
 * ReaderDocument::withDocumentFilePath for its record, change the record or the files on disk,
 * then ask again and compare. Two tests write the archive by hand first, to see what the reader
 * accepts from it. The thumbnail cache comes in because its folders are named by a record's GUID.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "pdfreader/ReaderDocument.h"
#include "pdfreader/ReaderThumbCache.h"
#include "platform/DispatchQueue.h"
#include "platform/FileUtil.h"
#include "support/PDFFixtures.h"
#include "support/ProcessState.h"

namespace fs = std::filesystem;

namespace {

class ReaderDocumentTest : public ::testing::Test {
protected:
    void SetUp() override {
        zvtest::resetProcessState(loop, home);
        // Two folders, so that a test can have two files of the same name at different paths.
        fs::create_directories(home->path() + "/a");
        fs::create_directories(home->path() + "/b");
    }
    void TearDown() override { zvtest::releaseProcessState(); }

    // Writes a PDF under the home folder and returns its full path. A second call with the same
    // name writes to the same path, which is how a test changes a file in place. The count must
    // not be negative: it is cast to size_t and sizes a vector.
    std::string pdf(const std::string& name, int pages) {
        const std::string path = home->path() + "/" + name;
        EXPECT_TRUE(zvtest::writeFixturePDF(path, std::vector<zvtest::FixturePage>(size_t(pages))));
        return path;
    }

    // Both are filled by SetUp; pdf() reads home, so it cannot be called earlier.
    std::shared_ptr<platform::ManualMainLoop> loop;
    std::unique_ptr<platform::TemporaryHome> home;
};

TEST_F(ReaderDocumentTest, ANewRecordIsWrittenAtOnceAndComesBackAfterARestart) {
    const std::string path = pdf("a/report.pdf", 3);
    auto record = ReaderDocument::withDocumentFilePath(path, std::nullopt);
    ASSERT_NE(record, nullptr);
    // A GUID in text form: 32 hex digits and 4 hyphens.
    EXPECT_EQ(record->guid().size(), 36u);
    EXPECT_EQ(record->pageCount(), 3);
    EXPECT_EQ(record->pageNumber(), 1);
    // A document not opened yet carries the reference date, not an empty value.
    EXPECT_EQ(record->lastOpen(), ReaderDocument::kReferenceDate);
    EXPECT_EQ(record->fileSize(), fs::file_size(path));
    EXPECT_EQ(record->fileName(), "report.pdf");
    EXPECT_EQ(record->fileURL().fileSystemPath(), path);
    const std::string archive = ReaderDocument::archiveFilePath("report.pdf");
    EXPECT_EQ(archive, ReaderDocument::applicationSupportPath() + "/Reader Metadata/report.plist");
    // No archive call has been made yet: the lookup itself saved the new record.
    EXPECT_TRUE(fs::exists(archive));

    record->setPageNumber(3);
    record->bookmarks().insert(2);
    record->bookmarks().insert(3);
    record->setLastOpen(1700000000);
    // Must come before the reset below, because the next lookup is expected to find these values
    // on disk.
    ASSERT_TRUE(record->archiveDocumentProperties());

    // Plays the part of a restart. The old record object stays alive here just for comparison.
    zvtest::resetSharedInstances(loop);
    // The first lookup gave no password; the record reports the one passed with this lookup.
    auto again = ReaderDocument::withDocumentFilePath(path, std::string("pw"));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->guid(), record->guid());
    EXPECT_EQ(again->pageNumber(), 3);
    EXPECT_EQ(again->bookmarks(), (std::set<int>{2, 3}));
    EXPECT_EQ(again->lastOpen(), 1700000000);
    EXPECT_EQ(again->password(), std::string("pw"));
    EXPECT_EQ(again->filePath(), path);

    // The record is keyed by the file name alone.
    // (The same file elsewhere: same size and date, or the record would read it as changed.)
    const std::string twinPath = pdf("b/report.pdf", 3);
    // Set after the twin is written, since writing gives the file a new date, and before the
    // lookup that compares it.
    std::filesystem::last_write_time(twinPath, std::filesystem::last_write_time(path));
    auto twin = ReaderDocument::withDocumentFilePath(twinPath, std::nullopt);
    EXPECT_EQ(twin->guid(), record->guid());
}

TEST_F(ReaderDocumentTest, OnlyPDFFilesGetARecordAndALockedOneHasNoPageCount) {
    // The name ends in .pdf, so the refusal has to come from the content. The temporary stream
    // closes at the end of the statement, so the text is on disk before the lookup.
    std::ofstream(home->path() + "/notes.pdf") << "plain text";
    EXPECT_EQ(ReaderDocument::withDocumentFilePath(home->path() + "/notes.pdf", std::nullopt), nullptr);
    EXPECT_EQ(ReaderDocument::withDocumentFilePath(home->path() + "/missing.pdf", std::nullopt), nullptr);
    // The checks above have already run; a skip drops just the encrypted part.
    if (!zvtest::qpdfAvailable()) GTEST_SKIP() << "qpdf is not installed: no encrypted fixture";
    ASSERT_TRUE(zvtest::encryptPDF(pdf("plain.pdf", 2), home->path() + "/locked.pdf", "sesame", "owner"));
    auto locked = ReaderDocument::withDocumentFilePath(home->path() + "/locked.pdf", std::nullopt);
    ASSERT_NE(locked, nullptr);
    // A locked file still gets a record, but its page count is empty, not zero.
    EXPECT_FALSE(locked->pageCount());
    locked->setPassword(std::string("sesame"));
    // The password is set first, so that this update can open the file and count its 2 pages.
    locked->updateDocumentProperties();
    EXPECT_EQ(locked->pageCount(), 2);
}

TEST_F(ReaderDocumentTest, AChangedFileGetsANewGUIDAndLosesItsOldThumbnailsButKeepsItsPlace) {
    const std::string path = pdf("a/report.pdf", 2);
    auto record = ReaderDocument::withDocumentFilePath(path, std::nullopt);
    // Page 2 and bookmark 1 are the reading place that has to survive the renewal below.
    record->setPageNumber(2);
    record->bookmarks().insert(1);
    record->archiveDocumentProperties();
    const std::string oldFolder = ReaderThumbCache::thumbCachePathForGUID(record->guid());
    // An empty folder is enough to show whether the old thumbnails are removed.
    ASSERT_TRUE(platform::createDirectories(oldFolder));

    // Unchanged: same GUID, folder kept.
    EXPECT_EQ(ReaderDocument::withDocumentFilePath(path, std::nullopt)->guid(), record->guid());

    pdf("a/report.pdf", 5);  // a longer download under the same name
    auto renewed = ReaderDocument::withDocumentFilePath(path, std::nullopt);
    ASSERT_NE(renewed, nullptr);
    EXPECT_NE(renewed->guid(), record->guid());
    EXPECT_EQ(renewed->pageCount(), 5);
    EXPECT_EQ(renewed->pageNumber(), 2);
    EXPECT_EQ(renewed->bookmarks(), (std::set<int>{1}));
    // The old folder is removed in the background, so the check waits for global work to finish
    // before it looks.
    EXPECT_TRUE(platform::DispatchQueue::awaitGlobalWork(5));
    EXPECT_FALSE(fs::exists(oldFolder));
    // The new GUID is what the next start reads.
    EXPECT_EQ(ReaderDocument::withDocumentFilePath(path, std::nullopt)->guid(), renewed->guid());
}

TEST_F(ReaderDocumentTest, ADamagedOrForgedRecordIsReplaced) {
    const std::string path = pdf("report.pdf", 1);
    const std::string archive = ReaderDocument::archiveFilePath("report.pdf");
    // The text is the whole content of the archive file; the name labels a failure.
    struct Case {
        const char* name;
        std::string text;
    };
    const Case cases[] = {
        {"not a property list", "garbage"},
        {"a GUID that would lead out of the thumbnail folder",
         "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>FileGUID</key><string>../../../../etc/x"
         "aaaaaaaaaaaaaaaaaaaaaa</string><key>PageNumber</key><integer>4</integer></dict></plist>"},
        {"no GUID at all", "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>PageNumber</key>"
                           "<integer>4</integer></dict></plist>"},
    };
    for (const auto& c : cases) {
        // Overwrites whatever the pass before left in the archive, so the cases do not depend on
        // one another.
        std::ofstream(archive) << c.text;
        auto record = ReaderDocument::withDocumentFilePath(path, std::nullopt);
        ASSERT_NE(record, nullptr) << c.name;
        // The GUID becomes a folder name in the thumbnail cache, so one with path separators must
        // not come through from the file.
        EXPECT_TRUE(ReaderThumbCache::isPlainGUID(record->guid())) << c.name << ": " << record->guid();
    }
}

// A record's dates come back as the times they name; a date in another form, or one that does not
// exist, is not taken.
TEST_F(ReaderDocumentTest, ARecordsLastOpenIsReadOnlyWhenItIsARealDate) {
    const std::string path = pdf("report.pdf", 1);
    const std::string archive = ReaderDocument::archiveFilePath("report.pdf");
    // The value is a whole property list element, tag included, so the cases vary the type as well
    // as the text.
    struct Case {
        const char* value;
        double lastOpen;
    };
    // Times are seconds since 1970 in UTC: the start of 2024 is 1704067200, 59 days later is
    // 1709164800, and 12 hours more give 1709208000. A string is taken too if it has the same form
    // as a date. In the refused rows the record falls back to kReferenceDate, which is itself the
    // start of 2001.
    const Case cases[] = {
        {"<date>2024-02-29T12:00:00Z</date>", 1709208000},
        {"<date>2001-01-01T00:00:00Z</date>", ReaderDocument::kReferenceDate},
        {"<string>2023-11-14T22:13:20Z</string>", 1700000000},
        {"<string>2023-02-29T12:00:00Z</string>", ReaderDocument::kReferenceDate},   // no such day
        {"<string>2023-11-14T24:13:20Z</string>", ReaderDocument::kReferenceDate},   // no such hour
        {"<string>2023-11-14 22:13:20Z</string>", ReaderDocument::kReferenceDate},   // another form
        {"<string>2023-11-14T22:13:20</string>", ReaderDocument::kReferenceDate},
        {"<string>+023-11-14T22:13:20Z</string>", ReaderDocument::kReferenceDate},
        {"<integer>1700000000</integer>", ReaderDocument::kReferenceDate},
    };
    for (const auto& c : cases) {
        // A fresh, valid GUID on each pass leaves the date as the one thing under test.
        std::ofstream(archive) << "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>FileGUID</key><string>"
                               << ReaderDocument::GUID() << "</string><key>LastOpen</key>" << c.value
                               << "</dict></plist>";
        auto record = ReaderDocument::unarchiveFromFileName(path, std::nullopt);
        // A bad date costs the record its last-open time, not its existence.
        ASSERT_NE(record, nullptr) << c.value;
        EXPECT_EQ(record->lastOpen(), c.lastOpen) << c.value;
    }
}

}  // namespace
