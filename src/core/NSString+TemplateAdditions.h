#pragma once
// Page kind of a URL text.

#include "core/ZVTemplateType.h"

#include <string>

// The page kind that a URL text asks for, by the content-server path word that follows the API
// version ("/6.0/categories" ...); a URL with no recognised word is the home page (1).
ZVTemplateType getTemplateTypeFromString(const std::string& urlText);
