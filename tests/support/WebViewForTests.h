#pragma once
// What a test asks a web view about the rule of our page: whether the page now shown is ours. The
// program asks the rule only about a load in hand (ZVPageLoad); this is for tests only.

#include "platform/ui/WebView.h"

namespace platform {

struct WebViewTestAccess {
    static bool showsOwnPage(const WebView& web) { return web.showsOwnPage(); }
};

}  // namespace platform

namespace zvtest {

// Whether the page `web` now shows is ours.
inline bool showsOwnPage(const platform::WebView& web) { return platform::WebViewTestAccess::showsOwnPage(web); }

}  // namespace zvtest
