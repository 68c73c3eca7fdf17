// The viewer's side of the note pins and the comment panel: the notes and comments buttons,
// notes mode on the page views, taps that place notes, and the answers to the note alerts.

#include "pdfreader/ReaderViewController.h"

#include "pdfreader/ZLCommentView.h"
#include "platform/Log.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"

bool ReaderViewController::canTakeNotesAndComments() const {
    const auto itemId = platform::stringForKey(pdfInfo, "item_id");
    const auto categoryId = platform::stringForKey(pdfInfo, "category_id");
    return itemId && !itemId->empty() && categoryId && !categoryId->empty();
}

std::weak_ptr<ZLNotesTarget> ReaderViewController::notesTarget() {
    return std::static_pointer_cast<ReaderViewController>(shared_from_this());
}

// ---- the buttons ---------------------------------------------------------------------------------------

void ReaderViewController::tappedInToolbarCommentButton(ReaderMainToolbar&, platform::Button&) {
    if (!canTakeNotesAndComments()) return;
    auto panel = ZLCommentView::initWithFrame(view().frame(), pdfInfo);
    view().addSubview(panel);
    // The panel is there to be written in: its text takes the typing at once (from any other).
    platform::endEditing(view(), true);
    for (const auto& subview : view().subviews())
        if (auto* other = dynamic_cast<ZLCommentView*>(subview.get()); other && other != panel.get() && other->textView)
            other->textView->endEditing();
    if (panel && panel->textView) panel->textView->beginEditing();
}

void ReaderViewController::tappedInToolbarNoteButton(ReaderMainToolbar&, platform::Button& button) {
    if (!canTakeNotesAndComments()) return;
    notesViewEnabled_ = !notesViewEnabled_;
    button.setSelected(notesViewEnabled_);
    // Every page view there is, the neighbours too: a note on the next page shows when the user
    // turns to it, and no pin stays behind when notes mode ends.
    for (auto& [page, pdfPage] : contentViews_) {
        if (notesViewEnabled_) enableNotesView(*pdfPage);
        else ZLNotesView::disableNotesView(*pdfPage);
    }
}

// ---- pins --------------------------------------------------------------------------------------------

void ReaderViewController::enableNotesView(ReaderContentView& pdfPage) {
    // Only the page shown may start the item's first note: its unseen neighbours never do.
    ZLNotesView::enableNotesView(pdfPage, notesTarget(), pdfInfo, pdfPage.tag() == currentPage_);
}

void ReaderViewController::addNoteAtPoint(platform::Point point, ReaderContentView& pdfPage) {
    // The point of the page itself, unzoomed: the pin stays there at every zoom and window size.
    ReaderContentPage& page = pdfPage.contentPage();
    const platform::Point onPage = page.convertPointFromView(point, &view());
    if (!page.bounds().contains(onPage)) return;
    const platform::Json note = ZLNotesView::notesDictionaryFromArticleDictionary(pdfInfo, onPage, currentPage_);
    if (note.is_null()) {
        ZVLog("[READER] no note: the document names no article and category");
        return;
    }
    ZLNotesView::addNoteOnPdfPageView(pdfPage, notesTarget(), note);
}

void ReaderViewController::notePinTapped(ZLAnotation& pin) {
    pin.target = notesTarget();
    ZLNotesView::openAddNoteView(std::static_pointer_cast<ZLAnotation>(pin.shared_from_this()));
}

void ReaderViewController::clickedButtonAtIndex(platform::AlertView& alert, long buttonIndex) {
    auto* noteAlert = dynamic_cast<ZLAlertView*>(&alert);
    if (!noteAlert || !noteAlert->anotation) return;
    if (alert.tag() == ZLNotesView::kNewNoteAlertTag) {
        if (buttonIndex == 1) saveNote(noteAlert->anotation, alert.textFieldTextAtIndex(0).value_or(""));
        else if (buttonIndex == 0) deleteNote(noteAlert->anotation);
    } else if (alert.tag() == ZLNotesView::kNoteAlertTag && buttonIndex == 0) {
        deleteNote(noteAlert->anotation);
    }
}

void ReaderViewController::saveNote(const std::shared_ptr<ZLAnotation>& pin, const std::string& text) {
    platform::Json note = pin->anotationInfo;
    note["description"] = text;
    pin->anotationInfo = std::move(note);
    ZLNotesView::saveNote(pin);
}

void ReaderViewController::deleteNote(const std::shared_ptr<ZLAnotation>& pin) { ZLNotesView::deleteNote(pin); }

void ReaderViewController::updateNotesViewsForInterfaceOrientation(platform::InterfaceOrientation orientation) {
    for (auto& [page, pdfPage] : contentViews_) ZLNotesView::updateNoteAnotation(*pdfPage, orientation);
}
