/*
 * Shows a page turning like a leaf: three layers holding pictures of the pages lie over the live
 * views, and one number, the leaf edge from 0 to 1, places and shades them. A pan asks the data
 * source whether the turn is allowed, takes the two views, builds the layers, fills them and then
 * moves the edge with the finger; on release the edge settles and a delayed step takes the layers
 * away. A page-control turn follows the same path with a chosen page and a stepped edge. Beside
 * this, a cache behind a lock keeps painted page images for the current page size.
 */
#include "media/LeavesView.h"

#include <algorithm>
#include "platform/LazyDrawing.h"
#include <cmath>

#include "core/UIView+Extended.h"
#include "core/ZVPixbuf.h"
#include "platform/LazyPixbuf.h"
#include "media/TurnPages.h"
#include "platform/MainLoop.h"
#include "platform/ui/Animation.h"
#include "screens/richtext/ZLDrawingSurface.h"

namespace {

constexpr double kShadowWidth = 40;
// One point wider than the inset, so the shading reaches just past the right end of the reverse
// side, where the page layer's mask cuts it.
constexpr double kShadingWidth = 51;
constexpr double kShadingInset = 50;
constexpr double kMinimumTargetWidth = 28;
constexpr double kPageRadius = 2;  // pages kept around the current one

// Dark to clear, so the start point given to shadowLayer() is the dark end and the end point tells
// which way the shadow fades.
std::vector<platform::Color> shadowColors() {
    return {platform::Color::blackColor().withAlpha(0.6), platform::Color::clearColor()};
}

// Paints `image` into `context` through `transform` (points of the image to the context's).
void drawImage(cairo_t* context, const platform::Image& image, const platform::AffineTransform& transform) {
    ZVPixbuf pixbuf = ZVDecodePixbuf(image);
    if (!pixbuf) pixbuf = ZVPixbufFromPixels(image);
    if (!pixbuf) return;
    const int w = gdk_pixbuf_get_width(pixbuf.get()), h = gdk_pixbuf_get_height(pixbuf.get());
    const int channels = gdk_pixbuf_get_n_channels(pixbuf.get()), rowstride = gdk_pixbuf_get_rowstride(pixbuf.get());
    const guchar* pixels = gdk_pixbuf_get_pixels(pixbuf.get());
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    // Cairo answers a failed creation with an error surface, not null, so the status has to be
    // tested before its data is written to.
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return;
    }
    // Cairo needs a flush before its pixels are touched directly and a mark_dirty afterwards, or
    // it may paint from older contents.
    cairo_surface_flush(surface);
    unsigned char* out = cairo_image_surface_get_data(surface);
    const int outStride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(out + y * outStride);
        for (int x = 0; x < w; ++x) {
            // Rows are found through the stride, because a pixbuf may pad them beyond width times
            // channels.
            const guchar* p = pixels + y * rowstride + x * channels;
            const uint32_t a = channels == 4 ? p[3] : 255;
            // ARGB32 holds colours already multiplied by alpha. The 127 rounds to the nearest
            // value: a colour of 200 at alpha 128 gives 25727 / 255 = 100, and at alpha 255 each
            // colour stays as it was.
            auto pre = [a](uint32_t c) { return (c * a + 127) / 255; };
            row[x] = (a << 24) | (pre(p[0]) << 16) | (pre(p[1]) << 8) | pre(p[2]);
        }
    }
    cairo_surface_mark_dirty(surface);
    cairo_save(context);
    cairo_matrix_t matrix;
    cairo_matrix_init(&matrix, transform.a, transform.b, transform.c, transform.d, transform.tx, transform.ty);
    cairo_transform(context, &matrix);
    const platform::Size size = image.size();
    // Applied after the matrix, so it acts on the pixels first: a picture 800 pixels wide and 400
    // points wide is scaled by 0.5 to points, and only then moved by `transform`.
    cairo_scale(context, size.width / w, size.height / h);
    cairo_set_source_surface(context, surface, 0, 0);
    cairo_paint(context);
    cairo_restore(context);
    cairo_surface_destroy(surface);
}

