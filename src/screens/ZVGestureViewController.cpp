// The paged base: slots, the pager's data source, the page indicator, orientation and the back
// navigation that waits for the screen below.

#include "screens/ZVGestureViewController.h"

#include "media/ESHorizontalBrowserView.h"

#include "core/ZVAppSettingsManager.h"
#include "core/ZVConstants.h"
#include "core/ZVDataSourceManager+BackupPages.h"
#include "core/ZVDataSourceManager.h"
#include "core/ZVLocalizedString.h"
#include "appshell/Zelvo_IPadAppDelegate.h"
#include "core/ZVUtilities.h"
#include "platform/Bundle.h"
#include "platform/Log.h"
#include "platform/MainLoop.h"
#include "platform/UserDefaults.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/WebView.h"
#include "screens/ZVArticlesViewController.h"
#include "screens/ZVGestureRecognizerView.h"
#include "screens/ZVHomeViewController.h"
#include "screens/ZVNewsArticleView.h"
#include "screens/ZVPageCountView.h"
#include "screens/ZVPageIndicator.h"
#include "templates/ZVBridgeAnswer.h"
#include "screens/ZVScreensShellSeam.h"
#include "templates/ZVScreenServices.h"

#include <algorithm>
#include <cctype>

namespace {

using Json = platform::Json;

// Full-size children stretch in both directions with their parent, so the frames given at creation
// only have to be right for the moment.
constexpr unsigned kAutoresizeFlexibleSize = platform::ViewAutoresizingFlexibleWidth | platform::ViewAutoresizingFlexibleHeight;
constexpr unsigned kAutoresizeFlexibleSideMargins =
    platform::ViewAutoresizingFlexibleLeftMargin | platform::ViewAutoresizingFlexibleRightMargin;

// Orientations are numbered 1 and 2 for portrait, 3 and 4 for landscape throughout this file. Any
// other number, 0 included, counts as not landscape here.
bool isLandscape(long long orientation) { return orientation == 3 || orientation == 4; }

// The lambda takes an unsigned char because std::tolower is undefined for negative values, which a
// plain char can hold for non-ASCII bytes.
std::string lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

int intEntry(const Json& dict, const char* key) { return ZVIntEntry(dict, key); }

}  // namespace

ZVGestureViewController::ZVGestureViewController() = default;

ZVGestureViewController::ZVGestureViewController(std::string nibName) : ZVViewController(std::move(nibName)) {}

// Cuts every link through which a longer-lived object could still call this controller:
// notification observers, the indicator, the three pages, the flipper and the browser view. A
// collaborator added later that keeps a raw pointer to this object needs the same treatment here.
ZVGestureViewController::~ZVGestureViewController() {
    // Asking isViewLoaded first matters because view() loads a view on demand, and nothing should
    // be built during destruction.
    if (isViewLoaded())
        if (auto* gestures = dynamic_cast<ZVGestureRecognizerView*>(&view())) gestures->setDelegate(nullptr);
    for (const auto& [name, token] : mNotificationTokens) platform::NotificationCenter::defaultCenter().removeObserver(token);
    mNotificationTokens.clear();
    if (pageController) pageController->delegate = nullptr;
    // The braced list copies the shared pointers, so each page stays alive for its turn in the
    // loop. Empty slots are normal and skipped.
    for (const auto& page : {mCurrentArticleView, mPreviousArticleView, mNextArticleView}) {
        if (!page) continue;
        if (page->webPage() && page->isLoading()) page->webPage()->stopLoading();
        page->setDelegate(nullptr);
    }
    if (AFKPageFlipper* flipper = pageFlipper()) flipper->setDataSource(nullptr);
    detachHorizontalBrowser();
}

// Also called from viewDidUnload, so a second call must do nothing; the reset at the end makes the
// first test catch it. The delegate and data source are cleared before the view is taken out, so
// nothing that happens during removal reaches this controller.
void ZVGestureViewController::detachHorizontalBrowser() {
    if (!mHorizontalBrowserView) return;
    mHorizontalBrowserView->setHbDelegate(nullptr);
    mHorizontalBrowserView->setHbDatasource(nullptr);
    mHorizontalBrowserView->removeFromSuperview();
    mHorizontalBrowserView.reset();
}

// Adopts a page that the pager already owns into the slot matching its distance from the centre.
// With mCenterIndex 4, index 5 fills the next slot, 3 the previous one and 4 the current one,
// while 9 is returned without being stored. A view that is not an article page gives null and
// leaves the slots alone. The view must already be held by a shared_ptr, since shared_from_this
// depends on it.
ZVNewsArticleView* ZVGestureViewController::takePagerPage(platform::View& view, long index) {
    auto* page = dynamic_cast<ZVNewsArticleView*>(&view);
    if (!page) return nullptr;
    auto shared = std::static_pointer_cast<ZVNewsArticleView>(page->shared_from_this());
    // The neighbours are compared in 64 bits so that adding or subtracting 1 cannot overflow the
    // 32-bit centre.
    if (index == mCenterIndex) mCurrentArticleView = shared;
    else if (index == int64_t(mCenterIndex) + 1) mNextArticleView = shared;
    else if (index == int64_t(mCenterIndex) - 1) mPreviousArticleView = shared;
    return page;
}

