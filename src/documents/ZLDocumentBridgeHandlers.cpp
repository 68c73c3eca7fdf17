#include "documents/ZLDocumentBridgeHandlers.h"

#include "documents/ZLCustomContentManager.h"
#include "documents/ZLDocumentRequestHandler.h"
#include "templates/ZVBridgeRouteTable.h"

void installDocumentBridgeHandlers() {
    ZVBridgeRouteTable::installHandler(ZVBridgeCommand::documentRequest, [](ZVRouteContext& c) {
        return fromShouldLoad(ZLDocumentRequestHandler::sharedHandler().documentRequest(c.request, &c.webView));
    });
    ZVBridgeRouteTable::installHandler(ZVBridgeCommand::processCustomContentRequest, [](ZVRouteContext& c) {
        return fromShouldLoad(ZLCustomContentManager::sharedManager().processCustomContentRequest(c.request, &c.webView));
    });
}