// White ground keeps what lies below from showing through a page without a picture. The mask cuts
// shadows that reach past the page.
std::shared_ptr<platform::Layer> pageLayer() {
    auto layer = std::make_shared<platform::Layer>();
    layer->setBackgroundColor(platform::Color::whiteColor());
    layer->setMasksToBounds(true);
    return layer;
}

std::shared_ptr<platform::GradientLayer> shadowLayer(platform::Point start, platform::Point end) {
    auto layer = std::make_shared<platform::GradientLayer>();
    layer->setColors(shadowColors());
    layer->setPoints(start, end);
    return layer;
}

}  // namespace

// ---- the cache ----------------------------------------------------------------------------------

platform::Size LeavesCache::pageSize() const {
    // `mLock` guards the page size and the images together. It is a plain mutex, so no method may
    // call another locking one while holding it.
    std::lock_guard<std::mutex> guard(mLock);
    return mPageSize;
}

void LeavesCache::setPageSize(platform::Size size) {
    std::lock_guard<std::mutex> guard(mLock);
    mPageSize = size;
    // The kept images were painted at the old size and would no longer fit the page.
    mPageCache.clear();
}

// Has the source paint one page at one pixel per point. The lock is held only while the size is
// read, so the source may call back into the cache as it paints. No source, or a page under one
// point in either direction, gives no image.
std::optional<platform::Image> LeavesCache::draw(uint64_t index, bool bottom) {
    LeavesViewDataSource* source = mDataSource;
    const platform::Size size = pageSize();
    if (!source || size.width < 1 || size.height < 1) return std::nullopt;
    return ZLPaintImage(size, 1.0, [&](cairo_t* context) {
        // Besides keeping the source inside its page, the clip is what renderPageForView()
        // measures to find the area to fill.
        cairo_rectangle(context, 0, 0, size.width, size.height);
        cairo_clip(context);
        if (bottom) source->precachePageAtIndex(index, context);
        else source->renderPageAtIndex(index, context);
    });
}

// Paints anew on each call and keeps nothing; only cachedImageForPageIndex() stores what it gets.
std::optional<platform::Image> LeavesCache::imageForPageIndex(uint64_t index) { return draw(index, false); }

std::optional<platform::Image> LeavesCache::precacheBottomImageForIndex(uint64_t index) { return draw(index, true); }

std::optional<platform::Image> LeavesCache::cachedImageForPageIndex(uint64_t index) {
    {
        // The inner block lets the lock go before the page is painted. Two threads may therefore
        // paint the same page at once, and the later store simply replaces the earlier one.
        std::lock_guard<std::mutex> guard(mLock);
        auto it = mPageCache.find(index);
        if (it != mPageCache.end()) return it->second;
    }
    std::optional<platform::Image> image = imageForPageIndex(index);
    // A page that could not be painted is not remembered, so the next call tries again.
    if (image) store(index, *image);
    return image;
}

void LeavesCache::store(uint64_t index, platform::Image image) {
    std::lock_guard<std::mutex> guard(mLock);
    mPageCache.insert_or_assign(index, std::move(image));
}

void LeavesCache::minimizeToPageIndex(uint64_t index) {
    std::lock_guard<std::mutex> guard(mLock);
    for (auto it = mPageCache.begin(); it != mPageCache.end();) {
        // The indexes are unsigned, so the smaller is taken from the larger; the other way round
        // would wrap to a huge distance. Around page 5, pages 3 to 7 stay.
        const uint64_t distance = it->first > index ? it->first - index : index - it->first;
        it = distance > kPageRadius ? mPageCache.erase(it) : std::next(it);
    }
}

void LeavesCache::flush() {
    std::lock_guard<std::mutex> guard(mLock);
    mPageCache.clear();
}

std::vector<uint64_t> LeavesCache::cachedIndexes() const {
    std::lock_guard<std::mutex> guard(mLock);
    std::vector<uint64_t> out;
    for (const auto& entry : mPageCache) out.push_back(entry.first);
    return out;
}

// ---- the view -----------------------------------------------------------------------------------

