/*
 * Builds the slideshow page's subviews in code and runs the slow zoom of its picture. For each new
 * picture, setImageViewFrame must run before performAnimation: it stores the zoom kind and picture
 * rectangle and puts the image view in its start state, and performAnimation only reads those
 * fields and animates the transform to its end value. The scroll view clips whatever the enlarged
 * picture pushes outside the page. stopAnimation halts the controller's slide timer and then
 * freezes the picture at its current scale.
 */
#include "screens/ZVSplashView.h"

#include "platform/Log.h"
#include "platform/ui/Animation.h"
#include "platform/ui/ViewMotion.h"
#include "screens/ZVSplashController.h"

#include <random>

namespace {

// Fits inside one slide of the controller: 2.5 s delay plus 8 s zoom is 10.5 s, which leaves 1 s
// of the 11.5 s interval.
constexpr double kZoomSeconds = 8.0;
constexpr double kSideMargin = 50.0;

using platform::Rect;
using platform::Size;

}  // namespace

// The constructor alone creates no subviews, so a view made without this method has null outlets;
// that is why the other methods test them. Subviews are added back to front: the scroll view with
// the picture first, then the labels, logo and spinner, so that these stay above the picture.
std::shared_ptr<ZVSplashView> ZVSplashView::loadFromInterface(const Rect& frame) {
    auto view = std::make_shared<ZVSplashView>(frame);
    const double w = frame.size.width, h = frame.size.height;
    const unsigned fill = platform::ViewAutoresizingFlexibleWidth | platform::ViewAutoresizingFlexibleHeight;

    view->scrollView = std::make_shared<platform::ScrollView>(Rect(0, 0, w, h));
    view->scrollView->setAutoresizingMask(fill);
    view->scrollView->setClipsToBounds(true);
    view->addSubview(view->scrollView);
    view->imageView = std::make_shared<platform::ImageView>(Rect(0, 0, w, h));
    view->scrollView->addSubview(view->imageView);

    // The mask passed in decides which edge a label follows when the page is resized: a flexible
    // bottom margin keeps it at the top, a flexible top margin keeps it at the bottom. The width
    // stretches in both cases.
    const auto label = [&](const Rect& r, unsigned mask, int lines) {
        auto l = std::make_shared<platform::Label>(r);
        l->setTextColor(platform::Color::whiteColor());
        l->setNumberOfLines(lines);
        l->setAutoresizingMask(platform::ViewAutoresizingFlexibleWidth | mask);
        view->addSubview(l);
        return l;
    };
    view->titleNamesLabel = label(Rect(kSideMargin, kSideMargin, w - 2 * kSideMargin, 90),
                                  platform::ViewAutoresizingFlexibleBottomMargin, 1);
    // Placed from the bottom edge: in a view 768 high the title covers 558 to 668 and the age line
    // below it 678 to 708, 10 points apart.
    view->articlesNamesLabel = label(Rect(kSideMargin, h - 210, w - 2 * kSideMargin, 110),
                                     platform::ViewAutoresizingFlexibleTopMargin, 2);
    view->timesLabel = label(Rect(kSideMargin, h - 90, w - 2 * kSideMargin, 30), platform::ViewAutoresizingFlexibleTopMargin, 1);

    // Zero-sized and hidden, so it takes no visible space until it is given a frame and shown.
    view->logoImageView = std::make_shared<platform::ImageView>(Rect(kSideMargin, kSideMargin, 0, 0));
    view->logoImageView->setHidden(true);
    view->addSubview(view->logoImageView);

    view->activityIndiactor = std::make_shared<platform::ActivityIndicatorView>(platform::ActivityIndicatorViewStyle::WhiteLarge);
    view->activityIndiactor->setCenter({w / 2, h / 2});
    view->activityIndiactor->setHidden(true);
    view->addSubview(view->activityIndiactor);

    // Called by hand since the view is built in code. It must come after the outlets are set,
    // because setSubViewProperties skips null ones and their backgrounds would stay unset.
    view->awakeFromNib();
    return view;
}

ZVSplashView::ZVSplashView(const Rect& frame) : ZVGestureRecognizerView(frame) {}

ZVSplashView::~ZVSplashView() { controller = nullptr; }

void ZVSplashView::awakeFromNib() {
    setSubViewProperties();
    setAutoresizingMask(platform::ViewAutoresizingFlexibleWidth | platform::ViewAutoresizingFlexibleHeight);
}

