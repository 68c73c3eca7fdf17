/*
 * Shows a paged photo gallery on top of KMPhotoViewController and lets a customizer object supply
 * toolbars, captions and extra pages. viewDidLoad fetches the customizer, splices its pages into
 * imagePathArray as marked addresses and then builds the photo source from that array, so one
 * index fits both the array and the source. Paging, chrome updates, taps and rotation then consult
 * the shared index and array and pass the event on when answers() says the customizer takes part.
 * Closing starts in backButton, which pops at once or waits for the screen below to draw, with a
 * timer as the limit; both routes end in popGallery.
 */
#include "media/ALThumbsViewController.h"

#include "appshell/Zelvo_IPadAppDelegate.h"
#include "core/CustomizationSingleton.h"
#include "core/DefaultCustomizationFactory.h"
#include "core/NSString+HTMLAdditions.h"
#include "core/ZVAppSettingsManager.h"
#include "core/ZVConstants.h"
#include "core/ZVUtilities.h"
#include "engagement/PinterestClient.h"
#include "media/ALPhotoSource.h"
#include "platform/Log.h"
#include "platform/MainLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "templates/ZVViewController.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace {

using Op = PhotoViewerCustomizationInterface::Operation;
using platform::Json;

// The marker counts wherever it stands in the address, not only at its start.
bool isCustomPage(const std::string& url) { return url.find(ALThumbsViewController::kCustomViewMarker) != std::string::npos; }

// A null entry, a missing key and a value that is no string all give the empty text, so callers
// cannot tell them from a field that is really empty.
std::string textOf(const Json& entry, const char* key) {
    if (!entry.is_object()) return "";
    const auto found = entry.find(key);
    return found != entry.end() && found->is_string() ? found->get<std::string>() : "";
}

std::string replaceAll(std::string text, const std::string& what, const std::string& with) {
    // The search resumes behind the inserted text, so a replacement containing the pattern is not
    // expanded again: "a" to "aa" turns "ba" into "baa" and stops. The pattern must not be empty,
    // since an empty one matches at every position and the loop would not end.
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
    return text;
}

// The number after the custom-page marker of a photo's address, or -1.
long customPageNumber(const std::string& url) {
    const size_t at = url.find(ALThumbsViewController::kCustomViewMarker);
    if (at == std::string::npos) return -1;
    const std::string rest = url.substr(at + std::string(ALThumbsViewController::kCustomViewMarker).size());
    // std::stol throws when no number leads the text, so the first character is tested beforehand.
    if (rest.empty() || !std::isdigit(static_cast<unsigned char>(rest[0]))) return -1;
    // Nine digits at most (999999999) fit even a 32-bit long, so the conversion cannot overflow.
    // Text behind the number is ignored: "12/x" gives 12.
    return std::stol(rest.substr(0, std::min<size_t>(rest.size(), 9)));
}

}  // namespace

ALThumbsViewController::ALThumbsViewController() = default;

// The popover, the notification centre and the main loop can all outlive the gallery, so each is
// made to let go of it here. The delegate in particular is a plain pointer to this object and
// would dangle.
ALThumbsViewController::~ALThumbsViewController() {
    stopObservingSharePop();
    if (iPadSharePopOver) iPadSharePopOver->setDelegate(nullptr);
    if (previousPageToken_) platform::NotificationCenter::defaultCenter().removeObserver(*previousPageToken_);
    if (previousPageWait_) previousPageWait_->invalidate();
}

// False also when there is no customizer at all, so a true answer allows customClassInstance_ to
// be used without another null test.
bool ALThumbsViewController::answers(Op operation) const {
    return customClassInstance_ && customClassInstance_->respondsTo(operation);
}

// An index outside the array gives a null entry instead of failing; textOf turns that into empty
// text. The entry is a copy, so changing it does not change imagePathArray.
Json ALThumbsViewController::entryAt(long index) const {
    if (!imagePathArray.is_array() || index < 0 || index >= static_cast<long>(imagePathArray.size())) return nullptr;
    return imagePathArray[static_cast<size_t>(index)];
}

