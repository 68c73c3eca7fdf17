/*
 * Installs the download and delete handlers, which leave the work to the context's screen and turn
 * its should-load answer into Taken or NotTaken.
 */
#include "templates/ZVIssueBridgeHandlers.h"

#include "templates/ZVBridgeRouteTable.h"
#include "templates/ZVViewController.h"

void installIssueBridgeHandlers() {
    namespace Cmd = ZVBridgeCommand;
    ZVBridgeRouteTable::installHandler(Cmd::shouldDownloadIssueRequest, [](ZVRouteContext& c) {
        // `command` is empty when the URL is no bridge command, so it is tested before being
        // dereferenced.
        return c.command ? fromShouldLoad(c.screen.shouldDownloadIssueRequest(*c.command, &c.webView))
                         : ZVBridgeHandled::NotTaken;
    });
    ZVBridgeRouteTable::installHandler(Cmd::shouldDeleteDownloadedIssueForRequest, [](ZVRouteContext& c) {
        return c.command ? fromShouldLoad(c.screen.shouldDeleteDownloadedIssueForRequest(*c.command, &c.webView))
                         : ZVBridgeHandled::NotTaken;
    });
}
