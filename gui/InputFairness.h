#pragma once
// Input that comes faster than the window handles it never holds the web engine's work for long.
//
// GLib runs only the sources of the highest priority that are ready. The display's event source
// (GDK's) has the default priority; the web engine's work in this process (the messages of its
// page processes, its timers) runs at lower ones (G_PRIORITY_HIGH_IDLE and a little below). While
// events keep coming faster than they are handled — keys held or pressed by a program on a busy
// machine, where each event costs round trips to the X server — the event source is always
// ready, and no page of the reader starts loading or says it has finished for as long as that
// lasts (a launch's home page never came).
//
// A heartbeat just below the engine's priorities notes each turn the lower priorities had. When
// it has not run for kStarvedSeconds, the event source steps below it until it has run once
// (the engine's ready work runs first), then takes its own priority back: input keeps coming
// first, and the engine gets a turn at least every kStarvedSeconds.

#include <glib.h>

#include <memory>

namespace gui {

class InputFairness {
public:
    // The engine's lowest priority is G_PRIORITY_HIGH_IDLE + 10; the window's drawing comes at
    // G_PRIORITY_HIGH_IDLE + 20.
    static constexpr int kHeartbeatPriority = G_PRIORITY_HIGH_IDLE + 15;
    static constexpr int kYieldingPriority = kHeartbeatPriority + 1;
    static constexpr double kStarvedSeconds = 0.15;

    // Watches `input` (an event source attached to `context`) for as long as the object lives.
    InputFairness(GMainContext* context, GSource* input);
    ~InputFairness();
    InputFairness(const InputFairness&) = delete;
    InputFairness& operator=(const InputFairness&) = delete;

    // The display's event source on `context` (GDK names it "GDK … Event source"), or nullptr.
    static GSource* findDisplayEventSource(GMainContext* context);
    // Fairness for the display's event source on the default context; nullptr without one.
    static std::unique_ptr<InputFairness> forDisplay();

    // How many times the event source stepped back so far.
    unsigned yields() const { return yields_; }

private:
    void beat();
    void watch();

    GMainContext* context_;
    GSource* input_;
    int inputPriority_;
    GSource* heartbeat_ = nullptr;
    GSource* watchdog_ = nullptr;
    gint64 lastBeat_;
    bool yielding_ = false;
    unsigned yields_ = 0;
};

}  // namespace gui
