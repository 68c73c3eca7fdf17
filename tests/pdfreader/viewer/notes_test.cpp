// Note pins on the PDF viewer's pages: the note and request records, notes mode, where pins sit
// at every zoom and in a new run, the note alerts and their buttons, and saving and deleting
// through the sample server, the store changing only when the server took the change.

#include "notes_fixture.h"

#include "core/ZVLocalizedString.h"
#include "pdfreader/ZLNotesView.h"

namespace {

using notestest::reportInfo;
using notestest::storedItem;
using platform::Json;
using platform::Point;

// These helpers read pins and alerts from the live view tree, not from a list the viewer hands
// out, so a check sees what is really on the page. The store, the server and the loop come from
// the fixture.
class NotesTest : public notestest::NotesFixture {
protected:
    // A page with no view at the moment and a page with no pins both give an empty list. Pins keep
    // the order of the page's subviews, which the tests rely on when they expect the newest note
    // at index 0.
    std::vector<std::shared_ptr<ZLAnotation>> pinsOn(int page) const {
        std::vector<std::shared_ptr<ZLAnotation>> pins;
        auto it = viewer->contentViews().find(page);
        if (it == viewer->contentViews().end()) return pins;
        for (const auto& subview : it->second->subviews())
            if (auto pin = std::dynamic_pointer_cast<ZLAnotation>(subview)) pins.push_back(pin);
        return pins;
    }
    // Only for pages that have a content view now: at() throws for any other page.
    ReaderContentView& pageView(int page) const { return *viewer->contentViews().at(page); }
    // Where the point of the page lies in the viewer's view.
    Point onScreen(int page, Point onPage) const {
        // The conversion starts at the page itself, so the page view's zoom and scroll are already
        // in the result.
        return pageView(page).contentPage().convertPointToView(onPage, &viewer->view());
    }
    // The centre is given in the viewer's view, the same space as onScreen() and the taps, so the
    // three can be compared directly.
    Point pinCentre(const ZLAnotation& pin) const { return pin.convertPointToView(pin.bounds().center(), &viewer->view()); }
    // Calls the toolbar handler directly instead of tapping the button, so it reaches the viewer
    // even while the button is disabled. The last test of this file needs that.
    void toggleNotes() { viewer->tappedInToolbarNoteButton(*viewer->mainToolbar(), viewer->mainToolbar()->noteButton()); }
    // A tap on the page in notes mode, then the new note's text and Save.
    std::shared_ptr<ZLAnotation> noteAt(Point point, const std::string& text) {
        // The point is in the coordinates of the viewer's view, not of the page.
        EXPECT_TRUE(viewer->singleTapRecognizer()->fireTap(point, 1, 1));
        auto alert = alertWithTag(ZLNotesView::kNewNoteAlertTag);
        // A fatal ASSERT needs a void function, so the helper records the failure here and returns
        // null; callers assert on the result.
        EXPECT_NE(alert, nullptr);
        if (!alert) return nullptr;
        // The pin is taken from the alert before Save closes it. It comes back possibly still
        // unsaved, as the request runs on, so callers wait for isSaved() or for the error alert.
        auto pin = std::static_pointer_cast<ZLAlertView>(alert)->anotation;
        alert->setTextFieldTextAtIndex(0, text);
        alert->pressButtonWithTitle("Save");
        return pin;
    }
    // A record built on the device has no "id"; one appears when the server has taken the note.
    // That makes the key the mark of a saved note.
    static bool isSaved(const ZLAnotation& pin) { return pin.anotationInfo.contains("id"); }
    // The alert of a note the server did not keep: titled by its cause, its message says what
    // became of the note.
    static bool errorShown() {
        // rfind with start 0 matches only at the beginning of the message, so whatever text
        // follows the fixed sentence does not matter.
        for (const auto& alert : platform::AlertView::visibleAlerts())
            if (alert->message().rfind(ZVLocalizedString("NoteNotSavedMsg"), 0) == 0 ||
                alert->message().rfind(ZVLocalizedString("NoteNotDeletedMsg"), 0) == 0)
                return true;
        return false;
    }
};

TEST_F(NotesTest, NoteAndRequestRecords) {
    // 120.25 and 300.5 are exact in single precision, so the whole record can be compared with
    // plain equality. The same point goes into both the view and the pdf pair.
    const Json note = ZLNotesView::notesDictionaryFromArticleDictionary(reportInfo(), {120.25, 300.5}, 4);
    EXPECT_EQ(note, (Json{{"itemId", "5006"},
                          {"title", "Fishing quotas"},
                          {"extended_attributes",
                           {{"data", ""}, {"categoryId", "201"}, {"articleId", "5006"}, {"type", "notes"}, {"page", 4},
                            {"viewX", 120.25}, {"viewY", 300.5}, {"pdfX", 120.25}, {"pdfY", 300.5}}},
                          {"parent_id", "201"}}));
    // Each pass takes a fresh copy with a single id removed, which shows that either one missing
    // is enough for a null record instead of a half-filled one.
    for (const char* missing : {"item_id", "category_id"}) {
        Json info = reportInfo();
        info.erase(missing);
        EXPECT_TRUE(ZLNotesView::notesDictionaryFromArticleDictionary(info, {1, 1}, 1).is_null()) << missing;
    }
    // Stored positions are read as single-precision numbers.
    Json stored = note;
    // 0.1 has no exact binary form: read as a float and widened again it is about 0.1000000015, so
    // comparing with plain 0.1 would fail.
    stored["extended_attributes"]["viewX"] = 0.1;
    EXPECT_EQ(ZLNotesView::pointFromNotesInfo(stored).x, double(0.1f));

    // These three keys are not in a new note's record. The first two must reach the request, while
    // owner_type must be left behind.
    Json withText = note;
    withText["description"] = "Quota table";
    withText["reviewId"] = "17";
    withText["owner_type"] = "user";
    const Json request = ZLNotesView::notesInfo(withText);
    EXPECT_EQ(request["action"], "POST");
    EXPECT_EQ(request["itemType"], "article");
    EXPECT_EQ(request["reviewId"], "17");
    EXPECT_EQ(request["description"], "Quota table");
    EXPECT_EQ(request["private"], 1);
    for (const char* empty : {"shared_with", "shared_with_type", "shared_with_provider"}) EXPECT_EQ(request[empty], "");
    EXPECT_FALSE(request.contains("owner_type"));
    // reviewId is passed on only when the record has one; the plain note gives a request without
    // the key, not one with an empty value.
    EXPECT_FALSE(ZLNotesView::notesInfo(note).contains("reviewId"));
    // Null in gives null out, so a record refused for a missing id can be handed straight on to
    // notesInfo().
    EXPECT_TRUE(ZLNotesView::notesInfo(Json()).is_null());
}

TEST_F(NotesTest, NotesOfTheItemAreListedNewestFirstAndComeOnlyToTheirPage) {
    // File order, ids and dates all disagree on purpose. By date the notes run 4 March, 3 March, 1
    // March, 1 February, that is ids 3, 4, 1, 6, so sorting by id or keeping the file's order
    // would fail.
    ASSERT_TRUE(ZLReviewStore::sharedStore().replace(Json{
        {"5006", Json::array({storedItem(1, "notes", "old, page 2", "2026-03-01 08:00:00", 2, 50, 60),
                              storedItem(2, "comments", "a comment", "2026-03-05 08:00:00"),
                              storedItem(3, "notes", "new, page 2", "2026-03-04 08:00:00", 2, 200, 300),
                              storedItem(4, "notes", "page 3", "2026-03-03 08:00:00", 3),
                              storedItem(6, "notes", "a page the document lost", "2026-02-01 08:00:00", 9)})},
        {"5005", Json::array({storedItem(5, "notes", "another item", "2026-03-06 08:00:00", 2, 10, 10, "5005")})}}));
    const Json notes = ZLNotesView::allNotes("5006");
    std::vector<std::string> texts;
    for (const Json& n : notes) texts.push_back(n["description"]);
    EXPECT_EQ(texts, (std::vector<std::string>{"new, page 2", "page 3", "old, page 2", "a page the document lost"}));
    // Four notes and one comment make five; the entry of item 5005 stays out although it is the
    // newest of all. The comment of 5 March comes first.
    EXPECT_EQ(ZLNotesView::allNotesAndComments("5006").size(), 5u);
    EXPECT_EQ(ZLNotesView::allNotesAndComments("5006")[0]["description"], "a comment");

    // Three pages, opened on page 2. The stored note for page 9 therefore has no page to appear
    // on, and must not disturb the others.
    open(3, 2);
    toggleNotes();
    EXPECT_TRUE(platform::AlertView::visibleAlerts().empty()) << "an item with notes starts none";
    auto pins = pinsOn(2);
    ASSERT_EQ(pins.size(), 2u);
    // The tags fit 1000 plus the note's place in the item's whole list, not on its page: "new,
    // page 2" is at 0 and "old, page 2" at 2, while 1001 belongs to the note on page 3.
    EXPECT_EQ(pins[0]->tag(), 1000);
    EXPECT_EQ(pins[0]->anotationInfo["description"], "new, page 2");
    EXPECT_EQ(pins[1]->tag(), 1002);
    EXPECT_NEAR(pinCentre(*pins[0]).x, onScreen(2, {200, 300}).x, 0.001) << "saved pins are centred on their point";
    EXPECT_NEAR(pinCentre(*pins[0]).y, onScreen(2, {200, 300}).y, 0.001);
    EXPECT_EQ(pinsOn(3).size(), 1u) << "the next page's note is there when the user turns to it";
    EXPECT_TRUE(pinsOn(1).empty());

    // Off takes every pin away, on brings them back.
    toggleNotes();
    for (int page : {1, 2, 3}) EXPECT_TRUE(pinsOn(page).empty()) << page;
    EXPECT_FALSE(viewer->mainToolbar()->noteButton().isSelected());
    toggleNotes();
    EXPECT_TRUE(viewer->mainToolbar()->noteButton().isSelected());
    EXPECT_EQ(pinsOn(2).size(), 2u);

    // The "NOTE" alert of a saved note shows its text; OK does nothing.
    pins = pinsOn(2);
    // The pins were read again just above because turning notes off took the earlier views out of
    // the page.
    ASSERT_TRUE(pins[0]->simulateTap());
    auto alert = alertWithTag(ZLNotesView::kNoteAlertTag);
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->title(), "Note");
    EXPECT_EQ(alert->message(), "new, page 2");
    EXPECT_EQ(alert->buttonTitleAtIndex(0), "Delete");
    EXPECT_EQ(alert->buttonTitleAtIndex(1), "OK");
    // Index 1 is OK, as checked above; index 0 would delete the note. Settling afterwards gives a
    // request sent by mistake time to show up before the list is checked.
    alert->pressButtonAtIndex(1);
    settle();
    EXPECT_EQ(pinsOn(2).size(), 2u);
    EXPECT_TRUE(reviewRequests().empty());
}

