#include "GtkMailComposerPresenter.h"
#include "DialogWindow.h"

#include "GtkAlertPresenter.h"

#include <string>

namespace gui {

namespace {

// A caption and its text, selectable, as plain text.
void addField(GtkWidget* box, const char* caption, const std::string& text) {
    GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 8);
    GtkWidget* name = gtk_label_new(caption);
    gtk_widget_add_css_class(name, "dim-label");
    gtk_box_append(GTK_BOX(row), name);
    GtkWidget* value = gtk_label_new(text.c_str());
    gtk_label_set_selectable(GTK_LABEL(value), TRUE);
    gtk_label_set_wrap(GTK_LABEL(value), TRUE);
    gtk_label_set_xalign(GTK_LABEL(value), 0);
    gtk_box_append(GTK_BOX(row), value);
    gtk_box_append(GTK_BOX(box), row);
}

}  // namespace

GtkMailComposerPresenter::GtkMailComposerPresenter(GtkWindow* parent) : parent_(parent) {}

GtkMailComposerPresenter::~GtkMailComposerPresenter() {
    for (auto& [key, dialog] : dialogs_) {
        dialog->signals.clear();
        gtk_window_destroy(dialog->window.get());
    }
}

void GtkMailComposerPresenter::showComposer(platform::MailComposer& composer) {
    if (dialogs_.count(&composer)) return;
    auto dialog = std::make_unique<Dialog>();
    dialog->composer = composer.weak_from_this();
    GtkWindow* window = newDialogWindow(parent_, "New message", "zv-mail-composer");
    dialog->window = GObjectPtr<GtkWindow>::ref(window);
    gtk_window_set_default_size(window, 480, 360);

    const platform::MailMessage& message = composer.message();
    GtkWidget* box = newDialogBox(8, 12, 12, 12);
    std::string to;
    for (const auto& recipient : message.toRecipients) to += (to.empty() ? "" : ", ") + recipient;
    addField(box, "To:", to);
    addField(box, "Subject:", message.subject);

    GtkWidget* body = gtk_text_view_new();
    gtk_text_view_set_editable(GTK_TEXT_VIEW(body), FALSE);
    gtk_text_view_set_wrap_mode(GTK_TEXT_VIEW(body), GTK_WRAP_WORD_CHAR);
    gtk_text_buffer_set_text(gtk_text_view_get_buffer(GTK_TEXT_VIEW(body)), message.body.c_str(),
                             static_cast<int>(message.body.size()));
    GtkWidget* scroller = gtk_scrolled_window_new();
    gtk_scrolled_window_set_child(GTK_SCROLLED_WINDOW(scroller), body);
    gtk_widget_set_vexpand(scroller, TRUE);
    gtk_box_append(GTK_BOX(box), scroller);

    GtkWidget* buttons = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
    gtk_widget_set_halign(buttons, GTK_ALIGN_END);
    dialog->cancel = gtk_button_new_with_label("Cancel");
    dialog->keep = gtk_button_new_with_label("Keep in Outbox");
    dialog->open = gtk_button_new_with_label("Open in Mail Program");
    gtk_widget_add_css_class(dialog->keep, "suggested-action");
    gtk_window_set_default_widget(window, dialog->keep);
    gtk_box_append(GTK_BOX(buttons), dialog->cancel);
    gtk_box_append(GTK_BOX(buttons), dialog->open);
    gtk_box_append(GTK_BOX(buttons), dialog->keep);
    gtk_box_append(GTK_BOX(box), buttons);
    gtk_window_set_child(window, box);

    const platform::MailComposer* key = &composer;
    dialog->signals.push_back(SignalConnection::connect<void(GtkButton*)>(
        dialog->keep, "clicked", [this, key](GtkButton*) { answer(key, Answer::Keep); }));
    dialog->signals.push_back(SignalConnection::connect<void(GtkButton*)>(
        dialog->open, "clicked", [this, key](GtkButton*) { answer(key, Answer::Open); }));
    dialog->signals.push_back(SignalConnection::connect<void(GtkButton*)>(
        dialog->cancel, "clicked", [this, key](GtkButton*) { answer(key, Answer::Cancel); }));
    closeOnEscape(window);
    dialog->signals.push_back(SignalConnection::connect<gboolean(GtkWindow*)>(
        window, "close-request",
        [this, key](GtkWindow*) -> gboolean {
            answer(key, Answer::Cancel);
            return TRUE;  // the dialog goes when the composer finishes
        },
        TRUE));
    GtkWindow* shown = dialog->window.get();
    dialogs_[key] = std::move(dialog);
    gtk_window_present(shown);
}

void GtkMailComposerPresenter::answer(const platform::MailComposer* key, Answer answer) {
    auto found = dialogs_.find(key);
    if (found == dialogs_.end()) return;
    auto composer = found->second->composer.lock();
    if (!composer) return;
    switch (answer) {
        case Answer::Keep: composer->keep(); break;
        case Answer::Open: composer->openInMailProgram(); break;
        case Answer::Cancel: composer->cancel(); break;
    }
}

void GtkMailComposerPresenter::dismissComposer(platform::MailComposer& composer) {
    auto found = dialogs_.find(&composer);
    if (found == dialogs_.end()) return;
    std::unique_ptr<Dialog> dialog = std::move(found->second);
    dialogs_.erase(found);
    dialog->signals.clear();
    gtk_window_destroy(dialog->window.get());
}

const GtkMailComposerPresenter::Dialog* GtkMailComposerPresenter::find(const platform::MailComposer& composer) const {
    auto found = dialogs_.find(&composer);
    return found == dialogs_.end() ? nullptr : found->second.get();
}

GtkWindow* GtkMailComposerPresenter::dialogFor(const platform::MailComposer& composer) const {
    const Dialog* dialog = find(composer);
    return dialog ? dialog->window.get() : nullptr;
}

GtkWidget* GtkMailComposerPresenter::keepButtonOf(const platform::MailComposer& composer) const {
    const Dialog* dialog = find(composer);
    return dialog ? dialog->keep : nullptr;
}

GtkWidget* GtkMailComposerPresenter::openButtonOf(const platform::MailComposer& composer) const {
    const Dialog* dialog = find(composer);
    return dialog ? dialog->open : nullptr;
}

GtkWidget* GtkMailComposerPresenter::cancelButtonOf(const platform::MailComposer& composer) const {
    const Dialog* dialog = find(composer);
    return dialog ? dialog->cancel : nullptr;
}

}  // namespace gui
