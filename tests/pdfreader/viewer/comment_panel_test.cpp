// The comment panel: its layout by the size of the view it covers, the editor's placeholder,
// counter and 500-character rule, Save's state, the older comments (newest first, notes left
// out), saving through the sample server (a failed save keeps the text) and closing on taps
// outside the panel only.

#include "notes_fixture.h"

#include <cmath>
#include <functional>

#include "core/ZVLocalizedString.h"
#include "pdfreader/ZLCommentView.h"

namespace {

using notestest::reportInfo;
using notestest::storedItem;
using platform::Json;
using platform::Rect;

// Hosts the panel in a plain view, so its behaviour can be checked without opening a viewer. Only
// the last test opens one, to check the toolbar button.
class CommentPanelTest : public notestest::NotesFixture {
protected:
    // Each call replaces both the panel and its host, so a loop gets a fresh panel every time.
    // Tests that need older comments fill the review store before calling this.
    std::shared_ptr<ZLCommentView> panel(Rect frame = {0, 0, 768, 1024}) {
        made = ZLCommentView::initWithFrame(frame, reportInfo());
        host = std::make_shared<platform::View>(frame);
        host->addSubview(made);
        return made;
    }
    // Editing has to begin first, because that is what clears the placeholder out of the text
    // view.
    void type(const std::string& text) {
        made->textView->beginEditing();
        made->textView->insertText(text);
    }
    // Reads the panel's own comment list in order, not the table's rows, so tests check the row
    // count separately.
    std::vector<std::string> listed() const {
        std::vector<std::string> texts;
        for (const Json& comment : made->comments) texts.push_back(comment["description"]);
        return texts;
    }

