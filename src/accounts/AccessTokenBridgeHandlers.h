#pragma once
// The signed-in user's token, for the pages of our own that call a service with it.
//
//   http://appsurl/getAccessToken?callback=NAME
//     → oTmpl.NAME({"provider": "<provider name>", "access_token": "<token>"})
//     → oTmpl.NAME(null) when nobody is signed in or the provider has no token
//
// The token is never part of the data every page and frame receives (device information, page
// JSON); only the main frame of one of our own pages can ask for it, and only this way.

void installAccessTokenBridgeHandlers();
