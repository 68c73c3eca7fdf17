/*
 * Plays one movie inside a view and reports its end to the owner once. The constructor builds the
 * player and the movie view but starts nothing; `create` then calls `start`, because a weak
 * pointer to the view can be had only after a shared pointer owns it. An end or a refused URL
 * arrives in `movieExited`, which hands over to `removeMoviePlayer`, where the player is stopped
 * and the owner called.
 */
#include "media/ZVMoviePlayerView.h"

#include "media/ZVVideoPlayer.h"
#include "platform/Log.h"
#include "platform/MainLoop.h"
#include "platform/Url.h"
#include "platform/ui/MovieView.h"

ZVMoviePlayerView::ZVMoviePlayerView(const platform::Rect& frame, std::string contentURL)
    : View(frame), mMoviePlayerController(platform::MoviePlayer::create(std::move(contentURL))) {
    mMoviePlayerController->controlStyle = platform::MovieControlStyle::Embedded;
    movieView_ = std::make_shared<platform::MovieView>(bounds(), mMoviePlayerController);
    movieView_->setAutoresizingMask(platform::ViewAutoresizingFlexibleWidth | platform::ViewAutoresizingFlexibleHeight);
    addSubview(movieView_);
}

ZVMoviePlayerView::~ZVMoviePlayerView() {
    // The callback goes before the stop, so that stopping cannot report an end to a view being
    // destroyed.
    mMoviePlayerController->setFinished(nullptr);
    mMoviePlayerController->stop();
}

std::shared_ptr<ZVMoviePlayerView> ZVMoviePlayerView::create(const platform::Rect& frame, const std::string& contentURL) {
    auto view = std::make_shared<ZVMoviePlayerView>(frame, contentURL);
    view->start();
    return view;
}

void ZVMoviePlayerView::start() {
    // Weak, because the view owns the player and the player keeps the callback: a strong pointer
    // would hold the view alive through its own player.
    std::weak_ptr<platform::View> weak = weak_from_this();
    mMoviePlayerController->setFinished(
        [weak](platform::MovieFinishReason reason, const std::optional<platform::Error>& error) {
            if (auto self = std::static_pointer_cast<ZVMoviePlayerView>(weak.lock())) self->movieExited(reason, error);
        });
    if (!ZVIsPlayableVideoURL(mMoviePlayerController->contentURL())) {
        ZVLog("[VIDEO] refused to play %s inline: only http(s) or files of the documents and caches play",
              platform::Url(mMoviePlayerController->contentURL()).lastPathComponent().c_str());
        // Told on a later turn: the owner is still placing the view.
        platform::MainLoop::main().post([weak] {
            if (auto self = std::static_pointer_cast<ZVMoviePlayerView>(weak.lock()))
                self->movieExited(platform::MovieFinishReason::PlaybackError,
                                  platform::Error("ZVVideoErrorDomain", -1002,
                                                  {{"NSLocalizedDescription", std::string("This movie cannot be played.")}}));
        });
        return;
    }
    mMoviePlayerController->play();
}

void ZVMoviePlayerView::movieExited(platform::MovieFinishReason reason, const std::optional<platform::Error>& error) {
    if (reason == platform::MovieFinishReason::PlaybackError)
        ZVLog("movie player error %s", error ? error->localizedDescription().c_str() : "(none)");
    removeMoviePlayer();
}

void ZVMoviePlayerView::removeMoviePlayer() {
    if (removed_) return;
    // Set before the owner is called, so a handler that comes back here returns at once.
    removed_ = true;
    mMoviePlayerController->setFinished(nullptr);
    mMoviePlayerController->stop();
    // Called through a copy, so the running function survives if the owner clears `removeHandler`
    // or drops the view meanwhile.
    if (auto handler = removeHandler) handler();
}