TEST_F(NotesTest, AnItemWithoutNotesStartsOneFirstNoteOnTheShownPageOnly) {
    open(5, 2);
    toggleNotes();
    // The count is checked as well as the tag, because a note started by a neighbouring page too
    // would put up a second alert.
    ASSERT_EQ(platform::AlertView::visibleAlerts().size(), 1u);
    auto alert = alertWithTag(ZLNotesView::kNewNoteAlertTag);
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->title(), "New note");
    EXPECT_EQ(alert->alertViewStyle(), platform::AlertViewStyle::PlainTextInput);
    EXPECT_EQ(alert->buttonTitleAtIndex(0), "Cancel");
    EXPECT_EQ(alert->buttonTitleAtIndex(1), "Save");
    auto pins = pinsOn(2);
    ASSERT_EQ(pins.size(), 1u);
    // Nothing was tapped, so the first note has no point of its own and its pin goes to the middle
    // of the shown page.
    const platform::Rect page = pageView(2).contentPage().bounds();
    EXPECT_EQ(pinCentre(*pins[0]), onScreen(2, page.center()));
    EXPECT_TRUE(pinsOn(1).empty());
    EXPECT_TRUE(pinsOn(3).empty());

    // Cancel takes the pin away without a request.
    alert->pressButtonAtIndex(0);
    settle();
    EXPECT_TRUE(pinsOn(2).empty());

    // Turning to a far page makes new page views: only the shown one starts a note.
    viewer->showDocumentPage(4);
    loop->drain();
    ASSERT_EQ(platform::AlertView::visibleAlerts().size(), 1u);
    // The alert leads to its pin and the pin to its record, whose page number tells which page
    // view started the note.
    EXPECT_EQ(std::static_pointer_cast<ZLAlertView>(platform::AlertView::topAlert())->anotation->anotationInfo["extended_attributes"]["page"], 4);
    EXPECT_TRUE(pinsOn(5).empty());
    platform::AlertView::topAlert()->pressButtonAtIndex(0);
    settle();
    EXPECT_TRUE(reviewRequests().empty());
}

