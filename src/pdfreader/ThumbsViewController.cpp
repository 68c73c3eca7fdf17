/*
 * Shows a document's pages as a grid of thumbnails, with an outline list in the same place when
 * the document has one. The bar's switch picks all pages, bookmarked pages or the outline; one
 * flag decides whether a grid index means a page or a place in a copied list of bookmarks, and the
 * grid's callbacks depend on it. Choosing a page tells the delegate to go there and then to
 * dismiss the screen. A long press toggles a bookmark in the document itself and marks the copied
 * list as stale, to be copied again when the bookmarked segment is next chosen.
 */
#include "pdfreader/ThumbsViewController.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "pdfreader/ReaderContentView.h"
#include "pdfreader/ReaderTexts.h"
#include "pdfreader/ReaderThumbRequests.h"
#include "platform/Log.h"
#include "platform/ui/Application.h"

using platform::Color;
using platform::Point;
using platform::Rect;
using platform::Size;

// ---- ThumbsPageThumb ---------------------------------------------------------------------------

ThumbsPageThumb::ThumbsPageThumb(const Rect& frame) : ReaderThumbView(frame) {
    // The placeholder is upright, three quarters as wide as the inset cell: a 160-point cell gives
    // an inset of 144 by 144 and a default rectangle 108 wide starting at x 26.
    const Rect inset = bounds().insetBy(8, 8);
    maximumSize_ = inset.size;
    defaultRect_ = inset;
    defaultRect_.size.width = std::floor(inset.size.width * 0.75);
    defaultRect_.origin.x = std::floor(bounds().midX() - defaultRect_.size.width / 2);

    imageView()->setContentMode(platform::ContentMode::Center);
    imageView()->setFrame(defaultRect_);

    // The page number lies directly under the image view, so it shows while there is no image and
    // is covered once one is drawn.
    textLabel_ = std::make_shared<platform::Label>(defaultRect_);
    textLabel_->setAutoresizingMask(platform::ViewAutoresizingNone);
    textLabel_->setUserInteractionEnabled(false);
    textLabel_->setTextAlignment(platform::TextAlignment::Center);
    textLabel_->setFont(platform::Font::systemFont(platform::Application::shared().isTablet() ? 19 : 16));
    textLabel_->setTextColor(Color::withWhite(0.24));
    textLabel_->setBackgroundColor(Color::whiteColor());
    insertSubviewBelow(textLabel_, imageView().get());

    // The lowest of the three layers; it carries the shadow for the whole page.
    backView_ = std::make_shared<platform::View>(defaultRect_);
    backView_->setBackgroundColor(Color::whiteColor());
    backView_->setShadowOffset({0, 1});
    backView_->setShadowRadius(3);
    backView_->setShadowOpacity(1);
    backView_->setShadowColor(Color::blackColor());
    insertSubviewBelow(backView_, textLabel_.get());

    // The tint and the bookmark are children of the image view, so their frames are in its
    // coordinates and start from its bounds, not from defaultRect_.
    tintView_ = std::make_shared<platform::View>(imageView()->bounds());
    tintView_->setHidden(true);
    tintView_->setUserInteractionEnabled(false);
    tintView_->setBackgroundColor(Color::withWhite(0.0, 0.25));
    imageView()->addSubview(tintView_);

    bookMark_ = std::make_shared<platform::ImageView>(platform::Image::named("Reader-Mark-Y"));
    bookMark_->setHidden(true);
    bookMark_->setUserInteractionEnabled(false);
    bookMark_->setContentMode(platform::ContentMode::Center);
    bookMark_->setFrame(markRectInImageView());
    imageView()->addSubview(bookMark_);
}

// Right-aligned with an 8-point margin and raised 2 points above the top edge: a mark 20 wide on
// an image view 108 wide gets x 80. Without a mark the size counts as zero.
Rect ThumbsPageThumb::markRectInImageView() const {
    const Size size = bookMark_ ? bookMark_->bounds().size : Size{};
    return {imageView()->bounds().width() - size.width - 8, -2, size.width, size.height};
}

// Gives the number, image and back layers one size and one centre. The mark and tint come after
// the loop because their frames are worked out from the image view's new bounds.
void ThumbsPageThumb::placeAll(const Rect& rect, Point center) {
    for (platform::View* view : {static_cast<platform::View*>(textLabel_.get()), static_cast<platform::View*>(imageView().get()),
                                 backView_.get()}) {
        view->setBounds(Rect(0, 0, rect.size.width, rect.size.height));
        view->setCenter(center);
    }
    bookMark_->setFrame(markRectInImageView());
    tintView_->setFrame(imageView()->bounds());
}

