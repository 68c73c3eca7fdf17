#pragma once
// Replacing the picture of an image view, with or without a cross-fade.

#include <optional>

#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"

// Sets `image` on `view`. With `animated` the old picture is to fade into the new one; the picture
// is set at once for now.
void setImageWithTransitionAnimation(platform::ImageView& view, std::optional<platform::Image> image, bool animated);
