#pragma once
// The bar at the top of a navigation controller: its look, and the items of the screens on the
// stack (the top one shown, with a back item to the one below).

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

private:
    std::optional<Image> backgroundImage_;
    std::vector<NavigationItem*> items_;
};

}  // namespace platform
