#!/usr/bin/env bash
# Makes the reader's video files with GStreamer (gst-launch-1.0, x264enc, mp4mux):
#   samples/publication/media/clip.mp4   3 s, 320x180, 10 frames a second: the sample's clip
#   resources/Splash1024.mp4             2 s, 256x192: the launch video of most machines
#   resources/Splash2048.mp4             2 s, 512x384: the launch video of large screens
# Each is a moving test pattern, small enough to keep in the repository.
#   tools/make_video_clips.sh           writes the three files
set -euo pipefail
cd "$(dirname "$0")/.."

make_clip() {  # output width height seconds pattern
  local out=$1 width=$2 height=$3 seconds=$4 pattern=$5
  local frames=$((seconds * 10))
  mkdir -p "$(dirname "$out")"
  gst-launch-1.0 -q -e \
    videotestsrc num-buffers="$frames" pattern="$pattern" \
    ! "video/x-raw,width=$width,height=$height,framerate=10/1,format=I420" \
    ! x264enc bitrate=120 speed-preset=veryslow key-int-max=30 tune=zerolatency \
    ! "video/x-h264,profile=baseline" \
    ! mp4mux faststart=true ! filesink location="$out"
  echo "$out: $(stat -c %s "$out") bytes"
}

make_clip samples/publication/media/clip.mp4 320 180 3 ball
make_clip resources/Splash1024.mp4 256 192 2 smpte
make_clip resources/Splash2048.mp4 512 384 2 smpte
