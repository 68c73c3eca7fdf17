/*
 * Replaces one page view by another while a picture of half a page swings about the centre line. A
 * drag enters through panned, which prepares the pages, builds the layers with initFlip and moves
 * the leaf with setFlipProgress; a page-control choice enters through performAnimation or
 * performTappingEffect and makes one timed move. Both end in cleanupFlip, which swaps the views if
 * mSetNewViewOnCompletion is set, and then in removeFromView, which drops the layers a moment
 * later. Until then the flags and the layers themselves make isGestureAvailable refuse another
 * turn. mTurnDirection stays as initFlip set it, while mFlipDirection follows the finger.
 */
#include "media/AFKPageFlipper.h"

#include <cmath>

#include "core/UIView+Extended.h"
#include "media/TurnPages.h"
#include "platform/MainLoop.h"
#include "platform/ui/Animation.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
// The forward turn's leaf starts nearly flat on the left, a little lifted so that it shows.
constexpr double kForwardLeafAngle = -10 * kPi / 11;
// About 0.0016 short of the half turn, so a one-shot turn back stops just before the leaf lies
// flat.
constexpr double kOneShotBackAngle = -3.14;
// A drag's release counts its velocity over this many seconds ahead.
constexpr double kVelocityLookAhead = 0.25;
// Puts the background halves far behind the leaf, whose free edge changes depth as it turns.
constexpr double kBackgroundDepth = -300000;

}  // namespace

AFKPageFlipper::AFKPageFlipper(const platform::Rect& frame) : platform::LayerHostView(frame) {}

AFKPageFlipper::~AFKPageFlipper() {
    if (mPan) mPan->setDelegate(nullptr);
    mDataSource = nullptr;
    mCurrentView.reset();
    mUpdatedView.reset();
}

void AFKPageFlipper::setDataSource(AFKPageFlipperDataSource* dataSource) {
    if (dataSource) {
        // One pan takes the drags: a later data source replaces the recogniser.
        if (mPan) removeGestureRecognizer(mPan.get());
        mPan = std::make_shared<platform::PanGestureRecognizer>([this](platform::GestureRecognizer& r) { panned(r); });
        mPan->setDelegate(this);
        addGestureRecognizer(mPan);
    }
    // A null source leaves the old recogniser attached, but its drags start no turn, since
    // isGestureAvailable refuses without a source.
    mDataSource = dataSource;
    mNumberOfPages = mDataSource ? mDataSource->numberOfPagesForPageFlipper(*this) : 0;
}

void AFKPageFlipper::refreshPageCount() {
    mNumberOfPages = mDataSource ? mDataSource->numberOfPagesForPageFlipper(*this) : 0;
}

void AFKPageFlipper::setFrame(const platform::Rect& frame) {
    platform::View::setFrame(frame);
    refreshPageCount();
    if (mCurrentPage > mNumberOfPages) mCurrentPage = mNumberOfPages;
}

void AFKPageFlipper::layoutSubviews() {
    platform::LayerHostView::layoutSubviews();
    refreshPageCount();
    if (mCurrentPage > mNumberOfPages) mCurrentPage = mNumberOfPages;
}

// Only sideways drags turn pages: the pages keep the others.
bool AFKPageFlipper::gestureRecognizerShouldBegin(platform::GestureRecognizer& recognizer) {
    auto* pan = dynamic_cast<platform::PanGestureRecognizer*>(&recognizer);
    if (!pan) return true;
    const platform::Point v = pan->velocityInView(this);
    // A tie counts as sideways: a velocity of (300, -300) starts the pan.
    return std::fabs(v.x) >= std::fabs(v.y);
}

void AFKPageFlipper::later(double seconds, std::function<void(AFKPageFlipper&)> step) {
    std::weak_ptr<platform::View> weakSelf = weak_from_this();
    // The weak reference lets the pager go while a step is pending; the step is then skipped. The
    // cast holds because the reference was taken from this very pager.
    platform::MainLoop::main().postAfter(seconds, [weakSelf, step = std::move(step)] {
        if (auto self = std::static_pointer_cast<AFKPageFlipper>(weakSelf.lock())) step(*self);
    });
}

