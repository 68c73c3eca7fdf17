/*
 * Shows a web video page in a view with its own close button, fading in and out. A play method
 * loads `mYoutubeURL` and adds the view to a parent, so the URL must be set first. Closing runs a
 * fade whose end comes back through `animationDidStop`; the view is then taken apart and the owner
 * told. Until that point the web view reports its loading here, which shows and removes a spinner.
 */
#include "media/ZVYoutubePlayerView.h"

#include "media/ZVVideoPlayer.h"
#include "platform/HtmlReferences.h"
#include "platform/Log.h"
#include "platform/Url.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/ScrollView.h"

namespace {

// Lets `didFinishLoad` find the spinner that `didStartLoad` added, without a member to hold it.
constexpr int kActivityIndicatorTag = 222;
constexpr double kPlayerFadeSeconds = 0.7;

}  // namespace

ZVYoutubePlayerView::ZVYoutubePlayerView(const platform::Rect& frame) : View(frame) {
    setBackgroundColor(platform::Color::blackColor());
    mYoutubeVideoWebView = platform::WebView::create(bounds());
    mYoutubeVideoWebView->setAutoresizingMask(platform::ViewAutoresizingFlexibleWidth |
                                              platform::ViewAutoresizingFlexibleHeight);
    mYoutubeVideoWebView->setDelegate(this);
    addSubview(mYoutubeVideoWebView);
    // In a view 320 points wide the button runs from 286 to 316, 4 points from the right edge; the
    // flexible left margin keeps that gap when the width changes.
    mYoutubeVideoCloseButton = std::make_shared<platform::Button>(
        platform::Rect{bounds().size.width - 34, 4, 30, 30}, platform::ButtonType::Custom);
    mYoutubeVideoCloseButton->setImage(platform::Image::named("InfoClose.png"), platform::ControlStateNormal);
    mYoutubeVideoCloseButton->setAutoresizingMask(platform::ViewAutoresizingFlexibleLeftMargin);
    mYoutubeVideoCloseButton->addAction([this](platform::Control&) { closeVideo(); },
                                        platform::ControlEventTouchUpInside);
    addSubview(mYoutubeVideoCloseButton);
}

ZVYoutubePlayerView::~ZVYoutubePlayerView() {
    // The delegate is a plain pointer to this view, so it must be cleared in case the web view
    // outlives it. After a close the web view is already null.
    if (mYoutubeVideoWebView) mYoutubeVideoWebView->setDelegate(nullptr);
}

void ZVYoutubePlayerView::setShouldEnableWebViewBounce(bool flag) {
    if (!flag && mYoutubeVideoWebView) {
        for (const auto& sub : mYoutubeVideoWebView->subviews()) {
            if (auto* scroll = dynamic_cast<platform::ScrollView*>(sub.get())) {
                scroll->setBounces(false);
                scroll->setScrollEnabled(false);
            }
        }
    }
    mShouldEnableWebViewBounce = flag;
}

void ZVYoutubePlayerView::hideYouTubeButton(bool hidden) {
    if (mYoutubeVideoCloseButton) mYoutubeVideoCloseButton->setHidden(hidden);
}

void ZVYoutubePlayerView::loadURL() {
    if (!mYoutubeVideoWebView) return;
    // After a refusal the play methods still add the view, so the user sees a black area with its
    // close button.
    if (!ZVIsWebPageURL(mYoutubeURL)) {
        ZVLog("[VIDEO] the embedded player's page is no web page; nothing loads");
        return;
    }
    mYoutubeVideoWebView->loadRequest(platform::UrlRequest{platform::Url(mYoutubeURL)});
}

void ZVYoutubePlayerView::playYoutubeVideoInView(platform::View& parent) {
    loadURL();
    // Set outside the animation block, so the view starts out invisible and the fade covers just
    // the change to 1.
    setAlpha(0);
    parent.addSubview(shared_from_this());
    platform::View::beginAnimations("Animate");
    platform::View::setAnimationDuration(kPlayerFadeSeconds);
    setAlpha(1);
    platform::View::commitAnimations();
    parent.bringSubviewToFront(this);
}

