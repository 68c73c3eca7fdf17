/*
 * Turns a finger's position along the bar into a page number, previews that page at once and asks
 * the delegate to open it later. Touches reach the track control, which stores a clamped x and
 * raises actions; the pagebar maps x to a page and keeps it in the control's tag, which the timer
 * and the touch-up handler read back. A track timer delays the jump while the finger is down, and
 * an enable timer blocks new touches shortly after a jump on release. Layout must create the large
 * thumbnail before it can be moved, so earlier updates change only the badge.
 */
#include "pdfreader/ReaderMainPagebar.h"

#include <cassert>
#include <cmath>

#include "pdfreader/ReaderTexts.h"
#include "pdfreader/ReaderThumbRequests.h"
#include "pdfreader/UIXToolbarView.h"
#include "platform/ui/Application.h"

using platform::Color;
using platform::Rect;

// ---- ReaderTrackControl ------------------------------------------------------------------------

ReaderTrackControl::ReaderTrackControl(const Rect& frame) : Control(frame) {
    // The pagebar's layoutSubviews places this control and the thumbnails inside it by hand, so
    // neither may be autoresized as well.
    setAutoresizesSubviews(false);
    setUserInteractionEnabled(true);
    setContentMode(platform::ContentMode::Redraw);
    setAutoresizingMask(platform::ViewAutoresizingNone);
    setBackgroundColor(Color::clearColor());
    setExclusiveTouch(true);
}

// Keeps x on the last whole point inside the control: with a width of 310 the result lies between
// 0 and 309. Staying below the full width keeps the page computed from it from running past the
// last page.
double ReaderTrackControl::limitValue(double valueX) const {
    const double minX = bounds().minX();
    const double maxX = bounds().width() - 1;
    if (valueX < minX) valueX = minX;
    if (valueX > maxX) valueX = maxX;
    return valueX;
}

// Sets the starting position without raising a value change; the touch-down action covers the
// first page.
bool ReaderTrackControl::beginTrackingWithTouch(const platform::Touch& touch) {
    value_ = limitValue(touch.locationInView(this).x);
    return true;
}

// A finger that strays outside the bounds leaves the last value in place, but tracking goes on and
// picks up again when it returns. The action is sent only when the clamped value really differs,
// so repeated events at one position cost nothing.
bool ReaderTrackControl::continueTrackingWithTouch(const platform::Touch& touch) {
    const platform::Point point = touch.locationInView(this);
    if (bounds().contains(point)) {
        const double newValue = limitValue(point.x);
        if (newValue != value_) {
            value_ = newValue;
            sendActionsForControlEvents(platform::ControlEventValueChanged);
        }
    }
    return true;
}

// Updates the value only. The touch-up handler goes by the page in the tag, so the release point
// itself does not choose a new page.
void ReaderTrackControl::endTrackingWithTouch(const platform::Touch& touch) {
    value_ = limitValue(touch.locationInView(this).x);
}

void ReaderTrackControl::touchesBegan(const std::vector<platform::Touch>& touches, const platform::Event& event) {
    if (!isEnabled() || touches.empty()) return;
    // The value is set before the base class handles the touch, so a touch-down action raised
    // there already reads the new position. Only the first touch counts.
    beginTrackingWithTouch(touches.front());
    Control::touchesBegan(touches, event);
}

void ReaderTrackControl::touchesMoved(const std::vector<platform::Touch>& touches, const platform::Event&) {
    if (!isEnabled() || touches.empty()) return;
    continueTrackingWithTouch(touches.front());
}

void ReaderTrackControl::touchesEnded(const std::vector<platform::Touch>& touches, const platform::Event& event) {
    if (!isEnabled() || touches.empty()) return;
    // Same order as in touchesBegan: value first, then the base class.
    endTrackingWithTouch(touches.front());
    Control::touchesEnded(touches, event);
}

// ---- ReaderPagebarThumb ------------------------------------------------------------------------

ReaderPagebarThumb::ReaderPagebarThumb(const Rect& frame, bool small) : ReaderThumbView(frame) {
    // The large thumbnail is a little darker than the small ones it slides over (0.7 against 0.8
    // white), which sets it apart before its image arrives.
    const Color background = Color::withWhite(small ? 0.8 : 0.7, 0.6);
    setBackgroundColor(background);
    imageView()->setBackgroundColor(background);
    imageView()->setBorderColor(Color::withWhite(0.4, 0.6));
    imageView()->setBorderWidth(1.0);
}

// ---- ReaderMainPagebar -------------------------------------------------------------------------

