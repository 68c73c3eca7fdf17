/*
 * Hands URLs to a desktop program, or records them when there is no desktop to use. Every way in
 * first demands a valid URL with a scheme. The desktop's plain openURL reports whether the program
 * started, or how it ended if told to wait. The form with a callback starts the program, then lets
 * a timer and a waiting thread compete to give the single answer, both through the main loop.
 */
#include "platform/ui/OutsideOpener.h"

#include "platform/Log.h"
#include "platform/MainLoop.h"

#include <gio/gio.h>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <thread>

namespace platform {

std::string lowercaseScheme(const Url& url) {
    std::string scheme = url.scheme().value_or("");
    // The unsigned char parameter matters: tolower is undefined for negative char values. "HTTPS"
    // becomes "https", which the handler lookup and the recorder's set are then asked for.
    std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char ch) { return std::tolower(ch); });
    return scheme;
}

namespace {

bool isUsable(const Url& url) { return url.isValid() && !lowercaseScheme(url).empty(); }

}  // namespace

bool DesktopOutsideOpener::canOpenURL(const Url& url) const {
    if (!isUsable(url)) return false;
    const std::string scheme = lowercaseScheme(url);
    GAppInfo* handler = g_app_info_get_default_for_uri_scheme(scheme.c_str());
    if (!handler) return false;
    // The lookup returns a reference owned by the caller; only its existence is of interest here.
    g_object_unref(handler);
    return true;
}

bool DesktopOutsideOpener::openURL(const Url& url) {
    if (!isUsable(url)) return false;
    const std::string text = url.absoluteString();
    // The URL is one argument of its own: no shell, and "--" is not needed because xdg-open
    // takes exactly one operand; a URL never begins with "-" once it has a scheme.
    gchar* argv[] = {const_cast<gchar*>(program_.c_str()), const_cast<gchar*>(text.c_str()), nullptr};
    GError* error = nullptr;
    const auto flags = static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_STDOUT_TO_DEV_NULL);
    gint status = 0;
    // Only the waiting form fills in status. The other returns once the program has started, so
    // its true says nothing about whether the URL was opened.
    const gboolean started = waits_ ? g_spawn_sync(nullptr, argv, nullptr, flags, nullptr, nullptr, nullptr, nullptr,
                                                   &status, &error)
                                    : g_spawn_async(nullptr, argv, nullptr, flags, nullptr, nullptr, nullptr, &error);
    if (started && waits_ && !g_spawn_check_wait_status(status, nullptr)) {
        ZVLog("[UI] %s did not open the URL", program_.c_str());
        return false;
    }
    if (!started) {
        ZVLog("[UI] cannot start %s: %s", program_.c_str(), error ? error->message : "unknown error");
        if (error) g_error_free(error);
        return false;
    }
    return true;
}

void DesktopOutsideOpener::openURL(const Url& url, std::function<void(bool)> opened) {
    if (!isUsable(url)) return opened(false);
    const std::string text = url.absoluteString();
    gchar* argv[] = {const_cast<gchar*>(program_.c_str()), const_cast<gchar*>(text.c_str()), nullptr};
    GError* error = nullptr;
    // Without G_SPAWN_DO_NOT_REAP_CHILD, GLib would see to the child itself and waitpid below
    // could not read its exit status.
    const auto flags =
        static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_STDOUT_TO_DEV_NULL | G_SPAWN_DO_NOT_REAP_CHILD);
    GPid pid = 0;
    if (!g_spawn_async(nullptr, argv, nullptr, flags, nullptr, nullptr, &pid, &error)) {
        ZVLog("[UI] cannot start %s: %s", program_.c_str(), error ? error->message : "unknown error");
        if (error) g_error_free(error);
        return opened(false);
    }
    // One answer: the program's end or the hand-over time, whichever comes first. Until then the
    // opening counts as work in flight (a test's clock does not run past it).
    struct Pending {
        std::function<void(bool)> opened;
        std::string program;
    };
    auto pending = std::make_shared<Pending>(Pending{std::move(opened), program_});
    BackgroundWork::began();
    // Both copies of this closure share one Pending. The first call empties opened, so the later
    // one returns early and BackgroundWork::ended() runs once. The callback is moved out before it
    // is called, as it may do anything, even open another URL.
    auto answer = [pending](bool done, const char* how) {
        if (!pending->opened) return;
        auto call = std::move(pending->opened);
        pending->opened = nullptr;
        BackgroundWork::ended();
        if (!done) ZVLog("[UI] %s did not open the URL (%s)", pending->program.c_str(), how);
        call(done);
    };
    auto loop = MainLoop::mainShared();
    // With the default of 5 seconds, a program that exits with status 3 after 2 seconds gives
    // false; one that does so after 6 seconds has already been answered with true.
    loop->postAfter(handOverSeconds_, [answer] { answer(true, "still running"); });
    // The program is reaped on a thread of its own: it may run for as long as the browser it became.
    std::thread([loop, pid, answer] {
        int status = 0;
        pid_t ended = -1;
        // A signal can interrupt the wait before the child ends; only that error is worth another
        // try.
        do ended = waitpid(pid, &status, 0);
        while (ended < 0 && errno == EINTR);
        const bool done = ended == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
        std::string how = ended != pid ? "lost" : WIFEXITED(status) ? "exit status " + std::to_string(WEXITSTATUS(status))
                                                                     : "ended by a signal";
        // Posted rather than called from this thread, so pending->opened is touched only on the
        // loop and needs no lock. The text is captured by value because the thread may be gone
        // when the task runs.
        loop->post([answer, done, how] { answer(done, how.c_str()); });
    }).detach();
}

bool RecordingOutsideOpener::canOpenURL(const Url& url) const {
    return isUsable(url) && schemes_.count(lowercaseScheme(url)) > 0;
}

bool RecordingOutsideOpener::openURL(const Url& url) {
    // A scheme outside the set is refused and leaves no entry in opened_.
    if (!canOpenURL(url)) return false;
    opened_.push_back(url.absoluteString());
    ZVLog("[UI] outside opening recorded for the \"%s\" scheme", lowercaseScheme(url).c_str());
    return true;
}

}  // namespace platform
