// The window's code (GTK, WebKit and the front end) is a module the reader opens only for a
// windowed run: runs without a window never load it, a windowed run finds it beside the program,
// and a program without it says so. --version and --help are answered by the program before the
// reader's module (and its libraries) is opened, as it is for every other command line. The PDF,
// barcode and calendar libraries, drawing and text layout, pictures and the Secret Service are
// loaded only by what uses them.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "ProgramRun.h"
#include "platform/Paths.h"

namespace {

namespace fs = std::filesystem;

using apptest::kProgram;
using apptest::ProgramRun;

const std::string kModule = std::string(ZV_BINARY_DIR) + "/zelvo-reader-window.so";

// The libraries of the window, as the dynamic loader names them when it loads one.
const char* const kWindowLibraries[] = {"libgtk-4.so", "libwebkitgtk-6.0.so", "libjavascriptcoregtk-6.0.so",
                                        "libsoup-3.0.so", "zelvo-reader-window.so"};
// Libraries opened at their first use, which these runs do not make (cairo brings the X
// libraries, gdk-pixbuf the image ones, libsecret libgcrypt).
const char* const kOnDemandLibraries[] = {"libpoppler", "libzbar",        "libical", "libcairo", "libpango",
                                          "libgdk_pixbuf", "libsecret", "libX11",  "libgcrypt"};

// `args` run with the loader reporting every library it loads; the report goes to `scratch`.
ProgramRun runWatchingLoads(const std::string& program, const std::string& args, const std::string& scratch,
                            const std::string& environment = "") {
    return apptest::runCommand("env " + environment + " LD_DEBUG=libs '" + program + "' " + args,
                               scratch + "/loads.txt");
}

class WindowModule : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fs::exists(kProgram)) GTEST_SKIP() << "program not built: " << kProgram;
    }
    platform::TemporaryHome scratch;
};

TEST_F(WindowModule, RunsWithoutAWindowLoadNoWindowLibraries) {
    struct Case {
        const char* name;
        std::string args;
        int status;
        bool reader;  // the reader's module is opened (the program answers the others alone)
    };
    // Port 1 of the loopback: nothing listens there, so the headless launch ends at once.
    const Case cases[] = {
        {"version", "--version", 0, false},
        {"help", "--help", 0, false},
        {"version beside another option", "--version --device phone", 0, true},
        {"search", "--home '" + scratch.path() + "/state' --search harbour", 0, true},
        {"headless launch", "--headless --home '" + scratch.path() + "/state' --server http://127.0.0.1:1/6.0/", 5, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Without a session bus: with one, the keychain asks the Secret Service, which loads its library.
        const ProgramRun run = runWatchingLoads(kProgram, c.args, scratch.path(), "-u DBUS_SESSION_BUS_ADDRESS");
        EXPECT_EQ(run.status, c.status) << run.out;
        // The report is there at all: the C library is in every run.
        ASSERT_NE(run.log.find("libc.so"), std::string::npos) << "the loader reported nothing";
        // The reader's own libraries (HTTP among them) come with the reader only.
        EXPECT_EQ(run.log.find("libcurl") != std::string::npos, c.reader) << run.log;
        for (const char* library : kWindowLibraries) EXPECT_EQ(run.log.find(library), std::string::npos) << library;
        for (const char* library : kOnDemandLibraries) EXPECT_EQ(run.log.find(library), std::string::npos) << library;
    }
}

TEST_F(WindowModule, AWindowedRunOpensTheModuleBesideTheProgram) {
    if (!fs::exists(kModule)) GTEST_SKIP() << "this build has no window";
    // Without a display the window cannot open; by then the module was loaded with every symbol
    // bound, so this run shows that it fits the program.
    const ProgramRun run = runWatchingLoads(kProgram, "--home '" + scratch.path() + "/state'", scratch.path(),
                                            "-u DISPLAY -u WAYLAND_DISPLAY");
    EXPECT_EQ(run.status, 1) << run.out;
    // Standard error, where the loader's report goes too.
    EXPECT_NE(run.log.find("zelvo-reader: no display: run with --headless or under xvfb-run"), std::string::npos);
    EXPECT_NE(run.log.find("zelvo-reader-window.so"), std::string::npos);
    EXPECT_NE(run.log.find("libgtk-4.so"), std::string::npos);
}

TEST_F(WindowModule, AProgramWithoutItsModuleRefusesTheWindowAndNamesTheWay) {
    if (!fs::exists(kModule)) GTEST_SKIP() << "this build has no window";
    // The same program and reader in a folder of their own (hard links: the program finds the
    // reader, and the reader the window's module, by the path the program was started from).
    const fs::path folder = fs::path(ZV_BINARY_DIR) / ("window-module-test-" + std::to_string(::getpid()));
    std::error_code error;
    fs::create_directories(folder, error);
    fs::create_hard_link(kProgram, folder / "zelvo-reader", error);
    if (!error) fs::create_hard_link(kProgram + ".so", folder / "zelvo-reader.so", error);
    if (error) {
        fs::remove_all(folder);
        GTEST_SKIP() << "cannot link the program into " << folder << ": " << error.message();
    }
    const ProgramRun run = apptest::runCommand((folder / "zelvo-reader").string() + " --home '" + scratch.path() + "/state'");
    fs::remove_all(folder);
    EXPECT_EQ(run.status, 1) << run.out;
    EXPECT_NE(run.out.find("zelvo-reader: cannot open the window (" + (folder / "zelvo-reader-window.so").string() + "): "),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("; run with --headless"), std::string::npos) << run.out;
    // Nothing else of the launch happened: no state was made.
    EXPECT_FALSE(fs::exists(scratch.path() + "/state/caches"));
}

TEST_F(WindowModule, AProgramWithoutTheReaderAnswersItsQuestionsAndNamesWhatIsMissing) {
    // The program alone in a folder of its own: --version needs nothing more, a launch needs the
    // reader's module beside it.
    const fs::path folder = fs::path(ZV_BINARY_DIR) / ("reader-module-test-" + std::to_string(::getpid()));
    std::error_code error;
    fs::create_directories(folder, error);
    fs::create_hard_link(kProgram, folder / "zelvo-reader", error);
    if (error) {
        fs::remove_all(folder);
        GTEST_SKIP() << "cannot link the program into " << folder << ": " << error.message();
    }
    const ProgramRun version = apptest::runCommand((folder / "zelvo-reader").string() + " --version");
    const ProgramRun launch = apptest::runCommand((folder / "zelvo-reader").string() + " --headless --home '" +
                                                  scratch.path() + "/state' --server http://127.0.0.1:1/6.0/");
    fs::remove_all(folder);
    EXPECT_EQ(version.status, 0) << version.out;
    EXPECT_EQ(version.out, "zelvo-reader " ZV_VERSION "\n");
    EXPECT_EQ(launch.status, 1) << launch.out;
    EXPECT_NE(launch.out.find("zelvo-reader: cannot open the reader " + (folder / "zelvo-reader.so").string() + ": "),
              std::string::npos)
        << launch.out;
    EXPECT_FALSE(fs::exists(scratch.path() + "/state"));
}

}  // namespace
