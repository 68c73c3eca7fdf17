// Posting through the page: the article page's own functions post a tweet or a Facebook feed
// after the native text entry, and the networks' sign-in pages come in between when the page
// says the reader must sign in first.

#include "appshell/ArborNavigationController.h"
#include "appshell/Zelvo_IPadAppDelegate.h"
#include "core/UIDevice+IdentifierAddition.h"
#include "core/ZVAppSettingsManager.h"
#include "core/ZVConstants.h"
#include "core/ZVLocalizedString.h"
#include "core/ZVUtilities.h"
#include "networking/ZVFailureWords.h"
#include "platform/Log.h"
#include "platform/MainLoop.h"
#include "platform/Url.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/InterfaceFile.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/WebView.h"
#include "templates/ZVAlertTags.h"
#include "templates/ZVBridgeAnswer.h"
#include "templates/ZVViewController.h"

namespace {

// Seconds before a sign-in page or an editor opens after the answer that asks for it.
constexpr double kPostingDetourDelay = 2.0;

// In " ab " the first kept character is at 1 and the last at 2, so 2 - 1 + 1 = 2 characters are
// copied. A text of nothing but white space returns early, because the search found no position to
// count from.
std::string trimmed(const std::string& text) {
    const char* space = " \t\r\n\v\f";
    const size_t first = text.find_first_not_of(space);
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(space) - first + 1);
}

// A text from the page shown in an editor: percent escapes decoded (a text that is no valid
// escape stays as it came).
std::string unescapedPageText(const std::string& text) { return platform::removingPercentEncoding(text).value_or(text); }

// The page's answer to a posting call, with the activity wheel over the page meanwhile.
std::string postThroughPage(platform::WebView& page, const platform::PageScript& script) {
    // The script is evaluated in place and its answer returned directly, so the wheel goes up
    // before the call and comes down before the answer is read.
    auto& delegate = ZVUtilities::getAppDelegate();
    delegate.setActivityViewForView(page);
    const std::string answer = page.stringByEvaluatingJavaScript(script);
    delegate.removeActivityView(page);
    return answer;
}


}  // namespace

// Setting 2 allows upright portrait only, not upside down; 3 allows landscape to either side; any
// other setting allows every orientation.
bool zvPostingScreenAllowsOrientation(platform::InterfaceOrientation orientation) {
    switch (ZVAppSettingsManager::sharedInstance().getSupportedOrientation()) {
        case 2: return orientation == platform::InterfaceOrientation::Portrait;
        case 3: return platform::isLandscape(orientation);
        default: return true;
    }
}

namespace {
// A sign-in page is the network's, wherever it is served from: no page of its view is ours, so the
// one rule of our page refuses its commands.
std::shared_ptr<platform::WebView> withoutOwnPages(std::shared_ptr<platform::WebView> web) {
    if (web) web->setPageRule({.ownPagesOnly = [](const platform::Url&) { return false; }, .outsidePageCommands = {}});
    return web;
}
}  // namespace

// Gives the page its view and returns the web view inside it. The interface file is used only if
// it loads and has a "webView" outlet; otherwise a plain white view with a web view filling it is
// built. Both ways end in the same page rule.
std::shared_ptr<platform::WebView> zvLoadSignInPageView(platform::ViewController& page, const std::string& nibName) {
    auto file = nibName.empty() ? std::nullopt : platform::InterfaceFile::load(nibName);
    if (file && file->outlet<platform::WebView>("webView")) {
        page.setView(file->view);
        return withoutOwnPages(file->outlet<platform::WebView>("webView"));
    }
    if (!nibName.empty()) ZVLog("[SOCIAL] the interface file %s has no web view; the page is made plainly", nibName.c_str());
    auto root = std::make_shared<platform::View>(platform::Application::shared().applicationFrame());
    root->setAutoresizingMask(platform::ViewAutoresizingFlexibleWidth | platform::ViewAutoresizingFlexibleHeight);
    root->setBackgroundColor(platform::Color::whiteColor());
    page.setView(root);
    // The web view is placed in the root's own coordinates. The root's frame would shift it a
    // second time if that frame does not start at zero.
    auto web = platform::WebView::create(root->bounds());
    web->setAutoresizingMask(platform::ViewAutoresizingFlexibleWidth | platform::ViewAutoresizingFlexibleHeight);
    root->addSubview(web);
    return withoutOwnPages(web);
}