LeavesView::LeavesView(const platform::Rect& frame) : platform::LayerHostView(frame) {
    setClipsToBounds(true);
    mPan = std::make_shared<platform::PanGestureRecognizer>([this](platform::GestureRecognizer& r) { panned(r); });
    addGestureRecognizer(mPan);
}

LeavesView::~LeavesView() = default;

void LeavesView::awakeFromNib() {
    setUpLayers();
    initialize();
}

// Replaces the cache, with its images, by an empty one. A data source set earlier is handed on
// here, and one set later goes through setDataSource(), so either order works.
void LeavesView::initialize() {
    mBackgroundRendering = false;
    mIsOneShotAnimation = false;
    mPageCache = std::make_unique<LeavesCache>(bounds().size);
    mPageCache->setDataSource(mDataSource);
}

void LeavesView::setDataSource(LeavesViewDataSource* dataSource) {
    mDataSource = dataSource;
    if (mPageCache) mPageCache->setDataSource(dataSource);
    // Without a source there are no pages. The count is asked again before each turn, so this one
    // is only a starting value.
    mNumberOfPages = mDataSource ? mDataSource->numberOfPagesInLeavesView(*this) : 0;
}

void LeavesView::reloadData() {
    if (mPageCache) mPageCache->flush();
    // Empties the image cache and asks for the count again; layers already on show keep their
    // pictures.
    LeavesViewDataSource* source = mPageCache ? mPageCache->dataSource() : mDataSource;
    mNumberOfPages = source ? source->numberOfPagesInLeavesView(*this) : 0;
}

// Holds the view weakly, so a step still waiting when the view goes away does nothing. The view
// must be owned by a shared_ptr for this to work. A posted step is not taken back when another
// turn begins.
void LeavesView::later(double seconds, std::function<void(LeavesView&)> step) {
    std::weak_ptr<platform::View> weakSelf = weak_from_this();
    platform::MainLoop::main().postAfter(seconds, [weakSelf, step = std::move(step)] {
        if (auto self = std::static_pointer_cast<LeavesView>(weakSelf.lock())) step(*self);
    });
}

// ---- layers -------------------------------------------------------------------------------------

void LeavesView::removeLayers() {
    for (auto* layer : {&mTopPage, &mTopPageReverse, &mBottomPage})
        if (*layer) (*layer)->removeFromSuperlayer();
}

// Builds fresh layers for each turn, so pictures of the last turn are gone and showImages() has to
// follow. The old ones are detached first, or they would stay in the view below the new ones.
void LeavesView::setUpLayers() {
    removeLayers();
    mBottomPage = pageLayer();
    // Dark on the left, next to the leaf edge, and fading to the right over the page below.
    mBottomPageShadow = shadowLayer({0, 0.3}, {1, 0.3});
    mBottomPage->addSublayer(mBottomPageShadow);

    mTopPage = pageLayer();
    // Held at the left, the picture is cut off as the leaf narrows, not squeezed.
    mTopPage->setContentsGravity(platform::ContentsGravity::Left);
    mTopPageShadow = shadowLayer({1, 0.3}, {0, 0.3});
    mTopPage->addSublayer(mTopPageShadow);
    mTopPageOverlay = std::make_shared<platform::Layer>();
    mTopPageOverlay->setBackgroundColor(platform::Color::blackColor().withAlpha(0.2));
    mTopPage->addSublayer(mTopPageOverlay);

    mTopPageReverse = pageLayer();
    mTopPageReverseImage = std::make_shared<platform::Layer>();
    mTopPageReverseImage->setMasksToBounds(true);
    // With the mirroring on the next line this gives the back of the leaf: the strip nearest the
    // page's right edge is used and turned over, so that edge comes to lie at the strip's left
    // end.
    mTopPageReverseImage->setContentsGravity(platform::ContentsGravity::Right);
    mTopPageReverseImage->setTransform(platform::Transform3D::scale(-1, 1));
    mTopPageReverse->addSublayer(mTopPageReverseImage);
    mTopPageReverseOverlay = std::make_shared<platform::Layer>();
    // A mostly opaque white veil leaves the mirrored page faint, as if seen through paper.
    mTopPageReverseOverlay->setBackgroundColor(platform::Color::whiteColor().withAlpha(0.8));
    mTopPageReverse->addSublayer(mTopPageReverseOverlay);
    mTopPageReverseShading = shadowLayer({1, 0.3}, {0, 0.3});
    mTopPageReverse->addSublayer(mTopPageReverseShading);

    // Later layers lie in front: the bottom page, the leaf over it, and its folded back over both.
    addLayer(mBottomPage);
    addLayer(mTopPage);
    addLayer(mTopPageReverse);
    // Gives the new layers the frames and opacities for the present edge.
    setLeafEdge(mLeafEdge);
}