void ThumbsPageThumb::showImage(const std::optional<platform::Image>& image) {
    if (!image) {
        imageView()->setImage(std::nullopt);
        return;
    }
    // The layers shrink or grow to the image's own size, so back, tint and mark follow the page's
    // edges: an image of 102 by 144 in a 160-point cell is centred at 80, 80. Flooring the centre
    // keeps it on whole points.
    const Size size = image->size();
    placeAll(Rect(0, 0, size.width, size.height),
             {std::floor(bounds().width() / 2), std::floor(bounds().height() / 2)});
    imageView()->setImage(image);
}

// Brings a recycled cell back to the empty placeholder, so that the last page's number, picture,
// size, mark and tint don't show up on the next page.
void ThumbsPageThumb::reuse() {
    ReaderThumbView::reuse();
    textLabel_->setText("");
    placeAll(Rect(0, 0, defaultRect_.size.width, defaultRect_.size.height), defaultRect_.center());
    imageView()->setImage(std::nullopt);
    bookMark_->setHidden(true);
    tintView_->setHidden(true);
}

void ThumbsPageThumb::showBookmark(bool show) { bookMark_->setHidden(!show); }

void ThumbsPageThumb::showTouched(bool touched) { tintView_->setHidden(!touched); }

void ThumbsPageThumb::showText(const std::string& text) { textLabel_->setText(text); }

// ---- ThumbsOutlineCell -------------------------------------------------------------------------

const std::string ThumbsOutlineCell::kIdentifier = "OutlineEntry";

ThumbsOutlineCell::ThumbsOutlineCell() : platform::TableViewCell(kIdentifier) {
    auto label = [](double size, const Color& color) {
        auto made = std::make_shared<platform::Label>(Rect());
        made->setFont(platform::Font::systemFont(size));
        made->setTextColor(color);
        made->setBackgroundColor(Color::clearColor());
        made->setUserInteractionEnabled(false);
        return made;
    };
    titleLabel_ = label(17, Color::blackColor());
    pageLabel_ = label(15, Color::withWhite(0.4));
    pageLabel_->setTextAlignment(platform::TextAlignment::Right);
    // Added last, the button lies above both labels and receives the taps.
    button_ = std::make_shared<platform::Button>(Rect());
    contentView().addSubview(titleLabel_);
    contentView().addSubview(pageLabel_);
    contentView().addSubview(button_);
}

// Lays out one row from its indent and the list's width. With width 320 and indent 32 the title
// runs from 32 to 248 and the page number from 252 to 304. The title's width stops at zero when a
// deep indent leaves no room.
void ThumbsOutlineCell::show(const std::string& title, const std::string& page, double indent, double width) {
    const double height = ThumbsViewController::kOutlineRowHeight;
    titleLabel_->setFrame(Rect(indent, 0, std::max(0.0, width - indent - 72), height));
    titleLabel_->setText(title);
    pageLabel_->setFrame(Rect(width - 68, 0, 52, height));
    pageLabel_->setText(page);
    // The whole row takes the tap.
    button_->setFrame(Rect(0, 0, width, height));
}

// ---- ThumbsViewController ----------------------------------------------------------------------

std::shared_ptr<ThumbsViewController> ThumbsViewController::initWithReaderDocument(
    std::shared_ptr<ReaderDocument> document) {
    if (!document) return nullptr;
    return std::shared_ptr<ThumbsViewController>(new ThumbsViewController(std::move(document)));
}

ThumbsViewController::ThumbsViewController(std::shared_ptr<ReaderDocument> document)
    : document_(std::move(document)) {}

ThumbsViewController::~ThumbsViewController() {
    // The views hold plain pointers to this controller and may outlive it if something else still
    // shares them, so the pointers are cleared first.
    if (mainToolbar_) mainToolbar_->setDelegate(nullptr);
    if (theThumbsView_) theThumbsView_->setDelegate(nullptr);
    if (outlineView_) {
        outlineView_->setDataSource(nullptr);
        outlineView_->setTableDelegate(nullptr);
    }
}

