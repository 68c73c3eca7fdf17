#pragma once
// The viewer mode's account sign-in as the app list uses it: the sign-in request for stored or
// showcase credentials, forgetting the stored credentials, and the way back to the sign-in
// screen. The user name is kept in the user defaults ("uname"), the password in the keychain
// store, never in the defaults and never in a log line.

#include <string>

#include "platform/UrlRequest.h"

class ZVViewerSignIn {
public:
    ZVViewerSignIn() = delete;

    // POST "<content base>secure/index?device=<kind>", "Accept: application/xml", body
    // "username=…&password=…" with both values form-encoded.
    static platform::UrlRequest request(const std::string& user, const std::string& password, const std::string& deviceType);
    // The request with the stored user name and password.
    static platform::UrlRequest storedCredentialsRequest(const std::string& deviceType);
    // The request with the build's showcase account (Info.plist "ShowcaseUserName", "ShowcasePassword").
    static platform::UrlRequest showcaseRequest(const std::string& deviceType);
    // A value of a form body: everything but letters, digits and "-._~" percent-encoded.
    static std::string formValue(const std::string& value);

    static std::string storedPassword();
    static void storePassword(const std::string& password);
    // "uname" becomes the empty text and the password is removed.
    static void clearStoredCredentials();
    // The delegate shows the sign-in screen (no credentials are stored now).
    static void showSignInScreen();
};
