#pragma once
// The look of the media screens' labels, kept under names ("photoCaption", "photoStatusLabel") so
// that a view asks for a style by what it shows rather than spelling out fonts and colours.

#include <map>
#include <optional>
#include <string>

#include "platform/ui/Label.h"

struct KMStyle {
    platform::Font font = platform::Font::systemFont(17);
    platform::Color textColor = platform::Color::whiteColor();
    std::optional<platform::Color> backgroundColor;  // none: transparent
    platform::TextAlignment textAlignment = platform::TextAlignment::Center;
    int numberOfLines = 0;                            // 0: as many as the text needs
    std::optional<platform::Color> shadowColor;
    platform::Size shadowOffset{0, -1};

    void applyToLabel(platform::Label& label) const;
};

class KMStyleSheet {
public:
    // The style sheet every media view reads (the built-in styles; a customization may replace one).
    static KMStyleSheet& globalStyleSheet();

    KMStyleSheet();
    // The style of that name; nullopt for a name the sheet does not hold.
    std::optional<KMStyle> styleWithSelector(const std::string& selector) const;
    void setStyle(const std::string& selector, KMStyle style);

private:
    std::map<std::string, KMStyle> styles_;
};
