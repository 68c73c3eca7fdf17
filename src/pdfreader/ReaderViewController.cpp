/*
 * Runs the paged document viewer: a paging scroll view that holds page views only around the
 * visible spot, with a toolbar above and a page bar below. Whatever turns a page, be it a swipe,
 * an edge tap, a link, the page bar or the thumbnails screen, ends in a new content offset;
 * scrolling then makes and drops page views, and the current page is copied into the document, the
 * toolbar's bookmark mark and the page bar. viewDidLoad must build the views before a page can
 * show, and the first page waits until the screen has appeared. Page and bookmarks are archived
 * when the application resigns or terminates, and on closing.
 */
#include "pdfreader/ReaderViewController.h"

#include <algorithm>
#include <cassert>
#include <chrono>
#include <cmath>

#include "appshell/Zelvo_IPadAppDelegate.h"
#include "core/ZVUtilities.h"
#include "documents/ZLDocumentAnalyticsManager.h"
#include "pdfreader/ReaderTexts.h"
#include "pdfreader/ReaderThumbCache.h"
#include "pdfreader/ReaderThumbQueue.h"
#include "platform/Log.h"
#include "platform/MainLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "templates/ZVScreenServices.h"
#include "templates/ZVViewController.h"

namespace {

double now() { return platform::MainLoop::main().now(); }

}  // namespace

// ---- creation ---------------------------------------------------------------------------------------

ReaderViewController::ReaderViewController(std::shared_ptr<ReaderDocument> document)
    : document_(std::move(document)) {}

// Yields null for a null document, so every viewer made here has a document_ and the other methods
// use it unchecked.
std::shared_ptr<ReaderViewController> ReaderViewController::initWithReaderDocument(
    std::shared_ptr<ReaderDocument> document) {
    // Taken before any other work, so the time later sent with the viewer analytics covers the
    // opening as well.
    const std::string started = ZVUtilities::getCurrentTimeString();
    if (!document) return nullptr;
    std::shared_ptr<ReaderViewController> viewer(new ReaderViewController(std::move(document)));
    viewer->startTimeString = started;
    viewer->isTablet_ = platform::Application::shared().isTablet();
    ReaderViewController* self = viewer.get();
    auto& center = platform::NotificationCenter::defaultCenter();
    // The handlers hold a bare pointer, so the notification center does not keep the viewer alive.
    // In return the destructor has to remove both observers.
    viewer->resignObserver_ = center.addObserver(platform::kApplicationWillResignActiveNotification, nullptr,
                                                 [self](const platform::Notification&) { self->applicationWillResign(); });
    viewer->terminateObserver_ = center.addObserver(platform::kApplicationWillTerminateNotification, nullptr,
                                                    [self](const platform::Notification&) { self->applicationWillResign(); });
    viewer->scrollViewOutset_ = viewer->isTablet_ ? 8 : 4;
    viewer->document_->updateDocumentProperties();
    ReaderThumbCache::touchThumbCacheWithGUID(viewer->document_->guid());
    return viewer;
}

// Takes back each bare `this` that was handed out as a delegate or message receiver, since those
// objects may outlive the viewer. The null checks matter because a viewer whose view never loaded
// has none of them.
ReaderViewController::~ReaderViewController() {
    auto& center = platform::NotificationCenter::defaultCenter();
    center.removeObserver(resignObserver_);
    center.removeObserver(terminateObserver_);
    if (theScrollView_) theScrollView_->setDelegate(nullptr);
    if (mainToolbar_) mainToolbar_->setDelegate(nullptr);
    if (mainPagebar_) mainPagebar_->setDelegate(nullptr);
    for (auto& [page, view] : contentViews_) view->setMessage(nullptr);
    // An open-in menu still shown must not report to a viewer that is gone.
    if (documentInteraction_) documentInteraction_->setDelegate(nullptr);
    for (auto* recognizer : {singleTapOne_.get(), doubleTapOne_.get(), doubleTapTwo_.get()})
        if (recognizer) recognizer->setDelegate(nullptr);
}

