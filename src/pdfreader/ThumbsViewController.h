#pragma once
// The thumbnails screen: every page of the open document as a scrolling grid, or only the
// bookmarked pages, or (for a document that has one) the outline as a list indented by level. A tap
// on a thumbnail or an outline entry sends the viewer to the page and closes the screen; an entry
// that leads to a web or mail address opens it outside as a link on a page does; a long press on
// a thumbnail adds or removes the page's bookmark.
//
// Main thread only.

#include <memory>
#include <string>
#include <vector>

#include "pdfreader/ReaderDocument.h"
#include "pdfreader/ReaderDocumentOutline.h"
#include "pdfreader/ReaderThumbView.h"
#include "pdfreader/ReaderThumbsView.h"
#include "pdfreader/ThumbsMainToolbar.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"

class ThumbsViewController;

class ThumbsViewControllerDelegate {
public:
    virtual ~ThumbsViewControllerDelegate() = default;
    virtual void thumbsViewControllerGotoPage(ThumbsViewController& controller, int page) = 0;
    virtual void dismissThumbsViewController(ThumbsViewController& controller) = 0;
};

// A cell of the grid: a white card with the page's picture, its number until the picture comes,
// the bookmark ribbon and a dark tint while touched.
class ThumbsPageThumb : public ReaderThumbView {
public:
    explicit ThumbsPageThumb(const platform::Rect& frame);
    std::string className() const override { return "ThumbsPageThumb"; }

    platform::Size maximumContentSize() const { return maximumSize_; }
    void showImage(const std::optional<platform::Image>& image) override;
    void reuse() override;
    void showBookmark(bool show);
    void showTouched(bool touched) override;
    void showText(const std::string& text);
    platform::Rect markRectInImageView() const;

    platform::Label& textLabel() const { return *textLabel_; }
    platform::ImageView& bookMark() const { return *bookMark_; }
    platform::View& tintView() const { return *tintView_; }
    platform::View& backView() const { return *backView_; }

private:
    void placeAll(const platform::Rect& bounds, platform::Point center);

    std::shared_ptr<platform::ImageView> bookMark_;
    platform::Rect defaultRect_;
    platform::Size maximumSize_;
    std::shared_ptr<platform::Label> textLabel_;
    std::shared_ptr<platform::View> backView_;
    std::shared_ptr<platform::View> tintView_;
};

// A row of the outline list: the entry's title, indented by its level, and its page.
class ThumbsOutlineCell : public platform::TableViewCell {
public:
    static const std::string kIdentifier;
    ThumbsOutlineCell();
    std::string className() const override { return "ThumbsOutlineCell"; }
    void show(const std::string& title, const std::string& page, double indent, double width);
    platform::Label& titleLabel() const { return *titleLabel_; }
    platform::Label& pageLabel() const { return *pageLabel_; }
    platform::Button& button() const { return *button_; }
    // The row the cell shows now.
    long row = -1;

private:
    std::shared_ptr<platform::Label> titleLabel_;
    std::shared_ptr<platform::Label> pageLabel_;
    std::shared_ptr<platform::Button> button_;
};

