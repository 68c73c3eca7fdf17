#pragma once
// The application delegate's home-page operations that the home screen calls when its page has
// rendered: `pushHomePage` (install the home screen in the window the first time, end the launch)
// and `pushRefreshedHomePage` (rebuild the screen stack on a refreshed home page). The launch
// installs them; until then the home screen finds them missing and does not call them, as it
// does with a delegate that does not answer them.
//
// Thread-safe.

#include <functional>

struct ZVHomePageCalls {
    std::function<void()> pushHomePage;
    std::function<void()> pushRefreshedHomePage;

    // The calls in force (a copy).
    static ZVHomePageCalls installed();
    static void install(ZVHomePageCalls calls);
    // Back to nothing installed (tests).
    static void reset();

    static bool hasPushHomePage();
    static bool hasPushRefreshedHomePage();
};
