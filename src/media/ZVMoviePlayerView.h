#pragma once
// An inline movie player over part of a template page (live TV or an inline video).
//
// It plays from creation with the embedded controls until its own movie ends, fails (logged) or
// is removed; then its owner is told through `removeHandler` (the owner removes the view). Only
// URLs that `ZVIsPlayableVideoURL` admits play; any other ends at once as a failure.
//
// Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/MoviePlayer.h"
#include "platform/ui/View.h"

namespace platform {
class MovieView;
}

class ZVMoviePlayerView : public platform::View {
public:
    // Made by `create`: the player's end callback needs the view's own pointer.
    ZVMoviePlayerView(const platform::Rect& frame, std::string contentURL);
    ~ZVMoviePlayerView() override;
    std::string className() const override { return "ZVMoviePlayerView"; }

    // A view at `frame` playing `contentURL` at once.
    static std::shared_ptr<ZVMoviePlayerView> create(const platform::Rect& frame, const std::string& contentURL);

    const std::shared_ptr<platform::MoviePlayer>& moviePlayerController() const { return mMoviePlayerController; }
    // The owner's removal, called once when the movie exits (the owner holds the view; the
    // handler must not keep it alive).
    std::function<void()> removeHandler;

    // The view's own movie ended.
    void movieExited(platform::MovieFinishReason reason, const std::optional<platform::Error>& error);
    // Stops playback, then tells the owner.
    void removeMoviePlayer();

private:
    void start();

    std::shared_ptr<platform::MoviePlayer> mMoviePlayerController;
    std::shared_ptr<platform::MovieView> movieView_;
    bool removed_ = false;
};
