#include "engagement/ZVSocialViewController.h"

#include "platform/ui/WebView.h"

void ZVSocialViewController::viewDidLoad() {
    if (!webView) {
        webView = platform::WebView::create(view().bounds());
        webView->setAutoresizingMask(platform::ViewAutoresizingFlexibleWidth | platform::ViewAutoresizingFlexibleHeight);
        webView->setDelegate(this);
        view().addSubview(webView);
    }
    ZVViewController::viewDidLoad();
    loadWebRequest();
}

void ZVSocialViewController::webViewDidFinishLoad(platform::WebView& page) {
    ZVViewController::webViewDidFinishLoad(page);
    // The opener hears of the first page only; later loads are the user's own browsing.
    if (mReported || !mDelegate) return;
    mReported = true;
    mDelegate->communityPageDidFinishLoadWithController(this);
}

void ZVSocialViewController::webViewDidFailLoadWithError(platform::WebView& page, const platform::Error& error) {
    ZVViewController::webViewDidFailLoadWithError(page, error);
    if (mReported || !mDelegate || error.code == -999) return;
    mReported = true;
    mDelegate->loadingFailedWithController(this);
}