// ---- the screen ---------------------------------------------------------------------------------------

void ReaderViewController::viewDidLoad() {
    assert(document_ && "the viewer shows a document");
    platform::View& root = view();
    root.setBackgroundColor(platform::Color::grayColor());
    const platform::Rect bounds = root.bounds();

    // Pages sit `scrollViewOutset` apart: the scroll view is that much wider on each side.
    platform::Rect scrollFrame = bounds.insetBy(-scrollViewOutset_, 0);
    theScrollView_ = std::make_shared<platform::ScrollView>(scrollFrame);
    // Page frames are computed by frameForPage and set in updateContentViews; automatic resizing
    // of the subviews would compete with that.
    theScrollView_->setAutoresizesSubviews(false);
    theScrollView_->setContentMode(platform::ContentMode::Redraw);
    theScrollView_->setShowsHorizontalScrollIndicator(false);
    theScrollView_->setShowsVerticalScrollIndicator(false);
    theScrollView_->setScrollsToTop(false);
    // A paging step is the scroll view's own width, outset included. All page arithmetic below
    // therefore divides by the scroll view's width and not by the screen's.
    theScrollView_->setPagingEnabled(true);
    theScrollView_->setAutoresizingMask(platform::ViewAutoresizingFlexibleWidth |
                                        platform::ViewAutoresizingFlexibleHeight);
    theScrollView_->setBackgroundColor(platform::Color::clearColor());
    theScrollView_->setDelegate(this);
    root.addSubview(theScrollView_);

    mainToolbar_ = ReaderMainToolbar::create({bounds.origin.x, bounds.origin.y, bounds.size.width, kToolbarHeight},
                                             document_);
    mainToolbar_->setDelegate(this);
    // The screen is named as its bar names the document (the window's title shows it).
    std::string shownName = ReaderDisplayTitleForFileName(document_->fileName());
    // A non-empty item title wins over the name derived from the file, both in the bar and as the
    // screen's title.
    if (auto title = platform::stringForKey(pdfInfo, "item_title"); title && !title->empty()) {
        mainToolbar_->setFileDisplayTitle(*title);
        shownName = *title;
    }
    setTitle(shownName);
    if (!canTakeNotesAndComments()) {
        ZVLog("[READER] the document names no article and category: notes and comments are off");
        mainToolbar_->noteButton().setEnabled(false);
        mainToolbar_->commentButton().setEnabled(false);
    }
    root.addSubview(mainToolbar_);

    mainPagebar_ = ReaderMainPagebar::create(
        {bounds.origin.x, bounds.size.height - kPagebarHeight, bounds.size.width, kPagebarHeight}, document_);
    mainPagebar_->setDelegate(this);
    root.addSubview(mainPagebar_);

    // Builds one tap recognizer on the root view. Setting the viewer as its delegate sends each
    // touch through shouldReceiveTouch first, which keeps these taps off the bars' buttons.
    auto recognizer = [&](int taps, int touches, void (ReaderViewController::*handler)(platform::GestureRecognizer&)) {
        auto tap = std::make_shared<platform::TapGestureRecognizer>(
            [this, handler](platform::GestureRecognizer& recognized) { (this->*handler)(recognized); });
        tap->setNumberOfTapsRequired(taps);
        tap->setNumberOfTouchesRequired(touches);
        tap->setDelegate(this);
        root.addGestureRecognizer(tap);
        return tap;
    };
    singleTapOne_ = recognizer(1, 1, &ReaderViewController::handleSingleTap);
    doubleTapOne_ = recognizer(2, 1, &ReaderViewController::handleDoubleTap);
    // Shares its handler with the one-finger double tap; handleDoubleTap tells them apart by the
    // number of touches.
    doubleTapTwo_ = recognizer(2, 2, &ReaderViewController::handleDoubleTap);

    contentViews_.clear();
    // Counts as a hide, so a tap within kBarsShowDelay of loading does not trigger the code that
    // shows the bars.
    lastHideTime_ = now();
    minimumPage_ = 1;
    // An unknown page count gives 0. The range 1 to 0 is then empty: showDocumentPage turns down
    // every page and layoutContentViews makes no views.
    maximumPage_ = document_->pageCount().value_or(0);
}

