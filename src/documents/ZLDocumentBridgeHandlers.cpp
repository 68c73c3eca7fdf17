#include "documents/ZLDocumentBridgeHandlers.h"

#include "documents/ZLCustomContentManager.h"
#include "documents/ZLDocumentRequestHandler.h"
#include "templates/ZVBridgeRouteTable.h"
#include "templates/ZVViewController.h"

void installDocumentBridgeHandlers() {
    ZVBridgeRouteTable::installHandler(ZVBridgeCommand::documentRequest, [](ZVRouteContext& c) {
        return c.command ? fromShouldLoad(ZLDocumentRequestHandler::sharedHandler().documentRequest(*c.command, &c.webView))
                         : ZVBridgeHandled::NotTaken;
    });
    // A book's page URL ("…/books/<N>/<owner>/<name>?tmpl=…") is a page URL with a template: the
    // row of such URLs opens it in the book screen. Only book URLs are claimed here; other page
    // URLs with a template keep the rows they take today.
    ZVBridgeRouteTable::installUrlTest(ZVBridgeUrlTest::isCustomCategoryTemplateURLRequest, [](const ZVRouteContext& c) {
        return c.sContains("/books/") && ZVViewController::isCustomCategoryTemplateURLRequest(c.request);
    });
    ZVBridgeRouteTable::installHandler(ZVBridgeCommand::processCustomContentRequest, [](ZVRouteContext& c) {
        return fromShouldLoad(ZLCustomContentManager::sharedManager().processCustomContentRequest(c.request, &c.webView));
    });
}