// ---- availability -------------------------------------------------------------------------------

bool AFKPageFlipper::isGestureAvailable() {
    // The layers outlive the flags by kCleanupDelay, so they are checked as well: a turn started
    // in that time would meet the layers of the last one.
    if (mIsAnimating || mIsAnimatingThroughManually || mBackgroundAnimationLayer || mFlipAnimationLayer) return false;
    if (!mDataSource) return false;
    const int direction = mIsPageControlSet ? mFlipDirection : getFlipDirection();
    const int64_t centre = mDataSource->getCenterIndex();
    refreshPageCount();
    // With 5 pages, centre 3 may turn forward (4 < 5) and centre 4 may not (5 < 5 fails).
    if (direction == kForward) return centre + 1 < mNumberOfPages;
    if (direction == kBackward) {
        if (centre > 0) return true;
        // This query has a side effect: each refused turn back on the first page tells the data
        // source.
        if (mDataSource) mDataSource->didFlipperReachInnerBound();
        return false;
    }
    return false;
}

// ---- the finger-driven turn ---------------------------------------------------------------------

void AFKPageFlipper::panned(platform::GestureRecognizer& recognizer) {
    // A page-control turn owns the layers, so a drag must not move its leaf.
    if (mIsAnimatingThroughManually) return;
    auto* pan = dynamic_cast<platform::PanGestureRecognizer*>(&recognizer);
    if (!pan) return;
    refreshPageCount();
    const double t = pan->translationInView(this).x;
    const double width = bounds().width();
    using State = platform::GestureRecognizerState;
    switch (pan->state()) {
    case State::Began:
        // The translation need not be zero when the pan begins, so the direction is measured from
        // this value.
        mStartingPoint = t;
        mCurrentPoint = t;
        mInitialized = false;
        mAnimating = false;
        mSetNewViewOnCompletion = false;
        break;
    case State::Changed: {
        mCurrentPoint = t;
        double p = width > 0 ? t / width : 0;
        mFlipDirection = getFlipDirection();
        // The leaf follows the finger only on the side the turn goes to.
        if ((mFlipDirection == kBackward && p < 0) || (mFlipDirection == kForward && p > 0)) p = 0;
        // Only the first change of a drag decides whether a turn starts; later ones just move the
        // leaf. The data source thus hears of the inner bound at most once per drag.
        if (!mInitialized) {
            mInitialized = true;
            mOldPage = mCurrentPage;
            if (isGestureAvailable()) {
                prepareNextAndPreviousImage();
                mAnimating = true;
                // Set only when layers are built; mAnimating is also set for a refused drag, and
                // is what isAnimating reports.
                mIsAnimating = true;
                initFlip();
            } else {
                mAnimating = true;
                // Marks a refused drag, so that its release cleans up instead of finishing a turn
                // that was never built.
                mValidationFlag = true;
            }
        }
        // After the finger went back past the start, the leaf of the turn's side stays flat.
        if (mIsAnimating && mFlipDirection != mTurnDirection) p = 0;
        setFlipProgress(std::fabs(p), false, false);
        break;
    }
    case State::Ended: {
        if (mValidationFlag || !mIsAnimating) {
            mValidationFlag = false;
            cleanupFlip();
            break;
        }
        const double v = pan->velocityInView(this).x;
        // At width 1000, a release at -200 with velocity -1400 projects to (-200 - 350) / 1000 =
        // -0.55, enough to complete a forward turn, though the finger covered only a fifth of the
        // width.
        const double projected = width > 0 ? (t + v * kVelocityLookAhead) / width : 0;
        // The turn completes only towards the side it was built for.
        const bool towardsTurn = (mTurnDirection == kBackward) ? projected > 0 : projected < 0;
        if (std::fabs(projected) > 0.5 && towardsTurn && getFlipDirection() == mTurnDirection) {
            mSetNewViewOnCompletion = true;
            setFlipProgress(1.0, true, true);
        } else {
            giveUpPan();
        }
        break;
    }
    case State::Failed:
    case State::Cancelled:
        // A pan taken away mid-turn is given up, so that no page stays hidden.
        if (mValidationFlag || !mIsAnimating) {
            mValidationFlag = false;
            // mAnimating is still false when the pan ended before its first change, and then there
            // is nothing to clean up.
            if (mAnimating) cleanupFlip();
            break;
        }
        giveUpPan();
        break;
    default:
        break;
    }
}

