#include "pdfreader/ReaderContentView.h"

#include <algorithm>
#include <cmath>

#include "pdfreader/ReaderThumbCache.h"
#include "pdfreader/ReaderThumbRequest.h"
#include "platform/DispatchQueue.h"
#include "platform/Log.h"
#include "platform/MainLoop.h"
#include "platform/ui/Application.h"

namespace {

// A whole page is drawn in one picture; past this many pixels a deep zoom shows a softer page
// rather than a picture that would not fit in memory.
constexpr double kMaxPagePixels = 16.0 * 1024 * 1024;

// Whole points, made even: a 595.3 × 841.9 page is shown as 594 × 840.
double evenPoints(double value) {
    auto whole = static_cast<long>(value);
    if (whole % 2 != 0) --whole;
    return std::max(0L, whole);
}

}  // namespace

ReaderContentThumb::ReaderContentThumb(const platform::Rect& frame) : ReaderThumbView(frame) {
    imageView()->setContentMode(platform::ContentMode::ScaleAspectFill);
    imageView()->setClipsToBounds(true);
}

ReaderContentView::ReaderContentView(const platform::Rect& frame, int page) : platform::ScrollView(frame), page_(page) {}

ReaderContentView::~ReaderContentView() { setDelegate(nullptr); }

std::shared_ptr<ReaderContentView> ReaderContentView::initWithFrame(const platform::Rect& frame,
                                                                    const platform::Url& fileURL, int page,
                                                                    const std::optional<std::string>& password) {
    std::shared_ptr<ReaderContentView> view(new ReaderContentView(frame, page));
    view->build(fileURL, password);
    return view;
}

void ReaderContentView::build(const platform::Url& fileURL, const std::optional<std::string>& password) {
    setScrollsToTop(false);
    setShowsVerticalScrollIndicator(false);
    setShowsHorizontalScrollIndicator(false);
    setContentMode(platform::ContentMode::Redraw);
    setAutoresizingMask(platform::ViewAutoresizingFlexibleWidth | platform::ViewAutoresizingFlexibleHeight);
    setBackgroundColor(platform::Color::clearColor());
    setAutoresizesSubviews(false);
    setDelegate(this);

    // The page of this view, in a handle of its own.
    platform::Error error;
    document_ = CGPDFDocumentCreateUsingUrl(fileURL.fileSystemPath().value_or(""), password, &error);
    if (document_ && document_->pageCount() > 0) {
        page_ = std::clamp(page_, 1, document_->pageCount());
        const platform::Size shown = document_->pageSize(page_);
        pageSize_ = {evenPoints(shown.width), evenPoints(shown.height)};
        links_ = document_->links(page_);
    } else {
        ZVLog("[READER] page %d shows empty: %s", page_, error.localizedDescription().c_str());
        document_.reset();
    }
    const platform::Rect pageBounds(0, 0, pageSize_.width, pageSize_.height);

    theContainerView_ = std::make_shared<platform::View>(pageBounds);
    theContainerView_->setAutoresizesSubviews(false);
    theContainerView_->setUserInteractionEnabled(false);
    theContainerView_->setAutoresizingMask(0);
    theContainerView_->setBackgroundColor(platform::Color::whiteColor());
    theContainerView_->setShadowColor(platform::Color::blackColor());
    theContainerView_->setShadowOffset({0, 0});
    theContainerView_->setShadowRadius(4);
    theContainerView_->setShadowOpacity(1);

    theThumbView_ = std::make_shared<ReaderContentThumb>(pageBounds);
    pageImageView_ = std::make_shared<platform::ImageView>(pageBounds);
    pageImageView_->setUserInteractionEnabled(false);
    pageImageView_->setContentMode(platform::ContentMode::ScaleToFill);
    theContainerView_->addSubview(theThumbView_);
    theContainerView_->addSubview(pageImageView_);
    setContentSize(pageBounds.size);
    addSubview(theContainerView_);

    updateMinimumMaximumZoom();
    setZoomScale(minimumZoomScale());
    centerScrollViewContent();
    // The tag is the page asked for, also when the file did not open.
    drawPage();
}

void ReaderContentView::updateMinimumMaximumZoom() {
    // An empty page (the file did not open) would divide by zero: it stays at 1.
    double minimum = 1;
    if (pageSize_.width > 0 && pageSize_.height > 0 && bounds().size.width > 0 && bounds().size.height > 0)
        minimum = std::min(bounds().size.width / pageSize_.width, bounds().size.height / pageSize_.height);
    setMinimumZoomScale(minimum);
    setMaximumZoomScale(minimum * kZoomFactor);
    realMaximumZoom_ = maximumZoomScale();
    tempMaximumZoom_ = realMaximumZoom_ * 2;
}

void ReaderContentView::centerScrollViewContent() {
    const platform::Size content = contentSize();
    const double horizontal = bounds().size.width > content.width ? (bounds().size.width - content.width) / 2 : 0;
    const double vertical = bounds().size.height > content.height ? (bounds().size.height - content.height) / 2 : 0;
    const platform::EdgeInsets insets{vertical, horizontal, vertical, horizontal};
    if (!(contentInset() == insets)) setContentInset(insets);
    // Our scroll view places content at its origin: the inset moves the zoomed card instead.
    theContainerView_->setCenter({horizontal + content.width / 2, vertical + content.height / 2});
    // A page that fits has nothing to scroll: a drag on it goes on to the pages around it.
    setScrollEnabled(content.width > bounds().size.width + 0.5 || content.height > bounds().size.height + 0.5);
}

platform::Rect ReaderContentView::zoomRectForScale(double scale, platform::Point center) const {
    const platform::Size size{bounds().size.width / scale, bounds().size.height / scale};
    return {center.x - size.width / 2, center.y - size.height / 2, size.width, size.height};
}

