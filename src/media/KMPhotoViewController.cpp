/*
 * Drives a photo browser: a scroll view of KMPhotoView pages over a photo source, with bars, a
 * slideshow, a thumbnail grid and an overlay for progress and status. A move, by swipe or by
 * choosing a photo, stores the index and photo first and then refreshes; didRefreshModel leads to
 * updatePhotoView, which positions the scroll view, loads images and updates the title and
 * buttons. Neighbouring pages get previews, while the centre page gets the large version, at once
 * or through a one-shot timer. The centre index, the delay flag and the toolbar's alpha are shared
 * state that most of these steps read, so the index has to be set before the views are updated.
 */
#include "media/KMPhotoViewController.h"

#include "core/KMURLCache.h"
#include "media/KMURLRequestQueue.h"
#include "core/ZVUtilities.h"
#include "platform/Bundle.h"
#include "platform/Log.h"
#include "platform/ui/Application.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"

#include <algorithm>
#include <cstdio>
#include <limits>

using platform::BarButtonItem;

std::string KMLocalizedString(const std::string& key) { return platform::Bundle::main().localizedStringForKey(key); }

namespace {

std::optional<platform::Image> cachedImage(const char* url) { return KMURLCache::sharedCache().imageForURL(url); }

// The tag of the play (or pause) item and of the full-screen item.
constexpr int kPlayItemTag = 1;

}  // namespace

// ---- creation -------------------------------------------------------------------------------------

KMPhotoViewController::KMPhotoViewController() { setUpNavigation(); }

KMPhotoViewController::KMPhotoViewController(std::shared_ptr<KMPhoto> photo) : KMPhotoViewController() {
    setCenterPhoto(std::move(photo));
}

KMPhotoViewController::KMPhotoViewController(std::shared_ptr<KMPhotoSource> photoSource) : KMPhotoViewController() {
    setPhotoSource(std::move(photoSource));
}

// The grid and the scroll view were handed this controller as a plain pointer and may be shared
// elsewhere, for instance by a navigation stack. Clearing the pointers keeps them from calling a
// destroyed object, and invalidating the timers stops the repeating slideshow timer along with the
// one-shot load timer.
KMPhotoViewController::~KMPhotoViewController() {
    if (_thumbsController) _thumbsController->setDelegate(nullptr);
    if (_slideshowTimer) _slideshowTimer->invalidate();
    if (_loadTimer) _loadTimer->invalidate();
    if (_scrollView) {
        _scrollView->setDelegate(nullptr);
        _scrollView->setDataSource(nullptr);
    }
}

void KMPhotoViewController::setUpNavigation() {
    // The photos lie under the translucent bars.
    setWantsFullScreenLayout(true);
    navigationItem().backBarButtonItem =
        std::make_shared<BarButtonItem>(KMLocalizedString("Photo"), platform::BarButtonItemStyle::Plain);
    // Fetched once and used twice: pages show it as their placeholder, and scrollViewShouldZoom
    // compares against it to tell a placeholder from a real picture.
    _defaultImage = cachedImage(kDefaultImageURL);
}

// ---- model and selection --------------------------------------------------------------------------

void KMPhotoViewController::setPhotoSource(std::shared_ptr<KMPhotoSource> photoSource) {
    if (photoSource == _photoSource) return;
    _photoSource = photoSource;
    // The position goes back to 0 before the model is set, so whatever setModel triggers finds an
    // index and photo of the new set and not of the old one.
    moveToPhotoAtIndex(0, false);
    setModel(photoSource);
}

void KMPhotoViewController::setCenterPhoto(std::shared_ptr<KMPhoto> photo) {
    if (photo == _centerPhoto) return;
    // A null photo leaves the current centre as it is.
    if (!photo) return;
    // Membership is decided by comparing source pointers. Within the same set the photo's own
    // index gives the position, and loading is not delayed because there is no swipe to wait for.
    if (_photoSource && photo->photoSource() == _photoSource.get()) {
        moveToPhotoAtIndex(photo->index(), false);
        refresh();
        return;
    }
    // A photo of another set: the set comes along. The photo keeps a plain pointer to its set, so
    // the set is taken from the photo only when someone already shares it.
    ZVLog("[MEDIA] a photo of another set cannot become the centre without its set");
}