// Lays the pages out again only if the view changed size while it was off screen. A zero
// lastAppearSize_ means no size was saved, as on the first appearance, and the saved size is
// cleared after one use.
void ReaderViewController::viewWillAppear(bool animated) {
    platform::ViewController::viewWillAppear(animated);
    const platform::Size size = view().bounds().size;
    if ((lastAppearSize_.width != 0 || lastAppearSize_.height != 0) &&
        (lastAppearSize_.width != size.width || lastAppearSize_.height != size.height)) {
        if (theScrollView_) updateContentViews(*theScrollView_);
    }
    lastAppearSize_ = {};
}

// A content size of zero marks a scroll view that has not shown the document yet, so returning
// from another screen does not start it again. showScheduled_ keeps a second appearance from
// posting the work twice before the first has run.
void ReaderViewController::viewDidAppear(bool animated) {
    platform::ViewController::viewDidAppear(animated);
    if (!theScrollView_ || showScheduled_) return;
    const platform::Size content = theScrollView_->contentSize();
    if (content.width == 0 && content.height == 0) {
        showScheduled_ = true;
        // The posted work holds only a weak pointer: a viewer closed before the main loop gets to
        // it is simply skipped.
        std::weak_ptr<platform::ViewController> weak = weak_from_this();
        platform::MainLoop::main().post([weak] {
            auto viewer = std::static_pointer_cast<ReaderViewController>(weak.lock());
            if (!viewer) return;
            viewer->showScheduled_ = false;
            viewer->showDocument();
        });
    }
}

void ReaderViewController::viewWillDisappear(bool animated) {
    platform::ViewController::viewWillDisappear(animated);
    lastAppearSize_ = view().bounds().size;
}

// Drops everything viewDidLoad builds. Page views lose their message receiver before they are
// released, as something else may still hold them.
void ReaderViewController::viewDidUnload() {
    for (auto& [page, contentView] : contentViews_) contentView->setMessage(nullptr);
    contentViews_.clear();
    mainToolbar_.reset();
    mainPagebar_.reset();
    theScrollView_.reset();
    lastHideTime_ = 0;
    lastAppearSize_ = {};
    // Without this, showDocumentPage would take the page as already shown after a reload and
    // return early. The document still has the page number, and showDocument starts from that.
    currentPage_ = 0;
    platform::ViewController::viewDidUnload();
}

// ---- rotation (the viewer stays in portrait; these keep the layout right if it ever turns) ---------

void ReaderViewController::willRotateToInterfaceOrientation(platform::InterfaceOrientation orientation,
                                                            double duration) {
    // Scroll events during the turn arrive while the sizes are changing, and page numbers worked
    // out from them could drop or make the wrong views. Layout by scrolling stays off until
    // didRotateFromInterfaceOrientation.
    ignoreDidScroll_ = true;
    platform::ViewController::willRotateToInterfaceOrientation(orientation, duration);
}

void ReaderViewController::willAnimateRotationToInterfaceOrientation(platform::InterfaceOrientation orientation,
                                                                     double duration) {
    platform::ViewController::willAnimateRotationToInterfaceOrientation(orientation, duration);
    if (theScrollView_ && (theScrollView_->contentSize().width != 0 || theScrollView_->contentSize().height != 0)) {
        updateContentViews(*theScrollView_);
        // The pages already fit the new size, so viewWillAppear need not lay them out again.
        lastAppearSize_ = {};
    }
    if (notesViewEnabled_) updateNotesViewsForInterfaceOrientation(orientation);
}

void ReaderViewController::didRotateFromInterfaceOrientation(platform::InterfaceOrientation fromOrientation) {
    platform::ViewController::didRotateFromInterfaceOrientation(fromOrientation);
    ignoreDidScroll_ = false;
}

// ---- pages --------------------------------------------------------------------------------------------

