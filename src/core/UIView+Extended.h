#pragma once
// Snapshots of views: a view's layer rendered into an image of its bounds size (scale 1), used for
// the pictures of screens that slide away during page transitions.

#include <optional>

#include "platform/ui/Image.h"
#include "platform/ui/View.h"

// The view rendered into a PNG image of its bounds size at scale 1; nothing for empty bounds.
//
// Headless the view tree is drawn from what it holds: each visible view's background colour and
// the images of image views (stretched over their frames), with alpha, hidden views, frames,
// transforms (as bounding boxes) and clipping to bounds taken into account. Texts and web
// content are not drawn headless; a front end that draws views for real installs its renderer
// (platform/ui/ViewRendering.h), which draws the views it shows.
std::optional<platform::Image> imageByRenderingView(const platform::View& view);
