#pragma once
// A web page's print job through GTK's print dialog: the dialog is run (modal to `parent`), and
// the job is heard of once the engine has ended it, since a file that cannot be written or a
// printer that refuses fails only after the dialog has closed. A failed job is logged and the
// person is told ("PrintFailedTitle" with the engine's reason).
//
// Main thread only.

#include <webkit/webkit.h>

#include <functional>
#include <string>

namespace gui {

// `completion` hears once, on a later turn: true when the job went out, false when the dialog
// was cancelled or the job failed.
void runPrintDialog(WebKitPrintOperation* operation, GtkWindow* parent, const std::string& jobName,
                    std::function<void(bool printed)> completion);

}  // namespace gui
