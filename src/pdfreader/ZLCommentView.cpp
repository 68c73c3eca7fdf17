/*
 * Shows a panel over the reader for writing a comment on an article and seeing the older ones. The
 * comments are loaded before the controls are built, because they decide between a list and an
 * empty notice. Typing passes through the text view's delegate calls, which hold the length limit
 * and keep the counter and Save in step. Saving is asynchronous, with saving_ barring a second
 * request: success reloads the list and clears the editor, failure keeps the text. Cancel or a tap
 * outside the panel removes the view.
 */
#include "pdfreader/ZLCommentView.h"

#include "accounts/ZLCommentWSCoordinator.h"
#include "core/ZVLocalizedString.h"
#include "core/ZVUtilities.h"
#include "pdfreader/ZLNotesView.h"
#include "platform/Dates.h"
#include "platform/Log.h"
#include "platform/ui/Image.h"
#include "networking/ZVFailureWords.h"

using platform::Color;
using platform::Json;
using platform::Rect;

namespace {

const platform::Font kRowFont = platform::Font::systemFont(12);
// The width the row heights are measured at.
constexpr double kRowTextWidth = 300;
// Room in a row beyond its text: 4 points above the date, 16 for the date line, 6 spare in the
// text label and 4 below. A text 15 high gives a row of 45, with the text label at y 20 and 21
// high.
constexpr double kRowExtraHeight = 30;
constexpr double kDateLineHeight = 16;

Color placeholderGrey() { return Color::lightGrayColor(); }

std::shared_ptr<platform::Button> barButton(const Rect& frame, const char* titleKey) {
    auto button = std::make_shared<platform::Button>(frame, platform::ButtonType::System);
    button->setTitle(ZVLocalizedString(titleKey));
    button->setTitleColor(Color::whiteColor());
    button->setTitleColor(Color::lightGrayColor(), platform::ControlStateDisabled);
    return button;
}

}  // namespace

ZLCommentView::ZLCommentView(const Rect& frame) : platform::View(frame) {}

// The text view, the table and the recognizer were given plain pointers to this panel and, being
// shared, may outlive it. The table exists only once there was a comment to show.
ZLCommentView::~ZLCommentView() {
    if (textView) textView->setDelegate(nullptr);
    if (commentsTableView) {
        commentsTableView->setDataSource(nullptr);
        commentsTableView->setTableDelegate(nullptr);
    }
    if (tapRecognizer_) tapRecognizer_->setDelegate(nullptr);
}

std::shared_ptr<ZLCommentView> ZLCommentView::initWithFrame(const Rect& frame, const Json& pdfInfo) {
    std::shared_ptr<ZLCommentView> panel(new ZLCommentView(frame));
    panel->setBackgroundColor(Color::clearColor());
    panel->pdfInfoDict = pdfInfo;
    panel->calculateContenViewFrame();

    // A plain pointer, because the panel owns the recognizer and a shared_ptr held in its handler
    // would keep the panel alive for good.
    ZLCommentView* self = panel.get();
    panel->tapRecognizer_ = std::make_shared<platform::TapGestureRecognizer>([self](platform::GestureRecognizer& tap) {
        if (tap.state() != platform::GestureRecognizerState::Ended) return;
        // Checks where the finger lifts; shouldReceiveTouch has checked where it came down. A
        // touch that slides into the panel therefore leaves it open.
        if (!self->innerFrame.contains(tap.locationInView(self))) self->returnFromPDFComment();
    });
    panel->tapRecognizer_->setDelegate(panel.get());
    panel->addGestureRecognizer(panel->tapRecognizer_);

    panel->contentView = std::make_shared<platform::View>(panel->innerFrame);
    panel->contentView->setBackgroundColor(Color::whiteColor());
    panel->contentView->setClipsToBounds(true);
    panel->addSubview(panel->contentView);

    panel->allComments();
    panel->buildComponents();

    panel->contentView->setCornerRadius(8);
    panel->contentView->setBorderColor(Color::lightGrayColor());
    panel->contentView->setBorderWidth(1.5);
    panel->contentView->setShadowColor(Color::blackColor());
    panel->contentView->setShadowOpacity(0.8);
    panel->contentView->setShadowRadius(3);
    panel->contentView->setShadowOffset({2, 2});
    panel->saveButton->setEnabled(false);
    return panel;
}

