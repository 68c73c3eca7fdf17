#pragma once
// A sheen: white at 35 % at the top fading to white at 6 % at the vertical middle; nothing below.
//
// Main thread only.

#include "platform/ui/DrawnView.h"

class ZVGradientView : public platform::DrawnView {
public:
    explicit ZVGradientView(const platform::Rect& frame = {});
    std::string className() const override { return "ZVGradientView"; }

protected:
    std::optional<platform::Image> drawImage(platform::Size size, double scale) override;
};
