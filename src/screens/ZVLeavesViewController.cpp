/*
 * Pages two curl screens through three view slots, previous, current and next, arranged around a
 * centre index. A turn reported by the curl or a choice on the dots ends in PageRing::shift, which
 * rotates the slots and fetches one fresh neighbour. The centre has to be moved before the shift,
 * because the new neighbour is numbered from it. The first screen answers a dot choice with a curl
 * animation and commits the jump when that ends; the second swaps the pages at once. New
 * neighbours come from two virtual getters that return null here, so a slot may be empty at any
 * time.
 */
#include "screens/ZVLeavesViewController.h"

#include "core/ZVAppSettingsManager.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Orientation.h"
#include "screens/ZVNewsArticleView.h"
#include "screens/ZVPageCountView.h"
#include "screens/ZVPageIndicator.h"
#include "screens/ZVScreensShellSeam.h"

namespace {

constexpr unsigned kFlexibleSize = platform::ViewAutoresizingFlexibleWidth | platform::ViewAutoresizingFlexibleHeight;

// Adds the child to the parent and hands the same pointer back, so the caller shares ownership
// with the view tree. The return type is the base View, so a caller needing the concrete type has
// to cast.
std::shared_ptr<platform::View> fillingView(platform::View& parent, std::shared_ptr<platform::View> child) {
    child->setAutoresizingMask(kFlexibleSize);
    parent.addSubview(child);
    return child;
}

// A white page view of `size` that grows with its holder.
std::shared_ptr<ZVNewsArticleView> blankPage(platform::Size size) {
    auto page = std::make_shared<ZVNewsArticleView>(platform::Rect(0, 0, size.width, size.height));
    page->setBackgroundColor(platform::Color::whiteColor());
    page->setAutoresizingMask(kFlexibleSize);
    return page;
}

// Numbers the page and ties it to its screen. The index written here is what getViewForIndex and
// the neighbour checks compare later, so a page put into a slot without this step would be found
// under the wrong number.
void configure(ZVNewsArticleView& page, int64_t index, ZVViewController* screen) {
    page.index = static_cast<uint64_t>(index);
    page.setDelegate(screen);
    page.displayTiledImageNamed();
}

// A curl screen going away: nothing it owns calls it any more.
void letGo(ZVPageController* dots, std::initializer_list<ZVNewsArticleView*> pages, LeavesView* curl) {
    // Each part may be null: a screen whose view was never loaded has no curl, and the dots exist
    // only once page controls were added.
    if (dots) dots->delegate = nullptr;
    for (ZVNewsArticleView* page : pages)
        if (page) page->setDelegate(nullptr);
    if (curl) {
        curl->setDataSource(nullptr);
        curl->setDelegate(nullptr);
    }
}

// The page change of both curl screens: `view` becomes the current page, the current one becomes
// the opposite neighbour and leaves the view hierarchy, and the neighbour on the side of the turn
// is fetched anew for centre ± 1.
struct PageRing {
    // The slots are references, so a shift writes straight into the screen's members. The centre
    // is a copy, so a change to it has to be written back separately.
    std::shared_ptr<ZVNewsArticleView>& previous;
    std::shared_ptr<ZVNewsArticleView>& current;
    std::shared_ptr<ZVNewsArticleView>& next;
    int64_t centre;

    template <typename Fetch, typename Configure>
    void shift(std::shared_ptr<ZVNewsArticleView> view, bool forward, platform::View* container, Fetch fetch,
               Configure configurePage) {
        // The local copy keeps the outgoing page alive while its slot is overwritten.
        std::shared_ptr<ZVNewsArticleView> old = current;
        if (old) old->removeFromSuperview();
        (forward ? previous : next) = old;
        current = std::move(view);
        // A page that already sits in the container is not added again, which leaves its place
        // among the subviews alone.
        if (current && container && current->superview() != container) container->addSubview(current);
        auto& slot = forward ? next : previous;
        slot = fetch(forward);
        // With the centre already at 5, a forward shift configures the fetched page as 6 and a
        // backward one as 4. A null fetch leaves the slot empty, and turnTo then refuses the next
        // turn to that side.
        if (slot) configurePage(*slot, centre + (forward ? 1 : -1));
    }

