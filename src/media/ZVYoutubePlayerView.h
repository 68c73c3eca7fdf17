#pragma once
// An inline video-site player over part of a template page: a web view playing the site's
// embedded player, with a close button; it fades in when played and out when closed. Only
// http(s) pages load.
//
// Main thread only.

#include <functional>
#include <memory>
#include <string>

#include "platform/ui/Animation.h"
#include "platform/ui/View.h"
#include "platform/ui/WebView.h"

namespace platform {
class Button;
}

class ZVYoutubePlayerView : public platform::View, public platform::WebViewDelegate, public platform::AnimationDelegate {
public:
    explicit ZVYoutubePlayerView(const platform::Rect& frame = {});
    ~ZVYoutubePlayerView() override;
    std::string className() const override { return "ZVYoutubePlayerView"; }

    // Told when the player has faded out and left its parent (its closeYouTubePlayer:); the owner
    // holds the view, so the handler must not keep it alive.
    std::function<void(ZVYoutubePlayerView&)> closeHandler;

    platform::WebView* youtubeVideoWebView() const { return mYoutubeVideoWebView.get(); }
    platform::Button* youtubeVideoCloseButton() const { return mYoutubeVideoCloseButton.get(); }
    const std::string& youtubeURL() const { return mYoutubeURL; }
    void setYoutubeURL(std::string url) { mYoutubeURL = std::move(url); }
    bool shouldEnableWebViewBounce() const { return mShouldEnableWebViewBounce; }
    // With false every scroll view among the web view's direct subviews stops bouncing and scrolling.
    void setShouldEnableWebViewBounce(bool flag);
    // Shows or hides the close button.
    void hideYouTubeButton(bool hidden);

    // Loads the URL, fades in over `parent` (0.7 s) and comes to the front.
    void playYoutubeVideoInView(platform::View& parent);
    // Loads the URL, adds itself to `parent` at once and comes to the front.
    void playYoutubeVideoInViewWithoutAnimation(platform::View& parent);
    // The close button: fades out over 0.7 s, then leaves and tells the owner.
    void closeVideo();
    void closeYoutubeVideoWithAnimation();
    // The page that frames the embedded player (not used by the play operations).
    std::string getYoutubeVideoString() const;

    void didStartLoad(platform::WebView& webView) override;
    void didFinishLoad(platform::WebView& webView) override;
    void didFailLoad(platform::WebView& webView, const platform::Error& error) override;
    void animationDidStop(const std::string& animationID, bool finished, void* context) override;

private:
    void loadURL();
    void youtubeVideoClosingAnimationStopped();

    std::shared_ptr<platform::WebView> mYoutubeVideoWebView;
    std::shared_ptr<platform::Button> mYoutubeVideoCloseButton;
    std::string mYoutubeURL;
    bool mShouldEnableWebViewBounce = true;
    bool closing_ = false;
    // Marks the closing animation among others this view delegates.
    int closingContext_ = 0;
};
