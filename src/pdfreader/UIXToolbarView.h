#pragma once
// The common look of the reader's toolbars: a translucent light bar with a hairline just under
// its lower edge. The bar keeps its height and top edge and follows its owner's width; the
// subclasses put their buttons and title on it.

#include <memory>

#include "platform/ui/View.h"

// A 1-point line of the bars' hairline grey at `frame`, following its owner's width and taking
// no touches.
std::shared_ptr<platform::View> UIXMakeHairline(const platform::Rect& frame);

class UIXToolbarView : public platform::View {
public:
    explicit UIXToolbarView(const platform::Rect& frame);
    std::string className() const override { return "UIXToolbarView"; }

    // The line under the bar (outside its bounds: the bar does not clip).
    platform::View& hairline() const { return *hairline_; }

private:
    std::shared_ptr<platform::View> hairline_;
};

// A strip shading from dark at its top to clear at its bottom, for a bar that casts a shadow.
class UIXToolbarShadow : public platform::View {
public:
    explicit UIXToolbarShadow(const platform::Rect& frame);
    std::string className() const override { return "UIXToolbarShadow"; }

    static platform::Color topColor() { return platform::Color::withWhite(0.24, 1.0); }
    static platform::Color bottomColor() { return platform::Color::withWhite(0.24, 0.0); }
};
