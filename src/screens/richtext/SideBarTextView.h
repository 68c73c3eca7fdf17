#pragma once
// A sidebar box of the native article: its styled text laid out 10 points inside its bounds and a
// frame of 2 points around the bounds in its colour, on a transparent background.
//
// Main thread only.

#include "platform/ui/DrawnView.h"
#include "screens/richtext/ZLAttributedString.h"

// cairo's drawing context, used only by pointer here.
typedef struct _cairo cairo_t;

class SideBarTextView : public platform::DrawnView {
public:
    static constexpr double kTextInset = 10;
    static constexpr double kFrameLineWidth = 2;

    SideBarTextView(const platform::Rect& frame, ZLAttributedString text, const platform::Color& color);
    std::string className() const override { return "SideBarTextView"; }

    const ZLAttributedString& text() const { return text_; }
    void setText(ZLAttributedString text);
    const platform::Color& rectColor() const { return rectColor_; }
    void setRectColor(const platform::Color& color);

    // Strokes the outline of `frame` in `color`: from the top-left corner along the four sides
    // back to it.
    void drawRectangle(cairo_t* context, const platform::Rect& frame, const platform::Color& color) const;

protected:
    std::optional<platform::Image> drawImage(platform::Size size, double scale) override;

private:
    ZLAttributedString text_;
    platform::Color rectColor_;
};
