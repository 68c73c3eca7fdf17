#pragma once
// The ornament beside the native article's category title: a grid of squares, by default 3 by 3,
// the theme colour in the top-left corner fading through light grey to black in the bottom-right
// one, on white.
//
// Main thread only.

#include <vector>

#include "platform/ui/DrawnView.h"

class ZLSquareBoxDesignView : public platform::DrawnView {
public:
    // One square of the grid.
    struct Square {
        platform::Rect rect;
        platform::Color color;
        bool operator==(const Square&) const = default;
    };

    // Gaps are a tenth of a square's share of the side, at least this many points.
    static constexpr long kMinimumGap = 3;

    ZLSquareBoxDesignView(const platform::Rect& frame, const platform::Color& themeColor);
    std::string className() const override { return "ZLSquareBoxDesignView"; }

    long numberOfColumns() const { return numberOfColumns_; }
    void setNumberOfColumns(long columns);
    long numberOfRows() const { return numberOfRows_; }
    void setNumberOfRows(long rows);
    const platform::Color& themeColor() const { return themeColor_; }
    void setThemeColor(const platform::Color& color);

    // The squares of a `columns` × `rows` grid in a view of `size`, row by row, left to right;
    // none when either count is below 1.
    static std::vector<Square> squares(platform::Size size, long columns, long rows, const platform::Color& themeColor);

protected:
    std::optional<platform::Image> drawImage(platform::Size size, double scale) override;

private:
    long numberOfColumns_ = 3;
    long numberOfRows_ = 3;
    platform::Color themeColor_;
};