namespace {

// Flattens the tree into list rows, a parent before its children: A with children B and C,
// followed by D, gives A, B, C, D. Null entries are skipped.
void appendDepthFirst(const DocumentOutline& entries, std::vector<std::shared_ptr<DocumentOutlineEntry>>& rows) {
    for (const auto& entry : entries) {
        if (!entry) continue;
        rows.push_back(entry);
        if (entry->children) appendDepthFirst(*entry->children, rows);
    }
}

}  // namespace

// The delegate and the document must be set before the view loads. `working` is the area still
// free below the status strip; the bar, grid and list are all placed from it.
void ThumbsViewController::viewDidLoad() {
    assert(delegate_ != nullptr && "delegate != nil");
    assert(document_ != nullptr && "document != nil");
    const bool tablet = platform::Application::shared().isTablet();
    view().setBackgroundColor(Color::grayColor());
    Rect working = view().bounds();

    std::shared_ptr<platform::View> statusView;
    {
        statusView = std::make_shared<platform::View>(Rect(working.minX(), working.minY(), working.width(), 20));
        statusView->setAutoresizingMask(platform::ViewAutoresizingFlexibleWidth);
        statusView->setContentMode(platform::ContentMode::Redraw);
        statusView->setUserInteractionEnabled(false);
        statusView->setBackgroundColor(Color::blackColor());
        working.origin.y += 20;
        working.size.height -= 20;
    }

    std::string title = displayTitle_;
    if (title.empty()) title = ReaderDisplayTitleForFileName(document_->fileName());

    // Read before the bar is made, since the rows decide whether it gets an outline segment. The
    // same test creates the list further down, so segment and list exist together. Clearing the
    // rows keeps a second load from doubling them.
    outline_ = ReaderDocumentOutline::outlineFromFileURL(document_->fileURL(), document_->password());
    outlineRows_.clear();
    if (outline_) appendDepthFirst(*outline_, outlineRows_);
    mainToolbar_ = ThumbsMainToolbar::create(Rect(working.minX(), working.minY(), working.width(), 44), title,
                                             !outlineRows_.empty());
    mainToolbar_->setDelegate(this);
    view().addSubview(mainToolbar_);
    view().addSubview(statusView);

    // On tablets the grid starts below the bar. On phones it fills the area behind the bar and
    // gets a 44-point top inset instead, so thumbs can scroll beneath the bar.
    Rect gridFrame = working;
    if (tablet) {
        gridFrame.origin.y += 44;
        gridFrame.size.height -= 44;
    }
    theThumbsView_ = ReaderThumbsView::create(gridFrame);
    if (!tablet) theThumbsView_->setContentInset({44, 0, 0, 0});
    theThumbsView_->setDelegate(this);
    view().insertSubviewBelow(theThumbsView_, mainToolbar_.get());

    if (!outlineRows_.empty()) {
        // Under the bar on every device: the list's first entry is never covered.
        Rect listFrame = working;
        listFrame.origin.y += 44;
        listFrame.size.height -= 44;
        outlineView_ = std::make_shared<platform::TableView>(listFrame);
        outlineView_->setAutoresizingMask(platform::ViewAutoresizingFlexibleWidth |
                                          platform::ViewAutoresizingFlexibleHeight);
        outlineView_->setBackgroundColor(Color::whiteColor());
        outlineView_->setSeparatorColor(Color::withWhite(0.85));
        outlineView_->setHidden(true);
        outlineView_->setDataSource(this);
        outlineView_->setTableDelegate(this);
        // Inserted directly below the bar and therefore above the grid, which was put there
        // earlier.
        view().insertSubviewBelow(outlineView_, mainToolbar_.get());
    }

    if (tablet) {
        theThumbsView_->setThumbSize({256, 256});
    } else {
        // Taking the shorter side gives the same thumb size in both orientations. A side of 375
        // gives 125, a third of the width; at 320 or less the size is 160, half of 320.
        const Size screen = view().bounds().size;
        const double s = std::min(screen.width, screen.height);
        const double side = s > 320 ? std::floor(s / 3) : 160;
        theThumbsView_->setThumbSize({side, side});
    }
}

void ThumbsViewController::viewWillAppear(bool) {
    // Pages count from 1 and grid indexes from 0, so page 5 is centred through index 4.
    if (theThumbsView_) theThumbsView_->reloadThumbsCenterOnIndex(document_->pageNumber() - 1);
}

