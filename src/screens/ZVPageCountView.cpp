#include "screens/ZVPageCountView.h"

ZVPageCountView::ZVPageCountView(const platform::Rect& frame) : platform::View(frame) {
    setBackgroundColor(platform::Color::rgba(0, 0, 0, 0.5));
    setCornerRadius(5);
    mLabel = std::make_shared<platform::Label>(platform::Rect(0, 0, frame.size.width, frame.size.height));
    mLabel->setBackgroundColor(platform::Color::clearColor());
    mLabel->setTextColor(platform::Color::whiteColor());
    mLabel->setTextAlignment(platform::TextAlignment::Center);
    mLabel->setAutoresizingMask(platform::ViewAutoresizingFlexibleWidth | platform::ViewAutoresizingFlexibleHeight);
    addSubview(mLabel);
}

void ZVPageCountView::layoutSubviews() {
    platform::View::layoutSubviews();
    mLabel->setFrame(platform::Rect(0, 0, bounds().size.width, bounds().size.height));
}

void ZVPageCountView::updatePageCount(int64_t index, int64_t total) {
    mTotal = total;
    updatePageCount(index);
}

void ZVPageCountView::updatePageCount(int64_t index) {
    mLabel->setText(std::to_string(index + 1) + " of " + std::to_string(mTotal));
}
