#include "platform/ui/JavaScript.h"

#include "platform/TextReplace.h"

namespace platform {

namespace {

bool isNameStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '$'; }
bool isNamePart(char c) { return isNameStart(c) || (c >= '0' && c <= '9'); }

}  // namespace

bool isPlainJavaScriptName(std::string_view name) {
    bool atStart = true;
    for (char c : name) {
        if (atStart) {
            if (!isNameStart(c)) return false;
            atStart = false;
        } else if (c == '.') {
            atStart = true;
        } else if (!isNamePart(c)) {
            return false;
        }
    }
    return !atStart;  // not empty, no trailing dot
}

std::string javaScriptLiteral(const Json& value) {
    // Invalid UTF-8 is replaced rather than thrown on: the page gets U+FFFD.
    std::string text = value.dump(-1, ' ', false, Json::error_handler_t::replace);
    text = replaceAll(text, "</", "<\\/");
    text = replaceAll(text, "\xE2\x80\xA8", "\\u2028");
    text = replaceAll(text, "\xE2\x80\xA9", "\\u2029");
    return text;
}

std::optional<std::string> javaScriptCall(std::string_view functionName, const Json& arguments) {
    if (!isPlainJavaScriptName(functionName)) return std::nullopt;
    std::string script(functionName);
    script += '(';
    if (arguments.is_array()) {
        bool first = true;
        for (const Json& a : arguments) {
            if (!first) script += ',';
            first = false;
            script += javaScriptLiteral(a);
        }
    } else {
        script += javaScriptLiteral(arguments);
    }
    script += ')';
    return script;
}

}  // namespace platform
