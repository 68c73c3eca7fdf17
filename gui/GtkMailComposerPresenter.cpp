/*
 * Shows a composer's message in a dialog and passes the user's answer back to the composer.
 * showComposer builds the widgets, connects the three buttons and the close request to answer(),
 * then hands the dialog to dialogs_, keyed by the composer's address. answer() calls keep,
 * openInMailProgram or cancel but does not remove the dialog itself; dismissComposer does that.
 * The accessors look in the same table and return null for a composer without a dialog.
 */
#include "GtkMailComposerPresenter.h"
#include "DialogWindow.h"

#include "GtkAlertPresenter.h"

#include <string>

namespace gui {

GtkMailComposerPresenter::GtkMailComposerPresenter(GtkWindow* parent) : parent_(parent) {}

GtkMailComposerPresenter::~GtkMailComposerPresenter() = default;

void GtkMailComposerPresenter::showComposer(platform::MailComposer& composer) {
    // A composer already on show keeps its present dialog.
    if (dialogs_.contains(&composer)) return;
    auto dialog = std::make_unique<Dialog>();
    // Held weakly, so the dialog does not extend the composer's life; answer() does nothing once
    // the composer is gone.
    dialog->composer = composer.weak_from_this();
    GtkWindow* window = newDialogWindow(parent_, "New message", "zv-mail-composer");
    // Takes a reference beside the one GTK holds on a toplevel, so the pointer stays valid even
    // after GTK has destroyed the window.
    dialog->window = GObjectPtr<GtkWindow>::ref(window);
    setDialogDefaultSize(window, parent_, 480, 360);

    const platform::MailMessage& message = composer.message();
    GtkWidget* box = newDialogBox(8, 12, 12, 12);
    std::string to;
    // A comma goes in front once the text is non-empty: "ann" and "bob" give "ann, bob", and no
    // recipients give an empty field.
    for (const auto& recipient : message.toRecipients) to += (to.empty() ? "" : ", ") + recipient;
    addDialogField(box, "To:", to);
    addDialogField(box, "Subject:", message.subject);

    // The dialog shows no HTML: an HTML body shows as its text (the kept message keeps the HTML).
    GtkWidget* body = gtk_text_view_new();
    gtk_text_view_set_editable(GTK_TEXT_VIEW(body), FALSE);
    gtk_text_view_set_wrap_mode(GTK_TEXT_VIEW(body), GTK_WRAP_WORD_CHAR);
    const std::string text = message.bodyText();
    // The length is in bytes, as GTK counts it here, and the local string keeps the pointer valid
    // for the call.
    gtk_text_buffer_set_text(gtk_text_view_get_buffer(GTK_TEXT_VIEW(body)), text.c_str(), static_cast<int>(text.size()));
    GtkWidget* scroller = gtk_scrolled_window_new();
    gtk_scrolled_window_set_child(GTK_SCROLLED_WINDOW(scroller), body);
    gtk_widget_set_vexpand(scroller, TRUE);
    gtk_box_append(GTK_BOX(box), scroller);

    const bool narrow = dialogIsNarrow(window);
    // A narrow dialog stacks the buttons at full width; otherwise they sit in a row at the
    // trailing edge.
    GtkWidget* buttons = gtk_box_new(narrow ? GTK_ORIENTATION_VERTICAL : GTK_ORIENTATION_HORIZONTAL, 6);
    gtk_widget_set_halign(buttons, narrow ? GTK_ALIGN_FILL : GTK_ALIGN_END);
    dialog->cancel = gtk_button_new_with_label("Cancel");
    dialog->keep = gtk_button_new_with_label("Keep in Outbox");
    dialog->open = gtk_button_new_with_label("Open in Mail Program");
    gtk_widget_add_css_class(dialog->keep, "suggested-action");
    // Enter activates the default widget, unless the focused widget takes the key itself.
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
    // Escape and the close button cancel; the dialog goes when the composer finishes.
    dialog->signals.push_back(cancelOnClose(window, [this, key] { answer(key, Answer::Cancel); }));
    dialogs_.present(key, std::move(dialog));
}

void GtkMailComposerPresenter::answer(const platform::MailComposer* key, Answer answer) {
    const Dialog* dialog = dialogs_.find(key);
    if (!dialog) return;
    // The lock keeps the composer alive through the call below. Finishing can remove the dialog,
    // so dialog is not read after the switch.
    auto composer = dialog->composer.lock();
    if (!composer) return;
    switch (answer) {
        case Answer::Keep: composer->keep(); break;
        case Answer::Open: composer->openInMailProgram(); break;
        case Answer::Cancel: composer->cancel(); break;
    }
}

void GtkMailComposerPresenter::dismissComposer(platform::MailComposer& composer) { dialogs_.remove(&composer); }

// The pointer belongs to the table and is good until the composer's dialog is removed.
const GtkMailComposerPresenter::Dialog* GtkMailComposerPresenter::find(const platform::MailComposer& composer) const {
    return dialogs_.find(&composer);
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
