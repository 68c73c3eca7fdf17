// The reference finder of templates and style sheets reads the text once: the same references the
// regular expressions of old found (compared on many generated texts), in time linear in the text
// even for a cached template made to make a backtracking matcher go quadratic.

#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <string>
#include <vector>

#include "networking/ZVTemplateAttributeDownloader.h"
#include "platform/Regex.h"

namespace {

// The expressions the finder replaced: what it must still find.
std::vector<std::string> byPattern(const char* pattern, const std::string& text) {
    const auto regex = platform::Regex::create(pattern, platform::Regex::CaseInsensitive);
    EXPECT_TRUE(regex);
    std::vector<std::string> found;
    if (regex)
        for (const auto& match : regex->matches(text)) found.push_back(match.text());
    return found;
}

const char* kQuoted = "(['|\"])([^\\s]+(\\.(?i)(js|css|png|woff|svg|gif|jpg|ttf|otf)))(['|\"])";
const char* kInclude = "includeJS[ ]*[(][ ]*[\",'](../)*[a-zA-Z0-9,[-],_,/,(.)]*[.][a-zA-Z]*[\",'][ ]*[)][ ]*";

std::string generated(std::mt19937& random, const std::vector<std::string>& pieces, int count) {
    std::string text;
    std::uniform_int_distribution<size_t> pick(0, pieces.size() - 1);
    for (int i = 0; i < count; ++i) text += pieces[pick(random)];
    return text;
}

TEST(ReferenceScan, FindsWhatTheExpressionsFoundOnGeneratedTexts) {
    std::mt19937 random(69);
    const std::vector<std::string> quotedPieces = {"\"", "'", "|", " ", "\t", "\n", ".", "js", "JS", "css", "png", "woff",
                                                   "a", "/", "x.", "\xC2\xA0", "\xE2\x80\x83", "http", "é", "jpg", ".svg"};
    const std::vector<std::string> includePieces = {"includeJS", "IncludeJs", "(", ")", " ", "\"", "'", ",", "../", "./",
                                                    ".", "js", "a", "/", "%", "\n", "-", "_", "x/", "é", "9"};
    for (int round = 0; round < 4000; ++round) {
        const std::string quotedText = generated(random, quotedPieces, 1 + round % 40);
        EXPECT_EQ(ZVTemplateAttributeDownloader::quotedReferences(quotedText), byPattern(kQuoted, quotedText))
            << "text: " << quotedText;
        const std::string includeText = generated(random, includePieces, 1 + round % 30);
        EXPECT_EQ(ZVTemplateAttributeDownloader::scriptIncludes(includeText), byPattern(kInclude, includeText))
            << "text: " << includeText;
        if (HasFailure()) break;
    }
}

TEST(ReferenceScan, WrittenReferencesAreFound) {
    const struct {
        std::string text;
        std::vector<std::string> quoted;
        std::vector<std::string> includes;
    } cases[] = {
        {"<link href='css/a.css'><img src=\"images/b.PNG\">", {"'css/a.css'", "\"images/b.PNG\""}, {}},
        {"url(\"fonts/a.woff\") format('woff')", {"\"fonts/a.woff\""}, {}},
        {"includeJS( 'util.js' ); includeJS(\"../lib/x.js\")", {"'util.js'", "\"../lib/x.js\""},
         {"includeJS( 'util.js' )", "includeJS(\"../lib/x.js\")"}},
        {"\"a.js\"\"b.css\"", {"\"a.js\"\"b.css\""}, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ZVTemplateAttributeDownloader::quotedReferences(c.text), c.quoted) << c.text;
        EXPECT_EQ(ZVTemplateAttributeDownloader::scriptIncludes(c.text), c.includes) << c.text;
    }
}

TEST(ReferenceScan, AHostileTemplateCostsTimeLinearInItsSize) {
    // 600 KB of nested objects: quotes in one run without white space, and no reference in it.
    std::string nested;
    for (int i = 0; i < 120000; ++i) nested += "{\"a\":";
    std::string includes;
    for (int i = 0; i < 20000; ++i) includes += "includeJS(\"" + std::string(20, 'a');
    includes += std::string(30000, '/') + "includeJS('../../../../x.y'";
    ZVTemplateAttributeDownloader finder;
    const auto started = std::chrono::steady_clock::now();
    EXPECT_TRUE(finder.getAllRelativeURLsFromTemplateContent(nested).empty());
    EXPECT_TRUE(finder.getAllRelativeURLsFromCSSContent(nested + " \"'x.css'", "http://h/css").size() == 1);
    EXPECT_TRUE(ZVTemplateAttributeDownloader::scriptIncludes(includes).empty());
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    // A linear scan reads these in milliseconds; the backtracking expression took about 30 s.
    EXPECT_LT(seconds, 2.0);
}

}  // namespace
