/*
 * Installs one handler per posting command in the bridge route table; each calls the screen of its
 * route context and reports the command as taken.
 */
#include "engagement/SocialBridgeHandlers.h"

#include "templates/ZVBridgeRouteTable.h"
#include "templates/ZVViewController.h"

void installSocialBridgeHandlers() {
    ZVBridgeRouteTable::installHandler(ZVBridgeCommand::postToFaceBook, [](ZVRouteContext& c) {
        c.screen.postToFaceBook();
        return ZVBridgeHandled::Taken;
    });
    ZVBridgeRouteTable::installHandler(ZVBridgeCommand::twitterThis, [](ZVRouteContext& c) {
        c.screen.twitterThis();
        return ZVBridgeHandled::Taken;
    });
}
