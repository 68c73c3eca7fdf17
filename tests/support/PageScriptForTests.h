#pragma once
// Scripts of the tests' own: a test asks a page what it shows with selectors and values it puts
// together at run time. The program has no such way (a page script is code of its own with values
// put in through the escaping); this is for tests only.

#include <string>

#include "platform/ui/PageScript.h"

namespace platform {

struct PageScriptTestAccess {
    static PageScript of(std::string text) { return PageScript(PageScript::Made{}, std::move(text)); }
};

}  // namespace platform

namespace zvtest {

// `text` as a script a test runs in a page.
inline platform::PageScript testScript(std::string text) { return platform::PageScriptTestAccess::of(std::move(text)); }

}  // namespace zvtest
