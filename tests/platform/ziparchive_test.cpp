/*
 * Builds zip files with minizip, unpacks them through ZipArchive and compares the result, the
 * error code, the progress events and what is on disk. The refusal and failure tests circle around
 * one promise: an unzip that does not succeed leaves nothing of the archive behind. To keep it,
 * names, checksums and sizes are checked before the first entry is written, and a failure during
 * writing is rolled back. The fixture's one zip path is rewritten for each archive.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <vector>
#include <zip.h>

#include "platform/FileUtil.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/ZipArchive.h"
#include "support/ZipBundles.h"

using namespace platform;
namespace fs = std::filesystem;

namespace {

struct ZipEntry {
    std::string name;
    std::string data;
    // The upper octal digits give the file type: 0100644 is a plain file, 040755 a folder, 0120777
    // a symbolic link and 0104755 a plain file with the setuid bit.
    unsigned mode = 0100644;  // Unix mode stored in the external attributes
};

// Writes a zip file with minizip's writer, marking entries as made on Unix.
void makeZip(const std::string& path, const std::vector<ZipEntry>& entries) {
    // Create mode replaces an existing file, so a test can build one archive after another on the
    // same path.
    zipFile zf = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    ASSERT_NE(zf, nullptr);
    for (const auto& e : entries) {
        zip_fileinfo info{};
        // Zip keeps the Unix mode in the upper 16 bits of the external attributes.
        info.external_fa = static_cast<uLong>(e.mode) << 16;
        // In the "made by" field the high byte 3 means Unix, without which a reader need not take
        // the upper attribute bits for a mode; the low byte 20 is format version 2.0. The negative
        // window size asks for raw deflate data, as zip stores it.
        ASSERT_EQ(zipOpenNewFileInZip4_64(zf, e.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                          Z_DEFAULT_COMPRESSION, 0, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY,
                                          nullptr, 0, (3 << 8) | 20, 0, 0),
                  ZIP_OK);
        // Folders and empty files get an entry without data.
        if (!e.data.empty()) {
            ASSERT_EQ(zipWriteInFileInZip(zf, e.data.data(), static_cast<unsigned>(e.data.size())), ZIP_OK);
        }
        ASSERT_EQ(zipCloseFileInZip(zf), ZIP_OK);
    }
    ASSERT_EQ(zipClose(zf, nullptr), ZIP_OK);
}

// Keeps the callbacks as text in the order they arrive, so a whole run can be compared with one
// list.
struct Recorder : ZipArchiveDelegate {
    std::vector<std::string> events;
    void zipArchiveWillUnzipArchiveAtPath(const std::string&, size_t total) override {
        events.push_back("will " + std::to_string(total));
    }
    void zipArchiveProgressEvent(size_t index, size_t total) override {
        events.push_back(std::to_string(index) + "/" + std::to_string(total));
    }
    void zipArchiveDidUnzipArchiveAtPath(const std::string&, const std::string&) override { events.push_back("did"); }
};

class ZipArchiveTest : public ::testing::Test {
protected:
    TemporaryHome home;
    // Both paths are built from home, which therefore has to stay declared above them.
    std::string zipPath = home.path() + "/bundle.zip";
    // Two levels that do not exist yet: the unzip has to create them, and a climb of one level out
    // of the destination lands in box, where a test can look for it.
    std::string dest = home.path() + "/box/resources";
};

TEST_F(ZipArchiveTest, UnzipsFoldersAndFilesWithProgress) {
    // The archive has an entry for css/ but none for img/ or img/deep/, so parent folders must
    // also be created from file names alone.
    makeZip(zipPath, {{"css/", "", 040755}, {"css/site.css", "body{}"}, {"index.html", "<html></html>"},
                      {"img/deep/a.png", std::string("\x89PNG\0\x01", 6), 0104755}});
    Recorder rec;
    Error error;
    ASSERT_TRUE(ZipArchive::unzipFileAtPath(zipPath, dest, &error, &rec)) << error.localizedDescription();
    EXPECT_EQ(readFile(dest + "/css/site.css"), "body{}");
    EXPECT_EQ(readFile(dest + "/index.html"), "<html></html>");
    // The length is passed because the data contains a zero byte, at which a plain literal would
    // end.
    EXPECT_EQ(readFile(dest + "/img/deep/a.png"), std::string("\x89PNG\0\x01", 6));
    struct stat st {};
    ASSERT_EQ(::stat((dest + "/img/deep/a.png").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);  // the user's alone: stored setuid and execute bits are not taken over
    // Folder entries count too, and the index starts at 1, so the last event before "did" reads
    // 4/4.
    EXPECT_EQ(rec.events, (std::vector<std::string>{"will 4", "1/4", "2/4", "3/4", "4/4", "did"}));

    // Unzipping again replaces the files.
    makeZip(zipPath, {{"index.html", "v2"}});
    ASSERT_TRUE(ZipArchive::unzipFileAtPath(zipPath, dest));
    EXPECT_EQ(readFile(dest + "/index.html"), "v2");
    // Files the new archive does not mention stay as they were.
    EXPECT_EQ(readFile(dest + "/css/site.css"), "body{}");
}

TEST_F(ZipArchiveTest, HostileEntriesWriteNothingAnywhere) {
    // A harmless entry comes first in each archive, so a check made entry by entry during writing
    // would already have left ok.txt behind. The second entries climb with "..", directly, after a
    // folder or with a backslash, use absolute paths, or carry the mode of a symbolic link.
    const std::vector<std::vector<ZipEntry>> archives = {
        {{"ok.txt", "fine"}, {"../escaped.txt", "bad"}},
        {{"ok.txt", "fine"}, {"a/../../escaped.txt", "bad"}},
        {{"ok.txt", "fine"}, {home.path() + "/escaped.txt", "bad"}},
        {{"ok.txt", "fine"}, {"/escaped.txt", "bad"}},
        {{"ok.txt", "fine"}, {"..\\escaped.txt", "bad"}},
        {{"ok.txt", "fine"}, {"link", home.path(), 0120777}},
        {{"ok.txt", "fine"}, {"../", "", 040755}},
    };
    for (const auto& entries : archives) {
        makeZip(zipPath, entries);
        Recorder rec;
        Error error;
        LogCapture log;
        EXPECT_FALSE(ZipArchive::unzipFileAtPath(zipPath, dest, &error, &rec)) << entries[1].name;
        EXPECT_EQ(error.code, ZipArchiveErrorUnsafeEntry) << entries[1].name;
        EXPECT_NE(error.localizedDescription().find("refused"), std::string::npos);
        EXPECT_EQ(log.lines().size(), 1u);
        // Not even the "will" event is sent, since the refusal comes before unzipping starts.
        EXPECT_TRUE(rec.events.empty());
        EXPECT_FALSE(fs::exists(dest)) << "nothing is written, not even the safe entry";
        EXPECT_FALSE(fs::exists(home.path() + "/escaped.txt"));
        // From the destination, "../escaped.txt" and "a/../../escaped.txt" both lead here, while
        // the absolute path into the home leads to the file checked above.
        EXPECT_FALSE(fs::exists(home.path() + "/box/escaped.txt"));
    }
}

TEST_F(ZipArchiveTest, LinkInsideTheDestinationCannotCarryEntriesOut) {
    ASSERT_TRUE(createDirectories(dest));
    // The entry name itself is harmless; it is the link already on disk that would lead
    // "out/escaped.txt" into the home. Checking names alone would not catch this.
    fs::create_directory_symlink(home.path(), dest + "/out");
    makeZip(zipPath, {{"out/escaped.txt", "bad"}});
    Error error;
    EXPECT_FALSE(ZipArchive::unzipFileAtPath(zipPath, dest, &error));
    EXPECT_EQ(error.code, ZipArchiveErrorUnsafeEntry);
    EXPECT_FALSE(fs::exists(home.path() + "/escaped.txt"));
}

TEST_F(ZipArchiveTest, DamagedArchivesGiveClearErrors) {
    Error error;
    EXPECT_FALSE(ZipArchive::unzipFileAtPath(home.path() + "/missing.zip", dest, &error));
    EXPECT_EQ(error.code, ZipArchiveErrorCannotOpen);

    ASSERT_TRUE(writeFileAtomically(zipPath, "this is not a zip archive at all"));
    EXPECT_FALSE(ZipArchive::unzipFileAtPath(zipPath, dest, &error));
    EXPECT_EQ(error.code, ZipArchiveErrorCannotOpen);

    // Truncated: the directory at the end is gone.
    makeZip(zipPath, {{"a.txt", std::string(5000, 'a')}, {"b.txt", "b"}});
    auto whole = *readFile(zipPath);
    // A zip file is opened through the directory at its end, so half a file fails at opening and
    // not as damaged data.
    ASSERT_TRUE(writeFileAtomically(zipPath, whole.substr(0, whole.size() / 2)));
    EXPECT_FALSE(ZipArchive::unzipFileAtPath(zipPath, dest, &error));
    EXPECT_EQ(error.code, ZipArchiveErrorCannotOpen);

    // Damaged data: the second entry's bytes are changed, so its checksum fails; the first,
    // intact entry is not written either.
    std::string text;
    // Varied numbers keep the compressed data long enough for the range changed below to lie
    // inside it.
    for (int i = 0; i < 2000; ++i) text += std::to_string(i * 7919 % 1000) + ",";
    makeZip(zipPath, {{"good.txt", "good"}, {"bad.txt", text}});
    whole = *readFile(zipPath);
    // The name first occurs in the entry's local header, ahead of its data; adding 7 steps over
    // its seven characters.
    size_t dataStart = whole.find("bad.txt") + 7;
    // XOR with a value other than zero changes each of the 20 bytes for certain.
    for (size_t i = dataStart + 20; i < dataStart + 40; ++i) whole[i] = static_cast<char>(whole[i] ^ 0x5a);
    ASSERT_TRUE(writeFileAtomically(zipPath, whole));
    EXPECT_FALSE(ZipArchive::unzipFileAtPath(zipPath, dest, &error));
    EXPECT_EQ(error.code, ZipArchiveErrorCorrupt) << error.localizedDescription();
    EXPECT_FALSE(fs::exists(dest + "/good.txt"));
}

// A bundle past a bound is refused while it is read, before anything of it is written, and says
// which bound it passed; a bound asked wider than the standard one is not widened.
TEST_F(ZipArchiveTest, ArchivesPastTheirBoundsAreRefusedAndWriteNothing) {
    std::string digits;
    // The multiplication wraps in unsigned arithmetic and gives digits with little repetition, so
    // these entries do not look like a bundle with an extreme compression ratio.
    for (unsigned i = 0; digits.size() < 4096; ++i) digits += std::to_string(i * 2654435761u);
    std::vector<ZipEntry> kilobytes;
    for (int i = 0; i < 40; ++i) kilobytes.push_back({"k/" + std::to_string(i) + ".txt", digits});
    ZipBounds wider;
    wider.maxEntries = 1000000;
    wider.maxUnpackedBytes = 1ULL << 40;
    wider.maxRatio = 100000;
    ZipBounds smallTotal;
    smallTotal.maxUnpackedBytes = 64 << 10;
    struct Case {
        std::string what;
        // Writing is put off until the case runs, because the cases share one zip path.
        std::function<bool()> write;
        ZipBounds bounds;
        std::string refusal;
    };
    std::vector<Case> cases;
    for (const auto& bundle : testsupport::bundlesPastTheirBounds(zipPath)) {
        cases.push_back({bundle.name, bundle.write, {}, bundle.refusal});
        // The same bundle again with far larger limits: the refusal must stay word for word the
        // same, which shows that the standard bounds still apply.
        cases.push_back({bundle.name + ", wider bounds asked", bundle.write, wider, bundle.refusal});
    }
    // 40 files of about 4 KiB make 160 KiB. This bound is narrower than the standard one and does
    // take effect; the same files unpack at the end of the test without it.
    cases.push_back({"160 KiB past a total of 64 KiB", [&] { makeZip(zipPath, kilobytes); return true; }, smallTotal,
                     "the archive unpacks to more than 64 KiB"});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        removePath(zipPath);
        ASSERT_TRUE(c.write());
        Recorder rec;
        Error error;
        EXPECT_FALSE(ZipArchive::unzipFileAtPath(zipPath, dest, &error, &rec, c.bounds));
        // The expected code follows from the text: a refusal that speaks of entries is about their
        // number, the others are about size.
        EXPECT_EQ(error.code, c.refusal.find("entries") != std::string::npos ? ZipArchiveErrorTooManyEntries
                                                                             : ZipArchiveErrorTooLarge);
        EXPECT_EQ(error.localizedDescription(), c.refusal);
        EXPECT_TRUE(rec.events.empty()) << "refused before the first entry is written";
        EXPECT_FALSE(fs::exists(dest));
    }
    // Within the bounds the same kind of archive unpacks.
    makeZip(zipPath, kilobytes);
    EXPECT_TRUE(ZipArchive::unzipFileAtPath(zipPath, dest));
    EXPECT_EQ(readFile(dest + "/k/39.txt"), digits);
}

// A write that fails part way takes back what the unzip had written.
TEST_F(ZipArchiveTest, AWriteThatFailsPartWayLeavesNothing) {
    // The second entry needs a folder where the first is a file.
    makeZip(zipPath, {{"a/first.txt", "one"}, {"a/first.txt/second.txt", "two"}});
    Error error;
    EXPECT_FALSE(ZipArchive::unzipFileAtPath(zipPath, dest, &error));
    EXPECT_EQ(error.code, ZipArchiveErrorCannotWrite) << error.localizedDescription();
    // The first entry had been written by then; it is removed along with the destination folder,
    // which the unzip itself had created.
    EXPECT_FALSE(fs::exists(dest));

    // Into a folder that was there: it stays, and holds nothing of the archive.
    ASSERT_TRUE(createDirectories(dest));
    ASSERT_TRUE(writeFileAtomically(dest + "/kept.txt", "kept"));
    EXPECT_FALSE(ZipArchive::unzipFileAtPath(zipPath, dest, &error));
    EXPECT_EQ(readFile(dest + "/kept.txt"), "kept");
    // The folder made for the first entry is taken back as well, not just the file in it.
    EXPECT_FALSE(fs::exists(dest + "/a"));
}

}  // namespace