// kNoPhotoIndex is turned into 0, and without a source the centre photo becomes null while the
// index is still stored. The delay flag is written last, after didMoveToPhoto has run, and
// loadImages uses it up on its next pass.
void KMPhotoViewController::moveToPhotoAtIndex(long index, bool withDelay) {
    _centerPhotoIndex = index == kNoPhotoIndex ? 0 : index;
    moveToPhoto(_photoSource ? _photoSource->photoAtIndex(_centerPhotoIndex) : nullptr);
    _delayLoad = withDelay;
}

void KMPhotoViewController::moveToPhoto(const std::shared_ptr<KMPhoto>& photo) {
    // The local holds the reference to the previous photo until didMoveToPhoto has returned, so
    // the hook is not handed a photo that has just been released.
    std::shared_ptr<KMPhoto> previous = std::move(_centerPhoto);
    _centerPhoto = photo;
    didMoveToPhoto(_centerPhoto, previous);
}

// ---- factories ------------------------------------------------------------------------------------

std::shared_ptr<KMPhotoView> KMPhotoViewController::createPhotoView() { return std::make_shared<KMPhotoView>(); }

// The controller passes itself as the grid's delegate; the destructor takes that pointer back.
std::shared_ptr<KMThumbsViewController> KMPhotoViewController::createThumbsViewController() {
    return std::make_shared<KMThumbsViewController>(this);
}

// ---- view -----------------------------------------------------------------------------------------

void KMPhotoViewController::loadView() {
    const platform::Rect screen = platform::Application::shared().screenBounds();
    const double w = screen.width(), h = screen.height();
    auto root = std::make_shared<platform::View>(screen);
    root->setAutoresizingMask(platform::ViewAutoresizingFlexibleWidth | platform::ViewAutoresizingFlexibleHeight);
    root->setBackgroundColor(platform::Color::blackColor());
    _innerView = std::make_shared<platform::View>(platform::Rect{0, 0, w, h});
    _innerView->setAutoresizingMask(platform::ViewAutoresizingFlexibleWidth | platform::ViewAutoresizingFlexibleHeight);
    root->addSubview(_innerView);

    _scrollView = std::make_shared<KMScrollView>(platform::Rect{0, 0, w, h});
    _scrollView->setBackgroundColor(platform::Color::blackColor());
    _scrollView->setAutoresizingMask(platform::ViewAutoresizingFlexibleWidth | platform::ViewAutoresizingFlexibleHeight);
    _scrollView->setDelegate(this);
    _scrollView->setDataSource(this);
    _innerView->addSubview(_scrollView);

    // The button handlers hold the controller weakly, so a button that outlives it does nothing
    // when tapped. weak_from_this yields an empty pointer until a shared_ptr owns the object, so
    // handlers like these would be dead if they were made in the constructor.
    std::weak_ptr<platform::ViewController> weakSelf = weak_from_this();
    auto act = [weakSelf](void (KMPhotoViewController::*action)()) {
        return [weakSelf, action](BarButtonItem&) {
            if (auto self = std::dynamic_pointer_cast<KMPhotoViewController>(weakSelf.lock())) ((*self).*action)();
        };
    };
    // An icon the cache cannot supply becomes an empty image, so the button is still created.
    auto icon = [](const char* url) { return cachedImage(url).value_or(platform::Image()); };
    _nextButton = std::make_shared<BarButtonItem>(icon(kNextIconURL), platform::BarButtonItemStyle::Plain,
                                                  act(&KMPhotoViewController::nextAction));
    _previousButton = std::make_shared<BarButtonItem>(icon(kPreviousIconURL), platform::BarButtonItemStyle::Plain,
                                                      act(&KMPhotoViewController::previousAction));
    mFullscreenButton = std::make_shared<BarButtonItem>(icon(kNextIconURL), platform::BarButtonItemStyle::Plain,
                                                        [weakSelf](BarButtonItem& sender) {
                                                            if (auto self = std::dynamic_pointer_cast<KMPhotoViewController>(weakSelf.lock()))
                                                                self->fullscreenAction(sender);
                                                        });
    // The tag is the state of this toggle; fullscreenAction reads it and switches between 0 and 1.
    mFullscreenButton->setTag(0);
    _playButton = std::make_shared<BarButtonItem>(platform::BarButtonSystemItem::Play, act(&KMPhotoViewController::playAction));
    _playButton->setTag(kPlayItemTag);
    auto space = [] { return std::make_shared<BarButtonItem>(platform::BarButtonSystemItem::FlexibleSpace); };

    // The toolbar sits on the bottom edge: with a height of 44 on a screen 480 high, its y is 436.
    _toolbar = std::make_shared<platform::Toolbar>(platform::Rect{0, h - kToolbarHeight, w, kToolbarHeight});
    _toolbar->setBarStyle(platform::BarStyle::BlackTranslucent);
    _toolbar->setTranslucent(true);
    // The answer has three states: no answer counts as yes, and only an explicit false keeps the
    // toolbar out of the view. The toolbar object exists either way, because its alpha is also the
    // record of whether the bars are hidden.
    const std::optional<bool> wanted = needToShowBottomToolbarAnswer();
    if (!wanted || *wanted) {
        _toolbar->setAutoresizingMask(platform::ViewAutoresizingFlexibleWidth | platform::ViewAutoresizingFlexibleTopMargin);
        _toolbar->setItems({space(), _previousButton, space(), _nextButton, space()});
        _innerView->addSubview(_toolbar);
    }
    setView(root);
}

