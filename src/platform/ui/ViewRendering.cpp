/*
 * Keeps one process-wide renderer behind a mutex; the getter hands out a copy, so a caller runs it
 * without the lock and another can be installed meanwhile.
 */
#include "platform/ui/ViewRendering.h"

#include <mutex>

namespace platform {

namespace {

std::mutex& rendererLock() {
    static std::mutex lock;
    return lock;
}
ViewRenderer& installedRenderer() {
    static ViewRenderer renderer;
    return renderer;
}

}  // namespace

void setViewRenderer(ViewRenderer renderer) {
    std::lock_guard<std::mutex> guard(rendererLock());
    installedRenderer() = std::move(renderer);
}

ViewRenderer viewRenderer() {
    std::lock_guard<std::mutex> guard(rendererLock());
    return installedRenderer();
}

}  // namespace platform
