/*
 * Shows one round dot per page, the current one opaque and the rest faint; both setters clamp
 * their value and rebuild the whole row.
 */
#include "platform/ui/PageControl.h"

#include <algorithm>

namespace platform {

namespace {
constexpr double kDot = 7;
constexpr double kGap = 9;
}  // namespace

void PageControl::setNumberOfPages(long pages) {
    pages_ = std::max(0L, pages);
    // Needs the new pages_: going from 5 pages to 3 moves current page 4 to 2, and no pages at all
    // gives 0.
    current_ = std::clamp(current_, 0L, std::max(0L, pages_ - 1));
    rebuild();
}

void PageControl::setCurrentPage(long page) {
    current_ = std::clamp(page, 0L, std::max(0L, pages_ - 1));
    rebuild();
}

void PageControl::rebuild() {
    while (!subviews().empty()) subviews().back()->removeFromSuperview();
    for (long i = 0; i < pages_; ++i) {
        auto dot = std::make_shared<View>(Rect(0, 0, kDot, kDot));
        dot->setCornerRadius(kDot / 2);
        dot->setBackgroundColor(Color::whiteColor().withAlpha(i == current_ ? 1.0 : 0.35));
        dot->setUserInteractionEnabled(false);
        addSubview(dot);
    }
    layoutSubviews();
}

void PageControl::layoutSubviews() {
    const Size size = bounds().size;
    // Three pages take 3 * 7 + 2 * 9 = 39, so in a width of 100 the dots start at 30.5, 46.5 and
    // 62.5.
    const double width = static_cast<double>(pages_) * kDot + static_cast<double>(std::max(0L, pages_ - 1)) * kGap;
    double x = (size.width - width) / 2;
    for (const auto& dot : subviews()) {
        dot->setFrame(Rect(x, (size.height - kDot) / 2, kDot, kDot));
        x += kDot + kGap;
    }
    View::layoutSubviews();
}

}  // namespace platform
