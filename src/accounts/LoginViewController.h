#pragma once
// The social-network sign-in screen. The shell creates it, hands it the request and presents it
// unless the saved sign-in is still valid; the sign-in itself comes with the accounts subsystem.

#include "platform/UrlRequest.h"
#include "platform/ui/ViewController.h"

#include <optional>

class ArborNavigationController;

class LoginViewController : public platform::ViewController {
public:
    explicit LoginViewController(std::string nibName);
    std::string className() const override { return "LoginViewController"; }

    // Not retained; the owner clears it.
    void setDelegate(ArborNavigationController* delegate) { mDelegate = delegate; }
    ArborNavigationController* delegate() const { return mDelegate; }
    void setWebRequest(platform::UrlRequest request) { mWebRequest = std::move(request); }
    const std::optional<platform::UrlRequest>& webRequest() const { return mWebRequest; }
    void setMessageToDelegateRequiredImmediately(bool on) { mMessageToDelegateRequiredImmediately = on; }
    bool messageToDelegateRequiredImmediately() const { return mMessageToDelegateRequiredImmediately; }

    // Whether the saved social sign-in is still valid.
    // FIXME: pending with the social sign-in of the accounts subsystem; until then no saved
    // sign-in counts as valid, so the screen is always shown.
    bool isLoggedIn() const;

private:
    ArborNavigationController* mDelegate = nullptr;
    std::optional<platform::UrlRequest> mWebRequest;
    bool mMessageToDelegateRequiredImmediately = false;
};