void LeavesView::setLayerFrames() {
    if (!mTopPage || !mTopPageReverse || !mBottomPage) return;
    const double w = bounds().width(), h = bounds().height(), e = mLeafEdge;
    // The fold lies at e·w and the part beyond it is laid back over the leaf. For a width of 400
    // and an edge of 0.75 the leaf covers 0 to 300 and the back is 100 wide, from 200 to 300. At
    // edge 1 the back has no width; at 0 it lies wholly off the left side.
    const double reverseX = (2 * e - 1) * w, reverseW = (1 - e) * w;
    mTopPage->setFrame(platform::Rect(0, 0, e * w, h));
    mTopPageReverse->setFrame(platform::Rect(reverseX, 0, reverseW, h));
    mBottomPage->setFrame(platform::Rect(0, 0, w, h));
    // Lies just left of the folded back, in the leaf's coordinates: 160 to 200 in the same
    // example.
    mTopPageShadow->setFrame(platform::Rect(reverseX - kShadowWidth, 0, kShadowWidth, h));
    mBottomPageShadow->setFrame(platform::Rect(e * w, 0, kShadowWidth, h));
    mTopPageReverseImage->setFrame(platform::Rect(0, 0, reverseW, h));
    mTopPageReverseOverlay->setFrame(platform::Rect(0, 0, reverseW, h));
    mTopPageReverseShading->setFrame(platform::Rect(reverseW - kShadingInset, 0, kShadingWidth, h));
    mTopPageOverlay->setFrame(platform::Rect(0, 0, e * w, h));
}

// May run before the layers exist; the edge is then only remembered and setUpLayers() applies it.
// The value is not limited here, so callers keep it between 0 and 1.
void LeavesView::setLeafEdge(double edge) {
    mLeafEdge = edge;
    // Shadow and overlay on the leaf are full up to edge 0.5 and fade to nothing at 1, so a page
    // lying flat has none. The bottom shadow does the reverse and is gone at 0. At 0.75 they stand
    // at 0.5 and 1.
    if (mTopPageShadow) mTopPageShadow->setOpacity(std::min(1.0, 2 * (1 - edge)));
    if (mTopPageOverlay) mTopPageOverlay->setOpacity(std::min(1.0, 2 * (1 - edge)));
    if (mBottomPageShadow) mBottomPageShadow->setOpacity(std::min(1.0, 2 * edge));
    setLayerFrames();
}

// Takes still pictures of the views, so later changes in a view do not show during the turn. The
// front and back of the leaf share one picture. A null view leaves its layer white.
void LeavesView::showImages(const std::shared_ptr<platform::View>& top, const std::shared_ptr<platform::View>& bottom) {
    if (!mTopPage) return;
    std::optional<platform::Image> topImage = top ? imageByRenderingView(*top) : std::nullopt;
    mTopPage->setContents(topImage);
    mTopPageReverseImage->setContents(topImage);
    mBottomPage->setContents(bottom ? imageByRenderingView(*bottom) : std::nullopt);
}

// Back: the top page and its reverse show the page before, the bottom the page shown; forward:
// the top shows the page shown, the bottom the next one.
void LeavesView::getImages() {
    if (!mDataSource) return;
    const int64_t c = mDataSource->getCenterIndex();
    if (getSwipeDirection() == kBackward) showImages(mDataSource->getViewForIndex(c - 1), mDataSource->getViewForIndex(c));
    else showImages(mDataSource->getViewForIndex(c), mDataSource->getViewForIndex(c + 1));
}

