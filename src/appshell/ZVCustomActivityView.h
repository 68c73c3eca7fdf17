#pragma once
// The loading box: a small dark rounded box with a white wheel and the text "Loading...". Its
// users place it at 150 x 46 and tag it 12 in the host view.

#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

#include <memory>

class ZVCustomActivityView : public platform::View {
public:
    // `initWithFrame:`.
    explicit ZVCustomActivityView(const platform::Rect& frame);
    std::string className() const override { return "ZVCustomActivityView"; }

    std::shared_ptr<platform::ActivityIndicatorView> spinner;
    std::shared_ptr<platform::Label> messageLabel;
};