class ThumbsViewController : public platform::ViewController,
                             public ThumbsMainToolbarDelegate,
                             public ReaderThumbsViewDelegate,
                             public platform::TableViewDataSource,
                             public platform::TableViewDelegate {
public:
    // Nothing without a document.
    static std::shared_ptr<ThumbsViewController> initWithReaderDocument(std::shared_ptr<ReaderDocument> document);
    ~ThumbsViewController() override;
    std::string className() const override { return "ThumbsViewController"; }

    const std::string& displayTitle() const { return displayTitle_; }
    void setDisplayTitle(const std::string& title) { displayTitle_ = title; }
    ThumbsViewControllerDelegate* delegate() const { return delegate_; }
    // Held weakly: the viewer clears it before it goes.
    void setDelegate(ThumbsViewControllerDelegate* delegate) { delegate_ = delegate; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidUnload() override;
    bool prefersStatusBarHidden() const override { return false; }
    platform::StatusBarStyle preferredStatusBarStyle() const override { return platform::StatusBarStyle::LightContent; }
    bool shouldAutorotateToInterfaceOrientation(platform::InterfaceOrientation) const override { return true; }

    // Toolbar.
    void tappedInToolbarDoneButton(ThumbsMainToolbar& toolbar, platform::Button& button) override;
    void tappedInToolbarShowControl(ThumbsMainToolbar& toolbar, platform::SegmentedControl& control) override;

    // Grid.
    size_t numberOfThumbsInThumbsView(ReaderThumbsView& thumbsView) override;
    std::shared_ptr<ReaderThumbView> thumbsViewThumbCellWithFrame(ReaderThumbsView& thumbsView,
                                                                 const platform::Rect& frame) override;
    void thumbsViewUpdateThumbCell(ReaderThumbsView& thumbsView, ReaderThumbView& cell, long index) override;
    bool respondsToRefreshThumbCell() const override { return true; }
    void thumbsViewRefreshThumbCell(ReaderThumbsView& thumbsView, ReaderThumbView& cell, long index) override;
    void thumbsViewDidSelectThumbWithIndex(ReaderThumbsView& thumbsView, long index) override;
    bool respondsToDidPressThumb() const override { return true; }
    void thumbsViewDidPressThumbWithIndex(ReaderThumbsView& thumbsView, long index) override;

    // Outline list.
    static constexpr double kOutlineRowHeight = 44;
    static constexpr double kOutlineIndent = 20;
    long tableViewNumberOfRowsInSection(platform::TableView& tableView, long section) override;
    std::shared_ptr<platform::TableViewCell> tableViewCellForRowAtIndexPath(platform::TableView& tableView,
                                                                          platform::IndexPath path) override;
    double tableViewHeightForRowAtIndexPath(platform::TableView&, platform::IndexPath) override {
        return kOutlineRowHeight;
    }
    // A tap on the entry of row `row` of the list.
    void outlineRowTapped(long row);

    // For the window and tests.
    ThumbsMainToolbar* mainToolbar() const { return mainToolbar_.get(); }
    // The way back (platform/ui/WayBack.h): the toolbar's Done.
    platform::View* ownWayBackControl() override;
    bool leaveByOwnControl() override;
    // Nothing for a document without an outline.
    const std::optional<DocumentOutline>& outline() const { return outline_; }
    platform::TableView* outlineView() const { return outlineView_.get(); }
    bool showOutline() const { return showOutline_; }
    // The list's entries, depth first.
    const std::vector<std::shared_ptr<DocumentOutlineEntry>>& outlineRows() const { return outlineRows_; }
    ReaderThumbsView* thumbsView() const { return theThumbsView_.get(); }
    bool showBookmarked() const { return showBookmarked_; }
    const std::vector<int>& bookmarked() const { return bookmarked_; }
    // The page grid index `index` shows in the current mode (0 when there is none).
    int pageForIndex(long index) const;

private:
    explicit ThumbsViewController(std::shared_ptr<ReaderDocument> document);

    bool updateBookmarked_ = true;
    std::vector<int> bookmarked_;
    std::shared_ptr<ReaderDocument> document_;
    ThumbsViewControllerDelegate* delegate_ = nullptr;
    std::shared_ptr<ThumbsMainToolbar> mainToolbar_;
    std::shared_ptr<ReaderThumbsView> theThumbsView_;
    bool showBookmarked_ = false;
    platform::Point markedOffset_;
    platform::Point thumbsOffset_;
    std::string displayTitle_;
    std::optional<DocumentOutline> outline_;
    std::vector<std::shared_ptr<DocumentOutlineEntry>> outlineRows_;
    std::shared_ptr<platform::TableView> outlineView_;
    bool showOutline_ = false;
};
