#pragma once
// Turns the text fields of a natively shown article (deck, body, sidebar texts, and the sidebar
// and callout placeholders of the body) into the tag markup that ZLMarkupParser reads: `font` tags
// that carry colour, size and face (never closed: one holds until the next), `img` tags given a
// fixed size, and `sidebar` tags.
//
// Styles come from a native style dictionary: {"tablet": {<field key>: style, …}, "smartphone":
// {…}}, one style per field and device kind; a style reads "color" ("#000000"), "font-family",
// "font-size" ("17px") and "font-weight" ("bold", "italic"). The dictionary may also be given as
// its JSON text, which is parsed first; text that does not parse gives no styles, so the defaults
// apply.
//
// Article texts are cut to kMaximumTextBytes before any work (with a log line). Values put inside
// a tag's attributes lose any '"', '<' and '>', so a style or a theme colour cannot add tags.
//
// Class functions only, no state; safe from any thread.

#include <cstddef>
#include <optional>
#include <string>

#include "platform/Values.h"

class ZLJsonToHTMLConverter {
public:
    ZLJsonToHTMLConverter() = delete;

    // The field types of an article's texts and their keys in the style dictionary.
    static constexpr int kFieldBody = 1;      // "body"
    static constexpr int kFieldTitle = 2;     // "title"
    static constexpr int kFieldSubTitle = 3;  // "sub-title"
    static constexpr int kFieldCallout = 4;   // "callout"
    static constexpr int kFieldSidebar = 5;   // "sidebar"

    // Article texts longer than this are cut to it.
    static constexpr std::size_t kMaximumTextBytes = 4u << 20;
    // A style dictionary given as JSON text longer than this is not read (the defaults apply).
    static constexpr std::size_t kMaximumStyleTextBytes = 1u << 20;

    // The deck in the "sub-title" style: paragraph, emphasis and closing span tags taken out, the
    // opening tag that starts the deck replaced by the style's font tag. A deck that does not start
    // with a tag is kept whole behind the font tag. Nothing when the deck is missing.
    static std::optional<std::string> formatDeckString(const std::optional<std::string>& deck,
                                                       const platform::Json& nativeStyleDict);
    // The body in the "body" style, its first letter bold, 17 points and in the theme colour
    // ("#000000" when none is given). Entities replaced, paragraph and opening span tags taken
    // out, image tags sized and strong tags turned into font tags first. The first letter is the
    // first character outside the tags that lead the text; those tags stay in front of it and the
    // last font tag among them holds again after it (a body of tags only has no first letter).
    // Nothing when the body is missing, or empty once its tags are taken out.
    static std::optional<std::string> formatBodyString(const std::optional<std::string>& body,
                                                       const platform::Json& nativeStyleDict,
                                                       const std::optional<std::string>& themeColorStr);
    // A sidebar's text: paragraph and opening span tags taken out, entities replaced, strong tags
    // turned into font tags of the "sidebar" style. No font tag in front.
    static std::string formatSideBarString(const std::string& sidebar, const platform::Json& nativeStyleDict);
    // The body with each placeholder "{Sidebar…}" and then each "{Callout…}" replaced by its
    // `sidebar` tag (createSidebarTag; the dictionary gives "ColorTheme"). A "{Sidebar" or
    // "{Callout" with no "}" after it is not a placeholder and stays text.
    static std::string formatSidebarAndCalloutTagsAndAttachToBodyText(const std::string& body,
                                                                     const platform::Json& sidebarAndCalloutDict);

    // The style of a field type for this device kind ("tablet" on tablets, else "smartphone");
    // nothing for a type without a key or a dictionary without that style.
    static std::optional<platform::Json> createStyleInfoDictForFieldType(int fieldType,
                                                                         const platform::Json& nativeStyleDict);
    // One opening font tag, <font color="…" size="…" face="…">, for a style (a missing style or
    // value takes the default: "#000000", "17px", "Verdana", no weight). A weight names the face
    // family-Weight ("Georgia-Bold"); a family already ending in "Bold" or "bold" stays the face
    // and the size grows by 2.
    static std::string createFontTagWithInfo(const std::optional<platform::Json>& styleInfo);
    // The sidebar tag of a placeholder: its kind is the first of "Sidebar1", "Sidebar2",
    // "Callout1", "Callout2" it contains, 300 by 300, stroked in the dictionary's "ColorTheme".
    // Empty text for a placeholder of no such kind.
    static std::string createSidebarTag(const std::string& placeholder, const platform::Json& sideBarDict);
    // "<strong>" → the style's font tag with weight "Bold"; "</strong>" → the style's font tag.
    static std::string processStrongTag(const std::string& text, const std::optional<platform::Json>& defaultStyleInfoDict);
    // Each image tag gets width="300" height="200" written right before its end ("/>", or ">"
    // for a tag that does not close itself; the text's end when the tag never ends).
    static std::string processImgTag(const std::string& text);
    // Opening paragraph tags ("<p>", "<pp>", any case) taken out, each "</p>" turned into a line feed.
    static std::string stringByRemovingParagraphTag(const std::string& text);
    // Opening span tags with attributes taken out; closing ones stay.
    static std::string stringByRemovingSpanTag(const std::string& text);
    // "&nbsp;" taken out; "&quot;", "&rdquo;", "&ldquo;", "&mdash;", "&lsquo;", "&rsquo;", "&auml;"
    // and "&amp;" replaced by their characters, in that order.
    static std::string stringByRemovingHTMLSpecialCharacters(const std::string& text);
    // True when `string` contains `subString` (never for an empty `subString`).
    static bool doesContainsSubString(const std::string& subString, const std::string& string);
    // The style key of a field type; nothing for an unknown type.
    static std::optional<std::string> keyForField(int fieldType);
    // True for a value that is there and not null (empty text counts).
    static bool isValidString(const platform::Json* value);
};