TEST_F(NotesTest, APinStaysOnItsPointOfThePageAtEveryZoomAndInANewRun) {
    // The item gets a note beforehand so that turning notes on does not start a first note, whose
    // alert would be up before the tap.
    ASSERT_TRUE(ZLReviewStore::sharedStore().replace(
        Json{{"5006", Json::array({storedItem(1, "notes", "elsewhere", "2026-03-01 08:00:00", 1, 10, 10)})}}));
    open(1);
    toggleNotes();
    const Point tapped{300, 400};
    auto pin = noteAt(tapped, "Quota table");
    ASSERT_NE(pin, nullptr);
    // Saving is asynchronous; the id in the pin's own record is the sign that the answer has come
    // back.
    ASSERT_TRUE(waitFor([&] { return isSaved(*pin); }));
    // This stored point is the reference for all the zoom checks below, so they test what was
    // saved and not the tap.
    const Point onPage = ZLNotesView::pointFromNotesInfo(pin->anotationInfo);
    // Kept as single-precision numbers.
    const Point exact = pageView(1).contentPage().convertPointFromView(tapped, &viewer->view());
    // Between 256 and 512 a float moves in steps of about 0.00003, so 0.001 leaves room for the
    // rounding but not for a misplaced point.
    EXPECT_NEAR(onPage.x, exact.x, 0.001);
    EXPECT_NEAR(onPage.y, exact.y, 0.001);
    EXPECT_NEAR(pinCentre(*pin).x, tapped.x, 0.01);
    EXPECT_NEAR(pinCentre(*pin).y, tapped.y, 0.01);

    ReaderContentView& page = pageView(1);
    const double fit = page.minimumZoomScale();
    // Zooms in twice and then back to the fitting scale, so a pin that drifts a little with each
    // change is caught on the return.
    for (double zoom : {fit * 2, fit * 3.5, fit}) {
        SCOPED_TRACE(zoom);
        page.setZoomScale(zoom);
        // A pin is a subview of the page view and not of the page drawn inside it, so the expected
        // point is converted to the page view, the space of the pin's frame. No loop turn comes
        // between, so the pin must have moved by the time setZoomScale() returns.
        const Point expected = page.contentPage().convertPointToView(onPage, &page);
        EXPECT_NEAR(pin->frame().center().x, expected.x, 0.01);
        EXPECT_NEAR(pin->frame().center().y, expected.y, 0.01);
    }

    // A new viewer in a new run, with the server gone: the note comes from the stored file, on
    // the same spot.
    nav->popViewControllerAnimated(false);
    // The old viewer is given up before the shared store is reset, and the loop runs what is still
    // queued. Resetting the store drops its copy in memory, so the note found below has to come
    // from the file.
    viewer.reset();
    loop->drain();
    server.reset();
    ZLReviewStore::resetSharedStoreForTesting();
    open(1);
    toggleNotes();
    std::shared_ptr<ZLAnotation> again;
    // Page 1 holds two pins, the one stored at the start and the new one, so the note is picked by
    // its text instead of its place.
    for (const auto& p : pinsOn(1))
        if (p->anotationInfo["description"] == "Quota table") again = p;
    ASSERT_NE(again, nullptr);
    EXPECT_NEAR(pinCentre(*again).x, tapped.x, 0.01);
    EXPECT_NEAR(pinCentre(*again).y, tapped.y, 0.01);
}

