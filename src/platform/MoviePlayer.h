#pragma once
// Plays a movie from a file or an http(s) URL, shown by a MovieView.
//
// A player is made for its content URL, then told to play; it reports its end once: played to
// the end, failed (the error says why), or stopped by its owner. The backend comes from a factory:
// the window installs one over GTK's media stream; without one (headless runs, tests) the player
// records the URL it was asked to play and ends on a later turn of the main loop. Tests may install
// a backend of their own (see `Backend`).
//
// A movie that does not start within the stall limit, or stops making progress for that long,
// ends with an error: a stalled stream never holds its screen for ever. The limit runs on the main
// loop's clock (virtual time in tests).
//
// Main thread only.

#include "platform/Error.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

enum class MovieFinishReason { PlaybackEnded = 0, PlaybackError = 1, UserExited = 2 };
enum class MovieScalingMode { None = 0, AspectFit = 1, AspectFill = 2, Fill = 3 };
enum class MovieControlStyle { None = 0, Embedded = 1, Fullscreen = 2, Default = Embedded };

class MoviePlayer : public std::enable_shared_from_this<MoviePlayer> {
public:
    using Finished = std::function<void(MovieFinishReason reason, const std::optional<Error>& error)>;

    // What plays the movie. `start` begins playback and reports through the player's
    // `backendProgressed` / `backendEnded` / `backendFailed`; `stop` ends it quietly.
    class Backend {
    public:
        virtual ~Backend() = default;
        virtual void start(MoviePlayer& player) = 0;
        virtual void stop() {}
    };
    using Factory = std::function<std::unique_ptr<Backend>(const std::string& contentURL)>;

    static std::shared_ptr<MoviePlayer> create(std::string contentURL);
    ~MoviePlayer();

    // The backend that plays; nullptr restores the recording one.
    static void setFactory(Factory factory);
    // URLs handed to the recording backend, in order (tests).
    static const std::vector<std::string>& recordedURLs();
    // Seconds without progress after which a playing movie ends with an error.
    static double stallLimit();
    static void setStallLimit(double seconds);

    const std::string& contentURL() const { return contentURL_; }
    void setFinished(Finished finished) { finished_ = std::move(finished); }
    // Told when playback starts or ends (the view showing the player draws it anew).
    void setStateObserver(std::function<void()> observer) { stateObserver_ = std::move(observer); }

    MovieScalingMode scalingMode = MovieScalingMode::AspectFit;
    MovieControlStyle controlStyle = MovieControlStyle::Default;

    // Starts playing (once; again after the end does nothing).
    void play();
    // Ends playback; reports UserExited when it was playing.
    void stop();
    bool isPlaying() const { return playing_; }
    bool hasEnded() const { return ended_; }
    Backend* backend() const { return backend_.get(); }

    // ---- for backends --------------------------------------------------------------------------
    // Frames are coming: the stall limit starts again.
    void backendProgressed();
    void backendEnded();
    void backendFailed(const Error& error);

private:
    explicit MoviePlayer(std::string contentURL) : contentURL_(std::move(contentURL)) {}
    void armStallTimer();
    void finish(MovieFinishReason reason, const std::optional<Error>& error);

    std::string contentURL_;
    std::unique_ptr<Backend> backend_;
    Finished finished_;
    std::function<void()> stateObserver_;
    bool playing_ = false;
    bool ended_ = false;
    unsigned progressGeneration_ = 0;
};

}  // namespace platform
