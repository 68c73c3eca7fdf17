/*
 * Turns a key press into a command and decides who gets it. The route is worked out from the
 * command, from whether the focus is in something being typed into, and from whether the focused
 * widget has already let the key through. Nothing is stored between the two askings, so the caller
 * passes that last fact in.
 */
#include "KeyInput.h"

#include <webkit/webkit.h>

#include "GtkWebView.h"

namespace gui {

using platform::KeyCommand;

std::optional<KeyCommand> keyCommandFor(guint keyval, GdkModifierType state) {
    // Shift and the lock keys are left out of the mask, so they do not change the command.
    const GdkModifierType held = GdkModifierType(state & (GDK_CONTROL_MASK | GDK_ALT_MASK | GDK_SUPER_MASK | GDK_META_MASK));
    if (held & (GDK_CONTROL_MASK | GDK_SUPER_MASK | GDK_META_MASK)) return std::nullopt;
    const bool alt = held & GDK_ALT_MASK;
    switch (keyval) {
        case GDK_KEY_Left:
        case GDK_KEY_KP_Left: return alt ? KeyCommand::Back : KeyCommand::Previous;
        case GDK_KEY_Back: return KeyCommand::Back;
        default: break;
    }
    // Alt has a meaning with Left alone; with the keys below it makes no command.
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

bool isTyping(GtkWidget* focus) {
    // The nearest field, text view or page going up from the focus decides, so a read-only field
    // answers false even inside something editable. No focus at all answers false.
    for (GtkWidget* w = focus; w; w = gtk_widget_get_parent(w)) {
        if (GTK_IS_EDITABLE(w)) return gtk_editable_get_editable(GTK_EDITABLE(w));
        if (GTK_IS_TEXT_VIEW(w)) return gtk_text_view_get_editable(GTK_TEXT_VIEW(w));
        if (WEBKIT_IS_WEB_VIEW(w)) return GtkWebView::isTyping(w);
    }
    return false;
}

KeyRoute keyRoute(guint keyval, GdkModifierType state, GtkWidget* focus, bool declined) {
    const auto command = keyCommandFor(keyval, state);
    if (!command) return KeyRoute::Focus;
    // Alt+Left (and a keyboard's Back key) goes back from anywhere: no field uses it.
    if (*command == KeyCommand::Back && keyval != GDK_KEY_BackSpace) return KeyRoute::Command;
    if (isTyping(focus)) {
        if (*command == KeyCommand::Close) return KeyRoute::EndTyping;
        // Left in a field goes to the field first, and to the screens when the field declines it.
        // BackSpace stays with the field even then, so deleting in an empty field never leaves the
        // screen.
        if (*command == KeyCommand::Back || !declined) return KeyRoute::Focus;
        return KeyRoute::Command;
    }
    if (declined) return KeyRoute::Command;
    if (*command == KeyCommand::Back) {
        for (GtkWidget* w = focus; w; w = gtk_widget_get_parent(w))
            if (WEBKIT_IS_WEB_VIEW(w)) return KeyRoute::Focus;
    }
    return KeyRoute::Command;
}

void endTyping(GtkWidget* focus) {
    if (!focus) return;
    // The page is told before the focus is cleared, while the widget chain is still as it was.
    for (GtkWidget* w = focus; w; w = gtk_widget_get_parent(w))
        if (WEBKIT_IS_WEB_VIEW(w)) GtkWebView::typingEnded(w);
    if (GtkRoot* root = gtk_widget_get_root(focus)) gtk_root_set_focus(root, nullptr);
}

}  // namespace gui