// Width and height are chosen separately, and the panel sits 10 points from the right edge. A 320
// by 480 view gives 300 by 380 at x 10; a 768 by 1024 view gives 320 by 480 at x 438. Controls are
// placed from innerFrame, so this runs first.
void ZLCommentView::calculateContenViewFrame() {
    const platform::Size view = bounds().size;
    const double width = view.width <= 320 ? 300 : 320;
    const double height = view.height <= 480 ? 380 : 480;
    innerFrame = {view.width - width - 10, 60, width, height};
}

void ZLCommentView::buildComponents() {
    const double w = innerFrame.size.width, h = innerFrame.size.height;

    // The arrow above the panel, pointing up at the comments button.
    arrowView = std::make_shared<platform::ImageView>(platform::Image::named("comment_arrow.png"));
    // Belongs to the outer view, since contentView clips and the arrow lies above it, from y 40
    // down to the panel's top edge at 60. In a view 768 wide it starts at x 578.
    arrowView->setFrame({bounds().width() - w / 2 - 20 - 10, 40, 20, 20});
    addSubview(arrowView);

    navigationBarView = std::make_shared<platform::View>(Rect{0, 0, w, 44});
    navigationBarView->setBackgroundColor(Color::blackColor());
    navigationBarView->setAutoresizingMask(platform::ViewAutoresizingFlexibleWidth);
    contentView->addSubview(navigationBarView);

    cancelButton = barButton({10, 2, 50, 40}, "Cancel");
    cancelButton->addAction([this](platform::Control&) { returnFromPDFComment(); }, platform::ControlEventTouchUpInside);
    navigationBarView->addSubview(cancelButton);

    saveButton = barButton({w - 60, 2, 50, 40}, "Save");
    saveButton->setAutoresizingMask(platform::ViewAutoresizingFlexibleLeftMargin);
    saveButton->addAction([this](platform::Control&) { savePDFComment(); }, platform::ControlEventTouchUpInside);
    navigationBarView->addSubview(saveButton);

    auto title = std::make_shared<platform::Label>(Rect{(w - 100) / 2, 2, 100, 40});
    title->setText(ZVLocalizedString("Comment"));
    title->setTextColor(Color::whiteColor());
    title->setTextAlignment(platform::TextAlignment::Center);
    navigationBarView->addSubview(title);

    textView = std::make_shared<platform::TextView>(Rect{15, 54, w - 30, 100});
    textView->setBackgroundColor(Color::withWhite(0.92));
    textView->setBorderColor(Color::lightGrayColor());
    textView->setBorderWidth(1);
    textView->setAutoresizingMask(platform::ViewAutoresizingFlexibleWidth);
    textView->setEditable(true);
    textView->setDelegate(this);
    contentView->addSubview(textView);

    auto caption = std::make_shared<platform::Label>(Rect{w - 215, 154, 160, 20});
    caption->setText(ZVLocalizedString("Char remaining: "));
    caption->setFont(platform::Font::systemFont(14));
    caption->setTextAlignment(platform::TextAlignment::Right);
    caption->setTextColor(Color::darkGrayColor());
    contentView->addSubview(caption);

    counterLabel = std::make_shared<platform::Label>(Rect{w - 55, 154, 40, 20});
    counterLabel->setTextAlignment(platform::TextAlignment::Center);
    counterLabel->setTextColor(Color::darkGrayColor());
    contentView->addSubview(counterLabel);

    auto heading = std::make_shared<platform::Label>(Rect{0, 174, w, 30});
    heading->setText(ZVLocalizedString("  Older Comments : "));
    heading->setTextColor(Color::whiteColor());
    heading->setBackgroundColor(Color::blackColor());
    contentView->addSubview(heading);

    if (comments.empty()) {
        emptyLabel = std::make_shared<platform::Label>(Rect{15, 214, w - 30, h - 224});
        emptyLabel->setText(ZVLocalizedString("No older comments found. Would you like to write a comment."));
        emptyLabel->setTextColor(Color::lightGrayColor());
        emptyLabel->setNumberOfLines(0);
        emptyLabel->setLineBreakMode(platform::LineBreakMode::WordWrap);
        contentView->addSubview(emptyLabel);
    } else {
        showCommentsList();
    }
    resetEditor();
}

// The first call makes the table and later ones only reload it, so the first comment on an
// article, once saved, brings the table up over the notice.
void ZLCommentView::showCommentsList() {
    if (commentsTableView) {
        commentsTableView->reloadData();
        return;
    }
    const double w = innerFrame.size.width, h = innerFrame.size.height;
    commentsTableView = std::make_shared<platform::TableView>(Rect{15, 214, w - 30, h - 224});
    // Opaque: it covers the "no older comments" label that stays underneath.
    commentsTableView->setBackgroundColor(Color::whiteColor());
    commentsTableView->setDataSource(this);
    commentsTableView->setTableDelegate(this);
    // Added above the "no older comments" label, which stays underneath.
    contentView->addSubview(commentsTableView);
    commentsTableView->reloadData();
}