    // A turn to `index`, next to the centre, whose neighbour exists: the centre moves there.
    template <typename Fetch, typename Configure>
    bool turnTo(int64_t index, platform::View* container, Fetch fetch, Configure configurePage, int64_t& centreOut) {
        // Only the side of the index counts, not its distance: from centre 4, both 5 and 9 move
        // the centre to 5.
        const bool forward = index > centre;
        // Copied out of the slot, because the shift refills that slot while the page is still
        // needed as the new current one.
        std::shared_ptr<ZVNewsArticleView> neighbour = forward ? next : previous;
        if (index == centre || !neighbour) return false;
        centre += forward ? 1 : -1;
        // Written back before the shift, so that a page getter called from inside it already sees
        // the new centre.
        centreOut = centre;
        shift(neighbour, forward, container, fetch, configurePage);
        return true;
    }
};

}  // namespace

// ---- ZVLeavesViewController ----------------------------------------------------------------------

ZVLeavesViewController::~ZVLeavesViewController() {
    // The members are destroyed only after this body, so the pages and the curl are cut off while
    // they still exist and cannot call into a screen that is being torn down.
    letGo(pageController.get(), {mPreviousArticleView.get(), mCurrentArticleView.get(), mNextArticleView.get()}, mLeavesView.get());
}

// Builds the curl to fill the screen and makes it the container too, so page views added by a
// shift become subviews of the curl itself.
void ZVLeavesViewController::viewDidLoad() {
    ZVViewController::viewDidLoad();
    mLeavesView = std::make_shared<LeavesView>(view().bounds());
    fillingView(view(), mLeavesView);
    containerView = mLeavesView;
    mLeavesView->setDataSource(this);
    mLeavesView->setDelegate(this);
    mCenterIndex = 0;
    mContainerFlag = true;
}

// Zero pages until a subclass overrides this.
uint64_t ZVLeavesViewController::numberOfPagesInLeavesView(LeavesView&) { return 0; }

void ZVLeavesViewController::renderPageAtIndex(uint64_t, cairo_t*) {}

// Without a curl the direction counts as forward, so callers need no null check of their own.
int ZVLeavesViewController::curlDirection() const { return mLeavesView ? mLeavesView->getSwipeDirection() : LeavesView::kForward; }

// Returns a reference so that getPageControlSelectedPage can replace the page in place. Any
// direction other than kBackward selects the next slot.
std::shared_ptr<ZVNewsArticleView>& ZVLeavesViewController::neighbourSlot(int direction) {
    return direction == LeavesView::kBackward ? mPreviousArticleView : mNextArticleView;
}

// Looks only at the pages held in the slots, the current one first, and builds nothing. An index
// outside them gives null.
std::shared_ptr<platform::View> ZVLeavesViewController::getViewForIndex(int64_t index) {
    for (auto* page : {&mCurrentArticleView, &mNextArticleView, &mPreviousArticleView})
        if (*page && int64_t((*page)->index) == index) return *page;
    return nullptr;
}

// Resets the page to full opacity before handing it out; null when no page is current.
std::shared_ptr<platform::View> ZVLeavesViewController::getCurrentPage() {
    if (mCurrentArticleView) mCurrentArticleView->setAlpha(1);
    return mCurrentArticleView;
}

// Supplies the target page of a jump chosen on the dots. With centre 2 and selected index 6 the
// next slot holds page 3 or nothing, so it is replaced by a new page configured as 6. A slot that
// already holds the selected page is reused. mSelectedIndex must be set before this is called.
std::shared_ptr<platform::View> ZVLeavesViewController::getPageControlSelectedPage() {
    std::shared_ptr<ZVNewsArticleView>& slot = neighbourSlot(curlDirection());
    if (!slot || int64_t(slot->index) != mSelectedIndex) {
        slot = getNewsArticleView();
        configurePageForIndex(*slot, mSelectedIndex);
    }
    slot->setAlpha(1);
    return slot;
}