void ReaderViewController::showDocument() {
    if (!theScrollView_) return;
    // Comes before the page is shown, because the offset of a later page needs content wide enough
    // to hold it. It also makes the content size non-zero, which viewDidAppear reads as already
    // shown.
    updateContentSize(*theScrollView_);
    // A stored page outside the document (a shorter copy downloaded since) would leave the
    // viewer blank: the nearest page shows instead.
    int page = document_->pageNumber();
    // std::clamp needs a lower bound no greater than the upper one, so an empty document skips it.
    // With pages 1 to 9, a stored 12 becomes 9 and a stored 0 becomes 1.
    if (maximumPage_ >= minimumPage_ && minimumPage_ >= 1) {
        const int clamped = std::clamp(page, minimumPage_, maximumPage_);
        if (clamped != page) ZVLog("[READER] stored page %d is outside 1…%d: page %d shows", page, maximumPage_, clamped);
        page = clamped;
    }
    showDocumentPage(page);
    document_->setLastOpen(std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count());
}

// Page numbers start at 1. On a tablet with a view 768 wide, the scroll view is 784 wide with its
// outset of 8 on both sides; page 2 then starts at 784 + 8 = 792 and is 768 wide, leaving 16
// between neighbours.
platform::Rect ReaderViewController::frameForPage(int page, const platform::ScrollView& scrollView) const {
    const double width = scrollView.bounds().size.width, height = scrollView.bounds().size.height;
    return platform::Rect(width * (page - 1), 0, width, height).insetBy(scrollViewOutset_, 0);
}

void ReaderViewController::updateContentSize(platform::ScrollView& scrollView) {
    scrollView.setContentSize({scrollView.bounds().size.width * maximumPage_, scrollView.bounds().size.height});
}

// Refits the existing page views to a new scroll view size and moves the offset so that
// currentPage_ stays in view. It makes no views itself and expects currentPage_ to be set, since
// page 0 would give a negative offset.
void ReaderViewController::updateContentViews(platform::ScrollView& scrollView) {
    updateContentSize(scrollView);
    for (auto& [page, contentView] : contentViews_) contentView->setFrame(frameForPage(page, scrollView));
    const platform::Point offset{scrollView.bounds().size.width * (currentPage_ - 1), 0};
    if (!(scrollView.contentOffset() == offset)) scrollView.setContentOffset(offset);
    if (mainToolbar_) mainToolbar_->setBookmarkState(documentHasBookmark(currentPage_));
    updatePagebar();
}

// Keeps page views for the visible pages and their neighbours, within the document. With a width
// of 784, resting on page 3 (x = 1568) gives first = 2 and last = 2 + 2 = 4. Halfway to page 4 (x
// = 1960) gives 2 to 5. On page 1 the lower bound lifts first from 0 to 1.
void ReaderViewController::layoutContentViews(platform::ScrollView& scrollView) {
    const double width = scrollView.bounds().size.width;
    if (width <= 0) return;
    const double x = scrollView.contentOffset().x;
    const int first = std::max(static_cast<int>(x / width), minimumPage_);
    const int last = std::min(static_cast<int>((x + width - 1) / width) + 2, maximumPage_);

    std::vector<int> wanted;
    for (int page = first; page <= last; ++page) wanted.push_back(page);
    // Pages that already have a view are struck from `wanted`, so what remains is exactly what
    // must be made. Views outside the range are cut off from the viewer before they go, and erase
    // supplies the next valid iterator.
    for (auto it = contentViews_.begin(); it != contentViews_.end();) {
        auto found = std::find(wanted.begin(), wanted.end(), it->first);
        if (found == wanted.end()) {
            it->second->setMessage(nullptr);
            it->second->removeFromSuperview();
            it = contentViews_.erase(it);
        } else {
            wanted.erase(found);
            ++it;
        }
    }
    if (wanted.empty()) return;

    // The page most likely to be looked at first is made first.
    std::vector<int> order;
    // Three missing pages are usually previous, current and next: opening at page 5 lacks 4, 5 and
    // 6 and makes 5, 6, 4. With two missing, opening at page 9 of 9 lacks 8 and 9 and makes 9
    // first, while opening at page 1 keeps 1, 2. In a two-page document the order stays 1, 2.
    if (wanted.size() == 3) {
        order = {wanted[1], wanted[2], wanted[0]};
    } else if (wanted.size() == 2) {
        if (maximumPage_ > 2 && wanted[1] == maximumPage_) order = {wanted[1], wanted[0]};
        else order = wanted;
    } else {
        order = wanted;
    }
    for (int page : order) addContentView(scrollView, page);
}

