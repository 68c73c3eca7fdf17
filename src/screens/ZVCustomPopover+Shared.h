#pragma once
// The one shared custom popover of the app, by page URL. Main thread only: the popover is a
// screen.

#include "screens/ZVCustomPopover.h"

#include <memory>
#include <string>

// The shared popover when its page URL matches `urlString` (equal, or the same before "?");
// otherwise the old one is let go and a new one for `urlString` takes its place. "" drops the
// current popover and leaves a fresh empty one.
std::shared_ptr<ZVCustomPopover> SharedCustomPopoverForUrlString(const std::string& urlString);
// The shared popover as it stands (nullptr before the first call).
std::shared_ptr<ZVCustomPopover> currentSharedCustomPopover();
