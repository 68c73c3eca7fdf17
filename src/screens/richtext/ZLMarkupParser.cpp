#include "screens/richtext/ZLMarkupParser.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <optional>

#include "core/UIColor+Additions.h"
#include "platform/Regex.h"
#include "platform/Values.h"
#include "screens/richtext/ZLNamedColors.h"
#include "screens/richtext/ZLRichTextInput.h"

namespace {

using platform::Regex;

// The expressions the markup is read with, compiled once.
struct Expressions {
    // Text up to the next tag (or the end) and that tag.
    Regex textAndTag = zvrichtext::fixedExpression("(.*?)(<[^>]+>|\\Z)", Regex::CaseInsensitive | Regex::DotMatchesLineSeparators);
    Regex strokeColor = zvrichtext::fixedExpression("(?<=strokeColor=\")\\w+");
    Regex face = zvrichtext::fixedExpression("(?<=face=\")[^\"]+");
    Regex size = zvrichtext::fixedExpression("(?<=size=\")[^\"]+");
    Regex width = zvrichtext::fixedExpression("(?<=width=\")[^\"]+");
    Regex height = zvrichtext::fixedExpression("(?<=height=\")[^\"]+");
    Regex source = zvrichtext::fixedExpression("(?<=src=\")[^\"]+");
    Regex sidebarKey = zvrichtext::fixedExpression("(?<=dictKey=\")[^\"]+");
};

const Expressions& expressions() {
    static const Expressions compiled;
    return compiled;
}

bool startsWith(const std::string& text, std::string_view start) { return text.compare(0, start.size(), start) == 0; }

// The first match of an expression in a tag, if any.
std::optional<std::string> firstValue(const Regex& e, const std::string& tag) {
    std::optional<platform::RegexMatch> match = e.firstMatch(tag);
    if (!match) return std::nullopt;
    return match->text();
}

// A width or height attribute: its whole number, kept within [0, kMaximumBoxSide]; 0 without one.
long boxSide(const Regex& e, const std::string& tag) {
    const std::optional<std::string> value = firstValue(e, tag);
    if (!value) return 0;
    return std::clamp<long>(platform::intValue(*value), 0, ZLMarkupParser::kMaximumBoxSide);
}

// The colour a tag gives: from its first "color" (any case) on to the next "#", then up to the next
// double quote. Nothing unless that is "#" and three or six hexadecimal digits.
std::optional<platform::Color> tagColor(const std::string& tag) {
    std::string lower = tag;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const std::size_t word = lower.find("color");
    if (word == std::string::npos) return std::nullopt;
    const std::size_t hash = tag.find('#', word);
    if (hash == std::string::npos) return std::nullopt;
    const std::size_t quote = tag.find('"', hash);
    const std::string hex = tag.substr(hash, quote == std::string::npos ? std::string::npos : quote - hash);
    if (hex.size() != 4 && hex.size() != 7) return std::nullopt;
    if (!std::all_of(hex.begin() + 1, hex.end(), [](unsigned char c) { return std::isxdigit(c) != 0; })) return std::nullopt;
    return colorWithHexString(hex);
}

// The placeholder box of a picture or a sidebar: what the run delegate's callbacks answer for it.
ZLRunDelegate placeholderBox(long width, long height) {
    ZLRunDelegateReference ref{static_cast<double>(width), static_cast<double>(height)};
    ZLRunDelegate box{widthCallback(&ref), ascentCallback(&ref), descentCallback(&ref)};
    deallocCallback(&ref);
    return box;
}

}  // namespace

double ascentCallback(const ZLRunDelegateReference* ref) { return ref ? ref->height : 0; }

double descentCallback(const ZLRunDelegateReference*) { return 0; }

double widthCallback(const ZLRunDelegateReference* ref) { return ref ? ref->width : 0; }

void deallocCallback(ZLRunDelegateReference*) {}

ZLTextStyle ZLMarkupParser::currentStyle() const { return ZLTextStyle{font, fontSize, fontColor, strokeColor, strokeWidth}; }

