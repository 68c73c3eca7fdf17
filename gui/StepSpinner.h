#pragma once
// The reader's spinner: twelve spokes, the brightest going round once a second.
//
// It turns in steps, and the window draws a frame only when a step is taken: twelve frames a
// second, not one for every frame the display could show. On a machine that draws with its CPU
// each frame of the window costs the main loop the time of drawing it, and on busy cores that
// time grows many times over; a spinner animated at the display's rate while a launch was busy
// held the keys behind its frames. So a step also waits four times as long as the window's last
// frame took: where frames are cheap it turns twelve steps a second, where each costs tens of
// milliseconds it turns more slowly and leaves most of the main loop to input.
//
// Main thread only.

#include <gtk/gtk.h>

#include "platform/ui/Geometry.h"

namespace gui {

constexpr int kSpinnerSpokes = 12;
constexpr double kSpinnerTurnSeconds = 1.0;

// The spoke that is brightest now (0 … kSpinnerSpokes - 1).
int spinnerStep();

// Draws the spokes around (cx, cy), reaching `radius`, in `color`, the spoke `step` brightest. A
// light colour's spokes stand on a dark disc of that radius, so a wait shows on any page.
void drawSpinner(cairo_t* cr, double cx, double cy, double radius, const platform::Color& color, int step);

// A widget that draws the spinner in its middle, as large as its size allows, and turns it while
// it spins. Floating, as gtk_*_new gives it.
namespace stepspinner {
GtkWidget* create();
void setSpinning(GtkWidget* spinner, bool spinning);
bool isSpinning(GtkWidget* spinner);
void setColor(GtkWidget* spinner, const platform::Color& color);
// The frames it asked the window for since it was made (one per step while it is mapped).
int stepsDrawn(GtkWidget* spinner);
}  // namespace stepspinner

}  // namespace gui
