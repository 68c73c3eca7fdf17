#pragma once
// What the native article page draws, read from an article and its template's native settings.
//
// Everything the page reads is named here, in one place:
//   article fields   "item_title" (title), "deck" (the line under it, as HTML), "item_description"
//                    (body HTML, with "{Sidebar1}", "{Sidebar2}", "{Callout1}", "{Callout2}"
//                    placeholders), "Sidebar1", "Sidebar2", "Callout1", "Callout2" (each box's
//                    HTML), "author", "item_addDateTime" (the date line), "category_title",
//                    "image_url" (featured picture), "photoviewer" (the gallery bridge URL the
//                    picture opens), "ColorTheme" (overrides the template's);
//   template settings the "nativeUI" object a template registers: "nativeStyle" (the native style
//                    dictionary, "tablet" / "smartphone" → "body", "title", "sub-title",
//                    "callout", "sidebar" → "color", "font-family", "font-size", "font-weight"),
//                    "ColorTheme" (the header box, first letter and box frames; "#rrggbb"),
//                    "columnsInPortrait", "columnsInLandscape" (columns a page, 1 to 4),
//                    "insetTop", "insetBottom" (points of the page that the screen's toolbars
//                    cover, 0 to 400: the columns' pages lie between them).
// The texts go through the converter and the markup reader; they stay text, never markup for the
// layout.

#include <optional>
#include <string>
#include <vector>

#include "platform/Values.h"
#include "platform/ui/Geometry.h"
#include "screens/richtext/ZLAttributedString.h"

namespace zlnativearticle {
inline constexpr const char* kTitle = "item_title";
inline constexpr const char* kDeck = "deck";
inline constexpr const char* kBody = "item_description";
inline constexpr const char* kBoxKeys[] = {"Sidebar1", "Sidebar2", "Callout1", "Callout2"};
inline constexpr const char* kAuthor = "author";
inline constexpr const char* kDate = "item_addDateTime";
inline constexpr const char* kCategoryTitle = "category_title";
inline constexpr const char* kFeaturedImage = "image_url";
inline constexpr const char* kPhotoViewer = "photoviewer";
inline constexpr const char* kColorTheme = "ColorTheme";
inline constexpr const char* kNativeStyle = "nativeStyle";
inline constexpr const char* kColumnsInPortrait = "columnsInPortrait";
inline constexpr const char* kColumnsInLandscape = "columnsInLandscape";
inline constexpr long kDefaultColumnsInPortrait = 2;
inline constexpr long kDefaultColumnsInLandscape = 3;
inline constexpr long kMostColumns = 4;
inline constexpr const char* kInsetTop = "insetTop";
inline constexpr const char* kInsetBottom = "insetBottom";
inline constexpr double kLargestInset = 400;
inline constexpr const char* kDefaultColorTheme = "#000000";
}  // namespace zlnativearticle

struct ZLNativeArticleContent {
    std::string categoryTitle;
    ZLAttributedString articleTitle;
    std::string authorName;
    std::string publicationDateString;
    std::string featuredImageUrl;
    std::string photoViewerUrl;
    platform::Color themeColor = platform::Color::blackColor();
    long numberOfColumnsInPortrait = zlnativearticle::kDefaultColumnsInPortrait;
    long numberOfColumnsInLandscape = zlnativearticle::kDefaultColumnsInLandscape;
    double insetTop = 0;
    double insetBottom = 0;
    // The deck and the body, one text; pictures and boxes name their places in it.
    ZLAttributedString bodyText;
    std::vector<ZLImageRecord> images;
    std::vector<ZLSidebarRecord> sidebars;  // each with its box's styled text
};

// The page of `article` (an object; anything else gives an empty page) under the "nativeUI"
// settings of its template (an object, or anything else for none).
ZLNativeArticleContent makeNativeArticleContent(const platform::Json& article, const platform::Json& nativeSettings);

// The points of a native page that the screen's toolbars cover ("insetTop", "insetBottom" of its
// template's "nativeUI" settings; 0 for a missing or unusable value): every native page lies
// between them.
struct ZLNativePageInsets {
    double top = 0;
    double bottom = 0;
};
ZLNativePageInsets nativePageInsets(const platform::Json& nativeSettings);
// The same, read from a template page's registered settings.
ZLNativePageInsets nativePageInsetsOfTemplate(const std::string& templateString);
