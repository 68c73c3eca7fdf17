#pragma once
// The two ways the reader runs once its options are read: headless (the launch without a window,
// its outcome printed) and in a window on the desktop.

#include "Options.h"

namespace app {

// How long the end of a run waits for the work of its queues (transfers are stopped by then, so
// only local work is left: a file being written, a page being drawn).
constexpr double kShutdownBoundSeconds = 0.5;

// Removes the temporary files that writes of a killed earlier run left in the home folder (a
// windowed run does it only once it knows no other reader uses the folder).
void removeLeftoverFilesOfEarlierRuns();
// Runs the whole launch without a window; answers the process's exit code.
int runHeadless(const Options& options);
// Opens the reader's window and runs until it is closed; answers the process's exit code. The
// window's code (GTK, WebKit) is a module beside the program, opened here and only here.
int runWindowed(const Options& options);

}  // namespace app

// The window module's entry point, looked up by this name.
extern "C" int zvRunWindow(const app::Options* options);

// The reader module's entry point (app/main.cpp), looked up by this name by the program
// (app/Launcher.cpp): the whole run for the command line `argv`; answers the exit code.
extern "C" int zvReaderMain(int argc, char** argv);
