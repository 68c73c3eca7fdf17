#include "core/NSString+HTMLAdditions.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/HtmlReferences.h"
#include "platform/Url.h"

std::string urlencode(const std::string& text) {
    // Blanks are let through the escaping and then turned into "+".
    static const platform::CharacterSet kKept = platform::CharacterSet::alphanumerics().adding("-._~ ");
    std::string encoded = platform::addingPercentEncoding(text, kKept);
    std::replace(encoded.begin(), encoded.end(), ' ', '+');
    return encoded;
}

std::string stringByStrippingHTML(const std::string& text) {
    // "<[^>]+>" matches at a "<" exactly when the first ">" after it is not the next character; the
    // match ends at that ">". Only ASCII is involved, so bytes of UTF-8 can be scanned directly.
    // Removing the leftmost match cannot create a match further left (every "<" before it is
    // followed at once by ">"), so the scan goes on from where the match began instead of
    // starting over.
    std::string result = text;
    size_t from = 0;
    while (true) {
        size_t open = result.find('<', from);
        if (open == std::string::npos) break;
        size_t close = result.find('>', open + 1);
        if (close == std::string::npos) break;
        if (close == open + 1) {
            from = open + 1;
            continue;
        }
        result.erase(open, close - open + 1);
        from = open;
    }
    return result;
}

std::string stringByDecodingHTMLEntities(const std::string& text) { return platform::decodedHtmlReferences(text); }