void KMPhotoViewController::viewWillAppear(bool animated) {
    KMModelViewController::viewWillAppear(animated);
    // The orientation may have changed while another screen was showing, so the toolbar is fitted
    // again on each appearance.
    updateToolbarWithOrientation(platform::Application::shared().statusBarOrientation());
}

void KMPhotoViewController::viewWillDisappear(bool animated) {
    KMModelViewController::viewWillDisappear(animated);
    if (_scrollView) _scrollView->cancelTouches();
    // Stops the slideshow so that its repeating timer does not turn pages behind another screen.
    pauseAction();
    // A screen pushed above the browser (the grid) finds the bars showing when it comes back.
    platform::NavigationController* nav = navigationController();
    // All three conditions together mean that something was pushed on top: this controller is no
    // longer the top one but is still in the stack. When it is being popped, the search fails and
    // the bars are left to the check below.
    if (nav && nav->topViewController() != this && !nav->viewControllers().empty() &&
        std::find_if(nav->viewControllers().begin(), nav->viewControllers().end(),
                     [this](const auto& c) { return c.get() == this; }) != nav->viewControllers().end())
        showBars(true, false);
    // Leaving for good: the shared navigation bar is not left faded out for the screens below.
    if (isMovingFromParentViewController())
        if (platform::NavigationBar* bar = navigationBarOfStack()) bar->setAlpha(1);
}

void KMPhotoViewController::willAnimateRotationToInterfaceOrientation(platform::InterfaceOrientation orientation,
                                                                      double duration) {
    KMModelViewController::willAnimateRotationToInterfaceOrientation(orientation, duration);
    updateToolbarWithOrientation(orientation);
}

bool KMPhotoViewController::shouldAutorotateToInterfaceOrientation(platform::InterfaceOrientation orientation) const {
    // On the iPad each orientation is accepted; elsewhere only upside-down portrait is refused.
    if (ZVUtilities::isIpadApp()) return true;
    return orientation != platform::InterfaceOrientation::PortraitUpsideDown;
}

void KMPhotoViewController::updateToolbarWithOrientation(platform::InterfaceOrientation orientation) {
    if (!_toolbar || !isViewLoaded()) return;
    const double height = platform::isLandscape(orientation) ? kLandscapeToolbarHeight : kToolbarHeight;
    platform::Rect frame = _toolbar->frame();
    frame.size.height = height;
    // The origin is recomputed with the height so that the bar stays on the bottom edge: a bar 32
    // high in a view 320 high starts at 288. Changing the height alone would leave a gap or push
    // the bar past the edge.
    frame.origin.y = view().bounds().height() - height;
    _toolbar->setFrame(frame);
}

// ---- chrome ---------------------------------------------------------------------------------------

long KMPhotoViewController::countedPhotos() const { return _photoSource ? _photoSource->numberOfPhotos() : 0; }