// Brings the centre and the slots in line with the page the pager now shows. A null current moves
// the centre but leaves the current slot as it was; only a view of another kind empties it.
void ZVGestureViewController::followPager(long index, platform::View* current, bool clearMissing) {
    mCenterIndex = static_cast<int32_t>(index);
    if (auto* page = dynamic_cast<ZVNewsArticleView*>(current))
        mCurrentArticleView = std::static_pointer_cast<ZVNewsArticleView>(page->shared_from_this());
    else if (current)
        mCurrentArticleView.reset();  // the slideshow page: no page view is current
    auto slot = [this](long at) {
        auto found = mHorizontalBrowserView ? mHorizontalBrowserView->viewAtIndexShared(at) : nullptr;
        return std::dynamic_pointer_cast<ZVNewsArticleView>(found);
    };
    // Without clearMissing, a neighbour the pager cannot supply yet keeps its old slot value. With
    // it, the slot is emptied, so it cannot go on holding a page from an earlier position.
    if (auto next = slot(index + 1); next || clearMissing) mNextArticleView = next;
    if (auto previous = slot(index - 1); previous || clearMissing) mPreviousArticleView = previous;
}

// ---- helpers --------------------------------------------------------------------------------------

AFKPageFlipper* ZVGestureViewController::pageFlipper() const { return dynamic_cast<AFKPageFlipper*>(containerView.get()); }

// A null page answers 0, which is also the index of the first page. Code that must tell the two
// apart has to test the pointer first, as the flip and jump handlers do.
int64_t ZVGestureViewController::indexOf(const ZVNewsArticleView* page) {
    return page ? static_cast<int64_t>(page->index) : 0;
}

// True only for a direct child of the container. The callers use it before bringSubviewToFront,
// which makes sense only for a view's own children.
bool ZVGestureViewController::containerHolds(const platform::View* view) const {
    return view && containerView && view->superview() == containerView.get();
}

bool ZVGestureViewController::isWebPageView(const ZVNewsArticleView* page) { return page && page->pageWebView(); }

void ZVGestureViewController::observeNotification(const std::string& name,
                                                  std::function<void(const platform::Notification&)> callback) {
    // One observation per name: observing again replaces the earlier one.
    stopObservingNotification(name);
    // The weak reference is empty until a shared_ptr owns this controller, so an observation made
    // in a constructor would never fire. Once owned, the lock keeps the controller alive for the
    // whole callback, which is why callers may capture a plain this.
    std::weak_ptr<platform::ViewController> weakSelf = weak_from_this();
    auto token = platform::NotificationCenter::defaultCenter().addObserver(
        name, nullptr, [weakSelf, callback = std::move(callback)](const platform::Notification& notification) {
            if (auto self = weakSelf.lock()) callback(notification);
        });
    // The token is stored with its name so that stopObservingNotification and the destructor can
    // find it again.
    mNotificationTokens.emplace_back(name, token);
}

// Goes through the whole list and removes each match. erase returns the following element, so the
// iterator only advances when nothing was erased. An unknown name changes nothing.
void ZVGestureViewController::stopObservingNotification(const std::string& name) {
    for (auto it = mNotificationTokens.begin(); it != mNotificationTokens.end();) {
        if (it->first == name) {
            platform::NotificationCenter::defaultCenter().removeObserver(it->second);
            it = mNotificationTokens.erase(it);
        } else {
            ++it;
        }
    }
}

// Runs the task on the main loop after the delay, and drops it silently if the controller has gone
// by then. The task gets the controller as its argument, so it does not need to capture this.
void ZVGestureViewController::later(double seconds, std::function<void(ZVGestureViewController&)> task) {
    std::weak_ptr<platform::ViewController> weakSelf = weak_from_this();
    platform::MainLoop::main().postAfter(seconds, [weakSelf, task = std::move(task)] {
        if (auto self = std::dynamic_pointer_cast<ZVGestureViewController>(weakSelf.lock())) task(*self);
    });
}

// The template must carry the exact text "true" under "paging". No current page, no attributes or
// any other spelling all give false.
bool ZVGestureViewController::currentPageTemplatePages() const {
    if (!mCurrentArticleView) return false;
    const auto attributes = ZVDataSourceManager::sharedInstance().getTemplateArrtibutesForType(
        mCurrentArticleView->templateType(), mCurrentArticleView->templateName());
    return attributes && platform::textForKey(*attributes, "paging") == "true";
}

// ---- hooks ----------------------------------------------------------------------------------------

long ZVGestureViewController::numberOfPagesForPageFlipper(AFKPageFlipper&) { return 0; }

// The index is stored unsigned and read back as signed by indexOf. Slot matching in viewForPage,
// the flip handlers and the jump handler compares this number, so a page must be configured before
// it can be recognised as a neighbour.
void ZVGestureViewController::configurePageForIndex(ZVNewsArticleView& page, int64_t index) {
    page.index = static_cast<uint64_t>(index);
    page.setDelegate(this);
    page.displayTiledImageNamed();
}

void ZVGestureViewController::swipeLeft(const platform::Notification&) {
    // The base only reads the setting; what a swipe does belongs to the subclasses.
    (void)currentPageTemplatePages();
}

// Reports the inner bound only on the first page, where there is nothing further back to show.
void ZVGestureViewController::swipeRight(const platform::Notification&) {
    if (mCenterIndex < 1) didFlipperReachInnerBound();
}

// ---- page views -----------------------------------------------------------------------------------

