/*
 * Builds the POST for a generic-backend read and turns its outcome into JSON, so that callers test
 * one kind of value for success and failure alike. formServerRequest only prepares a request;
 * getSyncServerResp sends any request given to it and holds the calling thread until the answer is
 * judged.
 */
#include "networking/GenericNWHandler.h"

#include "networking/GenericUtilities.h"
#include "networking/NSMutableURLRequest+Additions.h"
#include "networking/ZVFailureWords.h"
#include "platform/HttpClient.h"
#include "platform/Log.h"

using platform::Json;

namespace {

// GenericRequestHandler::isStorable reads the text "0" as zero, so a failure made here is not kept
// as content.
Json failure(const std::string& reason) { return Json{{"success", "0"}, {"error", reason}}; }

}  // namespace

platform::UrlRequest GenericNWHandler::formServerRequest(const platform::UrlRequest& request, const Json& urlMapping) {
    // Only the URL is taken over; the original request goes into the body through httpBody.
    platform::UrlRequest serverRequest(request.url);
    setAccessToken(serverRequest);
    serverRequest.httpMethod = "POST";
    serverRequest.setKind(platform::RequestKind::ContentJson);
    serverRequest.setValueForHTTPHeaderField("application/json", "Content-Type");
    serverRequest.httpBody = GenericUtilities::httpBody(request, urlMapping);
    return serverRequest;
}

Json GenericNWHandler::getSyncServerResp(const platform::UrlRequest& request) {
    const ZVJudgedAnswer answer = ZVDownloadGate::fetch(ZVDownloadKind::GenericBackend, request);
    if (answer.transportError()) return failure(ZVFailureWords::wordsFor(answer.failure()).detail());
    // The answer itself may carry the user's data: only its size and status go to the log.
    ZVLog("server Resp=%zu bytes, status %d", answer.reportBody().size(), answer.statusCode());
    if (answer.accepted()) return answer.value();
    // A report of the backend ({"success": "0", …}) is the page's to read.
    if (answer.refusal() == ZVRefusal::ErrorObject)
        if (auto parsed = platform::parseJson(answer.reportBody())) return *parsed;
    // A report that does not parse also ends up here and becomes a failure dictionary.
    ZVLog("[GENERIC_BACKEND] the answer is refused: %s", answer.reason().c_str());
    return failure(ZVFailureWords::wordsFor(answer.failure()).detail());
}
