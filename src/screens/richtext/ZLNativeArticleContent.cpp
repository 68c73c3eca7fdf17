#include "screens/richtext/ZLNativeArticleContent.h"

#include <algorithm>
#include <cstdlib>

#include "core/UIColor+Additions.h"
#include "screens/richtext/ZLJsonToHTMLConverter.h"
#include "screens/richtext/ZLMarkupParser.h"

namespace {

using platform::Json;
namespace keys = zlnativearticle;

std::string text(const Json& object, const char* key) {
    const Json* value = platform::objectForKey(object, key);
    return value && value->is_string() ? value->get<std::string>() : std::string();
}

std::optional<std::string> optionalText(const Json& object, const char* key) {
    const Json* value = platform::objectForKey(object, key);
    if (!value || !value->is_string()) return std::nullopt;
    return value->get<std::string>();
}

long columns(const Json& settings, const char* key, long fallback) {
    const Json* value = platform::objectForKey(settings, key);
    long count = fallback;
    if (value && value->is_number_integer()) count = value->get<long>();
    else if (value && value->is_string()) count = std::atol(value->get<std::string>().c_str());
    return count >= 1 && count <= keys::kMostColumns ? count : fallback;
}

double inset(const Json& settings, const char* key) {
    const Json* value = platform::objectForKey(settings, key);
    double points = 0;
    if (value && value->is_number()) points = value->get<double>();
    else if (value && value->is_string()) points = std::atof(value->get<std::string>().c_str());
    return points >= 0 && points <= keys::kLargestInset ? points : 0;
}

// A box's styled text: its HTML through the converter's sidebar rules and the markup reader.
ZLAttributedString boxText(const Json& article, const std::string& key, const Json& style) {
    const std::string html = text(article, key.c_str());
    if (html.empty()) return {};
    ZLMarkupParser parser;
    const auto styleInfo = ZLJsonToHTMLConverter::createStyleInfoDictForFieldType(ZLJsonToHTMLConverter::kFieldSidebar, style);
    return parser.attrStringFromMarkup(ZLJsonToHTMLConverter::createFontTagWithInfo(styleInfo) +
                                       ZLJsonToHTMLConverter::formatSideBarString(html, style));
}

}  // namespace

ZLNativeArticleContent makeNativeArticleContent(const Json& article, const Json& nativeSettings) {
    ZLNativeArticleContent page;
    const Json settings = nativeSettings.is_object() ? nativeSettings : Json::object();
    page.numberOfColumnsInPortrait = columns(settings, keys::kColumnsInPortrait, keys::kDefaultColumnsInPortrait);
    page.numberOfColumnsInLandscape = columns(settings, keys::kColumnsInLandscape, keys::kDefaultColumnsInLandscape);
    page.insetTop = inset(settings, keys::kInsetTop);
    page.insetBottom = inset(settings, keys::kInsetBottom);
    std::string theme = text(settings, keys::kColorTheme);
    if (!article.is_object()) {
        page.themeColor = colorWithHexString(theme).value_or(platform::Color::blackColor());
        return page;
    }
    if (const auto own = optionalText(article, keys::kColorTheme); own && colorWithHexString(*own)) theme = *own;
    if (!colorWithHexString(theme)) theme = keys::kDefaultColorTheme;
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
    if (const auto deck = ZLJsonToHTMLConverter::formatDeckString(optionalText(article, keys::kDeck), style))
        markup += *deck + "\n\n";
    if (auto body = ZLJsonToHTMLConverter::formatBodyString(optionalText(article, keys::kBody), style, theme)) {
        markup += ZLJsonToHTMLConverter::formatSidebarAndCalloutTagsAndAttachToBodyText(*body, Json{{keys::kColorTheme, theme}});
    }
    ZLMarkupParser parser;
    page.bodyText = parser.attrStringFromMarkup(markup);
    page.images = parser.images;
    page.sidebars = parser.sidebars;
    for (auto& box : page.sidebars) box.content = boxText(article, box.text, style);
    return page;
}