// ---- loading the view -------------------------------------------------------------------------

void ALThumbsViewController::viewDidLoad() {
    KMPhotoViewController::viewDidLoad();
    const std::string pinterestClientId = PinterestClient::buildClientId();
    pinterest = PinterestClient::create(pinterestClientId, "pin" + pinterestClientId);
    requestForAds();
    refreshGalleryAds();
    mSwipeCount = 0;

    view().setTag(0);
    auto& app = ZVUtilities::getAppDelegate();
    // The marker tag is handed out only while the application's flag is unset: to the top screen
    // of the application's navigation stack, or to this view when there is no stack. A gallery
    // loaded later keeps the 0 set above.
    if (!app.isControllerTagged()) {
        app.setIsControllerTagged(true);
        if (auto nav = app.navController(); nav && !nav->viewControllers().empty())
            nav->viewControllers().back()->view().setTag(kScreenMarkerTag);
        else view().setTag(kScreenMarkerTag);
    }

    if (auto factory = DefaultCustomizationFactory::createByClassName("DefaultCustomizationFactory"))
        customClassInstance_ = factory->getPhotoViewerCustomizer();
    if (answers(Op::SetPhotoViewerDelegate)) customClassInstance_->setPhotoViewerDelegate(this, contextJson);
    // The customizer sees the array before its own pages are spliced in, so it is given the photos
    // alone.
    if (answers(Op::GetCustomViews)) customViewsArray_ = customClassInstance_->getCustomViews(imagePathArray);

    platform::NavigationController* nav = navigationController();
    if (answers(Op::GetCustomTopToolbar)) {
        if (nav) nav->setNavigationBarHidden(true);
        if (needToShowTopToolbar) {
            if (auto toolbar = customClassInstance_->getCustomTopToolbar()) {
                topToolbarView_ = toolbar;
                innerView()->addSubview(toolbar);
                if (!needToShowShare) {
                    // Only direct children of the bar are searched for the share button; the zero
                    // alpha below makes the bar as a whole invisible.
                    for (const auto& child : toolbar->subviews())
                        if (child->tag() == kCustomizerShareButtonTag) child->setHidden(true);
                    toolbar->setAlpha(0);
                }
            }
        }
    }
    // The standard bar goes as soon as the customizer answers for the bottom bar, even if it then
    // returns none or no bottom bar is wanted. In those cases the gallery has no bottom bar.
    if (answers(Op::GetCustomBottomToolbar)) {
        if (_toolbar) _toolbar->setHidden(true);
        if (needToShowBottomToolbar) {
            if (auto toolbar = customClassInstance_->getCustomBottomToolbar()) {
                bottomToolbarView_ = toolbar;
                view().addSubview(toolbar);
            }
        }
    }

    // Must come before the photo source is made: the source is built from imagePathArray, and
    // entryAt later looks up pages in that array by the source's index.
    insertCustomPages();

    auto source = std::make_shared<ALPhotoSource>(imagePathArray);
    source->setTitle(albumbTitle.value_or(""));
    settingUpPhotos_ = true;
    setPhotoSource(source);
    setCenterPhoto(source->photoAtIndex(centerIndex));
    settingUpPhotos_ = false;
    mCurrentIndex = centerIndex;

    // The back item: the 30-point back picture, closing the gallery. (An item with a picture of its
    // own rather than a button inside the bar, so that the window draws and presses it.)
    std::weak_ptr<platform::ViewController> weakSelf = weak_from_this();
    auto back = std::make_shared<platform::BarButtonItem>(
        platform::Image::named("back-icon-zelvo.png").value_or(platform::Image()), platform::BarButtonItemStyle::Plain,
        [weakSelf](platform::BarButtonItem&) {
            // The gallery owns the navigation item, which owns this closure; a strong pointer here
            // would close the ring and keep the gallery alive for good. With the weak one, a press
            // after the gallery is gone does nothing.
            if (auto self = std::dynamic_pointer_cast<ALThumbsViewController>(weakSelf.lock())) self->backButton();
        });
    back->setWidth(30);
    navigationItem().setLeftBarButtonItem(back);

    // A customizer's bar made fully transparent (no sharing) can neither be seen nor touched: the
    // gallery's own close button stands in for its close, so that every gallery has a way back.
    if (!needToShowTopToolbar || (topToolbarView_ && topToolbarView_->alpha() < 0.01)) createCustomCloseButton();
    // The share button comes with the caption area (also when a customizer's panel stands in for it).
    createShareButton();
    createCaptionView();
    resetCaptionViewAttributesForIndex(0);
    // Comes after the toolbars are settled, because it decides by topToolbarView_ whether the
    // navigation bar shows.
    unhideNavBar();
}

