#pragma once
// The viewer mode's account sign-in request. The sign-in screen sends it to the account service,
// the app list's pull-to-refresh sends it to the content server base; both build it here.
//
// The body is a form: "username=<name>&password=<password>", each value form-encoded, so a
// password holding "&", "=" or "+" reaches the server as typed. The request carries the password:
// neither it nor its body may ever reach a log line.

#include <string>

#include "networking/ZVDownloadGate.h"
#include "networking/ZVFailureWords.h"
#include "platform/UrlRequest.h"

struct ZVSignInCredentials {
    std::string username;
    std::string password;
};

// The build's showcase account (build settings "ZVShowcaseUserName", "ZVShowcasePassword").
ZVSignInCredentials ZVShowcaseCredentials();

// A value as one form field value: everything but letters, digits and "-._~" is percent-escaped.
std::string ZVFormEncodedValue(const std::string& value);

// "username=<name>&password=<password>" with both values form-encoded.
std::string ZVSignInRequestBody(const ZVSignInCredentials& credentials);

// POST to `url`: "Accept" "application/xml", "Content-Type" "application/x-www-form-urlencoded",
// "Content-Length" the body's byte count, the app settings' request time-out; cookies are neither
// sent nor stored. TLS is verified as on every request (a certificate failure fails the request).
platform::UrlRequest ZVSignInRequest(const std::string& url, const ZVSignInCredentials& credentials);

// The sign-in screen's request (ZVEndpoints::accountSignIn) and the app list's refresh
// (ZVEndpoints::accountSignInOnDomain): the showcase account when `featuredapp` is set in the
// user defaults, else the stored `uname` and the keychain's password.
platform::UrlRequest ZVSignInRequestForRefresh();

// What the account service's answer to a sign-in says, once the download gate has judged it as
// an app list. Both sign-in screens read it here, so that only a refusal of the credentials ever
// empties the stored account.
enum class ZVSignInAnswerKind {
    AppList,             // the gate took it: a list of accounts, whatever its titles say
    Empty,               // a 2xx answer without a body
    InvalidCredentials,  // the service refused the credentials: a report (a text or a JSON object,
                         // never a page) saying "error", under 2xx or a status that refuses them (401, 403)
    Failure,             // a failed transfer, or an answer refused for anything else: a missing page,
                         // a server error, a page where a list was asked for, one cut short or too large
};

ZVSignInAnswerKind ZVSignInAnswerKindOf(const ZVJudgedAnswer& answer);

// The answer's failure for its words, named "sign-in" (an answer of kind Failure or Empty).
ZVFailure ZVSignInFailureOf(const ZVJudgedAnswer& answer);
