#pragma once
// A screen that can say what the user is doing on it when the app leaves the foreground: the
// analytics sender asks the top screen of the navigation stack for this, whatever its class. The
// base template screen answers it (each screen kind its own event), and so does the photo gallery.

#include "platform/Values.h"

#include <optional>
#include <string>

// An analytics event a screen reports about itself: its parameters and its name ("" when it has
// none).
struct ZVScreenAnalyticsEvent {
    platform::Json params;
    std::string name;
};

class ZVActiveScreenEventSource {
public:
    virtual ~ZVActiveScreenEventSource() = default;
    // The event of the screen when it is the one in use as the app leaves the foreground: its
    // parameters with its custom event name, else its kind's usual name. Nothing when the screen
    // has no such event or has just reported itself. Main thread.
    virtual std::optional<ZVScreenAnalyticsEvent> activeScreenEvent() = 0;
};