void ReaderViewController::addContentView(platform::ScrollView& scrollView, int page) {
    const platform::Url fileURL = document_->fileURL();
    auto contentView = ReaderContentView::initWithFrame(frameForPage(page, scrollView), fileURL, page,
                                                        document_->password());
    // The tag has to be set before enableNotesView below, which compares it with currentPage_ to
    // recognise the page shown.
    contentView->setTag(page);
    contentView->setMessage(this);
    contentViews_[page] = contentView;
    addedPages_.push_back(page);
    scrollView.addSubview(contentView);
    contentView->showPageThumb(fileURL, page, document_->password(), document_->guid());
    // The notes button reaches only the views that exist when it is tapped; a page scrolled in
    // later gets its pins here.
    if (notesViewEnabled_) enableNotesView(*contentView);
}

// Jumps without animation. Does nothing for the current page, a page outside the document or a
// viewer without its scroll view, so link targets and page bar values can be passed in unchecked.
void ReaderViewController::showDocumentPage(int page) {
    if (page == currentPage_ || page < minimumPage_ || page > maximumPage_ || !theScrollView_) return;
    // Set before the offset moves, because page views made by the resulting scroll event ask which
    // page is current.
    setCurrentPage(page);
    const platform::Point offset{theScrollView_->bounds().size.width * (page - 1), 0};
    // A changed offset brings the views through scrollViewDidScroll. When the offset already fits,
    // as for page 1 in a fresh scroll view at 0, no scroll event comes and the layout must be
    // called directly.
    if (!(theScrollView_->contentOffset() == offset)) theScrollView_->setContentOffset(offset);
    else layoutContentViews(*theScrollView_);
    resetZoomExcept(page);
    if (mainToolbar_) mainToolbar_->setBookmarkState(documentHasBookmark(page));
    updatePagebar();
}

// The document's copy is what archiveDocumentProperties can keep and what showDocument reads, so
// the two numbers must change together.
void ReaderViewController::setCurrentPage(int page) {
    currentPage_ = page;
    document_->setPageNumber(page);
}

void ReaderViewController::resetZoomExcept(int page) {
    for (auto& [number, contentView] : contentViews_)
        if (number != page) contentView->zoomResetAnimated(false);
}

// Takes the current page from where scrolling came to rest: with a width of 784, x = 1568 is page
// 2 + 1 = 3. An unchanged page returns early, so a swipe that springs back keeps its zoom.
void ReaderViewController::handleScrollViewDidEnd(platform::ScrollView& scrollView) {
    const double width = scrollView.bounds().size.width;
    if (width <= 0) return;
    const int page = static_cast<int>(scrollView.contentOffset().x / width) + 1;
    if (page == currentPage_) return;
    setCurrentPage(page);
    resetZoomExcept(page);
    if (mainToolbar_) mainToolbar_->setBookmarkState(documentHasBookmark(page));
    updatePagebar();
}

// Only starts the animated scroll. currentPage_ stays as it is until
// scrollViewDidEndScrollingAnimation reads the final offset.
void ReaderViewController::incrementPageNumber() {
    if (!theScrollView_ || maximumPage_ <= minimumPage_ || currentPage_ >= maximumPage_) return;
    platform::Point offset = theScrollView_->contentOffset();
    offset.x += theScrollView_->bounds().size.width;
    theScrollView_->setContentOffset(offset, true);
}

