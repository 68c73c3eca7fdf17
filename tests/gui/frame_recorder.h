#pragma once
// Looks at every frame a window paints: at the end of each frame the widget's content is drawn
// (gui::drawWidget) and what the test wants of that picture is kept, in order. A frame at whose
// tick a widget moved since the last layout (a sliding screen at every step) gives no picture.

#include <gtk/gtk.h>

#include <functional>
#include <vector>

#include "CCallback.h"
#include "Screenshot.h"
#include "view_support.h"

namespace viewtest {

template <class Look>
class FrameRecorder {
public:
    // `everyTick`: the widget is drawn again at every tick of the frame clock, so that frames come
    // while nothing changes; else only the frames the window paints of itself are looked at.
    FrameRecorder(GtkWidget* widget, std::function<Look(const Picture&)> look, bool everyTick = true)
        : widget_(widget), look_(std::move(look)) {
        painted_ = gui::SignalConnection::connectAfter<void(GdkFrameClock*)>(
            gtk_widget_get_frame_clock(widget), "after-paint", [this](GdkFrameClock*) { record(); });
        if (!everyTick) return;
        using Tick = gui::BoxFor<gboolean(GtkWidget*, GdkFrameClock*)>;
        id_ = gtk_widget_add_tick_callback(widget, &Tick::Box::call, Tick::make([](GtkWidget* w, GdkFrameClock*) {
            gtk_widget_queue_draw(w);  // the clock goes on ticking while nothing else changes
            return G_SOURCE_CONTINUE;
        }, G_SOURCE_REMOVE), &Tick::Box::destroy);
    }
    ~FrameRecorder() {
        if (id_) gtk_widget_remove_tick_callback(widget_, id_);
    }
    FrameRecorder(const FrameRecorder&) = delete;
    FrameRecorder& operator=(const FrameRecorder&) = delete;
    const std::vector<Look>& frames() const { return frames_; }

private:
    void record() {
        auto texture = gui::drawWidget(widget_);
        if (texture) frames_.push_back(look_(Picture::of(texture.get())));
    }
    GtkWidget* widget_;
    std::function<Look(const Picture&)> look_;
    gui::SignalConnection painted_;
    guint id_ = 0;
    std::vector<Look> frames_;
};

}  // namespace viewtest
