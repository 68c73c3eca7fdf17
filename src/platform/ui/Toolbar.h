#pragma once
// A bar of items along an edge of a screen.

#include <memory>
#include <optional>
#include <vector>

#include "platform/ui/BarButtonItem.h"
#include "platform/ui/View.h"

namespace platform {

enum class BarStyle { Default = 0, Black = 1, BlackTranslucent = 2 };

// What toolbars and navigation bars share: their look.
class BarView : public View {
public:
    using View::View;
    BarStyle barStyle() const { return barStyle_; }
    void setBarStyle(BarStyle style);
    const std::optional<Color>& tintColor() const { return tintColor_; }
    void setTintColor(std::optional<Color> color);
    bool isTranslucent() const { return translucent_; }
    void setTranslucent(bool on) { translucent_ = on; }

private:
    BarStyle barStyle_ = BarStyle::Default;
    std::optional<Color> tintColor_;
    bool translucent_ = false;
};

class Toolbar : public BarView {
public:
    // A toolbar 44 points high.
    Toolbar();
    explicit Toolbar(const Rect& frame) : BarView(frame) {}
    std::string className() const override { return "Toolbar"; }

    const std::vector<std::shared_ptr<BarButtonItem>>& items() const { return items_; }
    void setItems(std::vector<std::shared_ptr<BarButtonItem>> items, bool animated = false);
    // The first item with the tag, nullptr when none.
    BarButtonItem* itemWithTag(int tag) const;

private:
    std::vector<std::shared_ptr<BarButtonItem>> items_;
};

}  // namespace platform