// ---- the editor --------------------------------------------------------------------------------------

std::string ZLCommentView::editorText() const { return showsPlaceholder() ? std::string() : textView->text(); }

// Compares the colour as well as the text, so the same words typed by a reader, in black, still
// count as a comment.
bool ZLCommentView::showsPlaceholder() const {
    return textView->text() == ZVLocalizedString("Please write your comment here..") &&
           textView->textColor() == placeholderGrey();
}

void ZLCommentView::resetEditor() {
    textView->setText(ZVLocalizedString("Please write your comment here.."));
    textView->setTextColor(placeholderGrey());
    counterLabel->setText(std::to_string(kMaximumCharacters));
    saveButton->setEnabled(false);
}

void ZLCommentView::updateCounterAndSave() {
    const std::string text = editorText();
    const long remaining = static_cast<long>(kMaximumCharacters) - static_cast<long>(platform::characterCount(text));
    counterLabel->setText(std::to_string(remaining));
    saveButton->setEnabled(!text.empty() && !saving_);
}

// Swaps the placeholder for empty black text before the first keystroke; text already typed stays
// when the reader returns to the editor.
bool ZLCommentView::textViewShouldBeginEditing(platform::TextView& view) {
    if (showsPlaceholder()) {
        view.setText("");
        view.setTextColor(Color::blackColor());
    }
    return true;
}

// Holds the limit by counting what the text would be after the edit. True lets the text view make
// the change; false means it was refused, or already made here in cut form. Deletions pass even at
// the limit.
bool ZLCommentView::textViewShouldChangeTextInRange(platform::TextView& view, size_t location, size_t length,
                                                     const std::string& replacement) {
    const std::string& text = view.text();
    // Characters that stay once the replaced range is gone. Selecting 5 characters in a full
    // editor leaves room for 5 new ones.
    const size_t kept = platform::characterCount(text) - platform::characterCount(text.substr(location, length));
    if (replacement.empty()) return true;
    if (kept >= kMaximumCharacters) return false;
    if (kept + platform::characterCount(replacement) <= kMaximumCharacters) return true;
    // A paste that would run past the limit is cut to what still fits.
    std::string cut = text;
    // With room for 3 characters, a paste of 10 puts in its first 3.
    cut.replace(location, length, platform::prefixOfCharacters(replacement, kMaximumCharacters - kept));
    view.setText(std::move(cut));
    textViewDidChange(view);
    return false;
}

void ZLCommentView::textViewDidChange(platform::TextView&) { updateCounterAndSave(); }

void ZLCommentView::textViewDidEndEditing(platform::TextView&) { updateCounterAndSave(); }

// ---- saving and closing ---------------------------------------------------------------------------------

Json ZLCommentView::commentInfo() const {
    if (pdfInfoDict.is_null()) return Json();
    const std::string itemId = platform::stringForKey(pdfInfoDict, "item_id").value_or("");
    const std::string categoryId = platform::stringForKey(pdfInfoDict, "category_id").value_or("");
    // The article id goes in as both itemId and articleId, the category id as both categoryId and
    // parent_id. A missing key becomes an empty string. The type "comments" is the one allComments
    // asks for.
    return Json{{"action", "POST"},
                {"itemId", itemId},
                {"itemType", "article"},
                {"title", platform::stringForKey(pdfInfoDict, "item_title").value_or("")},
                {"description", editorText()},
                {"extended_attributes", {{"data", ""}, {"categoryId", categoryId}, {"articleId", itemId}, {"type", "comments"}}},
                {"private", 1},
                {"shared_with", ""},
                {"shared_with_type", ""},
                {"shared_with_provider", ""},
                {"parent_id", categoryId}};
}

