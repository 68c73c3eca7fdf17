#include "platform/ui/JavaScript.h"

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

// `text` with those sequences escaped ("<\/", "\u2028", "\u2029"): one pass counts them, one
// copies the text once at its final size; the text itself when it holds none (a page's whole
// content is several megabytes).
std::string escapedForScript(std::string text) {
    static constexpr const char* kStarts = "<\xE2";
    size_t count = 0, extra = 0;
    for (size_t at = text.find_first_of(kStarts); at != std::string::npos; at = text.find_first_of(kStarts, at + 1)) {
        const size_t length = unsafeSequenceAt(text, at);
        if (length == 0) continue;
        ++count;
        extra += length == 2 ? 1 : 3;
        at += length - 1;
    }
    if (count == 0) return text;
    std::string escaped;
    escaped.reserve(text.size() + extra);
    size_t from = 0;
    for (size_t at = text.find_first_of(kStarts); at != std::string::npos; at = text.find_first_of(kStarts, at + 1)) {
        const size_t length = unsafeSequenceAt(text, at);
        if (length == 0) continue;
        escaped.append(text, from, at - from);
        escaped += length == 2 ? "<\\/" : text[at + 2] == '\xA8' ? "\\u2028" : "\\u2029";
        from = at + length;
        at += length - 1;
    }
    escaped.append(text, from, std::string::npos);
    return escaped;
}

}  // namespace

std::string javaScriptLiteral(const Json& value) {
    // Invalid UTF-8 is replaced rather than thrown on: the page gets U+FFFD.
    return escapedForScript(value.dump(-1, ' ', false, Json::error_handler_t::replace));
}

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
