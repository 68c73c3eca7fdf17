#pragma once
// A row of segments, each with a title or an image, of which one is selected. A touch that ends
// on another segment selects it and sends the value-changed event.

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/ui/Button.h"

namespace platform {

class SegmentedControl : public Control {
public:
    // A segment shows a title or an image.
    using Item = std::variant<std::string, Image>;
    static constexpr long kNoSegment = -1;

    SegmentedControl() = default;
    explicit SegmentedControl(std::vector<Item> items);
    std::string className() const override { return "SegmentedControl"; }

    size_t numberOfSegments() const { return items_.size(); }
    const std::vector<Item>& items() const { return items_; }
    // kNoSegment, or an index below the number of segments (others are refused).
    long selectedSegmentIndex() const { return selected_; }
    void setSelectedSegmentIndex(long index);
    // The colour of the frame, the dividers and the selected segment (nullopt: the default blue).
    const std::optional<Color>& tintColor() const { return tint_; }
    void setTintColor(std::optional<Color> color);

    // The segment under `point` (this view's coordinates): segments share the width equally.
    long segmentAtPoint(Point point) const;
    Rect frameOfSegment(size_t index) const;

    void touchesEnded(const std::vector<Touch>& touches, const Event& event) override;

private:
    std::vector<Item> items_;
    long selected_ = kNoSegment;
    std::optional<Color> tint_;
};

}  // namespace platform
