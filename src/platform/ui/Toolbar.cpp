#include "platform/ui/Toolbar.h"

namespace platform {

Toolbar::Toolbar() : BarView(Rect{0, 0, 320, 44}) {}

void Toolbar::setItems(std::vector<std::shared_ptr<BarButtonItem>> items, bool animated) {
    if (animated) {
        View::animate(0.2, [&] { items_ = std::move(items); });
    } else {
        items_ = std::move(items);
    }
    changed("items");
}

void BarView::setBarStyle(BarStyle style) {
    barStyle_ = style;
    changed("barStyle");
}

void BarView::setTintColor(std::optional<Color> color) {
    tintColor_ = color;
    changed("tintColor");
}

BarButtonItem* Toolbar::itemWithTag(int tag) const {
    for (const auto& item : items_) {
        if (item && item->tag() == tag) return item.get();
    }
    return nullptr;
}

}  // namespace platform
