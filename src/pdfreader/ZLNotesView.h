#pragma once
// Note pins on the pages of the PDF viewer. In notes mode the user pins short text notes onto a
// page; each note is kept by the comments service as a comment of type "notes" on the PDF's
// item, with its page and position in the extended attributes.
//
// A pin's position is a point of the page itself, unzoomed (the page view's own coordinates,
// "viewX"/"viewY", with "pdfX"/"pdfY" the same numbers): the pin is centred on it at every zoom
// and window size, and moves with the page when it zooms.
//
// Alerts: a saved note (it has an "id") opens "NOTE" (tag 30278) with its text and the buttons
// "Delete" (0) and "OK" (1); a note not saved yet opens "NEW NOTE" (tag 30277) with one text
// field and "Cancel" (0) and "Save" (1). The pin's target answers them.
//
// Main thread only.

#include <memory>
#include <optional>
#include <string>

#include "platform/Values.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Orientation.h"

class ReaderContentView;
class ZLAnotation;

// Whoever handles the pins and answers their alerts (the viewer).
class ZLNotesTarget : public platform::AlertViewDelegate {
public:
    virtual void notePinTapped(ZLAnotation& pin) = 0;
};

// One pin: the note's image, centred on the note's point of the page. Its tag is 1000 or more.
class ZLAnotation : public platform::Button {
public:
    ZLAnotation();
    std::string className() const override { return "ZLAnotation"; }

    // The note.
    platform::Json anotationInfo = platform::Json::object();
    // The object that handles the pin.
    std::weak_ptr<ZLNotesTarget> target;
};

// A note alert and the pin it is about.
class ZLAlertView : public platform::AlertView {
public:
    using platform::AlertView::AlertView;
    std::shared_ptr<ZLAnotation> anotation;
};

class ZLNotesView {
public:
    using Json = platform::Json;

    static constexpr int kPinBaseTag = 1000;
    static constexpr int kNewNoteAlertTag = 30277;
    static constexpr int kNoteAlertTag = 30278;

    // Shows the page's stored notes as pins. When the item has no notes at all and
    // `mayStartFirstNote` (the page is the one shown), a first note is started at the page's
    // centre, unless a new-note alert is open already.
    static void enableNotesView(ReaderContentView& pdfPage, const std::weak_ptr<ZLNotesTarget>& target,
                                const Json& pdfInfo, bool mayStartFirstNote);
    // Removes every pin from the page view.
    static void disableNotesView(ReaderContentView& pdfPage);
    // Places a new pin for the note and opens its alert.
    static std::shared_ptr<ZLAnotation> addNoteOnPdfPageView(ReaderContentView& pdfPage,
                                                             const std::weak_ptr<ZLNotesTarget>& target, const Json& note);
    // Shows the pin's alert ("NOTE" or "NEW NOTE").
    static std::shared_ptr<ZLAlertView> openAddNoteView(const std::shared_ptr<ZLAnotation>& pin);
    // Sends the pin's note to the comments service. A failed save keeps the pin and its text and
    // tells the user.
    static void saveNote(const std::shared_ptr<ZLAnotation>& pin);
    // Removes the pin: a note the server never took (no "id") at once, a saved one through the
    // comments service (the pin stays when that fails, and the user is told).
    static void deleteNote(const std::shared_ptr<ZLAnotation>& pin);

    // A new note at `point` of page `page`; null when `pdfInfo` lacks "item_id" or "category_id".
    static Json notesDictionaryFromArticleDictionary(const Json& pdfInfo, platform::Point point, int page);
    // ("viewX", "viewY") of the extended attributes, read as single-precision numbers.
    static platform::Point pointFromNotesInfo(const Json& note);
    // The item's notes, newest first.
    static Json allNotes(const std::string& itemId);
    // The item's cached comments and notes, newest first.
    static Json allNotesAndComments(const std::string& itemId);
    // "yyyy-MM-dd HH:mm:ss" as seconds since 1970 (UTC); nullopt for other text.
    static std::optional<double> dateWithString(const std::string& text);
    // The request record of a note for the comments service; null for a null note.
    static Json notesInfo(const Json& note);
    static void updateNoteAnotation(platform::View& view, platform::InterfaceOrientation orientation);

    // Puts the page view's pins on their points again (the page zoomed or moved).
    static void layoutPins(ReaderContentView& pdfPage);
    // The item's comments of one type ("notes" or "comments"), newest first.
    static Json commentsOfType(const std::string& itemId, const std::string& type);
    // The item's cached comments and notes as stored (a list; empty when it has none).
    static Json storedComments(const std::string& itemId);
    // Sorts comments by "added_datetime", newest first (undated ones last).
    static Json newestFirst(Json comments);
};
