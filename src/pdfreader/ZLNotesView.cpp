// Note pins: the note records, the pins on the page views, their alerts, and saving and deleting
// through the comments service.

#include "pdfreader/ZLNotesView.h"

#include <algorithm>

#include "accounts/ZLCommentWSCoordinator.h"
#include "core/ZVLocalizedString.h"
#include "core/ZVUtilities.h"
#include "pdfreader/ReaderContentView.h"
#include "platform/Dates.h"
#include "platform/Log.h"
#include "platform/ui/Image.h"
#include "networking/ZVFailureWords.h"

using platform::Json;

namespace {

const char* const kPinImage = "pink_pin_small.png";
const char* const kDateFormat = "yyyy-MM-dd HH:mm:ss";

// One null result stands for three cases: a note that is no object, a note without the key, and
// attributes of some other type. Callers therefore need a single test before they read a field.
const Json* extendedAttributes(const Json& note) {
    const Json* attributes = note.is_object() ? platform::objectForKey(note, "extended_attributes") : nullptr;
    return attributes && attributes->is_object() ? attributes : nullptr;
}

// An "id" that is JSON null counts as unsaved, the same as a missing one. The answer decides which
// alert openAddNoteView shows and whether deleteNote has to ask the service.
bool isSaved(const Json& note) {
    const Json* id = note.is_object() ? platform::objectForKey(note, "id") : nullptr;
    return id && !id->is_null();
}

// The result is a separate vector that holds each pin, so a caller such as disableNotesView can
// take pins off the page view while it walks the list.
std::vector<std::shared_ptr<ZLAnotation>> pinsOf(platform::View& pageView) {
    std::vector<std::shared_ptr<ZLAnotation>> pins;
    for (const auto& subview : pageView.subviews())
        if (auto pin = std::dynamic_pointer_cast<ZLAnotation>(subview)) pins.push_back(pin);
    return pins;
}

// The pin's point on its page view: its note's point of the page, through the page's zoom.
void placePin(ZLAnotation& pin, ReaderContentView& pdfPage) {
    // The stored point goes through the page's conversion, but the pin keeps its own size. If the
    // page is drawn at twice its size from the page view's origin, a note at (100, 50) has its
    // centre at (200, 100), and a 20 by 30 pin gets the origin (190, 85).
    const platform::Point onPage = ZLNotesView::pointFromNotesInfo(pin.anotationInfo);
    const platform::Point center = pdfPage.contentPage().convertPointToView(onPage, &pdfPage);
    const platform::Size size = pin.frame().size;
    pin.setFrame({center.x - size.width / 2, center.y - size.height / 2, size.width, size.height});
}

// A pin whose touch up inside tells `handler` (which need not be the pin's `target` yet).
std::shared_ptr<ZLAnotation> makePin(ReaderContentView& pdfPage, const Json& note, int tag,
                                     const std::weak_ptr<ZLNotesTarget>& handler) {
    auto pin = std::make_shared<ZLAnotation>();
    pin->anotationInfo = note;
    pin->setTag(tag);
    pdfPage.addSubview(pin);
    placePin(*pin, pdfPage);
    // The pin owns this action, so a strong capture of the pin would be a cycle that keeps it
    // alive for good. The handler is weak too, so a pin left on a page does not prolong its life;
    // a tap does nothing once either is gone.
    std::weak_ptr<ZLAnotation> weakPin = pin;
    pin->addAction(
        [weakPin, handler](platform::Control&) {
            auto tapped = weakPin.lock();
            auto target = handler.lock();
            if (tapped && target) target->notePinTapped(*tapped);
        },
        platform::ControlEventTouchUpInside);
    return pin;
}

// This looks at the visible alerts of the whole app, not at one page, so turning notes on for
// several pages in a row does not stack up "NEW NOTE" alerts.
bool newNoteAlertOpen() {
    for (const auto& alert : platform::AlertView::visibleAlerts())
        if (alert->tag() == ZLNotesView::kNewNoteAlertTag) return true;
    return false;
}

void tellUnsaved(ZVUnsavedWrite what, const std::optional<ZVFailure>& failure) {
    ZVFailureWords::showAlert(ZVFailureWords::wordsForUnsavedWrite(what, failure), nullptr, 0, std::string("OK"));
}

}  // namespace

