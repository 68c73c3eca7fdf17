#pragma once
// The generic backend's bridge commands: page loads on the generic-backend base and the
// "http://appsurl/v1.0/…" calls (GenericRequestHandler).

void installGenericBridgeHandlers();
