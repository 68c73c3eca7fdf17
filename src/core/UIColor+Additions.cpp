/*
 * Turns colour texts into platform colours, from hexadecimal digits or from four comma-separated
 * numbers. Channels written as 0 to 255 are divided by 255, while alpha is taken as it stands. The
 * parsers differ in how they treat bad input: colorForHex falls back to black, the others return
 * nothing, and only checkedColorFromRGBA checks every number for form and range.
 */
#include "core/UIColor+Additions.h"

#include <algorithm>
#include <charconv>
#include <cctype>
#include <string_view>
#include <vector>

#include "platform/Values.h"

namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    // The negative result is what stops the digit loop in hexPrefixValue.
    return -1;
}

// A hexadecimal number read as far as it goes (leading blanks skipped); 0 when it does not begin
// with a hexadecimal digit.
unsigned hexPrefixValue(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    unsigned value = 0;
    // Stops at the first other character without reporting it: "1G" gives 1 and "G1" gives 0.
    for (; i < text.size() && hexDigit(text[i]) >= 0; ++i) value = value * 16 + static_cast<unsigned>(hexDigit(text[i]));
    return value;
}

std::string trimmed(const std::string& text) {
    const char* blanks = " \t\n\r\v\f";
    size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos) return {};
    size_t last = text.find_last_not_of(blanks);
    return text.substr(first, last - first + 1);
}

std::vector<std::string> commaSeparatedParts(const std::string& text) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        size_t comma = text.find(',', start);
        // Empty parts are kept, so "1,,2" gives three parts and an empty text gives one; callers
        // can rely on the count.
        parts.push_back(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return parts;
}

// Digits with an optional fraction ("255", "0.5", ".5"), blanks around allowed; nothing else.
std::optional<double> plainNumber(const std::string& text) {
    const std::string number = trimmed(text);
    if (number.empty() || number.size() > 32) return std::nullopt;
    bool digits = false, point = false;
    for (char c : number) {
        // A second point falls through to the rejection below, as do signs and exponents, so
        // "1.2.3", "-1" and "1e2" are refused.
        if (c == '.' && !point) point = true;
        else if (std::isdigit(static_cast<unsigned char>(c))) digits = true;
        else return std::nullopt;
    }
    // A lone "." passes the loop but holds no digit.
    if (!digits) return std::nullopt;
    double value = 0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    if (error != std::errc() || end != number.data() + number.size()) return std::nullopt;
    return value;
}

}  // namespace

platform::Color colorForHex(const std::string& text) {
    std::string hex = trimmed(text);
    std::transform(hex.begin(), hex.end(), hex.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    // The length is tested before "#" is removed, so "#FFF" is already black here. It also means
    // front() never sees an empty string.
    if (hex.size() <= 5) return platform::Color::blackColor();
    if (hex.front() == '#') hex.erase(0, 1);
    // Catches what the first test lets through, such as "#12345", which has six characters but
    // only five digits.
    if (hex.size() != 6) return platform::Color::blackColor();
    std::string_view digits(hex);
    return platform::Color::rgba(hexPrefixValue(digits.substr(0, 2)) / 255.0, hexPrefixValue(digits.substr(2, 2)) / 255.0,
                                 hexPrefixValue(digits.substr(4, 2)) / 255.0, 1.0);
}

std::optional<platform::Color> colorFromRGBA(const std::string& text) {
    const std::vector<std::string> parts = commaSeparatedParts(text);
    // Only the number of parts is checked here; their contents go to floatValue unexamined.
    if (parts.size() != 4) return std::nullopt;
    // Alpha is already 0...1; only the channels are scaled.
    return platform::Color::rgba(platform::floatValue(parts[0]) / 255.0, platform::floatValue(parts[1]) / 255.0,
                                 platform::floatValue(parts[2]) / 255.0, platform::floatValue(parts[3]));
}

std::optional<platform::Color> checkedColorFromRGBA(const std::string& text) {
    const std::vector<std::string> parts = commaSeparatedParts(text);
    if (parts.size() != 4) return std::nullopt;
    double values[4];
    for (size_t i = 0; i < 4; ++i) {
        const std::optional<double> value = plainNumber(parts[i]);
        // Limits are inclusive: "255,0,0,1" passes, while "256,0,0,1" and "255,0,0,1.5" give
        // nothing.
        if (!value || *value < 0 || *value > (i < 3 ? 255.0 : 1.0)) return std::nullopt;
        values[i] = *value;
    }
    return platform::Color::rgba(values[0] / 255.0, values[1] / 255.0, values[2] / 255.0, values[3]);
}

std::optional<platform::Color> colorWithHexString(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    std::string_view hex(*text);
    // Length alone selects the form, and blanks are not trimmed first. The leading character is
    // skipped unread, so six digits without "#" match neither form and give nothing.
    if (hex.size() == 7) {
        return platform::Color::rgba(hexPrefixValue(hex.substr(1, 2)) / 255.0, hexPrefixValue(hex.substr(3, 2)) / 255.0,
                                     hexPrefixValue(hex.substr(5, 2)) / 255.0, 1.0);
    }
    if (hex.size() == 4) {
        return platform::Color::rgba(hexPrefixValue(hex.substr(1, 1)) / 255.0, hexPrefixValue(hex.substr(2, 1)) / 255.0,
                                     hexPrefixValue(hex.substr(3, 1)) / 255.0, 1.0);
    }
    return std::nullopt;
}