ZLAnotation::ZLAnotation() : platform::Button(platform::ButtonType::Custom) {
    const auto image = platform::Image::named(kPinImage);
    setImage(image);
    // Without the image the pin still gets a frame of 20 by 30. placePin reads the size from that
    // frame to centre the pin, so it has to be set here, before the first placing.
    const platform::Size size = image ? image->size() : platform::Size{20, 30};
    setFrame({0, 0, size.width, size.height});
}

// ---- records ---------------------------------------------------------------------------------------

Json ZLNotesView::notesDictionaryFromArticleDictionary(const Json& pdfInfo, platform::Point point, int page) {
    const auto itemId = platform::stringForKey(pdfInfo, "item_id");
    const auto categoryId = platform::stringForKey(pdfInfo, "category_id");
    // Both ids are required and must not be empty, because the record is filed under them; the
    // title may be missing and becomes "". The record gets no "id", which is how isSaved later
    // tells that it is new.
    if (!itemId || itemId->empty() || !categoryId || categoryId->empty()) return Json();
    const Json attributes = {{"data", ""},           {"categoryId", *categoryId}, {"articleId", *itemId},
                             {"type", "notes"},      {"page", page},              {"viewX", point.x},
                             {"viewY", point.y},     {"pdfX", point.x},           {"pdfY", point.y}};
    return Json{{"itemId", *itemId},
                {"title", platform::stringForKey(pdfInfo, "item_title").value_or("")},
                {"extended_attributes", attributes},
                {"parent_id", *categoryId}};
}

platform::Point ZLNotesView::pointFromNotesInfo(const Json& note) {
    const Json* attributes = extendedAttributes(note);
    // A note without usable attributes lands at (0, 0), and a single missing coordinate becomes 0
    // on its own. The trip through float rounds the others: a stored 0.1 comes back as about
    // 0.1000000015.
    if (!attributes) return {};
    auto single = [&](const char* key) {
        const Json* value = platform::objectForKey(*attributes, key);
        return value ? static_cast<double>(platform::floatValue(*value)) : 0.0;
    };
    return {single("viewX"), single("viewY")};
}

Json ZLNotesView::notesInfo(const Json& note) {
    if (note.is_null()) return Json();
    // The request starts as a copy of the note, so fields not named below, such as the "id" of a
    // saved note, travel along; deleteNote sends its record this way. The fixed fields then
    // overwrite whatever the note held under those names. A note that is neither null nor an
    // object starts from an empty record.
    Json info = note.is_object() ? note : Json::object();
    info["action"] = "POST";
    if (const Json* reviewId = platform::objectForKey(note, "reviewId")) info["reviewId"] = *reviewId;
    info["itemId"] = note.is_object() && note.contains("itemId") ? note["itemId"] : Json();
    info["itemType"] = "article";
    // A key the note lacks is sent as an explicit null instead of being left out.
    for (const char* key : {"title", "description", "extended_attributes", "parent_id"})
        info[key] = note.is_object() && note.contains(key) ? note[key] : Json();
    info["private"] = 1;
    info["shared_with"] = "";
    info["shared_with_type"] = "";
    info["shared_with_provider"] = "";
    info.erase("owner_type");
    return info;
}

std::optional<double> ZLNotesView::dateWithString(const std::string& text) {
    return platform::parseDate(text, kDateFormat);
}

Json ZLNotesView::newestFirst(Json comments) {
    if (!comments.is_array()) return Json::array();
    // Each date is parsed once and kept beside its record, so the sort does not parse text again
    // at every comparison.
    std::vector<std::pair<std::optional<double>, Json>> dated;
    // std::move is only a cast here: the date text is read while the arguments are evaluated, and
    // the record is moved out afterwards, inside emplace_back.
    for (Json& comment : comments)
        dated.emplace_back(comment.is_object() ? dateWithString(platform::textForKey(comment, "added_datetime")) : std::nullopt,
                           std::move(comment));
    // Two undated records compare as equal, which the sort needs for a consistent order, and being
    // stable it leaves equal ones as stored. For example undated, 10:00, 12:00 of one day becomes
    // 12:00, 10:00, undated.
    std::stable_sort(dated.begin(), dated.end(), [](const auto& a, const auto& b) {
        if (a.first && b.first) return *a.first > *b.first;
        return a.first.has_value() && !b.first.has_value();
    });
    Json sorted = Json::array();
    for (auto& [date, comment] : dated) sorted.push_back(std::move(comment));
    return sorted;
}

