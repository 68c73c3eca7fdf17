#pragma once
// The posting screens as the template screens see them: the 140-character text entry for a shout
// or a tweet, the text entry of a Facebook feed post, and the networks' sign-in pages (the
// Twitter OAuth page, the web sign-in page), with what each tells the screen that opened it. The
// screen factory makes them (their classes live with the engagement and accounts screens); the
// base screen never names their classes.
//
// Main thread only.

#include "platform/UrlRequest.h"
#include "platform/ui/ViewController.h"

namespace platform {
class WebView;
}

#include <functional>
#include <memory>
#include <optional>
#include <string>

// What the text entries and the sign-in pages tell the screen that opened them. Every message is
// optional: a screen that does not take one leaves it without effect.
class ZVPostingDelegate {
public:
    virtual ~ZVPostingDelegate() = default;
    // The posting screen's text, handed over before it is posted.
    virtual void setTwitterText(const std::string& /*text*/) {}
    // The posting screen's post button.
    virtual void postComment(const std::string& /*text*/) {}
    // The feed screen's post button.
    virtual void postFeed(const std::string& /*text*/) {}
    // The Twitter page saw its OAuth callback load: the interrupted post goes on.
    virtual void controllerDidTweetSucessfully(platform::ViewController* /*page*/) {}
    // The web sign-in page saw the sign-in end.
    virtual void refreshPage() {}
    // A sign-in page was cancelled: the pending post is dropped.
    virtual void modelWillCancel() {}
};

// What a page's answer to a post ("_shout", "postToTwitter", "postToFacebook") says: the page
// posted it ("success" in the answer); the network wants its Twitter sign-in first (the answer holds
// the OAuth address, an http(s) URL on the build setting "ZVTwitterOAuthHost"); the answer names
// the OAuth marker but no address the reader may open; or the page did not take the post (any
// other answer, an empty one included).
enum class ZVPostAnswerKind { Posted, TwitterSignIn, SignInRefused, NotPosted };
struct ZVPostAnswer {
    ZVPostAnswerKind kind = ZVPostAnswerKind::NotPosted;
    std::optional<platform::UrlRequest> signIn;  // the OAuth page (TwitterSignIn only)
};

// The counter limit of the posting screen.
inline constexpr int kPostingTextLimit = 140;
// The posting screen's container on a form sheet.
inline constexpr double kPostingSheetWidth = 600;
inline constexpr double kPostingSheetHeight = 400;

// The interface files of the two text entries (one for every device) and of the Twitter page
// (named per device by ZVUtilities::getNibNameForKey).
inline constexpr const char* kPostingScreenInterfaceFile = "ZVPostingViewController";
inline constexpr const char* kFeedScreenInterfaceFile = "ZVFacebookFeedController";
inline constexpr const char* kTwitterPageInterfaceKey = "TwitterController";

// The orientations the posting screens and sign-in pages turn to, by the app setting for
// orientations: 1 every one, 2 portrait only (not upside down), 3 the two landscape ones.
bool zvPostingScreenAllowsOrientation(platform::InterfaceOrientation orientation);

// The sign-in pages' look: the views of the interface file `nibName` (its web view the outlet
// "webView"), else a view holding only a web view; answers the web view.
std::shared_ptr<platform::WebView> zvLoadSignInPageView(platform::ViewController& page, const std::string& nibName);
// The sign-in pages' bar while they appear: shown in the black style, titled with the localized
// `titleKey`, and a done-style "cancel" button on the right that calls `cancel`.
void zvShowSignInPageBar(platform::ViewController& page, const std::string& titleKey, std::function<void()> cancel);

// The text in the posting screen's counter: "Remaining:<n>".
std::string zvRemainingText(int remaining);

// A new posting screen (a shout or a tweet) showing `text`, reporting to `delegate`, which it does
// not keep alive. Defined by the screen factory.
std::shared_ptr<platform::ViewController> makePostingScreen(const std::string& text,
                                                            std::weak_ptr<ZVPostingDelegate> delegate);
// A new feed screen showing `text`, reporting to `delegate`. Defined by the screen factory.
std::shared_ptr<platform::ViewController> makeFeedScreen(const std::string& text,
                                                         std::weak_ptr<ZVPostingDelegate> delegate);
// A new Twitter sign-in page for `request`, reporting to `delegate`; it loads once presented
// (`loadTwitterPage`). Defined by the screen factory.
std::shared_ptr<platform::ViewController> makeTwitterPage(const platform::UrlRequest& request,
                                                          std::weak_ptr<ZVPostingDelegate> delegate);
// Starts the Twitter page's load (it stops a running one first). Defined by the screen factory.
void loadTwitterPage(platform::ViewController& page);
