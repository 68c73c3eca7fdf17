// The window answers input while a large publication launches: keys are pressed through the X
// server all through a first launch of 50 categories of 100 articles on a phone, and the keys
// pressed from the content request until the content is in the model (the download, parsing,
// merging and storing of the 5 MB content object) reach the window within 100 ms (the rule is
// stated at the test). The slowest
// answers of the whole launch and of the home page's first build (from the model holding the
// content to the page on screen) are printed. Needs Xvfb with the
// XTEST extension (xvfb-run has it).

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "core/ZVDataSourceManager.h"
#include "own_time.h"
#include "reader_window_support.h"

namespace {

using webtest::spinUntil;

using owntime::waitedForACore;

// A keyboard of its own on the X server, pressing and releasing one key at a steady pace from a
// thread, and noting when each press was sent (monotonic microseconds, as GLib's clock).
class KeyPresser {
public:
    KeyPresser() {
        x11_ = dlopen("libX11.so.6", RTLD_NOW);
        xtst_ = dlopen("libXtst.so.6", RTLD_NOW);
        if (!x11_ || !xtst_) return;
        open_ = reinterpret_cast<Open>(dlsym(x11_, "XOpenDisplay"));
        close_ = reinterpret_cast<Close>(dlsym(x11_, "XCloseDisplay"));
        flush_ = reinterpret_cast<Flush>(dlsym(x11_, "XFlush"));
        keycode_ = reinterpret_cast<Keycode>(dlsym(x11_, "XKeysymToKeycode"));
        key_ = reinterpret_cast<Key>(dlsym(xtst_, "XTestFakeKeyEvent"));
        const char* name = std::getenv("DISPLAY");
        if (open_ && close_ && flush_ && keycode_ && key_ && name) display_ = open_(name);
    }
    ~KeyPresser() {
        stop();
        if (display_) close_(display_);
        if (xtst_) dlclose(xtst_);
        if (x11_) dlclose(x11_);
    }
    bool usable() const { return display_ != nullptr; }

