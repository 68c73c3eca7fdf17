#pragma once
// The keys a desktop user presses in place of touches (platform/ui/KeyCommand.h): which key is
// which command, and whether the widget with the focus needs the key for itself (a text field
// takes BackSpace and the arrows; a page takes the arrows and the page keys to scroll).
//
// Main thread only.

#include <gtk/gtk.h>

#include <optional>

#include "platform/ui/KeyCommand.h"

namespace gui {

// Escape: Close; Alt+Left and BackSpace: Back; Right, Down: Next; Left, Up: Previous; Page Down,
// space: NextPage; Page Up: PreviousPage; Home: First; End: Last. Other keys, and these with
// Ctrl or Super held, are none.
std::optional<platform::KeyCommand> keyCommandFor(guint keyval, GdkModifierType state);

// Whether the key goes to the focused widget first: every command but Close and Alt+Left when the
// focus is in a text field, and BackSpace when it is in a web page (its fields take it; the page
// lets it through when it does not need it). Arrows and the page keys go to the screens first: a
// screen that does not turn by them leaves them to the page, which scrolls.
bool focusTakesKeyFirst(guint keyval, GdkModifierType state, GtkWidget* focus);

}  // namespace gui
