#pragma once
// The keys a desktop user presses in place of touches (platform/ui/KeyCommand.h): which key is
// which command, and where a key goes when the keyboard focus is somewhere (a text field takes
// BackSpace and the arrows; a page takes the arrows and the page keys to scroll).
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

// Whether the focus is where a person types: an editable text field or text view, or a page whose
// focus is in an element that takes typed text (GtkWebView::isTyping).
bool isTyping(GtkWidget* focus);

enum class KeyRoute {
    Focus,      // the focused widget's alone
    Command,    // the screens' command (KeyCommands::perform)
    EndTyping,  // the typing ends (endTyping); no screen leaves
};

// Where a key goes, asked before the focused widget has it and again (`declined`) when it let the
// key through. While the person types, the field has every key first and BackSpace is its own
// whether it used it or not; Escape ends the typing, and only Alt+Left (no key of a field's)
// still goes back. Otherwise a page has BackSpace first (its fields take it; the page lets it
// through when it does not need it); every other command goes to the screens first: a screen
// that does not turn by the arrows and the page keys leaves them to the page, which scrolls.
KeyRoute keyRoute(guint keyval, GdkModifierType state, GtkWidget* focus, bool declined);

// Takes the keyboard focus from `focus` (a field, a page): its editing ends.
void endTyping(GtkWidget* focus);

}  // namespace gui
