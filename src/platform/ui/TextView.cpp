#include "platform/ui/TextView.h"

namespace platform {

TextView::TextView() : TextView(Rect()) {}

TextView::TextView(const Rect& frame) : View(frame) { setBackgroundColor(Color::whiteColor()); }

void TextView::setText(std::string text) {
    if (text == text_) return;
    text_ = std::move(text);
    changed("text");
}

void TextView::setFont(Font font) {
    font_ = std::move(font);
    changed("font");
}

void TextView::setTextColor(Color color) {
    textColor_ = color;
    changed("textColor");
}

void TextView::setEditable(bool on) {
    editable_ = on;
    changed("editable");
}

void TextView::setSelectable(bool on) {
    selectable_ = on;
    changed("selectable");
}

}  // namespace platform