void AFKPageFlipper::giveUpPan() {
    // With the flag down, cleanupFlip keeps the current view and removes the updated one. The move
    // to progress 0 counts as abandoned in setFlipProgress, which tells the data source.
    mSetNewViewOnCompletion = false;
    setFlipProgress(0.0, true, true);
    mCurrentPage = mOldPage;
}

void AFKPageFlipper::showPages(std::shared_ptr<platform::View> current, std::shared_ptr<platform::View> updated) {
    ZVTakeTurnPages(*this, mCurrentView, mUpdatedView, std::move(current), std::move(updated));
}

void AFKPageFlipper::prepareNextAndPreviousImage() {
    if (!mDataSource) return;
    const int64_t centre = mDataSource->getCenterIndex();
    std::shared_ptr<platform::View> current = mDataSource->viewForPage(centre, *this);
    // The neighbour's index is not checked here: isGestureAvailable must have agreed first, as it
    // does in panned.
    std::shared_ptr<platform::View> updated =
        mDataSource->viewForPage(getFlipDirection() == kForward ? centre + 1 : centre - 1, *this);
    showPages(current, updated);
}

void AFKPageFlipper::preparePageControlPages() {
    if (!mDataSource) return;
    // Both pages come from the data source without an index, so the chosen page need not be a
    // neighbour of the one shown.
    std::shared_ptr<platform::View> current = mDataSource->getCurrentPage();
    std::shared_ptr<platform::View> updated = mDataSource->getPageControlSelectedPage();
    showPages(current, updated);
}

// ---- the layers ---------------------------------------------------------------------------------

namespace {

std::shared_ptr<platform::Layer> halfLayer(const platform::Rect& frame, platform::ContentsGravity gravity,
                                           const std::optional<platform::Image>& image) {
    auto layer = std::make_shared<platform::Layer>();
    layer->setFrame(frame);
    // The picture shows a whole page and the frame is half as wide: Left gravity keeps its left
    // half in view, Right its right half, and the mask cuts off the rest.
    layer->setContentsGravity(gravity);
    layer->setMasksToBounds(true);
    layer->setContents(image);
    return layer;
}

std::shared_ptr<platform::Layer> faceLayer(double w, double h, platform::ContentsGravity gravity,
                                           const std::optional<platform::Image>& image) {
    auto face = halfLayer(platform::Rect(0, 0, w, h), gravity, image);
    // A face turned away must vanish, or both faces of the leaf would show at once.
    face->setDoubleSided(false);
    return face;
}

std::optional<platform::Image> pictureOf(const std::shared_ptr<platform::View>& view) {
    return view ? imageByRenderingView(*view) : std::nullopt;
}

}  // namespace