std::shared_ptr<ZVNewsArticleView> ZVGestureViewController::getNewsArticleViewForIndex(int64_t index) {
    // The page takes the container's size when there is one, and the controller's own view serves
    // as the fallback before the container exists or after it is released.
    const platform::Size size = containerView ? containerView->bounds().size : view().bounds().size;
    std::string nativeClass;
    Json uiDict;
    // This question also rewrites fetchJson and articlePagingEnabled, so building a page for a
    // neighbour leaves those two members describing that neighbour's template.
    if (isNativeUIEnabledForIndex(index, &nativeClass)) uiDict = Json{{"UIType", "native"}, {"UIClassName", nativeClass}};
    else uiDict = Json{{"UIType", "webview"}, {"UIClassName", nullptr}};
    auto page = std::make_shared<ZVNewsArticleView>(platform::Rect(0, 0, size.width, size.height), uiDict);
    page->setBackgroundColor(platform::Color::whiteColor());
    page->setAutoresizingMask(kAutoresizeFlexibleSize);
    return page;
}

// Finds the template HTML for a page by asking what kind of screen this is. Home uses one category
// template whatever the index, article lists look up a name per index, search and favorites have
// one template each, and an article screen reads the name from the article itself. No match gives
// nullopt, which registerSettingsForIndex passes on.
std::optional<std::string> ZVGestureViewController::templateHTMLForIndex(int64_t index) {
    auto& model = ZVDataSourceManager::sharedInstance();
    if (auto* home = dynamic_cast<ZVHomeViewController*>(this))
        return model.getCategoryTemplateContentForName(home->getCategoryTemplateName());
    if (dynamic_cast<ZVArticlesViewController*>(this)) {
        auto* source = dynamic_cast<ZVNewsArticleViewDataSource*>(this);
        const auto name = source ? source->getTemplateNameForIndex(index) : std::nullopt;
        const auto key = ZVUtilities::getTemplateStringForType(ZVTemplateType(2));
        if (!name || !key) return std::nullopt;
        // The dictionary is kept in a local because the pointers returned by objectForKey point
        // into it and must stay valid until the HTML has been copied out.
        const Json dictionary = model.templateDictionary();
        const Json* lists = platform::objectForKey(dictionary, *key);
        if (!lists || !lists->is_array()) return std::nullopt;
        // The value for this type is an array of small dictionaries, each mapping template names
        // to HTML. The first entry holding a string under the wanted name wins; entries without it
        // are passed over.
        for (const Json& entry : *lists) {
            const Json* html = platform::objectForKey(entry, *name);
            if (html && html->is_string()) return html->get<std::string>();
        }
        return std::nullopt;
    }
    const bool search = screenKind() == ZVScreenKind::Search;
    if (search || screenKind() == ZVScreenKind::Favorites) {
        // For these two screens the HTML sits directly under the type's key as a string, with no
        // list and no per-index name.
        const auto key = ZVUtilities::getTemplateStringForType(ZVTemplateType(search ? 4 : 5));
        if (!key) return std::nullopt;
        const Json dictionary = model.templateDictionary();
        const Json* html = platform::objectForKey(dictionary, *key);
        return html && html->is_string() ? std::optional<std::string>(html->get<std::string>()) : std::nullopt;
    }
    if (screenKind() == ZVScreenKind::Article) {
        const Json articles = articlesDataSource();
        // The range test has to come before the subscript. With three articles, indices 0 to 2
        // pass, while -1 and 3 give nullopt.
        if (!articles.is_array() || index < 0 || static_cast<size_t>(index) >= articles.size()) return std::nullopt;
        const auto name = platform::stringForKey(articles[static_cast<size_t>(index)], "article_tmpl");
        return model.getArticleTemplateContentForName(name);
    }
    return std::nullopt;
}

// Nullopt here means that no template was found, or that the parser gave no settings for it.
// isNativeUIEnabledForIndex treats both as an empty set of settings.
std::optional<Json> ZVGestureViewController::registerSettingsForIndex(int64_t index) {
    const auto html = templateHTMLForIndex(index);
    if (!html) return std::nullopt;
    return zvscreens::getRegisterSettingInfoFromContent(*html);
}

// Answers whether the template asks for a native page and, as a side effect, refreshes two members
// from the same settings. Both are set before the early returns, so they change even when the
// answer is false, and they reflect the index asked about last. className is written only when the
// answer is true.
bool ZVGestureViewController::isNativeUIEnabledForIndex(int64_t index, std::string* className) {
    const Json settings = registerSettingsForIndex(index).value_or(Json::object());
    const Json* fetch = platform::objectForKey(settings, "fetchJson");
    // A missing entry counts as switched on; only an explicit false value turns JSON fetching or
    // article paging off.
    fetchJson = fetch ? platform::boolValue(*fetch) : true;
    const Json* paging = platform::objectForKey(settings, "articlePaging");
    articlePagingEnabled = paging ? platform::boolValue(*paging) : true;
    const Json* native = platform::dictionaryForKey(settings, "nativeUI");
    if (!native) return false;
    const Json* enabled = platform::objectForKey(*native, "enabled");
    if (!enabled || !platform::boolValue(*enabled)) return false;
    if (className) *className = platform::textForKey(*native, "class");
    return true;
}

// ---- slots ----------------------------------------------------------------------------------------

void ZVGestureViewController::prepareNextAndPrevView() {
    // Fills both neighbour slots around the current centre. At either end of the list the getter
    // may give null, and the slot then stays empty and is not configured.
    mCurrentArticlePageLoaded = true;
    mPreviousArticleView = getPreviousNewsArticle();
    if (mPreviousArticleView) configurePageForIndex(*mPreviousArticleView, int64_t(mCenterIndex) - 1);
    mNextArticleView = getNextNewsArticle();
    if (mNextArticleView) configurePageForIndex(*mNextArticleView, int64_t(mCenterIndex) + 1);
}