    // The host is the panel's superview while the panel is open. Holding the panel here as well
    // keeps it alive after it closes, so a test can still ask for its superview and get null.
    std::shared_ptr<platform::View> host;
    std::shared_ptr<ZLCommentView> made;
};

TEST_F(CommentPanelTest, ThePanelIsLaidOutByTheSizeOfTheViewItCovers) {
    // Width and height are decided separately. The inner width is 300 in a view 320 wide and 320
    // in the wider ones; the inner height is 380 in a view 480 high and 480 in the taller ones.
    // The panel keeps 10 points from the right edge: 768 - 320 - 10 = 438.
    const struct {
        Rect view;
        Rect inner;
    } cases[] = {
        {{0, 0, 320, 480}, {10, 60, 300, 380}},
        {{0, 0, 320, 568}, {10, 60, 300, 480}},
        {{0, 0, 768, 1024}, {438, 60, 320, 480}},
        {{0, 0, 1024, 480}, {694, 60, 320, 380}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(platform::toString(c.view.size));
        panel(c.view);
        // The parts inside the panel are placed from its inner size, so one set of formulas serves
        // all the cases.
        const double w = c.inner.size.width, h = c.inner.size.height;
        EXPECT_EQ(made->innerFrame, c.inner);
        EXPECT_EQ(made->contentView->frame(), c.inner);
        EXPECT_EQ(made->navigationBarView->frame(), (Rect{0, 0, w, 44}));
        EXPECT_EQ(made->cancelButton->frame(), (Rect{10, 2, 50, 40}));
        EXPECT_EQ(made->saveButton->frame(), (Rect{w - 60, 2, 50, 40}));
        EXPECT_EQ(made->textView->frame(), (Rect{15, 54, w - 30, 100}));
        // The counter sits right under the editor (54 + 100 = 154) and shares its right edge: w -
        // 55 + 40 = w - 15.
        EXPECT_EQ(made->counterLabel->frame(), (Rect{w - 55, 154, 40, 20}));
        // Stops here on null, since the next line dereferences the label.
        ASSERT_NE(made->emptyLabel, nullptr);
        EXPECT_EQ(made->emptyLabel->frame(), (Rect{15, 214, w - 30, h - 224}));
        // The arrow is placed in the covering view, not in the panel. In the 768 wide view it
        // starts at 768 - 160 - 30 = 578 and ends at 598, the panel's middle, with its bottom at
        // 60, where the panel begins.
        EXPECT_EQ(made->arrowView->frame(), (Rect{c.view.size.width - w / 2 - 30, 40, 20, 20}));
    }
    // Checks the panel from the last case. With no older comments the label is made and the table
    // is not.
    EXPECT_EQ(made->emptyLabel->text(), "No older comments yet. Would you like to write one?");
    EXPECT_EQ(made->commentsTableView, nullptr);
}

TEST_F(CommentPanelTest, TheEditorCountsDownFrom500AndSaveFollowsTheText) {
    panel();
    // The placeholder is real text in the editor, yet it does not count: the counter still shows
    // 500 and Save stays off.
    EXPECT_EQ(made->textView->text(), "Please write your comment here..");
    EXPECT_FALSE(made->saveButton->isEnabled());
    EXPECT_EQ(made->counterLabel->text(), "500");

    made->textView->beginEditing();
    EXPECT_EQ(made->textView->text(), "") << "the placeholder goes when editing begins";
    EXPECT_EQ(made->textView->textColor(), platform::Color::blackColor());

    // The steps build on one another, each editing what the step before left, so their order
    // matters. The length is in characters, and the counter is 500 minus it.
    const struct {
        const char* what;
        std::function<void()> edit;
        size_t length;
        const char* counter;
        bool save;
    } steps[] = {
        {"a word", [&] { made->textView->insertText("Fine"); }, 4, "496", true},
        {"deleted again", [&] { for (int i = 0; i < 4; ++i) made->textView->deleteBackward(); }, 0, "500", false},
        {"a paste past the limit is cut", [&] { made->textView->insertText(std::string(520, 'x')); }, 500, "0", true},
        {"typing at the limit is refused", [&] { made->textView->insertText("y"); }, 500, "0", true},
        {"deleting at the limit works", [&] { made->textView->deleteBackward(); }, 499, "1", true},
        {"letters of several bytes count once", [&] { made->textView->insertText("éé"); }, 500, "0", true},
    };
    // From the paste on: 520 letters are cut to 500, one more is refused, a deletion leaves 499,
    // and of the two accented letters only the first still fits, giving 500 again.
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        s.edit();
        EXPECT_EQ(platform::characterCount(made->textView->text()), s.length);
        EXPECT_EQ(made->counterLabel->text(), s.counter);
        EXPECT_EQ(made->saveButton->isEnabled(), s.save);
    }
    // substr counts bytes, but the 499 letters before this point take one byte each, so the offset
    // is right. The match shows that the two-byte letter was kept whole.
    EXPECT_EQ(made->textView->text().substr(499), "é");
}

TEST_F(CommentPanelTest, OlderCommentsAreNewestFirstWithoutNotesInRowsAsTallAsTheirText) {
    // The note and the other article's comment are dated later than both expected comments, so
    // either would head the list if it were let through.
    ASSERT_TRUE(ZLReviewStore::sharedStore().replace(Json{
        {"5006", Json::array({storedItem(1, "comments", "Short", "2026-03-01 08:00:00"),
                              storedItem(2, "notes", "A note", "2026-03-09 08:00:00", 1),
                              storedItem(3, "comments", std::string(300, 'w') + " long comment", "2026-03-04 08:00:00")})},
        {"5005", Json::array({storedItem(4, "comments", "Another item", "2026-03-08 08:00:00", 1, 0, 0, "5005")})}}));
    panel();
    // Stored oldest first, listed newest first: 4 March comes before 1 March.
    EXPECT_EQ(listed(), (std::vector<std::string>{std::string(300, 'w') + " long comment", "Short"}));
    ASSERT_NE(made->commentsTableView, nullptr);
    EXPECT_EQ(made->emptyLabel, nullptr);
    auto& table = *made->commentsTableView;
    EXPECT_EQ(table.numberOfRows(), 2);
    // Index paths are section, then row: row 0 is the long comment, row 1 the short one.
    const double tall = made->tableViewHeightForRowAtIndexPath(table, {0, 0});
    const double short_ = made->tableViewHeightForRowAtIndexPath(table, {0, 1});
    // One line of text: 12 * 1.2 = 14.4, rounded up to 15, plus 30 makes 45.
    EXPECT_EQ(short_, std::ceil(12 * 1.2) + 30);
    EXPECT_GT(tall, short_ * 2);
    auto cell = table.cellForRowAtIndexPath({0, 1});
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->reuseIdentifier(), "PdfCommentTableCell");
    EXPECT_EQ(cell->frame().size.height, short_);
    // The cell's subviews are found by position, so the date label has to be added before the text
    // label.
    auto date = std::dynamic_pointer_cast<platform::Label>(cell->contentView().subviews().at(0));
    auto text = std::dynamic_pointer_cast<platform::Label>(cell->contentView().subviews().at(1));
    EXPECT_EQ(date->text(), "01-Mar-2026");
    EXPECT_EQ(text->text(), "Short");
}

