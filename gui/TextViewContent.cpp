// A text view drawn by GTK: a GtkTextView in a scrolled window, wrapping at words, read-only
// unless the view is editable. The text goes in as text (no markup is read from it).

#include <gtk/gtk.h>

#include <memory>
#include <string>

#include "ViewDrawing.h"
#include "platform/ui/TextView.h"

namespace gui {

namespace {

class TextViewContent : public ViewContent {
public:
    TextViewContent() : scroller_(adopt(gtk_scrolled_window_new())), text_(gtk_text_view_new()) {
        gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scroller_), GTK_POLICY_NEVER, GTK_POLICY_AUTOMATIC);
        gtk_text_view_set_wrap_mode(GTK_TEXT_VIEW(text_), GTK_WRAP_WORD_CHAR);
        gtk_text_view_set_left_margin(GTK_TEXT_VIEW(text_), 8);
        gtk_text_view_set_right_margin(GTK_TEXT_VIEW(text_), 8);
        gtk_text_view_set_top_margin(GTK_TEXT_VIEW(text_), 8);
        gtk_widget_add_css_class(text_, "zv-text-view");
        gtk_scrolled_window_set_child(GTK_SCROLLED_WINDOW(scroller_), text_);
    }

    void update(platform::View& view, int width, int height) override {
        auto& textView = static_cast<platform::TextView&>(view);
        gtk_widget_set_size_request(scroller_, width, height);
        gtk_text_view_set_editable(GTK_TEXT_VIEW(text_), textView.isEditable());
        gtk_text_view_set_cursor_visible(GTK_TEXT_VIEW(text_), textView.isEditable());
        gtk_widget_set_can_target(text_, textView.isEditable() || textView.isSelectable());
        setColorClass(textView.textColor());
        if (textView.text() != shown_) {
            shown_ = textView.text();
            GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(text_));
            gtk_text_buffer_set_text(buffer, shown_.data(), static_cast<int>(shown_.size()));
        }
    }

private:
    void setColorClass(const platform::Color& color) {
        const std::string wanted = colorStyleClass("color", color);
        if (wanted == colorClass_) return;
        if (!colorClass_.empty()) gtk_widget_remove_css_class(text_, colorClass_.c_str());
        gtk_widget_add_css_class(text_, wanted.c_str());
        colorClass_ = wanted;
    }

    GtkWidget* scroller_;
    GtkWidget* text_;
    std::string shown_;
    std::string colorClass_;
};

}  // namespace

std::unique_ptr<ViewContent> makeTextViewContent() { return std::make_unique<TextViewContent>(); }

}  // namespace gui
