#pragma once
// The document commands of template pages (ZLDocumentRequestHandler), asked of every bridge
// request at their row of the route table.

void installDocumentBridgeHandlers();
