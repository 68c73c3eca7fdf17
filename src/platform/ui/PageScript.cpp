/*
 * Builds script text from values, so that what a value holds can neither close the string it
 * stands in nor end the surrounding script element. Each factory ends in the private Made
 * constructor, after escaping, checking or formatting its input. JSON values go through the
 * helpers of JavaScript.h, while single-quoted text is escaped here byte by byte. PageScriptWriter
 * uses the appending forms of the same helpers to write straight into the caller's text.
 */
#include "platform/ui/PageScript.h"

#include "platform/ui/JavaScript.h"

#include <cctype>
#include <cstdio>

namespace platform {

namespace {

// `word` must be lower case, since only the text's side is lowered. `at` may equal the text's size
// but not pass it, or the unsigned subtraction would wrap.
bool followsIgnoringCase(std::string_view text, size_t at, std::string_view word) {
    if (text.size() - at < word.size()) return false;
    for (size_t i = 0; i < word.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[at + i])) != word[i]) return false;
    return true;
}

}  // namespace

PageScript PageScript::literal(const Json& value) { return PageScript(Made{}, javaScriptLiteral(value)); }

PageScript PageScript::literalOfDump(std::string dumped) {
    return PageScript(Made{}, javaScriptLiteralOfDump(std::move(dumped)));
}

PageScript PageScript::quoted(std::string_view text) {
    std::string out = "'";
    out.reserve(text.size() + 2);
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '\'': out += "\\'"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\0': out += "\\u0000"; break;
            case '<':
                if (i + 1 < text.size() && text[i + 1] == '/') out += "<\\/", ++i;
                else if (text.substr(i + 1, 3) == "!--" || followsIgnoringCase(text, i + 1, "script")) out += "\\u003C";
                else out += c;
                break;
            case '\xE2':
                // U+2028 and U+2029 end a line inside a script string.
                if (i + 2 < text.size() && text[i + 1] == '\x80' && (text[i + 2] == '\xA8' || text[i + 2] == '\xA9')) {
                    out += text[i + 2] == '\xA8' ? "\\u2028" : "\\u2029";
                    // Skips the two remaining bytes of the three-byte UTF-8 sequence. Any other
                    // character that starts with E2 is copied unchanged, one byte at a time.
                    i += 2;
                } else {
                    out += c;
                }
                break;
            default: out += c;
        }
    }
    out += '\'';
    return PageScript(Made{}, std::move(out));
}

PageScript PageScript::doubleQuoted(std::string_view text) { return literal(Json(std::string(text))); }

std::optional<PageScript> PageScript::name(std::string_view name) {
    if (!isPlainJavaScriptName(name)) return std::nullopt;
    return PageScript(Made{}, std::string(name));
}

PageScript PageScript::number(long long value) { return PageScript(Made{}, std::to_string(value)); }

PageScript PageScript::fixedPoint(double value) {
    char number[64];
    std::snprintf(number, sizeof number, "%f", value);
    return PageScript(Made{}, number);
}

// Works on the finished script without parsing it: "it's" becomes "it\'s", quotes included.
PageScript PageScript::withApostrophesEscaped() const {
    std::string escaped;
    escaped.reserve(text_.size());
    for (char c : text_) {
        if (c == '\'') escaped += '\\';
        escaped += c;
    }
    return PageScript(Made{}, std::move(escaped));
}

void PageScriptWriter::literal(const Json& value) { appendJavaScriptLiteral(out_, value); }

void PageScriptWriter::literalOfDump(const std::string& dumped) { appendJavaScriptLiteralOfDump(out_, dumped); }

}  // namespace platform
