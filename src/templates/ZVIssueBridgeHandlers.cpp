#include "templates/ZVIssueBridgeHandlers.h"

#include "templates/ZVBridgeRouteTable.h"
#include "templates/ZVViewController.h"

void installIssueBridgeHandlers() {
    namespace Cmd = ZVBridgeCommand;
    ZVBridgeRouteTable::installHandler(Cmd::shouldDownloadIssueRequest, [](ZVRouteContext& c) {
        return fromShouldLoad(c.screen.shouldDownloadIssueRequest(c.request, &c.webView));
    });
    ZVBridgeRouteTable::installHandler(Cmd::shouldDeleteDownloadedIssueForRequest, [](ZVRouteContext& c) {
        return fromShouldLoad(c.screen.shouldDeleteDownloadedIssueForRequest(c.request, &c.webView));
    });
}