void AFKPageFlipper::initFlip() {
    const double w = bounds().width(), h = bounds().height();
    // The pictures are taken before the views are hidden, since from then on only the layers show
    // the pages.
    const std::optional<platform::Image> current = pictureOf(mCurrentView);
    const std::optional<platform::Image> updated = pictureOf(mUpdatedView);
    if (mCurrentView) mCurrentView->setAlpha(0);
    if (mUpdatedView) mUpdatedView->setAlpha(0);

    const int d = mIsPageControlSet ? mFlipDirection : getFlipDirection();
    mFlipDirection = d;
    // Kept for the whole turn, because mFlipDirection changes when the finger crosses its starting
    // point.
    mTurnDirection = d;

    using platform::ContentsGravity;
    mBackgroundAnimationLayer = std::make_shared<platform::Layer>();
    mBackgroundAnimationLayer->setFrame(platform::Rect(0, 0, w, h));
    mBackgroundAnimationLayer->setZPosition(kBackgroundDepth);
    // The background shows what the leaf uncovers and what it will cover. Turning back, the new
    // page's left half lies under the leaf and the current right half waits to be covered; turning
    // forward, the current left half waits and the new right half lies beneath.
    mBackgroundAnimationLayer->addSublayer(
        halfLayer(platform::Rect(0, 0, w / 2, h), ContentsGravity::Left, d == kBackward ? updated : current));
    mBackgroundAnimationLayer->addSublayer(
        halfLayer(platform::Rect(w / 2, 0, w / 2, h), ContentsGravity::Right, d == kBackward ? current : updated));
    addLayer(mBackgroundAnimationLayer);

    // The leaf turns about its right edge, the pages' centre line.
    mFlipAnimationLayer = std::make_shared<platform::Layer>();
    // Must come before the frame: the layer's position is worked out from frame and anchor, so a
    // later change of anchor would shift the leaf sideways.
    mFlipAnimationLayer->setAnchorPoint({1.0, 0.5});
    mFlipAnimationLayer->setFrame(platform::Rect(0, 0, w / 2, h));
    auto front = faceLayer(w / 2, h, ContentsGravity::Left, d == kBackward ? current : updated);
    auto back = faceLayer(w / 2, h, ContentsGravity::Right, d == kBackward ? updated : current);
    // The back is turned half round in advance, so that its picture reads the right way once the
    // leaf has swung over to the right.
    back->setTransform(platform::Transform3D::perspectiveRotation(0, kPi));
    mFlipAnimationLayer->addSublayer(front);
    mFlipAnimationLayer->addSublayer(back);
    // At angle 0 the leaf covers the left half, at -pi the right half. A turn back therefore runs
    // from 0 to -pi and a forward turn from -pi to 0.
    if (d == kBackward) {
        mFlipAnimationLayer->setTransform(platform::Transform3D::perspectiveRotation(kPerspective, 0));
        mStartFlipAngle = mCurrentAngle = 0;
        mEndFlipAngle = -kPi;
    } else {
        mFlipAnimationLayer->setTransform(platform::Transform3D::perspectiveRotation(kPerspective, kForwardLeafAngle));
        mStartFlipAngle = mCurrentAngle = -kPi;
        mEndFlipAngle = 0;
    }
    addLayer(mFlipAnimationLayer);
}

void AFKPageFlipper::setFlipProgress(double progress, bool notice, bool animate) {
    // Linear between the ends: progress 0.25 is about -0.785 for a turn back and about -2.356 for
    // a forward one.
    const double angle = mStartFlipAngle + (mEndFlipAngle - mStartFlipAngle) * progress;
    const double span = mEndFlipAngle - mStartFlipAngle;
    // Uses the angle before this move: from progress 0.3 to 1 the leaf covers 0.7 of the span and
    // takes 0.35 seconds. An equal start and end would divide by zero, so that case takes no time.
    const double duration = animate && span != 0 ? std::fabs((angle - mCurrentAngle) / span) * kFinishDuration : 0;
    mCurrentAngle = angle;
    if (mFlipAnimationLayer) {
        mFlipAnimationLayer->removeAllAnimations();
        mFlipAnimationLayer->setTransform(platform::Transform3D::perspectiveRotation(kPerspective, angle), duration);
        if (duration > 0)
            platform::Animations::record(platform::AnimationRecord::Kind::Layer, "transform", duration, this);
    }
    if (!notice) return;
    // The turn's own direction: the finger's once it agreed with it (see panned).
    const int d = mIsAnimating ? mTurnDirection : getFlipDirection();
    // Progress 0 falls on the abandoned side in both directions (0 turning back, -pi forward) and
    // progress 1 on the completed side.
    const bool abandoned = (d == kBackward && angle > kDoneAngle) || (d == kForward && angle < kDoneAngle);
    later(duration, [](AFKPageFlipper& f) { f.cleanupFlip(); });
    if (abandoned) {
        // Sent at once, while the leaf is still moving back; a completed turn is reported only
        // after its move.
        if (mDataSource) mDataSource->validatePageControl();
    } else {
        later(duration, [](AFKPageFlipper& f) {
            if (f.mDataSource) f.mDataSource->animationDidStop("", false, nullptr);
        });
    }
}

