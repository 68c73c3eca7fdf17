#pragma once
// The fixed colours that markup may name by a word (strokeColor="red").

#include <optional>
#include <string_view>

#include "platform/ui/Geometry.h"

// The colour a word names: "black", "darkGray", "lightGray", "white", "gray", "red", "green",
// "blue", "cyan", "yellow", "magenta", "orange", "purple", "brown" or "clear", spelled exactly so
// (case counts); nothing for any other word.
std::optional<platform::Color> namedColor(std::string_view word);
