#pragma once
// Reading the program's own sources in table tests over them: a source's code with its comments
// blanked, and every C++ source under the checkout's program folders.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace zvtest {

// The code of a source with its comments blanked (line breaks kept, so positions keep their line).
inline std::string codeOf(const std::string& text) {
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
                if (c == '*' && next == '/')
                    out[i] = out[i + 1] = ' ', ++i, state = Code;
                else if (c != '\n')
                    out[i] = ' ';
                break;
        }
    }
    return out;
}

// Calls `visit` with the path relative to `top` ("src/core/X.cpp") and the text of every ".cpp"
// and ".h" file under top's "src", "gui" and "app"; answers how many it read.
inline size_t forEachSource(const std::filesystem::path& top,
                            const std::function<void(const std::string& relative, const std::string& text)>& visit) {
    namespace fs = std::filesystem;
    size_t files = 0;
    for (const char* folder : {"src", "gui", "app"}) {
        if (!fs::exists(top / folder)) continue;
        for (const auto& entry : fs::recursive_directory_iterator(top / folder)) {
            const auto ext = entry.path().extension();
            if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
            std::ifstream in(entry.path(), std::ios::binary);
            std::stringstream text;
            text << in.rdbuf();
            visit(fs::relative(entry.path(), top).generic_string(), text.str());
            ++files;
        }
    }
    return files;
}

// A file (or a folder, ending in "/") allowed a rule ("*": every rule), with the reason.
struct SourceAllowance {
    const char* path;
    const char* rule;
    const char* reason;
};

template <size_t N>
bool isAllowed(const SourceAllowance (&allowances)[N], const std::string& path, const std::string& rule) {
    for (const SourceAllowance& a : allowances) {
        const std::string place = a.path;
        const bool inPlace = place.back() == '/' ? path.rfind(place, 0) == 0 : path == place;
        if (inPlace && (std::string(a.rule) == "*" || rule == a.rule)) return true;
    }
    return false;
}

// Expects the sources under `top` to be found and none to break a rule: `violationsIn` answers
// the breaks of one source ("file:line: rule (reason)").
inline void expectNoViolations(
    const std::filesystem::path& top,
    const std::function<std::vector<std::string>(const std::string& relative, const std::string& text)>& violationsIn) {
    std::vector<std::string> violations;
    const size_t files = forEachSource(top, [&](const std::string& relative, const std::string& text) {
        const auto found = violationsIn(relative, text);
        violations.insert(violations.end(), found.begin(), found.end());
    });
    EXPECT_GT(files, 100u) << "the sources were not found under " << top;
    std::string listing;
    for (const auto& v : violations) listing += "  " + v + "\n";
    EXPECT_TRUE(violations.empty()) << listing;
}

}  // namespace zvtest
