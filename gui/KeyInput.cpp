#include "KeyInput.h"

#include <webkit/webkit.h>

namespace gui {

using platform::KeyCommand;

std::optional<KeyCommand> keyCommandFor(guint keyval, GdkModifierType state) {
    const GdkModifierType held = GdkModifierType(state & (GDK_CONTROL_MASK | GDK_ALT_MASK | GDK_SUPER_MASK | GDK_META_MASK));
    if (held & (GDK_CONTROL_MASK | GDK_SUPER_MASK | GDK_META_MASK)) return std::nullopt;
    const bool alt = held & GDK_ALT_MASK;
    switch (keyval) {
        case GDK_KEY_Left:
        case GDK_KEY_KP_Left: return alt ? KeyCommand::Back : KeyCommand::Previous;
        case GDK_KEY_Back: return KeyCommand::Back;
        default: break;
    }
    if (alt) return std::nullopt;
    switch (keyval) {
        case GDK_KEY_Escape: return KeyCommand::Close;
        case GDK_KEY_BackSpace: return KeyCommand::Back;
        case GDK_KEY_Right:
        case GDK_KEY_KP_Right:
        case GDK_KEY_Down:
        case GDK_KEY_KP_Down: return KeyCommand::Next;
        case GDK_KEY_Up:
        case GDK_KEY_KP_Up: return KeyCommand::Previous;
        case GDK_KEY_Page_Down:
        case GDK_KEY_KP_Page_Down:
        case GDK_KEY_space: return KeyCommand::NextPage;
        case GDK_KEY_Page_Up:
        case GDK_KEY_KP_Page_Up: return KeyCommand::PreviousPage;
        case GDK_KEY_Home:
        case GDK_KEY_KP_Home: return KeyCommand::First;
        case GDK_KEY_End:
        case GDK_KEY_KP_End: return KeyCommand::Last;
        default: return std::nullopt;
    }
}

bool focusTakesKeyFirst(guint keyval, GdkModifierType state, GtkWidget* focus) {
    const auto command = keyCommandFor(keyval, state);
    if (!command || !focus) return false;
    if (*command == KeyCommand::Close || (*command == KeyCommand::Back && (state & GDK_ALT_MASK))) return false;
    for (GtkWidget* w = focus; w; w = gtk_widget_get_parent(w)) {
        if (GTK_IS_EDITABLE(w) || GTK_IS_TEXT_VIEW(w)) return true;
        if (WEBKIT_IS_WEB_VIEW(w)) return keyval == GDK_KEY_BackSpace;
    }
    return false;
}

}  // namespace gui
