#pragma once
// Movies played through GTK's media stream (its GStreamer backend), for
// platform::MoviePlayer::setFactory; a movie view shows the stream in a GtkVideo
// (`makeMovieContent`, ViewDrawing.h). Files and http(s) URLs play.
//
// Main thread only.

#include <gtk/gtk.h>

#include <memory>
#include <string>

#include "platform/MoviePlayer.h"

namespace gui {

std::unique_ptr<platform::MoviePlayer::Backend> makeGtkMovieBackend(const std::string& contentURL);
// The stream a player of this backend plays (nullptr for other backends or before it starts).
GtkMediaStream* mediaStreamOf(const platform::MoviePlayer& player);

}  // namespace gui
