// The usage text, in a file of its own: the launcher (Launcher.cpp) answers --help with it
// without the rest of the program.
#include "Options.h"

namespace app {

// Hand-written, with nothing tying it to parseOptions, so a changed option name, accepted word or
// default has to be changed in both places. The 120 seconds and the tablet repeat the initial
// values in Options, and home, list and off are the words that parseOptions turns into 0, 1 and 2.
// Some limits are enforced there without being told here: a time limit may be at most 86400
// seconds and a network id at most 18 digits. The short form -h is accepted as well.
std::string usageText() {
    // Adjacent literals are joined into one string, so a line needs its own "\n" or it runs into
    // the next. Descriptions start at column 20: "  --help" takes 8 characters and 12 blanks
    // follow. A name too long for that, such as --open-search-result ID, has its description begin
    // on the next line. The exit codes belong to the headless run; the windowed run in
    // WindowRun.cpp answers 0 when asked to end, where the headless one is listed with 9. The "…"
    // in the link example is the one character outside ASCII.
    return "usage: zelvo-reader [options] [URL...]\n"
           "\n"
           "  --help            show these options and exit\n"
           "  --version         show the program's version and exit\n"
           "  --headless        run the whole launch without a window: prints the build identity, a progress\n"
           "                    line and a summary, writes the home page's HTML to the home folder (home.html)\n"
           "                    and exits 0 once the home page is shown. Without a script engine, every\n"
           "                    template page reports \"http://appsurl/finished\" as soon as its HTML has\n"
           "                    loaded, as the page's own script does on load. Exit codes: 3 slow-network\n"
           "                    alert, 4 sign-in required, 5 server unreachable with nothing cached,\n"
           "                    6 time limit, 7 network error, 9 ended by a termination\n"
           "                    request (SIGTERM, Ctrl+C), 10 an answer the launch refused,\n"
           "                    1 other failures (a background fetch that failed among them), 2 bad options\n"
           "  --log FILE        write the launch log to FILE instead of standard error (headless)\n"
           "  --time-limit S    give up a headless launch after S seconds (default 120)\n"
           "  --home DIR        keep all state (caches, documents, settings, keychain file) under DIR\n"
           "                    (default: $ZV_HOME, else $XDG_DATA_HOME/zelvo-reader)\n"
           "  --device KIND     tablet (default) or phone: chooses templates, layouts and server URLs\n"
           "  --server URL      content server base, in place of the bundle's (http:// or https://)\n"
           "  --net-id N        network id of the publication, in place of the bundle's\n"
           "  --viewer-mode     start in the viewer mode (sign-in and app list); --no-viewer-mode: not\n"
           "  --background-fetch  with --headless: once the home page is shown, the app goes to the\n"
           "                    background and runs one background fetch to its end (the app settings'\n"
           "                    \"iOS7backgroundFetch\" must enable it), comes back, reports the fetch to the\n"
           "                    page and applies what it staged; each step is printed and home.html is\n"
           "                    written after the home page shown last. The time limit holds for the\n"
           "                    fetch too (exit 6)\n"
           "  --search TEXT     print what the on-device search index holds for TEXT (its words), one\n"
           "                    match a line: title, kind and identifier, separated by tabs; then exit\n"
           "  --slideshow WHERE home: a slideshow of the article pictures before the home screen's\n"
           "                    category pages; list: before the home article list's pages; off: none\n"
           "                    (in place of the bundle's \"imageViewControllerType\")\n"
           "  --open-search-result ID\n"
           "                    start as if the search result ID had been picked: it opens once the\n"
           "                    home page is shown\n"
           "  --video-splash    the launch plays the splash video full screen; the home page follows\n"
           "                    when it has ended\n"
           "  URL               a link to open once the home page is shown (an article, a list, a book\n"
           "                    or a web page, for example zelvo40374://…/article/…). In the window, a\n"
           "                    reader already running on the same home folder opens it instead, and\n"
           "                    this one exits at once\n";
}

}  // namespace app
