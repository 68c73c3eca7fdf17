// Opens the window module (the GTK front end and the windowed run) beside the program. A run
// without a window never loads it, so it pays nothing for GTK and WebKit.
#include <dlfcn.h>

#include <cstdio>
#include <string>

#include "Run.h"
#include "platform/ProgramFolder.h"
#include "platform/Shutdown.h"

namespace app {

#ifndef ZV_WINDOW_MODULE

int runWindowed(const Options&) {
    std::fprintf(stderr, "zelvo-reader: this build has no window (GTK was not found); run with --headless\n");
    return 1;
}

#else

int runWindowed(const Options& options) {
    // Asked to end before the window was opened: there is nothing to close.
    if (platform::isTerminationRequested()) return 0;
    // Every symbol is bound now, so a module that does not fit this program fails here, with its
    // reason, rather than in the middle of the run.
    const platform::ModuleEntry window = platform::moduleEntryBesideProgram(ZV_WINDOW_MODULE, RTLD_NOW | RTLD_LOCAL,
                                                                            "zvRunWindow");
    if (!window.function) {
        if (window.opened)
            std::fprintf(stderr, "zelvo-reader: %s is not the reader's window module; run with --headless\n",
                         window.path.c_str());
        else
            std::fprintf(stderr, "zelvo-reader: cannot open the window (%s): %s; run with --headless\n",
                         window.path.c_str(), window.reason.c_str());
        return 1;
    }
    using Entry = int (*)(const Options*);
    auto entry = reinterpret_cast<Entry>(window.function);
    // The module stays loaded until the process ends: GTK cannot be unloaded.
    return entry(&options);
}

#endif

}  // namespace app
