/*
 * Assembles the loading box in its constructor, with the wheel already turning when the box is
 * first shown.
 */
#include "appshell/ZVCustomActivityView.h"

ZVCustomActivityView::ZVCustomActivityView(const platform::Rect& frame) : platform::View(frame) {
    using namespace platform;
    // The alpha is on the background colour alone, so the wheel and the text stay fully opaque.
    setBackgroundColor(Color::blackColor().withAlpha(0.5));
    setOpaque(false);
    setCornerRadius(7);
    setUserInteractionEnabled(false);
    setAutoresizesSubviews(true);
    // With all four margins flexible and the size fixed, the box keeps its relative place when the
    // host view resizes.
    setAutoresizingMask(ViewAutoresizingFlexibleLeftMargin | ViewAutoresizingFlexibleRightMargin |
                        ViewAutoresizingFlexibleTopMargin | ViewAutoresizingFlexibleBottomMargin);

    spinner = std::make_shared<ActivityIndicatorView>(ActivityIndicatorViewStyle::White);
    spinner->setFrame({11, 14, 18, 18});
    spinner->startAnimating();
    addSubview(spinner);

    // Wheel and label share the centre line y = 23 (14 + 18/2 and 12 + 22/2), the middle of a box
    // 46 high.
    messageLabel = std::make_shared<Label>(Rect{34, 12, 100, 22});
    messageLabel->setBackgroundColor(Color::clearColor());
    messageLabel->setOpaque(false);
    messageLabel->setTextColor(Color::whiteColor());
    messageLabel->setText("Loading...");
    messageLabel->setFont(Font::systemFont(18));
    messageLabel->setTextAlignment(TextAlignment::Center);
    messageLabel->setShadowColor(Color::darkGrayColor());
    messageLabel->setShadowOffset({1, 1});
    messageLabel->setAdjustsFontSizeToFitWidth(true);
    addSubview(messageLabel);
}
