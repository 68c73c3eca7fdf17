/*
 * Checks the regular expression wrapper from compiling a pattern to reading its matches, replacing
 * text and reporting errors. A pattern is compiled once and then applied to texts, and the matches
 * give their text and ranges in UTF-8 bytes, which fit `std::string` directly. A pattern that does
 * not compile gives no object, so the tests assert on it before using it.
 */
#include <gtest/gtest.h>

#include "platform/Regex.h"

using namespace platform;

TEST(Regex, TheSystemsUrlPatternsCompileAndFind) {
    // The two URL patterns of the constants table, as written there.
    auto url = Regex::create("https?://[A-Za-z0-9.-]+(/[A-Za-z0-9-_. ]+)*(\\?[A-Za-z0-9&=;+ !'()*-._~%]+)?");
    // The inner brackets act as sets inside the outer set, which is why the space and the dot in
    // "a b.png." belong to the match below.
    auto file = Regex::create("file://[a-zA-Z0-9,/,[-],[ ],[.],_,%]*");
    ASSERT_TRUE(url);
    ASSERT_TRUE(file);
    const std::string text = "see http://a.example.com/x/y.png?w=1&h=2\nand file:///tmp/a b.png.";
    auto found = url->matches(text);
    // The match ends at the line break, which is in none of the sets, and the file address does
    // not count as a second match.
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].text(), "http://a.example.com/x/y.png?w=1&h=2");
    auto f = file->firstMatch(text);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->text(), "file:///tmp/a b.png.");
}

TEST(Regex, GroupsAndRangesAreUtf8Bytes) {
    auto re = Regex::create("(\\w+)=(\\d+)?;");
    ASSERT_TRUE(re);
    EXPECT_EQ(re->numberOfCaptureGroups(), 2u);
    const std::string text = "\xC3\xA9t\xC3\xA9=12; k=;";  // "été=12; k=;"
    auto all = re->matches(text);
    ASSERT_EQ(all.size(), 2u);
    // Each accented letter takes two bytes, so the word is 5 bytes long and the match 5 + 1 + 2 +
    // 1 = 9. The digits start at 6, after the word and the '='.
    EXPECT_EQ(all[0].range(), (RegexRange{0, 9}));
    EXPECT_EQ(all[0].text(1), "\xC3\xA9t\xC3\xA9");
    EXPECT_EQ(all[0].ranges[2], (RegexRange{6, 2}));
    EXPECT_EQ(all[1].text(1), "k");
    EXPECT_FALSE(all[1].hasGroup(2));  // an optional group that took no part
    EXPECT_EQ(all[1].text(2), "");
    EXPECT_EQ(text.substr(all[1].range().location, all[1].range().length), "k=;");
    EXPECT_EQ(re->numberOfMatches("nothing here"), 0u);
    EXPECT_FALSE(re->firstMatch(""));
}

TEST(Regex, OptionsAndWholeTextMatch) {
    struct Case { const char* pattern; unsigned options; const char* text; bool found; bool whole; };
    // `found` asks for a match anywhere and `whole` for one that covers the full text: "\d+" is
    // found in "12a" but does not cover it. Without its option, a dot does not match a line break.
    const Case cases[] = {
        {"appsurl", Regex::None, "http://APPSURL/fav", false, false},
        {"appsurl", Regex::CaseInsensitive, "http://APPSURL/fav", true, false},
        {"^\\d{4}-\\d{2}-\\d{2}$", Regex::None, "2024-01-31", true, true},
        {"\\d+", Regex::None, "12a", true, false},
        {"a.b", Regex::None, "a\nb", false, false},
        {"a.b", Regex::DotMatchesLineSeparators, "a\nb", true, true},
        {"^b$", Regex::AnchorsMatchLines, "a\nb\nc", true, false},
        {"a.b", Regex::IgnoreMetacharacters, "axb a.b", true, false},
        {"", Regex::None, "", true, true},
    };
    for (const auto& c : cases) {
        auto re = Regex::create(c.pattern, c.options);
        ASSERT_TRUE(re) << c.pattern;
        EXPECT_EQ(re->firstMatch(c.text).has_value(), c.found) << c.pattern << " in " << c.text;
        EXPECT_EQ(re->matchesWhole(c.text), c.whole) << c.pattern << " on " << c.text;
    }
}

TEST(Regex, ReplaceAllWithTemplates) {
    auto re = Regex::create("(\\w+)@(\\w+)");
    ASSERT_TRUE(re);
    EXPECT_EQ(re->replaceAll("a@b, c@d", "$2 at $1"), "b at a, d at c");
    // A backslash in the template makes the dollar sign plain text, so no group is put in.
    EXPECT_EQ(re->replaceAll("a@b", "\\$1"), "$1");
    EXPECT_EQ(re->replaceAll("none", "$1"), "none");
    EXPECT_EQ(Regex::create("\xC3\xA9")->replaceAll("caf\xC3\xA9 \xC3\xA9t\xC3\xA9", "e"), "cafe ete");
    Error error;
    // A group the pattern does not have is an error and gives no text, whereas a text without
    // matches comes back unchanged.
    EXPECT_EQ(re->replaceAll("a@b", "$7", &error), std::nullopt);
    EXPECT_EQ(error.code, kRegexErrorCode);
}

TEST(Regex, BadPatternsReportWhere) {
    for (const char* bad : {"(unclosed", "[a-", "*start", "a{2,1}", "(?<name"}) {
        Error error;
        EXPECT_EQ(Regex::create(bad, Regex::None, &error), std::nullopt) << bad;
        EXPECT_EQ(error.domain, kRegexErrorDomain) << bad;
        // The message has to say where in the pattern the trouble lies, not just that there is
        // some.
        EXPECT_NE(error.localizedDescription().find("offset"), std::string::npos) << bad;
    }
}

TEST(Regex, InvalidUtf8InputDoesNotBreakMatching) {
    auto re = Regex::create("b+");
    ASSERT_TRUE(re);
    // The literal is split because 'b' is a hex digit: written in one piece, "\xFEbb" would be
    // read as a single escape.
    const std::string text = "a\xFF\xFE" "bb";
    auto m = re->firstMatch(text);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->text(), "bb");
    // Each invalid byte still counts as one byte, so 'a' and the two bad bytes put the match at 3.
    EXPECT_EQ(m->range().location, 3u);
}
