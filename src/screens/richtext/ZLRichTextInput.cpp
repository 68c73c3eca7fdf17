/*
 * Cuts and cleans text at the byte level, so that later steps get bounded strings and whole UTF-8
 * characters. The functions share no state and need no order of calls; the two that look for
 * character boundaries rest on the same test for continuation bytes.
 */
#include "screens/richtext/ZLRichTextInput.h"

#include "platform/Log.h"

namespace zvrichtext {

namespace {

bool isInputContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

std::string_view boundedText(std::string_view text, std::size_t limit, const char* what) {
    if (text.size() <= limit) return text;
    // The byte at `end` is the first one left out, so a continuation byte there means the cut
    // splits a character: "abc€" with a limit of 4 is cut back to 3 bytes.
    std::size_t end = limit;
    while (end > 0 && isInputContinuationByte(text[end])) --end;
    ZVLog("[RICH_TEXT] %s of %zu bytes cut to its first %zu bytes", what, text.size(), end);
    return text.substr(0, end);
}

platform::Regex fixedExpression(const char* pattern, unsigned options) {
    return *platform::Regex::create(pattern, options);
}

std::size_t characterLength(std::string_view text, std::size_t at) {
    if (at >= text.size()) return 0;
    std::size_t length = 1;
    while (length < 4 && at + length < text.size() && isInputContinuationByte(text[at + length])) ++length;
    return length;
}

std::string replaceTags(const platform::Regex& expression, std::string_view text, std::string_view replacement) {
    const std::size_t lastClose = text.rfind('>');
    if (lastClose == std::string_view::npos) return std::string(text);
    const std::string_view head = text.substr(0, lastClose + 1);
    // Without a result from the expression the head goes back in unchanged.
    std::string out = expression.replaceAll(head, replacement).value_or(std::string(head));
    out.append(text.substr(lastClose + 1));
    return out;
}

std::string attributeText(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    for (char c : value) {
        if (c != '"' && c != '<' && c != '>') out += c;
    }
    return out;
}

}  // namespace zvrichtext