void ThumbsViewController::viewDidUnload() {
    mainToolbar_.reset();
    theThumbsView_.reset();
    if (outlineView_) {
        outlineView_->setDataSource(nullptr);
        outlineView_->setTableDelegate(nullptr);
    }
    outlineView_.reset();
}

// Turns a grid index into a page number. With 3, 7 and 12 in the bookmarked list, index 1 gives 7
// and index 3 gives 0, which stands for no page; among all pages, index 4 gives page 5.
int ThumbsViewController::pageForIndex(long index) const {
    if (showBookmarked_) {
        return index >= 0 && size_t(index) < bookmarked_.size() ? bookmarked_[size_t(index)] : 0;
    }
    return int(index + 1);
}

void ThumbsViewController::tappedInToolbarDoneButton(ThumbsMainToolbar&, platform::Button&) {
    if (delegate_) delegate_->dismissThumbsViewController(*this);
}

void ThumbsViewController::tappedInToolbarShowControl(ThumbsMainToolbar&, platform::SegmentedControl& control) {
    const long segment = control.selectedSegmentIndex();
    // Outline is accepted only when the list exists, which lets its case below use outlineView_
    // without a check.
    if (segment != ThumbsMainToolbar::kAllPagesSegment && segment != ThumbsMainToolbar::kBookmarkedSegment &&
        !(segment == ThumbsMainToolbar::kOutlineSegment && outlineView_))
        return;
    // The grid keeps where each of its modes was scrolled to.
    if (!showOutline_) {
        // Must run before the switch below changes the flags, since showBookmarked_ still names
        // the mode being left. Coming from the outline nothing is saved: the offset was already
        // stored on the way in.
        if (showBookmarked_) markedOffset_ = theThumbsView_->insetContentOffset();
        else thumbsOffset_ = theThumbsView_->insetContentOffset();
    }
    switch (segment) {
    case ThumbsMainToolbar::kBookmarkedSegment:
        showOutline_ = false;
        showBookmarked_ = true;
        // The list is copied only when a bookmark has changed. The old scroll offset belonged to
        // the old list, so it goes back to the top.
        if (updateBookmarked_) {
            bookmarked_.assign(document_->bookmarks().begin(), document_->bookmarks().end());
            markedOffset_ = {0, 0};
            updateBookmarked_ = false;
        }
        // Reloading comes after the flag and the list are set, because the grid's callbacks read
        // both.
        theThumbsView_->reloadThumbsContentOffset(markedOffset_);
        break;
    case ThumbsMainToolbar::kAllPagesSegment:
        showOutline_ = false;
        showBookmarked_ = false;
        theThumbsView_->reloadThumbsContentOffset(thumbsOffset_);
        break;
    case ThumbsMainToolbar::kOutlineSegment:
        showOutline_ = true;
        outlineView_->reloadData();
        break;
    default:
        break;
    }
    theThumbsView_->setHidden(showOutline_);
    if (outlineView_) outlineView_->setHidden(!showOutline_);
}

long ThumbsViewController::tableViewNumberOfRowsInSection(platform::TableView&, long) {
    return long(outlineRows_.size());
}

std::shared_ptr<platform::TableViewCell> ThumbsViewController::tableViewCellForRowAtIndexPath(platform::TableView& table,
                                                                                              platform::IndexPath path) {
    const double width = table.bounds().width();
    auto cell = std::dynamic_pointer_cast<ThumbsOutlineCell>(
        table.dequeueReusableCellWithIdentifier(ThumbsOutlineCell::kIdentifier));
    if (!cell) {
        cell = std::make_shared<ThumbsOutlineCell>();
        std::weak_ptr<ThumbsViewController> weak = std::static_pointer_cast<ThumbsViewController>(shared_from_this());
        // The action reads the row at tap time, so a reused cell reports the row it shows now. The
        // plain pointer avoids a cycle, as the cell owns the button that holds this action.
        ThumbsOutlineCell* raw = cell.get();
        cell->button().addAction([weak, raw](platform::Control&) {
            if (auto self = weak.lock()) self->outlineRowTapped(raw->row);
        }, platform::ControlEventTouchUpInside);
    }
    cell->setFrame(Rect(0, 0, width, kOutlineRowHeight));
    // Set even for a path out of range; outlineRowTapped makes its own range check and ignores
    // such a row.
    cell->row = path.row;
    if (path.row < 0 || size_t(path.row) >= outlineRows_.size()) return cell;
    const DocumentOutlineEntry& entry = *outlineRows_[size_t(path.row)];
    // Null when the entry leads somewhere other than a page, which leaves the page column blank.
    // The indent stops growing at level 10, so an entry at level 12 lines up with one at level 10.
    const int* page = std::get_if<int>(&entry.target);
    cell->show(entry.title, page ? std::to_string(*page) : "", 16 + kOutlineIndent * std::min(entry.level, 10), width);
    return cell;
}

