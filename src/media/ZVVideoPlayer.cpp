/*
 * Decides which URLs may play as a movie and runs one movie as a full screen. `setWebRequest`
 * makes the player, `loadView` puts the movie view and the Done button on the screen, and
 * `viewDidAppear` starts playback through `playVideo`. The movie's end and a refused URL go
 * through `movieDidFinish`, which tells the owner and calls `back`; Done calls `back` directly.
 * `closing_` lets `back` act once, and `reported_` does the same for the analytics sent on
 * disappearing.
 */
#include "media/ZVVideoPlayer.h"

#include "appshell/Zelvo_IPadAppDelegate.h"
#include "core/ZVUtilities.h"
#include "media/ZVVideoAnalytics.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/Url.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/MovieView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/OutsideOpener.h"

#include <filesystem>

namespace fs = std::filesystem;

namespace {

bool isInside(const fs::path& path, const std::string& folder) {
    std::error_code error;
    const fs::path root = fs::weakly_canonical(folder, error);
    // An empty root must be refused here: with the slash added it would become "/", a prefix of
    // every absolute path.
    if (error || root.empty()) return false;
    // The slash makes the match end at a folder name: with the root "/a/Documents",
    // "/a/Documents/x.mp4" is inside and "/a/Documents2/x.mp4" is not. `path` must already be
    // resolved, since it is compared as text.
    const std::string rootText = root.string() + "/";
    return path.string().rfind(rootText, 0) == 0;
}

}  // namespace

bool ZVIsWebPageURL(const std::string& text) {
    return platform::Url(text).isWebUrl();
}

bool ZVIsPlayableVideoURL(const std::string& text) {
    if (ZVIsWebPageURL(text)) return true;
    const platform::Url url(text);
    if (!url.isValid() || platform::lowercaseScheme(url) != "file") return false;
    const auto path = url.fileSystemPath();
    if (!path || path->empty() || path->find('\0') != std::string::npos) return false;
    std::error_code error;
    // Resolves links and ".." in the part of the path that exists and tidies the rest as text, so
    // a missing file is judged by its place and is not an error.
    const fs::path resolved = fs::weakly_canonical(*path, error);
    if (error) return false;
    return isInside(resolved, platform::Paths::documentsDirectory()) ||
           isInside(resolved, platform::Paths::cachesDirectory());
}

std::shared_ptr<platform::Button> ZVMakeDoneButton(const platform::Rect& frame) {
    auto button = std::make_shared<platform::Button>(frame, platform::ButtonType::Custom);
    button->setImage(platform::Image::named("Done_button.png"), platform::ControlStateNormal);
    button->setImage(platform::Image::named("Pressed_button.png"), platform::ControlStateHighlighted);
    button->setAutoresizingMask(platform::ViewAutoresizingFlexibleLeftMargin);
    return button;
}

ZVVideoPlayer::ZVVideoPlayer() = default;

ZVVideoPlayer::~ZVVideoPlayer() {
    if (mMoviePlayer) {
        mMoviePlayer->setFinished(nullptr);
        mMoviePlayer->stop();
    }
}

void ZVVideoPlayer::setWebRequest(const platform::UrlRequest& request) {
    if (mWebRequest && mWebRequest->url.absoluteString() == request.url.absoluteString()) return;
    mWebRequest = request;
    if (mMoviePlayer) mMoviePlayer->setFinished(nullptr);
    mMoviePlayer = platform::MoviePlayer::create(request.url.absoluteString());
    mMoviePlayer->controlStyle = platform::MovieControlStyle::Fullscreen;
    std::weak_ptr<platform::ViewController> weak = weak_from_this();
    // Weak as well: the player keeps this callback, and a strong pointer in it would make the
    // player hold itself.
    std::weak_ptr<platform::MoviePlayer> source = mMoviePlayer;
    // Only this screen's own movie ends it.
    mMoviePlayer->setFinished([weak, source](platform::MovieFinishReason reason, const std::optional<platform::Error>& error) {
        auto self = std::static_pointer_cast<ZVVideoPlayer>(weak.lock());
        // An end from a player that has since been replaced is dropped, and so is one whose player
        // is gone, as `lock` then gives null.
        if (!self || self->mMoviePlayer != source.lock()) return;
        self->movieDidFinish(reason, error);
    });
    attachPlayer();
}

void ZVVideoPlayer::attachPlayer() {
    // Before the view is loaded there is nothing to attach to; `loadView` hands the current player
    // to the movie view itself, so request and view may come in either order.
    if (movieView_) movieView_->setPlayer(mMoviePlayer);
}