void ReaderContentView::zoomToScale(double scale, platform::Point center, bool animated) {
    const platform::Rect area = zoomRectForScale(scale, center);
    setZoomScale(scale, animated);
    // The rectangle's origin, in the zoomed content, becomes the visible origin.
    const double s = zoomScale();
    const platform::Point most = maximumContentOffset(), least = minimumContentOffset();
    setContentOffset({std::clamp(area.origin.x * s, least.x, std::max(least.x, most.x)),
                      std::clamp(area.origin.y * s, least.y, std::max(least.y, most.y))});
}

void ReaderContentView::showPageThumb(const platform::Url& fileURL, int page, const std::optional<std::string>& password,
                                      const std::string& guid) {
    const double side = platform::Application::shared().isTablet() ? kTabletThumbSize : kPhoneThumbSize;
    auto request = ReaderThumbRequest::newForView(theThumbView_, fileURL, password, guid, page, {side, side});
    if (auto image = ReaderThumbCache::sharedInstance().thumbRequest(request, true)) theThumbView_->showImage(*image);
}

ReaderTapTarget ReaderContentView::processSingleTap(platform::GestureRecognizer& recognizer) const {
    if (recognizer.state() != platform::GestureRecognizerState::Ended || links_.empty()) return {};
    const PDFLink* link = linkAtPoint(links_, recognizer.locationInView(pageImageView_.get()));
    if (!link) return {};
    switch (link->kind) {
    case PDFLink::Kind::Page:
        if (link->page > 0) return link->page;
        return {};
    case PDFLink::Kind::URL: {
        // Blanks and letters outside ASCII are escaped; escapes and fragments already there stay.
        platform::Url url(platform::addingPercentEncoding(link->url, platform::CharacterSet::urlAllowed().adding("%#")));
        if (link->url.empty() || !url.isValid()) {
            ZVLog("%s Bad URI '%s'", __func__, link->url.c_str());
            return {};
        }
        return url;
    }
    case PDFLink::Kind::None: break;
    }
    return {};
}

void ReaderContentView::zoomIncrement(platform::GestureRecognizer& recognizer) {
    const platform::Point point = recognizer.locationInView(pageImageView_.get());
    double zoom = zoomScale();
    if (zoom < maximumZoomScale()) {
        zoom = std::min(zoom * 2, maximumZoomScale());
        zoomToScale(zoom, point, true);
    } else if (zoomBounced_) {
        zoomToScale(minimumZoomScale(), point, true);
    } else {
        setMaximumZoomScale(tempMaximumZoom_);
        zoomToScale(tempMaximumZoom_, point, true);
    }
}

void ReaderContentView::zoomDecrement(platform::GestureRecognizer& recognizer) {
    const platform::Point point = recognizer.locationInView(pageImageView_.get());
    double zoom = zoomScale();
    if (zoom > minimumZoomScale()) zoom = std::max(zoom * 0.5, minimumZoomScale());
    else zoom = maximumZoomScale();
    zoomToScale(zoom, point, true);
}

void ReaderContentView::zoomResetAnimated(bool animated) {
    if (zoomScale() > minimumZoomScale()) {
        setZoomScale(minimumZoomScale(), animated);
        zoomBounced_ = false;
    }
}

void ReaderContentView::touchesBegan(const std::vector<platform::Touch>& touches, const platform::Event& event) {
    platform::ScrollView::touchesBegan(touches, event);
    if (message_) message_->contentViewTouchesBegan(*this, touches);
}

platform::View* ReaderContentView::viewForZoomingInScrollView(platform::ScrollView&) { return theContainerView_.get(); }

void ReaderContentView::scrollViewDidZoom(platform::ScrollView&) { centerScrollViewContent(); }

void ReaderContentView::scrollViewDidEndZooming(platform::ScrollView&, platform::View*, double) {
    if (zoomScale() > realMaximumZoom_) {
        setMaximumZoomScale(realMaximumZoom_);
        setZoomScale(realMaximumZoom_, true);
        zoomBounced_ = true;
    } else if (zoomScale() < realMaximumZoom_) {
        zoomBounced_ = false;
    }
    drawPage();
}

void ReaderContentView::drawPage() {
    if (!document_ || pageSize_.width <= 0 || pageSize_.height <= 0) return;
    double scale = zoomScale() * platform::Application::shared().screenScale();
    const double pixels = pageSize_.width * pageSize_.height * scale * scale;
    if (pixels > kMaxPagePixels) scale *= std::sqrt(kMaxPagePixels / pixels);
    if (std::fabs(scale - drawnScale_) < 1e-6) return;

    const std::size_t ticket = ++drawing_;
    std::weak_ptr<View> weak = weak_from_this();
    PDFDocumentRef document = document_;
    const int page = page_;
    const platform::Size size = pageSize_;
    platform::DispatchQueue::global(platform::DispatchQueue::Priority::High).async([=] {
        if (weak.expired()) return;
        platform::Error error;
        auto picture = document->renderPage(page, platform::Rect(0, 0, size.width, size.height), scale, std::nullopt,
                                            nullptr, &error);
        if (!picture) {
            ZVLog("[READER] page %d is not drawn: %s", page, error.localizedDescription().c_str());
            return;
        }
        platform::runOnMain([weak, ticket, scale, picture = std::move(*picture)] {
            auto view = std::static_pointer_cast<ReaderContentView>(weak.lock());
            // A later drawing was asked for meanwhile: this one is out of date.
            if (!view || view->drawing_ != ticket) return;
            view->drawnScale_ = scale;
            view->pageImageView_->setImage(picture);
        });
    });
}