// Raises the dots above the pages, but only when they are direct children of the container; dots
// placed elsewhere are left alone.
void ZVLeavesViewController::validatePageControl() {
    if (pageController && containerView && pageController->view().superview() == containerView.get())
        containerView->bringSubviewToFront(&pageController->view());
}

// The centre is passed twice: copied into the ring for the arithmetic, and by reference so that
// the ring can write it back. Without a neighbour on that side nothing changes.
void ZVLeavesViewController::leavesViewWillTurnToPageAtIndex(LeavesView&, uint64_t index) {
    PageRing ring{mPreviousArticleView, mCurrentArticleView, mNextArticleView, mCenterIndex};
    ring.turnTo(int64_t(index), containerView.get(), [this](bool forward) { return forward ? getNextNewsArticle() : getPreviousNewsArticle(); },
                [this](ZVNewsArticleView& page, int64_t i) { configurePageForIndex(page, i); }, mCenterIndex);
}

void ZVLeavesViewController::animationDidStop(const std::string&, bool, void*) {
    const int direction = curlDirection();
    std::shared_ptr<ZVNewsArticleView> neighbour = neighbourSlot(direction);
    const int64_t step = direction == LeavesView::kBackward ? -1 : 1;
    // Accepts only the direct neighbour. With centre 2 and a forward curl the slot must hold page
    // 3; a jump target such as page 6 is left for animationDidFinishInOneShot.
    if (!neighbour || int64_t(neighbour->index) != mCenterIndex + step) return;
    mCenterIndex += step;
    validateViewWithName(neighbour, direction == LeavesView::kBackward ? KZVPrevious : KZVNext);
}

void ZVLeavesViewController::animationDidFinishInOneShot() {
    const int direction = curlDirection();
    // The centre goes straight to the chosen page, however far away, before the shift. After a
    // jump from 2 to 6 the fetched next page is therefore numbered 7.
    mCenterIndex = mSelectedIndex;
    if (mLeavesView) mLeavesView->setIsOneShotAnimation(false);
    std::shared_ptr<ZVNewsArticleView> neighbour = neighbourSlot(direction);
    if (neighbour) validateViewWithName(neighbour, direction == LeavesView::kBackward ? KZVPrevious : KZVNext);
}

// Does not move the centre itself: callers set mCenterIndex first. Any name other than KZVNext is
// treated as a turn back.
void ZVLeavesViewController::validateViewWithName(std::shared_ptr<ZVNewsArticleView> view, const std::string& name) {
    PageRing ring{mPreviousArticleView, mCurrentArticleView, mNextArticleView, mCenterIndex};
    ring.shift(std::move(view), name == KZVNext, containerView.get(),
               [this](bool forward) { return forward ? getNextNewsArticle() : getPreviousNewsArticle(); },
               [this](ZVNewsArticleView& page, int64_t i) { configurePageForIndex(page, i); });
    // The shift may have added the new current page on top of the dots, so they are raised again.
    validatePageControl();
}

void ZVLeavesViewController::controllerDidSelectedAtIndex(ZVPageController&, int32_t index) {
    // The page shown is no turn.
    if (!mLeavesView || index == mCenterIndex) return;
    // Stored before the swipe starts, because getPageControlSelectedPage and
    // animationDidFinishInOneShot both read the target from here.
    mSelectedIndex = index;
    // A lower index pages back, which is a swipe to the right: from centre 3, index 1 swipes right
    // and index 5 swipes left. Equality was already ruled out above.
    if (mCenterIndex >= index) mLeavesView->swipeRightAction();
    else mLeavesView->swipeLeftAction();
}

void ZVLeavesViewController::configurePageForIndex(ZVNewsArticleView& page, int64_t index) { configure(page, index, this); }

// Takes the size of the container, or of the screen's own view while there is no container yet.
std::shared_ptr<ZVNewsArticleView> ZVLeavesViewController::getNewsArticleView() {
    return blankPage(containerView ? containerView->bounds().size : view().bounds().size);
}

