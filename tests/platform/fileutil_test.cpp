#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

#include "platform/FileUtil.h"
#include "platform/Paths.h"

using namespace platform;
namespace fs = std::filesystem;

TEST(SafeJoin, RefusesNamesThatLeaveTheFolder) {
    TemporaryHome home;
    const std::string base = home.path() + "/box";
    ASSERT_TRUE(createDirectories(base));
    struct Case { std::string name; std::optional<std::string> joined; };
    const Case cases[] = {
        {"a.txt", base + "/a.txt"},
        {"sub/dir/a.txt", base + "/sub/dir/a.txt"},
        {"./a//b", base + "/a/b"},
        {"", std::nullopt},
        {"/", std::nullopt},
        {"/etc/passwd", std::nullopt},
        {"..", std::nullopt},
        {"../x", std::nullopt},
        {"a/../../x", std::nullopt},
        {"a/../b", std::nullopt},  // any ".." is refused, even one that stays inside
        {"a\\b", std::nullopt},
        {"..\\x", std::nullopt},
        {std::string("a\0b", 3), std::nullopt},
        {".", std::nullopt},
        {"./", std::nullopt},
        {"...", base + "/..."},
    };
    for (const auto& c : cases) EXPECT_EQ(safeJoin(base, c.name), c.joined) << "name: " << c.name;
}

TEST(SafeJoin, RefusesALinkInsideThatPointsOutside) {
    TemporaryHome home;
    const std::string base = home.path() + "/box";
    ASSERT_TRUE(createDirectories(base + "/inner"));
    fs::create_directory_symlink(home.path(), base + "/escape");
    fs::create_directory_symlink(base + "/inner", base + "/alias");
    EXPECT_EQ(safeJoin(base, "escape/file"), std::nullopt);
    EXPECT_EQ(safeJoin(base, "alias/file"), base + "/alias/file");
}

TEST(FileUtil, AtomicWriteReplacesWholeFileWithMode) {
    TemporaryHome home;
    const std::string path = home.path() + "/f.json";
    ASSERT_TRUE(writeFileAtomically(path, "old"));
    ASSERT_TRUE(writeFileAtomically(path, std::string("new\0bytes", 9), nullptr, 0600));
    EXPECT_EQ(readFile(path), std::string("new\0bytes", 9));
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // No temporary files are left beside it.
    int entries = 0;
    for (auto& e : fs::directory_iterator(home.path())) entries += e.is_regular_file();
    EXPECT_EQ(entries, 1);
}

// What a killed write leaves is removed at the next start; files merely named alike are kept.
TEST(FileUtil, LeftoverTemporaryFilesAreRemovedAndOthersKept) {
    TemporaryHome home;
    const std::string base = home.path() + "/caches";
    ASSERT_TRUE(createDirectories(base + "/a/b"));
    struct Case { std::string name; bool removed; };
    const Case cases[] = {
        {"a/b/JsonPath.tmp.Xy12Zq", true}, {"settings.json.tmp.000000", true},
        {"a/page.tmp.html", false}, {"a/notes.tmp.1234567", false}, {"a/x.tmp.12-456", false},
        {"a/b/JsonPath", false}, {".tmp.abcdef", false},
        {"a/report.pdf.part.part-x1Y2z3", true}, {"a/b/style.css.unzip.Q9w8E7", true},
        {"a/report.pdf.part", false}, {"a/report.part-one.pdf", false},
    };
    for (const auto& c : cases) ASSERT_TRUE(writeFileAtomically(base + "/" + c.name, "x")) << c.name;
    fs::create_directory_symlink(home.path() + "/elsewhere", base + "/link");
    ASSERT_TRUE(createDirectories(home.path() + "/elsewhere"));
    ASSERT_TRUE(writeFileAtomically(home.path() + "/elsewhere/outside.tmp.abcdef", "x"));

    EXPECT_EQ(removeLeftoverTemporaryFiles(base), 4u);
    for (const auto& c : cases) EXPECT_EQ(fileExists(base + "/" + c.name), !c.removed) << c.name;
    EXPECT_TRUE(fileExists(home.path() + "/elsewhere/outside.tmp.abcdef"));  // not followed through the link
    EXPECT_EQ(removeLeftoverTemporaryFiles(home.path() + "/missing"), 0u);
}

TEST(FileUtil, FailedWritesLeaveTheOldFile) {
    TemporaryHome home;
    const std::string path = home.path() + "/f.txt";
    ASSERT_TRUE(writeFileAtomically(path, "old"));

    setWriteFailureForTesting([&](const std::string& p) { return p == path; });
    std::string error;
    EXPECT_FALSE(writeFileAtomically(path, "new", &error));
    EXPECT_NE(error.find("f.txt"), std::string::npos);
    setWriteFailureForTesting(nullptr);
    EXPECT_EQ(readFile(path), "old");

    // A real failure: the target is a folder with content, so the rename cannot happen.
    const std::string dirPath = home.path() + "/d";
    ASSERT_TRUE(createDirectories(dirPath + "/child"));
    EXPECT_FALSE(writeFileAtomically(dirPath, "x", &error));
    EXPECT_TRUE(isDirectory(dirPath + "/child"));
    int leftovers = 0;
    for (auto& e : fs::directory_iterator(home.path())) leftovers += e.path().filename().string().find(".tmp.") != std::string::npos;
    EXPECT_EQ(leftovers, 0);
    // And a missing parent folder.
    EXPECT_FALSE(writeFileAtomically(home.path() + "/missing/f", "x", &error));
}

