#include "core/NSString+HTMLAdditions.h"

#include <algorithm>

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

}  // namespace

std::string stringByDecodingHTMLEntities(const std::string& text) {
    static const std::pair<const char*, unsigned long> kNamed[] = {
        {"amp", '&'},     {"lt", '<'},       {"gt", '>'},      {"quot", '"'},    {"apos", '\''},
        {"nbsp", 0xA0},   {"copy", 0xA9},    {"reg", 0xAE},    {"hellip", 0x2026}, {"mdash", 0x2014},
        {"ndash", 0x2013}, {"lsquo", 0x2018}, {"rsquo", 0x2019}, {"ldquo", 0x201C}, {"rdquo", 0x201D},
        {"euro", 0x20AC}, {"trade", 0x2122}, {"laquo", 0xAB},  {"raquo", 0xBB},
    };
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        const size_t semicolon = text[i] == '&' ? text.find(';', i + 1) : std::string::npos;
        // An entity is short; a lone "&" stays as it is.
        if (semicolon == std::string::npos || semicolon - i > 10) {
            out += text[i++];
            continue;
        }
        const std::string name = text.substr(i + 1, semicolon - i - 1);
        bool decoded = false;
        if (name.size() > 1 && name[0] == '#') {
            const bool hex = name[1] == 'x' || name[1] == 'X';
            const std::string digits = name.substr(hex ? 2 : 1);
            if (!digits.empty() && digits.find_first_not_of(hex ? "0123456789abcdefABCDEF" : "0123456789") == std::string::npos) {
                appendUtf8(out, std::stoul(digits, nullptr, hex ? 16 : 10));
                decoded = true;
            }
        } else {
            for (const auto& [entity, code] : kNamed)
                if (name == entity) {
                    appendUtf8(out, code);
                    decoded = true;
                    break;
                }
        }
        if (decoded) {
            i = semicolon + 1;
        } else {
            out += text[i++];
        }
    }
    return out;
}
