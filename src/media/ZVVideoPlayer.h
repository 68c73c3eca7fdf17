#pragma once
// The full-screen movie player screen for a video file or stream URL.
//
// Made with no content URL; `setWebRequest` gives it the movie, `playVideo` starts it. The movie's
// own end, its failure (logged) or Done close it: popped when it is in a navigation stack,
// dismissed when it was presented. When it disappears it reports the watched video once. Only
// URLs that `ZVIsPlayableVideoURL` admits are played; any other ends at once as a failure.
//
// The window's orientation answer tests for this class (every orientation while it shows).

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/MoviePlayer.h"
#include "platform/UrlRequest.h"
#include "platform/Values.h"
#include "platform/ui/ViewController.h"

namespace platform {
class Button;
class MovieView;
}  // namespace platform

// Whether a movie may be played from `url`: http(s), or a file inside the home's documents or
// caches folder (after "..", links and escapes are resolved).
bool ZVIsPlayableVideoURL(const std::string& url);
// Whether `url` is an http(s) URL with a host (the only pages the video-site players load).
bool ZVIsWebPageURL(const std::string& url);
// The players' Done button at `frame` (its images "Done_button.png" and "Pressed_button.png"),
// keeping its distance from the right edge.
std::shared_ptr<platform::Button> ZVMakeDoneButton(const platform::Rect& frame);

class ZVVideoPlayer : public platform::ViewController {
public:
    ZVVideoPlayer();
    ~ZVVideoPlayer() override;
    std::string className() const override { return "ZVVideoPlayer"; }

    // A different request becomes the movie's content URL; the same one again changes nothing.
    void setWebRequest(const platform::UrlRequest& request);
    const std::optional<platform::UrlRequest>& webRequest() const { return mWebRequest; }
    const std::string& startVideoTime() const { return mStartSectionTime; }
    void setStartVideoTime(std::string stamp) { mStartSectionTime = std::move(stamp); }

    // The movie player (nullptr before a request is given).
    const std::shared_ptr<platform::MoviePlayer>& moviePlayer() const { return mMoviePlayer; }
    // Starts the movie.
    void playVideo();
    // Closes the screen: stops the movie, restores the status bar, leaves its navigation
    // controller (or the screen that presented it).
    void back();
    // The movie of this screen ended (`reason`, `error` when it failed).
    void movieDidFinish(platform::MovieFinishReason reason, const std::optional<platform::Error>& error);

    // Told once when the movie has ended, before the screen leaves (the owner's dismissMoviePlayer:).
    std::function<void()> finishedHandler;

    void loadView() override;
    void viewDidLoad() override;
    // Plays on appearing when the movie has not started yet (a parked player shown later).
    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    bool shouldAutorotate() const override { return true; }
    unsigned supportedInterfaceOrientations() const override;
    bool shouldAutorotateToInterfaceOrientation(platform::InterfaceOrientation) const override { return true; }

    // The watched video's event, gathered now (main thread).
    platform::Json createVideoEventDict() const;
    // Gathers the event and sends it from the high-priority queue; once per screen.
    void sendVideoAnalytics();

    platform::MovieView* movieView() const { return movieView_.get(); }
    platform::Button* doneButton() const { return doneButton_.get(); }
    // The way back (platform/ui/WayBack.h): the player's Done.
    platform::View* ownWayBackControl() override;
    bool leaveByOwnControl() override {
        back();
        return true;
    }

private:
    void attachPlayer();

    std::optional<platform::UrlRequest> mWebRequest;
    std::string mStartSectionTime;
    std::shared_ptr<platform::MoviePlayer> mMoviePlayer;
    std::shared_ptr<platform::MovieView> movieView_;
    std::shared_ptr<platform::Button> doneButton_;
    bool closing_ = false;
    bool reported_ = false;
};