std::shared_ptr<ReaderMainPagebar> ReaderMainPagebar::create(const Rect& frame, std::shared_ptr<ReaderDocument> document) {
    assert(document != nullptr && "object != nil");
    // With assertions compiled out, a missing document still ends here with a null bar.
    if (!document) return nullptr;
    std::shared_ptr<ReaderMainPagebar> bar(new ReaderMainPagebar(frame, std::move(document)));
    // build() calls shared_from_this(), which works only once a shared_ptr owns the object, so it
    // cannot run in the constructor.
    bar->build();
    return bar;
}

ReaderMainPagebar::ReaderMainPagebar(const Rect& frame, std::shared_ptr<ReaderDocument> document)
    : View(frame), document_(std::move(document)) {}

ReaderMainPagebar::~ReaderMainPagebar() {
    if (trackTimer_) trackTimer_->invalidate();
    if (enableTimer_) enableTimer_->invalidate();
}

// A document that cannot tell its page count is treated as having no pages; the callers guard
// their divisions for that.
int ReaderMainPagebar::pageCount() const { return document_->pageCount().value_or(0); }

void ReaderMainPagebar::build() {
    setAutoresizesSubviews(true);
    setUserInteractionEnabled(true);
    setContentMode(platform::ContentMode::Redraw);
    setAutoresizingMask(platform::ViewAutoresizingFlexibleWidth | platform::ViewAutoresizingFlexibleTopMargin);
    setBackgroundColor(Color::withWhite(0.94, 0.94));

    const Rect b = bounds();
    // Lies one point above the bar's own bounds, as its top edge.
    auto hairline = UIXMakeHairline(Rect(b.minX(), b.minY() - 1, b.width(), 1));
    addSubview(hairline);

    // Negative, so the badge floats above the bar. Being 30 high, it ends 32 points above the top
    // edge on tablets and 16 on phones.
    const double badgeY = platform::Application::shared().isTablet() ? -62 : -46;
    pageNumberView_ = std::make_shared<platform::View>(
        Rect((b.width() - kPageNumberWidth) * 0.5, badgeY, kPageNumberWidth, kPageNumberHeight));
    pageNumberView_->setAutoresizesSubviews(false);
    pageNumberView_->setUserInteractionEnabled(false);
    pageNumberView_->setAutoresizingMask(platform::ViewAutoresizingFlexibleLeftMargin |
                                         platform::ViewAutoresizingFlexibleRightMargin);
    pageNumberView_->setBackgroundColor(Color::withWhite(0.0, 0.4));
    pageNumberView_->setShadowOffset({0, 0});
    pageNumberView_->setShadowColor(Color::withWhite(0.0, 0.6));
    pageNumberView_->setShadowRadius(2.0);
    pageNumberView_->setShadowOpacity(1.0);

    pageNumberLabel_ = std::make_shared<platform::Label>(pageNumberView_->bounds().insetBy(4, 2));
    pageNumberLabel_->setAutoresizesSubviews(false);
    pageNumberLabel_->setAutoresizingMask(platform::ViewAutoresizingNone);
    pageNumberLabel_->setTextAlignment(platform::TextAlignment::Center);
    pageNumberLabel_->setBackgroundColor(Color::clearColor());
    pageNumberLabel_->setTextColor(Color::whiteColor());
    pageNumberLabel_->setFont(platform::Font::systemFont(16));
    pageNumberLabel_->setShadowOffset({0, 1});
    pageNumberLabel_->setShadowColor(Color::blackColor());
    pageNumberLabel_->setAdjustsFontSizeToFitWidth(true);
    pageNumberLabel_->setMinimumScaleFactor(0.75);
    pageNumberView_->addSubview(pageNumberLabel_);
    addSubview(pageNumberView_);

    trackControl_ = std::make_shared<ReaderTrackControl>(b);
    // The bar owns the control and the control keeps these actions, so a strong capture would form
    // a cycle and neither would be freed.
    std::weak_ptr<ReaderMainPagebar> weak = std::static_pointer_cast<ReaderMainPagebar>(shared_from_this());
    trackControl_->addAction([weak](platform::Control& c) {
        if (auto self = weak.lock()) self->trackViewTouchDown(static_cast<ReaderTrackControl&>(c));
    }, platform::ControlEventTouchDown);
    trackControl_->addAction([weak](platform::Control& c) {
        if (auto self = weak.lock()) self->trackViewValueChanged(static_cast<ReaderTrackControl&>(c));
    }, platform::ControlEventValueChanged);
    trackControl_->addAction([weak](platform::Control& c) {
        if (auto self = weak.lock()) self->trackViewTouchUp(static_cast<ReaderTrackControl&>(c));
    }, platform::ControlEventTouchUpInside | platform::ControlEventTouchUpOutside);
    addSubview(trackControl_);

    // Gives the badge its text before the first layout; the thumbnails have to wait for
    // layoutSubviews.
    updatePageNumberText(document_->pageNumber());
}

