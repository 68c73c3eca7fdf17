/*
 * Converts between text and its form in markup. Decoding walks the text once and hands each "&" to
 * readHtmlReference, which answers where to go on, always past the "&", so the walk ends. Escaping
 * is a separate single pass.
 */
#include "platform/HtmlReferences.h"

#include <utility>

#include "platform/Characters.h"

namespace platform {

namespace {

bool isDigitOf(char ch, bool hex) {
    if (ch >= '0' && ch <= '9') return true;
    return hex && ((ch >= 'a' && ch <= 'f') || (ch >= 'A' && ch <= 'F'));
}

}  // namespace

size_t readHtmlReference(const std::string& text, size_t at, std::string& out) {
    static const std::pair<const char*, char32_t> kNamed[] = {
        {"amp", '&'},      {"lt", '<'},       {"gt", '>'},      {"quot", '"'},      {"apos", '\''},
        {"nbsp", 0xA0},    {"copy", 0xA9},    {"reg", 0xAE},    {"hellip", 0x2026}, {"mdash", 0x2014},
        {"ndash", 0x2013}, {"lsquo", 0x2018}, {"rsquo", 0x2019}, {"ldquo", 0x201C}, {"rdquo", 0x201D},
        {"euro", 0x20AC},  {"trade", 0x2122}, {"laquo", 0xAB},  {"raquo", 0xBB},
    };
    // A reference is short: eight digits at most, so the number always fits.
    const size_t semicolon = text.find(';', at + 1);
    // In "&#8364;" the distance is 6. The limit keeps a lone "&" from being paired with a
    // semicolon far along in the text.
    if (semicolon != std::string::npos && semicolon - at <= 10) {
        const std::string name = text.substr(at + 1, semicolon - at - 1);
        if (name.size() > 1 && name[0] == '#') {
            // "&#x27;" leaves the digits "27", read in base 16 as 39, the apostrophe.
            const bool hex = name[1] == 'x' || name[1] == 'X';
            const std::string digits = name.substr(hex ? 2 : 1);
            bool valid = !digits.empty();
            for (const char ch : digits) valid = valid && isDigitOf(ch, hex);
            if (valid) {
                const auto code = static_cast<char32_t>(std::stoul(digits, nullptr, hex ? 16 : 10));
                appendCharacter(out, code == 0 ? char32_t{0xFFFD} : code);  // "&#0;" is no character either
                return semicolon + 1;
            }
        } else {
            // Names match by exact case, so "&AMP;" is copied as it stands.
            for (const auto& [known, code] : kNamed)
                if (name == known) {
                    appendCharacter(out, code);
                    return semicolon + 1;
                }
        }
    }
    // Only the "&" is copied and reading resumes right after it, so "&&lt;" becomes "&<".
    out += '&';
    return at + 1;
}

std::string decodedHtmlReferences(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        // What was decoded is not read again: "&amp;lt;" gives "&lt;", not "<".
        if (text[i] == '&') i = readHtmlReference(text, i, out);
        else out += text[i++];
    }
    return out;
}

std::string escapedHtml(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
            // Each source character is looked at once, so text that already holds "&lt;" becomes
            // "&amp;lt;" and shows as typed.
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default: out += c;
        }
    }
    return out;
}

}  // namespace platform
