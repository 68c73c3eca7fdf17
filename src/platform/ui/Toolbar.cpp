/*
 * Lays out bar items from left to right and turns touches into presses. slots() works out the
 * places anew on each call from the items and the bar's size, and the touch methods keep an index
 * into that list, not an item. A touch that begins on a pressable slot is held back from View
 * until it ends or is cancelled; other touches go on to View.
 */
#include "platform/ui/Toolbar.h"

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

constexpr double kItemPadding = 6;  // around an item's words or image
constexpr double kMinItemWidth = 32;

}  // namespace

// The order of the tests matters: a width set on the item wins even for a space, and a custom view
// gets no padding.
double barItemWidth(const BarButtonItem& item) {
    if (item.width() > 0) return item.width();
    if (item.isSpace()) return 0;
    if (item.customView()) return item.customView()->frame().size.width;
    if (item.image()) return item.image()->size().width + 2 * kItemPadding;
    // "Done" is estimated at 38 and gets 50 with padding; "OK" comes to 19 + 12 = 31 and is raised
    // to 32.
    return std::max(kMinItemWidth, barTextWidth(item.displayText()) + 2 * kItemPadding);
}

double barBackItemWidth(const std::string& text) { return std::max(kMinItemWidth, barTextWidth(text) + 2 * kItemPadding); }

double barTextWidth(const std::string& text, double pointSize) {
    size_t chars = 0;  // characters, not bytes, of the UTF-8 text
    for (unsigned char c : text) {
        if ((c & 0xC0) != 0x80) ++chars;
    }
    // Each character counts as 0.55 of the point size: 4 characters at 17 points give 37.4,
    // rounded up to 38.
    return std::ceil(static_cast<double>(chars) * pointSize * 0.55);
}

// The first pass adds up the fixed widths and gaps, the second places the items. At width 320,
// "Done" (50), a flexible space and "OK" (32) need 82 + 8 = 90, so the space gets 320 - 12 - 90 =
// 218. "Done" then starts at 6 and "OK" at 282, ending 6 short of the edge.
std::vector<BarSlot> Toolbar::slots() const {
    const double width = bounds().size.width, height = bounds().size.height;
    double fixed = 0;
    int flexible = 0;
    int counted = 0;
    for (const auto& item : items_) {
        if (!item) continue;
        if (item->systemItem() == BarButtonSystemItem::FlexibleSpace) {
            ++flexible;
        } else {
            fixed += barItemWidth(*item);
        }
        ++counted;
    }
    if (counted > 1) fixed += kBarItemGap * (counted - 1);
    // When the items need more than the bar has, flexible spaces shrink to 0.
    const double share = flexible > 0 ? std::max(0.0, (width - 2 * kBarEdgeInset - fixed) / flexible) : 0;
    std::vector<BarSlot> slots;
    double x = kBarEdgeInset;
    for (const auto& item : items_) {
        if (!item) continue;
        const bool flexibleSpace = item->systemItem() == BarButtonSystemItem::FlexibleSpace;
        const double w = flexibleSpace ? share : barItemWidth(*item);
        // Spaces take room but give no slot, so a slot's index can differ from its item's index in
        // items_.
        if (!item->isSpace()) {
            slots.push_back({BarSlot::Kind::Item, item, Rect(x, 0, w, height), item->displayText(), item->isEnabled()});
        }
        x += w + kBarItemGap;
    }
    return slots;
}

int BarView::pressableSlotAt(Point point) const {
    const auto shown = slots();
    for (size_t i = 0; i < shown.size(); ++i) {
        const BarSlot& slot = shown[i];
        // Disabled slots are skipped at the end of a touch too, so an item disabled meanwhile is
        // not pressed.
        if (slot.kind == BarSlot::Kind::Title || !slot.enabled) continue;
        if (slot.frame.contains(point)) return static_cast<int>(i);
    }
    return -1;
}

void BarView::pressSlot(const BarSlot& slot) {
    if (slot.item) slot.item->press();
}

void BarView::touchesBegan(const std::vector<Touch>& touches, const Event& event) {
    pressedSlot_ = touches.empty() ? -1 : pressableSlotAt(touches.front().locationInView(this));
    if (pressedSlot_ < 0) View::touchesBegan(touches, event);
}

void BarView::touchesMoved(const std::vector<Touch>& touches, const Event& event) {
    if (pressedSlot_ < 0) View::touchesMoved(touches, event);
}

void BarView::touchesEnded(const std::vector<Touch>& touches, const Event& event) {
    const int pressed = pressedSlot_;
    // Reset before the press, so the item's action finds no touch in progress.
    pressedSlot_ = -1;
    if (pressed < 0) {
        View::touchesEnded(touches, event);
        return;
    }
    // Only a touch that ends where it began presses: sliding off the item takes it back.
    if (touches.empty() || pressableSlotAt(touches.front().locationInView(this)) != pressed) return;
    const auto shown = slots();
    // The action may let go of the bar. Unlike shared_from_this(), this gives an empty pointer,
    // not an exception, when no shared_ptr owns it. The slots in shown hold the items likewise.
    auto keepAlive = weak_from_this().lock();
    pressSlot(shown[static_cast<size_t>(pressed)]);
}

void BarView::touchesCancelled(const std::vector<Touch>& touches, const Event& event) {
    const int pressed = pressedSlot_;
    pressedSlot_ = -1;
    if (pressed < 0) View::touchesCancelled(touches, event);
}

Toolbar::Toolbar() : BarView(Rect{0, 0, 320, 44}) {}

void Toolbar::setItems(std::vector<std::shared_ptr<BarButtonItem>> items, bool animated) {
    if (animated) {
        // The block refers to the parameter itself, so it must run before setItems returns.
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
        // The pointer is not owned by the caller: it lasts only while items_ or another owner
        // holds the item.
        if (item && item->tag() == tag) return item.get();
    }
    return nullptr;
}

}  // namespace platform
