#pragma once
// Reads the tag markup that ZLJsonToHTMLConverter writes into styled text, and collects the
// pictures and sidebar boxes the text refers to.
//
// The markup is text with three kinds of tags; every other tag (closing tags, paragraph or strong
// tags, …) is dropped and changes nothing:
//   <font color="#rrggbb" size="20" face="Georgia" strokeColor="red">  the style of what follows,
//       until the next font tag (closing tags restore nothing);
//   <img src="…" width="300" height="200"/>   a picture;
//   <sidebar dictKey="Sidebar1" width="300" height="300" strokeColor="#rrggbb">   a framed box.
// A picture or a box takes the place of one placeholder character (a line feed) whose run
// delegate reserves its width and height; its record names that character's position.
//
// The parser keeps the style it has reached and its two lists: a second attrStringFromMarkup
// continues in that style and appends to the same lists (each record's location counts in the
// text of the call that made it).
//
// The markup is data: the result holds plain text with styles, never markup for the layout
// engine. Markup longer than kMaximumMarkupBytes is cut to it (with a log line). Text that is not a
// tag stays text, "<" and "&" included.
//
// One parser belongs to one thread at a time.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/Geometry.h"
#include "screens/richtext/ZLAttributedString.h"

// What a placeholder's run delegate reads: the size of its box.
struct ZLRunDelegateReference {
    double width = 0;
    double height = 0;
};

// The run delegate's callbacks: the box's height above the baseline, nothing below it, its width;
// the reference is released by its owner, so deallocCallback does nothing. A null reference
// answers 0.
double ascentCallback(const ZLRunDelegateReference* ref);
double descentCallback(const ZLRunDelegateReference* ref);
double widthCallback(const ZLRunDelegateReference* ref);
void deallocCallback(ZLRunDelegateReference* ref);

class ZLMarkupParser {
public:
    // Markup longer than this is cut to it.
    static constexpr std::size_t kMaximumMarkupBytes = 16u << 20;
    // A size attribute outside (0, kMaximumFontSize] leaves the font size as it is.
    static constexpr double kMaximumFontSize = 1000.0;
    // Widths and heights of pictures and boxes are kept within [0, kMaximumBoxSide].
    static constexpr long kMaximumBoxSide = 10000;

    ZLMarkupParser() = default;

    // The style of the text that follows.
    std::string font = "Verdana";
    double fontSize = 17.0;
    platform::Color fontColor = platform::Color::blackColor();
    platform::Color strokeColor = platform::Color::whiteColor();
    double strokeWidth = 0.0;  // 0: no outline; -3.0: filled and outlined in strokeColor
    // One record per picture and per box, in the order of the markup.
    std::vector<ZLImageRecord> images;
    std::vector<ZLSidebarRecord> sidebars;

    // The styled text of the markup. A font tag's strokeColor "none", or a colour word that names
    // no colour, takes the outline away; a colour that is missing or not "#rgb" / "#rrggbb" in
    // hexadecimal digits leaves the text colour (or a box's default black frame) as it is.
    ZLAttributedString attrStringFromMarkup(const std::string& markup);

private:
    // Markup is matched in pieces of about this size.
    static constexpr std::size_t kPieceBytes = 64u << 10;

    ZLTextStyle currentStyle() const;
    void appendMarkupPiece(std::string_view piece, ZLAttributedString& out);
    void readFontTag(const std::string& tag);
    void appendImage(const std::string& tag, ZLAttributedString& out);
    void appendSidebar(const std::string& tag, ZLAttributedString& out);
};
