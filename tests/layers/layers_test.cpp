// The layers of the source tree: every include that crosses folders follows an edge of the
// allow-list, and the allow-list keeps the layer rules.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "layers/include_graph.h"
#include "ZVBuildPaths.h"

namespace fs = std::filesystem;

namespace {

// Taken relative to the source root to open the file, and also printed at the head of the problems
// about the list.
const char* const kAllowListName = "tests/layers/allowed_edges.txt";

// A file that cannot be opened gives an empty string, not an error, so the caller has to check
// that it exists.
std::string readFile(const fs::path& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string joined(const std::vector<std::string>& problems) {
    std::string text;
    for (const auto& problem : problems) text += "\n  " + problem;
    return text;
}

TEST(Layers, EveryIncludeOfTheTreeFollowsAnAllowedEdge) {
    const fs::path root = ZV_SOURCE_DIR;
    // This and the check for edges below stop the test early, so a missing or empty list fails as
    // just that and not as a long row of unlisted edges.
    ASSERT_TRUE(fs::is_regular_file(root / kAllowListName)) << (root / kAllowListName);
    const auto allowed = layers::parseAllowList(readFile(root / kAllowListName));
    ASSERT_FALSE(allowed.edges.empty());
    const auto problems = layers::checkTree(root, allowed, kAllowListName);
    EXPECT_TRUE(problems.empty()) << problems.size() << " problem(s):" << joined(problems);
}

// A small tree with one file per folder, checked against a list written for it.
class PlantedTree : public ::testing::Test {
protected:
    void SetUp() override {
        // The test's name is part of the folder, so tests of this fixture that run at the same
        // time in separate processes do not share a tree.
        root = fs::temp_directory_path() /
               ("zv-layers-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // Clears what a run that broke off before TearDown may have left, since a stray file would
        // add problems.
        fs::remove_all(root);
        write("src/platform/Url.h", "#pragma once\n");
        write("src/platform/ui/View.h", "#pragma once\n#include \"platform/Url.h\"\n");
        // Url.h is found under src/ and makes the edge src/core -> src/platform; ModelParts.h is
        // found next to the file, stays in src/core and makes no edge.
        write("src/core/Model.h", "#pragma once\n#include \"platform/Url.h\"\n#include \"ModelParts.h\"\n");
        write("src/core/ModelParts.h", "#pragma once\n");
        write("src/screens/Home.h", "#pragma once\n#include \"core/Model.h\"\n");
        write("gui/Box.cpp", "#include \"Box.h\"\n#include \"platform/ui/View.h\"\n");
        write("gui/Box.h", "#pragma once\n");
    }
    void TearDown() override { fs::remove_all(root); }

    void write(const std::string& name, const std::string& text) {
        fs::create_directories((root / name).parent_path());
        // The temporary stream closes at the end of the statement, so the text is on disk before
        // checkTree reads it. Writing an existing name replaces its content.
        std::ofstream(root / name) << text;
    }
    // "edges.txt" is only the name shown in the problems; the list is parsed from the string and
    // no such file is written.
    std::vector<std::string> check(const std::string& list) {
        return layers::checkTree(root, layers::parseAllowList(list), "edges.txt");
    }

    const std::string list =
        "# edges of the planted tree\n"
        "src/platform/ui -> src/platform: views use the platform's URLs\n"
        "src/core -> src/platform: the model keeps the platform's URLs\n"
        "src/screens -> src/core: screens show the model's content\n"
        "gui -> src/platform/ui: the boxes draw the platform's views\n";
    fs::path root;
};

TEST_F(PlantedTree, ATreeThatKeepsItsListPasses) { EXPECT_TRUE(check(list).empty()) << joined(check(list)); }

TEST_F(PlantedTree, AnUnlistedEdgeNamesTheFileTheIncludeAndTheEdge) {
    struct Case {
        const char* file;
        const char* text;
        const char* expected;
    };
    // In the app case Box.h is neither in app/ nor in src/, so the search goes on to gui/ and the
    // edge is app -> gui. The last case is found nowhere and so has no edge to name.
    const Case cases[] = {
        // Resolved under src/ and refused by a rule.
        {"src/core/Model+Screens.cpp", "#include \"screens/Home.h\"\n",
         "src/core/Model+Screens.cpp:1 includes \"screens/Home.h\" (src/screens/Home.h): the edge src/core -> "
         "src/screens is not in edges.txt; the layer rules forbid it"},
        // The platform reaching up, with spaces inside the directive.
        {"src/platform/Cache.cpp", "// cache\n  #  include \"core/Model.h\"\n",
         "src/platform/Cache.cpp:2 includes \"core/Model.h\" (src/core/Model.h): the edge src/platform -> src/core"},
        // gui reaching past the platform.
        {"gui/Proxy.cpp", "#include \"core/ModelParts.h\"\n", "the edge gui -> src/core is not in edges.txt"},
        // An edge no rule forbids still needs its line.
        {"src/screens/Home.cpp", "#include \"platform/Url.h\"\n", "the edge src/screens -> src/platform is not in"},
        {"app/main.cpp", "#include \"Box.h\"\n", "app/main.cpp:1 includes \"Box.h\" (gui/Box.h): the edge app -> gui"},
        {"src/core/Lost.cpp", "#include \"core/Missing.h\"\n",
         "src/core/Lost.cpp:1 includes \"core/Missing.h\", which is found neither next to it"},
    };
    for (const auto& c : cases) {
        write(c.file, c.text);
        const auto problems = check(list);
        // Exactly one problem is allowed, which also shows that the planted tree adds none of its
        // own.
        ASSERT_EQ(problems.size(), 1u) << c.file << joined(problems);
        EXPECT_NE(problems[0].find(c.expected), std::string::npos) << problems[0];
        // Without this the next case would find two breaches and fail the count.
        fs::remove(root / c.file);
    }
}

TEST_F(PlantedTree, OnlyTheReaderBackendIncludesThePDFLibrary) {
    // Includes in angle brackets are not looked up, so the headers need not exist in the tree. The
    // second one shows that a folder before the library's name is matched too.
    write("src/pdfreader/PopplerBackend.cpp", "#include <poppler.h>\n#include <glib/poppler-page.h>\n");
    EXPECT_TRUE(check(list).empty()) << joined(check(list));
    // The last two lie in the backend's own folder: the permission is for the one file, not for
    // the folder or the header of the same name.
    const char* const outsiders[] = {"gui/PageTiles.cpp", "src/pdfreader/ReaderContentPage.cpp",
                                     "src/pdfreader/PopplerBackend.h"};
    for (const char* file : outsiders) {
        write(file, "// pages\n#include <poppler.h>\n");
        const auto problems = check(list);
        ASSERT_EQ(problems.size(), 1u) << file << joined(problems);
        EXPECT_NE(problems[0].find(std::string(file) + ":2 includes <poppler.h>: only src/pdfreader/PopplerBackend.cpp"),
                  std::string::npos)
            << problems[0];
        fs::remove(root / file);
    }
}

TEST_F(PlantedTree, TheListCannotAllowWhatTheRulesForbidUnlessItIsTemporary) {
    write("src/core/Model+Screens.cpp", "#include \"screens/Home.h\"\n");
    const auto refused = check(list + "src/core -> src/screens: the model makes its own pages\n");
    // One problem, not two: the edge is listed, so the include that uses it is not reported beside
    // the list's line.
    ASSERT_EQ(refused.size(), 1u) << joined(refused);
    EXPECT_NE(refused[0].find("edges.txt line 6 allows src/core -> src/screens, which the layer rules forbid"),
              std::string::npos)
        << refused[0];
    // The same edge passes with the mark, because "until the page factory is merged" is left as a
    // reason long enough.
    const auto temporary = check(list + "src/core -> src/screens: TEMPORARY until the page factory is merged\n");
    EXPECT_TRUE(temporary.empty()) << joined(temporary);
}

TEST_F(PlantedTree, EveryLineHasAReasonIsListedOnceAndIsStillUsed) {
    struct Case {
        const char* extra;
        const char* expected;
    };
    const Case cases[] = {
        {"src/core -> src/platform: the model keeps the platform's URLs\n", "line 6: src/core -> src/platform is listed twice"},
        {"src/screens -> src/platform:\n", "line 6: src/screens -> src/platform gives no reason"},
        {"src/screens -> src/platform: TEMPORARY\n", "line 6: src/screens -> src/platform gives no reason"},
        {"screens uses the platform\n", "line 6: not of the form"},
        {"app -> src/core: the program reads the model's counts\n",
         "line 6 allows app -> src/core, which no include uses any more: remove the line"},
    };
    for (const auto& c : cases) {
        const auto problems = check(list + c.extra);
        // Searches the problems instead of counting them, since a case can raise two: "src/screens
        // -> src/platform:" has no reason, and its edge is kept and then found unused.
        const bool found = std::any_of(problems.begin(), problems.end(),
                                       [&](const std::string& p) { return p.find(c.expected) != std::string::npos; });
        EXPECT_TRUE(found) << c.extra << joined(problems);
    }
}

TEST(LayerFolders, EachPathBelongsToItsFolder) {
    struct Case {
        const char* path;
        const char* folder;
    };
    // Folders below a subsystem fold into it, as src/documents/a/b.h shows, and only
    // src/platform/ui is kept apart. A path under tests/ belongs to no checked folder and gives
    // "".
    const Case cases[] = {
        {"src/platform/Url.h", "src/platform"},     {"src/platform/ui/View.h", "src/platform/ui"},
        {"src/core/ZVCache.cpp", "src/core"},       {"src/documents/a/b.h", "src/documents"},
        {"gui/LocalProxy.cpp", "gui"},              {"tools/sample-server/main.cpp", "tools"},
        {"app/main.cpp", "app"},                    {"tests/core/x_test.cpp", ""},
        {"src/config.h", "src"},
    };
    for (const auto& c : cases) EXPECT_EQ(layers::folderOf(c.path), c.folder) << c.path;
}

}  // namespace
