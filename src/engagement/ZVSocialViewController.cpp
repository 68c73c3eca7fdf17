/*
 * Shows a web page and steps in when it asks for a shout or a location link. The flag mPostShout
 * carries a wanted shout across detours: postShouts sets it, postComment clears it and sets it
 * again for a Twitter sign-in, and a finished page load or refreshPage uses it to schedule another
 * offer. Text the page did not take stays in mUnpostedText and fills the next posting screen. The
 * opener is told once, of the first load that finishes or fails, and mReported guards that.
 */
#include "engagement/ZVSocialViewController.h"
#include "templates/ZVLinkRule.h"

#include "appshell/ArborNavigationController.h"
#include "appshell/Zelvo_IPadAppDelegate.h"
#include "core/ZVConstants.h"
#include "core/ZVLocalizedString.h"
#include "core/ZVUtilities.h"
#include "platform/Log.h"
#include "platform/MainLoop.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/WebView.h"
#include "templates/ZVBridgeAnswer.h"
#include "templates/ZVBridgeRouteTable.h"

namespace {

// Seconds before the posting screen or the sign-in page opens after what asked for it.
constexpr double kShoutDetourDelay = 2.0;

}  // namespace

void ZVSocialViewController::viewDidLoad() {
    // A web view is made just when none is set yet, and before the base class's viewDidLoad, so
    // that method runs with one in place.
    if (!webView) {
        webView = platform::WebView::create(view().bounds());
        webView->setAutoresizingMask(platform::ViewAutoresizingFlexibleWidth | platform::ViewAutoresizingFlexibleHeight);
        webView->setDelegate(this);
        view().addSubview(webView);
    }
    ZVViewController::viewDidLoad();
    setTitle("Social");
    if (const platform::Rect frame = ZVUtilities::getMainViewFrame(); !frame.isEmpty()) view().setFrame(frame);
    // The button and the gesture recognizer belong to this screen, so their handlers hold it
    // weakly; a strong pointer would form a cycle and keep the screen alive for good.
    std::weak_ptr<platform::ViewController> weak = weak_from_this();
    navigationItem().setRightBarButtonItem(std::make_shared<platform::BarButtonItem>(
        platform::BarButtonSystemItem::Done, [weak](platform::BarButtonItem&) {
            if (auto self = std::dynamic_pointer_cast<ZVSocialViewController>(weak.lock())) self->cancel();
        }));
    auto swipe = std::make_shared<platform::SwipeGestureRecognizer>([weak](platform::GestureRecognizer&) {
        if (auto self = std::dynamic_pointer_cast<ZVSocialViewController>(weak.lock())) self->swipeRight();
    });
    view().addGestureRecognizer(swipe);
    loadWebRequest();
}

bool ZVSocialViewController::shouldAutorotateToInterfaceOrientation(platform::InterfaceOrientation orientation) const {
    return zvPostingScreenAllowsOrientation(orientation);
}

bool ZVSocialViewController::shouldStartLoad(platform::WebView& page, const platform::UrlRequest& request,
                                             platform::NavigationType navigationType) {
    // Link clicks take the base router's answer, loads of type Other start from true, and the
    // remaining types, such as form submissions, are let through without a look at the commands.
    bool answer = true;
    if (navigationType == platform::NavigationType::LinkClicked) {
        answer = ZVViewController::shouldStartLoad(page, request, navigationType);
    } else if (navigationType != platform::NavigationType::Other) {
        return true;
    }
    // A blank page loads even when the base router has just answered false.
    if (ZVLinkRule::isBlankPage(request.url)) return true;
    // The shout and the location link are this screen's own commands in the route table (so the
    // router lets them through to it); only a page that may send them names them.
    const ZVScreenCommand* command =
        ZVBridgeRouteTable::screenCommandFor(ZVBridgeScreen::Social, ZVBridgeStep::AfterRouter, page, request);
    // With no command of this screen in the request, the answer found above stands. A command
    // cancels the load instead, since the screen acts on it natively.
    if (!command) return answer;
    if (command->word == ZVBridgeScreenCommand::shout) {
        postShouts();
        return false;
    }
    appendLocationToRequest(request);
    return false;
}

void ZVSocialViewController::webViewDidStartLoad(platform::WebView& page) {
    ZVViewController::webViewDidStartLoad(page);
    ZVUtilities::getAppDelegate().setActivityViewForView(page);
}

void ZVSocialViewController::webViewDidFinishLoad(platform::WebView& page) {
    ZVViewController::webViewDidFinishLoad(page);
    ZVUtilities::getAppDelegate().removeActivityView(page);
    // The flag is cleared before the offer is scheduled, so a second page load within the delay
    // does not schedule another one; postShouts sets it again when it runs.
    if (mPostShout) {
        mPostShout = false;
        offerShoutAgainLater();
    }
    // The opener hears of the first page only (it pushes this screen then); later loads are the
    // user's own browsing.
    if (mReported || !mDelegate) return;
    // Set before the opener is called, so a load that ends during that call is not reported again.
    mReported = true;
    tellOpener(mDelegate, [this](ZVViewController& opener) { opener.communityPageDidFinishLoadWithController(this); });
}

void ZVSocialViewController::webViewDidFailLoadWithError(platform::WebView& page, const platform::Error& error) {
    ZVViewController::webViewDidFailLoadWithError(page, error);
    // An error with code -999 is not reported and leaves mReported false, so a later load can
    // still be announced to the opener as the first one.
    if (mReported || !mDelegate || error.code == -999) return;
    mReported = true;
    tellOpener(mDelegate, [this](ZVViewController& opener) { opener.loadingFailedWithController(this); });
}

