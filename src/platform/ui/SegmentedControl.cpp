/*
 * Divides its bounds into equal segments and turns the end of a touch into a selection. Drawing
 * positions and touches use the same width calculation, so the two must change together. Setting
 * the index from code marks the view as changed but sends no control event; only touchesEnded
 * sends one.
 */
#include "platform/ui/SegmentedControl.h"

#include <cmath>

namespace platform {

SegmentedControl::SegmentedControl(std::vector<Item> items) : items_(std::move(items)) {}

void SegmentedControl::setSelectedSegmentIndex(long index) {
    if (index != kNoSegment && (index < 0 || size_t(index) >= items_.size())) return;
    if (index == selected_) return;
    selected_ = index;
    changed("selectedSegment");
}

void SegmentedControl::setTintColor(std::optional<Color> color) {
    tint_ = color;
    changed("tint");
}

long SegmentedControl::segmentAtPoint(Point point) const {
    if (items_.empty() || !bounds().contains(point)) return kNoSegment;
    const double width = bounds().width() / double(items_.size());
    const long index = long(std::floor((point.x - bounds().minX()) / width));
    // Keeps the index in range when rounding at an edge gives one too many. In three segments over
    // a width of 300, x = 250 gives floor(2.5) = 2.
    return std::min<long>(std::max<long>(index, 0), long(items_.size()) - 1);
}

Rect SegmentedControl::frameOfSegment(size_t index) const {
    if (items_.empty()) return {};
    const double width = bounds().width() / double(items_.size());
    return {bounds().minX() + width * double(index), bounds().minY(), width, bounds().height()};
}

void SegmentedControl::touchesEnded(const std::vector<Touch>& touches, const Event& event) {
    if (!isEnabled()) return;
    const long index = touches.empty() ? kNoSegment : segmentAtPoint(touches.front().locationInView(this));
    Control::touchesEnded(touches, event);
    if (index != kNoSegment && index != selected_) {
        setSelectedSegmentIndex(index);
        sendActionsForControlEvents(ControlEventValueChanged);
    }
}

}  // namespace platform
