#include "StepSpinner.h"

#include <algorithm>
#include <cmath>

#include "CCallback.h"

namespace gui {

int spinnerStep() {
    return int(std::fmod(g_get_monotonic_time() / 1e6, kSpinnerTurnSeconds) / kSpinnerTurnSeconds * kSpinnerSpokes);
}

void drawSpinner(cairo_t* cr, double cx, double cy, double radius, const platform::Color& color, int step) {
    if (radius <= 0) return;
    cairo_save(cr);
    if (0.2126 * color.red + 0.7152 * color.green + 0.0722 * color.blue > 0.6) {
        // A light wheel (the white wheel of a wait) on a dark disc of its own: it shows on a light
        // page as on a dark one.
        cairo_set_source_rgba(cr, 0, 0, 0, 0.55);
        cairo_arc(cr, cx, cy, radius, 0, 2 * M_PI);
        cairo_fill(cr);
        radius *= 0.8;
    }
    cairo_set_line_width(cr, std::max(1.5, radius * 0.2));
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    const double inner = radius * 0.5, outer = radius - std::max(1.5, radius * 0.2) / 2;
    for (int i = 0; i < kSpinnerSpokes; ++i) {
        const double angle = 2 * M_PI * i / kSpinnerSpokes;
        const int behind = (step - i + kSpinnerSpokes) % kSpinnerSpokes;  // 0: the brightest
        cairo_set_source_rgba(cr, color.red, color.green, color.blue, color.alpha * (1.0 - 0.7 * behind / kSpinnerSpokes));
        cairo_move_to(cr, cx + inner * std::cos(angle), cy + inner * std::sin(angle));
        cairo_line_to(cr, cx + outer * std::cos(angle), cy + outer * std::sin(angle));
        cairo_stroke(cr);
    }
    cairo_restore(cr);
}

namespace stepspinner {
namespace {

struct State {
    GtkWidget* widget = nullptr;
    bool spinning = false;
    platform::Color color = platform::Color::grayColor();
    int shownStep = -1;
    int stepsDrawn = 0;
    SourceHandle turn;
    // The window's frames: how long the last one took to draw, and when the last step was asked.
    GdkFrameClock* clock = nullptr;
    gulong beforePaint = 0, afterPaint = 0;
    gint64 paintStarted = 0, lastPaintCost = 0, lastStepAt = 0;

    // A step is drawn when it is taken, and only while the spinner can be seen. Where a frame of
    // the window is costly (drawn in software on busy cores) the steps wait longer, so that the
    // spinner takes at most about a fifth of the main loop's time and input goes first.
    void follow() {
        if (!spinning || !gtk_widget_get_mapped(widget)) {
            turn.cancel();
            watchFrames(nullptr);
            return;
        }
        watchFrames(gtk_widget_get_frame_clock(widget));
        if (turn.isActive()) return;
        turn = SourceHandle::timeout(kSpinnerTurnSeconds / kSpinnerSpokes / 2, [this] {
            const gint64 now = g_get_monotonic_time();
            if (spinnerStep() != shownStep && now - lastStepAt >= 4 * lastPaintCost) {
                lastStepAt = now;
                gtk_widget_queue_draw(widget);
                ++stepsDrawn;
            }
            return true;
        });
    }

    void watchFrames(GdkFrameClock* wanted) {
        if (wanted == clock) return;
        if (clock) {
            g_signal_handler_disconnect(clock, beforePaint);
            g_signal_handler_disconnect(clock, afterPaint);
            g_object_unref(clock);
        }
        clock = wanted;
        lastPaintCost = 0;
        if (!clock) return;
        g_object_ref(clock);
        beforePaint = g_signal_connect(clock, "before-paint", G_CALLBACK(+[](GdkFrameClock*, gpointer data) {
                                           static_cast<State*>(data)->paintStarted = g_get_monotonic_time();
                                       }), this);
        afterPaint = g_signal_connect(clock, "after-paint", G_CALLBACK(+[](GdkFrameClock*, gpointer data) {
                                          auto* state = static_cast<State*>(data);
                                          if (state->paintStarted) state->lastPaintCost = g_get_monotonic_time() - state->paintStarted;
                                      }), this);
    }

    ~State() { watchFrames(nullptr); }
};

const char* const kStateKey = "zv-step-spinner";

State* stateOf(GtkWidget* spinner) { return static_cast<State*>(g_object_get_data(G_OBJECT(spinner), kStateKey)); }

}  // namespace

GtkWidget* create() {
    GtkWidget* area = gtk_drawing_area_new();
    auto* state = new State;
    state->widget = area;
    g_object_set_data_full(G_OBJECT(area), kStateKey, state, [](gpointer data) { delete static_cast<State*>(data); });
    gtk_drawing_area_set_draw_func(
        GTK_DRAWING_AREA(area),
        [](GtkDrawingArea*, cairo_t* cr, int width, int height, gpointer data) {
            auto* state = static_cast<State*>(data);
            if (!state->spinning) return;
            state->shownStep = spinnerStep();
            drawSpinner(cr, width / 2.0, height / 2.0, std::min(width, height) / 2.0, state->color, state->shownStep);
        },
        state, nullptr);
    auto follow = +[](GtkWidget* widget, gpointer) {
        if (auto* state = stateOf(widget)) state->follow();
    };
    g_signal_connect(area, "map", G_CALLBACK(follow), nullptr);
    g_signal_connect(area, "unmap", G_CALLBACK(follow), nullptr);
    return area;
}

void setSpinning(GtkWidget* spinner, bool spinning) {
    State* state = stateOf(spinner);
    if (!state || state->spinning == spinning) return;
    state->spinning = spinning;
    gtk_widget_queue_draw(spinner);
    state->follow();
}

bool isSpinning(GtkWidget* spinner) {
    const State* state = stateOf(spinner);
    return state && state->spinning;
}

void setColor(GtkWidget* spinner, const platform::Color& color) {
    State* state = stateOf(spinner);
    if (!state || state->color == color) return;
    state->color = color;
    gtk_widget_queue_draw(spinner);
}

int stepsDrawn(GtkWidget* spinner) {
    const State* state = stateOf(spinner);
    return state ? state->stepsDrawn : 0;
}

}  // namespace stepspinner
}  // namespace gui
