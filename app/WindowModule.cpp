// Opens the window module (the GTK front end and the windowed run) beside the program. A run
// without a window never loads it, so it pays nothing for GTK and WebKit.
#include <dlfcn.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "Run.h"
#include "platform/Shutdown.h"

namespace app {

#ifndef ZV_WINDOW_MODULE

int runWindowed(const Options&) {
    std::fprintf(stderr, "zelvo-reader: this build has no window (GTK was not found); run with --headless\n");
    return 1;
}

#else

namespace {

// The folder of the running program, where the build and an installation put the module.
std::string programFolder() {
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string(".") : program.parent_path().string();
}

}  // namespace

int runWindowed(const Options& options) {
    // Asked to end before the window was opened: there is nothing to close.
    if (platform::isTerminationRequested()) return 0;
    const std::string path = programFolder() + "/" + ZV_WINDOW_MODULE;
    // Every symbol is bound now, so a module that does not fit this program fails here, with its
    // reason, rather than in the middle of the run.
    void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        const char* reason = ::dlerror();
        std::fprintf(stderr, "zelvo-reader: cannot open the window (%s): %s; run with --headless\n", path.c_str(),
                     reason ? reason : "unknown error");
        return 1;
    }
    using Entry = int (*)(const Options*);
    auto entry = reinterpret_cast<Entry>(::dlsym(module, "zvRunWindow"));
    if (!entry) {
        std::fprintf(stderr, "zelvo-reader: %s is not the reader's window module; run with --headless\n", path.c_str());
        return 1;
    }
    // The module stays loaded until the process ends: GTK cannot be unloaded.
    return entry(&options);
}

#endif

}  // namespace app