void ZVYoutubePlayerView::playYoutubeVideoInViewWithoutAnimation(platform::View& parent) {
    loadURL();
    parent.addSubview(shared_from_this());
    parent.bringSubviewToFront(this);
}

void ZVYoutubePlayerView::closeVideo() { closeYoutubeVideoWithAnimation(); }

void ZVYoutubePlayerView::closeYoutubeVideoWithAnimation() {
    // A second tap during the fade is ignored, so the fade and the clean-up after it are not
    // started twice.
    if (closing_) return;
    closing_ = true;
    // The address of a member serves as a mark: no other live object has it, so it tells this
    // view's closing fade from other animations.
    platform::View::beginAnimations("Animate", &closingContext_);
    platform::View::setAnimationDuration(kPlayerFadeSeconds);
    platform::View::setAnimationDelegate(this);
    setAlpha(0);
    platform::View::commitAnimations();
}

void ZVYoutubePlayerView::animationDidStop(const std::string& animationID, bool, void* context) {
    // The name is not enough, as the fade-in is called "Animate" too. Whether the fade ran to its
    // end is ignored, so an interrupted one also cleans up.
    if (animationID == "Animate" && context == &closingContext_) youtubeVideoClosingAnimationStopped();
}

void ZVYoutubePlayerView::youtubeVideoClosingAnimationStopped() {
    // Kept alive through the owner's call: the owner may hold the last reference.
    auto self = shared_from_this();
    removeFromSuperview();
    mYoutubeURL.clear();
    if (mYoutubeVideoCloseButton) mYoutubeVideoCloseButton->removeFromSuperview();
    mYoutubeVideoCloseButton.reset();
    if (mYoutubeVideoWebView) {
        // Cleared before the load is stopped, so that a cancelled load cannot call back into a
        // view being taken apart.
        mYoutubeVideoWebView->setDelegate(nullptr);
        mYoutubeVideoWebView->stopLoading();
        mYoutubeVideoWebView->removeFromSuperview();
    }
    mYoutubeVideoWebView.reset();
    // The owner is told last, when the view has left its parent and given up its web view and
    // button.
    if (auto handler = closeHandler) handler(*this);
}

std::string ZVYoutubePlayerView::getYoutubeVideoString() const {
    // The URL is escaped because it stands inside a quoted attribute, which a raw quote would end.
    // The frame is 240 pixels high and starts 130 above the middle: in a page 600 high it covers
    // 170 to 410.
    return "<html><head><style>body{margin:0;background-color:black;}</style></head><body>"
           "<iframe width=\"100%\" height=\"240px\" src=\"" +
           platform::escapedHtml(mYoutubeURL) +
           "\" frameborder=\"0\" allowfullscreen "
           "style=\"position:absolute;top:50%;margin-top:-130px;\"></iframe></body></html>";
}

void ZVYoutubePlayerView::didStartLoad(platform::WebView& webView) {
    // A page can report more than one start; without this test each would add another spinner.
    if (webView.viewWithTag(kActivityIndicatorTag)) return;
    auto indicator = std::make_shared<platform::ActivityIndicatorView>(platform::ActivityIndicatorViewStyle::White);
    indicator->setTag(kActivityIndicatorTag);
    const platform::Rect b = webView.bounds();
    indicator->setCenter({b.size.width / 2, b.size.height / 2});
    webView.addSubview(indicator);
    indicator->startAnimating();
}

void ZVYoutubePlayerView::didFinishLoad(platform::WebView& webView) {
    // The shared pointer keeps the spinner alive while it is taken from its parent. If there is
    // none, nothing happens.
    if (auto indicator = webView.viewWithTagShared(kActivityIndicatorTag)) {
        if (auto* spinner = dynamic_cast<platform::ActivityIndicatorView*>(indicator.get())) spinner->stopAnimating();
        indicator->removeFromSuperview();
    }
}

// A failed load needs the same clean-up, or the spinner would go on turning.
void ZVYoutubePlayerView::didFailLoad(platform::WebView& webView, const platform::Error&) { didFinishLoad(webView); }
