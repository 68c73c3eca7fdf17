// A text view drawn by GTK: a GtkTextView in a scrolled window, wrapping at words, read-only
// unless the view is editable. The text goes in as text (no markup is read from it).
//
// Typing in an editable view goes to the view as an edit of the changed range, so the view's
// delegate may refuse or shorten it; the widget then shows the view's text again. Focus follows
// editing: taking the focus begins it, losing it ends it. Where the person puts the caret or a
// selection goes to the view as its selected range.

#include <gtk/gtk.h>

#include <cstring>
#include <memory>
#include <string>

#include "CCallback.h"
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

        GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(text_));
        signals_.push_back(SignalConnection::connect<void(GtkTextBuffer*)>(
            G_OBJECT(buffer), "changed", [this](GtkTextBuffer* changed) { typed(changed); }));
        signals_.push_back(SignalConnection::connect<void(GtkTextBuffer*, const GtkTextIter*, GtkTextMark*)>(
            G_OBJECT(buffer), "mark-set",
            [this](GtkTextBuffer* changed, const GtkTextIter*, GtkTextMark* mark) { selectionMoved(changed, mark); }));
        GtkEventController* focus = gtk_event_controller_focus_new();
        signals_.push_back(SignalConnection::connect<void(GtkEventController*)>(focus, "enter", [this](GtkEventController*) {
            if (auto view = view_.lock(); view && view->isEditable() && !view->isEditing()) {
                view->beginEditing();
                // The delegate may have changed the text (a placeholder taken away).
                show(view->text());
            }
        }));
        signals_.push_back(SignalConnection::connect<void(GtkEventController*)>(focus, "leave", [this](GtkEventController*) {
            if (auto view = view_.lock(); view && view->isEditing()) view->endEditing();
        }));
        gtk_widget_add_controller(text_, focus);
        // A view that began editing before its widget was on screen takes the focus once it is.
        signals_.push_back(SignalConnection::connect<void(GtkWidget*)>(text_, "map", [this](GtkWidget* widget) {
            if (auto view = view_.lock(); view && view->isEditing() && !gtk_widget_has_focus(widget)) gtk_widget_grab_focus(widget);
        }));
    }

    void update(platform::View& view, int width, int height) override {
        auto& textView = static_cast<platform::TextView&>(view);
        view_ = std::static_pointer_cast<platform::TextView>(textView.shared_from_this());
        gtk_widget_set_size_request(scroller_, width, height);
        gtk_text_view_set_editable(GTK_TEXT_VIEW(text_), textView.isEditable());
        gtk_text_view_set_cursor_visible(GTK_TEXT_VIEW(text_), textView.isEditable());
        gtk_widget_set_can_target(text_, textView.isEditable() || textView.isSelectable());
        gtk_widget_set_focusable(text_, textView.isEditable() || textView.isSelectable());
        setColorClass(textView.textColor());
        show(textView.text());
        // An editing view holds the keyboard focus (once its widget is on screen).
        if (textView.isEditing() && gtk_widget_get_mapped(text_) && !gtk_widget_has_focus(text_)) gtk_widget_grab_focus(text_);
    }

private:
    void show(const std::string& text) {
        if (text == shown_) return;
        shown_ = text;
        syncing_ = true;
        GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(text_));
        gtk_text_buffer_set_text(buffer, shown_.data(), static_cast<int>(shown_.size()));
        GtkTextIter end;
        gtk_text_buffer_get_end_iter(buffer, &end);
        gtk_text_buffer_place_cursor(buffer, &end);
        syncing_ = false;
    }

    // The buffer's new text as one edit of the view.
    void typed(GtkTextBuffer* buffer) {
        auto view = view_.lock();
        if (syncing_ || !view) return;
        GtkTextIter start, end;
        gtk_text_buffer_get_bounds(buffer, &start, &end);
        char* raw = gtk_text_buffer_get_text(buffer, &start, &end, FALSE);
        const std::string now = raw ? raw : "";
        g_free(raw);
        const EditRange edit = editBetween(view->text(), now);
        if (!view->isEditing()) view->beginEditing();
        view->replaceCharactersInRange(edit.location, edit.length, edit.replacement);
        // Refused, cut or changed by the delegate: the widget shows what the view holds.
        shown_ = now;
        show(view->text());
    }

    // The caret or the selection as bytes of the view's text (the buffer holds the same text
    // unless an edit is being handed over, which sets the selection itself).
    void selectionMoved(GtkTextBuffer* buffer, GtkTextMark* mark) {
        auto view = view_.lock();
        if (syncing_ || !view) return;
        if (mark != gtk_text_buffer_get_insert(buffer) && mark != gtk_text_buffer_get_selection_bound(buffer)) return;
        GtkTextIter start, end;
        gtk_text_buffer_get_selection_bounds(buffer, &start, &end);
        const auto offset = [buffer](const GtkTextIter& at) {
            GtkTextIter begin;
            gtk_text_buffer_get_start_iter(buffer, &begin);
            char* raw = gtk_text_buffer_get_text(buffer, &begin, &at, FALSE);
            const size_t bytes = raw ? std::strlen(raw) : 0;
            g_free(raw);
            return bytes;
        };
        const size_t from = offset(start);
        view->setSelectedRange(from, offset(end) - from);
    }

    void setColorClass(const platform::Color& color) {
        const std::string wanted = colorStyleClass("color", color);
        if (wanted == colorClass_) return;
        if (!colorClass_.empty()) gtk_widget_remove_css_class(text_, colorClass_.c_str());
        gtk_widget_add_css_class(text_, wanted.c_str());
        colorClass_ = wanted;
    }

    GtkWidget* scroller_;
    GtkWidget* text_;
    std::weak_ptr<platform::TextView> view_;
    std::vector<SignalConnection> signals_;
    std::string shown_;
    std::string colorClass_;
    bool syncing_ = false;
};

}  // namespace

std::unique_ptr<ViewContent> makeTextViewContent() { return std::make_unique<TextViewContent>(); }

}  // namespace gui
