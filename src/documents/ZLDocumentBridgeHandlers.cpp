#include "documents/ZLDocumentBridgeHandlers.h"

#include "documents/ZLDocumentRequestHandler.h"
#include "templates/ZVBridgeRouteTable.h"

void installDocumentBridgeHandlers() {
    ZVBridgeRouteTable::installHandler(ZVBridgeCommand::documentRequest, [](ZVRouteContext& c) {
        return fromShouldLoad(ZLDocumentRequestHandler::sharedHandler().documentRequest(c.request, &c.webView));
    });
}
