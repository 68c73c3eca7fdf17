/*
 * Shows one PDF page in a zooming scroll view and keeps its tiles in step with what is visible. A
 * container holds the thumbnail with the page view above it, and the container is what zooms.
 * Scrolling, the end of a zoom, a new size and a new window all lead to scheduleTiles(), which
 * gathers them into one later request to the page. The zoom limits come from the view's size, and
 * zoomIncrement() and scrollViewDidEndZooming() share the state behind the overshoot at the upper
 * limit. The last function prepares a document's link before it leaves the reader.
 */
#include "pdfreader/ReaderContentView.h"

#include "pdfreader/ZLNotesView.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <mutex>

#include "pdfreader/ReaderThumbCache.h"
#include "pdfreader/ReaderThumbRequest.h"
#include "platform/Log.h"
#include "platform/MainLoop.h"
#include "platform/SharedInstances.h"
#include "platform/ui/Application.h"
#include "templates/ZVLinkRule.h"

using platform::Point;
using platform::Rect;
using platform::Size;

namespace {

// Counted from the zoom that fits the page, not from 1: a page that fits at 0.5 can be enlarged to
// 8.
constexpr double kZoomFactorMaximum = 16.0;
constexpr double kThumbPhone = 144.0;
constexpr double kThumbTablet = 240.0;

std::mutex& insetMutex() {
    static std::mutex mutex;
    return mutex;
}
std::optional<double>& insetValue() {
    static std::optional<double> value;
    return value;
}
// Emptying the value makes the next bugFixWidthInset() work it out from the device again.
const bool kInsetRegistered =
    platform::SharedInstances::registerReset("ReaderContentViewInset", platform::ResetStage::Model, [] {
        std::lock_guard lock(insetMutex());
        insetValue().reset();
    });

// Whether a version such as "8.0" or "10.3.1" is at least `major`.`minor`, number by number.
bool versionAtLeast(const std::string& version, int major, int minor) {
    // Missing parts count as 0, so "8" reads as 8.0, and anything after the second number is
    // ignored: "10.3.1" reads as 10 and 3.
    int parts[2] = {0, 0};
    size_t at = 0;
    for (int& part : parts) {
        while (at < version.size() && std::isdigit(static_cast<unsigned char>(version[at]))) {
            // The cap keeps a long run of digits from overflowing: the largest value before it
            // applies is 1000000 * 10 + 9, which fits an int.
            part = std::min(part * 10 + (version[at] - '0'), 1000000);
            ++at;
        }
        if (at < version.size() && version[at] == '.') ++at;
        else break;
    }
    // The minor number matters only when the majors are equal. Comparing as numbers puts 10.3
    // after 8.0, where comparing as text would put it before.
    return parts[0] != major ? parts[0] > major : parts[1] >= minor;
}

}  // namespace

// ---- the thumbnail under the page ----------------------------------------------------------------

ReaderContentThumb::ReaderContentThumb(const Rect& frame) : ReaderThumbView(frame) {
    imageView()->setContentMode(platform::ContentMode::ScaleAspectFill);
    imageView()->setClipsToBounds(true);
}

// ---- the content view ----------------------------------------------------------------------------

double ReaderContentView::bugFixWidthInset() {
    // Worked out once and then kept until the shared instances are reset. A phone at screen scale
    // 2 with system version 8.0 or later gets 4; other devices and earlier versions get 0.
    std::lock_guard lock(insetMutex());
    if (!insetValue()) {
        const auto& app = platform::Application::shared();
        const bool phone = app.deviceKind() == platform::DeviceKind::Phone;
        insetValue() = phone && versionAtLeast(app.systemVersion(), 8, 0) ? 2 * app.screenScale() : 0.0;
    }
    return *insetValue();
}

ReaderContentView::ReaderContentView(const Rect& frame) : platform::ScrollView(frame) {}

std::shared_ptr<ReaderContentView> ReaderContentView::initWithFrame(const Rect& frame, const platform::Url& fileURL,
                                                                    int page,
                                                                    const std::optional<std::string>& password) {
    std::shared_ptr<ReaderContentView> view(new ReaderContentView(frame));
    view->setScrollsToTop(false);
    view->setShowsVerticalScrollIndicator(false);
    view->setShowsHorizontalScrollIndicator(false);
    view->setContentMode(platform::ContentMode::Redraw);
    view->setAutoresizingMask(platform::ViewAutoresizingFlexibleWidth | platform::ViewAutoresizingFlexibleHeight);
    view->setBackgroundColor(std::nullopt);
    view->setAutoresizesSubviews(false);
    view->setClipsToBounds(false);
    // The view is its own scroll delegate, which is how the scrollView… methods below get called.
    view->setDelegate(view.get());
    view->userInterfaceIdiom_ = int(platform::Application::shared().deviceKind());

    view->theContentPage_ = ReaderContentPage::initWithURL(fileURL, page, password);
    const Rect pageBounds = view->theContentPage_->bounds();

    auto container = std::make_shared<platform::View>(pageBounds);
    container->setAutoresizesSubviews(false);
    container->setUserInteractionEnabled(false);
    container->setContentMode(platform::ContentMode::Redraw);
    container->setAutoresizingMask(platform::ViewAutoresizingNone);
    container->setBackgroundColor(platform::Color::whiteColor());
    container->setShadowOffset({0, 0});
    container->setShadowRadius(4);
    container->setShadowOpacity(1.0);
    view->theContainerView_ = container;

    view->setContentSize(pageBounds.size);
    view->centerScrollViewContent();

    view->theThumbView_ = std::make_shared<ReaderContentThumb>(pageBounds);
    // The order of these two matters: the page view has no background, so the thumbnail beneath it
    // shows until tiles cover it.
    container->addSubview(view->theThumbView_);
    container->addSubview(view->theContentPage_);
    view->addSubview(container);

    view->updateMinimumMaximumZoom();
    view->setZoomScale(view->minimumZoomScale());
    // Recorded so that the first layout pass at this same size does not count as a resize.
    view->lastSize_ = view->bounds().size;
    // The tag is the page that was asked for, not the one shown: asking for page 12 of 10 gives
    // tag 12, while the page view's pageNumber() is 10.
    view->setTag(page);
    return view;
}

