#pragma once
// Base of every template screen. Only what the content model asks of it is declared here so
// far; the template-screen work gives the class its views, page loading and bridge router.

#include "platform/Values.h"

#include <optional>
#include <string>

class ZVViewController {
public:
    virtual ~ZVViewController();

    // Re-checks a category kept for offline reading (the screen and the category id). The base
    // screen has nothing to re-check and answers nothing; screens that keep offline categories
    // override it.
    virtual std::optional<platform::Json> checkCatData(ZVViewController* screen, const std::string& categoryId);
};
