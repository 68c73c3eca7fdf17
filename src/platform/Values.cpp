#include "platform/Values.h"

#include <cctype>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace platform {

namespace {

std::string_view skipSpace(std::string_view s) {
    size_t i = 0;
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    return s.substr(i);
}

std::string numberText(const Json& v) {
    if (v.is_number_integer()) {
        return v.is_number_unsigned() ? std::to_string(v.get<unsigned long long>())
                                      : std::to_string(v.get<long long>());
    }
    double d = v.get<double>();
    if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 1e15) {
        return std::to_string(static_cast<long long>(d));
    }
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, d);
    return std::string(buf, res.ptr);
}

}  // namespace

std::string textOf(const Json& value) {
    switch (value.type()) {
        case Json::value_t::string: return value.get_ref<const std::string&>();
        case Json::value_t::boolean: return value.get<bool>() ? "1" : "0";
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned:
        case Json::value_t::number_float: return numberText(value);
        case Json::value_t::null: return "<null>";
        case Json::value_t::discarded: return "(null)";
        default: return toJsonText(value);
    }
}

std::string textOf(const Json* value) { return value ? textOf(*value) : "(null)"; }

bool boolValue(std::string_view text) {
    auto s = skipSpace(text);
    size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    while (i < s.size() && s[i] == '0') ++i;
    if (i >= s.size()) return false;
    char c = s[i];
    return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
}

long long integerValue(std::string_view text) {
    auto s = skipSpace(text);
    size_t i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    long long value = 0;
    bool overflow = false;
    for (; i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])); ++i) {
        int digit = s[i] - '0';
        if (!overflow) {
            if (value > (LLONG_MAX - digit) / 10) overflow = true;
            else value = value * 10 + digit;
        }
    }
    if (overflow) return negative ? LLONG_MIN : LLONG_MAX;
    return negative ? -value : value;
}

int intValue(std::string_view text) {
    long long v = integerValue(text);
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return static_cast<int>(v);
}

double doubleValue(std::string_view text) {
    auto s = skipSpace(text);
    // Accept only a plain decimal prefix: sign, digits, point, digits, exponent.
    size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    size_t digitsStart = i;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i;
    }
    if (i == digitsStart || (i == digitsStart + 1 && s[digitsStart] == '.')) return 0.0;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        size_t j = i + 1;
        if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
        size_t expStart = j;
        while (j < s.size() && std::isdigit(static_cast<unsigned char>(s[j]))) ++j;
        if (j > expStart) i = j;
    }
    std::string prefix(s.substr(0, i));
    return std::strtod(prefix.c_str(), nullptr);
}

float floatValue(std::string_view text) { return static_cast<float>(doubleValue(text)); }

bool boolValue(const Json& value) {
    if (value.is_boolean()) return value.get<bool>();
    if (value.is_number()) return value.get<double>() != 0.0;
    if (value.is_string()) return boolValue(value.get_ref<const std::string&>());
    return false;
}

long long integerValue(const Json& value) {
    if (value.is_boolean()) return value.get<bool>() ? 1 : 0;
    if (value.is_number_integer()) return value.get<long long>();
    if (value.is_number_float()) {
        double d = value.get<double>();
        if (!std::isfinite(d)) return 0;
        if (d >= 9.2e18) return LLONG_MAX;
        if (d <= -9.2e18) return LLONG_MIN;
        return static_cast<long long>(d);
    }
    if (value.is_string()) return integerValue(value.get_ref<const std::string&>());
    return 0;
}

int intValue(const Json& value) {
    long long v = integerValue(value);
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return static_cast<int>(v);
}

double doubleValue(const Json& value) {
    if (value.is_boolean()) return value.get<bool>() ? 1.0 : 0.0;
    if (value.is_number()) return value.get<double>();
    if (value.is_string()) return doubleValue(value.get_ref<const std::string&>());
    return 0.0;
}

float floatValue(const Json& value) { return static_cast<float>(doubleValue(value)); }

const Json* objectForKey(const Json& dict, std::string_view key) {
    if (!dict.is_object()) return nullptr;
    auto it = dict.find(key);
    return it == dict.end() ? nullptr : &*it;
}

Json* objectForKey(Json& dict, std::string_view key) {
    if (!dict.is_object()) return nullptr;
    auto it = dict.find(key);
    return it == dict.end() ? nullptr : &*it;
}

bool hasKey(const Json& dict, std::string_view key) { return objectForKey(dict, key) != nullptr; }

std::optional<std::string> stringForKey(const Json& dict, std::string_view key) {
    const Json* v = objectForKey(dict, key);
    if (!v || !v->is_string()) return std::nullopt;
    return v->get<std::string>();
}

const Json* dictionaryForKey(const Json& dict, std::string_view key) {
    const Json* v = objectForKey(dict, key);
    return (v && v->is_object()) ? v : nullptr;
}

const Json* arrayForKey(const Json& dict, std::string_view key) {
    const Json* v = objectForKey(dict, key);
    return (v && v->is_array()) ? v : nullptr;
}

std::string textForKey(const Json& dict, std::string_view key) {
    const Json* v = objectForKey(dict, key);
    if (!v || v->is_null()) return "";
    return textOf(*v);
}

std::string toJsonText(const Json& value) {
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string toPrettyJsonText(const Json& value) {
    return value.dump(2, ' ', false, Json::error_handler_t::replace);
}

std::optional<Json> parseJson(std::string_view text, std::string* error) {
    try {
        return Json::parse(text.begin(), text.end());
    } catch (const Json::parse_error& e) {
        if (error) *error = e.what();
        return std::nullopt;
    }
}

}  // namespace platform
