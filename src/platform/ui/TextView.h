#pragma once
// A view showing a body of text that may run past its height: it scrolls, wraps at words, and
// is read-only unless made editable. The text is shown as text, never read as markup.

#include <string>

#include "platform/ui/Label.h"
#include "platform/ui/View.h"

namespace platform {

class TextView : public View {
public:
    TextView();
    explicit TextView(const Rect& frame);
    std::string className() const override { return "TextView"; }

    const std::string& text() const { return text_; }
    void setText(std::string text);
    const Font& font() const { return font_; }
    void setFont(Font font);
    const Color& textColor() const { return textColor_; }
    void setTextColor(Color color);
    bool isEditable() const { return editable_; }
    void setEditable(bool on);
    // Whether the person may select and copy the text (on by default).
    bool isSelectable() const { return selectable_; }
    void setSelectable(bool on);

private:
    std::string text_;
    Font font_ = Font::systemFont(14);
    Color textColor_ = Color::blackColor();
    bool editable_ = false;
    bool selectable_ = true;
};

}  // namespace platform