void AFKPageFlipper::cleanupFlip() {
    mIsAnimating = false;
    mIsPanActive = false;
    mIsAnimatingThroughManually = false;
    mAnimating = false;
    if (mBackgroundAnimationLayer) {
        mBackgroundAnimationLayer->setZPosition(0);
        mBackgroundAnimationLayer->removeAllAnimations();
    }
    if (mFlipAnimationLayer) mFlipAnimationLayer->removeAllAnimations();
    if (mSetNewViewOnCompletion) {
        // Both members may hold the same view, which must then stay in the pager.
        if (mCurrentView && mCurrentView != mUpdatedView) mCurrentView->removeFromSuperview();
        if (mUpdatedView) mCurrentView = mUpdatedView;
        mSetNewViewOnCompletion = false;
    } else if (mUpdatedView && mUpdatedView != mCurrentView) {
        mUpdatedView->removeFromSuperview();
    }
    mUpdatedView.reset();
    if (mCurrentView) {
        mCurrentView->setAlpha(1);
        if (mCurrentView->superview() == this) bringSubviewToFront(mCurrentView.get());
    }
    // The layers stay up a little longer than the turn, so the page view is visible again before
    // they go.
    later(kCleanupDelay, [](AFKPageFlipper& f) { f.removeFromView(); });
}

void AFKPageFlipper::removeFromView() {
    // A turn that started meanwhile keeps its layers.
    if (mIsAnimating || mIsAnimatingThroughManually) return;
    if (mBackgroundAnimationLayer) mBackgroundAnimationLayer->removeFromSuperlayer();
    if (mFlipAnimationLayer) mFlipAnimationLayer->removeFromSuperlayer();
    mBackgroundAnimationLayer.reset();
    mFlipAnimationLayer.reset();
}

// ---- the page-control turn ----------------------------------------------------------------------

void AFKPageFlipper::performAnimation() {
    // Must come before mIsAnimatingThroughManually is set, since that flag makes the check fail.
    // The stored direction is used only if mIsPageControlSet was set beforehand.
    if (!isGestureAvailable()) return;
    preparePageControlPages();
    mIsAnimatingThroughManually = true;
    initFlip();
    performNextOrPrevAnimation();
}

void AFKPageFlipper::performTappingEffect() {
    preparePageControlPages();
    mFlipDirection = kBackward;
    // Set before initFlip, which would otherwise take the finger's direction instead of the stored
    // one. cleanupFlip does not clear this flag.
    mIsPageControlSet = true;
    mIsAnimatingThroughManually = true;
    initFlip();
    performNextOrPrevAnimation();
}

void AFKPageFlipper::performNextOrPrevAnimation() {
    if (mFlipAnimationLayer) mFlipAnimationLayer->removeAllAnimations();
    // The delay lets the new layers stand at their start angle before the move begins.
    later(kOneShotDelay, [](AFKPageFlipper& f) { f.performAnimationInOneShot(); });
}

void AFKPageFlipper::performAnimationInOneShot() {
    const double angle = mFlipDirection == kBackward ? kOneShotBackAngle : 0.0;
    if (mFlipAnimationLayer) {
        mFlipAnimationLayer->setTransform(platform::Transform3D::perspectiveRotation(kPerspective, angle), kOneShotDuration);
        platform::Animations::record(platform::AnimationRecord::Kind::Layer, "transform", kOneShotDuration, this);
    }
    mCurrentAngle = angle;
    // A one-shot turn cannot be given up, so the clean-up is told in advance to take the new view.
    mSetNewViewOnCompletion = true;
    later(kOneShotDuration, [](AFKPageFlipper& f) {
        // The clean-up runs first, so currentView is already the chosen page when the data source
        // is told; the layers are still up at that moment.
        f.cleanupFlip();
        if (f.mDataSource) f.mDataSource->animationDidFinishInOneShot();
    });
}
