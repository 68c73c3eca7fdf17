#pragma once
// A vertically scrolling grid of equally sized cells (as many columns as fit) that keeps only the
// cells on screen in use and recycles the others. It knows nothing of documents: its delegate
// counts the cells, makes and fills them, and hears taps and long presses.
//
// Main thread only.

#include <climits>
#include <memory>
#include <set>
#include <vector>

#include "pdfreader/ReaderThumbView.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ScrollView.h"

class ReaderThumbsView;

class ReaderThumbsViewDelegate {
public:
    virtual ~ReaderThumbsViewDelegate() = default;
    virtual size_t numberOfThumbsInThumbsView(ReaderThumbsView& thumbsView) = 0;
    virtual std::shared_ptr<ReaderThumbView> thumbsViewThumbCellWithFrame(ReaderThumbsView& thumbsView,
                                                                         const platform::Rect& frame) = 0;
    virtual void thumbsViewUpdateThumbCell(ReaderThumbsView& thumbsView, ReaderThumbView& cell, long index) = 0;
    virtual void thumbsViewDidSelectThumbWithIndex(ReaderThumbsView& thumbsView, long index) = 0;
    // Optional: a cell refreshed in place, and a long press.
    virtual bool respondsToRefreshThumbCell() const { return false; }
    virtual void thumbsViewRefreshThumbCell(ReaderThumbsView& /*thumbsView*/, ReaderThumbView& /*cell*/, long /*index*/) {}
    virtual bool respondsToDidPressThumb() const { return false; }
    virtual void thumbsViewDidPressThumbWithIndex(ReaderThumbsView& /*thumbsView*/, long /*index*/) {}
};

class ReaderThumbsView : public platform::ScrollView, private platform::ScrollViewDelegate {
public:
    // The tag of a cell that shows no index (queued or just made).
    static constexpr int kNoIndex = INT_MIN;
    static constexpr double kMinimumPressDuration = 0.8;

    static std::shared_ptr<ReaderThumbsView> create(const platform::Rect& frame);
    ~ReaderThumbsView() override;
    std::string className() const override { return "ReaderThumbsView"; }

    ReaderThumbsViewDelegate* delegate() const { return delegate_; }
    // Held weakly: the owner clears it before it goes.
    void setDelegate(ReaderThumbsViewDelegate* delegate) { delegate_ = delegate; }

    // Taken only once, and only a non-zero size.
    void setThumbSize(platform::Size size);
    platform::Size thumbSize() const { return thumbSize_; }

    // Rebuild the grid, with the row of `index` centred, or at `offset`. Both need a delegate and
    // a cell size (a programming error otherwise).
    void reloadThumbsCenterOnIndex(long index);
    void reloadThumbsContentOffset(platform::Point offset);
    void refreshThumbWithIndex(long index);
    void refreshVisibleThumbs();
    // The content offset as it would be without the top inset.
    platform::Point insetContentOffset() const;

    // Geometry, read by the screen and tests.
    long columns() const { return thumbsX_; }
    long rows() const { return thumbsY_; }
    long leftMargin() const { return thumbX_; }
    size_t thumbCount() const { return thumbCount_; }
    platform::Rect thumbCellFrameForIndex(long index) const;
    // The indexes shown at the current offset (empty without cells).
    std::set<long> visibleIndexSetForContentOffset() const;
    ReaderThumbView* thumbCellContainingPoint(platform::Point point) const;
    const std::vector<std::shared_ptr<ReaderThumbView>>& visibleCells() const { return thumbCellsVisible_; }
    const std::vector<std::shared_ptr<ReaderThumbView>>& queuedCells() const { return thumbCellsQueue_; }
    ReaderThumbView* touchedCell() const { return touchedCell_.get(); }

    void layoutSubviews() override;
    void touchesBegan(const std::vector<platform::Touch>& touches, const platform::Event& event) override;
    void touchesMoved(const std::vector<platform::Touch>& touches, const platform::Event& event) override;
    void touchesEnded(const std::vector<platform::Touch>& touches, const platform::Event& event) override;
    void touchesCancelled(const std::vector<platform::Touch>& touches, const platform::Event& event) override;

private:
    explicit ReaderThumbsView(const platform::Rect& frame);
    void setUp();
    void scrollViewDidScroll(platform::ScrollView& scrollView) override;
    void updateContentSize(size_t count);
    void requeueThumbCell(const std::shared_ptr<ReaderThumbView>& cell);
    void requeueAllThumbCells();
    std::shared_ptr<ReaderThumbView> dequeueThumbCellWithFrame(const platform::Rect& frame);
    void showCellForIndex(long index);
    void handleTapGesture(platform::GestureRecognizer& recognizer);
    void handlePressGesture(platform::GestureRecognizer& recognizer);
    void clearTouchedCell();
    void resetLastContentOffset();
    // The shared first steps of a reload: the cells back to the queue, the new count and content
    // size; `limit` is the largest top offset. False without a delegate or a cell size.
    bool beginReload(double& limit);
    void finishReload(double y, double limit);

    std::vector<std::shared_ptr<ReaderThumbView>> thumbCellsQueue_;
    std::vector<std::shared_ptr<ReaderThumbView>> thumbCellsVisible_;
    platform::Point lastContentOffset_;
    ReaderThumbsViewDelegate* delegate_ = nullptr;
    platform::Size thumbSize_;
    long thumbsX_ = 0;
    size_t thumbCount_ = 0;
    long thumbX_ = 0;
    bool canUpdate_ = true;
    long thumbsY_ = 0;
    platform::Size lastViewSize_;
    bool laidOut_ = false;
    std::shared_ptr<ReaderThumbView> touchedCell_;
};
