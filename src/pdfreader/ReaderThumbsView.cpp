/*
 * Lays out equal cells in rows and moves them between a visible list and a queue. A reload empties
 * the visible list, asks the delegate for the count, sizes the content and sets the offset; the
 * scroll callback then recycles cells that left the bounds and fills the indexes that came in. A
 * change of size goes through layoutSubviews(), which moves cells still wanted instead of
 * refilling them. canUpdate_, lastContentOffset_ and thumbCount_ decide whether a scroll callback
 * does any work.
 */
#include "pdfreader/ReaderThumbsView.h"

#include <algorithm>
#include <cassert>
#include <cfloat>
#include <cmath>

#include "platform/Log.h"

using platform::Point;
using platform::Rect;
using platform::Size;

std::shared_ptr<ReaderThumbsView> ReaderThumbsView::create(const Rect& frame) {
    std::shared_ptr<ReaderThumbsView> view(new ReaderThumbsView(frame));
    // Kept out of the constructor because setUp() calls shared_from_this(), which works only once
    // a shared_ptr owns the view.
    view->setUp();
    return view;
}

ReaderThumbsView::ReaderThumbsView(const Rect& frame) : ScrollView(frame) {}

ReaderThumbsView::~ReaderThumbsView() { ScrollView::setDelegate(nullptr); }

void ReaderThumbsView::setUp() {
    setScrollsToTop(false);
    setAutoresizesSubviews(false);
    setAlwaysBounceVertical(true);
    setContentMode(platform::ContentMode::Redraw);
    setAutoresizingMask(platform::ViewAutoresizingFlexibleWidth | platform::ViewAutoresizingFlexibleHeight);
    setBackgroundColor(platform::Color::clearColor());
    ScrollView::setDelegate(this);
    // The view holds its recognizers, so a strong reference in their handlers would keep the view
    // alive for good.
    std::weak_ptr<ReaderThumbsView> weak = std::static_pointer_cast<ReaderThumbsView>(shared_from_this());
    auto tap = std::make_shared<platform::TapGestureRecognizer>([weak](platform::GestureRecognizer& r) {
        if (auto self = weak.lock()) self->handleTapGesture(r);
    });
    addGestureRecognizer(tap);
    auto press = std::make_shared<platform::LongPressGestureRecognizer>([weak](platform::GestureRecognizer& r) {
        if (auto self = weak.lock()) self->handlePressGesture(r);
    });
    press->setMinimumPressDuration(kMinimumPressDuration);
    addGestureRecognizer(press);
    resetLastContentOffset();
}

// DBL_MIN is the smallest positive normal double, an offset no ordinary scroll lands on, so the
// next scroll callback gets past its equality check.
void ReaderThumbsView::resetLastContentOffset() { lastContentOffset_ = {DBL_MIN, DBL_MIN}; }

void ReaderThumbsView::setThumbSize(Size size) {
    if (thumbSize_ == Size{} && !(size == Size{})) thumbSize_ = size;
}

void ReaderThumbsView::updateContentSize(size_t count) {
    // Setting the content size may report a scroll; with the flag down the callback ignores it
    // instead of filling cells from a half-updated grid.
    canUpdate_ = false;
    if (count > 0) {
        const double width = bounds().width();
        // With a width of 768, cells of 160 x 200 and 10 thumbs: 4 columns, 3 rows, a left margin
        // of 64 and a content size of 768 x 600. A view narrower than one cell still gets one
        // column, with no margin.
        thumbsX_ = std::max(1L, long(width / thumbSize_.width));
        thumbsY_ = long(count) / thumbsX_ + (long(count) % thumbsX_ ? 1 : 0);
        const double gridWidth = double(thumbsX_) * thumbSize_.width;
        thumbX_ = width > gridWidth ? long((width - gridWidth) * 0.5) : 0;
        setContentSize({std::max(gridWidth, width), double(thumbsY_) * thumbSize_.height});
    } else {
        thumbsX_ = thumbsY_ = thumbX_ = 0;
        setContentSize({});
    }
    canUpdate_ = true;
}

Rect ReaderThumbsView::thumbCellFrameForIndex(long index) const {
    // No columns means an empty grid, and the division below would be by zero.
    if (thumbsX_ < 1) return {};
    // In the 4-column grid above, index 6 is column 2 of row 1, so its cell starts at 384, 200.
    const double x = std::floor(thumbSize_.width * double(index % thumbsX_) + double(thumbX_));
    const double y = std::floor(thumbSize_.height * double(index / thumbsX_));
    return {x, y, thumbSize_.width, thumbSize_.height};
}

std::set<long> ReaderThumbsView::visibleIndexSetForContentOffset() const {
    std::set<long> indexes;
    if (thumbCount_ == 0 || thumbsX_ < 1 || thumbSize_.height <= 0) return indexes;
    const double y = contentOffset().y;
    const double h = bounds().height();
    // A bounce above the top gives a negative offset, hence the clamp to row 0.
    const long firstRow = std::max(0L, long(std::floor(y / thumbSize_.height)));
    // The -1 leaves out a row that starts exactly at the bottom edge: offset 0 and height 400 with
    // 200-point rows end at row 1, not 2.
    const long lastRow = long(std::floor((y + h - 1) / thumbSize_.height));
    const long last = std::min(thumbsX_ * lastRow + thumbsX_ - 1, long(thumbCount_) - 1);
    for (long i = thumbsX_ * firstRow; i <= last; ++i) indexes.insert(i);
    return indexes;
}