// Pages go in one after another, so each position refers to the array as already grown. With three
// photos, positions "3" and then "4" both append; in the order "4" and then "3", the first lies
// past the end and is dropped, and only the second is added.
void ALThumbsViewController::insertCustomPages() {
    if (customViewsArray_.empty()) return;
    // Anything but an array starts as an empty one, so a page at position "0" can still form a
    // gallery by itself.
    Json copy = imagePathArray.is_array() ? imagePathArray : Json::array();
    for (size_t i = 0; i < customViewsArray_.size(); ++i) {
        Json entry = Json::object();
        // The address carries the page's place in customViewsArray_, not its place among the
        // photos. scrollViewPageAtIndex reads it back to find the view, so that list must keep its
        // order once the pages are inserted.
        entry["FilePath"] = std::string(kCustomViewURLPrefix) + std::to_string(i);
        entry["FileSize"] = "320*420";
        // A position that is no number, negative or past the end is dropped.
        const std::string& text = customViewsArray_[i].index;
        // Digits only and fewer than ten of them: std::stol can then neither throw nor overflow,
        // and an empty position falls through to -1.
        const bool digits = !text.empty() && text.size() < 10 &&
                            std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); });
        const long at = digits ? std::stol(text) : -1;
        if (at >= 0 && at < static_cast<long>(copy.size())) copy.insert(copy.begin() + at, entry);
        else if (at == static_cast<long>(copy.size())) copy.push_back(entry);
        else ZVLog("[MEDIA] a custom gallery page at position \"%s\" lies outside the photos and is left out", text.c_str());
    }
    imagePathArray = std::move(copy);
}

// The gallery's own close button wins over the one in the customizer's bar. Null means that
// neither exists; the caller gets a borrowed pointer, not ownership.
platform::View* ALThumbsViewController::ownWayBackControl() {
    if (closeButton_) return closeButton_.get();
    if (!topToolbarView_) return nullptr;
    return topToolbarView_->viewWithTag(PhotoViewerCustomizationInterface::kCloseButtonTag);
}

void ALThumbsViewController::createCustomCloseButton() {
    // A second call keeps the existing button instead of stacking another one over it.
    if (closeButton_) return;
    const double width = view().bounds().width();
    closeButton_ = std::make_shared<platform::Button>(platform::ButtonType::Custom);
    // Leaves 8 points to the right edge: at a width of 320 the button runs from 260 to 312. The
    // flexible left margin below keeps that gap when the width changes.
    closeButton_->setFrame(platform::Rect{width - 8 - 52, 8, 52, 28});
    closeButton_->setBackgroundColor(platform::Color::clearColor());
    closeButton_->setBackgroundImage(platform::Image::named("icn_close.png"));
    closeButton_->setTag(kCloseButtonTag);
    closeButton_->setAutoresizingMask(platform::ViewAutoresizingFlexibleLeftMargin);
    std::weak_ptr<platform::ViewController> weakSelf = weak_from_this();
    closeButton_->addAction(
        [weakSelf](platform::Control&) {
            if (auto self = std::dynamic_pointer_cast<ALThumbsViewController>(weakSelf.lock())) self->backButton();
        },
        platform::ControlEventTouchUpInside);
    view().addSubview(closeButton_);
}

