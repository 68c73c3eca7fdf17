/*
 * Builds the sign-in POST from a pair of credentials and sorts the judged answer into four
 * outcomes. The credentials are escaped into the body first, because the length header is counted
 * from the finished body. The sorting relies on the gate's verdict and reads the text only to find
 * a refusal of the credentials.
 */
#include "accounts/ZVSignInRequest.h"

#include <algorithm>
#include <cctype>

#include "accounts/ZVViewerAccount.h"
#include "core/ZVAppSettingsManager.h"
#include "core/ZVConstants.h"
#include "core/ZVEndpoints.h"
#include "platform/UserDefaults.h"

namespace {

// The app list answer is read up to this size (the reader refuses larger answers too).
constexpr long long kMaximumAnswerBytes = 8LL * 1024 * 1024;

}  // namespace

ZVSignInCredentials ZVShowcaseCredentials() { return {ZVShowcaseUserName.value(), ZVShowcasePassword.value()}; }

// Escaping works on the value alone, so the separators of the form stay intact: "a+b c" becomes
// "a%2Bb%20c", with the space as "%20" and not "+".
std::string ZVFormEncodedValue(const std::string& value) {
    static const platform::CharacterSet allowed = platform::CharacterSet::alphanumerics().adding("-._~");
    return platform::addingPercentEncoding(value, allowed);
}

std::string ZVSignInRequestBody(const ZVSignInCredentials& credentials) {
    return "username=" + ZVFormEncodedValue(credentials.username) +
           "&password=" + ZVFormEncodedValue(credentials.password);
}

platform::UrlRequest ZVSignInRequest(const std::string& url, const ZVSignInCredentials& credentials) {
    platform::UrlRequest request = platform::UrlRequest::withString(url);
    request.setKind(platform::RequestKind::Settings);
    request.httpMethod = "POST";
    request.httpBody = ZVSignInRequestBody(credentials);
    request.setValueForHTTPHeaderField("application/xml", "Accept");
    request.setValueForHTTPHeaderField("application/x-www-form-urlencoded", "Content-Type");
    // Counted after escaping, so the body must be set by now. Name "ann" with password "p&q" gives
    // "username=ann&password=p%26q", 27 bytes.
    request.setValueForHTTPHeaderField(std::to_string(request.httpBody.size()), "Content-Length");
    request.timeoutInterval = ZVAppSettingsManager::sharedInstance().getRequestTimeOutTime();
    request.maximumBodyBytes = kMaximumAnswerBytes;
    // The whole exchange gets at least twice the request time-out, and a longer deadline already
    // set is kept. With a time-out of 30 the deadline is 60 or more.
    request.deadlineInterval = std::max(request.deadlineInterval, 2.0 * request.timeoutInterval);
    request.httpShouldHandleCookies = false;
    return request;
}

platform::UrlRequest ZVSignInRequestForRefresh() {
    // The key's presence decides, whatever value it holds.
    const bool showcase = platform::UserDefaults::standardUserDefaults().objectForKey(ZVViewerAccount::kFeaturedAppKey).has_value();
    const ZVSignInCredentials credentials =
        showcase ? ZVShowcaseCredentials()
                 : ZVSignInCredentials{ZVViewerAccount::storedUserName(), ZVViewerAccount::storedPassword()};
    return ZVSignInRequest(ZVEndpoints::current().accountSignInOnDomain(), credentials);
}

// The order of the tests matters: transport errors leave before the status is read, and empty 2xx
// answers before the text is searched. A 403 with the plain text "error: bad login", refused for
// its status, gives InvalidCredentials; the same text under 500 leaves `report` false and gives
// Failure.
ZVSignInAnswerKind ZVSignInAnswerKindOf(const ZVJudgedAnswer& answer) {
    if (answer.accepted()) return ZVSignInAnswerKind::AppList;
    if (answer.transportError()) return ZVSignInAnswerKind::Failure;
    const int status = answer.statusCode();
    const bool success = status >= 200 && status < 300;
    const ZVRefusal refusal = answer.refusal();
    if (success && refusal == ZVRefusal::Empty) return ZVSignInAnswerKind::Empty;
    // The service's refusal is a short report that says "error". Whatever else says "error" (a
    // missing page, a proxy's or a server's error page, an answer that broke off) is a failure of
    // its own, and the stored account stays. The refused answer is read for that report only.
    const std::string& text = answer.reportBody();
    std::string type = answer.response() ? answer.response()->mimeType : std::string();
    // The cast to unsigned char is needed because tolower is undefined for negative values other
    // than EOF.
    std::transform(type.begin(), type.end(), type.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const bool page = type.find("html") != std::string::npos || ZVDownloadGate::looksLikeWebPage(text);
    bool report = false;
    if (success)
        report = refusal == ZVRefusal::NotJson || refusal == ZVRefusal::ErrorObject || refusal == ZVRefusal::WrongShape ||
                 refusal == ZVRefusal::NotItsKind;
    else if (status == 401 || status == 403)
        report = refusal == ZVRefusal::Status && !page;
    if (report && text.find("error") != std::string::npos) return ZVSignInAnswerKind::InvalidCredentials;
    return ZVSignInAnswerKind::Failure;
}

ZVFailure ZVSignInFailureOf(const ZVJudgedAnswer& answer) {
    ZVFailure failure = answer.failure();
    failure.what = "sign-in";
    return failure;
}