void ThumbsViewController::outlineRowTapped(long row) {
    if (row < 0 || size_t(row) >= outlineRows_.size()) return;
    const DocumentOutlineEntry& entry = *outlineRows_[size_t(row)];
    // A page target moves the viewer first and then closes this screen. A link is opened and the
    // screen stays; an entry with neither does nothing.
    if (const int* page = std::get_if<int>(&entry.target)) {
        if (!delegate_) return;
        delegate_->thumbsViewControllerGotoPage(*this, *page);
        delegate_->dismissThumbsViewController(*this);
    } else if (const auto* url = std::get_if<platform::Url>(&entry.target)) {
        ReaderOpenDocumentLink(*url);
    }
}

size_t ThumbsViewController::numberOfThumbsInThumbsView(ReaderThumbsView&) {
    if (showBookmarked_) return bookmarked_.size();
    // An unknown page count gives an empty grid. A negative one is raised to 0 before the cast,
    // which would otherwise turn it into a huge size.
    return size_t(std::max(0, document_->pageCount().value_or(0)));
}

std::shared_ptr<ReaderThumbView> ThumbsViewController::thumbsViewThumbCellWithFrame(ReaderThumbsView&,
                                                                                   const Rect& frame) {
    // The grid's cells are made here, which is what the static_casts in the update and refresh
    // callbacks rely on.
    return std::make_shared<ThumbsPageThumb>(frame);
}

void ThumbsViewController::thumbsViewUpdateThumbCell(ReaderThumbsView&, ReaderThumbView& cell, long index) {
    auto& thumb = static_cast<ThumbsPageThumb&>(cell);
    const int page = pageForIndex(index);
    // Number and mark are set before the image is requested, so they don't depend on how the
    // request turns out.
    thumb.showText(std::to_string(page));
    thumb.showBookmark(document_->bookmarks().count(page) > 0);
    ReaderRequestThumb(thumb, *document_, page, thumb.maximumContentSize(), true);
}

void ThumbsViewController::thumbsViewRefreshThumbCell(ReaderThumbsView&, ReaderThumbView& cell, long index) {
    // Changes only the mark; the number and image stay, and no new thumbnail is requested.
    static_cast<ThumbsPageThumb&>(cell).showBookmark(document_->bookmarks().count(pageForIndex(index)) > 0);
}

void ThumbsViewController::thumbsViewDidSelectThumbWithIndex(ReaderThumbsView&, long index) {
    if (!delegate_) return;
    // The index is read in the grid's current mode, so the third thumb is page 3 among all pages
    // but page 12 in a bookmarked list of 3, 7 and 12.
    delegate_->thumbsViewControllerGotoPage(*this, pageForIndex(index));
    delegate_->dismissThumbsViewController(*this);
}

// Toggles the page's bookmark in the document's own set. The copied list is left alone, so in
// bookmarked mode the indexes hold still: pressing page 7 hides its mark but keeps its thumb, and
// a second press brings the mark back.
void ThumbsViewController::thumbsViewDidPressThumbWithIndex(ReaderThumbsView& thumbsView, long index) {
    const int page = pageForIndex(index);
    // An index outside the bookmarked list comes back as 0, which must not be stored as a
    // bookmark.
    if (page < 1) return;
    auto& marks = document_->bookmarks();
    if (marks.count(page)) {
        marks.erase(page);
    } else {
        marks.insert(page);
    }
    updateBookmarked_ = true;
    thumbsView.refreshThumbWithIndex(index);
}

platform::View* ThumbsViewController::ownWayBackControl() { return mainToolbar_ ? &mainToolbar_->doneButton() : nullptr; }

// Leaves by the same path as a tap on Done, through the bar to the delegate's dismiss call. False
// means there is no bar, either before loading or after unloading.
bool ThumbsViewController::leaveByOwnControl() {
    if (!mainToolbar_) return false;
    mainToolbar_->doneButtonTapped(mainToolbar_->doneButton());
    return true;
}
