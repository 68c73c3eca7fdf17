#pragma once
// Replacing the picture of an image view, with or without a cross-fade.

#include <optional>

#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"

// Sets `image` on `view`. With `animated` the old picture, in an overlay of the view's size, fades
// out over 1.5 s ("ImageViewTransitions", ease-out) while the view fades in with the new one; the
// overlay goes when its fade stops. Fades started one after another each remove only their own
// overlay.
void setImageWithTransitionAnimation(platform::ImageView& view, std::optional<platform::Image> image, bool animated);