// Unlike prepareNextAndPrevView, this takes the old neighbours out of their superview before
// replacing them. Otherwise a replaced page would stay on screen, kept alive by its parent. The
// current page is not touched.
void ZVGestureViewController::refreshNextAndPrevView() {
    if (mNextArticleView) mNextArticleView->removeFromSuperview();
    mNextArticleView = getNextNewsArticle();
    if (mNextArticleView) configurePageForIndex(*mNextArticleView, int64_t(mCenterIndex) + 1);
    if (mPreviousArticleView) mPreviousArticleView->removeFromSuperview();
    mPreviousArticleView = getPreviousNewsArticle();
    if (mPreviousArticleView) configurePageForIndex(*mPreviousArticleView, int64_t(mCenterIndex) - 1);
}

// Rotates the three slots after a page change. mCenterIndex must already be the new position,
// because the fresh neighbour is configured from it. Moving from 4 to 5 with KZVNext turns page 4
// into the previous one, makes the given view current and fetches page 6 as next. A name that
// matches none of the three, such as the empty one, changes nothing.
void ZVGestureViewController::validateViewWithName(const std::shared_ptr<ZVNewsArticleView>& view,
                                                   const std::string& name) {
    if (name == KZVNext) {
        mPreviousArticleView = mCurrentArticleView;
        if (mPreviousArticleView) mPreviousArticleView->removeFromSuperview();
        // The argument can be a reference to mNextArticleView itself, as in animationDidStop. It
        // has to be copied into the current slot before the next slot is refilled, or the current
        // page would become the page after it.
        mCurrentArticleView = view;
        mNextArticleView = getNextNewsArticle();
        if (mNextArticleView) configurePageForIndex(*mNextArticleView, int64_t(mCenterIndex) + 1);
    } else if (name == KZVPrevious) {
        mNextArticleView = mCurrentArticleView;
        if (mNextArticleView) mNextArticleView->removeFromSuperview();
        // The same order applies here: view may refer to mPreviousArticleView, which is
        // overwritten on the next line.
        mCurrentArticleView = view;
        mPreviousArticleView = getPreviousNewsArticle();
        if (mPreviousArticleView) configurePageForIndex(*mPreviousArticleView, int64_t(mCenterIndex) - 1);
    } else if (name == KZVRandom) {
        if (mCurrentArticleView) mCurrentArticleView->removeFromSuperview();
        // The random case ignores the view argument and promotes whatever the next slot holds, so
        // the chosen page must be placed there beforehand. Both neighbours are then fetched anew,
        // since the page left behind need not be adjacent.
        mCurrentArticleView = mNextArticleView;
        mPreviousArticleView = getPreviousNewsArticle();
        if (mPreviousArticleView) configurePageForIndex(*mPreviousArticleView, int64_t(mCenterIndex) - 1);
        mNextArticleView = getNextNewsArticle();
        if (mNextArticleView) configurePageForIndex(*mNextArticleView, int64_t(mCenterIndex) + 1);
    }
}

// Swaps pages with a push of the whole view. The slots rotate first, which takes the old page out
// of its parent, and then the new page is added. The caller sets mCenterIndex before calling, as
// validateViewWithName requires.
void ZVGestureViewController::pushPageWithTransition(std::shared_ptr<ZVNewsArticleView> page, int transition,
                                                     const std::string& animationID) {
    platform::LayerAnimation push;
    push.type = platform::LayerAnimation::Type::Transition;
    push.duration = 0.25;
    push.timingFunction = "default";
    push.transitionType = "push";
    // Transition 1 slides in from the right; every other value slides in from the left.
    push.transitionSubtype = transition == 1 ? "fromRight" : "fromLeft";
    validateViewWithName(page, animationID);
    if (page && containerView) containerView->addSubview(page);
    // A newly added subview lies on top of its siblings, so the dots and the counter have to be
    // raised again after it.
    if (pageController && containerHolds(&pageController->view())) containerView->bringSubviewToFront(&pageController->view());
    if (pageCounter)
        if (platform::View* holder = pageCounter->superview()) holder->bringSubviewToFront(pageCounter.get());
    if (mCurrentArticleView) mCurrentArticleView->setHidden(false);
    view().addAnimation(push, "transition");
    platform::Animations::record(platform::AnimationRecord::Kind::Layer, animationID, push.duration, &view());
    // The closing step can run after the screen has been popped, so it holds the controller weakly
    // and does nothing if it is gone.
    std::weak_ptr<platform::ViewController> weakSelf = weak_from_this();
    platform::Animations::finishLater([weakSelf] {
        if (auto self = std::dynamic_pointer_cast<ZVGestureViewController>(weakSelf.lock())) {
            self->view().removeAnimationForKey("transition");
            self->updateToolbarContent();
        }
    });
}

// The slot rotation and the subview change sit between begin and commit so that they are animated
// as one transition of the container.
void ZVGestureViewController::animatNewsArticleViewForView(std::shared_ptr<ZVNewsArticleView> view, int transition,
                                                           const std::string& animationID) {
    platform::View::beginAnimations(animationID, nullptr);
    platform::View::setAnimationDuration(0.25);
    platform::View::setAnimationDelegate(this);
    platform::View::setAnimationTransition(static_cast<platform::AnimationTransition>(transition), containerView.get(), false);
    // Rotating the slots removes the old page from the container, and the next line adds the new
    // one; both must happen before the commit.
    validateViewWithName(view, animationID);
    if (view && containerView) containerView->addSubview(view);
    if (pageController && containerView) containerView->bringSubviewToFront(&pageController->view());
    platform::View::commitAnimations();
}