TEST_F(NotesTest, ASaveTheServerRefusesKeepsTheTextAndCancelThenSendsNothing) {
    ASSERT_TRUE(ZLReviewStore::sharedStore().replace(
        Json{{"5006", Json::array({storedItem(1, "notes", "first", "2026-03-01 08:00:00", 1, 10, 10)})}}));
    // A copy of the whole file, so the later comparison also catches an added or reordered entry,
    // not just a changed text.
    const Json before = storeFile();
    open(2);
    toggleNotes();
    // Set before the note is made, because the request leaves once Save is pressed.
    server->addRouteKnob({.method = "POST", .path = "/6.0/reviews/*", .status = 500});
    auto pin = noteAt({400, 500}, "Not yet on the server");
    ASSERT_NE(pin, nullptr);
    ASSERT_TRUE(waitFor(errorShown));
    // After a refused save the note stays usable: no id, its text still in the record and its pin
    // still on the page, while the file is as before.
    EXPECT_FALSE(isSaved(*pin));
    EXPECT_EQ(pin->anotationInfo["description"], "Not yet on the server");
    EXPECT_NE(pin->superview(), nullptr);
    EXPECT_EQ(storeFile(), before);
    // The error alert is closed first, so that the alert looked up next comes from the tap on the
    // pin.
    for (const auto& alert : platform::AlertView::visibleAlerts()) alert->pressButtonAtIndex(0);

    // The pin opens "NEW NOTE" again with its text; Cancel removes it here, with no request.
    const size_t sent = reviewRequests().size();
    ASSERT_TRUE(pin->simulateTap());
    auto alert = alertWithTag(ZLNotesView::kNewNoteAlertTag);
    ASSERT_NE(alert, nullptr);
    // An unsaved pin opens the alert for new notes, with a text field, where a saved one opens the
    // alert with Delete and OK.
    EXPECT_EQ(alert->textFieldTextAtIndex(0), "Not yet on the server");
    alert->pressButtonAtIndex(0);
    settle();
    EXPECT_EQ(pin->superview(), nullptr);
    EXPECT_EQ(reviewRequests().size(), sent);
}

