/*
 * Works out the slots of a navigation bar from the topmost item on its list and routes presses on
 * them. The slots are computed anew on each call from the items and the bar's bounds, while the
 * setters only store a value and report the change. A press of the back slot runs the stored
 * action; other presses go to the base class.
 */
#include "platform/ui/NavigationBar.h"

#include <algorithm>

#include "platform/ui/ViewController.h"

namespace platform {

namespace {

BarSlot itemSlot(const std::shared_ptr<BarButtonItem>& item, double x, double width, double height) {
    return {BarSlot::Kind::Item, item, Rect(x, 0, width, height), item->displayText(), item->isEnabled()};
}

}  // namespace

std::vector<BarSlot> NavigationBar::slots() const {
    const NavigationItem* top = topItem();
    if (!top) return {};
    const double width = bounds().size.width, height = bounds().size.height;
    std::vector<BarSlot> shown;
    double left = kBarEdgeInset;
    if (!top->leftBarButtonItems.empty()) {
        for (const auto& item : top->leftBarButtonItems) {
            // Null entries and spaces take no room, so left moves only past items that get a slot.
            if (!item || item->isSpace()) continue;
            const double w = barItemWidth(*item);
            shown.push_back(itemSlot(item, left, w, height));
            left += w + kBarItemGap;
        }
    } else if (const NavigationItem* below = backItem(); below && !top->hidesBackButton) {
        const auto& named = below->backBarButtonItem;
        // The back item's own title wins if it has one, then the title of the item below, then
        // "Back". The slot carries named even when it is null.
        std::string title = named && !named->title().empty() ? named->title() : below->title;
        if (title.empty()) title = "Back";
        const std::string text = "\u2039 " + title;
        const double w = barBackItemWidth(text);
        shown.push_back({BarSlot::Kind::Back, named, Rect(left, 0, w, height), text, true});
        left += w + kBarItemGap;
    }
    double right = width - kBarEdgeInset;
    for (const auto& item : top->rightBarButtonItems) {
        if (!item || item->isSpace()) continue;
        const double w = barItemWidth(*item);
        right -= w;
        shown.push_back(itemSlot(item, right, w, height));
        right -= kBarItemGap;
    }
    if (!top->title.empty()) {
        // Centred on the bar, over as much room as the items leave on both sides alike (the text's
        // width is only estimated); a title too long for that takes all the room between the
        // items (and is cut there).
        right = std::max(left, right);
        // Twice the narrower half beside the centre: with width 320, left 100 and right 300 it is
        // 2 * min(60, 140) = 120, a frame from 100 to 220. Items reaching past the centre make it
        // 0.
        const double even = 2 * std::max(0.0, std::min(width / 2 - left, right - width / 2));
        const Rect frame = barTextWidth(top->title, kBarTitleFontSize) <= even ? Rect((width - even) / 2, 0, even, height)
                                                                               : Rect(left, 0, right - left, height);
        shown.push_back({BarSlot::Kind::Title, nullptr, frame, top->title, false});
    }
    return shown;
}

void NavigationBar::pressSlot(const BarSlot& slot) {
    if (slot.kind != BarSlot::Kind::Back) {
        BarView::pressSlot(slot);
        return;
    }
    // Runs a copy, so an action that sets another back action does not destroy the one still
    // running.
    if (auto action = backAction_) action();
}

NavigationBar::NavigationBar() : BarView(Rect{0, 0, 320, 44}) { setTranslucent(true); }

void NavigationBar::setBackgroundImage(std::optional<Image> image) {
    backgroundImage_ = std::move(image);
    changed("backgroundImage");
}

void NavigationBar::setItems(std::vector<NavigationItem*> items) {
    items_ = std::move(items);
    changed("items");
}

}  // namespace platform
