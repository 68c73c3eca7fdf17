/*
 * Registers two bridge commands with the route table, each passing its request and web view to
 * GenericRequestHandler and its result through fromShouldLoad.
 */
#include "networking/GenericBridgeHandlers.h"

#include "networking/GenericRequestHandler.h"
#include "templates/ZVBridgeRouteTable.h"

void installGenericBridgeHandlers() {
    ZVBridgeRouteTable::installHandler(ZVBridgeCommand::handleGenericRequest, [](ZVRouteContext& c) {
        return fromShouldLoad(GenericRequestHandler::handleGenericRequest(c.request, c.webView));
    });
    ZVBridgeRouteTable::installHandler(ZVBridgeCommand::handleGenericAppsURLRequest, [](ZVRouteContext& c) {
        // Without a command there is nothing to dereference, so the call is reported as not taken.
        return c.command ? fromShouldLoad(GenericRequestHandler::handleGenericAppsURLRequest(*c.command, c.webView))
                         : ZVBridgeHandled::NotTaken;
    });
}
