#pragma once
// Building scripts that native code runs in a page, so that text from outside never becomes
// code: a function name must be a plain JavaScript name and every value goes in as JSON.

#include <optional>
#include <string>
#include <string_view>

#include "platform/Values.h"

namespace platform {

// Letters, digits, "_" and "$", not starting with a digit, optionally joined by single dots
// ("cb", "oTmpl.resetView", "$app._callback"). Nothing else: no brackets, quotes, blanks.
bool isPlainJavaScriptName(std::string_view name);

// The value as a JavaScript literal: its JSON text with "</" written "<\/" (so that it cannot
// close a <script> element) and U+2028 / U+2029 escaped.
std::string javaScriptLiteral(const Json& value);
// The same literal from the value's JSON text as dump() made it (compact, UTF-8 as it is): the
// text a value was stored as needs no second dump to go into a page.
std::string javaScriptLiteralOfDump(std::string dumped);
// The two above appended to `out`, written in place: no text of the value is made apart from
// `out` (a page holding the whole content; room set aside in `out` is used as it is).
void appendJavaScriptLiteral(std::string& out, const Json& value);
void appendJavaScriptLiteralOfDump(std::string& out, const std::string& dumped);

// "name(arg1,arg2,...)" with every argument a literal as above; a non-array `arguments` is one
// argument. nullopt when the name is not a plain JavaScript name.
std::optional<std::string> javaScriptCall(std::string_view functionName, const Json& arguments = Json::array());

}  // namespace platform
