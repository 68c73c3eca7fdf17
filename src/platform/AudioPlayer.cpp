/*
 * Starts sounds and tracks them until they end. playFile builds a player, puts it in a
 * process-wide list and starts it; the list holds a strong reference, so the sound outlives a
 * caller that drops its pointer. Ends, failures and stops all meet in reportFinished, which clears
 * the playing flag, takes the player off the list and calls the finished handler. The flag must be
 * set before a backend starts, since reportFinished ignores a player that is not playing.
 */
#include "platform/AudioPlayer.h"

#include "platform/FileUtil.h"
#include "platform/Log.h"
#include "platform/MainLoop.h"
#include "platform/SharedInstances.h"

#include <algorithm>

namespace platform {

namespace {

struct AudioPlayers {
    AudioPlayer::Factory factory;
    std::vector<std::shared_ptr<AudioPlayer>> live;
    std::vector<std::string> recorded;
};

AudioPlayers& audioPlayers() {
    static AudioPlayers p;
    return p;
}

// Clearing the list drops players without calling their finished handlers; a turn already posted
// then finds its weak pointer empty, unless someone else still holds the player.
const bool kAudioPlayerResetRegistered = SharedInstances::registerReset("AudioPlayer", ResetStage::Platform, [] {
    auto& p = audioPlayers();
    p.factory = nullptr;
    p.live.clear();
    p.recorded.clear();
});

// Headless: the sound is recorded, and ends on a later turn.
class RecordingAudioPlayer : public AudioPlayer {
public:
    explicit RecordingAudioPlayer(const std::string& path) : AudioPlayer(path) {}

protected:
    void startImpl() override {
        audioPlayers().recorded.push_back(path());
        ZVLog("[AUDIO] playing %s (no sound output here)", path().c_str());
        std::weak_ptr<AudioPlayer> weak = shared_from_this();
        // Posted rather than called here, so that playFile has returned before the handler runs.
        // If stop() comes first, the late report finds playing_ false and does nothing.
        MainLoop::main().post([weak] {
            if (auto self = std::static_pointer_cast<RecordingAudioPlayer>(weak.lock())) self->reportFinished(std::nullopt);
        });
    }
};

// Lets the player end through its own protected call.
class FailedAudioPlayer : public AudioPlayer {
public:
    explicit FailedAudioPlayer(const std::string& path) : AudioPlayer(path) {}
    void fail(const Error& error) { reportFinished(error); }

protected:
    void startImpl() override {}
};

}  // namespace

std::shared_ptr<AudioPlayer> AudioPlayer::playFile(const std::string& path, Finished finished) {
    (void)kAudioPlayerResetRegistered;
    auto& p = audioPlayers();
    std::shared_ptr<AudioPlayer> player;
    if (!isRegularFile(path)) {
        auto failed = std::make_shared<FailedAudioPlayer>(path);
        failed->finished_ = std::move(finished);
        failed->playing_ = true;
        p.live.push_back(failed);
        ZVLog("[AUDIO] no such sound file: %s", path.c_str());
        std::weak_ptr<FailedAudioPlayer> weak = failed;
        MainLoop::main().post([weak, path] {
            if (auto self = weak.lock()) self->fail(Error("NSCocoaErrorDomain", 260, {{"NSFilePath", path}}));
        });
        return failed;
    }
    player = p.factory ? p.factory(path) : nullptr;
    // A factory may answer nullptr for a file; the recording player then takes it.
    if (!player) player = std::make_shared<RecordingAudioPlayer>(path);
    player->finished_ = std::move(finished);
    player->playing_ = true;
    p.live.push_back(player);
    player->startImpl();
    return player;
}

void AudioPlayer::setFactory(Factory factory) { audioPlayers().factory = std::move(factory); }

size_t AudioPlayer::livePlayerCount() { return audioPlayers().live.size(); }

const std::vector<std::string>& AudioPlayer::recordedFiles() { return audioPlayers().recorded; }

void AudioPlayer::stop() {
    if (!playing_) return;
    stopImpl();
    reportFinished(std::nullopt);
}

void AudioPlayer::reportFinished(const std::optional<Error>& error) {
    if (!playing_) return;
    // Cleared before the handler runs, so a stop() from inside it returns at once and the handler
    // is not called twice.
    playing_ = false;
    if (error) ZVLog("[AUDIO] %s did not play: %s", path_.c_str(), error->localizedDescription().c_str());
    // Kept alive through the call: the list may hold the last reference.
    auto self = shared_from_this();
    auto& live = audioPlayers().live;
    live.erase(std::remove(live.begin(), live.end(), self), live.end());
    if (auto finished = std::move(finished_)) finished(error);
}

}  // namespace platform
