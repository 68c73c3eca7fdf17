#pragma once
// The web sign-in page: a screen whose web view loads the platform's sign-in page. The page's
// own handling of the sign-in (its bridge answers, closing itself) comes with the accounts
// subsystem.

#include "platform/ui/ViewController.h"
#include "platform/ui/WebView.h"

#include <memory>

class LoginController : public platform::ViewController {
public:
    explicit LoginController(std::string nibName);
    std::string className() const override { return "LoginController"; }

    // Close the page when the sign-in is done.
    bool isNeedToDismiss = false;
    // The screen that asked for the sign-in; not retained, the owner clears it.
    platform::ViewController* mDelegate = nullptr;
    // The web view that loads the sign-in request.
    std::shared_ptr<platform::WebView> tempWebView() const { return mTempWebView; }

    void loadView() override;

private:
    std::shared_ptr<platform::WebView> mTempWebView;
};