void KMPhotoViewController::updateChrome() {
    const long count = _photoSource ? _photoSource->numberOfPhotos() : 0;
    const long photos = countedPhotos();
    char title[64];
    // The index counts from 0 and the title from 1, so index 4 of 12 photos is shown as 5 of 12.
    // An index at or past the end, including index 0 of an empty set, gets the other title.
    // snprintf cuts a long translation to fit the buffer.
    if (_centerPhotoIndex < photos)
        std::snprintf(title, sizeof title, KMLocalizedString("%d of %d").c_str(), static_cast<int>(_centerPhotoIndex + 1),
                      static_cast<int>(photos));
    else
        std::snprintf(title, sizeof title, "%s", KMLocalizedString("More galleries").c_str());
    setTitle(title);
    navigationItem().title = title;

    bool gridBelow = false;
    if (platform::NavigationController* nav = navigationController()) {
        const auto& stack = nav->viewControllers();
        // Starts at 1 because the root of the stack has nothing below it. Only the screen directly
        // beneath this one counts as the grid.
        for (size_t i = 1; i < stack.size(); ++i)
            if (stack[i].get() == this) gridBelow = dynamic_cast<KMThumbsViewController*>(stack[i - 1].get()) != nullptr;
    }
    // With the grid directly below, going back already leads there, and with fewer than two photos
    // there is nothing to choose from; in both cases the button is removed.
    if (gridBelow || count < 2) {
        navigationItem().setRightBarButtonItem(nullptr);
    } else {
        std::weak_ptr<platform::ViewController> weakSelf = weak_from_this();
        navigationItem().setRightBarButtonItem(std::make_shared<BarButtonItem>(
            KMLocalizedString("See All"), platform::BarButtonItemStyle::Bordered, [weakSelf](BarButtonItem&) {
                if (auto self = std::dynamic_pointer_cast<KMPhotoViewController>(weakSelf.lock())) self->showThumbnails();
            }));
    }
    if (_toolbar) {
        if (BarButtonItem* play = _toolbar->itemWithTag(kPlayItemTag)) play->setEnabled(count > 1);
        _toolbar->setNeedsDisplay();
    }
    // The stored button is set directly as well, because it need not be among the toolbar's items;
    // itemWithTag may find nothing.
    if (_playButton) _playButton->setEnabled(count > 1);
    if (_previousButton) _previousButton->setEnabled(_centerPhotoIndex > 0);
    // With 12 photos this holds for indexes 0 to 10; an empty set gives 0 < -1 and disables the
    // button.
    if (_nextButton) _nextButton->setEnabled(_centerPhotoIndex >= 0 && _centerPhotoIndex < count - 1);
    if (platform::NavigationController* nav = navigationController()) nav->navigationBar().setNeedsDisplay();
}

platform::NavigationBar* KMPhotoViewController::navigationBarOfStack() const {
    platform::NavigationController* nav = navigationController();
    return nav ? &nav->navigationBar() : nullptr;
}

bool KMPhotoViewController::isShowingChrome() {
    platform::NavigationBar* bar = navigationBarOfStack();
    // showBars sets the alpha to exactly 0 or 1, which is why an exact comparison works. Without a
    // navigation bar the answer is true.
    return !bar || bar->alpha() != 0;
}

void KMPhotoViewController::showBars(bool show, bool animated) {
    const double target = show ? 1 : 0;
    platform::NavigationBar* bar = navigationBarOfStack();
    std::weak_ptr<platform::ViewController> weakSelf = weak_from_this();
    if (bar) {
        if (animated) platform::View::animate(kBarsFadeDuration, [bar, target] { bar->setAlpha(target); });
        else bar->setAlpha(target);
    }
    // The navigation bar has been handled by now, so this return skips only the toolbar and the
    // captions, when the toolbar already has the wanted alpha.
    if (!_toolbar || _toolbar->alpha() == target) return;
    // Captions and toolbar change in one step, so an animated call runs both inside the same
    // animation block. The weak pointer covers a controller that is gone by the time the block
    // runs.
    auto apply = [weakSelf, show, target] {
        auto self = std::dynamic_pointer_cast<KMPhotoViewController>(weakSelf.lock());
        if (!self) return;
        self->showCaptions(show);
        self->_toolbar->setAlpha(target);
    };
    if (animated) platform::View::animate(kBarsFadeDuration, apply);
    else apply();
}

void KMPhotoViewController::showCaptions(bool show) {
    if (!_scrollView) return;
    // While the scroll view is zoomed, pages are told to hide captions even if the bars are being
    // shown.
    const bool hide = _scrollView->zoomed() || !show;
    for (const auto& [index, page] : _scrollView->visiblePages())
        if (auto* photoView = dynamic_cast<KMPhotoView*>(page)) photoView->setHidesCaption(hide);
}

// ---- pages ----------------------------------------------------------------------------------------

