/*
 * Plays one sound file through a GTK media stream that is made when playback starts. The stream's
 * end and its failure arrive as property notices, and both pass through `finishLater`, which posts
 * the report to the main loop instead of making it inside the signal.
 */
#include "GtkAudioPlayer.h"

#include <gtk/gtk.h>

#include <vector>

#include "CCallback.h"
#include "GObjectPtr.h"
#include "platform/Log.h"
#include "platform/MainLoop.h"

namespace gui {

namespace {

class GtkAudioPlayer : public platform::AudioPlayer {
public:
    explicit GtkAudioPlayer(const std::string& path) : AudioPlayer(path) {}

protected:
    void startImpl() override {
        stream_ = GObjectPtr<GtkMediaStream>::adopt(gtk_media_file_new_for_filename(path().c_str()));
        // Weak, because the player owns the connections: a shared pointer in their handlers would
        // keep the player alive through itself.
        std::weak_ptr<AudioPlayer> weak = shared_from_this();
        // The stream tells of its end and of a failure through property changes.
        connections_.push_back(SignalConnection::connect<void(GObject*, GParamSpec*)>(
            stream_.get(), "notify::ended", [weak](GObject*, GParamSpec*) {
                auto self = std::static_pointer_cast<GtkAudioPlayer>(weak.lock());
                // The notice tells of a change in either direction, so the value is checked before
                // the end is reported.
                if (self && gtk_media_stream_get_ended(self->stream_.get())) self->finishLater(std::nullopt);
            }));
        connections_.push_back(SignalConnection::connect<void(GObject*, GParamSpec*)>(
            stream_.get(), "notify::error", [weak](GObject*, GParamSpec*) {
                auto self = std::static_pointer_cast<GtkAudioPlayer>(weak.lock());
                if (!self) return;
                const GError* error = gtk_media_stream_get_error(self->stream_.get());
                if (!error) return;
                self->finishLater(platform::Error("ZVAudioErrorDomain", error->code,
                                                  {{"NSLocalizedDescription", error->message}}));
            }));
        gtk_media_stream_set_loop(stream_.get(), FALSE);
        // Started only after both handlers are connected, so that neither notice is missed.
        gtk_media_stream_play(stream_.get());
    }

    void stopImpl() override {
        // The stream is null until `startImpl` has run, so a stop before that does nothing.
        if (stream_) gtk_media_stream_pause(stream_.get());
    }

private:
    // The end is reported outside the stream's own signal, which may still be using it.
    void finishLater(const std::optional<platform::Error>& error) {
        std::weak_ptr<AudioPlayer> weak = shared_from_this();
        platform::MainLoop::main().post([weak, error] {
            auto self = std::static_pointer_cast<GtkAudioPlayer>(weak.lock());
            if (!self) return;
            // Disconnected before the pause and the report, so that neither sets off another
            // notice to this player. `self` keeps the player alive until the report returns.
            self->connections_.clear();
            if (self->stream_) gtk_media_stream_pause(self->stream_.get());
            self->reportFinished(error);
        });
    }

    GObjectPtr<GtkMediaStream> stream_;
    std::vector<SignalConnection> connections_;
};

}  // namespace

std::shared_ptr<platform::AudioPlayer> makeGtkAudioPlayer(const std::string& path) {
    return std::make_shared<GtkAudioPlayer>(path);
}

}  // namespace gui