Json ZLNotesView::storedComments(const std::string& itemId) {
    const Json all = ZLCommentWSCoordinator::allComments();
    const Json* list = platform::arrayForKey(all, itemId);
    return list ? *list : Json::array();
}

Json ZLNotesView::allNotesAndComments(const std::string& itemId) { return newestFirst(storedComments(itemId)); }

Json ZLNotesView::commentsOfType(const std::string& itemId, const std::string& type) {
    Json kept = Json::array();
    for (const Json& comment : storedComments(itemId)) {
        const Json* attributes = extendedAttributes(comment);
        // The type must match exactly, and records without extended attributes are dropped
        // whatever type is asked for. "notes" is the word that
        // notesDictionaryFromArticleDictionary writes.
        if (attributes && platform::textForKey(*attributes, "type") == type) kept.push_back(comment);
    }
    return newestFirst(std::move(kept));
}

Json ZLNotesView::allNotes(const std::string& itemId) { return commentsOfType(itemId, "notes"); }

// ---- pins --------------------------------------------------------------------------------------------

void ZLNotesView::enableNotesView(ReaderContentView& pdfPage, const std::weak_ptr<ZLNotesTarget>& target,
                                  const Json& pdfInfo, bool mayStartFirstNote) {
    const std::string itemId = platform::stringForKey(pdfInfo, "item_id").value_or("");
    // These are the notes of the whole item, not of this page. If all of them lie on other pages,
    // this page gets no pins and no first note is started either.
    const Json notes = allNotes(itemId);
    if (notes.empty()) {
        if (!mayStartFirstNote || newNoteAlertOpen()) return;
        const platform::Rect page = pdfPage.contentPage().bounds();
        // The page view's tag serves as the page number: it is stored as "page" here and compared
        // with "page" in the loop below.
        const Json note = notesDictionaryFromArticleDictionary(pdfInfo, {page.midX(), page.midY()}, pdfPage.tag());
        if (note.is_null()) return;
        addNoteOnPdfPageView(pdfPage, target, note);
        return;
    }
    // Pins already there (the mode turned on again over a page that kept them) are made anew.
    disableNotesView(pdfPage);
    for (size_t i = 0; i < notes.size(); ++i) {
        const Json* attributes = extendedAttributes(notes[i]);
        const Json* page = attributes ? platform::objectForKey(*attributes, "page") : nullptr;
        if (!page || platform::integerValue(*page) != pdfPage.tag()) continue;
        // The tag comes from the note's place in the item's whole list, so tags on one page can
        // have gaps: with notes on pages 2, 5 and 2, page 2 gets the tags 1000 and 1002. These
        // pins have the tap handler but no `target`, which must be set before openAddNoteView if
        // the alert is to have a delegate.
        makePin(pdfPage, notes[i], kPinBaseTag + static_cast<int>(i), target);
    }
}

void ZLNotesView::disableNotesView(ReaderContentView& pdfPage) {
    for (const auto& pin : pinsOf(pdfPage)) pin->removeFromSuperview();
}

// Each placing starts from the note's stored point and not from the pin's current frame, so
// repeated zooming adds up no rounding drift.
void ZLNotesView::layoutPins(ReaderContentView& pdfPage) {
    for (const auto& pin : pinsOf(pdfPage)) placePin(*pin, pdfPage);
}

std::shared_ptr<ZLAnotation> ZLNotesView::addNoteOnPdfPageView(ReaderContentView& pdfPage,
                                                              const std::weak_ptr<ZLNotesTarget>& target,
                                                              const Json& note) {
    int count = 0;
    for (const auto& pin : pinsOf(pdfPage))
        if (pin->tag() >= kPinBaseTag) ++count;
    auto pin = makePin(pdfPage, note, kPinBaseTag + count, target);
    // This has to come before openAddNoteView, which takes the alert's delegate from the pin's
    // `target`.
    pin->target = target;
    openAddNoteView(pin);
    return pin;
}

