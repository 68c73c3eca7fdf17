#include "platform/ui/BarButtonItem.h"

namespace platform {

BarButtonItem::BarButtonItem(std::string title, BarButtonItemStyle style, Action action)
    : title_(std::move(title)), style_(style), action_(std::move(action)) {}

BarButtonItem::BarButtonItem(Image image, BarButtonItemStyle style, Action action)
    : image_(std::move(image)), style_(style), action_(std::move(action)) {}

BarButtonItem::BarButtonItem(BarButtonSystemItem systemItem, Action action)
    : systemItem_(systemItem), action_(std::move(action)) {}

BarButtonItem::BarButtonItem(std::shared_ptr<View> customView) : customView_(std::move(customView)) {}

bool BarButtonItem::isSpace() const {
    return systemItem_ && (*systemItem_ == BarButtonSystemItem::FlexibleSpace ||
                           *systemItem_ == BarButtonSystemItem::FixedSpace);
}

bool BarButtonItem::press() {
    if (!enabled_ || isSpace() || !action_) return false;
    auto keepAlive = weak_from_this().lock();
    auto action = action_;  // the action may replace itself
    action(*this);
    return true;
}

}  // namespace platform
