#pragma once
// The request context and the bearer token that every platform call carries.
//
// setAppContext: the body becomes the compact UTF-8 JSON text of ZVUtilities::getAppContextDict
// ({"context": …, "device_id": …}; "context" only for a signed-in provider that has one),
// "Content-Type" becomes "application/json", then setAccessToken runs.
// setAccessToken: "Authorization: Bearer <access_token>" of the active sign-in provider, replacing
// any earlier value; nothing without a provider entry or without a token. With the build's switch
// "enableHttpsJson" on, a request that gets the token goes over https (ZVEndpoints::tokenCall).

#include "platform/UrlRequest.h"

void setAppContext(platform::UrlRequest& request);
void setAccessToken(platform::UrlRequest& request);
