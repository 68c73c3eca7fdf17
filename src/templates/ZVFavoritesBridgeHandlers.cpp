#include "templates/ZVFavoritesBridgeHandlers.h"

#include "templates/ZVBridgeRouteTable.h"
#include "templates/ZVViewController.h"

void installFavoritesBridgeHandlers() {
    ZVBridgeRouteTable::installHandler(ZVBridgeCommand::favRelatedRequest, [](ZVRouteContext& c) {
        return fromShouldLoad(c.screen.favRelatedRequest(c.request, &c.webView));
    });
}
