#include "platform/HtmlReferences.h"

#include <utility>

namespace platform {

namespace {

void appendUtf8(std::string& out, unsigned long code) {
    if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) code = 0xFFFD;
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

bool isDigitOf(char ch, bool hex) {
    if (ch >= '0' && ch <= '9') return true;
    return hex && ((ch >= 'a' && ch <= 'f') || (ch >= 'A' && ch <= 'F'));
}

}  // namespace

size_t readHtmlReference(const std::string& text, size_t at, std::string& out) {
    static const std::pair<const char*, unsigned long> kNamed[] = {
        {"amp", '&'},      {"lt", '<'},       {"gt", '>'},      {"quot", '"'},      {"apos", '\''},
        {"nbsp", 0xA0},    {"copy", 0xA9},    {"reg", 0xAE},    {"hellip", 0x2026}, {"mdash", 0x2014},
        {"ndash", 0x2013}, {"lsquo", 0x2018}, {"rsquo", 0x2019}, {"ldquo", 0x201C}, {"rdquo", 0x201D},
        {"euro", 0x20AC},  {"trade", 0x2122}, {"laquo", 0xAB},  {"raquo", 0xBB},
    };
    // A reference is short: eight digits at most, so the number always fits.
    const size_t semicolon = text.find(';', at + 1);
    if (semicolon != std::string::npos && semicolon - at <= 10) {
        const std::string name = text.substr(at + 1, semicolon - at - 1);
        if (name.size() > 1 && name[0] == '#') {
            const bool hex = name[1] == 'x' || name[1] == 'X';
            const std::string digits = name.substr(hex ? 2 : 1);
            bool valid = !digits.empty();
            for (const char ch : digits) valid = valid && isDigitOf(ch, hex);
            if (valid) {
                appendUtf8(out, std::stoul(digits, nullptr, hex ? 16 : 10));
                return semicolon + 1;
            }
        } else {
            for (const auto& [known, code] : kNamed)
                if (name == known) {
                    appendUtf8(out, code);
                    return semicolon + 1;
                }
        }
    }
    out += '&';
    return at + 1;
}

std::string decodedHtmlReferences(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        if (text[i] == '&') i = readHtmlReference(text, i, out);
        else out += text[i++];
    }
    return out;
}

}  // namespace platform
