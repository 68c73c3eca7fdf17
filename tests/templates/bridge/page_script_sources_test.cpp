// Table test over the sources: every script sent to a page is made by the one answer encoder
// (ZVBridgeAnswer), and no log line prints a URL's full text where a bridge URL can pass (its
// query may carry tokens). Each rule is a pattern with its reason; a few files are allowed a rule,
// each with its reason. A failure names the file, the line and the rule.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>
#include "ZVBuildPaths.h"

namespace {

namespace fs = std::filesystem;

// Scans the program's C++ sources as plain text and fails when code matches a forbidden pattern.
// The first test walks the source folders and hands each file's relative path and text to
// violationsIn, which blanks the comments, skips the rules that path is allowed, and turns every
// remaining match into a line of the failure message. The second test feeds short samples through
// the same function, so the patterns and the comment blanking are themselves checked. Rules and
// allowances are joined only by the text of the rule's id, so renaming an id means changing its
// allowances too.
struct Rule {
    const char* id;
    // Searched for anywhere in the text, not matched against a whole line, so one match may span
    // several lines.
    std::regex pattern;
    const char* reason;
};

const std::vector<Rule>& rules() {
    // Built once and kept, since compiling the patterns for each scanned file would be wasteful;
    // the match iterators also point into these regex objects, which must outlive them.
    static const std::vector<Rule> table = {
        {"hand-written script",
         std::regex(
             R"((stringByEvaluatingJavaScript|evaluvateJavaScript|runScriptInCurrentPage|evaluateJavaScript)\(\s*")"),
         "a script written in place: make it with a ZVBridgeAnswer function"},
        {"assembled script",
         std::regex(
             R"((stringByEvaluatingJavaScript|evaluvateJavaScript|runScriptInCurrentPage|evaluateJavaScript)\([^;]*\+)"),
         "a script put together in place: make it with a ZVBridgeAnswer function"},
        {"page-script text",
         std::regex(R"re("(oTmpl[.\[]|_callback\(|_setContext\(|_getContext\(|_trigger\(|setTimeout\(|document\.))re"),
         "the text of a page script outside the encoder: add the kind of script to ZVBridgeAnswer"},
        {"script values", std::regex(R"(\b(javaScriptCall|javaScriptLiteral|formatScript)\()"),
         "a value put into a script outside the encoder: ZVBridgeAnswer checks names and encodes values"},
        {"full URL in a log line", std::regex(R"(ZVLog\([^;]*absoluteString\(\))"),
         "a log line with a URL's full text: log ZVBridgeRouteTable::commandWordOf (bridge queries carry tokens)"},
    };
    return table;
}

// Files (or folders, ending in "/") allowed a rule, with the reason.
struct Allowance {
    const char* path;
    const char* rule;
    const char* reason;
};
// Each entry lifts one rule for one place, so the encoder's own file is still held to the two
// rules about scripts written or assembled inside a call.
const Allowance kAllowed[] = {
    {"src/templates/ZVBridgeAnswer.cpp", "page-script text", "the encoder itself"},
    {"src/templates/ZVBridgeAnswer.cpp", "script values", "the encoder itself"},
    {"src/platform/", "*", "the web view's own script encoding and guard; the platform knows no bridge"},
    {"src/core/ZVConstants.cpp", "page-script text", "the system's constant table keeps its texts as they are"},
    {"src/core/ZVUtilities.cpp", "script values", "escapes a text for a quoted string; it builds no script"},
    {"src/screens/ZVTemplatePageFormat.cpp", "script values",
     "fills templates before they load (values into the page's HTML), no script sent to a page"},
    {"src/networking/LocalSubstitutionCache.cpp", "full URL in a log line", "server requests, never a bridge URL"},
    {"src/networking/ZLNSURLProtocol.cpp", "full URL in a log line", "server requests, never a bridge URL"},
    {"gui/LocalProxy.cpp", "full URL in a log line", "the pages' http requests through the proxy, never a bridge URL"},
};

bool allowed(const std::string& path, const std::string& rule) {
    for (const Allowance& a : kAllowed) {
        const std::string place = a.path;
        // A folder must be the start of the path: "src/platform/" covers
        // "src/platform/ui/Window.h" but not "gui/src/platform/x.h". Without the ending slash the
        // whole path must be equal.
        const bool inPlace = place.back() == '/' ? path.rfind(place, 0) == 0 : path == place;
        if (inPlace && (std::string(a.rule) == "*" || rule == a.rule)) return true;
    }
    return false;
}

// The code of a source with its comments blanked (line breaks kept, so positions keep their line).
std::string codeOf(const std::string& text) {
    std::string out = text;
    enum { Code, String, Char, Line, Block } state = Code;
    for (size_t i = 0; i < out.size(); ++i) {
        const char c = out[i];
        const char next = i + 1 < out.size() ? out[i + 1] : '\0';
        switch (state) {
            case Code:
                if (c == '"')
                    state = String;
                else if (c == '\'')
                    state = Char;
                else if (c == '/' && next == '/')
                    state = Line, out[i] = ' ';
                else if (c == '/' && next == '*')
                    state = Block, out[i] = ' ';
                break;
            case String:
            case Char:
                // Steps over the escaped character, so the quote in \" doesn't end the string.
                if (c == '\\')
                    ++i;
                else if ((state == String && c == '"') || (state == Char && c == '\''))
                    state = Code;
                else if (c == '\n')
                    state = Code;
                break;
            case Line:
                if (c == '\n')
                    state = Code;
                else
                    out[i] = ' ';
                break;
            case Block:
                // Both closing characters are blanked and the slash is stepped over, so it can't
                // be read again as the start of another comment.
                if (c == '*' && next == '/')
                    out[i] = out[i + 1] = ' ', ++i, state = Code;
                else if (c != '\n')
                    out[i] = ' ';
                break;
        }
    }
    return out;
}

// Raw string literals (R"(...)") are not sources of scripts here; a file that uses them for
// scripts would still be caught by the call rules.
std::vector<std::string> violationsIn(const std::string& relative, const std::string& text) {
    std::vector<std::string> found;
    const std::string code = codeOf(text);
    for (const Rule& rule : rules()) {
        if (allowed(relative, rule.id)) continue;
        for (auto it = std::sregex_iterator(code.begin(), code.end(), rule.pattern); it != std::sregex_iterator();
             ++it) {
            const auto line = 1 + std::count(code.begin(), code.begin() + it->position(), '\n');
            found.push_back(relative + ":" + std::to_string(line) + ": " + rule.id + " (" + rule.reason + ")");
        }
    }
    return found;
}

TEST(PageScriptSources, TableTestScriptsComeOnlyFromTheAnswerEncoder) {
    const fs::path top = ZV_SOURCE_DIR;
    std::vector<std::string> violations;
    size_t files = 0;
    for (const char* folder : {"src", "gui", "app"}) {
        // Iterating a folder that doesn't exist would throw, so it is skipped here; the file count
        // below catches a wrong source root.
        if (!fs::exists(top / folder)) continue;
        for (const auto& entry : fs::recursive_directory_iterator(top / folder)) {
            const auto ext = entry.path().extension();
            // Only the three listed folders are walked, so the forbidden samples in this test's
            // own source aren't reported.
            if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
            std::ifstream in(entry.path(), std::ios::binary);
            std::stringstream text;
            text << in.rdbuf();
            // The generic form has forward slashes on every platform, as the allowance paths do.
            const auto found = violationsIn(fs::relative(entry.path(), top).generic_string(), text.str());
            violations.insert(violations.end(), found.begin(), found.end());
            ++files;
        }
    }
    // With no files read there would be no violations either, and the test would pass without
    // having checked anything.
    EXPECT_GT(files, 100u) << "the sources were not found under " << top;
    std::string listing;
    for (const auto& v : violations) listing += "  " + v + "\n";
    EXPECT_TRUE(violations.empty()) << listing;
}

TEST(PageScriptSources, TheRulesCatchWhatTheyAreFor) {
    // A sample counts as caught when at least one rule matches; the "_callback(" call, for one,
    // breaks three: hand-written, assembled and page-script text.
    const struct {
        const char* code;
        bool caught;
    } cases[] = {
        {R"x(page->stringByEvaluatingJavaScript("oTmpl.x()");)x", true},
        {R"x(web.stringByEvaluatingJavaScript("_callback(" + literal(items) + ")");)x", true},
        {R"x(runScriptInCurrentPage("oTmpl.scrollToTop()");)x", true},
        {R"x(const std::string s = "_setContext('" + text + "')";)x", true},
        {R"x(auto call = platform::javaScriptCall("oTmpl." + name);)x", true},
        {"ZVLog(\"[X] refused %s\",\n      request.url.absoluteString().c_str());", true},
        {R"x(ZVBridgeAnswer::run(*page, ZVBridgeAnswer::scrollToTopScript());)x", false},
        {R"x(page->stringByEvaluatingJavaScript(ZVBridgeAnswer::setContextScript(context));)x", false},
        {R"x(ZVLog("[X] %s", ZVBridgeRouteTable::commandWordOf(request.url).c_str());)x", false},
        // Comments may show scripts.
        {"// runs \"oTmpl.resetView(0)\" in the page\n/* \"_callback(\" */ int x = 0;", false},
        {R"x(const char* url = "http://appsurl/finished"; // "oTmpl.x()")x", false},
    };
    // The path is only a label, no such file is opened; it has no allowance, so all the rules
    // apply to each sample.
    for (const auto& c : cases) EXPECT_EQ(!violationsIn("src/screens/Example.cpp", c.code).empty(), c.caught) << c.code;
}

}  // namespace
