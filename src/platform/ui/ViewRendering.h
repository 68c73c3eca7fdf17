#pragma once
// The picture of a view as the screen shows it, web pages included. A drawing backend installs
// the renderer that draws its widgets; headless none is installed, and views are drawn from what
// they hold (core/UIView+Extended.h).
//
// Thread-safe.

#include <functional>
#include <optional>

#include "platform/ui/Image.h"
#include "platform/ui/View.h"

namespace platform {

// Answers the view's picture of its bounds size, or nothing to leave the view to the headless
// drawing (a view the backend has not shown yet).
using ViewRenderer = std::function<std::optional<Image>(const View&)>;
void setViewRenderer(ViewRenderer renderer);
ViewRenderer viewRenderer();

}  // namespace platform