// The base class's destructor runs after this part of the object is gone, so it must not find the
// object as its delegate any more.
ReaderContentView::~ReaderContentView() { setDelegate(nullptr); }

// A 594 × 840 page in a 375 × 667 view with an inset of 4 gives min(375 / 598, 667 / 840), about
// 0.627. The maximum is then about 10.03 and the overshoot limit about 20.07.
void ReaderContentView::updateMinimumMaximumZoom() {
    const Size page = theContentPage_->bounds().size;
    const Size view = bounds().size;
    double minimum = 1.0;
    // An empty page (one that did not open) has nothing to fit: it stays at 1.
    if (page.width > 0 && page.height > 0 && view.width > 0 && view.height > 0) {
        minimum = std::min(view.width / (page.width + bugFixWidthInset()), view.height / page.height);
    }
    const double maximum = page.width > 0 && page.height > 0 ? minimum * kZoomFactorMaximum : minimum;
    setMinimumZoomScale(minimum);
    setMaximumZoomScale(maximum);
    realMaximumZoom_ = maximumZoomScale();
    tempMaximumZoom_ = realMaximumZoom_ * 2.0;
}

// Splits the spare room evenly: content 527 points high in a 667-point view gets 70 above and 70
// below. A side on which the content is larger gets no inset.
void ReaderContentView::centerScrollViewContent() {
    const Size view = bounds().size, content = contentSize();
    const double horizontal = view.width > content.width ? (view.width - content.width) / 2 : 0;
    const double vertical = view.height > content.height ? (view.height - content.height) / 2 : 0;
    const platform::EdgeInsets insets{vertical, horizontal, vertical, horizontal};
    if (!(contentInset() == insets)) setContentInset(insets);
}

void ReaderContentView::frameDidChange() {
    centerScrollViewContent();
    // Read before the limits change, because it tells whether the page was fitted. If so, it is
    // fitted again: turning a 375 × 667 view on its side takes a 594 × 840 page from about 0.627
    // to 0.446. A page enlarged to 2 keeps its zoom, which is still within the new limits.
    const double oldMinimum = minimumZoomScale();
    updateMinimumMaximumZoom();
    const double zoom = zoomScale();
    if (zoom == oldMinimum || zoom < minimumZoomScale()) setZoomScale(minimumZoomScale(), false);
    else if (zoom > maximumZoomScale()) setZoomScale(maximumZoomScale(), false);
    scheduleTiles();
}

void ReaderContentView::layoutSubviews() {
    platform::ScrollView::layoutSubviews();
    if (bounds().size == lastSize_) return;
    // Stored before the change is handled, so that a layout pass set off by it stops at the check
    // above.
    lastSize_ = bounds().size;
    frameDidChange();
}

void ReaderContentView::didMoveToWindow() {
    platform::ScrollView::didMoveToWindow();
    // Requests made while the view had no window were dropped, so the tiles are asked for again
    // here.
    scheduleTiles();
}

// The centre is in the page's own points. For a 375 × 667 view at scale 2 the rect is 187.5 ×
// 333.5, and around (300, 400) it starts at (206.25, 233.25).
Rect ReaderContentView::zoomRectForScale(double scale, Point center) const {
    const Size view = bounds().size;
    const Size size{view.width / scale, view.height / scale};
    return {center.x - size.width / 2, center.y - size.height / 2, size.width, size.height};
}

// From the fitted zoom, four steps double it up to the maximum (2, 4, 8, 16 times). The fifth
// overshoots and springs back, which sets zoomBounced_, and the sixth returns to the fitted page.
void ReaderContentView::zoomIncrement(const platform::GestureRecognizer& recognizer) {
    const double zoom = zoomScale(), maximum = maximumZoomScale();
    if (zoom < maximum) {
        const double next = std::min(zoom * 2.0, maximum);
        const Point point = recognizer.locationInView(theContentPage_.get());
        zoomToRect(zoomRectForScale(next, point), true);
    } else if (zoomBounced_) {
        setZoomScale(minimumZoomScale(), true);
    } else {
        // At the limit: overshoot, and the end of the zoom brings it back.
        setMaximumZoomScale(tempMaximumZoom_);
        // This takes the zoom past realMaximumZoom_, which is the condition
        // scrollViewDidEndZooming() looks for when it brings the zoom back.
        setZoomScale(tempMaximumZoom_, true);
    }
}