TEST_F(NotesTest, DeletingASavedNoteRemovesItsPinOnlyWhenTheServerTookIt) {
    // The item has no notes here, so turning notes on opens the first note by itself and no tap is
    // needed.
    open(1);
    toggleNotes();
    auto first = alertWithTag(ZLNotesView::kNewNoteAlertTag);
    ASSERT_NE(first, nullptr);
    auto pin = std::static_pointer_cast<ZLAlertView>(first)->anotation;
    first->setTextFieldTextAtIndex(0, "To be deleted");
    first->pressButtonWithTitle("Save");
    ASSERT_TRUE(waitFor([&] { return isSaved(*pin); }));
    // The file with the saved note in it; the failed delete below must leave exactly this behind.
    const Json saved = storeFile();
    ASSERT_EQ(saved["5006"].size(), 1u);

    // The connection drops before the server deletes anything.
    server->addRouteKnob({.method = "DELETE", .path = "/6.0/reviews/*", .drop = true});
    ASSERT_TRUE(pin->simulateTap());
    alertWithTag(ZLNotesView::kNoteAlertTag)->pressButtonWithTitle("Delete");
    ASSERT_TRUE(waitFor(errorShown));
    EXPECT_NE(pin->superview(), nullptr);
    EXPECT_EQ(storeFile(), saved);
    for (const auto& alert : platform::AlertView::visibleAlerts()) alert->pressButtonAtIndex(0);

    // With the server answering again, the same pin is deleted a second time, so a failed delete
    // must not leave it stuck in a deleting state.
    server->clearRouteKnobs();
    ASSERT_TRUE(pin->simulateTap());
    alertWithTag(ZLNotesView::kNoteAlertTag)->pressButtonWithTitle("Delete");
    // The wait ends when the pin leaves the page and the file is read at once, so the store has to
    // be written no later than the pin is removed.
    ASSERT_TRUE(waitFor([&] { return pin->superview() == nullptr; }));
    EXPECT_TRUE(storeFile()["5006"].empty());
    const auto requests = reviewRequests();
    ASSERT_FALSE(requests.empty());
    // Only the last request is looked at, because the save came before it and the dropped attempt
    // may be listed as well.
    EXPECT_EQ(requests.back().method, "DELETE");
    // The path ends in the note's id, which the pin's record still holds after the delete.
    EXPECT_EQ(requests.back().path, "/6.0/reviews/40374/article/5006/" + platform::textForKey(pin->anotationInfo, "id"));
}

TEST_F(NotesTest, WithoutAnArticleAndCategoryNotesAndCommentsAreOff) {
    for (const char* missing : {"item_id", "category_id"}) {
        SCOPED_TRACE(missing);
        Json info = reportInfo();
        info.erase(missing);
        open(2, 1, info);
        EXPECT_FALSE(viewer->mainToolbar()->noteButton().isEnabled());
        EXPECT_FALSE(viewer->mainToolbar()->commentButton().isEnabled());
        // The buttons are disabled, yet both handlers are called directly: they must refuse by
        // themselves and not count on the button state.
        toggleNotes();
        viewer->tappedInToolbarCommentButton(*viewer->mainToolbar(), viewer->mainToolbar()->commentButton());
        EXPECT_FALSE(viewer->notesViewEnabled());
        EXPECT_TRUE(platform::AlertView::visibleAlerts().empty());
        EXPECT_TRUE(pinsOn(1).empty());
        // The next pass opens a viewer of its own, so this one is popped and released and its
        // queued work run first.
        nav->popViewControllerAnimated(false);
        viewer.reset();
        loop->drain();
    }
}

}  // namespace
