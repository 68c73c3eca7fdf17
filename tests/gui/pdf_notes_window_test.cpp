// Notes and comments in the PDF reader, in a real window against the local sample server: the
// article's report opens in the reader, notes mode starts a first note, a click on the page pins
// another, both are saved and drawn; the comment panel saves a comment that then heads its list;
// with the server stopped a new viewer of the report shows the pins on the same spots from the
// kept store. Pictures are kept in the build folder. Needs Xvfb (run under xvfb-run).

#include <gtest/gtest.h>

#include <memory>

#include "accounts/ZLReviewStore.h"
#include "pdfreader/ReaderDocument.h"
#include "pdfreader/ReaderViewController.h"
#include "pdfreader/ZLCommentView.h"
#include "pdfreader/ZLNotesView.h"
#include "platform/ui/AlertView.h"
#include "reader_window_support.h"

// Last: Xlib defines names (None, Bool, …) that the headers above use.
#include "fake_pointer.h"

namespace {

using webtest::spinUntil;

// The pin's pink.
bool isPink(unsigned c) {
    const int r = (c >> 16) & 0xff, g = (c >> 8) & 0xff, b = c & 0xff;
    return r > 200 && g < 120 && b > 110 && b < 190;
}

class PdfNotesWindowTest : public readertest::ReaderWindowTest {
protected:
    ReaderViewController* reader() { return readerOnTop(); }
    bool drawn(int page) { return readerPageDrawn(page); }
    // A click of the window's own pointer at `point` of the viewer's view.
    void click(platform::Point point) {
        const platform::Point inWindow = reader()->view().convertPointToView(point, nullptr);
        EXPECT_TRUE(viewtest::untilShown(*host_));
        host_->input().pointerDown(inWindow, clock_);
        host_->input().pointerUp(inWindow, clock_ + 0.05);
        clock_ += 1;
    }
    void clickButton(platform::Button& button) { click(button.convertPointToView(button.bounds().center(), &reader()->view())); }
    std::vector<std::shared_ptr<ZLAnotation>> pins() {
        std::vector<std::shared_ptr<ZLAnotation>> found;
        auto it = reader()->contentViews().find(reader()->currentPage());
        if (it == reader()->contentViews().end()) return found;
        for (const auto& subview : it->second->subviews())
            if (auto pin = std::dynamic_pointer_cast<ZLAnotation>(subview)) found.push_back(pin);
        return found;
    }
    platform::Point pinCentre(const ZLAnotation& pin) { return pin.convertPointToView(pin.bounds().center(), &reader()->view()); }
    // Types the new note's text into its alert and saves it; waits until the server has it.
    bool saveNewNote(const std::string& text) {
        if (!spinUntil([] { auto a = platform::AlertView::topAlert(); return a && a->tag() == ZLNotesView::kNewNoteAlertTag; }, 10))
            return false;
        auto alert = std::static_pointer_cast<ZLAlertView>(platform::AlertView::topAlert());
        auto pin = alert->anotation;
        alert->setTextFieldTextAtIndex(0, text);
        alert->pressButtonWithTitle("Save");
        return spinUntil([&] { return pin->anotationInfo.contains("id"); }, 15);
    }
    int pinkAround(const viewtest::Picture& picture, platform::Point point) {
        int n = 0;
        for (int y = int(point.y) - 15; y <= int(point.y) + 15; ++y)
            for (int x = int(point.x) - 10; x <= int(point.x) + 10; ++x)
                if (x >= 0 && y >= 0 && x < picture.width && y < picture.height && isPink(picture.at(x, y))) ++n;
        return n;
    }
    platform::Point inWindow(platform::Point p) { return reader()->view().convertPointToView(p, nullptr); }