void ReaderViewController::decrementPageNumber() {
    if (!theScrollView_ || maximumPage_ <= minimumPage_ || currentPage_ <= minimumPage_) return;
    platform::Point offset = theScrollView_->contentOffset();
    offset.x -= theScrollView_->bounds().size.width;
    theScrollView_->setContentOffset(offset, true);
}

void ReaderViewController::updatePagebar() {
    if (mainPagebar_) mainPagebar_->updatePagebar();
}

bool ReaderViewController::documentHasBookmark(int page) const { return document_->bookmarks().count(page) > 0; }

// Hands over the pages added since the last call and leaves the list empty, so each addition is
// reported once.
std::vector<int> ReaderViewController::takeAddedPages() { return std::exchange(addedPages_, {}); }

// ---- closing --------------------------------------------------------------------------------------------

void ReaderViewController::closeDocument() {
    if (!document_->archiveDocumentProperties())
        ZVLog("[READER] the page and bookmarks of %s could not be kept", document_->fileName().c_str());
    // Thumbnail work still running would fill the cache again after it was emptied.
    ReaderThumbQueue::sharedInstance().cancelAndWaitForOperationsWithGUID(document_->guid());
    ReaderThumbCache::sharedInstance().removeAllObjects();
}

// Also serves the terminate notification. The viewer stays open, so the thumbnail work and cache
// are left alone, unlike in closeDocument.
void ReaderViewController::applicationWillResign() {
    if (!document_->archiveDocumentProperties())
        ZVLog("[READER] the page and bookmarks of %s could not be kept", document_->fileName().c_str());
}

void ReaderViewController::rotateBack() {
    platform::Application::shared().setDeviceOrientation(
        static_cast<platform::DeviceOrientation>(static_cast<int>(lastScreenInterfaceOrientation)));
}

void ReaderViewController::tappedInToolbarDoneButton(ReaderMainToolbar&, platform::Button&) {
    // Going back takes the viewer off the navigation stack, its last owner in the window: it stays
    // alive until this tap and the delayed turn back have run.
    auto self = std::static_pointer_cast<ReaderViewController>(shared_from_this());
    closeDocument();
    ZLDocumentAnalyticsManager().sendDocumentViewerAnalytics(startTimeString);

    auto top = zvscreens::topMostZVViewController();
    ZVUtilities::getAppDelegate().setPopControllerAnimation(true);
    const platform::Json* back = platform::objectForKey(pdfInfo, "backIndex");
    // A missing entry counts as 0. Only a positive value is passed on as a step count; the test
    // also keeps a negative one from turning into a huge unsigned number.
    const long long backIndex = back ? platform::integerValue(*back) : 0;
    if (top) {
        if (backIndex > 0) top->navigateBack(static_cast<uint64_t>(backIndex));
        else top->navigateBack();
    } else if (auto* navigation = navigationController()) {
        navigation->popViewControllerAnimated(true);
    }
    // The closure holds `self`, which keeps the viewer alive through the delay after this method
    // has returned.
    platform::MainLoop::main().postAfter(kRotateBackDelay, [self] { self->rotateBack(); });
}

// ---- taps ------------------------------------------------------------------------------------------------

bool ReaderViewController::shouldReceiveTouch(platform::GestureRecognizer&, const platform::Touch& touch) {
    // Pages and the paging view take taps; the bars' buttons keep theirs.
    auto touched = touch.view.lock();
    // A touch whose view is already gone locks to null, the cast gives null, and the touch is
    // refused.
    return dynamic_cast<platform::ScrollView*>(touched.get()) != nullptr;
}

void ReaderViewController::followLink(const platform::Url& link) { ReaderOpenDocumentLink(link); }