void ZVGestureViewController::animationDidStop(const std::string&, bool, void*) {
    AFKPageFlipper* flipper = pageFlipper();
    if (!flipper) return;
    // During a jump from the page indicator the direction comes from flipDirection, otherwise from
    // getFlipDirection. Zero leads to the next page below, any other value to the previous one.
    const int direction = flipper->isPageControlSet() ? flipper->flipDirection() : flipper->getFlipDirection();
    if (direction != 0) {
        if (!mPreviousArticleView) return;
        // The centre moves only when the slot really holds the adjacent page. With centre 5 and a
        // previous page of index 4, the centre becomes 4 and the slots rotate. With any other
        // index the empty name leaves the slots as they are.
        if (int64_t(mCenterIndex) == indexOf(mPreviousArticleView.get()) + 1) {
            mCenterIndex = static_cast<int32_t>(indexOf(mPreviousArticleView.get()));
            validateViewWithName(mPreviousArticleView, KZVPrevious);
        } else {
            validateViewWithName(nullptr, "");
        }
    } else {
        if (!mNextArticleView) return;
        if (indexOf(mNextArticleView.get()) == int64_t(mCenterIndex) + 1) {
            // The centre is updated before the rotation because validateViewWithName derives the
            // new neighbour's index from it.
            mCenterIndex = static_cast<int32_t>(indexOf(mNextArticleView.get()));
            validateViewWithName(mNextArticleView, KZVNext);
        } else {
            validateViewWithName(nullptr, "");
        }
    }
}

// Hands the flipper a page, preferring one that a slot already holds. A new page is built only
// when the flip direction is backward or forward, and it then replaces the slot on that side.
// Without a match and without a direction the answer is null.
std::shared_ptr<platform::View> ZVGestureViewController::viewForPage(long index, AFKPageFlipper& flipper) {
    std::shared_ptr<ZVNewsArticleView> answer;
    if (mCurrentArticleView && indexOf(mCurrentArticleView.get()) == index) answer = mCurrentArticleView;
    else if (mNextArticleView && indexOf(mNextArticleView.get()) == index) answer = mNextArticleView;
    else if (mPreviousArticleView && indexOf(mPreviousArticleView.get()) == index) answer = mPreviousArticleView;
    else if (flipper.getFlipDirection() == AFKPageFlipper::kBackward || flipper.getFlipDirection() == AFKPageFlipper::kForward) {
        answer = getNewsArticleViewForIndex(index);
        if (flipper.getFlipDirection() == AFKPageFlipper::kBackward) mPreviousArticleView = answer;
        else mNextArticleView = answer;
        configurePageForIndex(*answer, index);
    }
    // Pages are reused between flips, so the opacity is restored each time one is handed out.
    if (answer) answer->setAlpha(1.0);
    return answer;
}

std::shared_ptr<platform::View> ZVGestureViewController::getCurrentPage() {
    if (mCurrentArticleView) mCurrentArticleView->setAlpha(1.0);
    return mCurrentArticleView;
}

// Supplies the target page of an indicator jump. It lands in the slot on the side of the jump,
// where animationDidFinishInOneShot expects it. If there is no flipper, or the direction is
// neither backward nor forward, there is no page to give.
std::shared_ptr<platform::View> ZVGestureViewController::getPageControlSelectedPage() {
    AFKPageFlipper* flipper = pageFlipper();
    if (!flipper) return nullptr;
    const int direction = flipper->getFlipperDirection();
    std::shared_ptr<ZVNewsArticleView>* slot = nullptr;
    if (direction == AFKPageFlipper::kBackward) slot = &mPreviousArticleView;
    else if (direction == AFKPageFlipper::kForward) slot = &mNextArticleView;
    if (!slot) return nullptr;
    // A slot that already holds the selected index is reused, so choosing the adjacent page does
    // not build it twice.
    if (!*slot || indexOf(slot->get()) != int64_t(mSelectedIndex)) {
        *slot = getNewsArticleViewForIndex(mSelectedIndex);
        configurePageForIndex(**slot, mSelectedIndex);
    }
    (*slot)->setAlpha(1.0);
    return *slot;
}

void ZVGestureViewController::validatePageControl() {
    if (pageController && containerHolds(&pageController->view())) containerView->bringSubviewToFront(&pageController->view());
}

void ZVGestureViewController::animationDidFinishInOneShot() {
    AFKPageFlipper* flipper = pageFlipper();
    if (!flipper) return;
    // The jump is over, so later flips must take their direction from the gesture again;
    // animationDidStop reads this flag to decide.
    flipper->setIsPageControlSet(false);
    // Take a jump from page 2 to page 6. The centre becomes 6, and the rotation puts 2 in the
    // previous slot, 6 in the current one and 7 in the next. Since 2 is not 5, the previous slot
    // is then refilled with page 5.
    mCenterIndex = mSelectedIndex;
    if (flipper->flipDirection() != 0) {
        if (mPreviousArticleView) validateViewWithName(mPreviousArticleView, KZVPrevious);
    } else {
        if (mNextArticleView) validateViewWithName(mNextArticleView, KZVNext);
    }
    // A jump lands away from the page it left, which the rotation kept as a neighbour: that slot
    // is filled again, so the slots hold centre − 1 and centre + 1 as after any page change.
    if (mPreviousArticleView && indexOf(mPreviousArticleView.get()) != int64_t(mCenterIndex) - 1) {
        mPreviousArticleView->removeFromSuperview();
        mPreviousArticleView = getPreviousNewsArticle();
        if (mPreviousArticleView) configurePageForIndex(*mPreviousArticleView, int64_t(mCenterIndex) - 1);
    }
    if (mNextArticleView && indexOf(mNextArticleView.get()) != int64_t(mCenterIndex) + 1) {
        mNextArticleView->removeFromSuperview();
        mNextArticleView = getNextNewsArticle();
        if (mNextArticleView) configurePageForIndex(*mNextArticleView, int64_t(mCenterIndex) + 1);
    }
}

