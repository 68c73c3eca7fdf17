#pragma once
// The bridge commands of the screens' data requests: "http://appsurl/getjson/articles/".

void installDataRequestBridgeHandlers();