// Tests two full-height strips, each kTapAreaSize wide. If that were 50 on a view 768 wide, x =
// 730 would go forward and x = 20 back, and a point between the strips does nothing. Both tap
// handlers end here, so quick taps at an edge still turn pages when they are recognised as a
// double tap.
void ReaderViewController::stepAtEdge(platform::Point point) {
    const platform::Rect viewRect = view().bounds();
    platform::Rect nextRect = viewRect;
    nextRect.size.width = kTapAreaSize;
    nextRect.origin.x = viewRect.maxX() - kTapAreaSize;
    platform::Rect prevRect = viewRect;
    prevRect.size.width = kTapAreaSize;
    if (nextRect.contains(point)) incrementPageNumber();
    else if (prevRect.contains(point)) decrementPageNumber();
}

void ReaderViewController::handleSingleTap(platform::GestureRecognizer& recognizer) {
    if (recognizer.state() != platform::GestureRecognizerState::Ended) return;
    const platform::Rect viewRect = view().bounds();
    const platform::Point point = recognizer.locationInView(&view());
    // Inset at the sides only: a tap near the top or bottom still counts as one on the page,
    // unlike in handleDoubleTap.
    const platform::Rect areaRect = viewRect.insetBy(kTapAreaSize, 0);
    if (areaRect.contains(point)) {
        auto it = contentViews_.find(currentPage_);
        ReaderLinkTarget target;
        // The page gets the first say. A web link or page link in it wins over placing a note, and
        // showing the bars comes last, so links keep working in notes mode.
        if (it != contentViews_.end()) target = it->second->processSingleTap(recognizer);
        if (auto* url = std::get_if<platform::Url>(&target)) {
            followLink(*url);
        } else if (auto* page = std::get_if<int>(&target)) {
            showDocumentPage(*page);
        } else if (notesViewEnabled_) {
            if (it != contentViews_.end()) addNoteAtPoint(point, *it->second);
        } else if (now() - lastHideTime_ > kBarsShowDelay) {
            // A bar still fading, with alpha below 1, counts as hidden here, so a tap can bring it
            // back before the fade is over.
            const bool barsHidden = (mainToolbar_ && (mainToolbar_->isHidden() || mainToolbar_->alpha() < 1)) ||
                                    (mainPagebar_ && (mainPagebar_->isHidden() || mainPagebar_->alpha() < 1));
            if (barsHidden) {
                if (mainToolbar_) mainToolbar_->showToolbar();
                if (mainPagebar_) mainPagebar_->showPagebar();
            }
        }
        return;
    }
    stepAtEdge(point);
}

void ReaderViewController::handleDoubleTap(platform::GestureRecognizer& recognizer) {
    if (recognizer.state() != platform::GestureRecognizerState::Ended) return;
    const platform::Rect viewRect = view().bounds();
    const platform::Point point = recognizer.locationInView(&view());
    // Inset on all four sides. A double tap at the top or bottom centre therefore does not zoom,
    // and stepAtEdge ignores it too.
    const platform::Rect zoomArea = viewRect.insetBy(kTapAreaSize, kTapAreaSize);
    if (zoomArea.contains(point)) {
        auto it = contentViews_.find(currentPage_);
        if (it == contentViews_.end()) return;
        if (recognizer.numberOfTouches() == 2) it->second->zoomDecrement(recognizer);
        else it->second->zoomIncrement(recognizer);
        return;
    }
    stepAtEdge(point);
}

// Hides the bars as soon as a finger touches the page, before any tap is recognised. If both are
// already gone it returns early and leaves lastHideTime_ alone, so the tap that follows may show
// them.
void ReaderViewController::contentViewTouchesBegan(ReaderContentView&, const std::vector<platform::Touch>& touches) {
    const bool toolbarGone = !mainToolbar_ || mainToolbar_->isHidden() || mainToolbar_->alpha() == 0;
    const bool pagebarGone = !mainPagebar_ || mainPagebar_->isHidden() || mainPagebar_->alpha() == 0;
    if (toolbarGone && pagebarGone) return;
    if (touches.size() == 1) {
        const platform::Point point = touches.front().locationInView(&view());
        // A single touch in the margin may be a page turn, so the bars stay. Several touches at
        // once skip this test.
        if (!view().bounds().insetBy(kTapAreaSize, kTapAreaSize).contains(point)) return;
    }
    // In notes mode the bars stay up, which keeps the notes button in reach for switching the mode
    // off.
    if (!notesViewEnabled_) {
        if (mainToolbar_) mainToolbar_->hideToolbar();
        if (mainPagebar_) mainPagebar_->hidePagebar();
    }
    // The touch that hides the bars usually ends as a single tap as well. Restarting the delay
    // here stops handleSingleTap from showing them again straight away.
    lastHideTime_ = now();
}

