// Page scripts: every form a value takes in a script (a JSON literal, a quoted text) reads back as
// exactly the value, and none of them can end the script element it is written into or start the
// parser's escaped state, whatever the value holds.

#include <gtest/gtest.h>

#include <cctype>
#include <optional>
#include <string_view>
#include <type_traits>
#include <string>
#include <vector>

#include "platform/ui/PageScript.h"
#include "platform/ui/WebView.h"

using platform::Json;
using platform::PageScript;

namespace {

// Raw text is no script: a web view runs only what the escaping or the program's own literals made.
template <class Script>
concept RunsInAPage = requires(platform::WebView& web, const Script& script) {
    web.stringByEvaluatingJavaScript(script);
    web.evaluateJavaScript(script, nullptr);
};
static_assert(RunsInAPage<PageScript>);
static_assert(RunsInAPage<char[10]>, "the program's own literals are scripts");
static_assert(!RunsInAPage<std::string>);
static_assert(!RunsInAPage<const char*>);
static_assert(!RunsInAPage<std::string_view>);
static_assert(!std::is_constructible_v<PageScript, std::string>);

// Values a server, a page or a user may send that break a script or its element.
const std::vector<std::string>& hostileValues() {
    static const std::vector<std::string> values = {
        "Cul<!--<script>ture", "town<!--<script>", "</script><script>alert(1)</script>", "<SCRIPT>x</ScRiPt>",
        "]]>", "a\u2028b\u2029c", std::string("n\0ul", 4), "it's", "\"quoted\"", "`${back}`",
        "back\\slash\\", "line\nbreak\rreturn", "<!-- -->", "</", "<", "plain",
    };
    return values;
}

std::string lowered(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// What would end the element or keep it open when the script text stands in a script element.
void expectSafeInAScriptElement(const std::string& script, const std::string& value) {
    const std::string text = lowered(script);
    EXPECT_EQ(text.find("</"), std::string::npos) << value << " → " << script;
    EXPECT_EQ(text.find("<!--"), std::string::npos) << value << " → " << script;
    EXPECT_EQ(text.find("<script"), std::string::npos) << value << " → " << script;
    EXPECT_EQ(text.find("\u2028"), std::string::npos) << value;
    EXPECT_EQ(text.find("\u2029"), std::string::npos) << value;
    EXPECT_EQ(text.find('\0'), std::string::npos) << value;
    EXPECT_EQ(text.find('\n'), std::string::npos) << value;
}

// The text a script's single-quoted string literal stands for (the escapes the quoting writes
// and the one-character escapes of the language); nullopt when it is no single string literal.
std::optional<std::string> readQuoted(const std::string& literal) {
    if (literal.size() < 2 || literal.front() != '\'' || literal.back() != '\'') return std::nullopt;
    std::string out;
    for (size_t i = 1; i + 1 < literal.size(); ++i) {
        const char c = literal[i];
        if (c == '\'' || c == '\n' || c == '\r') return std::nullopt;  // the string would end here
        if (c != '\\') {
            out += c;
            continue;
        }
        if (++i + 1 >= literal.size()) return std::nullopt;
        const char e = literal[i];
        if (e == 'n') out += '\n';
        else if (e == 'r') out += '\r';
        else if (e == 'u') {
            if (i + 4 >= literal.size()) return std::nullopt;
            const unsigned code = std::stoul(literal.substr(i + 1, 4), nullptr, 16);
            i += 4;
            if (code < 0x80) out += static_cast<char>(code);
            else if (code < 0x800) out += static_cast<char>(0xC0 | (code >> 6)), out += static_cast<char>(0x80 | (code & 0x3F));
            else {
                out += static_cast<char>(0xE0 | (code >> 12));
                out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
                out += static_cast<char>(0x80 | (code & 0x3F));
            }
        } else {
            out += e;  // \\ \' \/ and any other character stand for themselves
        }
    }
    return out;
}

TEST(PageScriptTest, TableTestEveryFormOfAHostileValueReadsBackAsTheValueAndKeepsItsElement) {
    for (const std::string& value : hostileValues()) {
        SCOPED_TRACE(::testing::PrintToString(value));
        const Json json = Json::object({{"title", value}, {"list", Json::array({value})}});

        const PageScript literal = PageScript::literal(json);
        expectSafeInAScriptElement(literal.text(), value);
        EXPECT_EQ(platform::parseJson(literal.text()), json) << literal.text();

        const PageScript ofDump = PageScript::literalOfDump(json.dump());
        expectSafeInAScriptElement(ofDump.text(), value);
        EXPECT_EQ(platform::parseJson(ofDump.text()), json) << ofDump.text();

        const PageScript quoted = PageScript::quoted(value);
        expectSafeInAScriptElement(quoted.text(), value);
        EXPECT_EQ(readQuoted(quoted.text()), value) << quoted.text();

        const PageScript doubleQuoted = PageScript::doubleQuoted(value);
        expectSafeInAScriptElement(doubleQuoted.text(), value);
        EXPECT_EQ(platform::parseJson(doubleQuoted.text()), Json(value)) << doubleQuoted.text();
    }
}

TEST(PageScriptTest, ANameIsTakenOnlyWhenItIsAPlainNameAndCodeJoinsValuesAsWritten) {
    struct Case {
        std::string name;
        bool taken;
    };
    const Case cases[] = {
        {"keptProgress", true}, {"oTmpl.renderList", true}, {"$app._cb", true}, {"", false},
        {"a.", false},          {"alert(1);x", false},      {"x']('y", false},   {"1st", false},
        {"a b", false},         {"cb</script>", false},
    };
    for (const Case& c : cases) EXPECT_EQ(PageScript::name(c.name).has_value(), c.taken) << c.name;

    const PageScript script = "oTmpl." + *PageScript::name("show") + "(" + PageScript::literal(Json("</script>")) + ")";
    EXPECT_EQ(script.text(), "oTmpl.show(\"<\\/script>\")");
    EXPECT_EQ(PageScript::fixedPoint(12.5).text(), "12.500000");
    EXPECT_EQ((PageScript("f(") + PageScript::literal(Json("it's")) + ")").withApostrophesEscaped().text(), "f(\"it\\'s\")");
}

}  // namespace