// Gives 0 for a page after the centre, 1 for one before it and 2 for the centre itself. With
// centre 3, index 7 gives 0, index 1 gives 1 and index 3 gives 2.
int ZVGestureViewController::getFlipperDirectionOfIndex(int64_t index) const {
    if (int64_t(mCenterIndex) < index) return 0;
    if (index < int64_t(mCenterIndex)) return 1;
    return 2;
}

void ZVGestureViewController::controllerDidSelectedAtIndex(ZVPageController&, int32_t index) {
    AFKPageFlipper* flipper = pageFlipper();
    if (!flipper) return;
    const int direction = getFlipperDirectionOfIndex(index);
    // Direction and flag are set before the animation starts because getPageControlSelectedPage
    // and animationDidStop read them while it runs.
    flipper->setFlipperDirection(direction);
    flipper->setIsPageControlSet(true);
    // Selecting the page already shown starts no animation, so the flag is taken back at once; no
    // finish callback would come to clear it.
    if (direction != 2) flipper->performAnimation();
    else flipper->setIsPageControlSet(false);
}

// ---- page indicator -----------------------------------------------------------------------------

void ZVGestureViewController::addPageControls(long count, int32_t selected) {
    const Json info = ZVAppSettingsManager::sharedInstance().getPageControllerInfo();
    if (!info.is_object()) return;
    // Article screens are left out here; addPageControlForArticlePage is the entry point without
    // this test, and it uses only the "yOffset" entry.
    if (screenKind() == ZVScreenKind::Article) return;
    const bool landscape = isLandscape(ZVScreensShellSeam::deviceOrientaion());
    addPageIndicator(info, count, selected, intEntry(info, landscape ? "yOffsetLandscape" : "yOffset"));
}

void ZVGestureViewController::addPageControlForArticlePage(long count, long selected) {
    const Json info = ZVAppSettingsManager::sharedInstance().getPageControllerInfo();
    addPageIndicator(info, count, selected, intEntry(info, "yOffset"));
}

void ZVGestureViewController::addPageIndicator(const Json& info, long count, long selected, double dotsY) {
    ZVPlacePageIndicator({pageController, pageCounter}, info, count, selected, dotsY, view().bounds().size.width,
                         containerView.get(), this);
}

// Brings the indicators up to date with the current page and raises them above it. An indicator
// that is not a direct child of the container is left alone. With no current page the index falls
// back to 0.
void ZVGestureViewController::setPageControlIndex() {
    const int64_t index = indexOf(mCurrentArticleView.get());
    if (pageController && containerHolds(&pageController->view())) {
        containerView->bringSubviewToFront(&pageController->view());
        pageController->setSelectedIndex(static_cast<int32_t>(index));
        pageController->selectedPageIndex = static_cast<int32_t>(index);
    }
    if (pageCounter && containerHolds(pageCounter.get())) {
        containerView->bringSubviewToFront(pageCounter.get());
        pageCounter->updatePageCount(index);
    }
}

// Applies only to count type 1 with an existing indicator. The dots are centred on the view's
// present width: at 768 points wide with a 100-point frame, x becomes (768 - 100) * 0.5 = 334. An
// orientation outside 1 to 4 keeps the old y.
void ZVGestureViewController::relaignPageContolViewForOrientation(int64_t orientation) {
    const Json info = ZVAppSettingsManager::sharedInstance().getPageControllerInfo();
    if (intEntry(info, "countType") != 1 || !pageController) return;
    platform::View& dotView = pageController->view();
    platform::Rect frame = dotView.frame();
    frame.origin.x = (view().bounds().size.width - frame.size.width) * 0.5;
    if (orientation == 1 || orientation == 2) frame.origin.y = intEntry(info, "yOffset");
    else if (orientation == 3 || orientation == 4) frame.origin.y = intEntry(info, "yOffsetLandscape");
    dotView.setFrame(frame);
    if (containerHolds(&dotView)) containerView->bringSubviewToFront(&dotView);
}

// ---- orientation ----------------------------------------------------------------------------------

unsigned ZVGestureViewController::maskForAllowedOrientations(const Json& allowed) {
    // Names are matched without regard to case, and entries that are not strings or not known are
    // ignored. If nothing usable remains, or the value is not an array, the answer is 2.
    bool portrait = false, landscape = false;
    if (allowed.is_array()) {
        for (const Json& entry : allowed) {
            if (!entry.is_string()) continue;
            const std::string name = lowered(entry.get<std::string>());
            if (name == "portrait") portrait = true;
            else if (name == "landscape") landscape = true;
        }
    }
    // Each bit position is an orientation number: 6 is bits 1 and 2 for portrait, 24 is bits 3 and
    // 4 for landscape, and 30 is both together. The fallback 2 is bit 1 alone.
    if (portrait && landscape) return 30;
    if (landscape) return 24;
    if (portrait) return 6;
    return 2;
}

// Uses the same masks as maskForAllowedOrientations, but picks them from the app-wide setting.
unsigned ZVGestureViewController::maskForSupportedOrientationSetting(int setting) {
    switch (setting) {
        case 1: return 30;
        case 2: return 6;
        case 3: return 24;
        default: return 2;
    }
}

