/*
 * Builds the bar's controls and passes their taps on to the delegate. The bar is first constructed
 * and then built: Done is placed from the left edge, the switch from the right edge and, on
 * tablets, the title in the space left over. The controls' actions reach the bar through a weak
 * pointer, and a tap with no delegate set does nothing.
 */
#include "pdfreader/ThumbsMainToolbar.h"

#include "pdfreader/ReaderTexts.h"
#include "platform/ui/Application.h"

using platform::Color;
using platform::Rect;

std::shared_ptr<ThumbsMainToolbar> ThumbsMainToolbar::create(const Rect& frame, const std::string& title,
                                                             bool withOutline) {
    // Construction and build are separate steps because build calls shared_from_this, which needs
    // a shared_ptr that already owns the bar.
    std::shared_ptr<ThumbsMainToolbar> toolbar(new ThumbsMainToolbar(frame));
    toolbar->build(title, withOutline);
    return toolbar;
}

ThumbsMainToolbar::ThumbsMainToolbar(const Rect& frame) : UIXToolbarView(frame) {}

void ThumbsMainToolbar::build(const std::string& title, bool withOutline) {
    const double W = bounds().width();
    const std::string doneText = ReaderLocalizedString("Done");
    // The 15 must match the font size set below, or the measured width no longer fits the text; a
    // text 36 points wide makes a 60-point button.
    const double doneWidth = ReaderTextWidth(doneText, 15) + 24;

    doneButton_ = std::make_shared<platform::Button>(Rect(8, 8, doneWidth, 30));
    doneButton_->setTitle(doneText);
    doneButton_->titleLabel().setFont(platform::Font::systemFont(15));
    doneButton_->setTitleColor(Color::withWhite(0.0, 1.0));
    doneButton_->setTitleColor(Color::whiteColor(), platform::ControlStateHighlighted);
    doneButton_->setAutoresizingMask(platform::ViewAutoresizingNone);
    doneButton_->setExclusiveTouch(true);
    // A strong pointer here would form a cycle: the bar owns the button, and the button owns the
    // action.
    std::weak_ptr<ThumbsMainToolbar> weak = std::static_pointer_cast<ThumbsMainToolbar>(shared_from_this());
    doneButton_->addAction([weak](platform::Control& c) {
        if (auto self = weak.lock()) self->doneButtonTapped(static_cast<platform::Button&>(c));
    }, platform::ControlEventTouchUpInside);
    addSubview(doneButton_);

    std::vector<platform::SegmentedControl::Item> items;
    // The order must follow the segment constants. The outline comes last, so leaving it out keeps
    // the other indexes, and a missing image still takes up its segment.
    items.emplace_back(platform::Image::named("Reader-Thumbs").value_or(platform::Image()));
    items.emplace_back(platform::Image::named("Reader-Mark-Y").value_or(platform::Image()));
    if (withOutline) items.emplace_back(platform::Image::named("Reader-Outline").value_or(platform::Image()));
    // 39 points a segment.
    const double controlWidth = 39.0 * double(items.size());
    showControl_ = std::make_shared<platform::SegmentedControl>(std::move(items));
    showControl_->setFrame(Rect(W - controlWidth - 8, 8, controlWidth, 30));
    showControl_->setAutoresizingMask(platform::ViewAutoresizingFlexibleLeftMargin);
    showControl_->setSelectedSegmentIndex(kAllPagesSegment);
    showControl_->setExclusiveTouch(true);
    showControl_->setTintColor(Color::blackColor());
    showControl_->addAction([weak](platform::Control& c) {
        if (auto self = weak.lock()) self->showControlTapped(static_cast<platform::SegmentedControl&>(c));
    }, platform::ControlEventValueChanged);
    addSubview(showControl_);

    if (platform::Application::shared().isTablet()) {
        // Leaves 8 points on both sides: with W 768, Done 60 and a switch of 117, the title runs
        // from 76 to 635 and the switch starts at 643.
        titleLabel_ = std::make_shared<platform::Label>(Rect(doneWidth + 16, 8, W - doneWidth - controlWidth - 32, 28));
        titleLabel_->setTextAlignment(platform::TextAlignment::Center);
        titleLabel_->setFont(platform::Font::systemFont(19));
        titleLabel_->setTextColor(Color::blackColor());
        titleLabel_->setBackgroundColor(Color::clearColor());
        titleLabel_->setAutoresizingMask(platform::ViewAutoresizingFlexibleWidth);
        titleLabel_->setAdjustsFontSizeToFitWidth(true);
        titleLabel_->setMinimumScaleFactor(0.75);
        titleLabel_->setText(title);
        addSubview(titleLabel_);
    }
}

void ThumbsMainToolbar::doneButtonTapped(platform::Button& button) {
    if (delegate_) delegate_->tappedInToolbarDoneButton(*this, button);
}

void ThumbsMainToolbar::showControlTapped(platform::SegmentedControl& control) {
    if (delegate_) delegate_->tappedInToolbarShowControl(*this, control);
}
