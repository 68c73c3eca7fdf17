#pragma once
// What the window's keys (Escape, Alt+Left and BackSpace, arrows, Page Up/Down, Home/End) do on
// the app's screens: each is one of the screen's own controls. Installed once at launch.
//
// Main thread only.

void installKeyCommands();
