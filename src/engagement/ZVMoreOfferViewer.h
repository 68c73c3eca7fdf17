#pragma once
// The more-offers page: a web page of further offers, shown modally. "http://appsurl/close"
// closes it; it runs no other bridge command, and every other load goes on.
//
// Main thread only.

#include "templates/ZVViewController.h"

#include <string>

class ZVMoreOfferViewer : public ZVViewController {
public:
    using ZVViewController::ZVViewController;
    std::string className() const override { return "ZVMoreOfferViewer"; }
    bool followsPageToolbarSettings() const override { return false; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    bool shouldStartLoad(platform::WebView& webView, const platform::UrlRequest& request,
                         platform::NavigationType navigationType) override;
    bool shouldAutorotateToInterfaceOrientation(platform::InterfaceOrientation orientation) const override;
    unsigned supportedInterfaceOrientations() const override;
};
