#pragma once
// Values as the server and the pages hand them to us, and the rules for reading them.
//
// Dictionaries and arrays are `Json` (key order kept as received or inserted). The rules here
// are the ones every folder uses: how a value prints as text ("%@"), how a text reads as a
// boolean or a number (longest valid prefix, zero when there is none), and the difference
// between a missing key, JSON null and a value of another type.

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace platform {

using Json = nlohmann::ordered_json;

// ---- text of a value -------------------------------------------------------------------------
// "%@" of a value: 12 and 12.0 give "12", 2.5 "2.5", true "1", false "0", a text itself,
// null "<null>", arrays and dictionaries their compact JSON.
std::string textOf(const Json& value);
// Same, where a missing value (nullptr) prints "(null)".
std::string textOf(const Json* value);

// ---- numbers and booleans read from text -------------------------------------------------------
// After leading white space, an optional sign and leading zeros: "Y", "y", "T", "t" or a digit
// 1-9 is true; anything else is false.
bool boolValue(std::string_view text);
// Longest numeric prefix after leading white space; 0 when there is none. intValue clamps to the
// int range.
int intValue(std::string_view text);
long long integerValue(std::string_view text);
double doubleValue(std::string_view text);
float floatValue(std::string_view text);
// (Texts given as std::string or char* read by the text rules, not as JSON values.)
inline bool boolValue(const std::string& t) { return boolValue(std::string_view(t)); }
inline bool boolValue(const char* t) { return boolValue(std::string_view(t)); }
inline int intValue(const std::string& t) { return intValue(std::string_view(t)); }
inline int intValue(const char* t) { return intValue(std::string_view(t)); }
inline long long integerValue(const std::string& t) { return integerValue(std::string_view(t)); }
inline long long integerValue(const char* t) { return integerValue(std::string_view(t)); }
inline double doubleValue(const std::string& t) { return doubleValue(std::string_view(t)); }
inline double doubleValue(const char* t) { return doubleValue(std::string_view(t)); }
inline float floatValue(const std::string& t) { return floatValue(std::string_view(t)); }
inline float floatValue(const char* t) { return floatValue(std::string_view(t)); }

// The same rules applied to a value: numbers and booleans directly, texts as above, anything
// else (null, arrays, dictionaries, missing) answers false / 0.
bool boolValue(const Json& value);
int intValue(const Json& value);
long long integerValue(const Json& value);
double doubleValue(const Json& value);
float floatValue(const Json& value);

// ---- dictionary access -------------------------------------------------------------------------
// nullptr when `dict` is not a dictionary or has no such key; a JSON null is returned as such.
const Json* objectForKey(const Json& dict, std::string_view key);
Json* objectForKey(Json& dict, std::string_view key);
bool hasKey(const Json& dict, std::string_view key);
// The value when it is a text; nullopt when missing, null or of another type.
std::optional<std::string> stringForKey(const Json& dict, std::string_view key);
// The value when it is a dictionary / an array; nullptr otherwise.
const Json* dictionaryForKey(const Json& dict, std::string_view key);
const Json* arrayForKey(const Json& dict, std::string_view key);
// "%@" of the value under key, "" when missing or null (the usual reading of an optional text).
std::string textForKey(const Json& dict, std::string_view key);

// ---- JSON text -------------------------------------------------------------------------------
// Compact JSON text. Valid UTF-8 is kept as is; invalid bytes in a text become U+FFFD (these never
// throw). Use these, not Json::dump, for any value that may hold text from outside.
std::string toJsonText(const Json& value);
// Pretty JSON text (indent 2), for files people read.
std::string toPrettyJsonText(const Json& value);
// True when the bytes are well-formed UTF-8.
bool isValidUtf8(std::string_view bytes);

// The deepest nesting of arrays and dictionaries parseJson accepts (the top level counts 1). Every
// value from outside goes through parseJson, so code that walks a value recursively (printing,
// copying, filling pages) never meets a deeper tree; values built in code are shallow.
inline constexpr int kMaximumJsonDepth = 256;

// Why a text was not read as a value: it is no JSON, or it is JSON past the limits the reader
// sets itself (nesting deeper than kMaximumJsonDepth, a number out of the double range).
enum class JsonFailure { None, NotJson, PastLimits };

// Parses JSON text as a browser reads it; nullopt on anything that is not a JSON value within the
// limits, with the reason in *error and its class in *failure: malformed text, nesting deeper than
// kMaximumJsonDepth, a number out of the double range (1e400). A text that is not well-formed
// Unicode is no reason to refuse the value: a byte that is no UTF-8 (each longest broken sequence)
// and an escaped surrogate half without its other half ("\ud83d") each read as U+FFFD where they
// stand. Never throws (out of memory aside). A dictionary holding the same key twice keeps the
// key's first place and its last value. Time is linear in the text's length, also for
// dictionaries with many keys.
std::optional<Json> parseJson(std::string_view text, std::string* error = nullptr, JsonFailure* failure = nullptr);
// The JSON text parseJson has read in this process, in bytes: a large answer is parsed once, and
// a test can tell.
unsigned long long jsonTextParsed();

}  // namespace platform