void ReaderMainPagebar::layoutSubviews() {
    View::layoutSubviews();
    const double W = bounds().width();
    const double H = bounds().height();
    const int pages = pageCount();
    const double available = W - 8;
    // A slot is a 22 point thumbnail plus a 2 point gap, and the last one needs no gap. A bar 320
    // wide has 312 available, so 13 slots; with 100 pages the control is 13 * 24 - 2 = 310 wide
    // and starts at x = 5. A document with fewer pages gets one slot per page.
    const int slots = available > 0 ? int(available / 24) : 0;
    const int count = std::min(slots, pages);
    const double controlWidth = count * 24 - 2;
    trackControl_->setFrame(Rect(std::floor((W - controlWidth) * 0.5), 0, controlWidth, H));

    if (!pageThumbView_) {
        pageThumbView_ = std::make_shared<ReaderPagebarThumb>(
            Rect(0, std::floor((H - kThumbLargeHeight) * 0.5), kThumbLargeWidth, kThumbLargeHeight));
        trackControl_->addSubview(pageThumbView_);  // added last: drawn above the small thumbnails
    }
    // Needs the control's new width from above, since the thumbnail's position is a share of it.
    updatePageThumbView(document_->pageNumber());

    // Spreads the slots from the first page to the last. For 100 pages in 13 slots the step is
    // 8.33, giving pages 1, 9, 17 and so on; the last slot comes out past the end and is cut to
    // 100. With 5 pages in 5 slots the step is 1.25 and each page appears once. A single slot
    // shows page 1.
    const double step = count < 2 ? double(pages) : double(pages) / double(count - 1);
    // Starts as a copy of all small thumbnails made so far; those used again are struck off, and
    // what remains has no slot in this layout.
    auto unused = miniThumbViews_;
    const double y = std::floor((H - kThumbSmallHeight) * 0.5);
    for (int i = 0; i < count; ++i) {
        const Rect frame(24.0 * i, y, kThumbSmallWidth, kThumbSmallHeight);
        const int page = std::min(int(step * i + 1), pages);
        if (auto it = miniThumbViews_.find(page); it != miniThumbViews_.end()) {
            it->second->setHidden(false);
            unused.erase(page);
            if (!(it->second->frame() == frame)) it->second->setFrame(frame);
        } else {
            auto thumb = std::make_shared<ReaderPagebarThumb>(frame, true);
            ReaderRequestThumb(*thumb, *document_, page, {kThumbSmallWidth, kThumbSmallHeight}, false);
            // Inserted below the large thumbnail, so small ones added by a later layout cannot
            // cover it.
            trackControl_->insertSubviewBelow(thumb, pageThumbView_.get());
            miniThumbViews_[page] = thumb;
        }
    }
    // Hidden rather than removed: the map keeps them by page, so a later layout that needs the
    // page again, as after a rotation back, shows them without a new request.
    for (auto& [page, thumb] : unused) thumb->setHidden(true);
}

void ReaderMainPagebar::updatePageThumbView(int page) {
    const int pages = pageCount();
    if (!pageThumbView_) return;
    if (pages > 1) {
        const double controlWidth = trackControl_->bounds().width();
        // Page 1 sits at 0 and the last page at the right end, with the travel shortened by the
        // thumbnail's own width. In a 310 wide control with 100 pages, page 50 gives 49 * (278 /
        // 99), rounded down to 137. One page would divide by zero, hence the check above.
        const double x = std::floor((page - 1) * ((controlWidth - kThumbLargeWidth) / (pages - 1)));
        Rect frame = pageThumbView_->frame();
        if (frame.origin.x != x) {
            frame.origin.x = x;
            pageThumbView_->setFrame(frame);
        }
    }
    // The tag holds the page already asked for, so a relayout does not request its image again.
    // The view is reset before the new request, not after it.
    if (pageThumbView_->tag() != page) {
        pageThumbView_->setTag(page);
        pageThumbView_->reuse();
        ReaderRequestThumb(*pageThumbView_, *document_, page, {kThumbLargeWidth, kThumbLargeHeight}, true);
    }
}

void ReaderMainPagebar::updatePageNumberText(int page) {
    // The label's tag is the page it shows; the text is rebuilt only when that changes.
    if (pageNumberLabel_->tag() == page) return;
    pageNumberLabel_->setText(ReaderPageOfPagesText(page, pageCount()));
    pageNumberLabel_->setTag(page);
}

void ReaderMainPagebar::updatePagebarViews() {
    const int page = document_->pageNumber();
    updatePageNumberText(page);
    updatePageThumbView(page);
}

void ReaderMainPagebar::updatePagebar() {
    // Nothing is refreshed while hidden; showPagebar catches up before the bar appears.
    if (!isHidden()) updatePagebarViews();
}

