#pragma once
// Substring test of a URL's text, the way screens test request URLs.

#include "platform/Url.h"

#include <string>

// True when the URL's absolute text contains `text`; the empty text never matches.
bool containsString(const platform::Url& url, const std::string& text);
