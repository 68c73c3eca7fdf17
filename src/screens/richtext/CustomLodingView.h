#pragma once
// A loading badge: a black rounded square of 32 by 32 points at 60 % with a grey edge and a white
// spinning wheel in the middle. It keeps its place when its superview resizes.
//
// Main thread only.

#include <memory>

#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/DrawnView.h"

class CustomLodingView : public platform::DrawnView {
public:
    static constexpr double kSide = 32;
    static constexpr double kCornerRadius = 8;

    // At the frame's origin; the frame's size is not used.
    explicit CustomLodingView(const platform::Rect& frame);
    std::string className() const override { return "CustomLodingView"; }

    const std::shared_ptr<platform::ActivityIndicatorView>& activityIndicator() const { return activityIndicator_; }

protected:
    std::optional<platform::Image> drawImage(platform::Size size, double scale) override;

private:
    std::shared_ptr<platform::ActivityIndicatorView> activityIndicator_;
};