// Same arrangement as getImages(), but from the two views already taken, because the page chosen
// in the page control need not be a neighbour.
void LeavesView::getPageControllerSelectedImages() {
    if (getSwipeDirection() == kBackward) showImages(mUpdatedView, mCurrentView);
    else showImages(mCurrentView, mUpdatedView);
}

// ---- pages --------------------------------------------------------------------------------------

void LeavesView::setCurrentPageIndex(uint64_t index) {
    // Compared before the index is overwritten; the same index counts as backward.
    mSwipeDirection = mCurrentPageIndex >= index ? kBackward : kForward;
    mCurrentPageIndex = index;
    getImages();
    // Edge 1 lays the top page flat over the whole view.
    setLeafEdge(1.0);
}

void LeavesView::showPages(std::shared_ptr<platform::View> current, std::shared_ptr<platform::View> updated) {
    ZVTakeTurnPages(*this, mCurrentView, mUpdatedView, std::move(current), std::move(updated));
}

void LeavesView::prepareArticleViews() {
    if (!mDataSource) return;
    const int64_t c = mDataSource->getCenterIndex();
    showPages(mDataSource->getViewForIndex(c),
              mDataSource->getViewForIndex(getSwipeDirection() == kForward ? c + 1 : c - 1));
}

// The second page is the one picked in the page control, in place of the neighbour that
// prepareArticleViews() takes.
void LeavesView::preparePageControlPages() {
    if (!mDataSource) return;
    showPages(mDataSource->getViewForIndex(mDataSource->getCenterIndex()), mDataSource->getPageControlSelectedPage());
}

// ---- turns --------------------------------------------------------------------------------------

int LeavesView::getSwipeDirection() const {
    // A page-control turn has no finger to follow, so its direction is the one set at its start.
    // For a pan, a move to the right means back; with no sideways movement yet, the last direction
    // stands.
    if (mIsOneShotAnimation) return mSwipeDirection;
    if (mCurrentPoint - mStartingPoint > 0) return kBackward;
    if (mCurrentPoint - mStartingPoint < 0) return kForward;
    return mSwipeDirection;
}

// Back needs a page before the centre one, forward a page after it: with 5 pages, index 3 may go
// forward and index 4 may not. Only the refused backward turn is reported to the source.
bool LeavesView::isValidGesture() {
    if (!mDataSource) return false;
    const int64_t c = mDataSource->getCenterIndex();
    mNumberOfPages = mDataSource->numberOfPagesInLeavesView(*this);
    if (getSwipeDirection() == kBackward) {
        if (c >= 1) return true;
        mDataSource->didFlipperReachInnerBound();
        return false;
    }
    // The sign is tested before the cast; an index of -1 would become the largest number, and
    // adding 1 would wrap it to 0 and pass.
    return c >= 0 && uint64_t(c) + 1 < mNumberOfPages;
}