// The page has to be inside a navigation controller already for the bar to be shown and styled.
// Without one, only the title and the Cancel item are set.
void zvShowSignInPageBar(platform::ViewController& page, const std::string& titleKey, std::function<void()> cancel) {
    if (auto* navigation = page.navigationController()) {
        navigation->setNavigationBarHidden(false, false);
        navigation->navigationBar().setBarStyle(platform::BarStyle::Black);
    }
    page.setTitle(ZVLocalizedString(titleKey));
    // The bar's Cancel item, under the message table's word: the window's way back uses it.
    auto cancelItem = std::make_shared<platform::BarButtonItem>(platform::BarButtonSystemItem::Cancel,
                                                                [cancel = std::move(cancel)](platform::BarButtonItem&) {
                                                                    // An empty function may be passed in, and calling an
                                                                    // empty std::function throws.
                                                                    if (cancel) cancel();
                                                                });
    cancelItem->setTitle(ZVLocalizedString("cancel"));
    cancelItem->setStyle(platform::BarButtonItemStyle::Done);
    page.navigationItem().setRightBarButtonItem(cancelItem);
}

// The number follows the colon without a space and is not limited at zero: 12 gives
// "Remaining:12", -3 gives "Remaining:-3".
std::string zvRemainingText(int remaining) { return "Remaining:" + std::to_string(remaining); }

// Every posting script runs in this web view: the page shown, or the screen's own web view when
// there is none. Callers have to allow for null.
platform::WebView* ZVViewController::postingPageWebView() const {
    if (platform::WebView* page = currentPageWebView()) return page;
    return webView.get();
}

// "success" anywhere in the answer wins over everything else. Only the TwitterSignIn kind carries
// a request, and postComment reads it without a further test, so a new kind or return here must
// keep that pairing.
ZVPostAnswer ZVViewController::readPostAnswer(const std::string& answer, bool mayAskTwitterSignIn) {
    if (answer.find("success") != std::string::npos) return {ZVPostAnswerKind::Posted, std::nullopt};
    const std::string host = ZVTwitterOAuthHost.value();
    // An empty host has to stop here: the search text would shrink to "/oauth" and match an
    // address on any server.
    if (!mayAskTwitterSignIn || host.empty() || answer.find(host + "/oauth") == std::string::npos)
        return {ZVPostAnswerKind::NotPosted, std::nullopt};
    // The page's answer is outside input: it opens only as a web address on the configured host.
    const platform::Url candidate(trimmed(answer));
    const std::string scheme = candidate.scheme().value_or("");
    if ((scheme == "http" || scheme == "https") && candidate.authority() == host)
        return {ZVPostAnswerKind::TwitterSignIn, platform::UrlRequest(candidate)};
    ZVLog("[SOCIAL] a sign-in address that is not on the Twitter host was not opened");
    return {ZVPostAnswerKind::SignInRefused, std::nullopt};
}

void ZVViewController::tellPostNotTaken(const std::string& what, const ZVPostAnswer& answer) {
    // A refused sign-in address gets words of its own; any other kind is told as a post that was
    // not taken.
    const ZVFailureText words =
        ZVFailureWords::wordsForUntakenPost(what, answer.kind == ZVPostAnswerKind::SignInRefused);
    ZVLog("[SOCIAL] %s", words.detail().c_str());
    ZVFailureWords::showAlert(words, nullptr, 0, std::string("Ok"));
}

// The styles are set before presenting, since they decide how the sheet appears. The wrapper is
// returned so that the caller can see whether it was really presented and can place it.
std::shared_ptr<platform::NavigationController> ZVViewController::presentPostingScreen(
    const std::shared_ptr<platform::ViewController>& screen, bool withBar) {
    auto wrapper = std::make_shared<platform::NavigationController>(screen);
    wrapper->setNavigationBarHidden(!withBar, false);
    wrapper->setModalPresentationStyle(platform::ModalPresentationStyle::FormSheet);
    wrapper->setModalTransitionStyle(platform::ModalTransitionStyle::CrossDissolve);
    presentViewController(wrapper, true);
    return wrapper;
}

