// The progress line of a headless launch: one line per stage into a pipe, one line rewritten in
// place on a terminal.

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The progress line lives with the program (app/), which is not a library; it is compiled in here.
#include "../../app/LaunchProgress.cpp"

using app::LaunchProgress;
using app::LaunchStage;
using app::ProgressReading;

namespace {

// The defaults are a launch whose category total is not known yet: a total of -1 is left out of
// the text, so the content part reads "content 0". Resources and images keep what a fresh
// ProgressReading holds.
ProgressReading reading(LaunchStage stage, int templatesDone, int templatesTotal, int categoriesDone = 0,
                        int categoriesTotal = -1) {
    ProgressReading r;
    r.stage = stage;
    r.templatesDone = templatesDone;
    r.templatesTotal = templatesTotal;
    r.categoriesDone = categoriesDone;
    r.categoriesTotal = categoriesTotal;
    return r;
}

// Text after the last newline counts as a line, while a closing newline adds no empty one: "a\nb"
// and "a\nb\n" both give two lines. A line cut short therefore still shows up in the comparison.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t at; (at = text.find('\n', start)) != std::string::npos; start = at + 1)
        lines.push_back(text.substr(start, at - start));
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

}  // namespace

TEST(LaunchProgress, DescribesWhatIsDoneOfWhat) {
    ProgressReading r = reading(LaunchStage::Templates, 12, 30, 3, 8);
    r.resourcesDone = 4;
    r.resourcesTotal = 10;
    r.images = 5;
    EXPECT_EQ(app::describeProgress(r), "templates 12/30, resources 4/10, content 3/8, images 5");
    // Unknown totals are left out; a total never reads below what is done; no resources, no part.
    EXPECT_EQ(app::describeProgress(reading(LaunchStage::LaunchRequests, 0, -1)), "templates 0, content 0, images 0");
    // 7 done of a stated 5 reads "7/7": the total is raised to what is done.
    EXPECT_EQ(app::describeProgress(reading(LaunchStage::Templates, 7, 5)), "templates 7/7, content 0, images 0");
}

TEST(LaunchProgress, APipeGetsOneLinePerStageWithTheStagesFinalCounts) {
    std::string out;
    // The callback writes into `out` by reference, so `out` has to outlive `progress`. The false
    // picks the form for a pipe.
    LaunchProgress progress([&](const std::string& text) { out += text; }, false);
    progress.update(reading(LaunchStage::LaunchRequests, 0, -1));
    // Three readings of one stage give a single line with the last counts, 4/4. The line can
    // therefore only be written once the stage is left, not when it is entered.
    progress.update(reading(LaunchStage::Templates, 1, 4));
    progress.update(reading(LaunchStage::Templates, 3, 4));
    progress.update(reading(LaunchStage::Templates, 4, 4));
    progress.update(reading(LaunchStage::LaunchRequests, 4, 4));  // never back
    // This reading closes the templates line, which still says "content 0": a stage ends with its
    // own last counts, not with the 2/8 of the stage that follows.
    progress.update(reading(LaunchStage::Content, 4, 4, 2, 8));
    progress.update(reading(LaunchStage::Content, 4, 4, 8, 8));
    progress.update(reading(LaunchStage::HomePage, 4, 4, 8, 8));
    progress.finish();
    // A second finish adds nothing; otherwise the home page line would appear twice.
    progress.finish();
    EXPECT_EQ(out.find('\r'), std::string::npos);
    EXPECT_EQ(linesOf(out), (std::vector<std::string>{
                                "launch requests: templates 0, content 0, images 0",
                                "templates: templates 4/4, content 0, images 0",
                                "content: templates 4/4, content 8/8, images 0",
                                "home page: templates 4/4, content 8/8, images 0",
                            }));
}

TEST(LaunchProgress, StagesPassedBetweenTwoReadingsStillGetTheirLine) {
    std::string out;
    LaunchProgress progress([&](const std::string& text) { out += text; }, false);
    progress.update(reading(LaunchStage::LaunchRequests, 0, -1));
    // Two stages are jumped over here. Their lines take the counts of this new reading, so
    // templates reads 4/4 and not the 0 reported before it.
    progress.update(reading(LaunchStage::HomePage, 4, 4, 11, 11));
    progress.finish();
    const auto lines = linesOf(out);
    // The checks below index up to lines[3], so a wrong count has to end the test here.
    ASSERT_EQ(lines.size(), 4u) << out;
    EXPECT_EQ(lines[1].rfind("templates: templates 4/4", 0), 0u);
    EXPECT_EQ(lines[2].rfind("content: ", 0), 0u);
    EXPECT_EQ(lines[3].rfind("home page: ", 0), 0u);
}

TEST(LaunchProgress, ATerminalLineIsRewrittenInPlaceAndClosedAtTheEnd) {
    std::string out;
    LaunchProgress progress([&](const std::string& text) { out += text; }, true);
    progress.update(reading(LaunchStage::Templates, 10, 30));
    progress.update(reading(LaunchStage::Templates, 10, 30));  // unchanged: nothing written
    progress.update(reading(LaunchStage::Templates, 9, 9));    // shorter: padded over the old text
    progress.finish();
    const std::string first = "templates: templates 10/30, content 0, images 0";
    const std::string second = "templates: templates 9/9, content 0, images 0";
    // "9/9" is two characters shorter than "10/30", so two spaces wipe out the leftover end. The
    // newline comes only from finish.
    EXPECT_EQ(out, "\r" + first + "\r" + second + std::string(first.size() - second.size(), ' ') + "\n");
}

TEST(LaunchProgress, NothingIsWrittenForALaunchThatNeverReported) {
    std::string out;
    // Both forms share `out`, so a stray closing newline from the terminal form would fail the
    // test as well.
    for (bool terminal : {false, true}) {
        LaunchProgress progress([&](const std::string& text) { out += text; }, terminal);
        progress.finish();
    }
    EXPECT_EQ(out, "");
}
