#pragma once
// The outside links of the ad and sponsor screens. Their pages and links are not ours: they follow
// the one link rule (templates/ZVLinkRule.h) as an ad's: a web address opens in the in-app browser.

#include <memory>
#include <optional>
#include <string>

class InAppBrowserController;
class ZVViewController;
namespace platform {
class WebView;
}

namespace zvads {

// Whether `link` is an absolute http or https address with a host.
bool isWebLink(const std::optional<std::string>& link);
// A new in-app browser for a web link, pushed with animation on the application's navigation
// controller; any other link goes by the link rule's kinds (a deep link, mail, the store, or told
// that it does not open) and answers nil, as does a missing navigation controller.
std::shared_ptr<InAppBrowserController> openInBrowser(ZVViewController& screen, const std::optional<std::string>& link);

// A web view over the whole of the screen's view, with the screen as its delegate.
std::shared_ptr<platform::WebView> addPageWebView(ZVViewController& screen);

}  // namespace zvads
