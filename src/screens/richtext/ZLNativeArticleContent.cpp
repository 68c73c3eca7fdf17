/*
 * Turns an article's JSON and its template's native settings into the values that
 * ZLNativeArticleView::draw hands to its text view. Settings are read first, with unusable numbers
 * replaced by defaults, then the theme colour is settled, because the body and its box tags are
 * formatted with it. Title, body and boxes each pass through their own ZLMarkupParser, so no font
 * tag in one changes the style of another. Box contents come last, since the parsed body tells
 * which article fields they are.
 */
#include "screens/richtext/ZLNativeArticleContent.h"

#include "screens/ZVTemplatePageFormat.h"

#include <algorithm>

#include "core/UIColor+Additions.h"
#include "screens/richtext/ZLJsonToHTMLConverter.h"
#include "screens/richtext/ZLMarkupParser.h"

namespace {

using platform::Json;
namespace keys = zlnativearticle;

std::string text(const Json& object, const char* key) { return platform::stringForKey(object, key).value_or(""); }

// A setting given as a number or as text; nothing when it is neither.
std::optional<double> numberSetting(const Json& settings, const char* key) {
    const Json* value = platform::objectForKey(settings, key);
    if (value && value->is_number()) return value->get<double>();
    if (value && value->is_string()) return platform::doubleValue(value->get<std::string>());
    return std::nullopt;
}

// The cast drops the fraction before the range check, so 3.9 gives 3. A count outside the range is
// replaced by the fallback, not clamped: 5 in portrait gives 2, not 4.
long columns(const Json& settings, const char* key, long fallback) {
    const long count = long(numberSetting(settings, key).value_or(double(fallback)));
    return count >= 1 && count <= keys::kMostColumns ? count : fallback;
}

// Out-of-range values become 0 rather than the nearest limit, so 450 gives 0, and a NaN fails both
// comparisons and gives 0 as well. The sum of both insets is not checked here;
// ZLNativeArticleView::draw compares it with the page height.
double inset(const Json& settings, const char* key) {
    const double points = numberSetting(settings, key).value_or(0);
    return points >= 0 && points <= keys::kLargestInset ? points : 0;
}

// A box's styled text: its HTML through the converter's sidebar rules and the markup reader.
ZLAttributedString boxText(const Json& article, const std::string& key, const Json& style) {
    const std::string html = text(article, key.c_str());
    if (html.empty()) return {};
    ZLMarkupParser parser;
    const auto styleInfo = ZLJsonToHTMLConverter::createStyleInfoDictForFieldType(ZLJsonToHTMLConverter::kFieldSidebar, style);
    // The font tag must come first: the parser applies a style only to the text after it.
    return parser.attrStringFromMarkup(ZLJsonToHTMLConverter::createFontTagWithInfo(styleInfo) +
                                       ZLJsonToHTMLConverter::formatSideBarString(html, style));
}

}  // namespace

ZLNativePageInsets nativePageInsets(const Json& nativeSettings) {
    if (!nativeSettings.is_object()) return {};
    return {inset(nativeSettings, keys::kInsetTop), inset(nativeSettings, keys::kInsetBottom)};
}

ZLNativePageInsets nativePageInsetsOfTemplate(const std::string& templateString) {
    // Kept in a local because native is a pointer obtained from it and is read below.
    const auto settings = zvpage::registerSettings(templateString);
    const Json* native = settings ? platform::dictionaryForKey(*settings, "nativeUI") : nullptr;
    return native ? nativePageInsets(*native) : ZLNativePageInsets{};
}

ZLNativeArticleContent makeNativeArticleContent(const Json& article, const Json& nativeSettings) {
    ZLNativeArticleContent page;
    const Json settings = nativeSettings.is_object() ? nativeSettings : Json::object();
    page.numberOfColumnsInPortrait = columns(settings, keys::kColumnsInPortrait, keys::kDefaultColumnsInPortrait);
    page.numberOfColumnsInLandscape = columns(settings, keys::kColumnsInLandscape, keys::kDefaultColumnsInLandscape);
    const ZLNativePageInsets insets = nativePageInsets(settings);
    page.insetTop = insets.top;
    page.insetBottom = insets.bottom;
    std::string theme = text(settings, keys::kColorTheme);
    // Without an article the page still carries columns, insets and the template's colour, or
    // black if that does not parse.
    if (!article.is_object()) {
        page.themeColor = colorWithHexString(theme).value_or(platform::Color::blackColor());
        return page;
    }
    // The article's colour wins only if it parses; otherwise the template's stays, and the next
    // line falls back to the default if that fails too.
    if (const auto own = platform::stringForKey(article, keys::kColorTheme); own && colorWithHexString(*own)) theme = *own;
    if (!colorWithHexString(theme)) theme = keys::kDefaultColorTheme;
    // Dereferenced unchecked, so kDefaultColorTheme must remain a string that colorWithHexString
    // accepts.
    page.themeColor = *colorWithHexString(theme);
    const Json* styleValue = platform::objectForKey(settings, keys::kNativeStyle);
    const Json style = styleValue ? *styleValue : Json::object();

    page.categoryTitle = text(article, keys::kCategoryTitle);
    page.authorName = text(article, keys::kAuthor);
    page.publicationDateString = text(article, keys::kDate);
    page.featuredImageUrl = text(article, keys::kFeaturedImage);
    page.photoViewerUrl = text(article, keys::kPhotoViewer);
    {
        ZLMarkupParser parser;
        const auto styleInfo = ZLJsonToHTMLConverter::createStyleInfoDictForFieldType(ZLJsonToHTMLConverter::kFieldTitle, style);
        const std::string title = ZLJsonToHTMLConverter::stringByRemovingHTMLSpecialCharacters(text(article, keys::kTitle));
        // The title is data: any "<" in it stays a character, so it is added as text, not read as markup.
        ZLAttributedString styled;
        // Run only for its side effect: the tag sets the parser's font, size and colour, which are
        // copied below, and the returned text is dropped.
        parser.attrStringFromMarkup(ZLJsonToHTMLConverter::createFontTagWithInfo(styleInfo));
        ZLTextStyle titleStyle;
        titleStyle.font = parser.font;
        titleStyle.fontSize = parser.fontSize;
        titleStyle.foregroundColor = parser.fontColor;
        styled.append(title, titleStyle);
        page.articleTitle = styled;
    }

    // Deck and body read as one markup, so that the boxes' and pictures' places count in one text.
    std::string markup;
    // The two line feeds become part of the text, so they count in the location of every picture
    // and box after them.
    if (const auto deck = ZLJsonToHTMLConverter::formatDeckString(platform::stringForKey(article, keys::kDeck), style))
        markup += *deck + "\n\n";
    if (auto body = ZLJsonToHTMLConverter::formatBodyString(platform::stringForKey(article, keys::kBody), style, theme)) {
        markup += ZLJsonToHTMLConverter::formatSidebarAndCalloutTagsAndAttachToBodyText(*body, Json{{keys::kColorTheme, theme}});
    }
    ZLMarkupParser parser;
    page.bodyText = parser.attrStringFromMarkup(markup);
    page.images = parser.images;
    page.sidebars = parser.sidebars;
    // The parser left the tag's dictKey in box.text, and that key selects the article field to
    // read. A missing or empty field leaves the content empty, while the box keeps its reserved
    // size.
    for (auto& box : page.sidebars) box.content = boxText(article, box.text, style);
    return page;
}
