#pragma once
// The settings page, shown in a popover or modally. Like the general screen it shows one web page
// that is not a template page and answers no bridge command; a tapped link opens a general screen
// with a localised title on the settings screen's own navigation controller, chosen by what the
// link's URL holds (location, who is on the app, who checked in, feedback, about, accounts), or
// opens nothing (bump, favourites and the old sign-in page).
//
// Main thread only.

#include "templates/ZVViewController.h"

#include <memory>
#include <optional>
#include <string>

class ZVSettingsViewController : public ZVViewController {
public:
    using ZVViewController::ZVViewController;
    ~ZVSettingsViewController() override;
    std::string className() const override { return "ZVSettingsViewController"; }
    ZVScreenKind screenKind() const override { return ZVScreenKind::Settings; }

    ZVViewController* delegate() const override;
    void setDelegate(ZVViewController* delegate) override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void cancel();
    bool shouldAutorotateToInterfaceOrientation(platform::InterfaceOrientation) const override { return true; }
    unsigned supportedInterfaceOrientations() const override { return 30; }
    bool shouldAutorotate() const override { return true; }
    void loadWebRequest() override;

    // What a tapped link opens: the page's URL and the message key of its title; nil for links
    // that open nothing.
    struct LinkTarget {
        std::string url;
        std::string titleKey;
    };
    std::optional<LinkTarget> linkTargetForRequest(const platform::UrlRequest& request) const;
    // The URL with the device's location ("lat,long") appended as a further path piece when the
    // application knows it; nil without a request.
    std::optional<std::string> getReaditHereRequestFromRequest(const std::optional<platform::UrlRequest>& request) const;
    // The text of the URL after the first place `reference` is found in it; the whole URL when it
    // is not found.
    static std::string queryStringFromURLRequest(const platform::UrlRequest& request, const std::string& reference);
    // Opens a general screen (300 × 400 in a popover) titled `title` on this screen's navigation
    // controller; offline, the connection alert (tag 50) instead.
    void loadViewControllerWithURLString(const std::string& urlString, const std::string& title) override;

    bool shouldStartLoad(platform::WebView& webView, const platform::UrlRequest& request,
                         platform::NavigationType navigationType) override;
    void webViewDidStartLoad(platform::WebView& webView) override;
    void webViewDidFinishLoad(platform::WebView& webView) override;
    void webViewDidFailLoadWithError(platform::WebView& webView, const platform::Error& error) override;

private:
    std::weak_ptr<platform::ViewController> mDelegate;
};
