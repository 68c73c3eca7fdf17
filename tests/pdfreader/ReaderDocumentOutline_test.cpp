// The outline of a file read into a tree of entries: levels and children, the kinds of target,
// trimmed titles, items without a title, and files without an outline.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "pdfreader/ReaderDocumentOutline.h"
#include "platform/Log.h"
#include "support/PDFFixtures.h"

namespace {

using zvtest::FixtureOutlineItem;
using zvtest::FixturePage;

// Gives each test a directory named after it, so the files of one test do not meet those of
// another, and removes it with all its contents at the end.
class ReaderDocumentOutlineTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() /
              ("zv-outline-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    // Four pages; page 3 carries the named destination "chapter-3".
    std::string write(const std::vector<FixtureOutlineItem>& outline, const std::string& name = "outline.pdf") {
        std::vector<FixturePage> pages(4);
        pages[2].destName = "chapter-3";
        const std::string path = (dir / name).string();
        EXPECT_TRUE(zvtest::writeFixturePDF(path, pages, outline));
        return path;
    }
    static std::optional<DocumentOutline> read(const std::string& path) {
        return ReaderDocumentOutline::outlineFromFileURL(platform::Url::fileUrlWithPath(path), std::nullopt);
    }

    std::filesystem::path dir;
};

// Puts the target into one word or address, so that a whole tree can be compared as text. An entry
// that leads nowhere gives "none".
std::string targetOf(const DocumentOutlineEntry& entry) {
    if (const int* page = std::get_if<int>(&entry.target)) return "page " + std::to_string(*page);
    if (const auto* url = std::get_if<platform::Url>(&entry.target)) return url->absoluteString();
    return "none";
}

// The tree as lines "level title -> target", depth first, children marked by nesting.
void flatten(const DocumentOutline& entries, std::vector<std::string>& lines) {
    // A parent's line comes before those of its children, and the level printed is the one stored
    // in the entry, not the depth of this recursion. A wrong stored level therefore shows up in
    // the comparison.
    for (const auto& entry : entries) {
        lines.push_back(std::to_string(entry->level) + " " + entry->title + " -> " + targetOf(*entry));
        if (entry->children) flatten(*entry->children, lines);
    }
}

TEST_F(ReaderDocumentOutlineTest, TheTreeKeepsItsLevelsAndEveryKindOfTarget) {
    // The fields are title, page, parent and, where given, the raw target. The parent is the place
    // of an earlier item in this list, counted from 1, and 0 means top level: "Details" names 2
    // and so hangs under "Background". A raw page number counts from 0, so `[0 /Fit]` is page 1,
    // while `[9 /Fit]` lies beyond the four pages and gives no target.
    const auto outline = read(write({
        {"  Introduction \n", 1, 0},                                                    // 1: trimmed
        {"Background", 2, 1},                                                           // 2: child of 1
        {"Details", 0, 2, "/Dest [0 /Fit]"},                                            // 3: integer page 0
        {"Chapter three", 0, 0, "/A << /S /GoTo /D (chapter-3) >>"},                    // 4: named, by action
        {"Chapter three again", 0, 4, "/Dest (chapter-3)"},                             // 5: named, as Dest
        {"Website", 0, 0, "/A << /S /URI /URI (https://example.org/report) >>"},        // 6: URL
        {"Nowhere", 0, 0, "/Dest (no-such-name)"},                                      // 7: unresolved
        {"Launch", 0, 0, "/A << /S /Launch /F (evil.sh) >>"},                           // 8: other action
        {"Past the end", 0, 0, "/Dest [9 /Fit]"},                                       // 9: no such page
    }));
    ASSERT_TRUE(outline.has_value());
    std::vector<std::string> lines;
    flatten(*outline, lines);
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "0 Introduction -> page 1",
                         "1 Background -> page 2",
                         "2 Details -> page 1",
                         "0 Chapter three -> page 3",
                         "1 Chapter three again -> page 3",
                         "0 Website -> https://example.org/report",
                         "0 Nowhere -> none",
                         "0 Launch -> none",
                         "0 Past the end -> none",
                     }));
    // Children are there only for items that have them.
    ASSERT_EQ(outline->size(), 6u);
    // Nine items were written and three of them are nested, which leaves six at the top.
    ASSERT_TRUE((*outline)[0]->children.has_value());
    EXPECT_EQ((*outline)[0]->children->size(), 1u);
    // Index 2 is "Website": the nested items take no place in the top list.
    EXPECT_FALSE((*outline)[2]->children.has_value());
    // The children of "Background", which hold "Details" alone.
    const auto& deepest = (*(*outline)[0]->children)[0]->children;
    ASSERT_TRUE(deepest.has_value());
    EXPECT_FALSE((*deepest)[0]->children.has_value());
}

