/*
 * Turns a data source's rows into stacked cells inside a scroll view, and turns a pull past the
 * top into a refresh. A reload moves the old cells into a pool, measures the rows, then asks the
 * source for cells, which may come back out of that pool. The resulting row list serves lookups
 * and later layouts without asking the source or delegate again. Drags and wheel turns both end in
 * the refresh control's pull, which ignores them while a refresh is running.
 */
#include "platform/ui/TableView.h"

#include <algorithm>

namespace platform {

TableViewCell::TableViewCell(std::string reuseIdentifier) : reuseIdentifier_(std::move(reuseIdentifier)) {
    contentView_ = std::make_shared<View>();
    contentView_->setAutoresizingMask(ViewAutoresizingFlexibleWidth | ViewAutoresizingFlexibleHeight);
    addSubview(contentView_);
}

void TableViewCell::layoutSubviews() {
    contentView_->setFrame({{0, 0}, bounds().size});
    View::layoutSubviews();
}

// The width of 320 is provisional; the table sets its own width when the control is added and at
// each layout.
RefreshControl::RefreshControl() { setFrame({{0, -kHeight}, {320, kHeight}}); }

void RefreshControl::setAttributedTitle(std::string title) {
    title_ = std::move(title);
    changed("text");
}

void RefreshControl::beginRefreshing() {
    if (refreshing_) return;
    refreshing_ = true;
    changed("refreshing");
}

void RefreshControl::endRefreshing() {
    if (!refreshing_) return;
    refreshing_ = false;
    changed("refreshing");
}

bool RefreshControl::pull() {
    if (refreshing_ || !isEnabled() || isHidden()) return false;
    // The state changes before the actions go out, so a handler already sees a running refresh and
    // may end it at once.
    beginRefreshing();
    sendActionsForControlEvents(ControlEventValueChanged);
    return true;
}

TableView::TableView(const Rect& frame, TableViewStyle style) : ScrollView(frame), style_(style) {
    setAlwaysBounceVertical(true);
}

void TableView::reloadData() {
    loaded_ = true;
    // Old cells enter the pool before the source is asked, so it can dequeue them during this same
    // reload.
    for (Row& row : rows_) {
        if (!row.cell) continue;
        row.cell->removeFromSuperview();
        reusable_.push_back(row.cell);
    }
    rows_.clear();
    double y = 0;
    if (dataSource_) {
        const long sections = dataSource_->numberOfSectionsInTableView(*this);
        for (long section = 0; section < sections; ++section) {
            const long count = dataSource_->tableViewNumberOfRowsInSection(*this, section);
            // Positions are settled for the whole table before a cell is requested. Heights of 44
            // and 60 give y values of 0 and 44 and a content height of 104.
            for (long r = 0; r < count; ++r) {
                Row row;
                row.path = {section, r};
                row.y = y;
                row.height = tableDelegate_ ? tableDelegate_->tableViewHeightForRowAtIndexPath(*this, row.path) : 44;
                row.height = std::max(0.0, row.height);
                y += row.height;
                rows_.push_back(std::move(row));
            }
        }
        for (Row& row : rows_) {
            row.cell = dataSource_->tableViewCellForRowAtIndexPath(*this, row.path);
            if (!row.cell) continue;
            // A source may return a cell it kept itself instead of dequeuing it; leaving that cell
            // in the pool would let another row take it while it is shown.
            std::erase(reusable_, row.cell);
            row.cell->setFrame({{0, row.y}, {bounds().width(), row.height}});
            row.cell->layoutSubviews();
            insertSubviewAtIndex(row.cell, 0);
        }
    }
    setContentSize({bounds().width(), y});
    placeRefreshControl();
}

std::shared_ptr<TableViewCell> TableView::dequeueReusableCellWithIdentifier(const std::string& identifier) {
    // Searches from the oldest pooled cell and removes the match, so one cell is not handed out
    // twice.
    for (auto it = reusable_.begin(); it != reusable_.end(); ++it) {
        if ((*it)->reuseIdentifier() != identifier) continue;
        auto cell = *it;
        reusable_.erase(it);
        return cell;
    }
    return nullptr;
}

std::shared_ptr<TableViewCell> TableView::cellForRowAtIndexPath(IndexPath path) const {
    for (const Row& row : rows_)
        if (row.path == path) return row.cell;
    return nullptr;
}

RefreshControl* TableView::refreshControl() const {
    for (const auto& subview : subviews())
        if (auto* control = dynamic_cast<RefreshControl*>(subview.get())) return control;
    return nullptr;
}

void TableView::placeRefreshControl() {
    if (RefreshControl* control = refreshControl())
        control->setFrame({{0, -RefreshControl::kHeight}, {bounds().width(), RefreshControl::kHeight}});
}

bool TableView::endDragging(Point fingerVelocity) {
    if (!isDragging()) return false;
    // Tests the offset before the base class handles the release, while it still shows how far the
    // drag went; -60 or lower counts as a pull.
    if (RefreshControl* control = refreshControl(); control && contentOffset().y <= -kPullDistance) control->pull();
    return ScrollView::endDragging(fingerVelocity);
}

bool TableView::wheelPastTop(double points) {
    RefreshControl* control = refreshControl();
    if (!control || points <= 0) return false;
    // Small turns add up: three of 25 points reach 75 on the third, which pulls and drops the
    // extra 15. Earlier turns still answer true, as the wheel movement was used here.
    wheelPull_ += points;
    if (wheelPull_ < kPullDistance) return true;
    wheelPull_ = 0;
    control->pull();
    return true;
}

void TableView::didAddSubview(View* subview) {
    if (dynamic_cast<RefreshControl*>(subview)) placeRefreshControl();
}

void TableView::didMoveToSuperview() {
    // Loads on first attachment only; a reload made earlier already set loaded_, and a removal has
    // no superview.
    if (!loaded_ && superview()) reloadData();
}

void TableView::layoutSubviews() {
    for (Row& row : rows_)
        if (row.cell) row.cell->setFrame({{0, row.y}, {bounds().width(), row.height}});
    placeRefreshControl();
    ScrollView::layoutSubviews();
}

}  // namespace platform