    double clock_ = 1;
};

TEST_F(PdfNotesWindowTest, NotesArePinnedSavedAndShownAgainOfflineAndACommentHeadsTheList) {
    viewtest::FakePointer pointer;
    if (!pointer.usable()) GTEST_SKIP() << "no X server with the XTEST extension";
    ASSERT_NE(openFirstArticle(pointer), nullptr);
    ASSERT_TRUE(clickInArticleWhenSettled(pointer, "#report-link"));
    ASSERT_TRUE(spinUntil([&] { return drawn(1); }, 30)) << "the report did not open in the reader";
    const platform::Json info = reader()->pdfInfoDict();
    ASSERT_FALSE(platform::textForKey(info, "item_id").empty()) << "the report names its article";
    ASSERT_FALSE(platform::textForKey(info, "category_id").empty());

    // Notes mode: the article has no notes yet, so a first one starts in the middle of the page.
    clickButton(reader()->mainToolbar()->noteButton());
    ASSERT_TRUE(saveNewNote("Middle of the page"));
    // A click on the page pins the second where it was made.
    const platform::Size size = reader()->view().bounds().size;
    const platform::Point spot{size.width * 0.3, size.height * 0.35};
    ASSERT_TRUE(spinUntil([] { return platform::AlertView::visibleAlerts().empty(); }, 5));
    click(spot);
    ASSERT_TRUE(saveNewNote("Look at the quota table"));
    ASSERT_EQ(pins().size(), 2u);
    std::shared_ptr<ZLAnotation> second;
    for (const auto& pin : pins())
        if (pin->anotationInfo["description"] == "Look at the quota table") second = pin;
    ASSERT_NE(second, nullptr);
    EXPECT_NEAR(pinCentre(*second).x, spot.x, 1);
    EXPECT_NEAR(pinCentre(*second).y, spot.y, 1);
    auto picture = pictureOfWindow("pdf-notes-pinned.png", [&](const viewtest::Picture& p) { return pinkAround(p, inWindow(spot)) > 40; });
    ASSERT_TRUE(picture);
    EXPECT_GT(pinkAround(*picture, inWindow(spot)), 40) << "the pin is not drawn where it was put";

    // The comment panel: a comment saved heads the list.
    clickButton(reader()->mainToolbar()->commentButton());
    ZLCommentView* panel = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        for (const auto& subview : reader()->view().subviews())
            if (auto* found = dynamic_cast<ZLCommentView*>(subview.get())) panel = found;
        return panel != nullptr;
    }, 5));
    click(panel->textView->convertPointToView(panel->textView->bounds().center(), &reader()->view()));
    ASSERT_TRUE(panel->textView->isEditing());
    panel->textView->insertText("A clear report.");
    clickButton(*panel->saveButton);
    ASSERT_TRUE(spinUntil([&] { return !panel->comments.empty() && !panel->isSaving(); }, 15));
    EXPECT_EQ(panel->comments[0]["description"], "A clear report.");
    ASSERT_NE(panel->commentsTableView, nullptr);
    EXPECT_EQ(panel->commentsTableView->numberOfRows(), 1);
    pictureOfWindow("pdf-comment-panel.png");
    // A click outside the panel closes it.
    click({20, size.height - 80});
    ASSERT_TRUE(spinUntil([&] { return panel->superview() == nullptr; }, 5));

    // A new viewer with the server stopped: the pins come from the kept store, on the same spots.
    auto document = reader()->document();
    delegate().navController()->popViewControllerAnimated(false);
    server.reset();
    ZLReviewStore::resetSharedStoreForTesting();
    auto again = ReaderViewController::initWithReaderDocument(ReaderDocument::withDocumentFilePath(document->filePath(), std::nullopt));
    ASSERT_NE(again, nullptr);
    again->setPdfInfoDict(info);
    delegate().navController()->pushViewController(again, false);
    ASSERT_TRUE(spinUntil([&] { return drawn(1); }, 30));
    clickButton(reader()->mainToolbar()->noteButton());
    ASSERT_EQ(pins().size(), 2u);
    EXPECT_TRUE(platform::AlertView::visibleAlerts().empty());
    for (const auto& pin : pins())
        if (pin->anotationInfo["description"] == "Look at the quota table") second = pin;
    EXPECT_NEAR(pinCentre(*second).x, spot.x, 1);
    EXPECT_NEAR(pinCentre(*second).y, spot.y, 1);
    picture = pictureOfWindow("pdf-notes-offline.png", [&](const viewtest::Picture& p) { return pinkAround(p, inWindow(spot)) > 40; });
    ASSERT_TRUE(picture);
    EXPECT_GT(pinkAround(*picture, inWindow(spot)), 40);
}

}  // namespace