void LeavesView::panned(platform::GestureRecognizer& recognizer) {
    auto* pan = dynamic_cast<platform::PanGestureRecognizer*>(&recognizer);
    if (!pan) return;
    // Lets getSwipeDirection() follow the finger again after a page-control turn.
    mIsOneShotAnimation = false;
    // Set on every event, so this is where the finger is now, not where it first touched.
    mTouchBeganPoint = pan->locationInView(this);
    const platform::Point translation = pan->translationInView(this);
    using State = platform::GestureRecognizerState;
    switch (pan->state()) {
    case State::Began:
        mFirstChangeDone = false;
        mStartingPoint = translation.x;
        mCurrentPoint = translation.x;
        break;
    case State::Changed:
        mCurrentPoint = translation.x;
        if (!mFirstChangeDone) {
            // Asked once a pan: a refused turn is not asked again on every move.
            mFirstChangeDone = true;
            if (!isValidGesture()) {
                removeLayers();
                // The missing top page marks the pan as refused: later moves and the end of the
                // pan test for it and do nothing.
                mTopPage.reset();
                break;
            }
            // Fixed at the first move. The release settles by this direction even if the finger
            // has since gone back past its start.
            mSwipeDirection = getSwipeDirection();
            prepareArticleViews();
            // The layers are built before getImages(), since the pictures are put into these new
            // layers.
            setUpLayers();
            getImages();
        }
        if (!mTopPage || bounds().width() <= 0) break;
        // The fold sits under the finger itself, not at the distance moved: at x = 300 in a view
        // 400 wide the edge is 0.75. Fingers outside the view are held to its sides.
        setLeafEdge(std::clamp(mTouchBeganPoint.x / bounds().width(), 0.0, 1.0));
        break;
    case State::Ended:
    case State::Cancelled:
    case State::Failed: {
        // Only a turn that was built settles; a refused one has nothing to move.
        if (!mTopPage || !mTopPage->superlayer()) break;
        const bool released = pan->state() == State::Ended;
        const double moved = std::hypot(translation.x, translation.y);
        const int direction = mSwipeDirection;
        double duration = 0;
        // A small pull is enough to turn. Forward, an edge released at 0.7 goes on to 0, while one
        // at 0.85 returns to 1; backward, 0.3 goes on to 1 and 0.1 returns to 0.
        if (released && moved > kDragThreshold) {
            if (direction == kForward) {
                setLeafEdge(mLeafEdge < 0.8 ? 0 : 1);
                duration = mLeafEdge;
            } else {
                setLeafEdge(mLeafEdge > 0.2 ? 1 : 0);
                duration = 1 - mLeafEdge;
            }
            mInteractionLocked = true;
        } else if (!released) {
            // A pan taken away falls back to the page it started on.
            setLeafEdge(direction == kForward ? 1 : 0);
        }
        if (duration > 0) platform::Animations::record(platform::AnimationRecord::Kind::Layer, "leafEdge", duration, this);
        // Comparing exactly is fine here, because the edge was just set to a literal 0 or 1.
        // Forward ends with the leaf gone at 0, backward with it flat at 1. A cancelled pan lands
        // on the opposite values.
        const bool turned = mInteractionLocked && ((direction == kForward && mLeafEdge == 0) ||
                                                   (direction == kBackward && mLeafEdge == 1));
        if (turned) {
            later(duration + kSettleDelay, [](LeavesView& v) {
                v.didTurnPageBackward();
                v.cleanUpAnimation();
            });
        } else if (released && moved <= kDragThreshold) {
            // Hardly moved: the page stays where it is.
        } else {
            // Fell back: the pictures go and the page shown is the live page again.
            later(duration + kSettleDelay, [](LeavesView& v) {
                v.mInteractionLocked = false;
                v.mIsPanActive = false;
                // When both members hold the same view, removing it would take the live page off
                // the screen, so it is only let go.
                if (v.mUpdatedView && v.mUpdatedView != v.mCurrentView) v.mUpdatedView->removeFromSuperview();
                v.mUpdatedView.reset();
                v.cleanUpAnimation();
            });
        }
        break;
    }
    default:
        break;
    }
}

// Runs after a finished pan turn in either direction, despite its name. It frees the interaction
// lock before the delegate hears of the end.
void LeavesView::didTurnPageBackward() {
    mInteractionLocked = false;
    mIsPanActive = false;
    if (mDelegate) mDelegate->animationDidStop("", false, nullptr);
}

void LeavesView::cleanUpAnimation() {
    removeLayers();
    // With the lock on, the new page takes the place of the old one. The delayed steps after a pan
    // clear the lock before they call this, so for them only the layers go.
    if (mInteractionLocked) {
        if (mCurrentView && mCurrentView != mUpdatedView) mCurrentView->removeFromSuperview();
        mCurrentView = mUpdatedView;
        mUpdatedView.reset();
    }
}

void LeavesView::swipeRightAction() { startOneShot(kBackward); }

void LeavesView::swipeLeftAction() { startOneShot(kForward); }

