#include "platform/ui/JavaScript.h"

#include <algorithm>
#include <cstring>

namespace platform {

namespace {

bool isNameStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '$'; }
bool isNamePart(char c) { return isNameStart(c) || (c >= '0' && c <= '9'); }

}  // namespace

bool isPlainJavaScriptName(std::string_view name) {
    bool atStart = true;
    for (char c : name) {
        if (atStart) {
            if (!isNameStart(c)) return false;
            atStart = false;
        } else if (c == '.') {
            atStart = true;
        } else if (!isNamePart(c)) {
            return false;
        }
    }
    return !atStart;  // not empty, no trailing dot
}

namespace {

// What a JSON text may hold that a script element or a script does not take as it stands: "</"
// (it would end the element) and the line and paragraph separators U+2028 and U+2029 (line ends
// in older script engines). Answers the length of the sequence at `at`, 0 for none.
size_t unsafeSequenceAt(const std::string& text, size_t at) {
    if (text[at] == '<') return at + 1 < text.size() && text[at + 1] == '/' ? 2 : 0;
    return at + 2 < text.size() && text[at + 1] == '\x80' && (text[at + 2] == '\xA8' || text[at + 2] == '\xA9') ? 3 : 0;
}

// Where the next "<" or U+2028/U+2029 lead byte stands, each found by memchr and kept until it is
// passed (a character-by-character search of two characters costs ten times as much on a page).
class SequenceStarts {
public:
    explicit SequenceStarts(const std::string& text) : text_(text), lt_(find(0, '<')), lead_(find(0, '\xE2')) {}
    // The next place to look at; npos when none is left.
    size_t next() const { return std::min(lt_, lead_); }
    // Moves past `at`.
    void skipThrough(size_t at) {
        if (lt_ <= at) lt_ = find(at + 1, '<');
        if (lead_ <= at) lead_ = find(at + 1, '\xE2');
    }

private:
    size_t find(size_t from, char c) const {
        if (from >= text_.size()) return std::string::npos;
        const void* hit = std::memchr(text_.data() + from, c, text_.size() - from);
        return hit ? static_cast<size_t>(static_cast<const char*>(hit) - text_.data()) : std::string::npos;
    }
    const std::string& text_;
    size_t lt_, lead_;
};

// `text` with those sequences escaped ("<\/", "\u2028", "\u2029"), copied once from the first
// one found; the text itself when it holds none (a page's whole content is several megabytes).
std::string escapedForScript(std::string text) {
    std::string escaped;
    size_t from = 0;
    for (SequenceStarts starts(text); starts.next() != std::string::npos;) {
        const size_t at = starts.next();
        const size_t length = unsafeSequenceAt(text, at);
        if (length) {
            if (from == 0) escaped.reserve(text.size() + text.size() / 64 + 8);
            escaped.append(text, from, at - from);
            escaped += length == 2 ? "<\\/" : text[at + 2] == '\xA8' ? "\\u2028" : "\\u2029";
            from = at + length;
        }
        starts.skipThrough(length ? at + length - 1 : at);
    }
    if (from == 0) return text;
    escaped.append(text, from, std::string::npos);
    return escaped;
}

}  // namespace

std::string javaScriptLiteral(const Json& value) {
    // Invalid UTF-8 is replaced rather than thrown on: the page gets U+FFFD.
    return escapedForScript(value.dump(-1, ' ', false, Json::error_handler_t::replace));
}

std::string javaScriptLiteralOfDump(std::string dumped) { return escapedForScript(std::move(dumped)); }

std::optional<std::string> javaScriptCall(std::string_view functionName, const Json& arguments) {
    if (!isPlainJavaScriptName(functionName)) return std::nullopt;
    std::string script(functionName);
    script += '(';
    if (arguments.is_array()) {
        bool first = true;
        for (const Json& a : arguments) {
            if (!first) script += ',';
            first = false;
            script += javaScriptLiteral(a);
        }
    } else {
        script += javaScriptLiteral(arguments);
    }
    script += ')';
    return script;
}

}  // namespace platform
