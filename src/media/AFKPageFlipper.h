#pragma once
// The page-flip pager: the container view of the paged screens. A page turns over the vertical
// centre line like a leaf of a book, following a horizontal drag (its pan recogniser) or, when the
// user picks a page in the page control, as a one-shot turn. The screen (the data source) keeps
// the page views, the current index and the page control; the pager only animates between the two
// page views the data source gives it.
//
// While a turn runs the two page views are hidden (alpha 0) and layers show pictures of them: a
// background of two halves and the leaf, hinged on the centre line, whose front and back faces
// show the halves that turn over. The drag's progress sets the leaf's angle; on release the turn
// completes or is given up, the leaf finishing its move in at most half a second. Delays run on
// the main loop (virtual time in tests).
//
// Main thread only.

#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Layer.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class AFKPageFlipper;

class AFKPageFlipperDataSource {
public:
    virtual ~AFKPageFlipperDataSource() = default;
    virtual long numberOfPagesForPageFlipper(AFKPageFlipper& flipper) = 0;
    // The page view for an index (nil: none).
    virtual std::shared_ptr<platform::View> viewForPage(long index, AFKPageFlipper& flipper) = 0;
    // Index of the page shown.
    virtual int32_t getCenterIndex() = 0;
    // A finger turn completed (sent without a name or context).
    virtual void animationDidStop(const std::string& /*animationID*/, bool /*finished*/, void* /*context*/) {}
    // A page-control turn ended.
    virtual void animationDidFinishInOneShot() {}
    // A turn was given up.
    virtual void validatePageControl() {}
    // The two pages of a page-control turn: the one shown and the one chosen.
    virtual std::shared_ptr<platform::View> getCurrentPage() { return nullptr; }
    virtual std::shared_ptr<platform::View> getPageControlSelectedPage() { return nullptr; }
    // A turn back was tried on the first page.
    virtual void didFlipperReachInnerBound() {}
};

class AFKPageFlipper : public platform::LayerHostView, private platform::GestureRecognizerDelegate {
public:
    explicit AFKPageFlipper(const platform::Rect& frame);
    ~AFKPageFlipper() override;
    std::string className() const override { return "AFKPageFlipper"; }

    // Directions: 0 forward (the right half turns over to the left), 1 back (the left half turns
    // over to the right), 2 no turn (a page-control choice of the page shown).
    static constexpr int kForward = 0;
    static constexpr int kBackward = 1;
    static constexpr int kNoTurn = 2;

    // Perspective of the leaf (an eye 2500 points away) and the angle past which a turn counts.
    static constexpr double kPerspective = 0.0004;
    static constexpr double kDoneAngle = -1.750783;
    static constexpr double kFinishDuration = 0.5;   // a whole leaf's finishing move
    static constexpr double kCleanupDelay = 0.1;
    static constexpr double kOneShotDelay = 0.1;
    static constexpr double kOneShotDuration = 2.0;

    // Held weakly (the screen owns the pager). A data source gets a pan recogniser on the pager
    // (the previous one replaced); the page count is asked at once (0 for none).
    AFKPageFlipperDataSource* dataSource() const { return mDataSource; }
    void setDataSource(AFKPageFlipperDataSource* dataSource);
    platform::PanGestureRecognizer* panRecognizer() const { return mPan.get(); }

    // The frame changes; the page count is asked again and the current page kept below it.
    void setFrame(const platform::Rect& frame);

    // ---- the finger-driven turn ----
    void panned(platform::GestureRecognizer& recognizer);
    // 1 when the finger moved right of where the pan started, else 0.
    int getFlipDirection() const { return mCurrentPoint - mStartingPoint > 0 ? kBackward : kForward; }
    // Whether a turn may start now in the current direction (the stored one during a page-control
    // turn, the finger's otherwise).
    bool isGestureAvailable();

