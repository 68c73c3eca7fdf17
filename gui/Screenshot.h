#pragma once
// Pictures of what a window shows, written as PNG files.

#include <gtk/gtk.h>

#include <optional>
#include <string>

#include "GObjectPtr.h"
#include "platform/Error.h"

namespace gui {

inline const std::string kGuiErrorDomain = "ZVGuiErrorDomain";
enum GuiErrorCode : long {
    GuiErrorNotShown = 1,         // the widget is not on screen or has no size
    GuiErrorRenderFailed = 2,     // nothing could be drawn
    GuiErrorCannotWriteFile = 3,  // the PNG could not be written
};

// Spins the default main context until `widget`'s frame clock has ticked `frames` times (so what
// changed has been laid out and painted), or `timeoutSeconds` pass. Answers whether it ticked.
bool waitForFrames(GtkWidget* widget, int frames, double timeoutSeconds);

// What a widget waiting for its next frame gives, having let go of what it drew last: nothing
// (the picture waits for the frame), or a drawing made now. Only a widget that needs no new layout
// can draw now (GTK warns otherwise, and nothing comes of it).
enum class DrawBetweenFrames { Nothing, Anew };

// Draws `widget` (a window or anything inside a shown window) as it is now. Answers the picture,
// or nullptr with `error` (when given) set.
GObjectPtr<GdkTexture> drawWidget(GtkWidget* widget, platform::Error* error = nullptr,
                                  DrawBetweenFrames betweenFrames = DrawBetweenFrames::Nothing);

// Draws `widget` as drawWidget does and writes the picture to `path` as PNG. Answers nullopt on
// success.
std::optional<platform::Error> saveScreenshot(GtkWidget* widget, const std::string& path);

}  // namespace gui