// Rebuilds both neighbours around the unchanged centre; at centre 4 they become 5 and 3. The old
// ones are detached first, since replacing a slot does not take its view out of the hierarchy.
void ZVLeavesViewController::refreshNextAndPrevView() {
    if (mNextArticleView) mNextArticleView->removeFromSuperview();
    if (mPreviousArticleView) mPreviousArticleView->removeFromSuperview();
    mNextArticleView = getNextNewsArticle();
    if (mNextArticleView) configurePageForIndex(*mNextArticleView, mCenterIndex + 1);
    mPreviousArticleView = getPreviousNewsArticle();
    if (mPreviousArticleView) configurePageForIndex(*mPreviousArticleView, mCenterIndex - 1);
}

void ZVLeavesViewController::addPageControls(long count, int32_t selected) {
    const platform::Json info = ZVAppSettingsManager::sharedInstance().getPageControllerInfo();
    // Without a settings object no indicator is placed, and existing controls stay as they are.
    if (!info.is_object()) return;
    // The orientation comes from the shell and picks which offset entry of the settings is used.
    const bool landscape = platform::isLandscape(static_cast<platform::InterfaceOrientation>(ZVScreensShellSeam::deviceOrientaion()));
    ZVPlacePageIndicator({pageController, pageCounter}, info, count, selected,
                         ZVIntEntry(info, landscape ? "yOffsetLandscape" : "yOffset"), view().bounds().size.width,
                         containerView.get(), this);
}

// Differs from addPageControls in using the "yOffset" entry in both orientations.
void ZVLeavesViewController::addPageControlForArticlePage(long count, int32_t selected) {
    const platform::Json info = ZVAppSettingsManager::sharedInstance().getPageControllerInfo();
    if (!info.is_object()) return;
    ZVPlacePageIndicator({pageController, pageCounter}, info, count, selected, ZVIntEntry(info, "yOffset"),
                         view().bounds().size.width, containerView.get(), this);
}

bool ZVLeavesViewController::isScrollTemplate() { return ZVIsScrollTemplatePage(mCurrentArticleView.get()); }

bool ZVLeavesViewController::shouldAutorotateToInterfaceOrientation(platform::InterfaceOrientation orientation) const {
    // Rotation is refused for as long as a refresh runs, whatever orientations the settings allow.
    if (ZVScreensShellSeam::refreshInProgress()) return false;
    switch (ZVAppSettingsManager::sharedInstance().getSupportedOrientation()) {
        // Setting 2 allows upright portrait only, 3 allows landscape, and any other value allows
        // every orientation.
        case 2: return orientation == platform::InterfaceOrientation::Portrait;
        case 3: return platform::isLandscape(orientation);
        default: return true;
    }
}

void ZVLeavesViewController::didRotateFromInterfaceOrientation(platform::InterfaceOrientation fromOrientation) {
    ZVViewController::didRotateFromInterfaceOrientation(fromOrientation);
    validatePageControl();
}

void ZVLeavesViewController::back() {
    platform::NavigationController* nav = navigationController();
    // The root screen of the stack has nothing beneath it to return to, so the call does nothing
    // there, nor outside a navigation controller.
    if (!nav || nav->viewControllers().empty() || nav->viewControllers().front().get() == this) return;
    nav->popViewControllerAnimated(true);
}

// True as soon as the current slot is filled; it says nothing about whether the page has finished
// rendering.
bool ZVLeavesViewController::isCurrentPageIsLoaded() const { return mCurrentArticleView != nullptr; }

// ---- LeavesViewController -------------------------------------------------------------------------

LeavesViewController::LeavesViewController() = default;

LeavesViewController::~LeavesViewController() {
    letGo(pageController.get(), {mPreviousArticleView.get(), mCurrentArticleView.get(), mNextArticleView.get()}, mLeavesView.get());
}