TEST_F(ReaderDocumentOutlineTest, AnItemWithoutATitleIsSkippedWithItsChildren) {
    FixtureOutlineItem untitled{"", 2, 0};
    // The flag makes the item one without a title, which the empty string in its title field does
    // not say by itself.
    untitled.untitled = true;
    // "Hidden child" names item 2, the untitled one, as its parent and goes with it. "Last" comes
    // after the gap and must still be read.
    const auto outline = read(write({{"First", 1, 0}, untitled, {"Hidden child", 3, 2}, {"Last", 4, 0}}));
    ASSERT_TRUE(outline.has_value());
    std::vector<std::string> lines;
    flatten(*outline, lines);
    EXPECT_EQ(lines, (std::vector<std::string>{"0 First -> page 1", "0 Last -> page 4"}));
}

TEST_F(ReaderDocumentOutlineTest, NoOutlineGivesNothingNotAnEmptyList) {
    // A readable PDF without an outline gives no value at all, so callers can tell it from a list
    // by `has_value` alone.
    EXPECT_FALSE(read(write({})).has_value());
    // Not a file, not there, not a PDF.
    EXPECT_FALSE(ReaderDocumentOutline::outlineFromFileURL(platform::Url("https://example.org/a.pdf"), std::nullopt));
    EXPECT_FALSE(read((dir / "missing.pdf").string()));
    const std::string text = (dir / "text.pdf").string();
    { std::ofstream(text) << "not a document"; }
    // The braces above end the stream's life, so the text is on disk before the file is read.
    EXPECT_FALSE(read(text));
}

TEST_F(ReaderDocumentOutlineTest, EntriesDescribeThemselvesAndTheTreeIsLoggedIndented) {
    auto entry = DocumentOutlineEntry::newWithTitle("Intro", 3, 1);
    const std::string text = entry->description();
    // `rfind` with position 0 looks only at the very start, so this asks whether the text begins
    // that way. The address after `0x` changes from run to run, and the rest is checked
    // separately.
    EXPECT_EQ(text.rfind("<DocumentOutlineEntry: 0x", 0), 0u) << text;
    EXPECT_NE(text.find("> Title = 'Intro', Target = '3', Level = (1)"), std::string::npos) << text;
    // An empty target is written as `(null)`, not left blank.
    EXPECT_NE(DocumentOutlineEntry::newWithTitle("None", {}, 0)->description().find("Target = '(null)'"),
              std::string::npos);

    const auto outline = read(write({{"Top", 1, 0}, {"Inner", 2, 1}}));
    ASSERT_TRUE(outline.has_value());
    // Capture starts after the outline is read, so only what the logging call writes is looked at.
    platform::LogCapture log;
    ReaderDocumentOutline::logDocumentOutlineArray(*outline);
    EXPECT_TRUE(log.contains("<DocumentOutlineEntry: 0x"));
    // Two blanks before the entry are the indent of level 1, so this line can stand for "Inner"
    // but not for "Top".
    EXPECT_TRUE(log.contains("  <DocumentOutlineEntry: "));
    EXPECT_TRUE(log.contains("Title = 'Inner', Target = '2', Level = (1)"));
}

}  // namespace
