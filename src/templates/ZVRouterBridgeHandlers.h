#pragma once
// The commands the router performs itself: the page services (device and app launch, logs,
// alerts and prompts, toolbars, sharing, video, outside links, calendar, triggers, mail) and the
// navigation commands (home, stacked screens, content URLs, sections, favourites, the list's back).
// Installed by installBridgeHandlers() at launch, by their names in ZVBridgeCommands.h.
//
// Main thread only (handlers run inside the router).

#include "templates/ZVBridgeCommands.h"

#include <memory>
#include <optional>
#include <string>

namespace platform {
struct UrlRequest;
}
struct ZVRouteContext;
class ZVViewController;

// Both groups below.
void installRouterBridgeHandlers();
// The page services (ZVRouterBridgeHandlers.cpp).
void installRouterCommandBridgeHandlers();
// The navigation commands (ZVRouterBridgeHandlers+Navigation.cpp).
void installRouterNavigationBridgeHandlers();

namespace platform {
class MailComposer;
class MailComposerDelegate;
}  // namespace platform

namespace zvrouter {

// A call into work that a later part of the system performs: logged by its name and the title
// of the work that brings it ("<operation>: pending: <title>").
void pending(const char* operation, const char* issue);

// The work that brings what the commands hand over.
inline constexpr const char* kLinksIssue = "Links, in-app browser and favourites";

// Runs another part's handler with `request` from the same page; logs the hand-over to `issue`
// when that part is not built yet.
void performOrPending(ZVBridgeHandlerName name, ZVRouteContext& context, const platform::UrlRequest& request,
                      const char* issue);

// Opens the outside page of a "target=articles" link in a new URL screen, pushed at once; offline
// the no-connection alert (tag 104) shows and nothing opens. A link to the content server names
// no outside page but our own content: a list opens as the opener's list link opens it; for any
// other address of ours nothing is done and the answer is false, and the caller follows the link
// as one of its page's own.
bool openURLScreen(ZVViewController& opener, const platform::UrlRequest& request);

// Whether the device can keep mail; when it cannot, the no-mail-account alert shows.
bool mailAccountAvailable();

// The composer of a "mailto:" link (recipient, subject, body as HTML, each unescaped), not yet
// shown, or nil after the no-mail-account alert when the device cannot send mail. Its delegate
// is `delegate`.
std::shared_ptr<platform::MailComposer> composerForMailtoURL(const std::string& absoluteURL,
                                                             platform::MailComposerDelegate* delegate);

// A query value with its percent escapes replaced (the value itself when it does not decode).
std::optional<std::string> unescaped(const std::optional<std::string>& value);

}  // namespace zvrouter
