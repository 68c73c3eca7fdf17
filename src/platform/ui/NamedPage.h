#pragma once
// A view that draws a page of its own (a native page in place of a web page) and says the page's
// name, as a web page's title does. The window is named after the page that covers most of the
// screen shown.

#include <string>

namespace platform {

class NamedPage {
public:
    virtual ~NamedPage() = default;
    // The page's name; empty while it has none.
    virtual std::string pageTitle() const = 0;
};

}  // namespace platform
