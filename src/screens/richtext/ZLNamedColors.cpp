/*
 * Looks a colour word up in a fixed table built on the first call; ZLMarkupParser::readFontTag
 * takes an empty answer as no outline.
 */
#include "screens/richtext/ZLNamedColors.h"

#include <array>
#include <utility>

std::optional<platform::Color> namedColor(std::string_view word) {
    using platform::Color;
    // The length is written by hand, so a sixteenth entry does not compile until 15 is raised.
    static const std::array<std::pair<std::string_view, Color>, 15> kColors{{
        {"black", Color::blackColor()},
        {"darkGray", Color::darkGrayColor()},
        {"lightGray", Color::lightGrayColor()},
        {"white", Color::whiteColor()},
        {"gray", Color::grayColor()},
        {"red", Color::rgba(1, 0, 0)},
        {"green", Color::rgba(0, 1, 0)},
        {"blue", Color::rgba(0, 0, 1)},
        {"cyan", Color::rgba(0, 1, 1)},
        {"yellow", Color::rgba(1, 1, 0)},
        {"magenta", Color::rgba(1, 0, 1)},
        {"orange", Color::rgba(1, 0.5, 0)},
        {"purple", Color::rgba(0.5, 0, 0.5)},
        {"brown", Color::rgba(0.6, 0.4, 0.2)},
        {"clear", Color::clearColor()},
    }};
    for (const auto& [name, color] : kColors) {
        // "clear" is a match too, so it still gives an outline, unlike an unknown word.
        if (name == word) return color;
    }
    return std::nullopt;
}