long KMPhotoViewController::numberOfPagesInScrollView(KMScrollView&) {
    return _photoSource ? _photoSource->numberOfPhotos() : 0;
}

std::shared_ptr<platform::View> KMPhotoViewController::scrollViewPageAtIndex(KMScrollView& scrollView, long index) {
    // A recycled page keeps the caption style and placeholder it was given when it was created, so
    // those are set only for new pages. The photo differs with each use and is therefore assigned
    // below in both cases.
    auto page = std::dynamic_pointer_cast<KMPhotoView>(scrollView.dequeueReusablePage());
    if (!page) {
        page = createPhotoView();
        page->setCaptionStyle(_captionStyle);
        page->setDefaultImage(_defaultImage);
        page->setHidesCaption(_toolbar && _toolbar->alpha() == 0);
    }
    showPhotoInView(_photoSource ? _photoSource->photoAtIndex(index) : nullptr, *page);
    return page;
}

void KMPhotoViewController::showPhotoInView(const std::shared_ptr<KMPhoto>& photo, KMPhotoView& page) {
    page.setPhoto(photo);
    // A page without a photo shows the status text remembered by showStatus, so an error or
    // empty-set message also reaches pages made after it was reported.
    if (!page.photo() && _statusText) page.showStatus(_statusText);
}

platform::Size KMPhotoViewController::scrollViewSizeOfPageAtIndex(KMScrollView&, long index) {
    const auto photo = _photoSource ? _photoSource->photoAtIndex(index) : nullptr;
    // An index without a photo reports an empty size.
    return photo ? photo->size() : platform::Size{};
}

KMPhotoView* KMPhotoViewController::centerPhotoView() {
    // Null without a scroll view, without a centre page, or when that page is not a KMPhotoView.
    // showProgress and showStatus take null as the sign to use the overlay.
    return _scrollView ? dynamic_cast<KMPhotoView*>(_scrollView->centerPage()) : nullptr;
}

void KMPhotoViewController::scrollViewDidMoveToPageAtIndex(KMScrollView&, long index) {
    // A report for the page that is already central is dropped, so positioning the scroll view
    // from updatePhotoView cannot start another round of refreshing.
    if (index == _centerPhotoIndex) return;
    // The delay is requested because the user may be swiping on: only the page they settle on
    // should load its large version.
    moveToPhotoAtIndex(index, true);
    refresh();
}

void KMPhotoViewController::scrollViewWillBeginDragging(KMScrollView&) {
    // Keeps a pending large load from starting in the middle of a swipe;
    // scrollViewDidEndDecelerating schedules it again.
    cancelImageLoadTimer();
    showCaptions(false);
    showBars(false, true);
}

void KMPhotoViewController::scrollViewDidEndDecelerating(KMScrollView&) { startImageLoadTimer(kAfterAnimationDelay); }

bool KMPhotoViewController::scrollViewShouldZoom(KMScrollView&) {
    KMPhotoView* page = centerPhotoView();
    // A page that is empty or still shows the placeholder cannot be zoomed.
    return page && page->image() && page->image() != _defaultImage;
}

void KMPhotoViewController::scrollViewDidBeginZooming(KMScrollView&) {
    if (KMPhotoView* page = centerPhotoView()) page->setHidesExtras(true);
}

void KMPhotoViewController::scrollViewDidEndZooming(KMScrollView&) {
    if (KMPhotoView* page = centerPhotoView()) page->setHidesExtras(false);
}

void KMPhotoViewController::scrollViewWillRotate(KMScrollView&, int) {
    if (KMPhotoView* page = centerPhotoView()) page->setHidesExtras(true);
}

void KMPhotoViewController::scrollViewDidRotate(KMScrollView&) {
    if (KMPhotoView* page = centerPhotoView()) page->setHidesExtras(false);
}

void KMPhotoViewController::scrollViewTapped(KMScrollView&, const platform::Touch&) {
    // Hiding fades the bars out, while showing them takes effect at once.
    if (isShowingChrome()) showBars(false, true);
    else showBars(true, false);
}

// ---- loading --------------------------------------------------------------------------------------

void KMPhotoViewController::updatePhotoView() {
    if (!_scrollView) return;
    // The position comes first because loadImages asks the scroll view for its visible pages and
    // its centre page; in the opposite order it would load for the old position.
    _scrollView->setCenterPageIndex(_centerPhotoIndex);
    loadImages();
    updateChrome();
}

