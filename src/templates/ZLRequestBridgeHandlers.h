#pragma once
// The request handlers' commands (ZLRequestHandler), installed by their names in
// ZVBridgeCommands.h: the content model as JSON, books, the sign-in context, values pages keep,
// cloud values, custom events, toolbar settings, calendar queries, page events, the network
// status, saving a picture, taking a photo and the remote ad-hoc calls.

void installRequestBridgeHandlers();