// With ForcedInterfaceOrientation set in the bundle, the page on show may decide through its own
// settings; otherwise the app setting applies. Each call may run a script in the web page to read
// its HTML, and also stores the result in the user defaults and in supportedOrientationMask.
unsigned ZVGestureViewController::supportedInterfaceOrientations() const {
    std::optional<unsigned> mask;
    if (platform::Bundle::main().boolForInfoDictionaryKey("ForcedInterfaceOrientation")) {
        if (platform::WebView* page = currentPageWebView()) {
            const std::string html = ZVBridgeAnswer::run(*page, ZVBridgeAnswer::documentHtmlScript()).value_or("");
            const auto settings = zvscreens::getRegisterSettingInfoFromContent(html);
            const Json* orientation = settings ? platform::objectForKey(*settings, "orientation") : nullptr;
            if (orientation) {
                // Once the page has an orientation entry, the app setting is no longer consulted.
                // An entry without allowedOrientations becomes an empty value, which maps to 2.
                const Json* allowed = platform::objectForKey(*orientation, "allowedOrientations");
                mask = maskForAllowedOrientations(allowed ? *allowed : Json());
            }
        }
    }
    if (!mask) mask = maskForSupportedOrientationSetting(ZVAppSettingsManager::sharedInstance().getSupportedOrientation());
    platform::UserDefaults::standardUserDefaults().setInteger(*mask, "supportedOrientationsMask");
    supportedOrientationMask = *mask;
    return *mask;
}

bool ZVGestureViewController::shouldAutorotateToInterfaceOrientation(platform::InterfaceOrientation orientation) const {
    // Rotation is refused while a refresh is running, whatever the setting allows.
    if (ZVScreensShellSeam::refreshInProgress()) return false;
    const int o = static_cast<int>(orientation);
    switch (ZVAppSettingsManager::sharedInstance().getSupportedOrientation()) {
        case 1: return true;
        case 2: return o == 1 || o == 2;
        case 3: return o == 3 || o == 4;
        default: return true;
    }
}

void ZVGestureViewController::willRotateToInterfaceOrientation(platform::InterfaceOrientation orientation, double duration) {
    const auto o = static_cast<int64_t>(orientation);
    // The task captures only the orientation number, so it runs the same way even if this
    // controller has gone within the 0.1 seconds.
    platform::MainLoop::main().postAfter(0.1, [o] { ZVUtilities::getAppDelegate().resetToolBarFrameOnOrientationChange(static_cast<int>(o)); });
    if (auto nav = appNavigationController()) {
        // The indicator to move belongs to the screen on top of the stack, which need not be this
        // controller.
        if (auto* top = dynamic_cast<ZVGestureViewController*>(nav->topViewController()))
            top->relaignPageContolViewForOrientation(o);
    }
    ZVViewController::willRotateToInterfaceOrientation(orientation, duration);
}

void ZVGestureViewController::didRotateFromInterfaceOrientation(platform::InterfaceOrientation fromOrientation) {
    // The status bar already shows the new orientation here, whereas the parameter names the one
    // that was left.
    lastVisibleOrientation = static_cast<int64_t>(platform::Application::shared().statusBarOrientation());
    if (pageController && containerHolds(&pageController->view())) containerView->bringSubviewToFront(&pageController->view());
    // The pager re-lays its slots for the new size and stays on its page.
    if (mHorizontalBrowserView) mHorizontalBrowserView->resetFrame(view().frame());
    ZVViewController::didRotateFromInterfaceOrientation(fromOrientation);
}

void ZVGestureViewController::resizeToolBars() {
    const int orientation = static_cast<int>(platform::Application::shared().statusBarOrientation());
    platform::MainLoop::main().postAfter(
        0.1, [orientation] { ZVUtilities::getAppDelegate().resetToolBarFrameOnOrientationChange(orientation); });
}

// ---- back navigation ------------------------------------------------------------------------------

void ZVGestureViewController::back() {
    // The opener is reset even when this is the root screen and nothing will be popped.
    if (ZVViewController* opener = delegate()) opener->resetMemberVariable();
    platform::NavigationController* nav = navigationController();
    if (!nav || nav->viewControllers().empty() || nav->viewControllers().front().get() == this) return;
    // The pop happens at once if the screen below is not one of ours or already has its page.
    // Otherwise this screen stays up and waits for the other to report that it has rendered.
    auto below = std::dynamic_pointer_cast<ZVViewController>(zvscreens::getViewContollerBelowTheController(this));
    if (!below || below->isCurrentPageIsLoaded()) {
        popToPreviousPage();
        return;
    }
    below->isPreviousPageLoading = true;
    // Touches are switched off during the wait so that the user cannot start another action;
    // popToPreviousPage switches them on again.
    view().setUserInteractionEnabled(false);
    ZVScreensShellSeam::setActivityViewForView(view());
    // Called only for its effect: asking for the view makes the screen below load it, which starts
    // off its page.
    below->view();
    observeNotification(KPreviousPageDidCompleteRendering,
                        [this](const platform::Notification& notification) { previousPageDidRender(notification); });
}

void ZVGestureViewController::previousPageDidRender(const platform::Notification&) {
    // Observation ends before the pop, so a further rendering notification cannot pop a second
    // screen.
    stopObservingNotification(KPreviousPageDidCompleteRendering);
    popToPreviousPage();
}