TEST_F(CommentPanelTest, ASavedCommentHeadsTheListAndAFailedSaveKeepsTheText) {
    ASSERT_TRUE(ZLReviewStore::sharedStore().replace(
        Json{{"5006", Json::array({storedItem(1, "comments", "Older", "2026-03-01 08:00:00")})}}));
    panel();
    // Set for one request, so the first save fails and the second gets the server's usual answer.
    server->addRouteKnob({.method = "POST", .path = "/6.0/reviews/*", .body = R"({"success":0})", .times = 1});
    type("Worth reading");
    made->saveButton->simulateTap();
    // The answer is handled when waitFor runs the main loop, so the saving state can be seen right
    // after the tap.
    EXPECT_TRUE(made->isSaving());
    EXPECT_FALSE(made->saveButton->isEnabled()) << "one save at a time";
    ASSERT_TRUE(waitFor([&] { return !made->isSaving(); }));
    EXPECT_EQ(made->textView->text(), "Worth reading");
    EXPECT_TRUE(made->saveButton->isEnabled());
    ASSERT_EQ(platform::AlertView::visibleAlerts().size(), 1u);
    // rfind from position 0 tests that the message starts with this text; the cause follows after
    // the line break.
    EXPECT_EQ(platform::AlertView::topAlert()->message().rfind(
                  "The comment could not be saved. Its text is kept: tap Save to try again.\n", 0),
              0u)
        << platform::AlertView::topAlert()->message();
    platform::AlertView::topAlert()->pressButtonAtIndex(0);
    EXPECT_EQ(listed(), std::vector<std::string>{"Older"});

    // Nothing is typed again: this tap sends the text that the failed save kept.
    made->saveButton->simulateTap();
    ASSERT_TRUE(waitFor([&] { return !made->isSaving(); }));
    EXPECT_EQ(listed(), (std::vector<std::string>{"Worth reading", "Older"}));
    EXPECT_EQ(made->commentsTableView->numberOfRows(), 2);
    // A successful save puts the editor back to its first state, placeholder included.
    EXPECT_EQ(made->textView->text(), "Please write your comment here..");
    EXPECT_EQ(made->counterLabel->text(), "500");
    EXPECT_FALSE(made->saveButton->isEnabled());

    const auto requests = reviewRequests();
    // Both attempts reached the server; the body checked below is that of the second.
    ASSERT_EQ(requests.size(), 2u);
    const Json body = requests.back().requestContext.value_or(Json());
    // The path ends in the item_id from reportInfo, while its category_id goes out as parent_id
    // and its item_title as title.
    EXPECT_EQ(requests.back().path, "/6.0/reviews/40374/article/5006");
    EXPECT_EQ(body["description"], "Worth reading");
    EXPECT_EQ(body["extended_attributes"],
              (Json{{"data", ""}, {"categoryId", "201"}, {"articleId", "5006"}, {"type", "comments"}}));
    EXPECT_EQ(body["parent_id"], "201");
    EXPECT_EQ(body["title"], "Fishing quotas");
}

