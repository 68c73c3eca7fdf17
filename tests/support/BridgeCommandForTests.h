#pragma once
// Commands of the tests' own: a handler's test hands it a command spelled as a page would send it,
// without a page in front. The program has no such way (a command is made for the page that may
// send it, or for the natively drawn page's own reports); this is for tests only.

#include <optional>

#include "core/ZVBridgeCommandUrl.h"
#include "platform/UrlRequest.h"

struct ZVBridgeCommandUrlTestAccess {
    static std::optional<ZVBridgeCommandUrl> spelled(const platform::UrlRequest& request) {
        return ZVBridgeCommandUrl::spelled(request);
    }
};

namespace zvtest {

// The command `request` is when spelled as one; nullopt for any other address.
inline std::optional<ZVBridgeCommandUrl> bridgeCommand(const platform::UrlRequest& request) {
    return ZVBridgeCommandUrlTestAccess::spelled(request);
}

}  // namespace zvtest
