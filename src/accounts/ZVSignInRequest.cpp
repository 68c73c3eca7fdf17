#include "accounts/ZVSignInRequest.h"

#include <algorithm>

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
    request.setValueForHTTPHeaderField(std::to_string(request.httpBody.size()), "Content-Length");
    request.timeoutInterval = ZVAppSettingsManager::sharedInstance().getRequestTimeOutTime();
    request.maximumBodyBytes = kMaximumAnswerBytes;
    request.deadlineInterval = std::max(request.deadlineInterval, 2.0 * request.timeoutInterval);
    request.httpShouldHandleCookies = false;
    return request;
}

platform::UrlRequest ZVSignInRequestForRefresh() {
    const bool showcase = platform::UserDefaults::standardUserDefaults().objectForKey(ZVViewerAccount::kFeaturedAppKey).has_value();
    const ZVSignInCredentials credentials =
        showcase ? ZVShowcaseCredentials()
                 : ZVSignInCredentials{ZVViewerAccount::storedUserName(), ZVViewerAccount::storedPassword()};
    return ZVSignInRequest(ZVEndpoints::current().accountSignInOnDomain(), credentials);
}
