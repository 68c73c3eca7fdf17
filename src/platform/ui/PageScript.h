#pragma once
// Script text that may go into a page: run in it (WebView::evaluateJavaScript) or written into
// one of its script elements (the template fills). Only two things make one: code written in the
// program itself (a string literal) and values put in through the escaping below. Text from
// anywhere else (the server, a page, the user, a file) has no way in but as a value, so it can
// neither become code nor end the script element it stands in: raw text does not compile.
//
// What the escaping writes, for every form a value takes:
//   "</"          "<\/"       (would end the script element)
//   "<!--", "<script" (any case)  "\u003C!--", "\u003Cscript" (between them the HTML parser no
//                                 longer takes "</script>" as the element's end)
//   U+2028, U+2029  "\u2028", "\u2029" (line ends in older script engines)
//   NUL           "\u0000"
// and inside quotes the quote itself, the backslash and line ends. Backticks and "]]>" are plain
// characters inside a JSON string or a quoted text.

#include "platform/Values.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

class PageScriptWriter;

class PageScript {
public:
    // Code written in the program: a string literal (an array of constant characters) only.
    template <std::size_t N>
    PageScript(const char (&code)[N]) : text_(code, N - 1) {}  // NOLINT: literals are scripts

    // The value as a literal: its JSON text, escaped as above.
    static PageScript literal(const Json& value);
    // The value's JSON text as dump() made it, escaped as above (text stored as JSON).
    static PageScript literalOfDump(std::string dumped);
    // `text` between single quotes: '…', the page reads exactly `text`.
    static PageScript quoted(std::string_view text);
    // `text` between double quotes: the same for a place the code quotes with ".
    static PageScript doubleQuoted(std::string_view text);
    // A name the page defines ("oTmpl.keptProgress"): letters, digits, "_" and "$" joined by
    // single dots; nullopt for anything else.
    static std::optional<PageScript> name(std::string_view name);
    // Code the publisher's settings carry for a page (the sign-in page's script, a site's
    // "pageJavascript"): its code by design, run as it is. Nothing a page or a user sends comes
    // this way.
    static PageScript publisherCode(std::string code) { return PageScript(Made{}, std::move(code)); }
    // A number as the script writes it; fixedPoint writes it as "%f" does.
    static PageScript number(long long value);
    static PageScript fixedPoint(double value);

    // The same script with every apostrophe written "\'". Only for a script whose apostrophes
    // all stand inside double-quoted strings (JSON literals), where "\'" reads as "'".
    PageScript withApostrophesEscaped() const;

    PageScript& operator+=(const PageScript& more) {
        text_ += more.text_;
        return *this;
    }
    friend PageScript operator+(PageScript first, const PageScript& second) { return first += second; }
    template <std::size_t N>
    friend PageScript operator+(PageScript first, const char (&code)[N]) {
        return first += PageScript(code);
    }
    template <std::size_t N>
    friend PageScript operator+(const char (&code)[N], const PageScript& second) {
        return PageScript(code) += second;
    }
    bool operator==(const PageScript&) const = default;

    const std::string& text() const { return text_; }
    bool empty() const { return text_.empty(); }

private:
    friend class PageScriptWriter;
    friend struct PageScriptTestAccess;  // tests run scripts of their own (tests/support)
    struct Made {};
    PageScript(Made, std::string text) : text_(std::move(text)) {}

    std::string text_;
};

// Writes a page script in place at the end of a text (a page being built, megabytes long): the
// same escaping, with no copy of the value made apart from the page.
class PageScriptWriter {
public:
    explicit PageScriptWriter(std::string& out) : out_(out) {}
    void literal(const Json& value);
    void literalOfDump(const std::string& dumped);
    void script(const PageScript& script) { out_ += script.text_; }
    // The text written so far (the page being built).
    const std::string& written() const { return out_; }

private:
    std::string& out_;
};

}  // namespace platform
