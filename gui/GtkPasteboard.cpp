/*
 * Puts copied text or a decoded picture on a display's clipboard, and does nothing when there is
 * no display.
 */
#include "GtkPasteboard.h"

#include "GObjectPtr.h"

namespace gui {

GdkClipboard* GtkPasteboard::clipboard() const {
    // A null display_ means the default display, which is itself null when none is open.
    GdkDisplay* display = display_ ? display_ : gdk_display_get_default();
    return display ? gdk_display_get_clipboard(display) : nullptr;
}

void GtkPasteboard::copyText(const std::string& text) {
    if (GdkClipboard* board = clipboard()) gdk_clipboard_set_text(board, text.c_str());
}

void GtkPasteboard::copyImage(const platform::Image& image) {
    GdkClipboard* board = clipboard();
    if (!board || image.data().empty()) return;
    GBytes* bytes = g_bytes_new(image.data().data(), image.data().size());
    GdkTexture* texture = gdk_texture_new_from_bytes(bytes, nullptr);
    g_bytes_unref(bytes);
    // Bytes that GDK cannot decode leave the clipboard as it was.
    if (!texture) return;
    gdk_clipboard_set_texture(board, texture);
    g_object_unref(texture);
}

}  // namespace gui
