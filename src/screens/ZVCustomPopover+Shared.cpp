#include "screens/ZVCustomPopover+Shared.h"

#include "platform/Log.h"
#include "platform/MainLoop.h"
#include "templates/ZVScreenServices.h"

namespace {

std::shared_ptr<ZVCustomPopover>& sharedPopover() {
    static std::shared_ptr<ZVCustomPopover> popover;
    return popover;
}

std::string beforeQuery(const std::string& url) { return url.substr(0, url.find('?')); }

}  // namespace

std::shared_ptr<ZVCustomPopover> SharedCustomPopoverForUrlString(const std::string& urlString) {
    if (!platform::MainLoop::main().isMainThread())
        ZVLog("[APP_STATE] the shared popover is a screen: asked for off the main thread");
    auto& popover = sharedPopover();
    if (popover && !urlString.empty() &&
        (popover->popOverURL == urlString || beforeQuery(popover->popOverURL) == beforeQuery(urlString)))
        return popover;
    popover = std::make_shared<ZVCustomPopover>();
    popover->popOverURL = urlString;
    return popover;
}

std::shared_ptr<ZVCustomPopover> currentSharedCustomPopover() { return sharedPopover(); }

namespace zvscreens {

void resetSharedCustomPopover() { SharedCustomPopoverForUrlString(""); }

}  // namespace zvscreens
