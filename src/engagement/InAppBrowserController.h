#pragma once
// The in-app browser screen. The window's orientation answer tests for this class (every
// orientation while it shows); the browser itself comes with the sharing subsystem.

#include "platform/UrlRequest.h"
#include "platform/ui/ViewController.h"

#include <optional>

class InAppBrowserController : public platform::ViewController {
public:
    using platform::ViewController::ViewController;
    std::string className() const override { return "InAppBrowserController"; }

    const std::optional<platform::UrlRequest>& webRequest() const { return mWebRequest; }
    void setWebRequest(platform::UrlRequest request) { mWebRequest = std::move(request); }

private:
    std::optional<platform::UrlRequest> mWebRequest;
};