ZLAttributedString ZLMarkupParser::attrStringFromMarkup(const std::string& markup) {
    ZLAttributedString out;
    const std::string_view text = zvrichtext::boundedText(markup, kMaximumMarkupBytes, "markup");
    // No tag can start after the last ">": that part is text, and the expression never has to try
    // every "<" in it against the rest of the markup.
    const std::size_t lastClose = text.rfind('>');
    const std::string_view head = lastClose == std::string_view::npos ? std::string_view() : text.substr(0, lastClose + 1);
    const std::string_view tail = text.substr(head.size());

    // The head is read in pieces that end right after a ">": no tag crosses such a cut, so the
    // pieces give what the whole would, and the matches held at once stay few.
    for (std::size_t from = 0; from < head.size();) {
        const std::size_t close = head.find('>', std::min(head.size() - 1, from + kPieceBytes));
        const std::size_t end = close == std::string_view::npos ? head.size() : close + 1;
        appendMarkupPiece(head.substr(from, end - from), out);
        from = end;
    }
    out.append(std::string(tail), currentStyle());
    return out;
}

void ZLMarkupParser::appendMarkupPiece(std::string_view piece, ZLAttributedString& out) {
    std::size_t covered = 0;
    for (const platform::RegexMatch& match : expressions().textAndTag.matches(piece)) {
        // Matches follow one another; should one ever skip text, the text is kept all the same.
        if (match.range().location > covered) {
            out.append(std::string(piece.substr(covered, match.range().location - covered)), currentStyle());
        }
        covered = match.range().location + match.range().length;

        // The tag is what follows the match's last "<"; a "<" before it (one that starts no tag)
        // belongs to the text.
        const std::string& tagPart = match.text(2);
        const std::size_t open = tagPart.rfind('<');
        if (open == std::string::npos) {
            out.append(match.text(1), currentStyle());
            continue;
        }
        out.append(match.text(1) + tagPart.substr(0, open), currentStyle());
        const std::string tag = tagPart.substr(open + 1);
        if (startsWith(tag, "font")) {
            readFontTag(tag);
        } else if (startsWith(tag, "img")) {
            appendImage(tag, out);
        } else if (startsWith(tag, "sidebar")) {
            appendSidebar(tag, out);
        }
    }
    if (covered < piece.size()) out.append(std::string(piece.substr(covered)), currentStyle());
}

void ZLMarkupParser::readFontTag(const std::string& tag) {
    for (const platform::RegexMatch& match : expressions().strokeColor.matches(tag)) {
        const std::string& word = match.text();
        const std::optional<platform::Color> color = word == "none" ? std::nullopt : namedColor(word);
        if (color) {
            strokeWidth = -3.0;
            strokeColor = *color;
        } else {
            strokeWidth = 0.0;
        }
    }
    if (std::optional<platform::Color> color = tagColor(tag)) fontColor = *color;
    for (const platform::RegexMatch& match : expressions().face.matches(tag)) font = match.text();
    for (const platform::RegexMatch& match : expressions().size.matches(tag)) {
        const double size = platform::doubleValue(match.text());
        if (std::isfinite(size) && size > 0 && size <= kMaximumFontSize) fontSize = size;
    }
}

void ZLMarkupParser::appendImage(const std::string& tag, ZLAttributedString& out) {
    ZLImageRecord record;
    record.width = boxSide(expressions().width, tag);
    record.height = boxSide(expressions().height, tag);
    record.fileName = firstValue(expressions().source, tag).value_or("");
    record.location = out.length();
    images.push_back(record);
    out.appendPlaceholder(placeholderBox(record.width, record.height), ZLTextStyle{});
}

void ZLMarkupParser::appendSidebar(const std::string& tag, ZLAttributedString& out) {
    ZLSidebarRecord record;
    record.width = boxSide(expressions().width, tag);
    record.height = boxSide(expressions().height, tag);
    record.text = firstValue(expressions().sidebarKey, tag).value_or("");
    if (std::optional<platform::Color> color = tagColor(tag)) record.strokeColor = *color;
    record.location = out.length();
    sidebars.push_back(record);
    out.appendPlaceholder(placeholderBox(record.width, record.height), ZLTextStyle{});
}
