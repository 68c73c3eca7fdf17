/*
 * Registers the route handler that gives a feedback request and its web view to the shared review
 * manager, and converts the manager's answer into a route result.
 */
#include "accounts/ReviewBridgeHandlers.h"

#include "accounts/ZLUserReviewManager.h"
#include "templates/ZVBridgeRouteTable.h"

void installReviewBridgeHandlers() {
    ZVBridgeRouteTable::installHandler(ZVBridgeCommand::handleFeebackRequest, [](ZVRouteContext& c) {
        return fromShouldLoad(ZLUserReviewManager::sharedManager().handleFeebackRequest(c.request, &c.webView));
    });
}