// Without a wanted top toolbar this leaves both the navigation bar and the status bar as they are.
// It runs on loading and again on each appearance, so the bars are put right after another screen
// has changed them.
void ALThumbsViewController::unhideNavBar() {
    if (!needToShowTopToolbar) return;
    platform::NavigationController* nav = navigationController();
    if (!nav) return;
    nav->navigationBar().setBarStyle(platform::BarStyle::BlackTranslucent);
    nav->navigationBar().setTranslucent(true);
    platform::Application::shared().setStatusBarHidden(false);
    // The customizer's top bar takes the navigation bar's place: shown over it, the navigation bar
    // would cover its close and share buttons.
    nav->setNavigationBarHidden(topToolbarView_ != nullptr);
}

// More than a getter: when the customizer answers for the bottom bar, the bar it returns now
// replaces bottomToolbarView_. The new bar is not added to any view here, and a missing bar counts
// as height 0.
double ALThumbsViewController::getToolBarHeight() {
    if (!needToShowBottomToolbar) return 0;
    if (answers(Op::GetCustomBottomToolbar)) {
        bottomToolbarView_ = customClassInstance_->getCustomBottomToolbar();
        return bottomToolbarView_ ? bottomToolbarView_->frame().height() : 0;
    }
    return _toolbar ? _toolbar->frame().height() : 0;
}


// ---- appearing and leaving --------------------------------------------------------------------

void ALThumbsViewController::viewWillAppear(bool animated) {
    KMPhotoViewController::viewWillAppear(animated);
    if (disableZoom && _scrollView) _scrollView->setZoomEnabled(false);
    startObservingSharePop();
    // The placeholder belongs to the application delegate, so viewWillDisappear shows it again.
    // The earlier state is not remembered: after the gallery the placeholder is visible.
    if (auto placeholder = ZVUtilities::getAppDelegate().getBannerAdPlaceHolderView(); placeholder && !placeholder->isHidden())
        placeholder->setHidden(true);
    if (answers(Op::GetCustomTopToolbar) && needToShowTopToolbar) {
        if (auto toolbar = customClassInstance_->getCustomTopToolbar()) {
            if (platform::NavigationController* nav = navigationController()) nav->setNavigationBarHidden(true);
            topToolbarView_ = toolbar;
            // The customizer may return the bar that viewDidLoad has already added; a bar with a
            // parent stays where it is.
            if (!toolbar->superview()) innerView()->addSubview(toolbar);
        }
    }
    if (!animationInProgress) resetCaptionViewAttributesForIndex(0);
}

void ALThumbsViewController::viewDidAppear(bool animated) {
    KMPhotoViewController::viewDidAppear(animated);
    // A visit starts.
    albumSessionStartTime = ZVUtilities::getCurrentTimeString();
    isCloseButtonTapped = false;
    // Coming back from a screen that covered the gallery also passes here, so the figures of the
    // visit restart then as well.
    maxImageIndexViewed = 0;
    unhideNavBar();
}

void ALThumbsViewController::viewWillDisappear(bool animated) {
    KMPhotoViewController::viewWillDisappear(animated);
    stopObservingSharePop();
    if (auto placeholder = ZVUtilities::getAppDelegate().getBannerAdPlaceHolderView(); placeholder && placeholder->isHidden())
        placeholder->setHidden(false);
}

void ALThumbsViewController::viewDidDisappear(bool animated) {
    KMPhotoViewController::viewDidDisappear(animated);
    // Off the stack for good: the redirect that may have parked it is over, and nothing may wait.
    if (!isMovingFromParentViewController() || redirectCleared_) return;
    redirectCleared_ = true;
    // A gallery removed by some other way than its close button may still have a wait open, which
    // would leave the screen below marked as loading.
    endPreviousPageWait();
    auto& app = ZVUtilities::getAppDelegate();
    app.setIsAppsUrlFinishRedirect(false);
    app.setRedirectController(nullptr);
}

// ---- chrome -------------------------------------------------------------------------------------

