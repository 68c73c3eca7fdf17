#pragma once
// The one rule for the links of an outside page: a site shown in the URL screen or in the in-app
// browser, which is not ours and reaches no command of ours. A mail link opens the mail composer,
// a store link the store's page, a web link marked "external=true" the desktop's browser; web
// pages load in place. Any other link (another program's scheme) is not handed on: the reader
// gives other programs web pages and mail only. What does not open is told in an alert, never
// loaded into a page that cannot show it.
//
// Both screens put every load their outside page asks for to `decide` once their own words
// (their close links, the bridge's refusal) have had their say. Main thread only.

#include "platform/Url.h"
#include "platform/ui/WebView.h"

class ZVViewController;

enum class ZVOutsideLink {
    Load,   // a web page: it loads in place
    Taken,  // mail, the store, the desktop's browser, or told that it does not open
};

namespace ZVOutsidePageLinks {

ZVOutsideLink decide(ZVViewController& screen, const platform::UrlRequest& request, platform::NavigationType navigationType);

// Hands a web page to the desktop's browser; what does not open, at once or once the browser has
// tried, is told in an alert, and so is an address that is no web page.
void openOnDesktop(const platform::Url& url);

}  // namespace ZVOutsidePageLinks
