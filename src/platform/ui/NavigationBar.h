#pragma once
// The bar at the top of a navigation controller: its look, and the items of the screens on the
// stack (the top one shown, with a back item to the one below). It shows the top screen's left
// items from the left edge (or, without them, the back item), its right items from the right
// edge (the first outermost) and its title in the middle, kept between the two.

#include <functional>
#include <optional>
#include <vector>

#include "platform/ui/Toolbar.h"
#include "platform/ui/View.h"

namespace platform {

struct NavigationItem;

class NavigationBar : public BarView {
public:
    NavigationBar();
    explicit NavigationBar(const Rect& frame) : BarView(frame) { setTranslucent(true); }
    std::string className() const override { return "NavigationBar"; }

    const std::optional<Image>& backgroundImage() const { return backgroundImage_; }
    void setBackgroundImage(std::optional<Image> image);

    // The items of the screens on the stack, bottom first (kept by the navigation controller).
    const std::vector<NavigationItem*>& items() const { return items_; }
    NavigationItem* topItem() const { return items_.empty() ? nullptr : items_.back(); }
    NavigationItem* backItem() const { return items_.size() < 2 ? nullptr : items_[items_.size() - 2]; }
    void setItems(std::vector<NavigationItem*> items);
    // For changes made to the items themselves (titles, buttons): shown again.
    void itemsChanged() { changed("items"); }

    // What a press of the back item does (the navigation controller goes back a screen).
    void setBackAction(std::function<void()> action) { backAction_ = std::move(action); }

    std::vector<BarSlot> slots() const override;

protected:
    void pressSlot(const BarSlot& slot) override;

private:
    std::optional<Image> backgroundImage_;
    std::vector<NavigationItem*> items_;
    std::function<void()> backAction_;
};

}  // namespace platform
