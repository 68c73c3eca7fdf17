#pragma once
// The comment panel that the PDF viewer's comments button opens over the document: an editor
// for a comment of at most 500 characters on the PDF's item, saved through the comments
// service, above the item's older comments that the device keeps, newest first (notes are not
// listed). A tap outside the panel closes it; a save that fails keeps the text and says so.
//
// Main thread only.

#include <memory>
#include <string>

#include "platform/Values.h"
#include "platform/ui/Button.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextView.h"

class ZLCommentView : public platform::View,
                      public platform::TableViewDataSource,
                      public platform::TableViewDelegate,
                      public platform::TextViewDelegate,
                      public platform::GestureRecognizerDelegate {
public:
    static constexpr size_t kMaximumCharacters = 500;
    static constexpr const char* kCellIdentifier = "PdfCommentTableCell";

    // The panel over a view of `frame` (the viewer's), for the item of `pdfInfo`.
    static std::shared_ptr<ZLCommentView> initWithFrame(const platform::Rect& frame, const platform::Json& pdfInfo);
    ~ZLCommentView() override;
    std::string className() const override { return "ZLCommentView"; }

    platform::Json pdfInfoDict;
    // The visible panel inside the full-screen view.
    platform::Rect innerFrame;
    std::shared_ptr<platform::View> contentView;
    std::shared_ptr<platform::View> navigationBarView;
    std::shared_ptr<platform::TextView> textView;
    std::shared_ptr<platform::Label> counterLabel;
    // The list of older comments, once there is one.
    std::shared_ptr<platform::TableView> commentsTableView;
    // "No older comments found…", while there was none when the panel opened.
    std::shared_ptr<platform::Label> emptyLabel;
    std::shared_ptr<platform::Button> saveButton;
    std::shared_ptr<platform::Button> cancelButton;
    std::shared_ptr<platform::ImageView> arrowView;
    // The older comments shown.
    platform::Json comments = platform::Json::array();

    // Save: sends the comment; the list shows it once the server has it.
    void savePDFComment();
    // Cancel, and taps outside the panel: the panel goes.
    void returnFromPDFComment();
    // Reloads `comments` from the service's store.
    void allComments();
    // The record sent to the service; null without a `pdfInfoDict`.
    platform::Json commentInfo() const;
    // Whether a save is waiting for the server.
    bool isSaving() const { return saving_; }

    // ---- table ----
    long tableViewNumberOfRowsInSection(platform::TableView& tableView, long section) override;
    std::shared_ptr<platform::TableViewCell> tableViewCellForRowAtIndexPath(platform::TableView& tableView,
                                                                            platform::IndexPath path) override;
    double tableViewHeightForRowAtIndexPath(platform::TableView& tableView, platform::IndexPath path) override;

    // ---- editor ----
    bool textViewShouldBeginEditing(platform::TextView& textView) override;
    bool textViewShouldChangeTextInRange(platform::TextView& textView, size_t location, size_t length,
                                         const std::string& replacement) override;
    void textViewDidChange(platform::TextView& textView) override;
    void textViewDidEndEditing(platform::TextView& textView) override;

    // ---- taps: only those outside the panel close it ----
    bool shouldReceiveTouch(platform::GestureRecognizer& recognizer, const platform::Touch& touch) override;
    platform::TapGestureRecognizer* outsideTapRecognizer() const { return tapRecognizer_.get(); }

private:
    explicit ZLCommentView(const platform::Rect& frame);
    void calculateContenViewFrame();
    void buildComponents();
    void showCommentsList();
    void resetEditor();
    void updateCounterAndSave();
    bool showsPlaceholder() const;
    std::string editorText() const;

    std::shared_ptr<platform::TapGestureRecognizer> tapRecognizer_;
    bool saving_ = false;
};