// ---- scrolling ------------------------------------------------------------------------------------------

void ReaderViewController::scrollViewDidScroll(platform::ScrollView& scrollView) {
    if (!ignoreDidScroll_) layoutContentViews(scrollView);
}

void ReaderViewController::scrollViewDidEndDecelerating(platform::ScrollView& scrollView) {
    const double width = scrollView.bounds().size.width;
    if (width <= 0) return;
    const int page = static_cast<int>(scrollView.contentOffset().x / width) + 1;
    // Must come before handleScrollViewDidEnd, which updates currentPage_ and would make the two
    // pages equal. Only swipes pass here; turns by edge tap or jump send no page change analytics.
    if (page != currentPage_) sendAnalyticsForPageChange();
    handleScrollViewDidEnd(scrollView);
}

void ReaderViewController::scrollViewDidEndDragging(platform::ScrollView& scrollView, bool willDecelerate) {
    // A finger let go exactly on a page: nothing decelerates, but the swipe has come to rest.
    if (!willDecelerate) scrollViewDidEndDecelerating(scrollView);
}

void ReaderViewController::scrollViewDidEndScrollingAnimation(platform::ScrollView& scrollView) {
    // The animated scrolls of incrementPageNumber and decrementPageNumber finish here, and this is
    // where their new page becomes current.
    handleScrollViewDidEnd(scrollView);
}

// ---- the bars and the thumbnails screen ----------------------------------------------------------------

void ReaderViewController::pagebarGotoPage(ReaderMainPagebar&, int page) { showDocumentPage(page); }

void ReaderViewController::tappedInToolbarThumbsButton(ReaderMainToolbar&, platform::Button&) {
    // The thumbnails screen gets the same document object, so bookmarks changed there can be read
    // here once it is dismissed.
    auto thumbs = ThumbsViewController::initWithReaderDocument(document_);
    if (!thumbs) return;
    thumbs->setDisplayTitle(platform::stringForKey(pdfInfo, "item_title").value_or(""));
    thumbs->setTitle(this->title());
    thumbs->setDelegate(this);
    thumbs->setModalPresentationStyle(platform::ModalPresentationStyle::FullScreen);
    thumbs->setModalTransitionStyle(platform::ModalTransitionStyle::CrossDissolve);
    presentViewController(thumbs, false);
}

void ReaderViewController::thumbsViewControllerGotoPage(ThumbsViewController&, int page) { showDocumentPage(page); }

void ReaderViewController::dismissThumbsViewController(ThumbsViewController& controller) {
    controller.setDelegate(nullptr);
    // The thumbnails screen asked for this from inside its own tap: it (and the views that took
    // the tap) stay alive until the tap has returned.
    std::shared_ptr<platform::ViewController> keep = controller.shared_from_this();
    platform::MainLoop::main().post([keep] {});
    if (auto* presenter = controller.presentingViewController()) presenter->dismissViewController(false);
    // Bookmarks may have changed on the thumbnails screen.
    if (mainToolbar_ && currentPage_ > 0) mainToolbar_->setBookmarkState(documentHasBookmark(currentPage_));
}


platform::View* ReaderViewController::ownWayBackControl() { return mainToolbar_ ? &mainToolbar_->doneButton() : nullptr; }

// Leaves through the toolbar's own button handler, so leaving from code takes the same route as a
// tap on that button. False means there is no toolbar and nothing was done.
bool ReaderViewController::leaveByOwnControl() {
    if (!mainToolbar_) return false;
    mainToolbar_->doneButtonTapped(mainToolbar_->doneButton());
    return true;
}