// ---- tweet -----------------------------------------------------------------------------------------

void ZVViewController::twitterThis() {
    if (!ZVUtilities::isInternetAvailable()) {
        // The tag differs from the one postToFaceBook uses, so the answer to the alert can be
        // matched to the tweet.
        ZVUtilities::displayInternetAlertMessageWithTag(zvalert::kTweetAlertTag, this, std::string("cancel"),
                                                        std::string("TryAgain"));
        return;
    }
    showPostingUI();
}

void ZVViewController::showPostingUI() {
    platform::WebView* page = postingPageWebView();
    // A tweet the page did not take comes back as it was typed.
    std::string offered = mUnpostedText;
    // The page is asked for its text only when no earlier tweet is waiting, so the reader's own
    // words are not replaced by the page's.
    if (offered.empty() && page)
        offered = unescapedPageText(page->stringByEvaluatingJavaScript(ZVBridgeAnswer::twitterTextScript()));
    // The text reaches the page again as a JSON string, so it is shown as it is (no quote escapes).
    auto posting = makePostingScreen(offered, std::weak_ptr<ZVPostingDelegate>(sharedScreen()));
    if (!posting) return;
    posting->setModalPresentationStyle(platform::ModalPresentationStyle::FormSheet);
    posting->setModalTransitionStyle(platform::ModalTransitionStyle::CrossDissolve);
    presentViewController(posting, true);
}

// With no page the answer is empty, which reads as not posted: the text is kept and the reader is
// told. A sign-in answer goes on past the switch and opens the sign-in page after the delay.
void ZVViewController::postComment(const std::string& text) {
    platform::WebView* page = postingPageWebView();
    const ZVPostAnswer answer = readPostAnswer(
        page ? postThroughPage(*page, ZVBridgeAnswer::postToTwitterScript(text, UIDevice::deviceUniqueIdentifier())) : "", true);
    // The text is kept for a needed sign-in as well as for a failure, and showPostingUI offers it
    // again. Only a tweet that was posted clears it.
    mUnpostedText = answer.kind == ZVPostAnswerKind::Posted ? "" : text;
    switch (answer.kind) {
        case ZVPostAnswerKind::Posted:
            platform::AlertView::create(ZVLocalizedString("TwitterTitle"), ZVLocalizedString("TwitterMsg"), nullptr, ZVLocalizedString("Ok"))
                ->show();
            return;
        case ZVPostAnswerKind::TwitterSignIn: break;
        case ZVPostAnswerKind::SignInRefused:
        case ZVPostAnswerKind::NotPosted: tellPostNotTaken("tweet", answer); return;
    }
    std::weak_ptr<platform::ViewController> weak = weak_from_this();
    // The request is copied into the task because the answer is gone by the time the delay has
    // passed. The screen is held weakly and may be closed meanwhile.
    platform::MainLoop::main().postAfter(kPostingDetourDelay, [weak, request = *answer.signIn] {
        if (auto screen = std::dynamic_pointer_cast<ZVViewController>(weak.lock())) screen->showTwitterController(request);
    });
}

void ZVViewController::showTwitterController(const platform::UrlRequest& request) {
    auto page = makeTwitterPage(request, std::weak_ptr<ZVPostingDelegate>(sharedScreen()));
    if (!page) return;
    // The page goes into its sheet first and starts loading after that, so it already has its
    // navigation controller when the load begins.
    presentPostingScreen(page, true);
    loadTwitterPage(*page);
}

void ZVViewController::showTwitterSignInHeldByNavigation() {
    auto navigation = std::dynamic_pointer_cast<ArborNavigationController>(appNavigationController());
    // Any other kind of navigation controller, or one that holds no address, ends the call; an
    // address is opened only if it is a web address.
    if (!navigation || navigation->twitterLoginUrlString.empty()) return;
    const platform::Url address(navigation->twitterLoginUrlString);
    if (address.isWebUrl()) showTwitterController(platform::UrlRequest(address));
}

// After the sign-in the tweet goes through postComment again, so this second attempt is judged,
// kept and reported like the first.
void ZVViewController::controllerDidTweetSucessfully(platform::ViewController* /*page*/) { postComment(twitterText); }

