#pragma once
// Plays a sound file once, without a screen.
//
// A player keeps itself alive until the sound has ended (or failed), so a caller may let go of
// it at once. The backend comes from a factory: the window installs one over GTK's media stream;
// without one (headless runs, tests) the player records the file it was asked to play, logs one
// line and ends on a later turn of the main loop.
//
// Main thread only.

#include "platform/Error.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

class AudioPlayer : public std::enable_shared_from_this<AudioPlayer> {
public:
    using Finished = std::function<void(const std::optional<Error>& error)>;
    using Factory = std::function<std::shared_ptr<AudioPlayer>(const std::string& path)>;

    virtual ~AudioPlayer() = default;

    // Starts playing the file; `finished` hears once that it ended or why it could not play.
    // A missing file fails at once (on a later turn), without asking the backend.
    static std::shared_ptr<AudioPlayer> playFile(const std::string& path, Finished finished = nullptr);
    // The backend that plays; nullptr restores the recording one.
    static void setFactory(Factory factory);
    // Players started and not yet ended.
    static size_t livePlayerCount();
    // Files handed to the recording backend, in order (tests).
    static const std::vector<std::string>& recordedFiles();

    const std::string& path() const { return path_; }
    bool isPlaying() const { return playing_; }
    // Stops the sound; counts as ended.
    void stop();

protected:
    explicit AudioPlayer(std::string path) : path_(std::move(path)) {}
    virtual void startImpl() = 0;
    virtual void stopImpl() {}
    // The backend reports the end (nullopt) or a failure; the player then lets go of itself.
    void reportFinished(const std::optional<Error>& error);

private:
    std::string path_;
    Finished finished_;
    bool playing_ = false;
};

}  // namespace platform