void ReaderMainPagebar::hidePagebar() {
    if (isHidden()) return;
    std::weak_ptr<View> weak = weak_from_this();
    View::animate(0.25, 0, platform::AnimationOptionCurveLinear | platform::AnimationOptionAllowUserInteraction,
                  [this] { setAlpha(0.0); },
                  [weak](bool) {
                      // Hidden is set only once the fade has ended, as setting it earlier would
                      // cut the animation off.
                      if (auto self = weak.lock()) self->setHidden(true);
                  });
}

void ReaderMainPagebar::showPagebar() {
    if (!isHidden()) return;
    updatePagebarViews();
    View::animate(0.25, 0, platform::AnimationOptionCurveLinear | platform::AnimationOptionAllowUserInteraction,
                  [this] {
                      setHidden(false);
                      setAlpha(1.0);
                  });
}

int ReaderMainPagebar::trackViewPageNumber(const ReaderTrackControl& trackView) const {
    const int pages = pageCount();
    if (pages < 1 || trackView.bounds().width() <= 0) return 1;
    const double controlWidth = trackView.bounds().width();
    const int page = int(trackView.value() / (controlWidth / pages)) + 1;
    return std::max(1, std::min(page, pages));
}

void ReaderMainPagebar::trackViewTouchDown(ReaderTrackControl& trackView) {
    const int page = trackViewPageNumber(trackView);
    if (page != document_->pageNumber()) {
        updatePageNumberText(page);
        updatePageThumbView(page);
        restartTrackTimer();
    }
    // Set even when the page is the current one, so that lifting the finger without moving finds
    // no difference and goes nowhere.
    trackView.setTag(page);
}

void ReaderMainPagebar::trackViewValueChanged(ReaderTrackControl& trackView) {
    const int page = trackViewPageNumber(trackView);
    // Many positions fall on one page, so only a change of page counts. Small movements within a
    // page do not restart the timer, and the wait runs from the last page change.
    if (page != trackView.tag()) {
        updatePageNumberText(page);
        updatePageThumbView(page);
        trackView.setTag(page);
        restartTrackTimer();
    }
}

void ReaderMainPagebar::trackViewTouchUp(ReaderTrackControl& trackView) {
    // Must stop before the tag is cleared below: a timer firing afterwards would read 0 and ask
    // for page 0.
    if (trackTimer_) {
        trackTimer_->invalidate();
        trackTimer_.reset();
    }
    if (trackView.tag() != document_->pageNumber()) {
        // Touches stay blocked until the enable timer fires, 0.25 s after the jump.
        trackView.setUserInteractionEnabled(false);
        if (delegate_) delegate_->pagebarGotoPage(*this, trackView.tag());
        startEnableTimer();
    }
    // 0 is no page number, so it marks that no finger is tracking.
    trackView.setTag(0);
}

void ReaderMainPagebar::restartTrackTimer() {
    // Dropping the pending timer makes each new page start a full interval, so a quick drag does
    // not open the pages it passes.
    if (trackTimer_) trackTimer_->invalidate();
    std::weak_ptr<ReaderMainPagebar> weak = std::static_pointer_cast<ReaderMainPagebar>(shared_from_this());
    trackTimer_ = platform::MainLoop::main().scheduleTimer(kTimerInterval, false, [weak](platform::Timer&) {
        if (auto self = weak.lock()) self->trackTimerFired();
    });
}

void ReaderMainPagebar::startEnableTimer() {
    if (enableTimer_) enableTimer_->invalidate();
    std::weak_ptr<ReaderMainPagebar> weak = std::static_pointer_cast<ReaderMainPagebar>(shared_from_this());
    enableTimer_ = platform::MainLoop::main().scheduleTimer(kTimerInterval, false, [weak](platform::Timer&) {
        if (auto self = weak.lock()) self->enableTimerFired();
    });
}

void ReaderMainPagebar::trackTimerFired() {
    if (trackTimer_) trackTimer_->invalidate();
    // Cleared as well as stopped, because trackTimerRunning() judges by the pointer.
    trackTimer_.reset();
    // The finger is still down here, so the tag is kept; if the document has reached that page by
    // the time it lifts, no second jump follows.
    if (trackControl_->tag() != document_->pageNumber() && delegate_) {
        delegate_->pagebarGotoPage(*this, trackControl_->tag());
    }
}

void ReaderMainPagebar::enableTimerFired() {
    if (enableTimer_) enableTimer_->invalidate();
    enableTimer_.reset();
    trackControl_->setUserInteractionEnabled(true);
}

void ReaderMainPagebar::removeFromSuperview() {
    // Stopped before leaving, so that a pending preview cannot send the viewer to a page once the
    // bar is gone.
    if (trackTimer_) trackTimer_->invalidate();
    trackTimer_.reset();
    if (enableTimer_) enableTimer_->invalidate();
    enableTimer_.reset();
    View::removeFromSuperview();
}