// A page-control turn: back, the chosen page curls in from the left edge; forward, the page shown
// curls away from the right edge. It moves half a second later.
void LeavesView::startOneShot(int direction) {
    // Flag and direction are set before the check, because isValidGesture() reads them through
    // getSwipeDirection().
    mIsOneShotAnimation = true;
    mSwipeDirection = direction;
    if (!isValidGesture()) return;
    const bool back = direction == kBackward;
    preparePageControlPages();
    setUpLayers();
    // The starting position has to be set on the new layers before the wait: back begins with the
    // leaf fully turned away, forward with it lying flat.
    setLeafEdge(back ? 0 : 1);
    getPageControllerSelectedImages();
    later(kOneShotDelay, [back](LeavesView& v) { back ? v.animateToRight() : v.animateToLeft(); });
}

// The edge moves by √n hundredths at the n-th step, each step its own transaction, then lands.
void LeavesView::stepEdge(double target, int sign) {
    double edge = mLeafEdge;
    for (int n = 1;; ++n) {
        const double next = edge + sign * std::sqrt(double(n)) * 0.01;
        if (sign > 0 ? next > 0.99 : next < 0.01) break;
        edge = next;
        setLeafEdge(edge);
    }
    setLeafEdge(target);
    // The source hears of the end while the layers still lie over the view; they are taken away
    // only after the settle delay.
    if (mDataSource) mDataSource->animationDidFinishInOneShot();
    later(kSettleDelay, [](LeavesView& v) { v.cleanUpAnimation(); });
}

void LeavesView::animateToRight() { stepEdge(1, +1); }

void LeavesView::animateToLeft() { stepEdge(0, -1); }

void LeavesView::disableGesture() {
    // Page-control turns still work, since they do not pass through the recognizer.
    if (mPan) removeGestureRecognizer(mPan.get());
}

// ---- tap zones ----------------------------------------------------------------------------------

void LeavesView::setPreferredTargetWidth(double width) {
    mPreferredTargetWidth = width;
    updateTargetRects();
}

double LeavesView::targetWidth() const {
    const double w = bounds().width();
    // A preferred width counts only if positive and under half the view, so that the two zones do
    // not meet. In a view 400 wide, 100 is taken, while 250 falls back to a fifth, 80; in a view
    // 100 wide a fifth would be 20, so 28 is used.
    if (mPreferredTargetWidth > 0 && mPreferredTargetWidth < w / 2) return mPreferredTargetWidth;
    return std::max(kMinimumTargetWidth, w / 5);
}

void LeavesView::updateTargetRects() {
    const double w = bounds().width(), h = bounds().height(), target = targetWidth();
    mNextPageRect = platform::Rect(w - target, 0, target, h);
    mPrevPageRect = platform::Rect(0, 0, target, h);
}

void LeavesView::layoutSubviews() {
    platform::LayerHostView::layoutSubviews();
    // Layout may run often with nothing changed; without this test each pass would empty the image
    // cache through setPageSize().
    if (bounds().size == mPageSize) return;
    mPageSize = bounds().size;
    setLayerFrames();
    if (mPageCache) mPageCache->setPageSize(mPageSize);
    updateTargetRects();
}

// ---- drawing ------------------------------------------------------------------------------------

platform::AffineTransform LeavesView::aspectFit(const platform::Rect& inner, const platform::Rect& outer) {
    const double iw = inner.width(), ih = inner.height(), ow = outer.width(), oh = outer.height();
    if (iw <= 0 || ih <= 0) return platform::AffineTransform::identity();
    const double s = std::min(ow / iw, oh / ih);
    return {s, 0, 0, s, (ow - iw * s) / 2, (oh - ih * s) / 2};
}

void LeavesView::renderPageForView(platform::View& view, cairo_t* context, const std::string&) {
    if (!context) return;
    std::optional<platform::Image> image = imageByRenderingView(view);
    if (!image) return;
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    // The current clip serves as the page area, so a caller has to clip the context to the page
    // first, as LeavesCache::draw() does.
    cairo_clip_extents(context, &x1, &y1, &x2, &y2);
    const platform::Size size = image->size();
    const platform::AffineTransform fit =
        aspectFit(platform::Rect(0, 0, size.width, size.height), platform::Rect(x1, y1, x2 - x1, y2 - y1));
    drawImage(context, *image, fit);
}
