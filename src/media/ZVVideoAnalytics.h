#pragma once
// The event of a watched video, shared by the full-screen players and the template screens.
//
// The dictionary is gathered on the main thread (it reads the navigation stack and the screens'
// article lists); only the sending leaves it, on the high-priority global queue.

#include <optional>
#include <string>

#include "platform/Values.h"

namespace platform {
class ViewController;
}

namespace ZVVideoAnalytics {

// The common analytics parameters with the start stamp, the time spent, the video's URL (when
// there is one), the fields of the article shown by `behind` (when it is an article screen whose
// list holds its current article), and the page-defined parameters applied.
platform::Json eventDict(const std::string& startTime, const std::optional<std::string>& videoURL,
                         const platform::ViewController* behind);

// Gathers `event` now and sends it from the high-priority global queue, when an analytics sender
// exists. Main thread.
void send(platform::Json event);

}  // namespace ZVVideoAnalytics
