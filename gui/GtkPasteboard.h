#pragma once
// The window's pasteboard backend: every copy also goes to the display's clipboard, so that other
// programs can paste it (a text as text, a picture as a texture).
//
// Main thread only.

#include <gtk/gtk.h>

#include "platform/ui/Pasteboard.h"

namespace gui {

class GtkPasteboard : public platform::PasteboardBackend {
public:
    explicit GtkPasteboard(GdkDisplay* display) : display_(display) {}
    void copyText(const std::string& text) override;
    void copyImage(const platform::Image& image) override;
    GdkClipboard* clipboard() const;

private:
    GdkDisplay* display_;
};

}  // namespace gui
