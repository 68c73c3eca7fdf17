#pragma once
// Colours from the texts the server, the customization file and the pages give.

#include <optional>
#include <string>

#include "platform/ui/Geometry.h"

// Six hexadecimal digits with an optional leading "#" ("#ff8000", "FF8000"), blanks and newlines
// around them ignored; any other text gives black.
platform::Color colorForHex(const std::string& text);

// "red,green,blue,alpha" with red, green and blue from 0 to 255 and alpha from 0 to 1
// ("66,65,67,1"); nothing unless the text has exactly four comma-separated parts.
std::optional<platform::Color> colorFromRGBA(const std::string& text);
// The same text read strictly: four plain decimal numbers (blanks around them allowed), red, green
// and blue from 0 to 255, alpha from 0 to 1; nothing for any other text.
std::optional<platform::Color> checkedColorFromRGBA(const std::string& text);

// "#rrggbb", or "#rgb" where each single digit is the channel's value over 255; nothing for
// texts of other lengths.
std::optional<platform::Color> colorWithHexString(const std::optional<std::string>& text);