    // ---- the page-control turn ----
    void setFlipperDirection(int direction) { mFlipDirection = direction; }
    void setFlipDirection(int direction) { mFlipDirection = direction; }
    int getFlipperDirection() const { return mFlipDirection; }
    int flipDirection() const { return mFlipDirection; }
    bool isPageControlSet() const { return mIsPageControlSet; }
    void setIsPageControlSet(bool set) { mIsPageControlSet = set; }
    void performAnimation();
    // Pans are ignored from now on (the screen pages by other means).
    void setIsAnimatingThroughManually() { mIsAnimatingThroughManually = true; }
    bool isAnimatingThroughManually() const { return mIsAnimatingThroughManually; }
    // Prepares the page-control pages, starts the layers and turns back in one shot.
    void performTappingEffect();

    // ---- progress ----
    // Moves the leaf to `progress` (0 the start, 1 the end of the turn); with `notice` the turn
    // ends there (completed or given up, as the angle says), with `animate` over the share of
    // half a second the move covers.
    void setFlipProgress(double progress, bool notice, bool animate);
    void flipPage() { setFlipProgress(1.0, true, true); }

    // ---- steps ----
    void initFlip();
    void cleanupFlip();
    void removeFromView();
    void prepareNextAndPreviousImage();
    void preparePageControlPages();
    void performNextOrPrevAnimation();
    void performAnimationInOneShot();

    // ---- state ----
    const std::shared_ptr<platform::View>& currentView() const { return mCurrentView; }
    void setCurrentView(std::shared_ptr<platform::View> view) { mCurrentView = std::move(view); }
    const std::shared_ptr<platform::View>& updatedView() const { return mUpdatedView; }
    void setUpdatedView(std::shared_ptr<platform::View> view) { mUpdatedView = std::move(view); }
    int64_t currentPage() const { return mCurrentPage; }
    void setCurrentPage(int64_t page) { mCurrentPage = page; }
    int64_t numberOfPages() const { return mNumberOfPages; }
    void setNumberOfPages(int64_t count) { mNumberOfPages = count; }
    bool isPanActive() const { return mIsPanActive; }
    void setIsPanActive(bool active) { mIsPanActive = active; }
    bool disabled() const { return mDisabled; }
    void setDisabled(bool disabled) { mDisabled = disabled; }
    // A turn runs (from its first move to its clean-up).
    bool isAnimating() const { return mAnimating; }
    double startFlipAngle() const { return mStartFlipAngle; }
    double endFlipAngle() const { return mEndFlipAngle; }
    double currentAngle() const { return mCurrentAngle; }
    // The turn's layers (nil while no turn runs).
    platform::Layer* backgroundAnimationLayer() const { return mBackgroundAnimationLayer.get(); }
    platform::Layer* flipAnimationLayer() const { return mFlipAnimationLayer.get(); }

protected:
    void layoutSubviews() override;

private:
    bool gestureRecognizerShouldBegin(platform::GestureRecognizer& recognizer) override;
    void refreshPageCount();
    // Runs `step` on the pager `seconds` from now, unless the pager is gone by then.
    void later(double seconds, std::function<void(AFKPageFlipper&)> step);
    void giveUpPan();
    // The two pages of a turn join the pager; the pages of the last turn leave it.
    void showPages(std::shared_ptr<platform::View> current, std::shared_ptr<platform::View> updated);

    AFKPageFlipperDataSource* mDataSource = nullptr;
    std::shared_ptr<platform::PanGestureRecognizer> mPan;
    int64_t mNumberOfPages = 0;
    int64_t mCurrentPage = -1;
    std::shared_ptr<platform::View> mCurrentView;
    std::shared_ptr<platform::View> mUpdatedView;
    int mFlipDirection = kForward;
    // The direction the running turn was built for.
    int mTurnDirection = kForward;
    double mStartingPoint = 0;
    double mCurrentPoint = 0;
    double mStartFlipAngle = 0;
    double mEndFlipAngle = 0;
    double mCurrentAngle = 0;
    std::shared_ptr<platform::Layer> mBackgroundAnimationLayer;
    std::shared_ptr<platform::Layer> mFlipAnimationLayer;
    bool mIsPageControlSet = false;
    bool mIsAnimating = false;
    bool mIsAnimatingThroughManually = false;
    bool mAnimating = false;
    bool mSetNewViewOnCompletion = false;
    bool mValidationFlag = false;
    bool mIsPanActive = false;
    bool mDisabled = false;
    // Pan state: the first change was handled; the page at the start of the pan.
    bool mInitialized = false;
    int64_t mOldPage = -1;
};