void KMPhotoViewController::loadImages() {
    if (!_scrollView) return;
    // Neighbours may fetch a thumbnail from the network; the centre page looks only in the cache,
    // since its large version is requested separately. After a swipe to index 3, pages 2 and 4 may
    // use the network for previews, while page 3 shows what is cached until its large load starts.
    for (const auto& [index, page] : _scrollView->visiblePages())
        if (auto* photoView = dynamic_cast<KMPhotoView*>(page)) photoView->loadPreview(index != _centerPhotoIndex);
    if (_delayLoad) {
        // The delay applies to one pass only, so a later refresh without a new swipe loads the
        // large version at once.
        _delayLoad = false;
        startImageLoadTimer(kLargeImageDelay);
    } else if (KMPhotoView* centre = centerPhotoView()) {
        centre->loadImage();
    }
}

void KMPhotoViewController::startImageLoadTimer(double delay) {
    // At most one load timer is pending, so a new request restarts the wait instead of adding a
    // second load.
    cancelImageLoadTimer();
    std::weak_ptr<platform::ViewController> weakSelf = weak_from_this();
    _loadTimer = platform::MainLoop::main().scheduleTimer(delay, false, [weakSelf](platform::Timer&) {
        auto self = std::dynamic_pointer_cast<KMPhotoViewController>(weakSelf.lock());
        if (!self) return;
        // Cleared before loading, so a timer scheduled during loadImage would not be wiped out
        // afterwards. The centre page is looked up when the timer fires, which means the load goes
        // to the page that is central then, not the one at scheduling time.
        self->_loadTimer.reset();
        if (KMPhotoView* centre = self->centerPhotoView()) centre->loadImage();
    });
}

void KMPhotoViewController::cancelImageLoadTimer() {
    if (_loadTimer) _loadTimer->invalidate();
    _loadTimer.reset();
}

void KMPhotoViewController::updateVisiblePhotoViews() {
    moveToPhoto(_centerPhoto);
    if (!_scrollView) return;
    for (const auto& [index, page] : _scrollView->visiblePages()) {
        auto* photoView = dynamic_cast<KMPhotoView*>(page);
        if (!photoView) continue;
        // The spinner is stopped before the photo is assigned, so one left from before the model
        // loaded does not stay on a page that starts no load of its own.
        photoView->showProgress(-1);
        showPhotoInView(_photoSource ? _photoSource->photoAtIndex(index) : nullptr, *photoView);
    }
}

void KMPhotoViewController::resetVisiblePhotoViews() {
    if (!_scrollView) return;
    // Pages with an image load in progress keep their spinner; only the idle ones are cleared.
    for (const auto& [index, page] : _scrollView->visiblePages())
        if (auto* photoView = dynamic_cast<KMPhotoView*>(page); photoView && !photoView->isLoading())
            photoView->showProgress(-1);
}

void KMPhotoViewController::moveToNextValidPhoto() {
    // Goes to the highest index the source reports, whatever the current position. A maximum of 4
    // gives 4; -1 or a missing source gives 0.
    const long last = _photoSource ? _photoSource->maxPhotoIndex() : -1;
    moveToPhotoAtIndex(last < 0 ? 0 : last, false);
}

// ---- previous, next, slideshow ------------------------------------------------------------------

void KMPhotoViewController::nextAction() {
    pauseAction();
    // The limit is the source's highest index, so on that photo the call only stops the slideshow.
    // The scroll view does the moving, and the centre index changes when it reports the new page.
    if (_scrollView && _photoSource && _centerPhotoIndex < _photoSource->maxPhotoIndex())
        _scrollView->animate(_centerPhotoIndex + 1, true);
}

void KMPhotoViewController::previousAction() {
    pauseAction();
    if (_scrollView && _centerPhotoIndex > 0) _scrollView->animate(_centerPhotoIndex - 1, false);
}

std::shared_ptr<BarButtonItem> KMPhotoViewController::replaceToolbarItemWithTag(int tag, std::shared_ptr<BarButtonItem> item) {
    if (!_toolbar) return item;
    auto items = _toolbar->items();
    // Each item with the tag is replaced. The new item is returned even if nothing matched or
    // there is no toolbar, so callers can store it either way.
    for (auto& existing : items)
        if (existing && existing->tag() == tag) existing = item;
    _toolbar->setItems(items);
    return item;
}