void ZVSplashView::setSubViewProperties() {
    for (const auto& label : {articlesNamesLabel, titleNamesLabel, timesLabel})
        if (label) label->setBackgroundColor(platform::Color::clearColor());
    if (scrollView) {
        scrollView->setMinimumZoomScale(-1.0);
        scrollView->setMaximumZoomScale(4.0);
        scrollView->setBackgroundColor(platform::Color::blackColor());
    }
    horizantalType = 1;
    verticleType = 2;
}

// ---- the zoom -------------------------------------------------------------------------------------

int ZVSplashView::getSplashAnimationTypeForRect(const Rect& rect, const Size& viewSize) {
    // Compared as single-precision numbers, as the sizes are kept.
    const float w = float(rect.size.width), h = float(rect.size.height);
    const float W = float(viewSize.width), H = float(viewSize.height);
    // The larger test comes first, so a mixed picture counts as larger. In a 1024 x 768 view, 1200
    // x 700 gives 6, 1000 x 768 gives 5 and 1024 x 768 gives 7.
    if (w > W || h > H) return 6;
    if (w < W || h < H) return 5;
    return 7;
}

int ZVSplashView::getSplashAnimationTypeForRect(const Rect& rect) const {
    return getSplashAnimationTypeForRect(rect, frame().size);
}

// Start rectangles. Kinds 0 to 3 line the picture up with one edge of the view: with W 1024 and w
// 1400, kind 0 starts at x = -376, right edges together. Kinds 5 and 6 take their size from the
// view, not the picture. Other kinds, 7 included, give an empty rectangle.
Rect ZVSplashView::getImageViewFrameForType(int type, const Rect& imageFrame, const Size& viewSize) {
    const double w = imageFrame.size.width, h = imageFrame.size.height;
    const double W = viewSize.width, H = viewSize.height;
    switch (type) {
        case 0: return Rect(W - w, 0, w, H);
        case 1: return Rect(0, 0, w, H);
        case 2: return Rect(0, H - h, W, h);
        case 3: return Rect(0, 0, W, h);
        case 4: return Rect((W - w) / 2, (H - h) / 2, w, h);
        case 5: return Rect(0, 0, W, H);
        case 6: return Rect((W - w) / 2, (H - h) / 2, 2 * W, 2 * H);
        default: return Rect();
    }
}

// End rectangles, matching the start table kind by kind: 0 and 1 swap their x positions, 2 and 3
// their y positions, so each pair is the same slide in opposite directions.
Rect ZVSplashView::getImageViewEndFrameForType(int type, const Rect& imageFrame, const Size& viewSize) {
    const double w = imageFrame.size.width, h = imageFrame.size.height;
    const double W = viewSize.width, H = viewSize.height;
    switch (type) {
        case 0: return Rect(0, 0, w, H);
        case 1: return Rect(W - w, 0, w, H);
        case 2: return Rect(0, 0, W, h);
        case 3: return Rect(0, H - h, W, h);
        case 4:
        case 6: return Rect(0, 0, W, H);
        case 5: return Rect(0, 0, 2 * W, 2 * H);
        default: return Rect();
    }
}

Rect ZVSplashView::getImageViewFrameForType(int type, const Rect& imageFrame) const {
    return getImageViewFrameForType(type, imageFrame, frame().size);
}

Rect ZVSplashView::getImageViewEndFrameForType(int type, const Rect& imageFrame) const {
    return getImageViewEndFrameForType(type, imageFrame, frame().size);
}

platform::Point ZVSplashView::getPositionFromRect(const Rect& rect) {
    return {rect.origin.x + rect.size.width / 2, rect.origin.y + rect.size.height / 2};
}

// Kind 5 starts at scale 1 with bounds equal to the view. Kind 6 starts at scale 2 with bounds
// twice the view: a 1024 wide view gives 2048, shown 4096 wide at first and 2048 once the zoom has
// returned to scale 1.
void ZVSplashView::setImageViewFrame(const Rect& rect) {
    imageRect = rect;
    currentType = getSplashAnimationTypeForRect(rect);
    if (!imageView) return;
    if (currentType == 5) imageView->setTransform(platform::AffineTransform::identity());
    else if (currentType == 6) imageView->setTransform(platform::AffineTransform::makeScale(2, 2));
    const Size size = frame().size;
    // Bounds are set for the scaled kinds because they are independent of the transform, while a
    // frame includes its scale. Setting bounds also leaves the centre where it was.
    if (currentType == 7) imageView->setFrame(Rect(0, 0, size.width, size.height));
    else imageView->setBounds(getImageViewFrameForType(currentType, rect));
}

