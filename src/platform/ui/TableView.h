#pragma once
// A scrolling list of rows, and the refresh control that a pull past its top starts.
//
// The table asks its data source for the rows and its delegate for their heights, stacks the
// cells one under the other and makes the content as tall as the rows. Cells taken off the table
// by a reload wait to be dequeued again by their reuse identifier.
//
// A refresh control added to the table sits above its first row. Pulling the content down past
// the top by `kPullDistance` points and letting go (a drag), or turning the wheel up that far
// while the content is at its top, makes the control begin refreshing and send its value-changed
// actions; a control that is refreshing already is not pulled again.

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Button.h"
#include "platform/ui/ScrollView.h"

namespace platform {

class TableView;

struct IndexPath {
    long section = 0;
    long row = 0;
    bool operator==(const IndexPath&) const = default;
};

class TableViewCell : public View {
public:
    explicit TableViewCell(std::string reuseIdentifier);
    std::string className() const override { return "TableViewCell"; }
    const std::string& reuseIdentifier() const { return reuseIdentifier_; }
    // The view that holds the cell's content; it fills the cell.
    View& contentView() { return *contentView_; }
    void layoutSubviews() override;

private:
    std::string reuseIdentifier_;
    std::shared_ptr<View> contentView_;
};

class TableViewDataSource {
public:
    virtual ~TableViewDataSource() = default;
    virtual long numberOfSectionsInTableView(TableView& /*tableView*/) { return 1; }
    virtual long tableViewNumberOfRowsInSection(TableView& tableView, long section) = 0;
    virtual std::shared_ptr<TableViewCell> tableViewCellForRowAtIndexPath(TableView& tableView, IndexPath path) = 0;
};

class TableViewDelegate {
public:
    virtual ~TableViewDelegate() = default;
    virtual double tableViewHeightForRowAtIndexPath(TableView& /*tableView*/, IndexPath /*path*/) { return 44; }
};

class RefreshControl : public Control {
public:
    static constexpr double kHeight = 60;
    RefreshControl();
    std::string className() const override { return "RefreshControl"; }

    // The text shown under the spinner.
    const std::string& attributedTitle() const { return title_; }
    void setAttributedTitle(std::string title);
    bool isRefreshing() const { return refreshing_; }
    void beginRefreshing();
    void endRefreshing();
    // A pull: begins refreshing and sends the value-changed actions, unless it is refreshing
    // already. Answers whether it did.
    bool pull();

private:
    std::string title_;
    bool refreshing_ = false;
};

enum class TableViewStyle { Plain = 0, Grouped = 1 };

class TableView : public ScrollView {
public:
    static constexpr double kPullDistance = 60;
    explicit TableView(const Rect& frame, TableViewStyle style = TableViewStyle::Plain);
    std::string className() const override { return "TableView"; }

    TableViewStyle style() const { return style_; }
    // Held weakly: the owner clears them before it goes away.
    TableViewDataSource* dataSource() const { return dataSource_; }
    void setDataSource(TableViewDataSource* dataSource) { dataSource_ = dataSource; }
    TableViewDelegate* tableDelegate() const { return tableDelegate_; }
    void setTableDelegate(TableViewDelegate* delegate) { tableDelegate_ = delegate; }
    const std::optional<Color>& separatorColor() const { return separatorColor_; }
    void setSeparatorColor(std::optional<Color> color) { separatorColor_ = std::move(color); }

    // Asks the data source and the delegate again and puts the cells in place.
    void reloadData();
    // A cell that a reload took off the table, or nullptr.
    std::shared_ptr<TableViewCell> dequeueReusableCellWithIdentifier(const std::string& identifier);
    // The cell shown for `path`, or nullptr.
    std::shared_ptr<TableViewCell> cellForRowAtIndexPath(IndexPath path) const;
    long numberOfRows() const { return static_cast<long>(rows_.size()); }
    // The refresh control among the subviews, or nullptr.
    RefreshControl* refreshControl() const;

    bool endDragging(Point fingerVelocity = {}) override;
    bool wheelPastTop(double points) override;
    void didAddSubview(View* subview) override;
    void didMoveToSuperview() override;
    void layoutSubviews() override;

private:
    struct Row {
        IndexPath path;
        double y = 0;
        double height = 0;
        std::shared_ptr<TableViewCell> cell;
    };
    void placeRefreshControl();

    TableViewStyle style_;
    TableViewDataSource* dataSource_ = nullptr;
    TableViewDelegate* tableDelegate_ = nullptr;
    std::optional<Color> separatorColor_;
    std::vector<Row> rows_;
    std::vector<std::shared_ptr<TableViewCell>> reusable_;
    bool loaded_ = false;
    double wheelPull_ = 0;
};

}  // namespace platform
