#pragma once
// The sign-in screens' move out of the keyboard's way: a view at rest (y ≥ 0) goes up to
// `raisedY`; a raised view comes back to 0 only when `moveDown` asks for it (the keyboard is
// going), so moving between two fields keeps it raised. `moveDown` is cleared whenever the view
// moves. The move is a 0.2 s ease-out animation; x and the size stay.

#include "platform/ui/View.h"

void ZVRaiseForKeyboard(platform::View& view, bool& moveDown, double raisedY);
