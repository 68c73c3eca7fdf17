#pragma once
// The video-site page screen: the site's page (its embedded player) in a web view, full screen,
// with a Done button. Only http(s) pages load.
//
// The window's orientation answer tests for this class (every orientation while it shows).

#include <functional>
#include <memory>
#include <string>

#include "platform/Values.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/WebView.h"

namespace platform {
class Button;
class Url;
}  // namespace platform

class YouTubeTestController : public platform::ViewController, public platform::WebViewDelegate {
public:
    YouTubeTestController();
    ~YouTubeTestController() override;
    std::string className() const override { return "YouTubeTestController"; }

    // Told on the next loop turn after Done (its didDismissYouTubePlayer); not kept alive by the
    // screen.
    std::function<void(YouTubeTestController&)> didDismissYouTubePlayer;

    const std::string& startVideoTime() const { return mStartSectionTime; }
    void setStartVideoTime(std::string stamp) { mStartSectionTime = std::move(stamp); }
    const std::string& videoUrl() const { return mVideoUrl; }

    // Builds the screen for `url` (once, after creation): black view, the page loading, Done, and
    // the no-connection line when offline.
    void loadViewWithURL(const platform::Url& url);
    // Done: tells the delegate, re-lays the screen below, leaves, reports.
    void cancel();
    void viewWillAppear(bool animated) override;
    // The no-connection line's place for orientation `o`.
    void changeNoInternetLbl(platform::InterfaceOrientation o);

    void willRotateToInterfaceOrientation(platform::InterfaceOrientation o, double duration) override;
    bool shouldAutorotate() const override { return true; }
    unsigned supportedInterfaceOrientations() const override;
    bool shouldAutorotateToInterfaceOrientation(platform::InterfaceOrientation) const override { return true; }

    void didStartLoad(platform::WebView& webView) override;
    void didFinishLoad(platform::WebView& webView) override;
    void didFailLoad(platform::WebView& webView, const platform::Error& error) override;

    platform::Json createVideoEventDict() const;
    void sendVideoAnalytics();

    platform::WebView* youTubeView() const { return youTubeView_.get(); }
    platform::Button* dismissButton() const { return mDismissButton.get(); }

private:
    std::shared_ptr<platform::WebView> youTubeView_;
    std::shared_ptr<platform::Button> mDismissButton;
    std::string mStartSectionTime;
    std::string mVideoUrl;
    bool cancelled_ = false;
};