ReaderThumbView* ReaderThumbsView::thumbCellContainingPoint(Point point) const {
    for (const auto& cell : thumbCellsVisible_) {
        if (cell->frame().contains(point)) return cell.get();
    }
    return nullptr;
}

void ReaderThumbsView::requeueThumbCell(const std::shared_ptr<ReaderThumbView>& cell) {
    // The argument may refer to an element of the very list being erased from, so a copy keeps the
    // cell alive and the name valid.
    auto keep = cell;
    thumbCellsVisible_.erase(std::remove(thumbCellsVisible_.begin(), thumbCellsVisible_.end(), keep),
                             thumbCellsVisible_.end());
    thumbCellsQueue_.push_back(keep);
    keep->setTag(kNoIndex);
    keep->setHidden(true);
    keep->reuse();
}

void ReaderThumbsView::requeueAllThumbCells() {
    // Requeueing erases from the visible list, so the loop runs over a copy.
    const auto cells = thumbCellsVisible_;
    for (const auto& cell : cells) requeueThumbCell(cell);
}

std::shared_ptr<ReaderThumbView> ReaderThumbsView::dequeueThumbCellWithFrame(const Rect& frame) {
    std::shared_ptr<ReaderThumbView> cell;
    if (!thumbCellsQueue_.empty()) {
        cell = thumbCellsQueue_.front();
        thumbCellsQueue_.erase(thumbCellsQueue_.begin());
        cell->setFrame(frame);
    } else {
        // Callers check delegate_ before they get here. The new cell stays hidden until
        // showCellForIndex() has filled it.
        cell = delegate_->thumbsViewThumbCellWithFrame(*this, frame);
        cell->setTag(kNoIndex);
        cell->setHidden(true);
        insertSubviewAtIndex(cell, 0);
    }
    thumbCellsVisible_.push_back(cell);
    return cell;
}

void ReaderThumbsView::showCellForIndex(long index) {
    auto cell = dequeueThumbCellWithFrame(thumbCellFrameForIndex(index));
    // The tag is set after this call, so the delegate must go by the index it is given and not by
    // the cell's tag.
    delegate_->thumbsViewUpdateThumbCell(*this, *cell, index);
    cell->setTag(int(index));
    cell->setHidden(false);
}

void ReaderThumbsView::scrollViewDidScroll(platform::ScrollView&) {
    if (!canUpdate_ || thumbCount_ == 0 || !delegate_) return;
    if (contentOffset() == lastContentOffset_) return;
    lastContentOffset_ = contentOffset();
    std::set<long> kept;
    const auto cells = thumbCellsVisible_;
    for (const auto& cell : cells) {
        // A cell still on screen keeps its picture; its index is noted so that the loop below does
        // not fill a second cell for it.
        if (cell->frame().intersects(bounds())) {
            kept.insert(cell->tag());
        } else {
            requeueThumbCell(cell);
        }
    }
    for (long index : visibleIndexSetForContentOffset()) {
        if (!kept.count(index)) showCellForIndex(index);
    }
}

void ReaderThumbsView::layoutSubviews() {
    ScrollView::layoutSubviews();
    const Size size = bounds().size;
    // The first pass just records the size, as filling the grid is left to a reload.
    if (!laidOut_) {
        laidOut_ = true;
        lastViewSize_ = size;
        return;
    }
    if (size == lastViewSize_) return;
    lastViewSize_ = size;
    updateContentSize(thumbCount_);
    // A new width can change the column count, so the wanted indexes are worked out afresh. Those
    // that already have a cell are struck off, and what remains is filled at the end.
    std::set<long> visible = visibleIndexSetForContentOffset();
    const auto cells = thumbCellsVisible_;
    for (const auto& cell : cells) {
        const long index = cell->tag();
        if (visible.count(index)) {
            cell->setFrame(thumbCellFrameForIndex(index));
            visible.erase(index);
        } else {
            requeueThumbCell(cell);
        }
    }
    if (!delegate_) return;
    for (long index : visible) showCellForIndex(index);
}

bool ReaderThumbsView::beginReload(double& limit) {
    assert(delegate_ != nullptr && "delegate != nil");
    assert(!(thumbSize_ == Size{}) && "CGSizeEqualToSize(_thumbSize, CGSizeZero) == false");
    // Repeats the asserts' tests for builds where NDEBUG removes them.
    if (!delegate_ || thumbSize_ == Size{}) {
        ZVLog("[ReaderThumbsView] reload without a delegate or a cell size");
        return false;
    }
    resetLastContentOffset();
    requeueAllThumbCells();
    // Stays zero until the new count and content size agree, so a scroll reported meanwhile fills
    // nothing.
    thumbCount_ = 0;
    const size_t count = delegate_->numberOfThumbsInThumbsView(*this);
    updateContentSize(count);
    thumbCount_ = count;
    const double H = std::floor(bounds().height());
    // Content 600 high in a view of 400 gives a limit of 199; content no taller than the view
    // gives 0.
    const double whole = std::floor(contentSize().height - H);
    limit = whole < 1 ? 0 : whole - 1;
    return true;
}