void ZVGestureViewController::popToPreviousPage() {
    // The navigation stack may hold the last reference to this controller. Without the local one,
    // popping could destroy the object while this method is still running.
    std::shared_ptr<platform::ViewController> keepAlive = shared_from_this();
    // Undoes the waiting state set in back(). When back() came here directly there was none, and
    // these two steps merely confirm the normal state.
    view().setUserInteractionEnabled(true);
    ZVScreensShellSeam::removeActivityView(view());
    if (platform::NavigationController* nav = navigationController()) nav->popViewControllerAnimated(true);
    if (ZVAppSettingsManager::sharedInstance().shouldBackupArticlePage())
        prepareBackupPageForType(ZVDataSourceManager::sharedInstance(), 3);
}

void ZVGestureViewController::popToHomeView() {
    platform::NavigationController* nav = navigationController();
    if (!nav || nav->viewControllers().empty() || nav->viewControllers().front().get() == this) return;
    nav->popToRootViewControllerAnimated(true);
}

// Tests that the current slot is filled, not that its content has finished loading. A deep link
// counts as loaded regardless, so back() does not wait in that case.
bool ZVGestureViewController::isCurrentPageIsLoaded() const {
    return mCurrentArticleView != nullptr || ZVScreensShellSeam::isDeepLink();
}

// ---- other ----------------------------------------------------------------------------------------

void ZVGestureViewController::stopWebPageLoading() {
    for (const auto& page : {mCurrentArticleView, mNextArticleView, mPreviousArticleView}) {
        if (page && page->webPage() && page->isLoading()) page->webPage()->stopLoading();
    }
}

// Configures the page again under its own index, which restores its delegate and tiled image. The
// request is loaded only if there is one and the page has a web page to take it.
void ZVGestureViewController::reloadCurrentPage() {
    if (!mCurrentArticleView) return;
    configurePageForIndex(*mCurrentArticleView, indexOf(mCurrentArticleView.get()));
    if (const auto request = webRequest(); request && mCurrentArticleView->webPage())
        mCurrentArticleView->webPage()->loadRequest(*request);
}

bool ZVGestureViewController::isScrollTemplate() { return ZVIsScrollTemplatePage(mCurrentArticleView.get()); }

// Ends any waiting state before the alert appears, so the screen can be used once the alert is
// dismissed.
void ZVGestureViewController::showNoFavoritesAlert() {
    ZVScreensShellSeam::removeActivityView(view());
    view().setUserInteractionEnabled(true);
    auto alert = platform::AlertView::create(ZVLocalizedString("NoFavoritesTitle"), ZVLocalizedString("NoFavoritesMsg"), this,
                                             ZVLocalizedString("Ok"));
    alert->show();
}

// ---- lifecycle ------------------------------------------------------------------------------------

void ZVGestureViewController::loadView() {
    // The root view is a gesture view on purpose: the appear and disappear methods and the
    // destructor find it by this type to attach and detach the gestures.
    auto gestures = std::make_shared<ZVGestureRecognizerView>(platform::Application::shared().applicationFrame());
    gestures->setAutoresizingMask(kAutoresizeFlexibleSize);
    setView(gestures);
}

void ZVGestureViewController::viewDidLoad() {
    ZVViewController::viewDidLoad();
    lastVisibleOrientation = static_cast<int64_t>(platform::Application::shared().statusBarOrientation());
    auto flipper = std::make_shared<AFKPageFlipper>(view().bounds());
    flipper->setAutoresizingMask(kAutoresizeFlexibleSize);
    view().addSubview(flipper);
    // pageFlipper() finds the flipper by casting containerView back. If the container is ever a
    // different kind of view, the flip and jump handlers return early.
    containerView = flipper;
}

void ZVGestureViewController::viewWillAppear(bool animated) {
    ZVViewController::viewWillAppear(animated);
    // Appearing again replaces these observations by name, so a swipe is handled once however
    // often the screen comes back.
    observeNotification(ZVLeftSwipNotification, [this](const platform::Notification& n) { swipeLeft(n); });
    observeNotification(ZVRightSwipNotification, [this](const platform::Notification& n) { swipeRight(n); });
    if (auto* gestures = dynamic_cast<ZVGestureRecognizerView*>(&view())) {
        gestures->registerGesture();
        gestures->setDelegate(this);
    }
    // The toolbar pages float over every paged screen while it is shown.
    addToolBarToTheNavigationController();
    addBottomToolBarToTheNavigationController();
}

// Mirrors viewWillAppear: gestures, their delegate and both toolbars go away here, so a covered
// screen neither reacts to touches nor leaves its toolbars over the next one.
void ZVGestureViewController::viewWillDisappear(bool animated) {
    ZVViewController::viewWillDisappear(animated);
    if (AFKPageFlipper* flipper = pageFlipper()) flipper->setIsPanActive(false);
    if (auto* gestures = dynamic_cast<ZVGestureRecognizerView*>(&view())) {
        gestures->removeGesture();
        gestures->setDelegate(nullptr);
    }
    removeToolBarWebViewFromNavController();
    removeBottomToolBarWebViewFromNavController();
}

void ZVGestureViewController::viewDidUnload() {
    detachHorizontalBrowser();
    ZVViewController::viewDidUnload();
    mCurrentArticleView.reset();
    mNextArticleView.reset();
    mPreviousArticleView.reset();
    // The delegate is cleared before our reference is dropped, in case something else still holds
    // the indicator.
    if (pageController) pageController->delegate = nullptr;
    pageController.reset();
    pageCounter.reset();
    // This has to come before containerView is released, because pageFlipper() reads that member
    // and would find nothing afterwards.
    if (AFKPageFlipper* flipper = pageFlipper()) flipper->setDataSource(nullptr);
    containerView.reset();
}
