#pragma once
// Text with a style per run, as the markup reader makes it and the column views draw it.
//
// The text is UTF-8. Positions and lengths count characters (Unicode code points), the units in
// which image and sidebar records name their place; `byteOffset` turns one into a byte offset for
// the layout engine. A placeholder run is one character (a line feed) whose box is reserved by its
// `ZLRunDelegate` instead of drawn: the column view puts a picture or a sidebar box there.
//
// A plain value; no thread rules of its own.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Geometry.h"

// How a run of text looks.
struct ZLTextStyle {
    std::string font = "Verdana";  // face name: a family, or a family and a style ("Georgia-Bold")
    double fontSize = 17.0;
    platform::Color foregroundColor = platform::Color::blackColor();
    platform::Color strokeColor = platform::Color::whiteColor();
    double strokeWidth = 0.0;  // 0: no outline; negative: filled and outlined

    bool operator==(const ZLTextStyle&) const = default;
};

// The box a placeholder character reserves: `width` wide, `ascent` above the baseline and
// `descent` below it.
struct ZLRunDelegate {
    double width = 0;
    double ascent = 0;
    double descent = 0;

    bool operator==(const ZLRunDelegate&) const = default;
};

struct ZLTextRun {
    std::size_t location = 0;  // first character
    std::size_t length = 0;    // characters
    ZLTextStyle style;
    std::optional<ZLRunDelegate> placeholder;

    bool operator==(const ZLTextRun&) const = default;
};

class ZLAttributedString {
public:
    ZLAttributedString() = default;
    // One run of the whole text in one style.
    ZLAttributedString(std::string text, const ZLTextStyle& style);

    const std::string& string() const { return mText; }
    // Characters (code points) in the text.
    std::size_t length() const { return mLength; }
    bool empty() const { return mLength == 0; }
    // The runs in order; together they cover the text without gaps.
    const std::vector<ZLTextRun>& runs() const { return mRuns; }

    // Appends text in a style (nothing for empty text); a run in the same style as the last one,
    // neither a placeholder, grows that run.
    void append(const std::string& text, const ZLTextStyle& style);
    // Appends one line feed whose box the delegate reserves.
    void appendPlaceholder(const ZLRunDelegate& box, const ZLTextStyle& style);
    void append(const ZLAttributedString& other);

    // Byte offset in `string()` of a character position (the text's byte length past the end).
    std::size_t byteOffset(std::size_t location) const;
    // Character position of a byte offset (rounded down to a character's start).
    std::size_t locationOfByte(std::size_t byte) const;
    // The run holding a character; nullptr past the end.
    const ZLTextRun* runAt(std::size_t location) const;
    // The characters [location, location + length) as their own attributed string.
    ZLAttributedString substring(std::size_t location, std::size_t length) const;

    bool operator==(const ZLAttributedString&) const = default;

private:
    std::string mText;
    std::size_t mLength = 0;
    std::vector<ZLTextRun> mRuns;
};

// A picture that the text refers to: its placeholder character and the picture's address.
struct ZLImageRecord {
    long width = 0;
    long height = 0;
    std::string fileName;       // the picture's URL as the markup gave it
    std::size_t location = 0;   // the placeholder character

    bool operator==(const ZLImageRecord&) const = default;
};

// A framed box of text that the body refers to: its placeholder and the key of its text.
struct ZLSidebarRecord {
    long width = 0;
    long height = 0;
    std::string text;           // the key of the box's text in the article ("Sidebar1", "Callout2", …)
    platform::Color strokeColor = platform::Color::blackColor();
    std::size_t location = 0;
    // The box's styled text, filled by the page that owns the body from the article's field named
    // by `text` (empty: the box shows `text` itself in the default style).
    ZLAttributedString content;

    bool operator==(const ZLSidebarRecord&) const = default;
};