void ALThumbsViewController::updateChrome() {
    KMPhotoViewController::updateChrome();
    // The browser's item ("See All") gives way to the share button.
    if (needToShowShare) createShareButton();
    // The customizer counts from one and takes text: page 0 is sent as "1".
    if (answers(Op::SetIndex)) customClassInstance_->setIndex(std::to_string(centerPhotoIndex() + 1));
    const Json entry = entryAt(centerPhotoIndex());
    if (answers(Op::SetCurrentViewData)) {
        customClassInstance_->setCurrentViewData(entry);
        if (isCustomPage(textOf(entry, "FilePath"))) {
            // With taps disabled, scrollViewTapped stops before it toggles the bars. A top bar
            // hidden on an earlier photo could then not be brought back on this page, so it is
            // shown here.
            disableTap = true;
            if (topToolbarView_) topToolbarView_->setHidden(false);
            if (auto statusBar = CustomizationSingleton::sharedInstance().getInstance()) {
                const auto photo = photoSource() ? std::dynamic_pointer_cast<ALPhoto>(photoSource()->photoAtIndex(mCurrentIndex)) : nullptr;
                const auto url = photo ? std::optional<std::string>(photo->getURL()) : std::nullopt;
                if (auto strip = statusBar->getUIView(url)) {
                    // The strip's colour and the bar's text style go together: a light strip gets
                    // dark text.
                    statusBar->setCustomStatusBarStyle(url);
                    strip->setHidden(false);
                    platform::Application::shared().setStatusBarHidden(false);
                }
            }
        } else {
            disableTap = false;
        }
    }
    if (answers(Op::GetCaptionView)) {
        // Each update asks for a caption view again, so the previous one is taken out first or
        // they would pile up.
        if (customCaptionView_) customCaptionView_->removeFromSuperview();
        const std::string caption = textOf(entry, "FileCaption");
        // An index outside the array gives a null entry, which has no fields to ask; it counts as
        // not shown by default. An empty caption is not opened either, whatever the entry says.
        const bool byDefault = entry.is_object() && entry.value("showCaptionByDefault", false);
        const bool showCaption = caption.empty() ? false : byDefault;
        std::optional<std::string> html;
        // The template is the design's page; the caption in it is the server's text, kept to formatting.
        if (captionHtml) html = replaceAll(*captionHtml, "{{@1}}", stringBySanitizingHTML(caption));
        customCaptionView_ = customClassInstance_->getCaptionViewForIndex(0, showCaption, html);
        if (customCaptionView_) {
            innerView()->addSubview(customCaptionView_);
            // Hidden with a hidden top bar; without a top bar it shows.
            customCaptionView_->setHidden(topToolbarView_ && topToolbarView_->isHidden());
        }
        // The caption was added last and so lies on top; the bottom bar is lifted back over it to
        // stay visible and touchable.
        if (bottomToolbarView_ && bottomToolbarView_->superview()) bottomToolbarView_->superview()->bringSubviewToFront(bottomToolbarView_.get());
    }
}

long ALThumbsViewController::countedPhotos() const {
    // The custom pages (the related galleries) come after the photos and are not counted.
    const long all = KMPhotoViewController::countedPhotos();
    // With 12 pages of which 2 are custom, 10 are counted. The floor keeps the result from going
    // negative when the base count is smaller than the number of custom pages.
    return std::max<long>(0, all - static_cast<long>(customViewsArray_.size()));
}

void ALThumbsViewController::showThumbnails() {
    KMPhotoViewController::showThumbnails();
    // Asked for after the base class has run, since that call is what brings up the grid; without
    // a grid there is nothing to put the bars on.
    KMThumbsViewController* grid = thumbsController();
    if (!grid) return;
    if (answers(Op::GetTopToolbarForThumbsView) && needToShowTopToolbar) {
        if (auto toolbar = customClassInstance_->getTopToolbarForThumbsView()) {
            grid->view().addSubview(toolbar);
            if (platform::NavigationController* nav = navigationController()) nav->setNavigationBarHidden(true);
        }
    }
    // The grid gets a bottom bar only if the gallery itself has a custom one.
    if (answers(Op::GetBottomToolbarForThumbsView) && bottomToolbarView_)
        if (auto toolbar = customClassInstance_->getBottomToolbarForThumbsView()) grid->view().addSubview(toolbar);
}