std::shared_ptr<ZLAlertView> ZLNotesView::openAddNoteView(const std::shared_ptr<ZLAnotation>& pin) {
    if (!pin) return nullptr;
    // The local pointer holds the target while the alert is built and shown, since the alert is
    // handed only a raw pointer. If the target is gone, the alert gets null.
    auto target = pin->target.lock();
    std::shared_ptr<ZLAlertView> alert;
    if (isSaved(pin->anotationInfo)) {
        alert = std::make_shared<ZLAlertView>(ZVLocalizedString("NOTE"),
                                              platform::textForKey(pin->anotationInfo, "description"), target.get());
        alert->addButtonWithTitle(ZVLocalizedString("Delete"));
        alert->addButtonWithTitle(ZVLocalizedString("OK"));
        alert->setTag(kNoteAlertTag);
    } else {
        alert = std::make_shared<ZLAlertView>(ZVLocalizedString("NEW NOTE"), "", target.get());
        alert->addButtonWithTitle(ZVLocalizedString("Cancel"));
        alert->addButtonWithTitle(ZVLocalizedString("Save"));
        alert->setAlertViewStyle(platform::AlertViewStyle::PlainTextInput);
        // A note whose save failed keeps its text for the next try.
        if (const auto text = platform::stringForKey(pin->anotationInfo, "description")) alert->setTextFieldTextAtIndex(0, *text);
        alert->setTag(kNewNoteAlertTag);
    }
    // The alert holds the pin strongly, so whoever answers it can still reach the pin even if that
    // was taken off the page meanwhile. It is set before show() so that the alert is complete once
    // visible.
    alert->anotation = pin;
    alert->show();
    return alert;
}

void ZLNotesView::saveNote(const std::shared_ptr<ZLAnotation>& pin) {
    if (!pin) return;
    std::weak_ptr<ZLAnotation> weakPin = pin;
    // The record is built now, so later edits to the pin do not change what is sent. The weak
    // capture lets the pin go while the request runs; a failure is reported to the user even then.
    ZLCommentWSCoordinator::addComment(notesInfo(pin->anotationInfo), [weakPin](const Json& answer, bool success, const std::optional<ZVFailure>& failure) {
        auto saved = weakPin.lock();
        if (!success) {
            ZVLog("Note not saved: %s", platform::textForKey(answer, "reason").c_str());
            tellUnsaved(ZVUnsavedWrite::Note, failure);
            return;
        }
        const Json* data = platform::arrayForKey(answer, "data");
        // The server's record replaces the local one. With the "id" it brings, the next tap opens
        // "NOTE" instead of "NEW NOTE", and a deletion goes through the service. A success without
        // data leaves the pin's record as it was.
        if (saved && data && !data->empty()) saved->anotationInfo = (*data)[0];
        ZVLog("Note Saved");
    });
}

void ZLNotesView::deleteNote(const std::shared_ptr<ZLAnotation>& pin) {
    if (!pin) return;
    // The server never took this note: there is nothing to delete there.
    if (!isSaved(pin->anotationInfo)) {
        pin->removeFromSuperview();
        return;
    }
    // Unlike in saveNote the pin is captured strongly, because the answer has to act on it. It
    // stays on the page until the server confirms, so a failed deletion has nothing to restore.
    ZLCommentWSCoordinator::deleteComment(notesInfo(pin->anotationInfo), [pin](const Json&, bool success, const std::optional<ZVFailure>& failure) {
        if (!success) {
            ZVLog("Note can't be deleted.");
            tellUnsaved(ZVUnsavedWrite::NoteDeletion, failure);
            return;
        }
        pin->removeFromSuperview();
        ZVLog("Note Deleted");
    });
}

void ZLNotesView::updateNoteAnotation(platform::View& view, platform::InterfaceOrientation) {
    view.setBackgroundColor(platform::Color{1, 0, 0, 1});
}
