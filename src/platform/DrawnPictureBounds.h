#pragma once

namespace platform {

// The largest picture the reader draws: no side past what a drawing surface takes, and no more
// pixels than a decoded picture may hold in memory (four bytes each). A header that announces
// more is refused before anything is decoded. The one rule, asked by every judge of a picture
// (Image::isDrawable gives it in the user interface's sizes).
constexpr double kLargestDrawnSide = 16384;
constexpr double kMostDrawnPixels = 24'000'000;

constexpr bool isDrawablePixelSize(double width, double height) {
    return width >= 1 && height >= 1 && width <= kLargestDrawnSide && height <= kLargestDrawnSide &&
           width * height <= kMostDrawnPixels;
}

}  // namespace platform
