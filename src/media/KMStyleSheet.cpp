/*
 * Holds label looks in a map from name to KMStyle, seeded with three built-in entries when the
 * sheet is constructed. A caller fetches a copy by name and pushes it onto a label with
 * applyToLabel; nothing links the label back to the sheet, so a later setStyle affects only labels
 * styled after it.
 */
#include "media/KMStyleSheet.h"

#include <memory>

#include "platform/SharedInstances.h"

void KMStyle::applyToLabel(platform::Label& label) const {
    label.setFont(font);
    label.setTextColor(textColor);
    label.setBackgroundColor(backgroundColor);
    label.setTextAlignment(textAlignment);
    label.setNumberOfLines(numberOfLines);
    label.setShadowColor(shadowColor);
    label.setShadowOffset(shadowOffset);
}

// The sheet is built on first use and dropped by the registered reset; the next call builds a
// fresh one, losing any setStyle changes. Don't keep the reference across a reset.
KMStyleSheet& KMStyleSheet::globalStyleSheet() {
    static std::unique_ptr<KMStyleSheet> sheet;
    static const bool registered = platform::SharedInstances::registerReset(
        "KMStyleSheet", platform::ResetStage::Model, [] { sheet.reset(); });
    (void)registered;
    if (!sheet) sheet = std::make_unique<KMStyleSheet>();
    return *sheet;
}

KMStyleSheet::KMStyleSheet() {
    // White on the photo browser's black, with a shadow so that it reads over a light photo too.
    KMStyle caption;
    caption.font = platform::Font::systemFont(18);
    caption.shadowColor = platform::Color::withWhite(0, 0.8);
    caption.shadowOffset = {0, 1};
    styles_["photoCaption"] = caption;

    KMStyle status;
    status.font = platform::Font::boldSystemFont(17);
    status.textColor = platform::Color::withWhite(0.9);
    status.shadowColor = platform::Color::withWhite(0, 0.8);
    status.shadowOffset = {0, 1};
    styles_["photoStatusLabel"] = status;

    // The grid's thumbnails: a light square until the picture is there.
    KMStyle thumb;
    thumb.backgroundColor = platform::Color::withWhite(0.85);
    styles_["thumbView:"] = thumb;
}

// Returns a copy, so editing the result leaves the sheet unchanged.
std::optional<KMStyle> KMStyleSheet::styleWithSelector(const std::string& selector) const {
    auto found = styles_.find(selector);
    if (found == styles_.end()) return std::nullopt;
    return found->second;
}

void KMStyleSheet::setStyle(const std::string& selector, KMStyle style) { styles_[selector] = std::move(style); }
