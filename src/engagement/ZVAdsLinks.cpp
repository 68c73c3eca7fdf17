/*
 * Helpers for screens that show outside pages: one tests a link, one hands it to the shared link
 * rule, and one lays a web view over the screen.
 */
#include "engagement/ZVAdsLinks.h"

#include "appshell/Zelvo_IPadAppDelegate.h"
#include "core/ZVUtilities.h"
#include "engagement/InAppBrowserController.h"
#include "platform/Log.h"
#include "platform/Url.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/WebView.h"
#include "templates/ZVLinkRule.h"
#include "templates/ZVViewController.h"

#include <algorithm>
#include <cctype>

namespace zvads {

// A missing link answers false before any address is parsed.
bool isWebLink(const std::optional<std::string>& link) {
    return link && platform::Url(*link).isWebUrl();
}

std::shared_ptr<InAppBrowserController> openInBrowser(ZVViewController& screen, const std::optional<std::string>& link) {
    return ZVLinkRule::open(screen, link);
}

std::shared_ptr<platform::WebView> addPageWebView(ZVViewController& screen) {
    // Starts at the view's bounds, its own coordinates; the flexible mask keeps it covering the
    // view when that is resized.
    auto page = platform::WebView::create(screen.view().bounds());
    page->setAutoresizingMask(platform::ViewAutoresizingFlexibleWidth | platform::ViewAutoresizingFlexibleHeight);
    page->setDelegate(&screen);
    screen.view().addSubview(page);
    return page;
}

}  // namespace zvads
