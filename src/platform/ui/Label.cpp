#include "platform/ui/Label.h"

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

Size Label::sizeThatFits(Size) const {
    // Count characters, not bytes, of the UTF-8 text.
    size_t chars = 0;
    for (unsigned char c : text_) {
        if ((c & 0xC0) != 0x80) ++chars;
    }
    return {std::ceil(static_cast<double>(chars) * font_.pointSize * 0.55), std::ceil(font_.pointSize * 1.2)};
}

}  // namespace platform