// The views are made here rather than in viewDidLoad. The behind view is added first so that the
// curl lies above it.
void LeavesViewController::loadView() {
    ZVViewController::loadView();
    const platform::Rect bounds = view().bounds();
    mBehindView = fillingView(view(), std::make_shared<platform::View>(bounds));
    // The cast holds because the object passed to fillingView on this same line is a LeavesView.
    mLeavesView = std::static_pointer_cast<LeavesView>(fillingView(view(), std::make_shared<LeavesView>(bounds)));
    containerView = mLeavesView;
}

void LeavesViewController::viewDidLoad() {
    ZVViewController::viewDidLoad();
    if (mLeavesView) {
        mLeavesView->setDataSource(this);
        mLeavesView->setDelegate(this);
    }
    mCenterIndex = 0;
    mContainerFlag = true;
    // Reloading comes last, once the data source is connected and the centre is back at 0, so the
    // curl queries a screen that is ready.
    if (mLeavesView) mLeavesView->reloadData();
}

uint64_t LeavesViewController::numberOfPagesInLeavesView(LeavesView&) { return 0; }

void LeavesViewController::leavesViewDidTurnToPageAtIndex(LeavesView&, uint64_t index) {
    PageRing ring{mPreviousArticleView, mCurrentArticleView, mNextArticleView, mCenterIndex};
    ring.turnTo(int64_t(index), containerView.get(), [this](bool forward) { return forward ? getNextNewsArticle() : getPreviousNewsArticle(); },
                [this](ZVNewsArticleView& page, int64_t i) { configurePageForIndex(page, i); }, mCenterIndex);
}

// Jumps without a curl animation. From centre 2 to index 6, a new page 6 becomes current, page 2
// moves to the previous slot, and the next page is fetched as 7. Calls from a control other than
// this screen's own are ignored.
void LeavesViewController::controllerDidSelectedAtIndex(ZVPageController& controller, int32_t index) {
    if (&controller != pageController.get() || index == mCenterIndex) return;
    const bool forward = index > mCenterIndex;
    std::shared_ptr<ZVNewsArticleView> chosen = getNewsArticleView();
    configurePageForIndex(*chosen, index);
    (forward ? mNextArticleView : mPreviousArticleView) = chosen;
    // Has to precede validateViewWithName, which copies the centre into its ring.
    mCenterIndex = index;
    validateViewWithName(chosen, forward ? "next" : "previous");
}

// The forward name here is lower-case "next". The comparison is exact, so the other screen's
// "Next" would count as a turn back.
void LeavesViewController::validateViewWithName(std::shared_ptr<ZVNewsArticleView> view, const std::string& name) {
    PageRing ring{mPreviousArticleView, mCurrentArticleView, mNextArticleView, mCenterIndex};
    ring.shift(std::move(view), name == "next", containerView.get(),
               [this](bool forward) { return forward ? getNextNewsArticle() : getPreviousNewsArticle(); },
               [this](ZVNewsArticleView& page, int64_t i) { configurePageForIndex(page, i); });
}

void LeavesViewController::addPageControls(long count, int32_t selected) {
    const platform::Json info = ZVAppSettingsManager::sharedInstance().getPageControllerInfo();
    // Missing settings become an empty object, so this screen places its dots even where
    // addPageControls of the other screen would give up.
    platform::Json dots = info.is_object() ? info : platform::Json::object();
    // Overrides whatever the settings say, in a local copy that leaves the shared settings
    // untouched.
    dots["countType"] = 1;
    // This screen keeps no page counter, so a local pointer fills that place and is gone on
    // return.
    std::shared_ptr<ZVPageCountView> noCounter;
    ZVPlacePageIndicator({pageController, noCounter}, dots, count, selected, ZVIntEntry(dots, "yOffset"),
                         view().bounds().size.width, containerView.get(), this);
}

std::shared_ptr<ZVNewsArticleView> LeavesViewController::getNewsArticleView() {
    return blankPage(containerView ? containerView->bounds().size : view().bounds().size);
}

void LeavesViewController::configurePageForIndex(ZVNewsArticleView& page, int64_t index) { configure(page, index, this); }
