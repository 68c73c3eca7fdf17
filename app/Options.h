#pragma once
// The program's command line, parsed into one struct that later steps of the launch read.

#include <optional>
#include <string>
#include <vector>

namespace app {

enum class DeviceKind { Tablet, Phone };

struct Options {
    bool help = false;
    bool version = false;
    bool headless = false;               // run without a window
    std::string home;                    // --home DIR; "" leaves the choice to ZV_HOME / XDG
    DeviceKind device = DeviceKind::Tablet;
    std::optional<std::string> server;   // --server URL: the content server base over the bundle's
    std::optional<std::string> netId;    // --net-id N: the network id over the bundle's
    std::optional<bool> viewerMode;      // --viewer-mode / --no-viewer-mode over the bundle's switch
    std::optional<std::string> logFile;  // --log FILE: the launch log there instead of standard error
    double timeLimit = 120;              // --time-limit SECONDS: a headless launch gives up after this
    bool backgroundFetch = false;        // --background-fetch: after the home page, one background fetch (headless)
    // --step install|refresh|restart: after the home page, the step a person sets off there (headless)
    std::optional<std::string> step;
    std::optional<std::string> search;            // --search TEXT: print the index's matches and exit
    std::optional<std::string> openSearchResult;  // --open-search-result ID: start with that result picked
    // --slideshow home|list|off: the image-viewer type over the bundle's (0, 1 or 2)
    std::optional<int> imageViewer;
    // Links to open (the arguments that are no options), in their order: each is handed to the
    // app as a URL opened from outside, and opens once the home page is shown. In the window,
    // a reader already running on the same home folder takes them instead.
    std::vector<std::string> urls;
    // --video-splash: the launch plays the splash video before the home page (Info.plist "ZVVideoSplash")
    bool videoSplash = false;
};

// Whether `text` can be an opened link: a scheme ("name:" of letters, digits, "+", "-", ".",
// starting with a letter), something after it, no blanks or control characters, at most 8 KiB.
bool isOpenableUrl(const std::string& text);

struct ParsedOptions {
    std::optional<Options> options;  // nullopt when the command line is refused
    std::string error;               // why, in one line
};

// Parses the arguments after the program name. Options take their value as the next argument or
// after "=" ("--home DIR" or "--home=DIR").
ParsedOptions parseOptions(const std::vector<std::string>& arguments);

// The text of --help.
std::string usageText();

// What the options replace of the build's settings in the main bundle for this run (--server,
// --net-id and the switches); the build settings are read again afterwards.
void applyToBundle(const Options& options);

// "tablet" or "phone".
std::string deviceKindName(DeviceKind kind);

}  // namespace app
