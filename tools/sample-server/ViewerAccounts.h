#pragma once
// The viewer mode's account service, as the local server plays it:
//   POST 5.0/secure/index?device=KIND    account sign-in: the accounts' apps as JSON, or an "error" text
//   POST 6.0/secure/index?device=KIND    the same sign-in on the content base (the app list's refresh)
//   POST forgotpasswordnew.aspx          password reset: a page with one of the site's two phrases
//   POST 6.0/secure                      the web sign-in of the workspace page (same accounts)
// and the viewer mode's pages of the platform's site:
//   GET  4.0/cache/statusObject/<id>     the workspace status object: {"home": "<server>/workspace/"}
//   GET  workspace/                      the workspace page, whose links send the workspace commands
//   GET  terms-of-service/               the terms of service
//   GET  anonymous_requests/new          the support-request form
// The form bodies ("username=…&password=…", "pageTextBoxEmailForgotPass=…") are form-decoded.
//
// Accounts (build settings of the sample build name the showcase pair):
//   publisher@zelvo.test / "harbour&read+1"   two publisher accounts: the sample publication and
//                                                an app whose icon answers 404; an account without apps
//   showcase@zelvo.test  / "shw4case"         the showcase account
//   empty@zelvo.test     / "nothing1"         signs in with no account at all ("[]")
// Any other pair answers the "error" text. The app addresses carry the server placeholder.

#include <optional>
#include <string>
#include <vector>

#include "Publication.h"

namespace sampleserver {

inline constexpr const char* kSamplePublisherUser = "publisher@zelvo.test";
inline constexpr const char* kSamplePublisherPassword = "harbour&read+1";
inline constexpr const char* kSampleShowcaseUser = "showcase@zelvo.test";
inline constexpr const char* kSampleShowcasePassword = "shw4case";
inline constexpr const char* kSampleEmptyUser = "empty@zelvo.test";
inline constexpr const char* kSampleEmptyPassword = "nothing1";

struct AccountAnswer {
    int status = 200;
    std::string body;
    std::string contentType;
};

// The viewer mode's pages above; nullopt for any other path.
std::optional<AccountAnswer> routeViewerPages(const std::string& method, const std::vector<std::string>& parts,
                                              const Publication& publication);

// True for the sign-in and reset paths above (their bodies carry passwords: logs withhold them).
bool isViewerAccountRoute(const std::vector<std::string>& parts);

// The answer of an account route; nullopt for any other path.
std::optional<AccountAnswer> routeViewerAccounts(const std::string& method, const std::vector<std::string>& parts,
                                                 const std::string& body, const Publication& publication);

// "a=1&b=2" read as a form: the first value of `key`, form-decoded ("+" is a blank); nullopt when absent.
std::optional<std::string> formValue(const std::string& body, const std::string& key);

}  // namespace sampleserver
