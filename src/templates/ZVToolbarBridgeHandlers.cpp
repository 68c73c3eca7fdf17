/*
 * Wires two bridge commands to the screen held in the route context: each handler forwards to that
 * screen and reports Taken. Neither command reaches its handler through the route table until
 * installToolbarBridgeHandlers has run.
 */
#include "templates/ZVToolbarBridgeHandlers.h"

#include "templates/ZVBridgeRouteTable.h"
#include "templates/ZVViewController.h"

namespace {

namespace Cmd = ZVBridgeCommand;

ZVBridgeHandled loadPopOver(ZVRouteContext& c) {
    c.screen.loadPopOverForRequest(c.request);
    return ZVBridgeHandled::Taken;
}

ZVBridgeHandled updateContext(ZVRouteContext& c) {
    c.screen.updateToolbarContentAfterDelay();
    return ZVBridgeHandled::Taken;
}

}  // namespace

void installToolbarBridgeHandlers() {
    ZVBridgeRouteTable::installHandler(Cmd::loadPopOverForRequest, loadPopOver);
    ZVBridgeRouteTable::installHandler(Cmd::updateToolbarContentAfterDelay, updateContext);
}
