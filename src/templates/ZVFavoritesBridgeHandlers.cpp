/*
 * Passes a page's parsed command and its web view to the screen that handles favourites.
 */
#include "templates/ZVFavoritesBridgeHandlers.h"

#include "templates/ZVBridgeRouteTable.h"
#include "templates/ZVViewController.h"

void installFavoritesBridgeHandlers() {
    ZVBridgeRouteTable::installHandler(ZVBridgeCommand::favRelatedRequest, [](ZVRouteContext& c) {
        // The screen's false becomes Taken; without a parsed command it isn't asked.
        return c.command ? fromShouldLoad(c.screen.favRelatedRequest(*c.command, &c.webView)) : ZVBridgeHandled::NotTaken;
    });
}
