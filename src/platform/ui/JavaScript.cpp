#include "platform/ui/JavaScript.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <utility>
#include <vector>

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
// (it would end the element), "<!--" and "<script" (between them the HTML parser stops taking
// "</script>" as the element's end, and the rest of the page becomes script), and the line and
// paragraph separators U+2028 and U+2029 (line ends in older script engines). In JSON text a "<"
// stands only inside a string, where "\u003C" reads as the same character.
struct UnsafeSequence {
    size_t length = 0;         // bytes replaced; 0 for none
    std::string_view with;     // what they are written as
};

bool startsWithIgnoringCase(const std::string& text, size_t at, std::string_view word) {
    if (text.size() - at < word.size()) return false;
    for (size_t i = 0; i < word.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[at + i])) != word[i]) return false;
    return true;
}

UnsafeSequence unsafeSequenceAt(const std::string& text, size_t at) {
    if (text[at] == '<') {
        if (at + 1 < text.size() && text[at + 1] == '/') return {2, "<\\/"};
        if (text.compare(at + 1, 3, "!--") == 0 || startsWithIgnoringCase(text, at + 1, "script")) return {1, "\\u003C"};
        return {};
    }
    if (at + 2 < text.size() && text[at + 1] == '\x80' && (text[at + 2] == '\xA8' || text[at + 2] == '\xA9'))
        return {3, text[at + 2] == '\xA8' ? "\\u2028" : "\\u2029"};
    return {};
}

// Where the next "<" or U+2028/U+2029 lead byte stands, each found by memchr and kept until it is
// passed (a character-by-character search of two characters costs ten times as much on a page).
class SequenceStarts {
public:
    SequenceStarts(const std::string& text, size_t from) : text_(text), lt_(find(from, '<')), lead_(find(from, '\xE2')) {}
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

// Escapes those sequences of `text` from `from` on where the text stands: the places are found
// first, the text is lengthened once and moved back from its end, so no second copy of it is made
// (a page's whole content is several megabytes). Nothing moves when there is none.
void escapeForScriptInPlace(std::string& text, size_t from) {
    std::vector<std::pair<size_t, UnsafeSequence>> found;  // place, sequence there
    size_t added = 0;
    for (SequenceStarts starts(text, from); starts.next() != std::string::npos;) {
        const size_t at = starts.next();
        const UnsafeSequence sequence = unsafeSequenceAt(text, at);
        if (sequence.length) {
            found.emplace_back(at, sequence);
            added += sequence.with.size() - sequence.length;
        }
        starts.skipThrough(sequence.length ? at + sequence.length - 1 : at);
    }
    if (found.empty()) return;
    size_t end = text.size();
    text.resize(end + added);
    char* data = text.data();
    size_t to = end + added;
    for (auto it = found.rbegin(); it != found.rend(); ++it) {
        const auto& [at, sequence] = *it;
        const size_t after = at + sequence.length;
        to -= end - after;
        std::memmove(data + to, data + after, end - after);
        to -= sequence.with.size();
        std::memcpy(data + to, sequence.with.data(), sequence.with.size());
        end = at;
    }
}

// `text` with those sequences escaped; the text itself when it holds none.
std::string escapedForScript(std::string text) {
    escapeForScriptInPlace(text, 0);
    return text;
}

}  // namespace

std::string javaScriptLiteral(const Json& value) {
    // Invalid UTF-8 is replaced rather than thrown on: the page gets U+FFFD.
    return escapedForScript(value.dump(-1, ' ', false, Json::error_handler_t::replace));
}

std::string javaScriptLiteralOfDump(std::string dumped) { return escapedForScript(std::move(dumped)); }

void appendJavaScriptLiteral(std::string& out, const Json& value) {
    const size_t from = out.size();
    // The value's dump() written straight after what `out` holds.
    nlohmann::detail::serializer<Json> writer(nlohmann::detail::output_adapter<char, std::string>(out), ' ',
                                              Json::error_handler_t::replace);
    writer.dump(value, false, false, 0);
    escapeForScriptInPlace(out, from);
}

void appendJavaScriptLiteralOfDump(std::string& out, const std::string& dumped) {
    const size_t from = out.size();
    out += dumped;
    escapeForScriptInPlace(out, from);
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