void ReaderContentView::zoomDecrement(const platform::GestureRecognizer& recognizer) {
    const double zoom = zoomScale();
    // Halves the zoom but stops at the minimum: with a minimum of 0.627, a zoom of 1 goes to 0.627
    // and not to 0.5. From the minimum itself it jumps to the maximum.
    const double next = zoom > minimumZoomScale() ? std::max(zoom * 0.5, minimumZoomScale()) : maximumZoomScale();
    const Point point = recognizer.locationInView(theContentPage_.get());
    zoomToRect(zoomRectForScale(next, point), true);
}

void ReaderContentView::zoomResetAnimated(bool animated) {
    if (zoomScale() > minimumZoomScale()) {
        setZoomScale(minimumZoomScale(), animated);
        zoomBounced_ = false;
    }
}

void ReaderContentView::showPageThumb(const platform::Url& fileURL, int page,
                                      const std::optional<std::string>& password, const std::string& guid) {
    const double side = platform::Application::shared().isTablet() ? kThumbTablet : kThumbPhone;
    auto request = ReaderThumbRequest::newForView(theThumbView_, fileURL, password, guid, page, {side, side});
    std::optional<platform::Image> image = ReaderThumbCache::sharedInstance().thumbRequest(request, true);
    if (image) theThumbView_->showImage(image);
}

ReaderLinkTarget ReaderContentView::processSingleTap(const platform::GestureRecognizer& recognizer) const {
    return theContentPage_->processSingleTap(recognizer);
}

// The bounds are the visible window in scroll coordinates. Converting them takes out the zoom,
// giving page points, which the tile layer shares. The result may reach past the page; the tile
// layer cuts it.
Rect ReaderContentView::visiblePageRect() const {
    return theContentPage_->convertRectFromView(bounds(), this);
}

// Many scroll steps in one turn of the main loop give one request. The visible rect and the zoom
// are read when the task runs, so it uses the latest ones.
void ReaderContentView::scheduleTiles() {
    if (tilesScheduled_) return;
    auto self = std::static_pointer_cast<ReaderContentView>(weak_from_this().lock());
    if (!self) return;
    tilesScheduled_ = true;
    std::weak_ptr<ReaderContentView> weak = self;
    platform::runOnMain([weak] {
        auto view = weak.lock();
        if (!view) return;
        // Cleared before the window check; otherwise a view off screen at this moment could never
        // schedule tiles again.
        view->tilesScheduled_ = false;
        // Only a page on screen is drawn.
        if (!view->window()) return;
        view->theContentPage_->showRect(view->visiblePageRect(), view->zoomScale());
    });
}

platform::View* ReaderContentView::viewForZoomingInScrollView(platform::ScrollView&) {
    // Zooming the container enlarges thumbnail, page and shadow together, so they stay aligned.
    return theContainerView_.get();
}

void ReaderContentView::scrollViewDidZoom(platform::ScrollView&) {
    // The content's size changes with the zoom, so the insets that centre it have to follow at
    // each step.
    centerScrollViewContent();
    // Note pins sit on their points of the page, whatever the zoom.
    ZLNotesView::layoutPins(*this);
}

void ReaderContentView::scrollViewDidEndZooming(platform::ScrollView&, platform::View*, double) {
    // A zoom that ends exactly at the limit matches neither branch and leaves zoomBounced_ alone.
    // The flag therefore survives the spring back, and the next zoomIncrement() can go to the
    // minimum.
    if (zoomScale() > realMaximumZoom_) {
        setZoomScale(realMaximumZoom_, true);
        setMaximumZoomScale(realMaximumZoom_);
        zoomBounced_ = true;
    } else if (zoomScale() < realMaximumZoom_) {
        zoomBounced_ = false;
    }
    // The page is drawn again at the zoom it settled on; what showed before stays meanwhile.
    scheduleTiles();
}

void ReaderContentView::scrollViewDidScroll(platform::ScrollView&) { scheduleTiles(); }

void ReaderContentView::touchesBegan(const std::vector<platform::Touch>& touches, const platform::Event& event) {
    platform::ScrollView::touchesBegan(touches, event);
    if (message_) message_->contentViewTouchesBegan(*this, touches);
}

// ---- links that leave the reader -----------------------------------------------------------------

void ReaderOpenDocumentLink(const platform::Url& link) {
    platform::Url url = link;
    const auto scheme = url.scheme();
    std::string text = url.absoluteString();
    // The lower-case copy serves only the "www" test; the link itself keeps its capitals, which
    // can matter in a path.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    if ((!scheme || scheme->empty()) && text.rfind("www", 0) == 0) url = platform::Url("http://" + url.absoluteString());
    // Only web pages and mail go to the desktop: a document must not start programs or open files.
    ZVLinkRule::leave(url);
}