void ZVSplashView::performAnimation() {
    animateThroughLayerForBounds(getImageViewEndFrameForType(currentType, imageRect));
    if (!imageView || currentType == 7) return;
    // The blocks capture this copy of the pointer, so they need neither the view nor its imageView
    // member. A kind other than 5 or 6, such as the initial 0, starts no zoom.
    std::shared_ptr<platform::ImageView> picture = imageView;
    if (currentType == 5) {
        platform::View::animate(kZoomSeconds, [picture] { picture->setTransform(platform::AffineTransform::makeScale(2, 2)); });
    } else if (currentType == 6) {
        platform::View::animate(kZoomSeconds, [picture] { picture->setTransform(platform::AffineTransform::identity()); });
    }
}

// The timer goes first, so no later tick brings a new slide over the frozen picture. The
// controller may be null, in which case only the picture is frozen.
void ZVSplashView::stopAnimation() {
    isAnimationStopped = true;
    if (controller) controller->invalidateAnimationTimer();
    if (imageView) pauseLayerAnimation(*imageView);
}

void ZVSplashView::pauseLayerAnimation(platform::View& layer) {
    // Both values must be read before the animations are removed, since afterwards the layer shows
    // its end values. A zoom from 1 to 2 stopped while showing 1.4 stays at 1.4 instead of jumping
    // to 2.
    const platform::AffineTransform shown = platform::ViewMotion::presentationTransform(layer);
    const double alpha = platform::ViewMotion::presentationAlpha(layer);
    layer.removeAllAnimations();
    layer.setTransform(shown);
    layer.setAlpha(alpha);
}

// ---- other moves of the picture -------------------------------------------------------------------

void ZVSplashView::animate() {
    if (!imageView) return;
    std::shared_ptr<platform::ImageView> picture = imageView;
    platform::View::animate(20.0, 0, platform::AnimationOptionCurveLinear,
                            [picture] { picture->setTransform(platform::AffineTransform::makeScale(3, 3)); });
}

void ZVSplashView::animateViewBySettingFrame(const Rect& target) {
    if (!imageView) return;
    std::shared_ptr<platform::ImageView> picture = imageView;
    platform::View::animate(3.0, 0, platform::AnimationOptionCurveLinear, [picture, target] { picture->setFrame(target); });
}

void ZVSplashView::animateThroughLayerAnimation(const Rect& rect) {
    if (!imageView || currentType == 7) return;
    const platform::Point from = imageView->center();
    const platform::Point to = getPositionFromRect(rect);
    platform::LayerAnimation move;
    move.keyPath = "position";
    move.fromValue = platform::Json::array({from.x, from.y});
    move.toValue = platform::Json::array({to.x, to.y});
    move.duration = 3.0;
    move.removedOnCompletion = true;
    imageView->addAnimation(move, "position");
    // Held weakly, so the pending block does not keep the image view alive and does nothing if it
    // has gone.
    std::weak_ptr<platform::View> weak = imageView;
    platform::Animations::finishLater([weak] {
        if (auto picture = weak.lock()) picture->removeAnimationForKey("position");
    });
}

Rect ZVSplashView::getRandomizedFrame() {
    static const Size sizes[] = {{2000, 900}, {500, 2000}, {2000, 2000}, {700, 700}};
    // Seeded once and shared by all calls. The range 0 to 3 includes both ends and must change
    // together with the number of sizes.
    static std::mt19937 generator{std::random_device{}()};
    return Rect({0, 0}, sizes[std::uniform_int_distribution<int>(0, 3)(generator)]);
}

void ZVSplashView::setImageViewImage(const std::optional<platform::Image>& image) {
    if (!imageView) return;
    backgroungImageView = std::make_shared<platform::ImageView>(imageView->frame());
    backgroungImageView->setImage(image);
    backgroungImageView->setAutoresizingMask(platform::ViewAutoresizingFlexibleWidth | platform::ViewAutoresizingFlexibleHeight);
    // Inserted in the image view's own parent, directly beneath it, so the current picture stays
    // in front. Without a parent the new view is only kept in the member.
    if (platform::View* parent = imageView->superview()) parent->insertSubviewBelow(backgroungImageView, imageView.get());
}
