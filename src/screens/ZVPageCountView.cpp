/*
 * Draws the page counter as a centred label in a clear view. The constructor reads the page
 * controller settings once, for the label's width, colour and font, and keeps the custom part in
 * pageCountAttributeSetting. The updatePageCount calls compose the text from the stored total, the
 * page and the start and end texts kept there.
 */
#include "screens/ZVPageCountView.h"

#include "core/UIColor+Additions.h"
#include "core/ZVAppSettingsManager.h"

namespace {

constexpr double kLabelX = 5;
constexpr double kLabelY = 4;
constexpr double kLabelHeight = 22;
constexpr double kDefaultFontSize = 16;

}  // namespace

ZVPageCountView::ZVPageCountView(const platform::Rect& frame) : platform::View(frame) {
    setBackgroundColor(platform::Color::clearColor());
    setOpaque(false);
    setCornerRadius(4);
    setUserInteractionEnabled(false);
    setAutoresizesSubviews(true);
    setAutoresizingMask(platform::ViewAutoresizingFlexibleLeftMargin | platform::ViewAutoresizingFlexibleRightMargin |
                        platform::ViewAutoresizingFlexibleTopMargin | platform::ViewAutoresizingFlexibleBottomMargin);

    const platform::Json info = ZVAppSettingsManager::sharedInstance().getPageControllerInfo();
    const platform::Json* width = platform::objectForKey(info, "width");
    // A width of 60 gives a label of 50, leaving 5 on each side in a view 60 wide; a missing width
    // or one below 10 gives 0, not a negative size.
    const double labelWidth = std::max(0, (width ? platform::intValue(*width) : 0) - 10);
    pageCountLabel = std::make_shared<platform::Label>(platform::Rect(kLabelX, kLabelY, labelWidth, kLabelHeight));
    pageCountLabel->setBackgroundColor(platform::Color::clearColor());
    pageCountLabel->setOpaque(false);
    pageCountLabel->setTextAlignment(platform::TextAlignment::Center);
    pageCountLabel->setAdjustsFontSizeToFitWidth(true);

    const platform::Json* custom = platform::dictionaryForKey(info, "customSettings");
    if (custom) {
        // Copied because info ends with the constructor, while updatePageCount needs the start and
        // end texts later.
        pageCountAttributeSetting = *custom;
        pageCountLabel->setTextColor(colorForHex(platform::textForKey(*custom, "color")));
        // A size that is missing or no positive number keeps the default size.
        const double size = platform::doubleValue(platform::textForKey(*custom, "size"));
        pageCountLabel->setFont(platform::Font{platform::textForKey(*custom, "font"), size > 0 ? size : kDefaultFontSize, false});
    } else {
        pageCountLabel->setTextColor(platform::Color::rgba(0, 0, 0, 0.7));
        pageCountLabel->setFont(platform::Font{"Futura", kDefaultFontSize, false});
    }
    addSubview(pageCountLabel);
}

void ZVPageCountView::updatePageCount(int64_t index, int64_t total) {
    // Stored first, since the call below builds its text from totalCount.
    totalCount = std::to_string(total);
    updatePageCount(index);
}

void ZVPageCountView::updatePageCount(int64_t index) {
    // Index 2 with a total of 10 reads "3 of 10"; a startStyle of "(" and an endStyle of ")" make
    // it "(3 of 10)".
    selectedPage = std::to_string(index + 1);
    std::string text = selectedPage + " of " + totalCount;
    const platform::Json* start = platform::objectForKey(pageCountAttributeSetting, "startStyle");
    const platform::Json* end = platform::objectForKey(pageCountAttributeSetting, "endStyle");
    if (start && end) text = platform::textOf(*start) + text + platform::textOf(*end);
    pageCountLabel->setText(std::move(text));
}
