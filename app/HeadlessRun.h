#pragma once
// The outcome of a headless launch: exit codes, reasons and the summary line.

#include <cstddef>
#include <string>

namespace app {

// The process's exit code after a headless launch.
enum class HeadlessExit : int {
    HomePagePushed = 0,     // the home page is in the window
    Failed = 1,             // the program could not run (home folder, bundle, output)
    BadOptions = 2,         // the command line was refused
    SlowNetwork = 3,        // the slow-network alert came up: the launch did not end in 40 s
    SignInRequired = 4,     // the server asks the user to sign in
    ServerUnreachable = 5,  // the server cannot be reached and nothing is cached yet
    TimeLimit = 6,          // --time-limit passed without an end
    NetworkError = 7,       // a network-error alert stopped the launch
    ViewerModeEntry = 8,    // the viewer mode's entry: the sign-in screen or the stored app list
    Terminated = 9,         // a termination request (SIGTERM, SIGINT, SIGHUP) ended the launch
    RefusedAnswer = 10,     // the server answered, and the launch refused what it answered
};

struct LaunchOutcome {
    HeadlessExit code = HeadlessExit::Failed;
    std::string reason;
};

// What the cache holds on disk, and what the launch had that never reached it.
struct CacheCounts {
    size_t templates = 0;
    size_t categories = 0;
    size_t categoriesWithArticles = 0;
    size_t articles = 0;
    size_t images = 0;
    // Held by the content model but not on disk: writing to the cache failed.
    size_t templatesNotStored = 0;
    size_t categoriesNotStored = 0;
    size_t articlesNotStored = 0;
};

inline std::string exitReasonName(HeadlessExit code) {
    switch (code) {
        case HeadlessExit::HomePagePushed: return "home page shown";
        case HeadlessExit::Failed: return "failed";
        case HeadlessExit::BadOptions: return "bad options";
        case HeadlessExit::SlowNetwork: return "slow network";
        case HeadlessExit::SignInRequired: return "sign-in required";
        case HeadlessExit::ServerUnreachable: return "server unreachable";
        case HeadlessExit::TimeLimit: return "time limit";
        case HeadlessExit::RefusedAnswer: return "refused answer";
        case HeadlessExit::NetworkError: return "network error";
        case HeadlessExit::ViewerModeEntry: return "viewer mode";
        case HeadlessExit::Terminated: return "terminated";
    }
    return "failed";
}
// What the cache of the current home folder holds on disk, and what the launch's content model
// and template store hold beyond it: that part was not stored, writing to the cache failed.
CacheCounts countCache();

// "summary: 12 templates, 8 categories, 40 articles, 25 images cached; home page in 2.3 s", and
// when something was not stored: "; writing to the cache failed: 3 templates, 8 categories, 40
// articles not stored"
std::string summaryLine(const CacheCounts& counts, double secondsToHomePage);

}  // namespace app
