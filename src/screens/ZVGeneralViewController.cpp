#include "screens/ZVGeneralViewController.h"

#include "platform/ui/WebView.h"

void ZVGeneralViewController::viewDidLoad() {
    if (!webView) {
        webView = platform::WebView::create(view().bounds());
        webView->setAutoresizingMask(platform::ViewAutoresizingFlexibleWidth | platform::ViewAutoresizingFlexibleHeight);
        webView->setDelegate(this);
        view().addSubview(webView);
    }
    ZVViewController::viewDidLoad();
}
