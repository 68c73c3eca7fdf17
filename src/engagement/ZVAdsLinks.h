#pragma once
// The outside links of the ad and sponsor screens. Their pages and links are not ours: a link
// opens only when it is an http or https address, and only in the in-app browser.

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
// A new in-app browser for the link, pushed with animation on the application's navigation
// controller; nil (and a log line) for a link that is no web address or without a navigation
// controller.
std::shared_ptr<InAppBrowserController> openInBrowser(const std::optional<std::string>& link);

// A web view over the whole of the screen's view, with the screen as its delegate.
std::shared_ptr<platform::WebView> addPageWebView(ZVViewController& screen);

}  // namespace zvads
