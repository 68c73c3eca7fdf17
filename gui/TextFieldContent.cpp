// A text field drawn by GTK's entries. Typing in the entry goes to the field as an edit of the
// changed range (so the field's delegate may refuse it, which puts the entry back); the field's
// text, placeholder and editing state come back to the entry on every update. Focus follows the
// field: the entry takes the keyboard focus while the field edits, and losing the focus ends the
// editing (the keyboard "hides").

#include <gtk/gtk.h>

#include <memory>
#include <string>

#include "CCallback.h"
#include "ViewDrawing.h"
#include "platform/ui/TextField.h"

namespace gui {

namespace {

class TextFieldContent : public ViewContent {
public:
    TextFieldContent() : plain_(adopt(gtk_entry_new())), secure_(adopt(gtk_password_entry_new())) {
        gtk_password_entry_set_show_peek_icon(GTK_PASSWORD_ENTRY(secure_), FALSE);
        for (GtkWidget* entry : {plain_, secure_}) {
            gtk_widget_add_css_class(entry, "zv-text-field");
            signals_.push_back(SignalConnection::connect<void(GtkEditable*)>(
                entry, "changed", [this](GtkEditable* editable) { typed(editable); }));
            signals_.push_back(SignalConnection::connect<void(GtkWidget*)>(entry, "activate", [this](GtkWidget*) {
                if (auto field = field_.lock()) field->pressReturn();
            }));
            signals_.push_back(SignalConnection::connect<void(GtkWidget*)>(entry, "map", [this](GtkWidget* widget) {
                if (auto field = field_.lock(); field && field->isEditing() && !hasFocusWithin(widget))
                    gtk_widget_grab_focus(widget);
            }));
            GtkEventController* focus = gtk_event_controller_focus_new();
            signals_.push_back(SignalConnection::connect<void(GtkEventController*)>(focus, "enter", [this](GtkEventController*) {
                if (auto field = field_.lock(); field && !field->isEditing()) field->becomeFirstResponder();
            }));
            signals_.push_back(SignalConnection::connect<void(GtkEventController*)>(focus, "leave", [this](GtkEventController*) {
                if (auto field = field_.lock(); field && field->isEditing()) field->resignFirstResponder();
            }));
            gtk_widget_add_controller(entry, focus);
        }
    }

    void update(platform::View& view, int width, int height) override {
        auto& field = static_cast<platform::TextField&>(view);
        field_ = std::static_pointer_cast<platform::TextField>(field.shared_from_this());
        GtkWidget* shown = field.isSecureTextEntry() ? secure_ : plain_;
        GtkWidget* other = shown == plain_ ? secure_ : plain_;
        gtk_widget_set_visible(other, FALSE);
        gtk_widget_set_visible(shown, TRUE);
        gtk_widget_set_size_request(shown, width, height);
        if (shown == plain_) {
            gtk_entry_set_placeholder_text(GTK_ENTRY(plain_), field.placeholder().c_str());
            gtk_entry_set_alignment(GTK_ENTRY(plain_), alignment(field));
        } else {
            g_object_set(secure_, "placeholder-text", field.placeholder().c_str(), nullptr);
        }
        showText(shown, field.text());
        gtk_widget_set_sensitive(shown, field.isEnabled());
        // An entry not on screen yet takes the focus once it is (its "map"). The keyboard focus of
        // an entry lies on the text widget inside it: grabbing it again would select the whole
        // text, and the next key typed would replace it.
        if (field.isEditing() && !hasFocusWithin(shown) && gtk_widget_get_mapped(shown)) gtk_widget_grab_focus(shown);
    }

private:
    static bool hasFocusWithin(GtkWidget* entry) {
        GtkRoot* root = gtk_widget_get_root(entry);
        GtkWidget* focus = root ? gtk_root_get_focus(root) : nullptr;
        return focus && (focus == entry || gtk_widget_is_ancestor(focus, entry));
    }

    static float alignment(const platform::TextField& field) {
        switch (field.textAlignment()) {
            case platform::TextAlignment::Center: return 0.5f;
            case platform::TextAlignment::Right: return 1.0f;
            default: return 0.0f;
        }
    }

    void showText(GtkWidget* entry, const std::string& text) {
        if (text == gtk_editable_get_text(GTK_EDITABLE(entry))) return;
        syncing_ = true;
        gtk_editable_set_text(GTK_EDITABLE(entry), text.c_str());
        gtk_editable_set_position(GTK_EDITABLE(entry), -1);
        syncing_ = false;
    }

    // The entry's new text as one edit of the field: the bytes between the common start and end.
    void typed(GtkEditable* editable) {
        auto field = field_.lock();
        if (syncing_ || !field) return;
        const EditRange edit = editBetween(field->text(), gtk_editable_get_text(editable));
        if (!field->replaceCharactersInRange(edit.location, edit.length, edit.replacement))
            showText(GTK_WIDGET(editable), field->text());
    }

    GtkWidget* plain_;
    GtkWidget* secure_;
    std::weak_ptr<platform::TextField> field_;
    std::vector<SignalConnection> signals_;
    bool syncing_ = false;
};

}  // namespace

std::unique_ptr<ViewContent> makeTextFieldContent() { return std::make_unique<TextFieldContent>(); }

EditRange editBetween(const std::string& before, const std::string& now) {
    size_t start = 0;
    while (start < before.size() && start < now.size() && before[start] == now[start]) ++start;
    size_t tail = 0;
    while (tail < before.size() - start && tail < now.size() - start &&
           before[before.size() - 1 - tail] == now[now.size() - 1 - tail])
        ++tail;
    // Keep the range on whole characters: never split a UTF-8 sequence.
    while (start > 0 && (static_cast<unsigned char>(before[start]) & 0xC0) == 0x80) --start;
    while (tail > 0 && (static_cast<unsigned char>(before[before.size() - tail]) & 0xC0) == 0x80) --tail;
    return {start, before.size() - start - tail, now.substr(start, now.size() - start - tail)};
}

}  // namespace gui
