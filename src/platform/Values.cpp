#include "platform/Values.h"

#include <atomic>
#include <cctype>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <unordered_map>
#include <vector>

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

namespace {

// The bytes at `at` read as UTF-8: the length of the character they begin, or, when they are no
// character, the length of the longest start of one (at least 1): what a browser's decoder
// replaces by one U+FFFD.
struct Utf8Step {
    size_t length;
    bool valid;
};

Utf8Step utf8Step(const unsigned char* p, size_t n, size_t at) {
    const unsigned char c = p[at];
    if (c < 0x80) return {1, true};
    size_t length;
    unsigned char low = 0x80, high = 0xBF;  // allowed range of the second byte
    if (c >= 0xC2 && c <= 0xDF) length = 2;
    else if (c >= 0xE0 && c <= 0xEF) {
        length = 3;
        if (c == 0xE0) low = 0xA0;        // no overlong forms
        else if (c == 0xED) high = 0x9F;  // no surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
        length = 4;
        if (c == 0xF0) low = 0x90;
        else if (c == 0xF4) high = 0x8F;  // nothing past U+10FFFF
    } else {
        return {1, false};
    }
    for (size_t k = 1; k < length; ++k) {
        if (at + k >= n) return {k, false};
        const unsigned char byte = p[at + k];
        if (byte < (k == 1 ? low : 0x80) || byte > (k == 1 ? high : 0xBF)) return {k, false};
    }
    return {length, true};
}

// The code unit of the four hex digits at `at`, when there are four.
std::optional<unsigned> hexUnit(std::string_view text, size_t at) {
    if (at + 4 > text.size()) return std::nullopt;
    unsigned unit = 0;
    for (size_t i = at; i < at + 4; ++i) {
        const char c = text[i];
        const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        if (digit < 0) return std::nullopt;
        unit = unit * 16 + static_cast<unsigned>(digit);
    }
    return unit;
}

// JSON text whose strings hold only well-formed Unicode: a byte sequence that is no UTF-8 becomes
// U+FFFD, an escaped surrogate half without its other half "\ufffd". Nothing outside strings
// changes (what is wrong there is no JSON at all). Nullopt when nothing needs it, as a rule: the
// text is then read as it is, uncopied.
std::optional<std::string> withWellFormedStrings(std::string_view text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    std::optional<std::string> repaired;
    size_t copied = 0;  // text before this is in `repaired`
    const auto replace = [&](size_t at, size_t length, std::string_view with) {
        if (!repaired) repaired.emplace().reserve(n + 16);
        repaired->append(text.substr(copied, at - copied));
        repaired->append(with);
        copied = at + length;
    };
    bool inString = false;
    for (size_t i = 0; i < n;) {
        const unsigned char c = p[i];
        if (c == '"') {
            inString = !inString;
            ++i;
        } else if (!inString || (c >= 0x20 && c < 0x80 && c != '\\')) {
            ++i;
        } else if (c == '\\') {
            const std::optional<unsigned> unit = i + 1 < n && p[i + 1] == 'u' ? hexUnit(text, i + 2) : std::nullopt;
            if (!unit || *unit < 0xD800 || *unit > 0xDFFF) {
                i += unit ? 6 : 2;  // another escape (one that is malformed is the parser's to refuse)
                continue;
            }
            const std::optional<unsigned> next =
                *unit <= 0xDBFF && i + 7 < n && p[i + 6] == '\\' && p[i + 7] == 'u' ? hexUnit(text, i + 8) : std::nullopt;
            if (next && *next >= 0xDC00 && *next <= 0xDFFF) {
                i += 12;  // a whole pair
                continue;
            }
            replace(i, 6, "\\ufffd");
            i += 6;
        } else if (c >= 0x80) {
            const Utf8Step step = utf8Step(p, n, i);
            if (!step.valid) replace(i, step.length, "\xEF\xBF\xBD");
            i += step.length;
        } else {
            ++i;  // a control character: the parser refuses it, as a browser does
        }
    }
    if (repaired) repaired->append(text.substr(copied));
    return repaired;
}

}  // namespace

bool isValidUtf8(std::string_view bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    for (size_t i = 0; i < bytes.size();) {
        const Utf8Step step = utf8Step(p, bytes.size(), i);
        if (!step.valid) return false;
        i += step.length;
    }
    return true;
}

namespace {

// Builds the value from the parser's events. Unlike the library's own builder it refuses nesting
// past kMaximumJsonDepth, turns every parser complaint into a failure instead of an exception, and
// finds a dictionary's earlier keys through a hash once it has a few, so that a dictionary of n
// keys costs n steps rather than n²/2.
//
// A dictionary's entries are gathered apart and moved into it when it closes. The dictionary keeps
// them as pairs with a constant key, which its vector cannot move when it grows: each growth
// copied every value held so far, whole subtrees included.
class BoundedJsonBuilder {
public:
    using number_integer_t = Json::number_integer_t;
    using number_unsigned_t = Json::number_unsigned_t;
    using number_float_t = Json::number_float_t;
    using string_t = Json::string_t;
    using binary_t = Json::binary_t;

