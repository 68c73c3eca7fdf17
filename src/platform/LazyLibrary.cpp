/*
 * Opens a shared library with dlopen on first need, looks up functions in it by name and keeps the
 * reason for a failure as text.
 */
#include "platform/LazyLibrary.h"

#include <dlfcn.h>

#include "platform/Log.h"

namespace platform {

LazyLibrary::LazyLibrary(std::string soname) : soname_(std::move(soname)) {}

LazyLibrary::~LazyLibrary() {
    // Left loaded: what it handed out (objects, callbacks) may outlive the table.
}

bool LazyLibrary::open() {
    // A failed attempt counts as the one attempt: later calls return false again without retrying,
    // and error_ keeps the first reason.
    std::call_once(opened_, [this] {
        handle_ = ::dlopen(soname_.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle_) {
            const char* reason = ::dlerror();
            error_ = reason ? reason : "cannot be loaded";
        }
    });
    return handle_ != nullptr;
}

void* LazyLibrary::symbol(const char* name) {
    if (!open()) return nullptr;
    void* found = ::dlsym(handle_, name);
    // Only the first missing name is recorded, so later lookups do not replace it.
    if (!found && error_.empty()) error_ = std::string(name) + " is missing from " + soname_;
    return found;
}

void logLazyLibraryFailure(const LazyLibrary& library, const char* purpose) {
    ZVLog("[LIBRARY] %s cannot be used (%s): %s", library.soname().c_str(), purpose, library.error().c_str());
}

}  // namespace platform