void KMPhotoViewController::playAction() {
    // A non-null timer is what marks the slideshow as running, so a second call does not start
    // another timer.
    if (_slideshowTimer) return;
    if (_scrollView) _scrollView->setSlideShowFlag(true);
    showBars(false, true);
    std::weak_ptr<platform::ViewController> weakSelf = weak_from_this();
    auto pause = std::make_shared<BarButtonItem>(platform::BarButtonSystemItem::Pause, [weakSelf](BarButtonItem&) {
        if (auto self = std::dynamic_pointer_cast<KMPhotoViewController>(weakSelf.lock())) self->pauseAction();
    });
    // The pause item takes over the play item's tag, which lets pauseAction find it and swap play
    // back in.
    pause->setTag(kPlayItemTag);
    _playButton = replaceToolbarItemWithTag(kPlayItemTag, pause);
    _slideshowTimer = platform::MainLoop::main().scheduleTimer(kSlideshowInterval, true, [weakSelf](platform::Timer&) {
        auto self = std::dynamic_pointer_cast<KMPhotoViewController>(weakSelf.lock());
        if (self && self->_scrollView) self->_scrollView->performAnimation();
    });
}

void KMPhotoViewController::pauseAction() {
    // Does nothing unless a slideshow is running, so nextAction, previousAction and
    // viewWillDisappear can call it without checking.
    if (!_slideshowTimer) return;
    if (_scrollView) _scrollView->setSlideShowFlag(false);
    std::weak_ptr<platform::ViewController> weakSelf = weak_from_this();
    auto play = std::make_shared<BarButtonItem>(platform::BarButtonSystemItem::Play, [weakSelf](BarButtonItem&) {
        if (auto self = std::dynamic_pointer_cast<KMPhotoViewController>(weakSelf.lock())) self->playAction();
    });
    play->setTag(kPlayItemTag);
    _playButton = replaceToolbarItemWithTag(kPlayItemTag, play);
    _slideshowTimer->invalidate();
    _slideshowTimer.reset();
}

void KMPhotoViewController::fullscreenAction(BarButtonItem& sender) {
    // Tag 0 becomes 1 with the down image, and 1 becomes 0 with the up image; a sender with
    // another tag is left alone.
    if (sender.tag() == 0) {
        sender.setImage(cachedImage(kFullscreenDownURL));
        sender.setTag(1);
    } else if (sender.tag() == 1) {
        sender.setImage(cachedImage(kFullscreenUpURL));
        sender.setTag(0);
    }
}

// ---- the thumbnail grid -------------------------------------------------------------------------

void KMPhotoViewController::showThumbnails() {
    // The grid is built on first use and kept, so later visits push the same one. If the factory
    // returns null, nothing is pushed.
    if (!_thumbsController) {
        _thumbsController = createThumbsViewController();
        if (_thumbsController) _thumbsController->setPhotoSource(_photoSource);
    }
    if (!_thumbsController) return;
    if (platform::NavigationController* nav = navigationController()) nav->pushViewController(_thumbsController, true);
}

void KMPhotoViewController::thumbsViewControllerDidSelectPhoto(KMThumbsViewController& grid,
                                                               const std::shared_ptr<KMPhoto>& photo) {
    // The selection is applied before the pop, so the browser has already moved when it comes back
    // into view. Popping only while the grid is on top avoids removing some other screen.
    setCenterPhoto(photo);
    if (platform::NavigationController* nav = grid.navigationController(); nav && nav->topViewController() == &grid)
        nav->popViewControllerAnimated(true);
}

// ---- model states ---------------------------------------------------------------------------------

void KMPhotoViewController::didRefreshModel() {
    KMModelViewController::didRefreshModel();
    updatePhotoView();
}

void KMPhotoViewController::didLoadModel(bool firstTime) {
    KMModelViewController::didLoadModel(firstTime);
    // Later loads are left out here because modelDidFinishLoad already brings the visible pages up
    // to date.
    if (firstTime) updatePhotoView();
}

void KMPhotoViewController::showLoading(bool show) { showProgress(show ? 0 : -1); }

void KMPhotoViewController::showEmpty(bool show) {
    if (show) {
        // Pages of a former set have to go first: showStatus uses the overlay only when there is
        // no centre photo page.
        if (_scrollView) _scrollView->reloadData();
        showStatus(KMLocalizedString("This photo set contains no photos."));
    } else {
        showStatus(std::nullopt);
    }
}

