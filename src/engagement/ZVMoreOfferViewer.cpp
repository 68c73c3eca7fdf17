#include "engagement/ZVMoreOfferViewer.h"

#include "core/ZVBridgeCommandUrl.h"
#include "core/ZVConstants.h"
#include "core/ZVLocalizedString.h"
#include "engagement/ZVAdsLinks.h"
#include "engagement/ZVInterstitialAdControllerViewController.h"
#include "platform/Log.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Toolbar.h"
#include "platform/ui/WebView.h"
#include "templates/ZVLinkRule.h"

void ZVMoreOfferViewer::viewDidLoad() {
    if (!webView) webView = zvads::addPageWebView(*this);
    // The offers page is an outside page shown on purpose, whose close control is its one command.
    webView->setPageRule({.ownPagesOnly = {}, .outsidePageCommands = {"close"}});
    ZVViewController::viewDidLoad();
    setTitle(ZVLocalizedString("MoreOffersTitle"));
    mIsAdsNeedTODisplayed = true;
    loadWebRequest();
}

void ZVMoreOfferViewer::viewWillAppear(bool animated) {
    ZVViewController::viewWillAppear(animated);
    if (auto* nav = navigationController()) nav->navigationBar().setBarStyle(platform::BarStyle::Black);
}

bool ZVMoreOfferViewer::shouldStartLoad(platform::WebView& page, const platform::UrlRequest& request,
                                        platform::NavigationType navigationType) {
    if (const auto command = ZVBridgeCommandUrl::sentBy(page, request); command && command->names(kCloseURL)) {
        dismissViewController(true);
        return false;
    }
    // The offers' page is not ours: it runs no other command, browses in place, and the rest goes
    // by the one link rule.
    return ZVLinkRule::follow(*this, page, request, navigationType, ZVLinkPlace::Browse);
}

bool ZVMoreOfferViewer::shouldAutorotateToInterfaceOrientation(platform::InterfaceOrientation orientation) const {
    return (zvAdScreenOrientations() & platform::maskForOrientation(orientation)) != 0;
}

unsigned ZVMoreOfferViewer::supportedInterfaceOrientations() const { return zvAdScreenOrientations(); }
