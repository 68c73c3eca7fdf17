/*
 * Rewrites article fields by running each through a chain of text replacements and putting
 * style-dependent font tags in. The deck, body and sidebar formatters share the small steps but
 * run them in their own order, and that order matters. Styles follow one path: a field type
 * becomes a key, the key picks a style for the device, and createFontTagWithInfo turns that style
 * into a tag, filling gaps with defaults. Placeholders for sidebars and callouts are handled by a
 * separate function that the formatters here do not call.
 */
#include "screens/richtext/ZLJsonToHTMLConverter.h"

#include <array>
#include <utility>

#include "core/ZVUtilities.h"
#include "platform/Log.h"
#include "platform/Regex.h"
#include "platform/TextReplace.h"
#include "screens/richtext/ZLRichTextInput.h"

using platform::Json;

namespace {

// Built once, on the first call, and then shared. The pattern takes no attributes, so a p tag with
// a class does not match.
const platform::Regex& paragraphTagExpression() {
    static const platform::Regex expression = zvrichtext::fixedExpression("<p+>", platform::Regex::CaseInsensitive);
    return expression;
}

const platform::Regex& spanTagExpression() {
    static const platform::Regex expression = zvrichtext::fixedExpression("<span[^>]+>", platform::Regex::CaseInsensitive);
    return expression;
}

bool endsWith(const std::string& text, std::string_view end) {
    // The size test comes first because the subtraction would wrap around for a text shorter than
    // the ending.
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The style dictionary itself, or the dictionary its JSON text holds; null when there is none.
Json styleDictionary(const Json& given) {
    // A value that is not text is passed on unchanged.
    if (!given.is_string()) return given;
    const std::string& text = given.get_ref<const std::string&>();
    // Checked before parsing, so the limit also bounds the parser's work.
    if (text.size() > ZLJsonToHTMLConverter::kMaximumStyleTextBytes) {
        ZVLog("[RICH_TEXT] style dictionary of %zu bytes not read", text.size());
        return nullptr;
    }
    std::string error;
    std::optional<Json> parsed = platform::parseJson(text, &error);
    if (!parsed) {
        ZVLog("[RICH_TEXT] style dictionary not read: %s", error.c_str());
        return nullptr;
    }
    return *parsed;
}

// The text of a style value, or `fallback` when the value is missing or null.
std::string styleValue(const std::optional<Json>& style, std::string_view key, std::string_view fallback) {
    const Json* value = style ? platform::objectForKey(*style, key) : nullptr;
    // Empty text counts as a value here, so an empty colour stays empty instead of taking the
    // default.
    return ZLJsonToHTMLConverter::isValidString(value) ? platform::textOf(*value) : std::string(fallback);
}

// The style with `changes` written over it (a missing style is an empty one).
Json styleWith(const std::optional<Json>& style, const Json& changes) {
    // Works on a copy, so the caller's style keeps its own values. Changes win over existing keys:
    // a "font-weight" of "italic" changed to "Bold" comes out as "Bold".
    Json out = style && style->is_object() ? *style : Json::object();
    for (const auto& [key, value] : changes.items()) out[key] = value;
    return out;
}

// Where the tag that starts at `at` ends (the index after its ">"), as the markup reader sees tags:
// "<", one or more characters other than "<" and ">", then ">". npos when no tag starts there.
std::size_t tagEnd(const std::string& text, std::size_t at) {
    if (at >= text.size() || text[at] != '<') return std::string::npos;
    // Stops at either bracket, so a "<" that meets another "<" before any ">" is plain text. For a
    // b tag at index 0 the ">" is at 2 and the result is 3; an empty pair of brackets is refused
    // by the last test.
    const std::size_t close = text.find_first_of("<>", at + 1);
    if (close == std::string::npos || text[close] != '>' || close == at + 1) return std::string::npos;
    return close + 1;
}

}  // namespace

std::optional<std::string> ZLJsonToHTMLConverter::formatDeckString(const std::optional<std::string>& deck,
                                                                   const Json& nativeStyleDict) {
    if (!deck) return std::nullopt;
    std::string text(zvrichtext::boundedText(*deck, kMaximumTextBytes, "deck"));
    // Paragraph tags go first so that the tag left at the front is the one inside the paragraph. A
    // deck that opens with p and then span loses the p here and the span below; otherwise the
    // erase would take the p and leave the span.
    text = platform::replaceAll(text, "<p>", "");
    text = platform::replaceAll(text, "</p>", "\n\n");
    text = platform::replaceAll(text, "</em>", "");
    text = platform::replaceAll(text, "<em>", "");
    text = platform::replaceAll(text, "</span>", "");
    // The opening tag that starts the deck gives way to the sub-title's font tag.
    if (!text.empty() && text.front() == '<') {
        const std::size_t close = text.find('>');
        if (close != std::string::npos) text.erase(0, close + 1);
    }
    // A missing style still gives a tag with the defaults, so an empty deck comes back as a font
    // tag alone.
    return createFontTagWithInfo(createStyleInfoDictForFieldType(kFieldSubTitle, nativeStyleDict)) + text;
}

std::optional<std::string> ZLJsonToHTMLConverter::formatBodyString(const std::optional<std::string>& body,
                                                                   const Json& nativeStyleDict,
                                                                   const std::optional<std::string>& themeColorStr) {
    if (!body || body->empty()) return std::nullopt;
    const std::optional<Json> style = createStyleInfoDictForFieldType(kFieldBody, nativeStyleDict);
    std::string text(zvrichtext::boundedText(*body, kMaximumTextBytes, "body"));
    // Entities are replaced before any font tag is written, so the style values inside those tags
    // do not pass through the replacement.
    text = stringByRemovingHTMLSpecialCharacters(text);
    text = stringByRemovingParagraphTag(text);
    text = processImgTag(text);
    text = stringByRemovingSpanTag(text);
    // Runs before the search for the first letter because a strong tag may open the body. It is a
    // font tag by then, so the loop below can remember it and restore it after the letter.
    text = processStrongTag(text, style);
    // Tested again because a body made of nothing but removed parts, such as a lone "&nbsp;", is
    // empty only now.
    if (text.empty()) return std::nullopt;

    const std::string bodyTag = createFontTagWithInfo(style);
    // Tags in front of the first letter stay in front of it; the last font tag among them holds
    // again once the first letter is written.
    std::size_t first = 0;
    std::string leadingFontTag;
    // Steps over one tag per turn and stops at the first character that does not start a tag,
    // leaving `first` on it.
    for (std::size_t end = tagEnd(text, first); end != std::string::npos; end = tagEnd(text, first)) {
        if (text.compare(first + 1, 4, "font") == 0) leadingFontTag = text.substr(first, end - first);
        first = end;
    }
    if (first == text.size()) return bodyTag + text;

    const std::size_t letterLength = zvrichtext::characterLength(text, first);
    // Overrides three values and keeps the rest, so the letter has the body's font family.
    const Json firstLetterStyle =
        styleWith(style, Json{{"color", themeColorStr.value_or("#000000")}, {"font-weight", "Bold"}, {"font-size", "17px"}});
    // A font tag holds until the next one, so order decides the look. "Once" becomes the letter's
    // tag, "O", the body tag and "nce". If a strong tag led the text, its bold tag follows the
    // body tag and wins for the remaining letters.
    return text.substr(0, first) + createFontTagWithInfo(firstLetterStyle) + text.substr(first, letterLength) + bodyTag +
           leadingFontTag + text.substr(first + letterLength);
}

std::string ZLJsonToHTMLConverter::formatSideBarString(const std::string& sidebar, const Json& nativeStyleDict) {
    std::string text(zvrichtext::boundedText(sidebar, kMaximumTextBytes, "sidebar text"));
    text = stringByRemovingParagraphTag(text);
    text = stringByRemovingSpanTag(text);
    text = stringByRemovingHTMLSpecialCharacters(text);
    // Comes last, so the earlier steps do not touch the font tags it writes.
    return processStrongTag(text, createStyleInfoDictForFieldType(kFieldSidebar, nativeStyleDict));
}

std::string ZLJsonToHTMLConverter::formatSidebarAndCalloutTagsAndAttachToBodyText(const std::string& body,
                                                                                const Json& sidebarAndCalloutDict) {
    std::string text(zvrichtext::boundedText(body, kMaximumTextBytes, "body"));
    // Returns early when neither word occurs, which spares both passes.
    if (!doesContainsSubString("Sidebar", text) && !doesContainsSubString("Callout", text)) return text;
    // The second pass works on the result of the first, so the text is rebuilt once for each kind.
    for (std::string_view opening : {"{Sidebar", "{Callout"}) {
        std::string out;
        std::size_t from = 0;
        // `from` marks the end of what has been handled. In "a{Sidebar1}b" the placeholder runs
        // from 1 to 10, so "a" is copied, the tag added and `from` set to 11. The search goes on
        // in the old text, so a new tag is not scanned in the same pass.
        for (std::size_t at = text.find(opening); at != std::string::npos; at = text.find(opening, from)) {
            const std::size_t close = text.find('}', at);
            // The unclosed remainder is still copied by the append after the loop.
            if (close == std::string::npos) break;
            out.append(text, from, at - from);
            // A placeholder of an unknown kind, such as "{Sidebar3}", yields empty text and so
            // disappears from the body.
            out += createSidebarTag(text.substr(at, close + 1 - at), sidebarAndCalloutDict);
            from = close + 1;
        }
        out.append(text, from, std::string::npos);
        text = std::move(out);
    }
    return text;
}

std::optional<Json> ZLJsonToHTMLConverter::createStyleInfoDictForFieldType(int fieldType, const Json& nativeStyleDict) {
    const std::optional<std::string> key = keyForField(fieldType);
    if (!key) return std::nullopt;
    const Json dictionary = styleDictionary(nativeStyleDict);
    const char* device = ZVUtilities::getDeviceType() == "iPad" ? "tablet" : "smartphone";
    const Json* styles = platform::dictionaryForKey(dictionary, device);
    const Json* style = styles ? platform::dictionaryForKey(*styles, *key) : nullptr;
    if (!style) return std::nullopt;
    // Returns a copy because the pointer leads into `dictionary`, which ends with this call.
    return *style;
}

std::string ZLJsonToHTMLConverter::createFontTagWithInfo(const std::optional<Json>& styleInfo) {
    const std::string color = styleValue(styleInfo, "color", "#000000");
    const std::string family = styleValue(styleInfo, "font-family", "Verdana");
    // Takes the unit off before reading the number: "17px" becomes 17.
    long long size = platform::intValue(platform::replaceAll(styleValue(styleInfo, "font-size", "17px"), "px", ""));
    std::string weight = styleValue(styleInfo, "font-weight", "");
    // Capitalises the weight to suit face names, so "bold" with the family "Georgia" gives
    // "Georgia-Bold".
    weight = platform::replaceAll(platform::replaceAll(weight, "bold", "Bold"), "italic", "Italic");

    std::string face = family;
    if (!weight.empty()) {
        // A family that names its bold face already keeps it; the weight shows as a larger size.
        if (endsWith(family, "Bold") || endsWith(family, "bold")) {
            // Reached for a weight of any kind: "Georgia-Bold" at 17px with weight "italic" keeps
            // its face and gets size 19.
            size += 2;
        } else {
            face = family + "-" + weight;
        }
    }
    // Colour and family come from the style and lose characters that could end the attribute; the
    // size is already a number.
    return "<font color=\"" + zvrichtext::attributeText(color) + "\" size=\"" + std::to_string(size) + "\" face=\"" +
           zvrichtext::attributeText(face) + "\">";
}

std::string ZLJsonToHTMLConverter::createSidebarTag(const std::string& placeholder, const Json& sideBarDict) {
    for (const char* kind : {"Sidebar1", "Sidebar2", "Callout1", "Callout2"}) {
        // Tests for containment, not equality, so "{Sidebar10}" counts as "Sidebar1". The key
        // written to the tag comes from the list, not from the placeholder's own text.
        if (!doesContainsSubString(kind, placeholder)) continue;
        return std::string("<sidebar dictKey=\"") + kind + "\" width=\"300\" height=\"300\" strokeColor=\"" +
               zvrichtext::attributeText(platform::textForKey(sideBarDict, "ColorTheme")) + "\">";
    }
    return "";
}

std::string ZLJsonToHTMLConverter::processStrongTag(const std::string& text, const std::optional<Json>& defaultStyleInfoDict) {
    // Without a style this gives black "Verdana-Bold" at size 17.
    const std::string boldTag = createFontTagWithInfo(styleWith(defaultStyleInfoDict, Json{{"font-weight", "Bold"}}));
    const std::string plainTag = createFontTagWithInfo(defaultStyleInfoDict);
    // Font tags are not closed, so the end of a strong passage is written as a new opening tag in
    // the plain style.
    return platform::replaceAll(platform::replaceAll(text, "<strong>", boldTag), "</strong>", plainTag);
}

std::string ZLJsonToHTMLConverter::processImgTag(const std::string& text) {
    static constexpr std::string_view kSize = "width=\"300\" height=\"200\"";
    std::string out;
    std::size_t from = 0;
    for (std::size_t at = text.find("<img"); at != std::string::npos; at = text.find("<img", from)) {
        // Copies the text up to the tag's end, adds the size there and goes on from that point, so
        // the closing characters are copied with the next stretch.
        std::size_t end = text.find('>', at);
        if (end == std::string::npos) {
            end = text.size();
        } else if (text[end - 1] == '/') {
            // Steps back over the slash so that the size lands before "/>". The index stays valid
            // because "<img" comes before it.
            --end;
        }
        out.append(text, from, end - from);
        out += kSize;
        from = end;
        if (end == text.size()) break;
    }
    out.append(text, from, std::string::npos);
    return out;
}

std::string ZLJsonToHTMLConverter::stringByRemovingParagraphTag(const std::string& text) {
    // The line feeds keep paragraphs apart once their tags are gone.
    return platform::replaceAll(zvrichtext::replaceTags(paragraphTagExpression(), text, ""), "</p>", "\n");
}

std::string ZLJsonToHTMLConverter::stringByRemovingSpanTag(const std::string& text) {
    return zvrichtext::replaceTags(spanTagExpression(), text, "");
}

std::string ZLJsonToHTMLConverter::stringByRemovingHTMLSpecialCharacters(const std::string& text) {
    // "&amp;" must stay last. "&amp;quot;" then ends as the text "&quot;"; replaced first, it
    // would be decoded twice and end as a quotation mark.
    static const std::array<std::pair<std::string_view, std::string_view>, 9> kEntities{{
        {"&nbsp;", ""},
        {"&quot;", "\""},
        {"&rdquo;", "\u201D"},
        {"&ldquo;", "\u201C"},
        {"&mdash;", "\u2014"},
        {"&lsquo;", "\u2018"},
        {"&rsquo;", "\u2019"},
        {"&auml;", "\u00E4"},
        {"&amp;", "&"},
    }};
    std::string out = text;
    for (const auto& [entity, character] : kEntities) out = platform::replaceAll(out, entity, character);
    return out;
}

bool ZLJsonToHTMLConverter::doesContainsSubString(const std::string& subString, const std::string& string) {
    // The first test is needed because find reports a match at 0 for an empty search text.
    return !subString.empty() && string.find(subString) != std::string::npos;
}

std::optional<std::string> ZLJsonToHTMLConverter::keyForField(int fieldType) {
    switch (fieldType) {
        case kFieldBody: return "body";
        case kFieldTitle: return "title";
        case kFieldSubTitle: return "sub-title";
        case kFieldCallout: return "callout";
        case kFieldSidebar: return "sidebar";
        // Without a key the style lookup finds nothing, and the font tag falls back to its
        // defaults.
        default: return std::nullopt;
    }
}

bool ZLJsonToHTMLConverter::isValidString(const Json* value) { return value != nullptr && !value->is_null(); }
