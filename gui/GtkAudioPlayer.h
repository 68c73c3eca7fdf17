#pragma once
// Sound files played through GTK's media stream (its GStreamer backend), for
// platform::AudioPlayer::setFactory.
//
// Main thread only.

#include <memory>
#include <string>

#include "platform/AudioPlayer.h"

namespace gui {

std::shared_ptr<platform::AudioPlayer> makeGtkAudioPlayer(const std::string& path);

}  // namespace gui