void KMPhotoViewController::showError(bool show) {
    if (show) {
        const auto error = modelError();
        showStatus(error ? KMDescriptionForError(*error) : KMLocalizedString("Error"));
    } else {
        showStatus(std::nullopt);
    }
}

void KMPhotoViewController::modelDidFinishLoad(KMModel& model) {
    if (&model == _photoSource.get()) {
        // If the centre still exists, its pages are filled again in place. If the set has shrunk,
        // the centre moves to the last photo and the pages are rebuilt: with the centre at 9 and
        // five photos left, a highest index of 4 makes 4 the centre. Both happen before the base
        // class handles the finished load.
        if (_centerPhotoIndex < _photoSource->numberOfPhotos()) {
            updateVisiblePhotoViews();
        } else {
            moveToNextValidPhoto();
            if (_scrollView) _scrollView->reloadData();
            resetVisiblePhotoViews();
        }
    }
    KMModelViewController::modelDidFinishLoad(model);
}

void KMPhotoViewController::modelDidFailLoadWithError(KMModel& model, const platform::Error& error) {
    if (&model == _photoSource.get()) resetVisiblePhotoViews();
    KMModelViewController::modelDidFailLoadWithError(model, error);
}

// ---- status -------------------------------------------------------------------------------------

KMPhotoView* KMPhotoViewController::statusView() {
    // Created on first need and then reused. It is placed directly above the scroll view, which
    // keeps it beneath a toolbar added later in loadView.
    if (!_photoStatusView && _scrollView && _innerView) {
        _photoStatusView = std::make_shared<KMPhotoView>(_scrollView->frame());
        _photoStatusView->setDefaultImage(_defaultImage);
        _photoStatusView->setPhoto(nullptr);
        _photoStatusView->setAutoresizingMask(platform::ViewAutoresizingFlexibleWidth | platform::ViewAutoresizingFlexibleHeight);
        _innerView->insertSubviewAbove(_photoStatusView, _scrollView.get());
    }
    return _photoStatusView.get();
}

void KMPhotoViewController::showProgress(double progress) {
    const bool appearing = appearState() == AppearState::Appeared || appearState() == AppearState::Appearing;
    // The overlay stands in for a missing centre page on a screen that is visible or about to be.
    // Otherwise, or for negative progress, it is hidden, and since showStatus shares the same
    // overlay, its text disappears too.
    if (isViewLoaded() && appearing && progress >= 0 && !centerPhotoView()) {
        if (KMPhotoView* status = statusView()) {
            status->showProgress(progress);
            status->setHidden(false);
        }
    } else if (_photoStatusView) {
        _photoStatusView->setHidden(true);
    }
}

void KMPhotoViewController::showStatus(const std::optional<std::string>& text) {
    // Stored even when the overlay is not used, because showPhotoInView hands the text to pages
    // without a photo. Passing nullopt forgets it and hides the overlay.
    _statusText = text;
    const bool appearing = appearState() == AppearState::Appeared || appearState() == AppearState::Appearing;
    if (isViewLoaded() && appearing && text && !centerPhotoView()) {
        if (KMPhotoView* status = statusView()) {
            status->showStatus(text);
            status->setHidden(false);
        }
    } else if (_photoStatusView) {
        _photoStatusView->setHidden(true);
    }
}

void KMPhotoViewController::showActivity(const std::optional<std::string>& text) {
    if (!isViewLoaded()) return;
    if (text) {
        auto label = std::make_shared<platform::Label>(_scrollView ? _scrollView->frame() : view().bounds());
        // The label is not kept in a member; the tag is how the call with nullopt finds it again
        // to remove it.
        label->setTag(kActivityLabelTag);
        label->setText(*text);
        label->setTextAlignment(platform::TextAlignment::Center);
        label->setTextColor(platform::Color::whiteColor());
        label->setBackgroundColor(platform::Color::withWhite(0, 0.6));
        _innerView->addSubview(label);
        // Paging is blocked while the label is up, so the call with nullopt has to follow to turn
        // scrolling back on. That call does so even when it finds no label.
        if (_scrollView) _scrollView->setScrollEnabled(false);
    } else {
        if (platform::View* label = _innerView->viewWithTag(kActivityLabelTag)) label->removeFromSuperview();
        if (_scrollView) _scrollView->setScrollEnabled(true);
    }
}
