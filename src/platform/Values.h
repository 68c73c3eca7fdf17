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
// Compact JSON text, UTF-8 kept as is.
std::string toJsonText(const Json& value);
// Pretty JSON text (indent 2), for files people read.
std::string toPrettyJsonText(const Json& value);
// Parses JSON text; nullopt on malformed input, with the parser's message in *error.
std::optional<Json> parseJson(std::string_view text, std::string* error = nullptr);

}  // namespace platform
