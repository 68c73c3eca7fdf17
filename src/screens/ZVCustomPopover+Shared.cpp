/*
 * Holds the app's single popover in one function-local slot and decides, for each URL asked for,
 * whether the panel in it can serve again or has to be replaced. The plain accessor reads the same
 * slot without making a panel.
 */
#include "screens/ZVCustomPopover+Shared.h"

#include "core/ZVUtilities.h"
#include "platform/Log.h"
#include "platform/MainLoop.h"
#include "templates/ZVScreenServices.h"

namespace {

std::shared_ptr<ZVCustomPopover>& sharedPopover() {
    static std::shared_ptr<ZVCustomPopover> popover;
    return popover;
}

std::string beforeQuery(const std::string& url) { return url.substr(0, url.find('?')); }

// Queries are ignored when both URLs have one: "a?x=1" matches "a?x=2", but "a" does not match
// "a?x=1".
bool showsSamePage(const std::string& shown, const std::string& asked) {
    if (shown.find('?') != std::string::npos && asked.find('?') != std::string::npos)
        return beforeQuery(shown) == beforeQuery(asked);
    return shown == asked;
}

}  // namespace

std::shared_ptr<ZVCustomPopover> SharedCustomPopoverForUrlString(const std::string& urlString) {
    if (!platform::MainLoop::main().isMainThread())
        ZVLog("[APP_STATE] the shared popover is a screen: asked for off the main thread");
    auto& popover = sharedPopover();
    if (popover && !popover->popOverURL.empty() && showsSamePage(popover->popOverURL, urlString)) return popover;
    // A new panel builds its page afresh when it is first shown; the opener gives it its URL.
    popover = std::make_shared<ZVCustomPopover>(ZVUtilities::getNibNameForKey("ZVCustomPopover"));
    return popover;
}

std::shared_ptr<ZVCustomPopover> currentSharedCustomPopover() { return sharedPopover(); }

namespace zvscreens {

// An empty URL matches no panel that has a page, and a panel without one is not reused, so this
// replaces whatever is there.
void resetSharedCustomPopover() { SharedCustomPopoverForUrlString(""); }

}  // namespace zvscreens