void ZVSocialViewController::offerShoutAgainLater() {
    // The weak pointer lets the screen go away during the delay; the task then finds nothing and
    // does nothing.
    std::weak_ptr<platform::ViewController> weak = weak_from_this();
    platform::MainLoop::main().postAfter(kShoutDetourDelay, [weak] {
        if (auto self = std::dynamic_pointer_cast<ZVSocialViewController>(weak.lock())) self->postShouts();
    });
}

// ---- shouts ----------------------------------------------------------------------------------------

void ZVSocialViewController::postShouts() {
    const bool signedIn = isUserLoggedIn();
    // Set before the sign-in check, so that a reader sent to sign in first is offered the shout
    // afterwards by refreshPage or the next finished load.
    mPostShout = true;
    if (!signedIn) {
        if (auto navigation = std::dynamic_pointer_cast<ArborNavigationController>(appNavigationController()))
            navigation->showLoginAlertView(ZVLocalizedString("LoginDialogueMsgForShout"));
        return;
    }
    // A shout the page did not take comes back as it was typed.
    auto posting = makePostingScreen(mUnpostedText, std::weak_ptr<ZVPostingDelegate>(sharedScreen()));
    if (!posting) return;
    auto wrapper = presentPostingScreen(posting, false);
    // Without a presenting controller the wrapper was not put on screen, and its view is left
    // alone; on devices other than tablets the presentation keeps its own size.
    if (!wrapper->presentingViewController() || !platform::Application::shared().isTablet()) return;
    // The sheet is 600 × 400 in the middle of this page.
    platform::View& sheet = wrapper->view();
    // A frame is measured in the superview's coordinates, so this page's centre is converted
    // first. A centre of (512, 384) there puts the sheet's origin at (212, 184), half of 600 and
    // half of 400 back.
    const platform::Point centre = view().convertPointToView(view().bounds().center(), sheet.superview());
    sheet.setFrame(platform::Rect{centre.x - kPostingSheetWidth / 2, centre.y - kPostingSheetHeight / 2,
                                  kPostingSheetWidth, kPostingSheetHeight});
}

void ZVSocialViewController::postComment(const std::string& text) {
    mPostShout = false;
    // A missing network id is sent as 0.
    const long long netId = std::atoll(ZVUtilities::getNetId().value_or("0").c_str());
    // Without a web view the answer is read from an empty string, so that case goes through the
    // same branches as an answer from the page.
    const ZVPostAnswer answer =
        readPostAnswer(webView ? webView->stringByEvaluatingJavaScript(ZVBridgeAnswer::shoutScript(netId, text)) : "", true);
    // Stored before the branches, so the text survives the Twitter detour as well as a refusal; a
    // posted shout empties it and the next screen starts blank.
    mUnpostedText = answer.kind == ZVPostAnswerKind::Posted ? "" : text;
    switch (answer.kind) {
        case ZVPostAnswerKind::Posted: {
            auto alert = platform::AlertView::create(ZVLocalizedString("ShoutsTitle"), ZVLocalizedString("ShoutsMsg"),
                                                     nullptr, ZVLocalizedString("Ok"));
            alert->show();
            return;
        }
        // The one case that goes on past the switch, to open the sign-in page; the others return
        // inside it.
        case ZVPostAnswerKind::TwitterSignIn: break;
        case ZVPostAnswerKind::SignInRefused:
        case ZVPostAnswerKind::NotPosted: tellPostNotTaken("shout", answer); return;
    }
    mPostShout = true;
    std::weak_ptr<platform::ViewController> weak = weak_from_this();
    // The request is copied into the task because answer is gone by the time it runs. Reading
    // signIn relies on a TwitterSignIn answer carrying a request.
    platform::MainLoop::main().postAfter(kShoutDetourDelay, [weak, request = *answer.signIn] {
        if (auto self = std::dynamic_pointer_cast<ZVSocialViewController>(weak.lock())) self->showTwitterController(request);
    });
}

void ZVSocialViewController::refreshPage() {
    // The flag stays set here, unlike after a page load; it is postComment that clears it.
    if (mPostShout) offerShoutAgainLater();
}

// ---- location page ---------------------------------------------------------------------------------

void ZVSocialViewController::appendLocationToRequest(const platform::UrlRequest& request) {
    std::string address = request.url.absoluteString();
    const std::string location = ZVUtilities::getAppDelegate().locationInfo();
    // A location of "1.5,2.5" turns an address ending in "php_json/location" into one ending in
    // "php_json/location/1.5,2.5"; with no location known the address is opened unchanged.
    if (!location.empty()) address += "/" + location;
    loadLocationViewControllerWithURLString(address, "I read it here");
}

void ZVSocialViewController::loadLocationViewControllerWithURLString(const std::string& urlString,
                                                                     const std::string& title) {
    auto general = makeScreenOfKind(ZVScreenKind::General);
    if (!general) return;
    // The request has to be set before loadWebRequest below, which starts the page before the
    // screen is presented.
    general->setWebRequest(platform::UrlRequest(platform::Url(urlString)));
    general->setTitle(title);
    auto wrapper = std::make_shared<platform::NavigationController>(general);
    wrapper->navigationBar().setBarStyle(platform::BarStyle::Default);
    wrapper->view().setFrame(view().bounds());
    general->loadWebRequest();
    presentViewController(wrapper, true);
}

// ---- navigation ------------------------------------------------------------------------------------

void ZVSocialViewController::back() {
    // Outside a navigation controller there is nothing to pop, and the call has no effect.
    if (auto* navigation = navigationController()) navigation->popViewControllerAnimated(true);
}

void ZVSocialViewController::swipeRight() { back(); }

void ZVSocialViewController::cancel() { dismissViewController(true); }
