/*
 * Shows a compose sheet as a dialog where the post can be looked over but not edited, then sent or
 * cancelled. `showSheet` copies the sheet's text, links and pictures into widgets once and gives
 * the finished dialog to the `dialogs_` table, keyed by the sheet's address. Both buttons, Escape
 * and the close button end in `answer`, which finds the sheet by that key and tells it to post or
 * cancel. The window stays until `dismissSheet` or the presenter's end takes it out of the table.
 */
#include "GtkComposeSheetPresenter.h"
#include "DialogWindow.h"

#include "GtkAlertPresenter.h"
#include "ViewDrawing.h"

#include <string>

namespace gui {

namespace {

constexpr int kThumbnailSide = 96;

// A picture of the post, shrunk to a thumbnail; its size in words when GTK cannot read it.
GtkWidget* thumbnailFor(const platform::Image& image) {
    // An empty texture means the picture could not be read; the label below then stands in for it,
    // so the post still shows that a picture goes with it.
    if (auto texture = textureForImage(image)) {
        GtkWidget* picture = gtk_picture_new_for_paintable(GDK_PAINTABLE(texture.get()));
        gtk_picture_set_can_shrink(GTK_PICTURE(picture), TRUE);
        gtk_picture_set_content_fit(GTK_PICTURE(picture), GTK_CONTENT_FIT_CONTAIN);
        gtk_widget_set_size_request(picture, kThumbnailSide, kThumbnailSide);
        return picture;
    }
    const platform::Size size = image.pixelSize();
    // A picture of 1024 by 768 pixels reads "picture 1024 × 768"; the casts drop any fraction.
    const std::string words = "picture " + std::to_string(static_cast<long>(size.width)) + " × " +
                              std::to_string(static_cast<long>(size.height));
    GtkWidget* label = gtk_label_new(words.c_str());
    // The same square as a real thumbnail, so a picture in words asks for as much room in the row
    // as the others.
    gtk_widget_set_size_request(label, kThumbnailSide, kThumbnailSide);
    gtk_widget_add_css_class(label, "dim-label");
    return label;
}

}  // namespace

GtkComposeSheetPresenter::GtkComposeSheetPresenter(GtkWindow* parent) : parent_(parent) {}

// The table's own destructor disconnects and destroys the windows that are still open.
GtkComposeSheetPresenter::~GtkComposeSheetPresenter() = default;

void GtkComposeSheetPresenter::showSheet(platform::ComposeSheet& sheet) {
    // A second call for a sheet already on show changes nothing, even if its text or pictures have
    // changed since.
    if (dialogs_.contains(&sheet)) return;
    auto dialog = std::make_unique<Dialog>();
    dialog->sheet = sheet.weak_from_this();
    const std::string title = "Post to " + sheet.serviceTitle();
    GtkWindow* window = newDialogWindow(parent_, title.c_str(), "zv-compose-sheet");
    dialog->window = GObjectPtr<GtkWindow>::ref(window);
    // Over a parent 360 wide, 420 becomes 360 - 24 = 336; the height stays 320.
    setDialogDefaultSize(window, parent_, 420, 320);

    GtkWidget* box = newDialogBox(8, 12, 12, 12);
    addDialogField(box, "Network:", sheet.serviceTitle());

    // The text as it goes out: shown as text, never as markup.
    GtkWidget* text = gtk_text_view_new();
    gtk_text_view_set_editable(GTK_TEXT_VIEW(text), FALSE);
    gtk_text_view_set_wrap_mode(GTK_TEXT_VIEW(text), GTK_WRAP_WORD_CHAR);
    // GTK wants the length in bytes, which is what `size()` gives: "é" in UTF-8 counts as 2.
    gtk_text_buffer_set_text(gtk_text_view_get_buffer(GTK_TEXT_VIEW(text)), sheet.initialText().c_str(),
                             static_cast<int>(sheet.initialText().size()));
    GtkWidget* scroller = gtk_scrolled_window_new();
    gtk_scrolled_window_set_child(GTK_SCROLLED_WINDOW(scroller), text);
    // Spare height goes to the text; a long post scrolls instead of pushing the buttons out of the
    // window.
    gtk_widget_set_vexpand(scroller, TRUE);
    gtk_box_append(GTK_BOX(box), scroller);
    dialog->text = text;

    for (const auto& url : sheet.urls()) addDialogField(box, "Link:", url.absoluteString());
    if (!sheet.images().empty()) {
        GtkWidget* pictures = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
        for (const auto& image : sheet.images()) {
            GtkWidget* thumbnail = thumbnailFor(image);
            gtk_box_append(GTK_BOX(pictures), thumbnail);
            // A plain pointer: the row owns the widget, so it is good only as long as the dialog's
            // window.
            dialog->thumbnails.push_back(thumbnail);
        }
        gtk_box_append(GTK_BOX(box), pictures);
    }

    GtkWidget* buttons = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
    gtk_widget_set_halign(buttons, GTK_ALIGN_END);
    dialog->cancel = gtk_button_new_with_label("Cancel");
    dialog->post = gtk_button_new_with_label("Post");
    gtk_widget_add_css_class(dialog->post, "suggested-action");
    gtk_window_set_default_widget(window, dialog->post);
    gtk_box_append(GTK_BOX(buttons), dialog->cancel);
    gtk_box_append(GTK_BOX(buttons), dialog->post);
    gtk_box_append(GTK_BOX(box), buttons);
    gtk_window_set_child(window, box);

    // The handlers keep only the address, for lookup; the sheet itself is reached through the weak
    // pointer in `Dialog`.
    const platform::ComposeSheet* key = &sheet;
    dialog->signals.push_back(SignalConnection::connect<void(GtkButton*)>(
        dialog->post, "clicked", [this, key](GtkButton*) { answer(key, true); }));
    dialog->signals.push_back(SignalConnection::connect<void(GtkButton*)>(
        dialog->cancel, "clicked", [this, key](GtkButton*) { answer(key, false); }));
    // Escape and the close button cancel; the dialog goes when the sheet goes.
    dialog->signals.push_back(cancelOnClose(window, [this, key] { answer(key, false); }));
    // The choice has the focus, not the text (a selectable caption would show itself selected).
    gtk_window_set_focus(window, dialog->post);
    // Handed over last: `dialog` is empty after this, and from here on the handlers find their
    // entry.
    dialogs_.present(key, std::move(dialog));
}

// Does nothing when the dialog has been taken away or the sheet no longer exists. The sheet may be
// dismissed while it posts or cancels, so `dialog` must not be used after that call; the locked
// `sheet` stays alive until the end.
void GtkComposeSheetPresenter::answer(const platform::ComposeSheet* key, bool post) {
    const Dialog* dialog = dialogs_.find(key);
    if (!dialog) return;
    auto sheet = dialog->sheet.lock();
    if (!sheet) return;
    if (post) sheet->post();
    else sheet->cancel();
}

void GtkComposeSheetPresenter::dismissSheet(platform::ComposeSheet& sheet) { dialogs_.remove(&sheet); }

const GtkComposeSheetPresenter::Dialog* GtkComposeSheetPresenter::find(const platform::ComposeSheet& sheet) const {
    return dialogs_.find(&sheet);
}

GtkWindow* GtkComposeSheetPresenter::dialogFor(const platform::ComposeSheet& sheet) const {
    const Dialog* dialog = find(sheet);
    return dialog ? dialog->window.get() : nullptr;
}

GtkWidget* GtkComposeSheetPresenter::postButtonOf(const platform::ComposeSheet& sheet) const {
    const Dialog* dialog = find(sheet);
    return dialog ? dialog->post : nullptr;
}

GtkWidget* GtkComposeSheetPresenter::cancelButtonOf(const platform::ComposeSheet& sheet) const {
    const Dialog* dialog = find(sheet);
    return dialog ? dialog->cancel : nullptr;
}

GtkWidget* GtkComposeSheetPresenter::textViewOf(const platform::ComposeSheet& sheet) const {
    const Dialog* dialog = find(sheet);
    return dialog ? dialog->text : nullptr;
}

// Returns a copy of the list in the order of the sheet's pictures, with labels where a picture
// could not be read; empty when the sheet has no dialog.
std::vector<GtkWidget*> GtkComposeSheetPresenter::thumbnailsOf(const platform::ComposeSheet& sheet) const {
    const Dialog* dialog = find(sheet);
    return dialog ? dialog->thumbnails : std::vector<GtkWidget*>{};
}

}  // namespace gui