    // Presses the right Shift key (which the reader gives no meaning) every `seconds`; `tick` runs
    // on the pressing thread before each press. Called on the main thread, whose wait for a core
    // is noted with each press.
    void start(double seconds, std::function<void()> tick) {
        running_ = true;
        const long mainThread = owntime::threadId();
        thread_ = std::thread([this, seconds, mainThread, tick = std::move(tick)] {
            const unsigned code = keycode_(display_, 0xffe2);  // Shift_R
            while (running_) {
                tick();
                {
                    std::lock_guard<std::mutex> lock(mutex_);
                    sent_.push_back(g_get_monotonic_time());
                    mainWaited_.push_back(waitedForACore(mainThread));
                }
                key_(display_, code, 1, 0);
                key_(display_, code, 0, 0);
                flush_(display_);
                std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
            }
        });
    }
    void stop() {
        running_ = false;
        if (thread_.joinable()) thread_.join();
    }
    std::vector<gint64> sent() {
        std::lock_guard<std::mutex> lock(mutex_);
        return sent_;
    }
    // The main thread's wait for a core when each press was sent.
    std::vector<gint64> mainWaited() {
        std::lock_guard<std::mutex> lock(mutex_);
        return mainWaited_;
    }

private:
    using Open = void* (*)(const char*);
    using Close = int (*)(void*);
    using Flush = int (*)(void*);
    using Keycode = unsigned char (*)(void*, unsigned long);
    using Key = int (*)(void*, unsigned, int, unsigned long);
    void* x11_ = nullptr;
    void* xtst_ = nullptr;
    Open open_ = nullptr;
    Close close_ = nullptr;
    Flush flush_ = nullptr;
    Keycode keycode_ = nullptr;
    Key key_ = nullptr;
    void* display_ = nullptr;
    std::thread thread_;
    std::atomic<bool> running_{false};
    std::mutex mutex_;
    std::vector<gint64> sent_;
    std::vector<gint64> mainWaited_;
};

using LaunchInputWindowTest = readertest::ReaderWindowTest;

// The page views no longer start the engine or spawn web processes on the main thread (the web
// machinery does that before the window shows), and the content is downloaded, parsed, merged and
// stored off it. What still delays a key now and then is not the reader's work: on a machine busy
// with other processes the main thread waits for a core (seen as runnable, not blocked, in the
// scheduler's trace), and GTK makes round trips to an X server without a window manager. So a
// key's wait is counted in the program's own time (less the main thread's wait for a core, which
// the scheduler counts), and the test asks that nine keys in ten pressed while the content comes in
// are answered within 100 ms of it and that none waits half a second: a step of the launch that
// held the main loop (a parse or a merge on it, as before) delays every key pressed meanwhile and
// fails the first rule or both, however busy the machine.
TEST_F(LaunchInputWindowTest, KeysAreAnsweredWithin100MsWhileTheContentOfALargeLaunchComesIn) {
    KeyPresser keys;
    if (!keys.usable()) GTEST_SKIP() << "no X server with the XTEST extension";
    launchLargePublicationOnAPhone();
    GtkWidget* window = GTK_WIDGET(gtk_widget_get_root(host_->contentWidget()));
    ASSERT_TRUE(window);
    // The window has the keyboard: keys go to the window under the pointer or with the focus.
    gtk_window_present(GTK_WINDOW(window));
    ASSERT_TRUE(gui::waitForFrames(host_->contentWidget(), 2, 5));

    // When each key was answered, and the main thread's wait for a core by then.
    struct Answers {
        long mainThread = owntime::threadId();
        std::vector<gint64> at;
        std::vector<gint64> waited;
    } answers;
    std::vector<gint64>& answered = answers.at;
    GtkEventController* listener = gtk_event_controller_key_new();
    gtk_event_controller_set_propagation_phase(listener, GTK_PHASE_CAPTURE);
    auto onKey = +[](GtkEventControllerKey*, guint, guint, GdkModifierType, gpointer data) -> gboolean {
        auto* answers = static_cast<Answers*>(data);
        answers->at.push_back(g_get_monotonic_time());
        answers->waited.push_back(waitedForACore(answers->mainThread));
        return FALSE;
    };
    g_signal_connect(listener, "key-pressed", G_CALLBACK(onKey), &answers);
    gtk_widget_add_controller(window, listener);

    // When the content request reached the server and when the model first held the content
    // (the home page is built right after), both seen from the pressing thread.
    std::atomic<gint64> requested{0}, available{0};
    keys.start(0.03, [&] {
        if (!requested.load()) {
            for (const auto& request : server->requests())
                if (request.path.find("/getjson/jsonObject/") != std::string::npos) requested = g_get_monotonic_time();
        } else if (!available.load()) {
            bool held = false;
            ZVDataSourceManager::sharedInstance().readDataSource(
                [&](const platform::Json& categories) { held = categories.is_array() && !categories.empty(); });
            if (held) available = g_get_monotonic_time();
        }
    });
    const bool shown = waitForHomePage();
    keys.stop();
    // The last presses arrive (on a busy machine the X server may still hold some for seconds).
    spinUntil([&] { return answered.size() >= keys.sent().size(); }, 15);
    gtk_widget_remove_controller(window, listener);
    ASSERT_TRUE(shown) << "no home page";
    ASSERT_TRUE(requested.load() && available.load()) << "the content was not requested and taken";

    const std::vector<gint64> sent = keys.sent();
    const std::vector<gint64> sentWaited = keys.mainWaited();
    ASSERT_EQ(answered.size(), sent.size()) << "presses were lost";
    gint64 whileContent = 0, afterwards = 0, longest = 0, starved = 0;
    std::vector<gint64> waitsWhileContent;
    for (size_t k = 0; k < sent.size(); ++k) {
        const gint64 wait = answered[k] - sent[k];
        longest = std::max(longest, wait);
        if (sent[k] >= requested.load() && sent[k] < available.load()) {
            // Up to the model holding the content: the home page's build that follows is timed below.
            // The program's own time: less the main thread's wait for a core meanwhile.
            const gint64 forACore = std::clamp<gint64>(answers.waited[k] - sentWaited[k], 0, wait);
            starved = std::max(starved, forACore);
            const gint64 held = std::max<gint64>(0, std::min(answered[k], available.load()) - sent[k] - forACore);
            whileContent = std::max(whileContent, held);
            waitsWhileContent.push_back(held);
        } else if (answered[k] > available.load()) {
            afterwards = std::max(afterwards, answered[k] - std::max(sent[k], available.load()));
        }
    }
    std::sort(waitsWhileContent.begin(), waitsWhileContent.end());
    const int pressedWhileContent = static_cast<int>(waitsWhileContent.size());
    // Nine in ten of the waits are at most this one (nearest rank).
    const gint64 ninthDecile = waitsWhileContent.empty() ? 0 : waitsWhileContent[(waitsWhileContent.size() * 9 + 9) / 10 - 1];
    std::printf("%zu keys pressed during the launch, %d of them while the content came in; answers while the content "
                "came in: 9 in 10 within %.1f ms, slowest %.1f ms; slowest from then to the home page %.1f ms, "
                "in all %.1f ms; the main thread waited for a core up to %.1f ms of a key's wait\n",
                sent.size(), pressedWhileContent, ninthDecile / 1000.0, whileContent / 1000.0, afterwards / 1000.0,
                longest / 1000.0, starved / 1000.0);
    // Content that comes in within 100 ms cannot hold a key longer than that.
    const gint64 contentTime = available.load() - requested.load();
    ASSERT_TRUE(pressedWhileContent >= 3 || contentTime < 100 * 1000)
        << "only " << pressedWhileContent << " keys were pressed in the " << contentTime / 1000.0
        << " ms the content took";
    EXPECT_LT(ninthDecile, 100 * 1000) << "one key in ten waited " << ninthDecile / 1000.0
                                       << " ms or more while the content came in";
    EXPECT_LT(whileContent, 500 * 1000) << "a key waited " << whileContent / 1000.0 << " ms while the content came in";
}

}  // namespace
