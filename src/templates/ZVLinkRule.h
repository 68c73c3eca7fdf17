#pragma once
// The one rule for every link a page of the reader follows, on our pages and outside ones alike:
// what opens in place, in the in-app browser, as a deep link, in another program, or is told
// "Not opened". Every screen that shows a web page hands the loads its page asks for to `follow`
// once its own words (its close links, the commands of our page) have had their say, and an ad's
// link without a page goes to `open`; no screen tells link kinds itself.
//
// Whether an address is ours is decided by where it points: the bridge, or the origin (scheme,
// host and port) of the content server, the resources server or the platform's API server with a
// path below that server's base ("/6.0/…"). Our server's address appearing elsewhere in a link
// makes it no page of ours: "http://other/share?u=http://<our server>/…" is another site's page,
// and so is an article's public page ("<site>/4.0/article/…", which a gallery's related page
// opens) even on our server's host: it opens in the in-app browser.
//
// By kind, from any page:
// - the reader's own scheme is a deep link: handed to the reader's deep-link handling as the
//   desktop would hand it back (`platform::Application::deliverOpenURL`), told when not taken;
// - a store link (the store's host) shows the store's page;
// - another program's scheme (tel:, anything but web, mail, blank and files) is told "Not opened":
//   the reader hands other programs web pages and mail only;
// - mail opens the reader's composer; "external=true" on a followed web link, the desktop's browser.
// By page: our page's other links go to the bridge router's rows (template screens), which open
// another site's page in the in-app browser; a page that browses loads web pages in place; an ad's
// page opens a followed web link in the in-app browser. A file of the desktop loads only when the
// program shows it or our page's own script or anchor asks for it; a link a person follows to one
// is told, from any page.
//
// Main thread only. Made in ZVViewController+Links.cpp.

#include "platform/Url.h"
#include "platform/UrlRequest.h"
#include "platform/ui/WebView.h"

#include <memory>
#include <optional>
#include <string>

class InAppBrowserController;
class ZVViewController;

// What a link is, by its scheme and, for a web address, its origin.
enum class ZVLinkKind {
    Ours,          // the bridge, or a web address of our servers
    Web,           // a web address of another site
    Store,         // the store's web or app link
    ReaderScheme,  // the reader's own scheme: a deep link
    Mail,          // "mailto:"
    Blank,         // "about:"
    File,          // a file of the desktop
    OtherProgram,  // any other scheme
};

// What the pages of a screen do with the web links they follow.
enum class ZVLinkPlace {
    Router,  // a template screen: our page's links go to the bridge router's rows; an outside page it shows browses
    Browse,  // a page that browses (the in-app browser's, the URL screen's outside page, the offers page): in place
    Ad,      // an ad's page: a followed web link opens in the in-app browser, the page itself loads in place
};

namespace ZVLinkRule {

ZVLinkKind kindOf(const platform::Url& url);
// The address lies below one of our servers' bases (or it is the bridge).
bool isOurs(const platform::Url& url);
// A blank page ("about:blank", "about:blank#…"): told by its scheme, never by the text appearing
// elsewhere in a link.
bool isBlankPage(const platform::Url& url);
// A page of the video site (its host or one below it), whose links the video rows take: told by
// the host, never by the site's name appearing elsewhere in a link.
bool isVideoSite(const platform::Url& url);
// A page of our servers whose path holds `marker` ("/article/", "/articles/").
bool isOurPage(const platform::Url& url, std::string_view marker);

// The one decision for every load a page of `screen` is about to start: true lets the page load it.
bool follow(ZVViewController& screen, platform::WebView& page, const platform::UrlRequest& request,
            platform::NavigationType navigationType, ZVLinkPlace place);
// The same for a page of a screen that is no template screen (the sign-in, net-id and workspace
// pages): it browses, and mail and store links go to the desktop's programs.
bool follow(platform::WebView& page, const platform::UrlRequest& request, platform::NavigationType navigationType);

// An ad's link that comes with no page (a picture's): a web address opens the in-app browser,
// pushed with animation on the application's navigation controller, and is answered; any other
// link follows the rule by its kind (a deep link, mail, the store, or told) and answers nil.
std::shared_ptr<InAppBrowserController> open(ZVViewController& screen, const std::optional<std::string>& link);

// A link no page loads, handed on by its kind: the reader's own scheme as a deep link, web pages
// and mail to the desktop's programs; anything else, and whatever does not open, is told.
void leave(const platform::Url& url);

// Hands a web page or mail to the desktop by the one hand-over (ZVFailureWords::handOver); what
// does not open, at once or once the program has tried, is told in an alert, and so is an
// address of any other scheme.
void openOnDesktop(const platform::Url& url);

}  // namespace ZVLinkRule