// A comment not saved is told with its cause: the server's failure, its report, or an answer cut
// short, each in its own words; the text stays for another try.
TEST_F(CommentPanelTest, ACommentNotSavedIsToldWithItsCause) {
    panel();
    // The title is given as a localization key and the detail as a fragment of the message, so
    // wording around it may vary.
    const struct {
        const char* what;
        sampleserver::RouteKnob knob;
        const char* titleKey;
        const char* detail;
    } cases[] = {
        {"a server failing", {.method = "POST", .path = "/6.0/reviews/*", .status = 500, .times = 1}, "ServerFailedTitle",
         "The comment: HTTP status 500."},
        {"a report of failure", {.method = "POST", .path = "/6.0/reviews/*", .body = R"({"success":0})", .times = 1},
         "PARSE_ERROR", "The comment: the server answered with"},
        {"not found", {.method = "POST", .path = "/6.0/reviews/*", .status = 404, .times = 1}, "ServerMissingTitle",
         "The comment: HTTP status 404."},
    };
    // Typed once for all the cases. Each later save works because the failure before it left the
    // text in the editor.
    type("Worth reading");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        server->addRouteKnob(c.knob);
        made->saveButton->simulateTap();
        ASSERT_TRUE(waitFor([&] { return !made->isSaving(); }));
        // Exactly one alert, which holds because each pass dismisses its own before the next
        // begins.
        ASSERT_EQ(platform::AlertView::visibleAlerts().size(), 1u);
        const auto alert = platform::AlertView::topAlert();
        EXPECT_EQ(alert->title(), ZVLocalizedString(c.titleKey));
        EXPECT_NE(alert->message().find(ZVLocalizedString("CommentNotSavedMsg")), std::string::npos) << alert->message();
        EXPECT_NE(alert->message().find(c.detail), std::string::npos) << alert->message();
        EXPECT_EQ(made->textView->text(), "Worth reading");
        alert->pressButtonAtIndex(0);
        // Keeps one case's answer from reaching the next.
        server->clearRouteKnobs();
    }
}

TEST_F(CommentPanelTest, TheFirstCommentBringsTheListAndTapsOutsideThePanelCloseIt) {
    panel();
    type("First!");
    made->saveButton->simulateTap();
    ASSERT_TRUE(waitFor([&] { return !made->isSaving(); }));
    ASSERT_NE(made->commentsTableView, nullptr);
    EXPECT_EQ(made->commentsTableView->numberOfRows(), 1);
    // A panel opened with older comments has no such label. Here it was made first, and the table
    // was added when the save succeeded.
    EXPECT_NE(made->emptyLabel->superview(), nullptr) << "the label stays underneath";

    auto* tap = made->outsideTapRecognizer();
    // Tap points are in the covering view. The panel spans 438 to 758 across and 60 to 540 down,
    // so both of these fall inside it, and the point at 100, 700 further down falls outside.
    for (platform::Point inside : {platform::Point{500, 80}, platform::Point{600, 500}}) {
        tap->fireTap(inside);
        EXPECT_EQ(made->superview(), host.get());
    }
    tap->fireTap({100, 700});
    EXPECT_EQ(made->superview(), nullptr);
}

TEST_F(CommentPanelTest, TheCommentsButtonAddsAPanelOverTheViewer) {
    open(2);
    auto& bar = *viewer->mainToolbar();
    // The handler is called directly, twice, to show that a second press adds another panel and
    // does not close the first.
    viewer->tappedInToolbarCommentButton(bar, bar.commentButton());
    viewer->tappedInToolbarCommentButton(bar, bar.commentButton());
    std::vector<std::shared_ptr<ZLCommentView>> panels;
    // Subviews run from back to front, so the panel opened first is found first.
    for (const auto& subview : viewer->view().subviews())
        if (auto found = std::dynamic_pointer_cast<ZLCommentView>(subview)) {
            panels.push_back(found);
            EXPECT_EQ(found->frame(), viewer->view().frame());
            EXPECT_EQ(found->pdfInfoDict, reportInfo());
        }
    ASSERT_EQ(panels.size(), 2u);
    // The panel opened last takes the typing.
    EXPECT_FALSE(panels[0]->textView->isEditing());
    EXPECT_TRUE(panels[1]->textView->isEditing());
}

}  // namespace
