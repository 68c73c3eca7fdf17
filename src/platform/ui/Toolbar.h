#pragma once
// A bar of items along an edge of a screen.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/BarButtonItem.h"
#include "platform/ui/View.h"

namespace platform {

enum class BarStyle { Default = 0, Black = 1, BlackTranslucent = 2 };

// One place of a bar as it is shown: an item, the back item of a navigation bar, or its title.
struct BarSlot {
    enum class Kind { Item, Back, Title };
    Kind kind = Kind::Item;
    // The item shown (Item; Back when the screen below names one); nullptr for the title.
    std::shared_ptr<BarButtonItem> item;
    // Where it lies, in the bar's bounds.
    Rect frame;
    // The words shown: the item's title, the name of its system item, the back title or the
    // screen's title; "" for an item shown by its image or its own view.
    std::string text;
    bool enabled = true;
    bool operator==(const BarSlot&) const = default;
};

// The size of bar text, in points: items in the regular weight, the title in bold.
constexpr double kBarItemFontSize = 17;
// Bold letters are wider: the title's width is estimated as of a larger regular font.
constexpr double kBarTitleFontSize = 19;
// A width for `text` in a bar's font (the same estimate labels use), for laying out.
double barTextWidth(const std::string& text, double pointSize = kBarItemFontSize);
// The room an item takes in a bar: its own width when set, else what it shows and some room
// around (0 for a space).
double barItemWidth(const BarButtonItem& item);
// The room of a back item showing `text`.
double barBackItemWidth(const std::string& text);
// Room between a bar's edge and its outer items, and between two items.
constexpr double kBarEdgeInset = 6;
constexpr double kBarItemGap = 4;

// What toolbars and navigation bars share: their look, and pressing their items. A touch that
// ends on the slot it began on presses it (a disabled item takes none).
class BarView : public View {
public:
    using View::View;
    // Where the items are shown, left to right (the title last).
    virtual std::vector<BarSlot> slots() const { return {}; }
    // The slot under `point` (in the bar's bounds) that takes presses; -1 when none.
    int pressableSlotAt(Point point) const;

    void touchesBegan(const std::vector<Touch>& touches, const Event& event) override;
    void touchesMoved(const std::vector<Touch>& touches, const Event& event) override;
    void touchesEnded(const std::vector<Touch>& touches, const Event& event) override;
    void touchesCancelled(const std::vector<Touch>& touches, const Event& event) override;
    BarStyle barStyle() const { return barStyle_; }
    void setBarStyle(BarStyle style);
    const std::optional<Color>& tintColor() const { return tintColor_; }
    void setTintColor(std::optional<Color> color);
    bool isTranslucent() const { return translucent_; }
    void setTranslucent(bool on) { translucent_ = on; }

protected:
    // What a press of the slot does.
    virtual void pressSlot(const BarSlot& slot);

private:
    BarStyle barStyle_ = BarStyle::Default;
    std::optional<Color> tintColor_;
    bool translucent_ = false;
    int pressedSlot_ = -1;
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
    // From the left edge; flexible spaces share what the others leave.
    std::vector<BarSlot> slots() const override;

private:
    std::vector<std::shared_ptr<BarButtonItem>> items_;
};

}  // namespace platform