// ---- Facebook --------------------------------------------------------------------------------------

void ZVViewController::postToFaceBook() {
    if (!ZVUtilities::isInternetAvailable()) {
        ZVUtilities::displayInternetAlertMessageWithTag(zvalert::kFacebookAlertTag, this, std::string("cancel"),
                                                        std::string("TryAgain"));
        return;
    }
    const bool signedIn = isUserLoggedIn();
    // Marks that the reader wants to post a feed. refreshPage opens the editor only while this is
    // set, and modelWillCancel takes it back.
    mPostToFBAlert = true;
    if (signedIn) {
        showFeedEditingUI();
        return;
    }
    if (auto navigation = std::dynamic_pointer_cast<ArborNavigationController>(appNavigationController()))
        navigation->showLoginAlertView(ZVLocalizedString("FacebookLoginMessage"));
}

// The page answers with a text containing "login" when a sign-in is needed. Any other answer, an
// empty one included, counts as signed in; a missing page counts as not signed in.
bool ZVViewController::isUserLoggedIn() {
    platform::WebView* page = postingPageWebView();
    if (!page) return false;
    const std::string answer = page->stringByEvaluatingJavaScript(ZVBridgeAnswer::isUserLoggedInScript(UIDevice::deviceUniqueIdentifier()));
    return answer.find("login") == std::string::npos;
}

void ZVViewController::showFeedEditingUI() {
    platform::WebView* page = postingPageWebView();
    // A feed post the page did not take comes back as it was typed.
    std::string offered = mUnpostedFeedText;
    // As with tweets, a feed text kept from a failed attempt comes before the page's own. The two
    // are kept in separate members, so a tweet is never offered as a feed post.
    if (offered.empty() && page)
        offered = unescapedPageText(page->stringByEvaluatingJavaScript(ZVBridgeAnswer::facebookTextScript()));
    auto feed = makeFeedScreen(offered, std::weak_ptr<ZVPostingDelegate>(sharedScreen()));
    if (!feed) return;
    auto wrapper = presentPostingScreen(feed, true);
    // A sheet that was not presented stands in no place that could be worked out, so the centring
    // is left out.
    if (!wrapper->presentingViewController()) return;
    // The sheet stands in the middle of this screen.
    platform::View& sheet = wrapper->view();
    // A view's centre is given in its superview's coordinates, so this view's middle has to be
    // converted. Bounds of 1024 by 768 starting at zero give (512, 384) here, which is then
    // translated for the sheet's superview.
    sheet.setCenter(view().convertPointToView(view().bounds().center(), sheet.superview()));
}

// Passing false switches off the reading of Twitter sign-in addresses, so the answer is either
// posted or not posted and no request has to be handled.
void ZVViewController::postFeed(const std::string& text) {
    platform::WebView* page = postingPageWebView();
    const ZVPostAnswer answer = readPostAnswer(
        page ? postThroughPage(*page, ZVBridgeAnswer::postToFacebookScript(text, UIDevice::deviceUniqueIdentifier())) : "",
        false);
    // Kept before the alert is shown, so showFeedEditingUI can offer the text again; a successful
    // post clears it.
    mUnpostedFeedText = answer.kind == ZVPostAnswerKind::Posted ? "" : text;
    if (answer.kind == ZVPostAnswerKind::Posted)
        platform::AlertView::create(ZVLocalizedString("FaceBookTitle"), ZVLocalizedString("FaceBookMsgSuccess"), nullptr,
                                    ZVLocalizedString("Ok"))
            ->show();
    else
        tellPostNotTaken("Facebook post", answer);
}

void ZVViewController::refreshPage() {
    if (!mPostToFBAlert) return;
    // Cleared before the delay starts, so another refresh within the two seconds does not open a
    // second editor.
    mPostToFBAlert = false;
    std::weak_ptr<platform::ViewController> weak = weak_from_this();
    platform::MainLoop::main().postAfter(kPostingDetourDelay, [weak] {
        if (auto screen = std::dynamic_pointer_cast<ZVViewController>(weak.lock())) screen->showFeedEditingUI();
    });
}

// With the mark gone, a later refreshPage returns at once and opens no editor.
void ZVViewController::modelWillCancel() { mPostToFBAlert = false; }
