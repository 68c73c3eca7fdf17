#pragma once
// What the sources of GtkWebView share among themselves (not for other code).

#include <string>

#include "platform/Url.h"

namespace gui {

// The text, freed.
std::string takeText(char* text);
// The URL the engine gives a page loaded from text or bytes handed over with `baseURL`.
std::string contentUrlText(const platform::Url& baseURL);
// Marks an engine widget whose page's keyboard focus is in a field that takes text.
extern const char* const kTypingKey;

}  // namespace gui
