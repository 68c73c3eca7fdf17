/*
 * Takes one movie from play() to a single end. play() gets a backend from the installed factory,
 * or falls back to the recording one, and hands it the player. Backend reports, stop() and the
 * stall timer all meet in finish(), which lets only the first end through and then calls the state
 * observer and the finished callback. Factory, recorded URLs and stall limit are shared by all
 * players until the reset hook puts them back.
 */
#include "platform/MoviePlayer.h"

#include "platform/Log.h"
#include "platform/MainLoop.h"
#include "platform/SharedInstances.h"

namespace platform {

namespace {

constexpr double kDefaultStallLimit = 20.0;

struct Players {
    MoviePlayer::Factory factory;
    std::vector<std::string> recorded;
    double stallLimit = kDefaultStallLimit;
};

Players& players() {
    static Players p;
    return p;
}

const bool kMoviePlayerResetRegistered = SharedInstances::registerReset("MoviePlayer", ResetStage::Platform, [] {
    auto& p = players();
    p.factory = nullptr;
    p.recorded.clear();
    p.stallLimit = kDefaultStallLimit;
});

// Headless: the URL is recorded, and the movie ends on a later turn.
class RecordingBackend : public MoviePlayer::Backend {
public:
    void start(MoviePlayer& player) override {
        players().recorded.push_back(player.contentURL());
        ZVLog("[VIDEO] playing %s (no picture here)", player.contentURL().c_str());
        // Weak, so that the queued turn does not keep a dropped player alive.
        std::weak_ptr<MoviePlayer> weak = player.shared_from_this();
        MainLoop::main().post([weak] {
            if (auto self = weak.lock()) self->backendEnded();
        });
    }
};

}  // namespace

std::shared_ptr<MoviePlayer> MoviePlayer::create(std::string contentURL) {
    (void)kMoviePlayerResetRegistered;
    return std::shared_ptr<MoviePlayer>(new MoviePlayer(std::move(contentURL)));
}

MoviePlayer::~MoviePlayer() {
    // Only the backend is told: finish() needs shared_from_this(), which throws once the last
    // owner is gone.
    if (backend_ && playing_) backend_->stop();
}

void MoviePlayer::setFactory(Factory factory) { players().factory = std::move(factory); }

const std::vector<std::string>& MoviePlayer::recordedURLs() { return players().recorded; }

double MoviePlayer::stallLimit() { return players().stallLimit; }

void MoviePlayer::setStallLimit(double seconds) { players().stallLimit = seconds; }

void MoviePlayer::play() {
    if (playing_ || ended_) return;
    auto& p = players();
    if (!backend_) backend_ = p.factory ? p.factory(contentURL_) : nullptr;
    if (!backend_) backend_ = std::make_unique<RecordingBackend>();
    // Set before start(): a backend that ends inside start() reaches finish(), which ignores a
    // player that is not playing.
    playing_ = true;
    armStallTimer();
    // Kept alive through the call: a backend may end the movie at once.
    auto self = shared_from_this();
    backend_->start(*this);
    // When the movie ended inside start(), the observer has already run from finish() and runs
    // again here, with isPlaying() false.
    if (auto observer = stateObserver_) observer();
}

void MoviePlayer::stop() {
    if (!playing_) return;
    if (backend_) backend_->stop();
    finish(MovieFinishReason::UserExited, std::nullopt);
}

void MoviePlayer::backendProgressed() {
    if (!playing_) return;
    armStallTimer();
}

void MoviePlayer::backendEnded() { finish(MovieFinishReason::PlaybackEnded, std::nullopt); }

void MoviePlayer::backendFailed(const Error& error) {
    if (backend_ && playing_) backend_->stop();
    finish(MovieFinishReason::PlaybackError, error);
}

void MoviePlayer::armStallTimer() {
    // Timers are not cancelled but outdated by number. With a limit of 20 s, play() at 0 arms
    // number 1 for 20; progress at 15 arms number 2 for 35, so the first timer finds 2 instead of
    // 1 and does nothing.
    const unsigned generation = ++progressGeneration_;
    std::weak_ptr<MoviePlayer> weak = weak_from_this();
    MainLoop::main().postAfter(players().stallLimit, [weak, generation] {
        auto self = weak.lock();
        if (!self || !self->playing_ || self->progressGeneration_ != generation) return;
        ZVLog("[VIDEO] %s made no progress for %g s: given up", self->contentURL_.c_str(), players().stallLimit);
        self->backendFailed(Error("ZVVideoErrorDomain", -1001,
                                  {{"NSLocalizedDescription", std::string("The movie stopped loading.")}}));
    });
}

void MoviePlayer::finish(MovieFinishReason reason, const std::optional<Error>& error) {
    if (!playing_) return;
    playing_ = false;
    ended_ = true;
    ++progressGeneration_;
    if (error) ZVLog("[VIDEO] %s did not play: %s", contentURL_.c_str(), error->localizedDescription().c_str());
    // Either callback may release the last outside owner; this reference keeps the members valid
    // until both have run.
    auto self = shared_from_this();
    if (auto observer = stateObserver_) observer();
    if (auto finished = finished_) finished(reason, error);
}

}  // namespace platform
