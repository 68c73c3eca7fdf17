/*
 * Plays a movie URL through a GtkMediaStream and shows that stream in a GtkVideo. start() creates
 * the stream, turns its property changes into calls on the player and begins playback; stop() cuts
 * those calls and pauses. On the view's side, update() asks mediaStreamOf for the player's stream
 * and gives it to the video widget, so the two halves meet at the stream held by the backend. The
 * signal handlers hold the player weakly and drop their news once it is gone.
 */
#include "GtkMoviePlayer.h"

#include <vector>

#include "CCallback.h"
#include "GObjectPtr.h"
#include "ViewDrawing.h"
#include "platform/Log.h"
#include "platform/MainLoop.h"
#include "platform/ui/MovieView.h"

namespace gui {

namespace {

class GtkMovieBackend : public platform::MoviePlayer::Backend {
public:
    explicit GtkMovieBackend(std::string url) : url_(std::move(url)) {}
    ~GtkMovieBackend() override { stop(); }

    void start(platform::MoviePlayer& player) override {
        ZVLog("[VIDEO] playing %s on screen", url_.c_str());
        std::weak_ptr<platform::MoviePlayer> weak = player.shared_from_this();
        // A "file:" prefix or a "://" anywhere makes it a URI, so "file:/tmp/a.mp4" counts as one
        // although it lacks "://"; "/tmp/a.mp4" is taken as a path.
        auto file = GObjectPtr<GFile>::adopt(url_.rfind("file:", 0) == 0 || url_.find("://") != std::string::npos
                                                 ? g_file_new_for_uri(url_.c_str())
                                                 : g_file_new_for_path(url_.c_str()));
        stream_ = GObjectPtr<GtkMediaStream>::adopt(gtk_media_file_new_for_file(file.get()));
        // The handlers capture this plain pointer; a counted one would let the stream's own
        // closures keep it alive.
        GtkMediaStream* stream = stream_.get();
        // The stream tells of its end, its failure and its progress through property changes; the
        // player hears of them on a later turn, outside the stream's own signal.
        connections_.push_back(SignalConnection::connect<void(GObject*, GParamSpec*)>(
            stream, "notify::ended", [weak, stream](GObject*, GParamSpec*) {
                // The property can also notify when it turns back to false, as when a finished
                // stream is played again.
                if (!gtk_media_stream_get_ended(stream)) return;
                platform::MainLoop::main().post([weak] {
                    if (auto player = weak.lock()) player->backendEnded();
                });
            }));
        connections_.push_back(SignalConnection::connect<void(GObject*, GParamSpec*)>(
            stream, "notify::error", [weak, stream](GObject*, GParamSpec*) {
                const GError* error = gtk_media_stream_get_error(stream);
                if (!error) return;
                // The GError belongs to the stream, so its code and text are copied before the
                // post; a null message becomes an empty description.
                platform::Error failure("ZVVideoErrorDomain", error->code,
                                        {{"NSLocalizedDescription", std::string(error->message ? error->message : "")}});
                platform::MainLoop::main().post([weak, failure] {
                    if (auto player = weak.lock()) player->backendFailed(failure);
                });
            }));
        connections_.push_back(SignalConnection::connect<void(GObject*, GParamSpec*)>(
            stream, "notify::timestamp", [weak](GObject*, GParamSpec*) {
                // Progress is passed on within the signal itself, with no post to the main loop.
                if (auto player = weak.lock()) player->backendProgressed();
            }));
        gtk_media_stream_set_loop(stream, FALSE);
        gtk_media_stream_play(stream);
    }

    void stop() override {
        // Handlers go before the pause, so pausing reports nothing. The stream is kept, so
        // stream() still returns it, and an end or failure already posted still reaches a living
        // player.
        connections_.clear();
        if (stream_) gtk_media_stream_pause(stream_.get());
    }

    GtkMediaStream* stream() const { return stream_.get(); }

private:
    std::string url_;
    GObjectPtr<GtkMediaStream> stream_;
    std::vector<SignalConnection> connections_;
};

// A movie view: a GtkVideo showing the player's stream, without the toolkit's own controls
// (the screens bring theirs).
class MovieContent : public ViewContent {
public:
    MovieContent() : video_(adopt(gtk_video_new())) {
        gtk_video_set_autoplay(GTK_VIDEO(video_), FALSE);
        gtk_video_set_loop(GTK_VIDEO(video_), FALSE);
    }
    void update(platform::View& view, int width, int height) override {
        // The cast is unchecked: the view must be a MovieView.
        auto& movie = static_cast<platform::MovieView&>(view);
        GtkMediaStream* stream = movie.player() ? mediaStreamOf(*movie.player()) : nullptr;
        // An unchanged stream is not set again on every update; a view without a player gives
        // null, which empties the video.
        if (stream != shown_) {
            shown_ = stream;
            gtk_video_set_media_stream(GTK_VIDEO(video_), stream);
        }
        gtk_widget_set_size_request(video_, width, height);
    }

private:
    GtkWidget* video_;
    GtkMediaStream* shown_ = nullptr;
};

}  // namespace

std::unique_ptr<platform::MoviePlayer::Backend> makeGtkMovieBackend(const std::string& contentURL) {
    return std::make_unique<GtkMovieBackend>(contentURL);
}

GtkMediaStream* mediaStreamOf(const platform::MoviePlayer& player) {
    // The cast gives null both for a player without a backend and for one with another kind of
    // backend.
    auto* backend = dynamic_cast<GtkMovieBackend*>(player.backend());
    return backend ? backend->stream() : nullptr;
}

std::unique_ptr<ViewContent> makeMovieContent() { return std::make_unique<MovieContent>(); }

}  // namespace gui