void ReaderThumbsView::finishReload(double y, double limit) {
    if (thumbCount_ == 0) y = 0;
    y = y < 0 ? 0 : std::min(y, limit);
    // y counts from the top of the content, while the scroll offset starts at minus the inset: y 0
    // under an inset of 44 becomes -44.
    const Point target{0, y - contentInset().top};
    // If the offset does not change there is no scroll to report, so the callback that fills the
    // cells is called by hand.
    if (target == contentOffset()) {
        scrollViewDidScroll(*this);
    } else {
        setContentOffset(target, false);
    }
}

void ReaderThumbsView::reloadThumbsCenterOnIndex(long index) {
    double limit = 0;
    if (!beginReload(limit)) return;
    if (index < 0) index = 0;
    if (index > long(thumbCount_)) index = long(thumbCount_) - 1;
    const long H = long(std::floor(bounds().height()));
    const long row = thumbsX_ > 0 ? index / thumbsX_ : 0;
    // The row's middle is put at the view's middle: row 1 of 200-point cells in a view of 400
    // gives 100 + 200 - 200 = 100. Row 2 gives 300, which finishReload() cuts to the limit.
    const double y = std::floor(thumbSize_.height * 0.5 + std::floor(thumbSize_.height * double(row)) - double(H / 2));
    finishReload(y, limit);
}

void ReaderThumbsView::reloadThumbsContentOffset(Point offset) {
    double limit = 0;
    if (!beginReload(limit)) return;
    finishReload(std::floor(offset.y), limit);
}

void ReaderThumbsView::refreshThumbWithIndex(long index) {
    if (!delegate_ || !delegate_->respondsToRefreshThumbCell()) return;
    for (const auto& cell : thumbCellsVisible_) {
        if (cell->tag() == index) {
            delegate_->thumbsViewRefreshThumbCell(*this, *cell, index);
            return;
        }
    }
}

void ReaderThumbsView::refreshVisibleThumbs() {
    if (!delegate_ || !delegate_->respondsToRefreshThumbCell()) return;
    const auto cells = thumbCellsVisible_;
    for (const auto& cell : cells) delegate_->thumbsViewRefreshThumbCell(*this, *cell, cell->tag());
}

Point ReaderThumbsView::insetContentOffset() const {
    // Undoes the inset that finishReload() subtracts, so the result can be passed back to
    // reloadThumbsContentOffset() to restore a position.
    return {contentOffset().x, contentOffset().y + contentInset().top};
}

void ReaderThumbsView::handleTapGesture(platform::GestureRecognizer& recognizer) {
    if (recognizer.state() != platform::GestureRecognizerState::Ended || !delegate_) return;
    if (ReaderThumbView* cell = thumbCellContainingPoint(recognizer.locationInView(this))) {
        delegate_->thumbsViewDidSelectThumbWithIndex(*this, cell->tag());
    }
}

void ReaderThumbsView::handlePressGesture(platform::GestureRecognizer& recognizer) {
    // Began comes once the finger has been held long enough, so the press is heard before it
    // lifts.
    if (recognizer.state() != platform::GestureRecognizerState::Began || !delegate_) return;
    if (!delegate_->respondsToDidPressThumb()) return;
    if (ReaderThumbView* cell = thumbCellContainingPoint(recognizer.locationInView(this))) {
        delegate_->thumbsViewDidPressThumbWithIndex(*this, cell->tag());
    }
}

void ReaderThumbsView::clearTouchedCell() {
    if (touchedCell_) {
        touchedCell_->showTouched(false);
        touchedCell_.reset();
    }
}

void ReaderThumbsView::touchesBegan(const std::vector<platform::Touch>& touches, const platform::Event& event) {
    ScrollView::touchesBegan(touches, event);
    clearTouchedCell();
    if (touches.size() != 1) return;
    if (ReaderThumbView* cell = thumbCellContainingPoint(touches.front().locationInView(this))) {
        // A shared reference, so the mark can still be taken off if the cell is recycled during
        // the touch.
        touchedCell_ = std::static_pointer_cast<ReaderThumbView>(cell->shared_from_this());
        touchedCell_->showTouched(true);
    }
}

// The touched mark stays during a move; it goes at the end, on a cancel or when a new touch
// begins.
void ReaderThumbsView::touchesMoved(const std::vector<platform::Touch>& touches, const platform::Event& event) {
    ScrollView::touchesMoved(touches, event);
}

void ReaderThumbsView::touchesEnded(const std::vector<platform::Touch>& touches, const platform::Event& event) {
    ScrollView::touchesEnded(touches, event);
    clearTouchedCell();
}

void ReaderThumbsView::touchesCancelled(const std::vector<platform::Touch>& touches, const platform::Event& event) {
    ScrollView::touchesCancelled(touches, event);
    clearTouchedCell();
}
