#pragma once
// The synchronous JSON transport of the generic backend, shared by the book, custom-content and
// review services: builds the POST that carries a URL-mapping entry to the platform's v1.0 API
// and turns whatever comes back into a dictionary (or array) the caller can test.
//
// Outcomes: the parsed JSON of a 2xx answer with a JSON body; otherwise a failure dictionary
// {"success": "0", "error": <reason>}, the reason in the failure words (ZVFailureWords: what failed
// and why, an error status or an empty body included). The transport never throws.

#include "platform/UrlRequest.h"
#include "platform/Values.h"

class GenericNWHandler {
public:
    using Json = platform::Json;

    // A POST to the request's URL with the bearer token of the signed-in user,
    // "Content-Type: application/json" and the read-call body for the mapping entry.
    static platform::UrlRequest formServerRequest(const platform::UrlRequest& request, const Json& urlMapping);
    // Sends the request on the calling thread and answers the JSON or the failure dictionary.
    static Json getSyncServerResp(const platform::UrlRequest& request);
};
