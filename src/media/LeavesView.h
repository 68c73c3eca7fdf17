#pragma once
// The page curl: the top page is cut at a vertical line, the leaf edge, that moves with the
// finger; the part beyond the edge is folded back and shows the page's mirrored back under a light
// wash, with shadows on both sides of the fold, over the page below. It pages through page views
// that its data source gives, by finger or as a one-shot turn for a page-control choice. Its
// layers are built for each turn and removed after it.
//
// LeavesCache keeps drawn page pictures by index; pages may be drawn on another thread.
//
// Main thread only (the cache excepted).

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Layer.h"

typedef struct _cairo cairo_t;

class LeavesView;

// Every question is optional.
class LeavesViewDataSource {
public:
    virtual ~LeavesViewDataSource() = default;
    virtual uint64_t numberOfPagesInLeavesView(LeavesView& /*leavesView*/) { return 0; }
    virtual int64_t getCenterIndex() { return 0; }
    virtual std::shared_ptr<platform::View> getViewForIndex(int64_t /*index*/) { return nullptr; }
    virtual std::shared_ptr<platform::View> getPageControlSelectedPage() { return nullptr; }
    // A turn back was tried on the first page.
    virtual void didFlipperReachInnerBound() {}
    // A one-shot turn ended.
    virtual void animationDidFinishInOneShot() {}
    // Drawing for the cache: the page of `index` into `context` (its clip is the page).
    virtual void renderPageAtIndex(uint64_t /*index*/, cairo_t* /*context*/) {}
    virtual void precachePageAtIndex(uint64_t /*index*/, cairo_t* /*context*/) {}
    virtual int64_t currentArticleIndex() { return 0; }
    virtual void renderPageForView(platform::View& /*view*/, cairo_t* /*context*/, const std::string& /*name*/) {}
};

class LeavesViewDelegate {
public:
    virtual ~LeavesViewDelegate() = default;
    virtual void leavesViewWillTurnToPageAtIndex(LeavesView& /*leavesView*/, uint64_t /*index*/) {}
    virtual void leavesViewDidTurnToPageAtIndex(LeavesView& /*leavesView*/, uint64_t /*index*/) {}
    // The end of a finger turn (sent without a name or context).
    virtual void animationDidStop(const std::string& /*animationID*/, bool /*finished*/, void* /*context*/) {}
};

class LeavesCache {
public:
    explicit LeavesCache(platform::Size pageSize) : mPageSize(pageSize) {}

    platform::Size pageSize() const;
    // Stores the size and empties the cache.
    void setPageSize(platform::Size size);
    LeavesViewDataSource* dataSource() const { return mDataSource; }
    void setDataSource(LeavesViewDataSource* dataSource) { mDataSource = dataSource; }

    // The page drawn through the data source into a picture of the page size.
    std::optional<platform::Image> imageForPageIndex(uint64_t index);
    // The cached picture, drawn and kept when there is none.
    std::optional<platform::Image> cachedImageForPageIndex(uint64_t index);
    void precacheImageForPageIndexNumber(uint64_t index) { cachedImageForPageIndex(index); }
    // The page below drawn through the data source's precaching call.
    std::optional<platform::Image> precacheBottomImageForIndex(uint64_t index);
    void precacheImageForPageIndex(uint64_t /*index*/) {}
    // Keeps only the pages at most 2 away from `index`.
    void minimizeToPageIndex(uint64_t index);
    void flush();
    // Indexes held (tests).
    std::vector<uint64_t> cachedIndexes() const;
    void store(uint64_t index, platform::Image image);

private:
    std::optional<platform::Image> draw(uint64_t index, bool bottom);

    mutable std::mutex mLock;
    platform::Size mPageSize;
    LeavesViewDataSource* mDataSource = nullptr;
    std::map<uint64_t, platform::Image> mPageCache;
};

class LeavesView : public platform::LayerHostView {
public:
    explicit LeavesView(const platform::Rect& frame);
    ~LeavesView() override;
    std::string className() const override { return "LeavesView"; }

    static constexpr int kForward = 0;
    static constexpr int kBackward = 1;
    static constexpr double kDragThreshold = 5;
    static constexpr double kSettleDelay = 0.25;
    static constexpr double kOneShotDelay = 0.5;

    // What an interface file's curl does on waking: its layers, then its cache.
    void awakeFromNib();
    void initialize();

    LeavesViewDataSource* dataSource() const { return mDataSource; }
    void setDataSource(LeavesViewDataSource* dataSource);
    LeavesViewDelegate* delegate() const { return mDelegate; }
    void setDelegate(LeavesViewDelegate* delegate) { mDelegate = delegate; }
    void reloadData();

    // ---- the fold ----
    double leafEdge() const { return mLeafEdge; }
    void setLeafEdge(double edge);
    void setUpLayers();
    void setLayerFrames();
    void getImages();
    void getPageControllerSelectedImages();

