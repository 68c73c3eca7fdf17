/*
 * Computes a grid of coloured rectangles from a size and two counts, and paints them over the
 * background colour. The setters store a value and ask for a redraw; the geometry is worked out
 * again in drawImage from the size it is given, so no rectangle is kept that could go stale. The
 * computation is static and depends on its arguments alone, so it can run without a view.
 */
#include "screens/richtext/ZLSquareBoxDesignView.h"

#include "platform/LazyDrawing.h"

#include <algorithm>
#include <cmath>

#include "screens/richtext/ZLDrawingSurface.h"

namespace {

// A grid is an ornament of a few squares: more are not drawn.
constexpr long kMostSquares = 10000;

}  // namespace

ZLSquareBoxDesignView::ZLSquareBoxDesignView(const platform::Rect& frame, const platform::Color& themeColor)
    : platform::DrawnView(frame), themeColor_(themeColor) {
    setBackgroundColor(platform::Color::whiteColor());
}

void ZLSquareBoxDesignView::setNumberOfColumns(long columns) {
    numberOfColumns_ = columns;
    setNeedsDrawing();
}

void ZLSquareBoxDesignView::setNumberOfRows(long rows) {
    numberOfRows_ = rows;
    setNeedsDrawing();
}

void ZLSquareBoxDesignView::setThemeColor(const platform::Color& color) {
    themeColor_ = color;
    setNeedsDrawing();
}

std::vector<ZLSquareBoxDesignView::Square> ZLSquareBoxDesignView::squares(platform::Size size, long columns, long rows,
                                                                          const platform::Color& themeColor) {
    std::vector<Square> out;
    // Both counts are held to the limit before they are multiplied: the product then stays within
    // 100,000,000 and cannot overflow a long, even one of 32 bits.
    if (columns < 1 || rows < 1 || columns > kMostSquares || rows > kMostSquares || columns * rows > kMostSquares)
        return out;
    // A width of 300 with 3 columns gives a gap of floor(300 / 30) = 10 and squares (300 - 20) / 3
    // = 93.33 wide; at a width of 60 the floor gives 2, so the minimum of 3 applies.
    const double gap = std::max<double>(kMinimumGap, std::floor(size.width / double(columns * 10)));
    const double squareWidth = (size.width - double(columns - 1) * gap) / double(columns);
    const double verticalGap = std::max<double>(kMinimumGap, std::floor(size.height / double(rows * 10)));
    const double squareHeight = (size.height - double(rows - 1) * verticalGap) / double(rows);

    const platform::Color lightGrey = platform::Color::rgba(0.91, 0.91, 0.91, 1);
    const platform::Color black = platform::Color::blackColor();
    // Listed in reading order, so the diagonal fade depends on three columns: with four, the
    // second row starts at the fifth entry, light grey.
    const platform::Color firstNine[] = {themeColor, themeColor, lightGrey, themeColor, lightGrey,
                                         black,      lightGrey,  black,     black};
    for (long i = 0; i < columns * rows; ++i) {
        const long column = i % columns, row = i / columns;
        // Squares after the ninth keep the colour of the one before them.
        const platform::Color color = firstNine[std::min<long>(i, 8)];
        out.push_back({{double(column) * (squareWidth + gap), double(row) * (squareHeight + verticalGap), squareWidth,
                        squareHeight},
                       color});
    }
    return out;
}

std::optional<platform::Image> ZLSquareBoxDesignView::drawImage(platform::Size size, double scale) {
    return ZLPaintImage(size, scale, [&](cairo_t* cr) {
        ZLSetSourceColor(cr, backgroundColor().value_or(platform::Color::whiteColor()));
        cairo_paint(cr);
        for (const Square& square : squares(size, numberOfColumns_, numberOfRows_, themeColor_)) {
            ZLSetSourceColor(cr, square.color);
            cairo_rectangle(cr, square.rect.origin.x, square.rect.origin.y, square.rect.size.width, square.rect.size.height);
            cairo_fill(cr);
        }
    });
}
