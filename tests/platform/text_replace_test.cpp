// Replacing every occurrence of a text in one pass.

#include "platform/TextReplace.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace {

struct ReplaceCase {
    const char* text;
    const char* from;
    const char* to;
    const char* expected;
};

TEST(TextReplace, EveryOccurrenceLeftToRightWithoutRescanningTheReplacement) {
    const ReplaceCase cases[] = {
        {"", "a", "b", ""},
        {"abc", "", "x", "abc"},
        {"abc", "z", "x", "abc"},
        {"</a></b>", "</", "<\\/", "<\\/a><\\/b>"},  // the replacement holds the searched text
        {"aaaa", "aa", "b", "bb"},                    // non-overlapping, from the left
        {"aaa", "aa", "b", "ba"},
        {"{x}{x}", "{x}", "", ""},
        {"head{x}", "{x}", "tail", "headtail"},
        {"{x}end", "{x}", "start", "startend"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::replaceAll(c.text, c.from, c.to), c.expected) << c.text << " / " << c.from;
    }
}

TEST(TextReplace, ManyOccurrencesInALargeTextTakeTimeInProportionToTheText) {
    // 300,000 closing tags in 1.5 MB: replacing them one by one in place moves the rest of the
    // text each time (minutes); one pass takes milliseconds.
    std::string text;
    for (int i = 0; i < 300000; ++i) text += "<b></b>";
    const auto start = std::chrono::steady_clock::now();
    const std::string result = platform::replaceAll(text, "</", "<\\/");
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(result.size(), text.size() + 300000);
    EXPECT_LT(seconds, 2.0);
}

}  // namespace
