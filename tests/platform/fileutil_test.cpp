/*
 * Runs the path, file and home-folder helpers against a real disk, with a TemporaryHome giving
 * each disk test a root of its own. Joining is checked as pure text and again through symbolic
 * links; writing is checked for content, mode, failure and what remains beside the target. The
 * later tests cover where the home root comes from and how a refused place is reported. Some state
 * is process-wide: the current home root, the write-failure hook and two environment variables. A
 * test that changes one has to put it back before it ends, or the next test starts from the wrong
 * place.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

#include "platform/FileUtil.h"
#include "platform/Paths.h"
#include "platform/ZipArchive.h"
#include "support/ZipBundles.h"

#include <functional>

using namespace platform;
namespace fs = std::filesystem;

TEST(SafeJoin, RefusesNamesThatLeaveTheFolder) {
    TemporaryHome home;
    const std::string base = home.path() + "/box";
    ASSERT_TRUE(createDirectories(base));
    // A case without a joined path expects a refusal, so std::nullopt is a result to compare here
    // and not a missing expectation.
    struct Case { std::string name; std::optional<std::string> joined; };
    // Accepted names come back tidied: "./a//b" loses its "." and its empty part and gives base +
    // "/a/b". A name with nothing left after that, such as "", "." or "./", is refused, since it
    // would mean the folder itself. "..." is an ordinary file name, and the case with a zero byte
    // needs its explicit length of 3 to reach safeJoin whole.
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
    // "escape" resolves to the parent of the box and "alias" to a folder within it, so both names
    // look harmless as text and only the resolved target tells them apart.
    fs::create_directory_symlink(home.path(), base + "/escape");
    fs::create_directory_symlink(base + "/inner", base + "/alias");
    EXPECT_EQ(safeJoin(base, "escape/file"), std::nullopt);
    // The result keeps the link's own name: the path is returned as joined, not as base +
    // "/inner/file".
    EXPECT_EQ(safeJoin(base, "alias/file"), base + "/alias/file");
}

TEST(FileUtil, AtomicWriteReplacesWholeFileWithMode) {
    TemporaryHome home;
    const std::string path = home.path() + "/f.json";
    ASSERT_TRUE(writeFileAtomically(path, "old"));
    // The length 9 counts 3 letters, the zero byte and 5 letters; without it the string would end
    // at "new" and the test could not show that bytes after a zero are written and read back.
    ASSERT_TRUE(writeFileAtomically(path, std::string("new\0bytes", 9), nullptr, 0600));
    EXPECT_EQ(readFile(path), std::string("new\0bytes", 9));
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // The mask drops the file-type bits that st_mode also carries, leaving just the permissions.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // No temporary files are left beside it.
    int entries = 0;
    // The iterator looks at one level and adds 1 for a regular file, so folders inside the home do
    // not disturb the count.
    for (auto& e : fs::directory_iterator(home.path())) entries += e.is_regular_file();
    EXPECT_EQ(entries, 1);
}

// What a killed write leaves is removed at the next start; files merely named alike are kept.
TEST(FileUtil, LeftoverTemporaryFilesAreRemovedAndOthersKept) {
    TemporaryHome home;
    const std::string base = home.path() + "/caches";
    ASSERT_TRUE(createDirectories(base + "/a/b"));
    struct Case { std::string name; bool removed; };
    // A leftover has a name, then ".tmp.", ".part-" or ".unzip.", then exactly six letters or
    // digits at the end. So "1234567" is kept for being seven long, "12-456" for its hyphen,
    // "html" for being four long, and ".tmp.abcdef" for having no name in front. A plain ".part"
    // file is kept too.
    const Case cases[] = {
        {"a/b/JsonPath.tmp.Xy12Zq", true}, {"settings.json.tmp.000000", true},
        {"a/page.tmp.html", false}, {"a/notes.tmp.1234567", false}, {"a/x.tmp.12-456", false},
        {"a/b/JsonPath", false}, {".tmp.abcdef", false},
        {"a/report.pdf.part.part-x1Y2z3", true}, {"a/b/style.css.unzip.Q9w8E7", true},
        {"a/report.pdf.part", false}, {"a/report.part-one.pdf", false},
    };
    for (const auto& c : cases) ASSERT_TRUE(writeFileAtomically(base + "/" + c.name, "x")) << c.name;
    // The link may be made before its target exists; the next line supplies the folder.
    fs::create_directory_symlink(home.path() + "/elsewhere", base + "/link");
    ASSERT_TRUE(createDirectories(home.path() + "/elsewhere"));
    ASSERT_TRUE(writeFileAtomically(home.path() + "/elsewhere/outside.tmp.abcdef", "x"));

    // Four cases are marked as removed. The file behind the link also has a leftover's name, so
    // following the link would make this 5.
    EXPECT_EQ(removeLeftoverTemporaryFiles(base), 4u);
    for (const auto& c : cases) EXPECT_EQ(fileExists(base + "/" + c.name), !c.removed) << c.name;
    EXPECT_TRUE(fileExists(home.path() + "/elsewhere/outside.tmp.abcdef"));  // not followed through the link
    // A folder that does not exist counts as nothing to remove.
    EXPECT_EQ(removeLeftoverTemporaryFiles(home.path() + "/missing"), 0u);
}

TEST(FileUtil, FailedWritesLeaveTheOldFile) {
    TemporaryHome home;
    const std::string path = home.path() + "/f.txt";
    ASSERT_TRUE(writeFileAtomically(path, "old"));

    // The hook makes writes to this one path fail. It holds a reference to a local variable and
    // outlives the statement, so it must be cleared before the test returns; the checks up to that
    // point are EXPECTs, which do not return early.
    setWriteFailureForTesting([&](const std::string& p) { return p == path; });
    std::string error;
    EXPECT_FALSE(writeFileAtomically(path, "new", &error));
    EXPECT_NE(error.find("f.txt"), std::string::npos);
    setWriteFailureForTesting(nullptr);
    EXPECT_EQ(readFile(path), "old");

    // A real failure: the target is a folder with content, so the rename cannot happen.
    const std::string dirPath = home.path() + "/d";
    // The child matters: rename can replace an empty folder in some cases, but not one with
    // content.
    ASSERT_TRUE(createDirectories(dirPath + "/child"));
    EXPECT_FALSE(writeFileAtomically(dirPath, "x", &error));
    EXPECT_TRUE(isDirectory(dirPath + "/child"));
    int leftovers = 0;
    // The comparison binds tighter than +=, so each name containing ".tmp." adds 1.
    for (auto& e : fs::directory_iterator(home.path())) leftovers += e.path().filename().string().find(".tmp.") != std::string::npos;
    EXPECT_EQ(leftovers, 0);
    // And a missing parent folder.
    EXPECT_FALSE(writeFileAtomically(home.path() + "/missing/f", "x", &error));
}

// A folder of the home replaced by a link leads a write elsewhere: every way of making something
// below the home (a file written, appended, unpacked, moved or set aside there, a folder made)
// refuses a place whose way leaves the home, and takes one whose link stays inside it.
TEST(FileUtil, NoWriterFollowsALinkOutOfTheHome) {
    TemporaryHome home;
    TemporaryHome elsewhere;  // the previous root (home's) comes back when this one ends
    // Creating the second TemporaryHome made it the current root, so the first is chosen again
    // here; otherwise the links below would be judged against the wrong home.
    Paths::setHomeRoot(home.path());
    const std::string outside = elsewhere.path() + "/outside";
    ASSERT_TRUE(createDirectories(outside));
    ASSERT_TRUE(writeFileAtomically(outside + "/victim", "kept"));
    const std::string caches = home.path() + "/caches";
    ASSERT_TRUE(createDirectories(caches + "/kept"));
    // Two links in the same folder: "settings" leads out of the home, "inside" leads to a sibling
    // within it. Each writer is tried through both.
    fs::create_directory_symlink(outside, caches + "/settings");
    fs::create_directory_symlink(caches + "/kept", caches + "/inside");
    const std::string bundle = home.path() + "/bundle.zip";
    ASSERT_TRUE(testsupport::writeZipOfManyEntries(bundle, 1, {{"css/site.css", "body{}"}}));
    // Each writer makes something at `place` (a file, or a folder for the folder makers).
    using Writer = std::function<bool(const std::string& place, std::string* error)>;
    // A successful move uses up its source, so each call gets a fresh numbered file.
    int sources = 0;
    const auto moved = [&](const std::string& place, std::string* error) {
        const std::string source = home.path() + "/source-" + std::to_string(++sources);
        return writeFileAtomically(source, "x") && movePath(source, place, error);
    };
    // One signature for all writers lets the same loop check them alike; the unzip entry turns its
    // Error into text for that reason.
    struct Case { const char* name; Writer write; };
    const Case writers[] = {
        {"atomic write", [](const std::string& p, std::string* e) { return writeFileAtomically(p, "x", e, 0600); }},
        {"cache write", [](const std::string& p, std::string* e) { return writeCacheFileAtomically(p, "x", e, 0600); }},
        {"append", [](const std::string& p, std::string* e) { return appendToFile(p, "x", e, 0600); }},
        {"folder", [](const std::string& p, std::string* e) { return createDirectories(p, e); }},
        {"move into", moved},
        {"unzip", [&](const std::string& p, std::string* e) {
             Error error;
             const bool done = ZipArchive::unzipFileAtPath(bundle, p, &error);
             if (!done && e) *e = error.localizedDescription();
             return done;
         }},
    };
    for (const auto& writer : writers) {
        SCOPED_TRACE(writer.name);
        std::string error;
        EXPECT_FALSE(writer.write(caches + "/settings/a", &error));
        EXPECT_NE(error.find("out of the home folder"), std::string::npos) << error;
        // Here the folder "new" does not exist either, so a writer that makes missing parents
        // first would leave it outside; the listing at the end would show it.
        EXPECT_FALSE(writer.write(caches + "/settings/new/b", &error));
        // The writer's name becomes part of the target, which keeps one writer's result from
        // standing in the way of the next.
        EXPECT_TRUE(writer.write(caches + "/inside/" + writer.name, &error)) << error;
        EXPECT_TRUE(writer.write(caches + "/kept/" + std::string(writer.name) + "-2", &error)) << error;
        // Outside the home nothing is judged.
        EXPECT_TRUE(writer.write(elsewhere.path() + "/" + writer.name, &error)) << error;
    }
    // What lies outside is neither moved in nor set aside through the link.
    std::string error;
    // The destination is fine here and the source is what leads out, so movePath has to judge both
    // ends.
    EXPECT_FALSE(movePath(caches + "/settings/victim", caches + "/kept/taken", &error));
    EXPECT_NE(error.find("out of the home folder"), std::string::npos) << error;
    EXPECT_FALSE(keepAside(caches + "/settings/victim", &error));
    EXPECT_NE(error.find("out of the home folder"), std::string::npos) << error;
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(outside)) left.push_back(entry.path().filename().string());
    // The exact list covers every refused attempt above: a stray temporary file, a folder or a
    // renamed victim would each change it.
    EXPECT_EQ(left, std::vector<std::string>{"victim"});
    EXPECT_EQ(readFile(outside + "/victim"), "kept");
}

TEST(FileUtil, ReadFileReportsMissingAndFolders) {
    TemporaryHome home;
    std::string error;
    EXPECT_EQ(readFile(home.path() + "/nothing", &error), std::nullopt);
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(readFile(home.path(), &error), std::nullopt);
    EXPECT_TRUE(writeFileAtomically(home.path() + "/empty", ""));
    // An empty file reads as an empty string, which callers can tell from the std::nullopt of a
    // failed read.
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
        // Homes nest: the inner one takes over the root and hands it back at the end of its scope.
        TemporaryHome inner;
        EXPECT_EQ(Paths::homeRoot(), inner.path());
    }
    EXPECT_EQ(Paths::homeRoot(), home.path());
}

TEST(Paths, DefaultRootFollowsEnvironment) {
    const char* savedZv = std::getenv("ZV_HOME");
    const char* savedXdg = std::getenv("XDG_DATA_HOME");
    // The values are copied because setenv and unsetenv may invalidate what getenv returned;
    // afterwards the saved pointers serve only to tell unset from set.
    std::string zv = savedZv ? savedZv : "", xdg = savedXdg ? savedXdg : "";
    ::setenv("ZV_HOME", "/srv/zv", 1);
    EXPECT_EQ(Paths::defaultHomeRoot(), "/srv/zv");
    ::unsetenv("ZV_HOME");
    ::setenv("XDG_DATA_HOME", "/data", 1);
    EXPECT_EQ(Paths::defaultHomeRoot(), "/data/zelvo-reader");
    ::unsetenv("XDG_DATA_HOME");
    ::setenv("XDG_DATA_HOME", "relative", 1);  // not absolute: ignored as the XDG rules say
    // Only the ending is compared, as the part before it depends on the user running the test.
    EXPECT_NE(Paths::defaultHomeRoot().find("/.local/share/zelvo-reader"), std::string::npos);
    // A variable that was unset is unset again instead of being left empty. The checks above are
    // EXPECTs, so a failure still reaches this restoring step.
    if (savedZv) ::setenv("ZV_HOME", zv.c_str(), 1); else ::unsetenv("ZV_HOME");
    if (savedXdg) ::setenv("XDG_DATA_HOME", xdg.c_str(), 1); else ::unsetenv("XDG_DATA_HOME");
}