// ---- pages --------------------------------------------------------------------------------------

std::shared_ptr<platform::View> ALThumbsViewController::scrollViewPageAtIndex(KMScrollView& scrollView, long index) {
    auto page = KMPhotoViewController::scrollViewPageAtIndex(scrollView, index);
    // A page can come back still holding the custom view of its earlier use. It is found by tag
    // and removed before anything else, or it would cover the photo now due.
    if (platform::View* old = page->viewWithTag(kCustomPageTag)) old->removeFromSuperview();
    const auto photo = photoSource() ? std::dynamic_pointer_cast<ALPhoto>(photoSource()->photoAtIndex(index)) : nullptr;
    if (photo && isCustomPage(photo->getURL())) {
        // The address of a custom page names no picture, so the photo view is emptied before the
        // custom view goes in.
        if (auto* photoView = dynamic_cast<KMPhotoView*>(page.get())) photoView->setPhoto(nullptr);
        const long number = customPageNumber(photo->getURL());
        // The number comes out of an address and can be -1 or too large, so it is checked before
        // it serves as an index. If the check fails, the page stays blank.
        if (number >= 0 && number < static_cast<long>(customViewsArray_.size()) && customViewsArray_[number].view) {
            // The tag is what lets the next use of this page find and remove the view.
            customViewsArray_[number].view->setTag(kCustomPageTag);
            page->addSubview(customViewsArray_[number].view);
        }
    }
    return page;
}

void ALThumbsViewController::scrollViewDidMoveToPageAtIndex(KMScrollView& scrollView, long index) {
    // Keeps the farthest page reached, not the number of pages seen: paging 0, 5, 2 leaves 5.
    maxImageIndexViewed = std::max<int64_t>(maxImageIndexViewed, index);
    // Stored before the base class runs, because updateChrome reads mCurrentIndex to find the
    // photo whose address chooses the status strip.
    mCurrentIndex = static_cast<int>(index);
    resetCaptionViewAttributesForIndex(mCurrentIndex);
    KMPhotoViewController::scrollViewDidMoveToPageAtIndex(scrollView, index);
}

void ALThumbsViewController::scrollViewTapped(KMScrollView& scrollView, const platform::Touch& touch) {
    if (answers(Op::PhotoViewTapped)) {
        // The gallery's own corner: a back button given to it may lay it out below a strip.
        const platform::Point at = touch.locationInView(&view());
        const platform::Size shown = view().bounds().size;
        // A tap in the bottom right square is meant for the caption and ends here, even if the
        // customizer cannot display one. Other taps are reported to it and then go on to toggle
        // the bars.
        if (at.x > shown.width - kCaptionCornerSize && at.y > shown.height - kCaptionCornerSize) {
            if (answers(Op::DisplayCaptionView)) customClassInstance_->displayCaptionView();
            return;
        }
        customClassInstance_->photoViewTapped();
    }
    // Tested after the customizer has been told, so it also hears of taps on its own pages, where
    // the bars do not toggle.
    if (disableTap) return;
    auto statusBar = CustomizationSingleton::sharedInstance().getInstance();
    auto strip = statusBar ? statusBar->getUIView(std::string("http://appsurl/imageviewer")) : nullptr;
    // The base class gets the tap last, so this still reads the state from before it. Moved behind
    // that call, the test could see the new state and hide what should be shown.
    if (isShowingChrome()) {
        hideBottomCaptionView(true);
        for (const auto& v : {topToolbarView_, bottomToolbarView_, customCaptionView_})
            if (v) v->setHidden(true);
        if (strip) {
            strip->setHidden(true);
            platform::Application::shared().setStatusBarHidden(true);
        }
    } else {
        for (const auto& v : {topToolbarView_, bottomToolbarView_, customCaptionView_})
            if (v) v->setHidden(false);
        if (strip) {
            strip->setHidden(false);
            platform::Application::shared().setStatusBarHidden(false);
        }
        hideBottomCaptionView(false);
    }
    KMPhotoViewController::scrollViewTapped(scrollView, touch);
}