// A folder of the home replaced by a link leads a write elsewhere: every writer refuses a file whose
// way leaves the home, and takes one whose link stays inside it.
TEST(FileUtil, NoWriterFollowsALinkOutOfTheHome) {
    TemporaryHome home;
    TemporaryHome elsewhere;  // the previous root (home's) comes back when this one ends
    Paths::setHomeRoot(home.path());
    const std::string outside = elsewhere.path() + "/outside";
    ASSERT_TRUE(createDirectories(outside));
    ASSERT_TRUE(createDirectories(home.path() + "/caches/kept"));
    fs::create_directory_symlink(outside, home.path() + "/caches/settings");
    fs::create_directory_symlink(home.path() + "/caches/kept", home.path() + "/caches/inside");
    using Writer = bool (*)(const std::string&, std::string_view, std::string*, mode_t);
    struct Case { const char* name; Writer write; };
    const Case writers[] = {
        {"atomic write", [](const std::string& p, std::string_view b, std::string* e, mode_t m) { return writeFileAtomically(p, b, e, m); }},
        {"cache write", [](const std::string& p, std::string_view b, std::string* e, mode_t m) { return writeCacheFileAtomically(p, b, e, m); }},
        {"append", [](const std::string& p, std::string_view b, std::string* e, mode_t m) { return appendToFile(p, b, e, m); }},
    };
    for (const auto& writer : writers) {
        SCOPED_TRACE(writer.name);
        std::string error;
        EXPECT_FALSE(writer.write(home.path() + "/caches/settings/a", "x", &error, 0600));
        EXPECT_NE(error.find("out of the home folder"), std::string::npos) << error;
        EXPECT_FALSE(writer.write(home.path() + "/caches/settings/new/b", "x", &error, 0600));
        EXPECT_TRUE(writer.write(home.path() + "/caches/inside/a", "x", &error, 0600)) << error;
        EXPECT_TRUE(writer.write(home.path() + "/caches/kept/b", "x", &error, 0600)) << error;
        // Outside the home nothing is judged.
        EXPECT_TRUE(writer.write(elsewhere.path() + "/c", "x", &error, 0600)) << error;
    }
    EXPECT_TRUE(fs::is_empty(outside));
}

TEST(FileUtil, ReadFileReportsMissingAndFolders) {
    TemporaryHome home;
    std::string error;
    EXPECT_EQ(readFile(home.path() + "/nothing", &error), std::nullopt);
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(readFile(home.path(), &error), std::nullopt);
    EXPECT_TRUE(writeFileAtomically(home.path() + "/empty", ""));
    EXPECT_EQ(readFile(home.path() + "/empty"), "");
}

TEST(Paths, HomeFoldersComeFromTheChosenRoot) {
    TemporaryHome home;
    EXPECT_EQ(Paths::homeRoot(), home.path());
    EXPECT_EQ(Paths::cachesDirectory(), home.path() + "/caches");
    EXPECT_EQ(Paths::documentsDirectory(), home.path() + "/documents");
    EXPECT_EQ(Paths::supportDirectory(), home.path() + "/support");
    EXPECT_EQ(Paths::tmpDirectory(), home.path() + "/tmp");
    EXPECT_TRUE(isDirectory(home.path() + "/caches"));
    {
        TemporaryHome inner;
        EXPECT_EQ(Paths::homeRoot(), inner.path());
    }
    EXPECT_EQ(Paths::homeRoot(), home.path());
}

TEST(Paths, DefaultRootFollowsEnvironment) {
    const char* savedZv = std::getenv("ZV_HOME");
    const char* savedXdg = std::getenv("XDG_DATA_HOME");
    std::string zv = savedZv ? savedZv : "", xdg = savedXdg ? savedXdg : "";
    ::setenv("ZV_HOME", "/srv/zv", 1);
    EXPECT_EQ(Paths::defaultHomeRoot(), "/srv/zv");
    ::unsetenv("ZV_HOME");
    ::setenv("XDG_DATA_HOME", "/data", 1);
    EXPECT_EQ(Paths::defaultHomeRoot(), "/data/zelvo-reader");
    ::unsetenv("XDG_DATA_HOME");
    ::setenv("XDG_DATA_HOME", "relative", 1);  // not absolute: ignored as the XDG rules say
    EXPECT_NE(Paths::defaultHomeRoot().find("/.local/share/zelvo-reader"), std::string::npos);
    if (savedZv) ::setenv("ZV_HOME", zv.c_str(), 1); else ::unsetenv("ZV_HOME");
    if (savedXdg) ::setenv("XDG_DATA_HOME", xdg.c_str(), 1); else ::unsetenv("XDG_DATA_HOME");
}