void ZVVideoPlayer::playVideo() {
    // Each appearance calls this, so a movie that is playing, has ended or is being closed must
    // not be started again.
    if (!mMoviePlayer || closing_ || mMoviePlayer->isPlaying() || mMoviePlayer->hasEnded()) return;
    if (!ZVIsPlayableVideoURL(mMoviePlayer->contentURL())) {
        ZVLog("[VIDEO] refused to play %s: only http(s) or files of the documents and caches play",
              platform::Url(mMoviePlayer->contentURL()).lastPathComponent().c_str());
        // A refusal takes the path of a real failure, so the owner is told and the screen closes,
        // before this call returns.
        movieDidFinish(platform::MovieFinishReason::PlaybackError,
                       platform::Error("ZVVideoErrorDomain", -1002,
                                       {{"NSLocalizedDescription", std::string("This movie cannot be played.")}}));
        return;
    }
    mMoviePlayer->play();
}

void ZVVideoPlayer::loadView() {
    auto root = std::make_shared<platform::View>(platform::Application::shared().screenBounds());
    root->setBackgroundColor(platform::Color::blackColor());
    root->setAutoresizingMask(platform::ViewAutoresizingFlexibleWidth | platform::ViewAutoresizingFlexibleHeight);
    movieView_ = std::make_shared<platform::MovieView>(root->bounds(), mMoviePlayer);
    movieView_->setAutoresizingMask(platform::ViewAutoresizingFlexibleWidth | platform::ViewAutoresizingFlexibleHeight);
    root->addSubview(movieView_);
    // The player's own Done control.
    doneButton_ = ZVMakeDoneButton({root->bounds().size.width - 65, 10, 60, 30});
    // The screen owns the button and the button its action, so a strong pointer here would keep
    // the screen alive.
    std::weak_ptr<platform::ViewController> weak = weak_from_this();
    doneButton_->addAction(
        [weak](platform::Control&) {
            if (auto self = std::static_pointer_cast<ZVVideoPlayer>(weak.lock())) self->back();
        },
        platform::ControlEventTouchUpInside);
    // Added after the movie view so that it lies above it. On a root 1024 points wide the button
    // runs from 959 to 1019, which leaves 5 points at the right.
    root->addSubview(doneButton_);
    setView(root);
}

platform::View* ZVVideoPlayer::ownWayBackControl() { return doneButton_.get(); }

void ZVVideoPlayer::viewDidLoad() {
    ViewController::viewDidLoad();
    setTitle("Video");
    // The event's start time counts from the loading of the view; a stamp set before that is
    // replaced here.
    mStartSectionTime = ZVUtilities::getCurrentTimeString();
}

void ZVVideoPlayer::viewDidAppear(bool animated) {
    ViewController::viewDidAppear(animated);
    playVideo();
}

void ZVVideoPlayer::movieDidFinish(platform::MovieFinishReason reason, const std::optional<platform::Error>& error) {
    if (reason == platform::MovieFinishReason::PlaybackError)
        ZVLog("movie player error %s", error ? error->localizedDescription().c_str() : "(none)");
    // The handler may drop the owner's last reference, and `back` still has to run on this object.
    auto self = shared_from_this();
    if (auto handler = std::move(finishedHandler)) handler();
    back();
}

void ZVVideoPlayer::back() {
    if (closing_) return;
    closing_ = true;
    if (mMoviePlayer) {
        // Cleared before the stop, so that stopping cannot come back through `movieDidFinish`.
        mMoviePlayer->setFinished(nullptr);
        mMoviePlayer->stop();
    }
    // The status bar is left as the player found it by its going (platform::Application::statusBarLook).
    auto self = shared_from_this();
    // The navigation stack is asked first, so a player inside a stack is popped even if that stack
    // was itself presented.
    if (platform::NavigationController* nav = navigationController()) {
        nav->popViewControllerAnimated(true);
    } else if (presentingViewController()) {
        // Presented full screen: the player leaves as the system's player does at its end.
        dismissViewController(true);
    }
}

void ZVVideoPlayer::viewDidDisappear(bool animated) {
    ViewController::viewDidDisappear(animated);
    sendVideoAnalytics();
}

unsigned ZVVideoPlayer::supportedInterfaceOrientations() const { return platform::InterfaceOrientationMaskAll; }

platform::Json ZVVideoPlayer::createVideoEventDict() const {
    const auto nav = ZVUtilities::getAppDelegate().navController();
    std::optional<std::string> url;
    if (mMoviePlayer && !mMoviePlayer->contentURL().empty()) url = mMoviePlayer->contentURL();
    // The screen seen behind the player; while the player itself still counts as visible (it is
    // leaving), the navigation's top screen.
    const platform::ViewController* behind = nav ? nav->visibleViewController() : nullptr;
    if (behind == this && nav) behind = nav->topViewController();
    return ZVVideoAnalytics::eventDict(mStartSectionTime, url, behind);
}

void ZVVideoPlayer::sendVideoAnalytics() {
    // The screen can disappear more than once; the first time is the one reported.
    if (reported_) return;
    reported_ = true;
    ZVVideoAnalytics::send(createVideoEventDict());
}