// ---- rotation -----------------------------------------------------------------------------------

unsigned ALThumbsViewController::supportedInterfaceOrientations() const { return platform::InterfaceOrientationMaskAll; }

// The answer is false whatever the base class returns; it is called for its effects alone.
bool ALThumbsViewController::scrollViewShouldAutorotateToInterfaceOrientation(KMScrollView& scrollView, int orientation) {
    resetCaptionViewAttributesForIndex(0);
    KMPhotoViewController::scrollViewShouldAutorotateToInterfaceOrientation(scrollView, orientation);
    return false;
}

void ALThumbsViewController::willRotateToInterfaceOrientation(platform::InterfaceOrientation orientation, double duration) {
    KMPhotoViewController::willRotateToInterfaceOrientation(orientation, duration);
    const int target = static_cast<int>(orientation);
    // The closure holds only the number, not the gallery, so it can run after the gallery has
    // gone.
    platform::MainLoop::main().postAfter(0.1, [target] { ZVUtilities::getAppDelegate().resetToolBarFrameOnOrientationChange(target); });
    ZVUtilities::setInterfaceOrientaion(target);
    // What is passed is the status bar's orientation at this moment, not the target of the
    // rotation.
    if (answers(Op::BeforeOrientationChange))
        customClassInstance_->beforeOrientationChange(static_cast<int>(platform::Application::shared().statusBarOrientation()));
}

void ALThumbsViewController::didRotateFromInterfaceOrientation(platform::InterfaceOrientation fromOrientation) {
    KMPhotoViewController::didRotateFromInterfaceOrientation(fromOrientation);
    // A share popover is placed for the old layout and would point at the wrong spot after the
    // turn.
    if (ZVUtilities::isIpadApp()) dismissSharePopoverIfVisible();
    resetCaptionViewAttributesForIndex(mCurrentIndex);
    if (answers(Op::DidOrientationChanged))
        customClassInstance_->didOrientationChanged(static_cast<int>(platform::Application::shared().statusBarOrientation()));
    // A zoom made for the old bounds no longer fits the new ones, so the photo is fitted again.
    if (_scrollView && _scrollView->zoomed()) _scrollView->zoomToFit();
}

// ---- closing ------------------------------------------------------------------------------------

std::shared_ptr<platform::ViewController> ALThumbsViewController::screenBelow() const {
    const platform::NavigationController* nav = navigationController();
    if (!nav) return nullptr;
    const auto& stack = nav->viewControllers();
    for (size_t i = 1; i < stack.size(); ++i)
        if (stack[i].get() == this) return stack[i - 1];
    return nullptr;
}

void ALThumbsViewController::alignPreviousControllerWebContent() {
    if (!ZVAppSettingsManager::sharedInstance().shouldEnableBackCallback()) return;
    auto below = std::dynamic_pointer_cast<ZVViewController>(screenBelow());
    if (!below) return;
    std::weak_ptr<ZVViewController> weakBelow = below;
    // Left to the main loop so that the call does not run inside the closing itself. The weak
    // pointer makes it do nothing if that screen has gone by then.
    platform::MainLoop::main().postAfter(0, [weakBelow] {
        if (auto screen = weakBelow.lock()) screen->callJSForWebViewContentAlignMent();
    });
}

