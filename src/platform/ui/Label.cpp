/*
 * Estimates the room a text needs without measuring glyphs, and reports a new text, font, colour
 * or alignment through a named change notice. Both estimates count UTF-8 characters by skipping
 * continuation bytes. One treats the text as a single line, the other wraps it to a width.
 */
#include "platform/ui/Label.h"

#include <algorithm>
#include <cmath>

namespace platform {

Label::Label() { setUserInteractionEnabled(false); }

Label::Label(const Rect& frame) : View(frame) { setUserInteractionEnabled(false); }

void Label::setText(std::string text) {
    text_ = std::move(text);
    changed("text");
}

void Label::setFont(Font font) {
    font_ = std::move(font);
    changed("font");
}

void Label::setTextColor(Color color) {
    textColor_ = color;
    changed("textColor");
}

void Label::setTextAlignment(TextAlignment a) {
    alignment_ = a;
    changed("textAlignment");
}

// The offered size is ignored and nothing wraps: five characters at 17 points give 46.75 by 20.4,
// rounded up to 47 by 21.
Size Label::sizeThatFits(Size) const {
    // Count characters, not bytes, of the UTF-8 text.
    size_t chars = 0;
    for (unsigned char c : text_) {
        if ((c & 0xC0) != 0x80) ++chars;
    }
    return {std::ceil(static_cast<double>(chars) * font_.pointSize * 0.55), std::ceil(font_.pointSize * 1.2)};
}

double Label::heightForText(const std::string& text, const Font& font, double width) {
    const double characterWidth = font.pointSize * 0.55;
    // At 17 points a width of 100 holds 10 characters; the minimum of 1 keeps the divisions below
    // from dividing by zero.
    const size_t perLine = std::max<size_t>(1, static_cast<size_t>(width / characterWidth));
    size_t lines = 0;
    size_t start = 0;
    // The bound includes the end of the text, so an empty text, or one ending in a line break,
    // still counts a last empty line.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        // Word wrapping of one paragraph: a word that does not fit the line goes to the next;
        // a word longer than a line is broken.
        size_t used = 0;
        size_t paragraphLines = 1;
        size_t i = start;
        while (i < end) {
            size_t wordEnd = text.find(' ', i);
            if (wordEnd == std::string::npos || wordEnd > end) wordEnd = end;
            size_t word = 0;
            for (size_t k = i; k < wordEnd; ++k)
                if ((static_cast<unsigned char>(text[k]) & 0xC0) != 0x80) ++word;
            const size_t needed = used == 0 ? word : used + 1 + word;
            if (needed <= perLine) {
                used = needed;
            } else if (word <= perLine) {
                ++paragraphLines;
                used = word;
            } else {
                // A long word starts on a fresh line. With 10 per line, 25 characters add two more
                // lines and leave 5 used on the last.
                if (used > 0) ++paragraphLines;
                paragraphLines += (word - 1) / perLine;
                used = word - ((word - 1) / perLine) * perLine;
            }
            i = wordEnd + 1;
        }
        lines += paragraphLines;
        start = end + 1;
    }
    return std::ceil(static_cast<double>(lines) * font.pointSize * 1.2);
}

}  // namespace platform