    explicit BoundedJsonBuilder(Json& root) : root_(root) {}

    bool null() { return put(nullptr) != nullptr; }
    bool boolean(bool v) { return put(v) != nullptr; }
    bool number_integer(number_integer_t v) { return put(v) != nullptr; }
    bool number_unsigned(number_unsigned_t v) { return put(v) != nullptr; }
    bool number_float(number_float_t v, const string_t&) { return put(v) != nullptr; }
    bool string(string_t& v) { return put(std::move(v)) != nullptr; }
    bool binary(binary_t& v) { return put(Json::binary(std::move(v))) != nullptr; }

    bool start_object(std::size_t) { return open(Json::object()); }
    bool start_array(std::size_t) { return open(Json::array()); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }

    bool key(string_t& name) {
        Frame& frame = open_.back();
        Entries& entries = frame.entries;
        // Linear search while the dictionary is small; a hash of the keys after that.
        if (!frame.keys && entries.size() >= kLinearKeys) {
            frame.keys = std::make_unique<std::unordered_map<std::string, size_t>>();
            frame.keys->reserve(entries.size() * 2);
            for (size_t i = 0; i < entries.size(); ++i) frame.keys->emplace(entries[i].first, i);
        }
        std::optional<size_t> found;
        if (frame.keys) {
            if (auto it = frame.keys->find(name); it != frame.keys->end()) found = it->second;
        } else {
            for (size_t i = 0; i < entries.size() && !found; ++i)
                if (entries[i].first == name) found = i;
        }
        if (!found) {
            found = entries.size();
            if (frame.keys) frame.keys->emplace(name, *found);
            entries.emplace_back(std::move(name), nullptr);
        }
        // Stays in place until this dictionary's next key: a value opened here closes before that.
        pendingValue_ = &entries[*found].second;
        return true;
    }

    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) {
        if (error_.empty()) error_ = e.what();
        // The library's "number overflow" (out_of_range.406): a number past the double range.
        if (e.id == 406) pastLimits_ = true;
        return false;
    }

    const std::string& error() const { return error_; }
    // The text was refused for a limit of the reader's own, not for being no JSON (so far as it
    // was read: a text refused for its depth is not read further).
    bool pastLimits() const { return pastLimits_; }

private:
    static constexpr size_t kLinearKeys = 16;
    using Entries = std::vector<std::pair<std::string, Json>>;
    struct Frame {
        Json* value;
        Entries entries;  // a dictionary's, until it closes
        std::unique_ptr<std::unordered_map<std::string, size_t>> keys;
    };

    Json* put(Json&& value) {
        if (open_.empty()) {
            root_ = std::move(value);
            return &root_;
        }
        Json* container = open_.back().value;
        if (container->is_array()) {
            container->get_ref<Json::array_t&>().push_back(std::move(value));
            return &container->get_ref<Json::array_t&>().back();
        }
        *pendingValue_ = std::move(value);
        return pendingValue_;
    }

    bool open(Json&& container) {
        if (open_.size() >= static_cast<size_t>(kMaximumJsonDepth)) {
            error_ = "arrays and dictionaries nested deeper than " + std::to_string(kMaximumJsonDepth);
            pastLimits_ = true;
            return false;
        }
        open_.push_back(Frame{put(std::move(container)), {}, nullptr});
        return true;
    }

    bool close() {
        Frame& frame = open_.back();
        if (frame.value->is_object()) {
            // The entries in order, as the vector the dictionary keeps them in.
            Json::object_t::Container& held = frame.value->get_ref<Json::object_t&>();
            held.reserve(frame.entries.size());
            for (auto& [name, value] : frame.entries) held.emplace_back(std::move(name), std::move(value));
        }
        open_.pop_back();
        return true;
    }

    Json& root_;
    std::vector<Frame> open_;
    Json* pendingValue_ = nullptr;
    std::string error_;
    bool pastLimits_ = false;
};

}  // namespace

namespace {
std::atomic<unsigned long long> gJsonTextParsed{0};
}  // namespace

unsigned long long jsonTextParsed() { return gJsonTextParsed.load(std::memory_order_relaxed); }

std::optional<Json> parseJson(std::string_view text, std::string* error, JsonFailure* failure) {
    gJsonTextParsed.fetch_add(text.size(), std::memory_order_relaxed);
    if (failure) *failure = JsonFailure::None;
    const std::optional<std::string> repaired = withWellFormedStrings(text);
    const std::string_view read = repaired ? std::string_view(*repaired) : text;
    Json value;
    BoundedJsonBuilder builder(value);
    try {
        if (Json::sax_parse(read.begin(), read.end(), &builder)) return value;
        if (error) *error = builder.error().empty() ? "not a JSON value" : builder.error();
    } catch (const std::exception& e) {
        if (error) *error = e.what();
    }
    if (failure) *failure = builder.pastLimits() ? JsonFailure::PastLimits : JsonFailure::NotJson;
    return std::nullopt;
}

}  // namespace platform