void ALThumbsViewController::backButton() {
    // A second tap while the screen below draws again changes nothing.
    if (isWaitingForPreviousPage()) return;
    // Popping can release the stack's reference to the gallery, yet members are still read and
    // written below.
    std::shared_ptr<platform::ViewController> keepAlive = shared_from_this();
    // The status bar (hidden by a tap, recoloured for a page) is left as the gallery found it by
    // its going, whichever way it goes (platform::Application::statusBarLook).
    auto& application = platform::Application::shared();
    if (platform::isLandscape(application.statusBarOrientation()) &&
        ZVAppSettingsManager::sharedInstance().getSupportedOrientation() == 2)
        application.setDeviceOrientation(platform::DeviceOrientation::Portrait);
    if (ZVAppSettingsManager::sharedInstance().getSupportedOrientation() == 1) alignPreviousControllerWebContent();

    auto below = std::dynamic_pointer_cast<ZVViewController>(screenBelow());
    // A screen below without a page of its own (or none) never draws again: the gallery goes at once.
    if (!below || below->isCurrentPageIsLoaded()) {
        popGallery();
    } else {
        below->isPreviousPageLoading = true;
        // The gallery stays on screen during the wait but takes no touches; previousPageDidRender
        // turns them on again.
        view().setUserInteractionEnabled(false);
        if (ZVAppSettingsManager::sharedInstance().shouldEnableDisplayActivityWheel()) ZVUtilities::getAppDelegate().setActivityViewForView(view());
        // Called for its effect, not its result: asking for the view loads it if it is not there,
        // and without it the page would not be drawn.
        below->view();
        previousPageScreen_ = below;
        std::weak_ptr<platform::ViewController> weakSelf = weak_from_this();
        previousPageToken_ = platform::NotificationCenter::defaultCenter().addObserver(
            KPreviousPageDidCompleteRendering, nullptr, [weakSelf](const platform::Notification&) {
                if (auto self = std::dynamic_pointer_cast<ALThumbsViewController>(weakSelf.lock())) self->previousPageDidRender();
            });
        // A page that fails or never reports would hold the window: the wait ends at the page
        // time limit all the same.
        previousPageWait_ = platform::MainLoop::main().scheduleTimer(
            ZVViewController::openingTimeLimit(), false, [weakSelf](platform::Timer&) {
                auto self = std::dynamic_pointer_cast<ALThumbsViewController>(weakSelf.lock());
                if (!self) return;
                ZVLog("[MEDIA] the screen below did not draw its page again in time; the gallery closes");
                self->previousPageDidRender();
            });
    }
    // Both routes pass here, so in a delayed close the visit is reported at the tap, while the
    // gallery is still waiting.
    isCloseButtonTapped = true;
    // The photo on screen and the visit are reported only after a photo change.
    if (mSwipeCount != 0 && photoChanges_ > 0) sendPhotoAnalytics(getPhotoInfo());
}

// May be called repeatedly: the token, timer and screen are cleared as they are dealt with, so a
// second call, such as the one from viewDidDisappear after the pop, finds nothing to do.
void ALThumbsViewController::endPreviousPageWait() {
    if (previousPageToken_) platform::NotificationCenter::defaultCenter().removeObserver(*previousPageToken_);
    previousPageToken_.reset();
    if (previousPageWait_) previousPageWait_->invalidate();
    previousPageWait_.reset();
    if (auto below = std::dynamic_pointer_cast<ZVViewController>(previousPageScreen_.lock())) below->isPreviousPageLoading = false;
    previousPageScreen_.reset();
}

// Reached from the notification or from the timer, whichever comes first. Ending the wait before
// anything else silences the other one, so the gallery is not popped twice.
void ALThumbsViewController::previousPageDidRender() {
    std::shared_ptr<platform::ViewController> keepAlive = shared_from_this();
    endPreviousPageWait();
    // Calling view() on an unloaded screen would build the view just to change it.
    if (isViewLoaded()) {
        view().setUserInteractionEnabled(true);
        ZVUtilities::getAppDelegate().removeActivityView(view());
    }
    popGallery();
}

void ALThumbsViewController::popGallery() {
    platform::NavigationController* nav = navigationController();
    if (!nav) return;
    // Does nothing without a navigation controller. A plain pop removes whatever is on top, so it
    // is right only while that is the gallery itself.
    if (nav->topViewController() == this) {
        nav->popViewControllerAnimated(true);
        return;
    }
    // Closed from a screen over it (the thumbnail grid's bar): that screen goes with the gallery.
    if (auto below = screenBelow()) nav->popToViewController(below.get(), true);
}
