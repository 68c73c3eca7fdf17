#include "networking/GenericNWHandler.h"

#include "networking/GenericUtilities.h"
#include "networking/NSMutableURLRequest+Additions.h"
#include "networking/ZVFailureWords.h"
#include "platform/HttpClient.h"
#include "platform/Log.h"

using platform::Json;

const std::string GenericNWHandler::kWrongStatusOrEmptyResponse = "recived wrong status code or empty response";

namespace {

Json failure(const std::string& reason) { return Json{{"success", "0"}, {"error", reason}}; }

}  // namespace

platform::UrlRequest GenericNWHandler::formServerRequest(const platform::UrlRequest& request, const Json& urlMapping) {
    platform::UrlRequest serverRequest(request.url);
    setAccessToken(serverRequest);
    serverRequest.httpMethod = "POST";
    serverRequest.setKind(platform::RequestKind::ContentJson);
    serverRequest.setValueForHTTPHeaderField("application/json", "Content-Type");
    serverRequest.httpBody = GenericUtilities::httpBody(request, urlMapping);
    return serverRequest;
}

Json GenericNWHandler::getSyncServerResp(const platform::UrlRequest& request) {
    const platform::HttpResult result = platform::HttpClient::shared().send(request);
    if (!result.ok()) return failure(ZVFailureWords::wordsFor({ZVDownloadKind::Content, result.error}).detail);
    // The answer itself may carry the user's data: only its size and status go to the log.
    ZVLog("server Resp=%zu bytes, status %d", result.data.size(), result.statusCode());
    if (result.statusCode() < 200 || result.statusCode() > 299 || result.data.empty()) {
        ZVLog("[GENERIC_BACKEND] status %d is not an answer; the body is dropped", result.statusCode());
        return failure(kWrongStatusOrEmptyResponse);
    }
    ZVGateVerdict verdict;
    const std::optional<ZVFailure> refused = ZVFailureWords::failureOf(ZVDownloadKind::Content, result, &verdict);
    if (!refused) return std::move(*verdict.value);
    // A report of the backend ({"success": "0", …}) is the page's to read.
    if (refused->refusal == ZVRefusal::ErrorObject)
        if (auto parsed = platform::parseJson(result.data)) return *parsed;
    ZVLog("[GENERIC_BACKEND] the answer is refused: %s", verdict.reason.c_str());
    return failure(ZVFailureWords::wordsFor(*refused).detail);
}