namespace {

bool isAsciiAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isAsciiAlnum(char c) { return isAsciiAlpha(c) || (c >= '0' && c <= '9'); }
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

std::string lowered(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// Formatting tags kept; void ones open nothing to close.
bool isKeptTag(const std::string& name) {
    static const char* const kKept[] = {"a",  "b",  "big", "blockquote", "br", "center", "div", "em", "font",   "h1",
                                        "h2", "h3", "h4",  "h5",         "h6", "hr",     "i",   "li", "ol",     "p",
                                        "s",  "small", "span", "strike", "strong", "sub", "sup", "u", "ul"};
    return std::any_of(std::begin(kKept), std::end(kKept), [&](const char* kept) { return name == kept; });
}
bool isVoidTag(const std::string& name) { return name == "br" || name == "hr"; }

bool allCharactersIn(const std::string& value, std::string_view allowed) {
    return std::all_of(value.begin(), value.end(), [&](char c) { return isAsciiAlnum(c) || allowed.find(c) != std::string_view::npos; });
}

// The attribute as it may stay on the kept tag, or "" when it goes.
std::string keptAttribute(const std::string& tag, const std::string& name, const std::string& value) {
    bool kept = false;
    if (name == "class") kept = allCharactersIn(value, " _-");
    else if (tag == "font" && name == "color") kept = allCharactersIn(value, "#");
    else if (tag == "font" && name == "size") kept = allCharactersIn(value, "+-");
    else if (tag == "font" && name == "face") kept = allCharactersIn(value, " ,-_");
    else if (tag == "a" && name == "href") {
        const std::string lower = lowered(value);
        kept = (lower.starts_with("http://") || lower.starts_with("https://")) &&
               value.find_first_of("\"<>\\ \t\r\n") == std::string::npos;
    }
    if (!kept || value.size() > 2048) return {};
    return " " + name + "=\"" + value + "\"";
}

// A character reference ("&amp;", "&#38;", "&#x26;") starting at `at`: its length, 0 when none.
size_t characterReferenceAt(const std::string& text, size_t at) {
    size_t i = at + 1;
    const size_t limit = std::min(text.size(), at + 12);
    if (i < limit && text[i] == '#') {
        ++i;
        const bool hex = i < limit && (text[i] == 'x' || text[i] == 'X');
        if (hex) ++i;
        const size_t digits = i;
        while (i < limit && (hex ? std::isxdigit(static_cast<unsigned char>(text[i])) != 0 : (text[i] >= '0' && text[i] <= '9'))) ++i;
        if (i == digits) return 0;
    } else {
        const size_t letters = i;
        while (i < limit && isAsciiAlnum(text[i])) ++i;
        if (i == letters) return 0;
    }
    return i < limit && text[i] == ';' ? i + 1 - at : 0;
}

struct ParsedTag {
    bool closing = false;
    std::string name;
    std::vector<std::pair<std::string, std::string>> attributes;
    size_t end = 0;  // just past its ">"
};

// The tag at `at` ("<" there), or nothing when no well-formed tag starts there. A tag ends at the
// first ">" and holds no other "<" (not even quoted): each try reads only up to the next "<" or
// ">", so the whole text is read in linear time.
std::optional<ParsedTag> tagAt(const std::string& text, size_t at) {
    const size_t end = text.find_first_of("<>", at + 1);
    if (end == std::string::npos || text[end] == '<') return std::nullopt;
    const std::string_view inner = std::string_view(text).substr(0, end);
    ParsedTag tag;
    size_t i = at + 1;
    if (i < inner.size() && inner[i] == '/') {
        tag.closing = true;
        ++i;
    }
    const size_t nameStart = i;
    if (i >= inner.size() || !isAsciiAlpha(inner[i])) return std::nullopt;
    while (i < inner.size() && isAsciiAlnum(inner[i])) ++i;
    tag.name = lowered(inner.substr(nameStart, i - nameStart));
    while (true) {
        while (i < inner.size() && (isBlank(inner[i]) || inner[i] == '/')) ++i;
        if (i >= inner.size()) break;  // at the ">"
        const size_t attrStart = i;
        while (i < inner.size() && !isBlank(inner[i]) && inner[i] != '=' && inner[i] != '>' && inner[i] != '/') ++i;
        std::string name = lowered(inner.substr(attrStart, i - attrStart));
        while (i < inner.size() && isBlank(inner[i])) ++i;
        std::string value;
        if (i < inner.size() && inner[i] == '=') {
            ++i;
            while (i < inner.size() && isBlank(inner[i])) ++i;
            if (i < inner.size() && (inner[i] == '"' || inner[i] == '\'')) {
                const size_t close = inner.find(inner[i], i + 1);
                if (close == std::string::npos) return std::nullopt;
                value = std::string(inner.substr(i + 1, close - i - 1));
                i = close + 1;
            } else {
                const size_t valueStart = i;
                while (i < inner.size() && !isBlank(inner[i]) && inner[i] != '>') ++i;
                value = std::string(inner.substr(valueStart, i - valueStart));
            }
        }
        if (!name.empty()) tag.attributes.emplace_back(std::move(name), std::move(value));
    }
    tag.end = end + 1;
    return tag;
}

}  // namespace

std::string stringBySanitizingHTML(const std::string& text) {
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    std::vector<std::string> open;  // kept tags not closed yet
    size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '<') {
            std::optional<ParsedTag> tag = tagAt(text, i);
            if (tag && isKeptTag(tag->name)) {
                if (!tag->closing) {
                    out += "<" + tag->name;
                    for (const auto& [name, value] : tag->attributes) out += keptAttribute(tag->name, name, value);
                    out += ">";
                    if (!isVoidTag(tag->name)) open.push_back(tag->name);
                } else if (std::find(open.begin(), open.end(), tag->name) != open.end()) {
                    // Closes what was opened inside it as well; a closing tag of nothing open goes.
                    while (!open.empty()) {
                        const std::string last = std::move(open.back());
                        open.pop_back();
                        out += "</" + last + ">";
                        if (last == tag->name) break;
                    }
                }
                i = tag->end;
                continue;
            }
            out += "&lt;";
            ++i;
        } else if (c == '>') {
            out += "&gt;";
            ++i;
        } else if (c == '&') {
            const size_t length = characterReferenceAt(text, i);
            if (length) {
                out.append(text, i, length);
                i += length;
            } else {
                out += "&amp;";
                ++i;
            }
        } else {
            out += c;
            ++i;
        }
    }
    while (!open.empty()) {
        out += "</" + open.back() + ">";
        open.pop_back();
    }
    return out;
}
