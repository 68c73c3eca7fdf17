/*
 * Builds the sign-in POST for the viewer mode and keeps the credentials it is built from. The
 * stored and the showcase variants only differ in where they read the two texts; both end in
 * request(), which encodes them into the form body. Missing credentials become empty texts, so a
 * request is still built and the caller has to check beforehand if that matters.
 */
#include "accounts/ZVViewerSignIn.h"

#include "appshell/Zelvo_IPadAppDelegate.h"
#include "core/ZVAppSettingsManager.h"
#include "core/ZVEndpoints.h"
#include "core/ZVUtilities.h"
#include "platform/Bundle.h"
#include "platform/Keychain.h"
#include "platform/Log.h"
#include "platform/Url.h"
#include "platform/UserDefaults.h"

namespace {

constexpr const char* kPasswordAccount = "pwd";
constexpr const char* kPasswordService = "ZelvoViewerSignIn";

// A missing key and a value that is not a string both give the empty text.
std::string infoText(const char* key) {
    const platform::Json* value = platform::Bundle::main().objectForInfoDictionaryKey(key);
    return value && value->is_string() ? value->get<std::string>() : std::string();
}

}  // namespace

std::string ZVViewerSignIn::formValue(const std::string& value) {
    // "&" and "=" separate the fields of the body, so they must not appear raw in a value: "a&b=c"
    // becomes "a%26b%3Dc".
    static const platform::CharacterSet unreserved = platform::CharacterSet::alphanumerics().adding("-._~");
    return platform::addingPercentEncoding(value, unreserved);
}

platform::UrlRequest ZVViewerSignIn::request(const std::string& user, const std::string& password,
                                             const std::string& deviceType) {
    platform::UrlRequest request = platform::UrlRequest::withString(ZVEndpoints::current().viewerSignIn(deviceType));
    request.setKind(platform::RequestKind::ContentJson);
    request.httpMethod = "POST";
    request.timeoutInterval = ZVAppSettingsManager::sharedInstance().getRequestTimeOutTime();
    request.setValueForHTTPHeaderField("application/xml", "Accept");
    request.httpBody = "username=" + formValue(user) + "&password=" + formValue(password);
    // The length is taken from the finished, encoded body, so it has to follow the line above.
    // User "ab" with password "c" gives "username=ab&password=c", 22 bytes.
    request.setValueForHTTPHeaderField(std::to_string(request.httpBody.size()), "Content-Length");
    return request;
}

platform::UrlRequest ZVViewerSignIn::storedCredentialsRequest(const std::string& deviceType) {
    const auto user = platform::UserDefaults::standardUserDefaults().stringForKey("uname").value_or("");
    return request(user, storedPassword(), deviceType);
}

platform::UrlRequest ZVViewerSignIn::showcaseRequest(const std::string& deviceType) {
    return request(infoText("ShowcaseUserName"), infoText("ShowcasePassword"), deviceType);
}

std::string ZVViewerSignIn::storedPassword() {
    return platform::Keychain::shared().passwordForAccount(kPasswordAccount, kPasswordService).value_or("");
}

void ZVViewerSignIn::storePassword(const std::string& password) {
    platform::Keychain::shared().setPassword(password, kPasswordAccount, kPasswordService);
}

void ZVViewerSignIn::clearStoredCredentials() {
    auto& defaults = platform::UserDefaults::standardUserDefaults();
    defaults.setString("", "uname");
    defaults.removeObjectForKey("pwd");
    defaults.synchronize();
    platform::Keychain::shared().deletePassword(kPasswordAccount, kPasswordService);
}

void ZVViewerSignIn::showSignInScreen() { ZVLog("pending: Sign-in and viewer mode (displayUITogetNet)"); }
