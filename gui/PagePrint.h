#pragma once
// A web page's print job through GTK's print dialog: the dialog is run (modal to `parent`), and
// the job is heard of once the engine has ended it, since a file that cannot be written or a
// printer that refuses fails only after the dialog has closed. A failed job is logged and its
// error handed to `completion`, whose caller tells the person in the failure words.
//
// Main thread only.

#include <webkit/webkit.h>

#include <functional>
#include <string>

#include "platform/ui/WebView.h"

namespace gui {

// `completion` hears once, on a later turn: true when the job went out, false when the dialog
// was cancelled or the job failed (with the engine's error).
void runPrintDialog(WebKitPrintOperation* operation, GtkWindow* parent, const std::string& jobName,
                    platform::WebView::PrintCompletion completion);

}  // namespace gui