    // ---- pages ----
    uint64_t currentPageIndex() const { return mCurrentPageIndex; }
    void setCurrentPageIndex(uint64_t index);
    uint64_t numberOfPages() const { return mNumberOfPages; }
    void setTotalNoOfPages(uint64_t count) { mNumberOfPages = count; }
    const std::shared_ptr<platform::View>& currentView() const { return mCurrentView; }
    const std::shared_ptr<platform::View>& updatedView() const { return mUpdatedView; }
    void prepareArticleViews();
    void preparePageControlPages();

    // ---- turns ----
    int getSwipeDirection() const;
    int swipeDirection() const { return mSwipeDirection; }
    void setSwipeDirection(int direction) { mSwipeDirection = direction; }
    bool isValidGesture();
    void panned(platform::GestureRecognizer& recognizer);
    void swipeRightAction();
    void swipeLeftAction();
    void animateToRight();
    void animateToLeft();
    void didTurnPageBackward();
    void cleanUpAnimation();
    void disableGesture();
    bool isOneShotAnimation() const { return mIsOneShotAnimation; }
    void setIsOneShotAnimation(bool on) { mIsOneShotAnimation = on; }
    bool isPageControlSet() const { return mIsPageControlSet; }
    void setIsPageControlSet(bool on) { mIsPageControlSet = on; }
    bool interactionLocked() const { return mInteractionLocked; }
    platform::PanGestureRecognizer* panGestureRecognizer() const { return mPan.get(); }

    // ---- tap zones ----
    double preferredTargetWidth() const { return mPreferredTargetWidth; }
    void setPreferredTargetWidth(double width);
    double targetWidth() const;
    void updateTargetRects();
    platform::Rect nextPageRect() const { return mNextPageRect; }
    platform::Rect prevPageRect() const { return mPrevPageRect; }
    bool touchedNextPage() const { return mNextPageRect.contains(mTouchBeganPoint); }
    bool touchedPrevPage() const { return mPrevPageRect.contains(mTouchBeganPoint); }
    double dragThreshold() const { return kDragThreshold; }
    bool hasPrevPage() const { return mCurrentPageIndex > 0; }
    bool hasNextPage() const { return mCurrentPageIndex + 1 < mNumberOfPages; }

    // Draws `view` into `context` scaled to fit the context's clip.
    void renderPageForView(platform::View& view, cairo_t* context, const std::string& name);
    // The transform that scales `inner` to fit in `outer` and centres it in (0, 0, outer size).
    static platform::AffineTransform aspectFit(const platform::Rect& inner, const platform::Rect& outer);

    LeavesCache* pageCache() const { return mPageCache.get(); }
    platform::Size pageSize() const { return mPageSize; }

    // The layers (nil outside a turn).
    platform::Layer* topPage() const { return mTopPage.get(); }
    platform::Layer* topPageReverse() const { return mTopPageReverse.get(); }
    platform::Layer* topPageReverseImage() const { return mTopPageReverseImage.get(); }
    platform::Layer* bottomPage() const { return mBottomPage.get(); }
    platform::Layer* topPageShadow() const { return mTopPageShadow.get(); }
    platform::Layer* topPageOverlay() const { return mTopPageOverlay.get(); }
    platform::Layer* bottomPageShadow() const { return mBottomPageShadow.get(); }
    platform::Layer* topPageReverseShading() const { return mTopPageReverseShading.get(); }
    platform::Layer* topPageReverseOverlay() const { return mTopPageReverseOverlay.get(); }

protected:
    void layoutSubviews() override;

private:
    void later(double seconds, std::function<void(LeavesView&)> step);
    void showPages(std::shared_ptr<platform::View> current, std::shared_ptr<platform::View> updated);
    void showImages(const std::shared_ptr<platform::View>& top, const std::shared_ptr<platform::View>& bottom);
    void stepEdge(double target, int step);
    void startOneShot(int direction);
    void removeLayers();

    LeavesViewDataSource* mDataSource = nullptr;
    LeavesViewDelegate* mDelegate = nullptr;
    std::shared_ptr<platform::PanGestureRecognizer> mPan;
    std::unique_ptr<LeavesCache> mPageCache;
    double mLeafEdge = 1.0;
    uint64_t mCurrentPageIndex = 0;
    uint64_t mNumberOfPages = 0;
    std::shared_ptr<platform::View> mCurrentView;
    std::shared_ptr<platform::View> mUpdatedView;
    int mSwipeDirection = kForward;
    bool mIsOneShotAnimation = false;
    bool mIsPageControlSet = false;
    double mStartingPoint = 0;
    double mCurrentPoint = 0;
    platform::Point mTouchBeganPoint;
    bool mInteractionLocked = false;
    double mPreferredTargetWidth = 0;
    platform::Rect mNextPageRect;
    platform::Rect mPrevPageRect;
    platform::Size mPageSize;
    bool mBackgroundRendering = false;
    bool mIsPanActive = false;
    bool mFirstChangeDone = false;

    std::shared_ptr<platform::Layer> mTopPage, mTopPageOverlay, mTopPageReverse, mTopPageReverseImage,
        mTopPageReverseOverlay, mBottomPage;
    std::shared_ptr<platform::GradientLayer> mTopPageShadow, mTopPageReverseShading, mBottomPageShadow;
};
