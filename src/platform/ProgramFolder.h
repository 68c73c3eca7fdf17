#pragma once

// The folder of the running program and the modules the build and an installation put beside it
// (the reader, its window, the web process's modules). Header-only: the small program that opens
// the reader links the C library alone and uses it too.

#include <dlfcn.h>
#include <unistd.h>

#include <string>

namespace platform {

// The folder of the running program; "" when it cannot be read (a module is then not looked for
// in the working folder instead).
inline std::string programFolder() {
    char path[4096];
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) return std::string();
    const std::string program(path, static_cast<size_t>(length));
    const size_t slash = program.rfind('/');
    if (slash == std::string::npos) return std::string();
    return program.substr(0, slash == 0 ? 1 : slash);
}

// A module beside the program, opened, and one of its functions.
struct ModuleEntry {
    void* function = nullptr;  // nullptr when the module could not be opened or lacks the function
    std::string path;          // the module's path ("" when the program's folder is unknown)
    bool opened = false;       // the module was opened (and `function` is missing from it)
    std::string reason;        // why not, in words, when `function` is nullptr
};

// Opens the module `name` beside the program with `flags` (RTLD_*) and finds its function `entry`.
inline ModuleEntry moduleEntryBesideProgram(const char* name, int flags, const char* entry) {
    ModuleEntry found;
    const std::string folder = programFolder();
    if (folder.empty()) {
        found.reason = "the program's own folder cannot be read (/proc/self/exe)";
        return found;
    }
    found.path = folder + "/" + name;
    void* module = ::dlopen(found.path.c_str(), flags);
    if (!module) {
        const char* reason = ::dlerror();
        found.reason = reason ? reason : "unknown error";
        return found;
    }
    found.opened = true;
    found.function = ::dlsym(module, entry);
    if (!found.function) found.reason = std::string("no function ") + entry;
    return found;
}

}  // namespace platform