// Returns quietly when there is no article information, no text or a save already running.
// shared_from_this needs the panel to be owned by a shared_ptr, as initWithFrame makes it.
void ZLCommentView::savePDFComment() {
    textView->endEditing();
    const Json info = commentInfo();
    if (info.is_null() || editorText().empty() || saving_) return;
    saving_ = true;
    saveButton->setEnabled(false);
    // The panel can be closed before the answer comes. The weak pointer lets it go, and a late
    // answer is then dropped without touching it.
    std::weak_ptr<ZLCommentView> weakSelf = std::static_pointer_cast<ZLCommentView>(shared_from_this());
    ZLCommentWSCoordinator::addComment(info, [weakSelf](const Json& answer, bool success, const std::optional<ZVFailure>& failure) {
        auto self = weakSelf.lock();
        if (!self) return;
        // Cleared first, because updateCounterAndSave leaves Save off while it is set.
        self->saving_ = false;
        if (!success) {
            // The text stays in the editor for another try.
            ZVLog("[COMMENTS] the comment was not saved: %s", platform::textForKey(answer, "reason").c_str());
            self->updateCounterAndSave();
            ZVFailureWords::showAlert(ZVFailureWords::wordsForUnsavedWrite(ZVUnsavedWrite::Comment, failure), nullptr, 0,
                                      std::string("OK"));
            return;
        }
        // The list is read again rather than patched, and must be fresh before the table reloads,
        // since the table counts and draws its rows from comments.
        self->allComments();
        self->showCommentsList();
        self->resetEditor();
    });
}

// Unsent text is dropped, but a request already sent is not cancelled. Removal may release the
// last hold on the panel, so nothing that uses it should follow.
void ZLCommentView::returnFromPDFComment() {
    if (textView) textView->endEditing();
    removeFromSuperview();
}

void ZLCommentView::allComments() {
    comments = ZLNotesView::commentsOfType(platform::stringForKey(pdfInfoDict, "item_id").value_or(""), "comments");
}

// ---- the list ----------------------------------------------------------------------------------------------

long ZLCommentView::tableViewNumberOfRowsInSection(platform::TableView&, long) { return static_cast<long>(comments.size()); }

// tableViewCellForRowAtIndexPath calls this too, so the labels are laid out in the same height the
// table is given for the row. A row outside the list gets 0.
double ZLCommentView::tableViewHeightForRowAtIndexPath(platform::TableView&, platform::IndexPath path) {
    if (path.row < 0 || static_cast<size_t>(path.row) >= comments.size()) return 0;
    const std::string description = platform::textForKey(comments[static_cast<size_t>(path.row)], "description");
    return platform::Label::heightForText(description, kRowFont, kRowTextWidth) + kRowExtraHeight;
}

std::shared_ptr<platform::TableViewCell> ZLCommentView::tableViewCellForRowAtIndexPath(platform::TableView& tableView,
                                                                                      platform::IndexPath path) {
    auto cell = tableView.dequeueReusableCellWithIdentifier(kCellIdentifier);
    if (!cell) {
        cell = std::make_shared<platform::TableViewCell>(kCellIdentifier);
        // The labels are found again by position: the first made is the date, the second the text.
        // A subview put before them would break the casts below.
        for (int i = 0; i < 2; ++i) {
            auto label = std::make_shared<platform::Label>();
            label->setFont(kRowFont);
            label->setNumberOfLines(0);
            label->setLineBreakMode(platform::LineBreakMode::WordWrap);
            cell->contentView().addSubview(label);
        }
    }
    const Json comment = path.row >= 0 && static_cast<size_t>(path.row) < comments.size()
                             ? comments[static_cast<size_t>(path.row)]
                             : Json::object();
    const double width = tableView.bounds().width();
    const double height = tableViewHeightForRowAtIndexPath(tableView, path);
    auto& labels = cell->contentView().subviews();
    auto date = std::static_pointer_cast<platform::Label>(labels[0]);
    auto text = std::static_pointer_cast<platform::Label>(labels[1]);
    const auto added = ZLNotesView::dateWithString(platform::textForKey(comment, "added_datetime"));
    // A reused cell keeps its former texts, so a date that cannot be read is blanked rather than
    // left over.
    date->setText(added ? platform::formatDate(*added, "dd-MMM-yyyy") : std::string());
    date->setTextColor(Color::grayColor());
    date->setFrame({0, 4, width, kDateLineHeight});
    text->setText(platform::textForKey(comment, "description"));
    text->setTextColor(Color::blackColor());
    // A row of height 0 would give 0 - 8 - 16 = -24 here; the floor keeps the label's height at 0.
    text->setFrame({0, 4 + kDateLineHeight, width, std::max(0.0, height - 8 - kDateLineHeight)});
    return cell;
}

// Leaves touches inside the panel to its own controls. The touch arrives in window coordinates,
// which the null view stands for, and is converted to this view's, the space innerFrame is in.
bool ZLCommentView::shouldReceiveTouch(platform::GestureRecognizer&, const platform::Touch& touch) {
    return !innerFrame.contains(convertPointFromView(touch.locationInWindow, nullptr));
}
