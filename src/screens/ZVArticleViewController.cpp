// The article screen itself: its list and the look-ups on it, the first page's layout for the
// paging mode, the template of each page, and the screen's life cycle.

#include "screens/ZVArticleViewController.h"

#include "appshell/Zelvo_IPadAppDelegate.h"
#include "core/ZVAppSettingsManager.h"
#include "core/ZVConstants.h"
#include "core/ZVDataSourceManager+BackupPages.h"
#include "core/ZVDataSourceManager.h"
#include "core/ZVUtilities.h"
#include "documents/ZLCustomContentManager.h"
#include "networking/ZVDataSource.h"
#include "platform/Url.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "screens/ZVCustomWebPage.h"
#include "screens/ZVGestureRecognizerView.h"
#include "screens/ZVScreensShellSeam.h"
#include "templates/NSURLRequest+Additions.h"
#include "templates/ZVScreenServices.h"

namespace {

using Json = platform::Json;

// All four numbers must be zero, so a zero-sized frame at a non-zero origin does not count as
// empty. updateContentSize uses this to tell whether there is a main frame worth applying.
bool isEmptyRect(const platform::Rect& r) {
    return r.origin.x == 0 && r.origin.y == 0 && r.size.width == 0 && r.size.height == 0;
}

// Turns a present but empty text into nullopt, so the template look-ups need a single test before
// falling back to the default name.
std::optional<std::string> nonEmpty(std::optional<std::string> text) {
    if (text && text->empty()) return std::nullopt;
    return text;
}

// "a/b/page.html" gives "page.html", and a name without a slash comes back whole. A path ending in
// a slash gives an empty text, which getTemplateNameForId then replaces with the default name.
std::string lastPathComponent(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool isLandscapeBar(platform::InterfaceOrientation o) {
    return o == platform::InterfaceOrientation::LandscapeLeft || o == platform::InterfaceOrientation::LandscapeRight;
}

}  // namespace

ZVArticleViewController::ZVArticleViewController() : ZVArticleViewController(std::string()) {}

ZVArticleViewController::ZVArticleViewController(std::string nibName) : ZVGestureViewController(std::move(nibName)) {
    // Ads are allowed on article screens.
    mIsAdsNeedTODisplayed = true;
}

ZVArticleViewController::~ZVArticleViewController() {
    // A fetch in flight is given up with the screen.
    if (mArticlesDownloaded) ZVDataSource::sharedInstance().cancelOperationForController(this);
    if (ZVAppSettingsManager::sharedInstance().shouldBackupArticlePage() && !articleTemplateName.empty())
        clearBackUPArticleWithTemplateName(ZVDataSourceManager::sharedInstance(), articleTemplateName);
    // The delegate is cleared only if it is still this screen; if another object has taken over as
    // delegate, that link must survive this destructor.
    if (articleController && articleController->delegate() == this) articleController->setDelegate(nullptr);
}

// Read from the settings on each call. In this class 3 selects the horizontal pager, 1 makes this
// screen the flipper's data source, and 2 leaves out the page controls.
unsigned ZVArticleViewController::animationType() { return ZVAppSettingsManager::sharedInstance().getArticleAnimationType(); }

// Anything but an array becomes an empty array, so the look-ups can use size() and numeric indexes
// on mArticles without checking its type.
void ZVArticleViewController::setArticlesDataSource(Json articles) {
    mArticles = articles.is_array() ? std::move(articles) : Json::array();
}

// The lock lasts for this expression only, so the raw pointer does not keep the opener alive. Null
// means the opener is gone, was not set, or is not a ZVViewController.
ZVViewController* ZVArticleViewController::delegate() const {
    return dynamic_cast<ZVViewController*>(mDelegate.lock().get());
}

// Held weakly, so this screen does not extend its opener's life. An opener that is not owned by a
// shared_ptr yields an empty weak pointer, and delegate() then returns null.
void ZVArticleViewController::setDelegate(ZVViewController* delegate) {
    mDelegate = delegate ? delegate->weak_from_this() : std::weak_ptr<platform::ViewController>();
}

// ---- look-ups -------------------------------------------------------------------------------------

std::optional<std::string> ZVArticleViewController::currentListPageTemplateName() const {
    const ZVNewsArticleView* page = currentArticleView();
    if (!page || page->templateName().empty()) return std::nullopt;
    return page->templateName();
}

platform::WebView* ZVArticleViewController::deepArtWebView() const {
    const ZVNewsArticleView* page = currentArticleView();
    return page ? page->pageWebView() : nullptr;
}

// Returns -1 for a missing or unknown id, and the first match if an id occurs twice. With
// searchArticleLoadURL set the answer is 0 whatever the id, even for an empty list, so callers
// must still compare the result with the list size.
int64_t ZVArticleViewController::getIndexForItemId(const std::optional<std::string>& id) const {
    if (searchArticleLoadURL) return 0;
    if (!id) return -1;
    for (size_t i = 0; i < mArticles.size(); ++i) {
        const Json* entry = platform::objectForKey(mArticles[i], "item_id");
        if (entry && platform::textOf(*entry) == *id) return static_cast<int64_t>(i);
    }
    return -1;
}

std::optional<Json> ZVArticleViewController::getArticleJSONForItemId(const std::optional<std::string>& id) const {
    const int64_t i = getIndexForItemId(id);
    // The upper bound matters as well as the -1 test: in the searchArticleLoadURL case index 0 can
    // come back while the list is empty.
    if (i < 0 || static_cast<size_t>(i) >= mArticles.size()) return std::nullopt;
    return mArticles[static_cast<size_t>(i)];
}

std::optional<std::string> ZVArticleViewController::getCurrentArticleItemId() const {
    // The centre index can be -1 after a failed opening, or one past the last article in pager
    // mode; both give nullopt.
    if (mCenterIndex < 0 || static_cast<size_t>(mCenterIndex) >= mArticles.size()) return std::nullopt;
    const Json* id = platform::objectForKey(mArticles[static_cast<size_t>(mCenterIndex)], "item_id");
    return id ? std::optional<std::string>(platform::textOf(*id)) : std::nullopt;
}

// Goes from centre index to id and back to an index, so with duplicate ids it returns the first
// entry carrying that id. With searchArticleLoadURL set it returns entry 0, wherever the centre
// is.
std::optional<Json> ZVArticleViewController::currentArticleItem() const {
    const int64_t i = getIndexForItemId(getCurrentArticleItemId());
    if (i < 0 || static_cast<size_t>(i) >= mArticles.size()) return std::nullopt;
    return mArticles[static_cast<size_t>(i)];
}

std::optional<std::string> ZVArticleViewController::getFirstArticleID() const {
    if (mArticles.empty()) return std::nullopt;
    const Json* id = platform::objectForKey(mArticles[0], "item_id");
    return id ? std::optional<std::string>(platform::textOf(*id)) : std::nullopt;
}

// Picks the name in order: the entry's article_tmpl, or articleTemplateName when the index is
// outside the list (as for the pager's page past the end); then the request's tmpl over either;
// then the default if the result is empty.
std::optional<std::string> ZVArticleViewController::getArticleTemplateNameForIndex(long long index) {
    std::optional<std::string> name;
    if (index >= 0 && static_cast<size_t>(index) < mArticles.size())
        name = platform::stringForKey(mArticles[static_cast<size_t>(index)], "article_tmpl");
    else
        name = articleTemplateName;
    // A tmpl that is present but empty also overrides the stored name, and so leads to the default
    // template.
    if (const auto request = webRequest())
        if (auto forced = valueForKey(*request, "tmpl")) name = *forced;
    name = nonEmpty(name);
    return name ? name : ZVDataSourceManager::sharedInstance().getDefaultArticleTemplateName();
}

// Differs from the look-up by index in two ways: a stored path is cut to its last component, and
// an id that is not in the list gives nullopt instead of a fallback name. It scans the list
// itself, so searchArticleLoadURL has no influence here.
std::optional<std::string> ZVArticleViewController::getTemplateNameForId(const std::optional<std::string>& id) const {
    std::optional<std::string> name;
    bool found = false;
    if (id) {
        for (const Json& entry : mArticles) {
            if (platform::textForKey(entry, "item_id") != *id) continue;
            found = true;
            if (auto stored = platform::stringForKey(entry, "article_tmpl")) name = lastPathComponent(*stored);
            break;
        }
    }
    // Keeps "no such article" apart from "article without a template"; only the latter goes on to
    // the forced and default names.
    if (!found) return std::nullopt;
    if (const auto request = webRequest())
        if (auto forced = valueForKey(*request, "tmpl")) name = *forced;
    name = nonEmpty(name);
    return name ? name : ZVDataSourceManager::sharedInstance().getDefaultArticleTemplateName();
}

// Judged by itemId, the article the screen was opened with, and not by the one now at the centre.
bool ZVArticleViewController::isNeedToHideArticlePageController() const {
    return ZVUtilities::isNeedToHidePageControlForArticleTemplateName(getTemplateNameForId(itemId));
}

// An empty list counts as one page, which keeps the last page index at 0 rather than -1.
long long ZVArticleViewController::articleCount() const {
    // One article per page: the model gives the article template no item count of its own.
    return mArticles.empty() ? 1 : static_cast<long long>(mArticles.size());
}

// With 30 articles and a maximum of 20 this gives 20; with no articles it gives 1. The result
// feeds the page controls, while paging itself goes by the uncapped articleCount().
long long ZVArticleViewController::getTotalPageCountForArticlesCount() const {
    const long long capped =
        std::min<long long>(static_cast<long long>(mArticles.size()), ZVAppSettingsManager::sharedInstance().getMaxArticlesCount());
    return capped == 0 ? 1 : capped;
}

bool ZVArticleViewController::isNextArticleAvailable() const { return mCenterIndex < articleCount() - 1; }

bool ZVArticleViewController::isCurrentPageLoaded() const {
    return mCurrentArticleView && !mCurrentArticleView->isLoading();
}

// Rotates the list left by n: [a, b, c, d] with n = 2 becomes [c, d, a, b]. A negative n, or one
// not below the size, returns the list unchanged, and the argument itself is not modified.
Json ZVArticleViewController::getUpadtedArrayOfIndex(long long n, const Json& array) {
    if (n == 0 || !array.is_array()) return array;
    Json moved = array;
    if (n > 0 && static_cast<size_t>(n) < array.size()) {
        moved = Json::array();
        for (size_t i = static_cast<size_t>(n); i < array.size(); ++i) moved.push_back(array[i]);
        for (size_t i = 0; i < static_cast<size_t>(n); ++i) moved.push_back(array[i]);
    }
    return moved;
}

std::optional<std::string> ZVArticleViewController::getCustomContent() {
    const auto request = webRequest();
    const auto id = request ? valueForKey(*request, "customContentId") : std::nullopt;
    if (!id) return std::nullopt;
    const Json& store = ZLCustomContentManager::sharedManager().contentDictionary();
    const Json* entity = platform::objectForKey(store, *id);
    // The id is tried as it stands first and percent-decoded second, so a key stored as "a b" is
    // found for "a%20b", while a key that itself contains the escape still matches directly.
    if (!entity)
        if (const auto plain = platform::removingPercentEncoding(*id)) entity = platform::objectForKey(store, *plain);
    if (!entity) return std::nullopt;
    return ZVUtilities::getStringFromObject(*entity);
}

bool ZVArticleViewController::setJsonLoadedOrientation(bool portrait) {
    jsonLoadedOrientation = portrait;
    return true;
}

// ---- pages ----------------------------------------------------------------------------------------

std::shared_ptr<ZVNewsArticleView> ZVArticleViewController::getNextNewsArticle() {
    // The horizontal pager keeps one page past the end; the other modes stop at the last article.
    const long long last = animationType() == 3 ? articleCount() : articleCount() - 1;
    // With three articles the pager can move from index 2 to a page at index 3, while the other
    // modes get null at index 2.
    if (mCenterIndex >= last) return nullptr;
    return getNewsArticleViewForIndex(int64_t(mCenterIndex) + 1);
}

std::shared_ptr<ZVNewsArticleView> ZVArticleViewController::getPreviousNewsArticle() {
    if (mCenterIndex < 1) return nullptr;
    return getNewsArticleViewForIndex(int64_t(mCenterIndex) - 1);
}

// The template type is set before the base class configures the page, so it is already in place
// during that call.
void ZVArticleViewController::configurePageForIndex(ZVNewsArticleView& page, int64_t index) {
    page.setTemplateType(3);
    ZVGestureViewController::configurePageForIndex(page, index);
}

std::optional<std::string> ZVArticleViewController::templateHTMLForIndex(int64_t index) {
    return ZVDataSourceManager::sharedInstance().getArticleTemplateContentForName(getArticleTemplateNameForIndex(index));
}

long ZVArticleViewController::numberOfPagesForPageFlipper(AFKPageFlipper&) { return static_cast<long>(articleCount()); }

void ZVArticleViewController::didFlipperReachInnerBound() { back(); }

// ---- layout ---------------------------------------------------------------------------------------

void ZVArticleViewController::updateContentSize() {
    // Reporting a failure hands control to the opener, which may drop its last reference to this
    // screen while this method still has work to do. The screen must already be owned by a
    // shared_ptr here, or shared_from_this throws.
    std::shared_ptr<platform::ViewController> keepAlive = shared_from_this();
    const unsigned mode = animationType();
    // A template for a single article, or a request that forbids swiping: the list is that one.
    const auto request = webRequest();
    const bool single = isNeedToHideArticlePageController() || (request && valueForKey(*request, "disableSwipe") == "true");
    if (single) {
        const int64_t i = getIndexForItemId(itemId);
        // If the opened article is not found the list stays whole, and the centre index look-up
        // further down decides whether the opening failed.
        if (i >= 0 && static_cast<size_t>(i) < mArticles.size()) {
            // Opening the fifth of ten articles leaves a list of one, so its old index 4 would now
            // be out of range; the centre therefore goes back to 0.
            mArticles = Json::array({mArticles[static_cast<size_t>(i)]});
            if (!searchArticleLoadURL) mCenterIndex = 0;
        }
    }
    // Runs before the centre index is looked up, so that the index is taken from the list as it
    // stands after this call.
    if (ZVAppSettingsManager::sharedInstance().shouldShowZelvoAdsInlineWithArticle() && ZVUtilities::isInternetAvailable())
        addZelvoAdsToDataSource();
    // This only logs. A missing id leads to the failure report below when the centre index is
    // still 0 and no search URL is set.
    if (!itemId || itemId->empty())
        ZVLog("==ERROR== The item Id is %s not valid of Articles id %s", itemId.value_or("(null)").c_str(), mArticlesID.c_str());
    if (containerView) ZVScreensShellSeam::removeActivityView(*containerView);
    const platform::Rect main = ZVUtilities::getMainViewFrame();
    // An all-zero main frame is ignored, since applying it would collapse the view.
    if (!isEmptyRect(main)) view().setFrame(main);

    auto& model = ZVDataSourceManager::sharedInstance();
    const bool backupMode = ZVAppSettingsManager::sharedInstance().shouldBackupArticlePage();
    // Zero doubles as "not chosen yet": a centre index of 3 set beforehand is kept, while 0 is
    // replaced by the position of itemId. If that article really is first the result is 0 again,
    // and if it is missing the result is -1.
    if (mCenterIndex == 0) mCenterIndex = static_cast<int32_t>(getIndexForItemId(itemId));
    if (mCenterIndex < 0) {
        // The opened article is not in the list: no page, and the opener hears it at once.
        reportOpeningFailure();
        // Touches the object after the opener's callback, which is why keepAlive has to last until
        // the return.
        unRegisterNotification();
        return;
    }
    // Null in pager mode or when no backup was asked for; the last branch then builds an ordinary
    // page.
    std::shared_ptr<ZVNewsArticleView> backup =
        backupMode && isBackUPView && mode != 3 ? getNewsArticleForType(model, 3, articleTemplateName) : nullptr;
    if (mode == 3) {
        // The pager makes the pages (the backup page among them) and fills them; the flipper
        // leaves the drags to it.
        if (AFKPageFlipper* flipper = pageFlipper()) flipper->setIsAnimatingThroughManually();
        makeHorizontalBrowser();
    } else if (backup && containerView) {
        const platform::Size size = containerView->bounds().size;
        backup->setFrame(platform::Rect(0, 0, size.width, size.height));
        // This page does not pass through configurePageForIndex here, so its index, delegate and
        // template type are set by hand. viewWillAppear renders the article into it once it has
        // finished loading.
        backup->index = static_cast<uint64_t>(mCenterIndex);
        backup->setDelegate(this);
        backup->setTemplateType(3);
        mCurrentArticleView = backup;
        containerView->addSubview(backup);
        containerView->bringSubviewToFront(backup.get());
        // Taken out of the model after mCurrentArticleView and the container have hold of it, so
        // the page outlives its removal there.
        removeBackupPageOfType(model, 3, articleTemplateName);
    } else {
        // No backup page was found, so the flag is cleared; otherwise viewWillAppear would treat
        // the ordinary page as a backup and render it again.
        isBackUPView = false;
        mCurrentArticleView = getNewsArticleViewForIndex(mCenterIndex);
        if (containerView) containerView->addSubview(mCurrentArticleView);
        configurePageForIndex(*mCurrentArticleView, mCenterIndex);
    }
    if (mode != 2) addPageControls(static_cast<long>(getTotalPageCountForArticlesCount()), mCenterIndex);
    // The data source is connected once the list is final, because numberOfPagesForPageFlipper
    // answers from its size.
    if (mode == 1)
        if (AFKPageFlipper* flipper = pageFlipper()) flipper->setDataSource(this);
    unRegisterNotification();
}

// An earlier browser is detached first, so a repeated call replaces it instead of stacking a
// second one on top.
void ZVArticleViewController::makeHorizontalBrowser() {
    detachHorizontalBrowser();
    mHorizontalBrowserView = ESHorizontalBrowserView::create(view().bounds(), this, this, mCenterIndex);
    mHorizontalBrowserView->disableIncrementalFetchOnSwipe = disableIncrementalFetchOnSwipe;
    mHorizontalBrowserView->setTag(1000);
    mHorizontalBrowserView->setAutoresizingMask(platform::ViewAutoresizingFlexibleWidth | platform::ViewAutoresizingFlexibleHeight);
    if (containerView) containerView->addSubview(mHorizontalBrowserView);
}

void ZVArticleViewController::reportOpeningFailure() {
    // The flag is set before the opener is called, so a second failure, even one raised from
    // inside that callback, is not reported again.
    if (mFailureReported) return;
    mFailureReported = true;
    // The opener's failure line names the article.
    articleitemId = itemId.value_or("(null)");
    templateName = "(not in list " + mArticlesID + ")";
    isDelayLoadingEnabled = false;
    ZVViewController* opener = delegate();
    if (!opener) return;
    // The opener may let go of this screen while handling the failure; this reference keeps it
    // alive until the call has returned.
    std::shared_ptr<platform::ViewController> keepAlive = shared_from_this();
    opener->loadingFailedWithController(this);
}

// Reloads the list for mArticlesID. The centre index is left alone, so after a shorter list
// arrives it may point past the end.
void ZVArticleViewController::updateControllerAttribute() { setArticlesDataSource(getDataSourceForId(mArticlesID)); }

void ZVArticleViewController::adjustToolBarsSuperview() {
    auto nav = appNavigationController();
    if (!nav) return;
    auto& model = ZVDataSourceManager::sharedInstance();
    // The braced list holds its own references, so a toolbar is not destroyed between leaving its
    // old parent and joining the navigation view. Toolbars that are missing or already in place
    // are skipped.
    for (const auto& toolbar : {model.getToolBarPage(), model.getBottomToolBarPage()}) {
        if (!toolbar || toolbar->superview() == &nav->view()) continue;
        toolbar->removeFromSuperview();
        nav->view().addSubview(toolbar);
        nav->view().bringSubviewToFront(toolbar.get());
    }
}

// A mask of 6 is handled as portrait only and 24 as landscape only: a status bar of the other kind
// makes the app turn the device orientation. Both cases return before the relayout below, which
// serves the remaining masks.
void ZVArticleViewController::changeOrientation() {
    const long long mask = platform::UserDefaults::standardUserDefaults().integerForKey("supportedOrientationsMask");
    auto& app = platform::Application::shared();
    const auto bar = app.statusBarOrientation();
    if (mask == 6) {
        if (isLandscapeBar(bar)) app.setDeviceOrientation(platform::DeviceOrientation::Portrait);
        return;
    }
    if (mask == 24) {
        if (!isLandscapeBar(bar)) app.setDeviceOrientation(static_cast<platform::DeviceOrientation>(4));
        return;
    }
    // isFirstTime holds until viewDidAppear, so no relayout happens before the first appearance.
    // After that, an unchanged status bar orientation means there is nothing to adjust.
    if (isFirstTime || lastVisibleOrientation == static_cast<int64_t>(bar)) return;
    adjustToolBarsSuperview();
    if (mHorizontalBrowserView) mHorizontalBrowserView->resetFrame(view().frame());
    lastVisibleOrientation = static_cast<int64_t>(bar);
}

void ZVArticleViewController::didRotateFromInterfaceOrientation(platform::InterfaceOrientation fromOrientation) {
    ZVGestureViewController::didRotateFromInterfaceOrientation(fromOrientation);
}

void ZVArticleViewController::appEnteredForeGround(const platform::Notification& notification) {
    ZVGestureViewController::appEnteredForeGround(notification);
    stopWebPageLoading();
    // The top controller may be a different screen from this one. It is the one whose activity
    // view is removed, whose touches are enabled again and whose articleController is released.
    auto top = std::dynamic_pointer_cast<ZVViewController>(zvscreens::getTopViewController());
    if (!top) return;
    ZVScreensShellSeam::removeActivityView(top->view());
    top->view().setUserInteractionEnabled(true);
    top->articleController.reset();
}

void ZVArticleViewController::resetMemberVariable() {
    articlesController.reset();
    articleController.reset();
}

// ---- life cycle -----------------------------------------------------------------------------------

void ZVArticleViewController::viewDidLoad() {
    ZVGestureViewController::viewDidLoad();
    // This state is reset before the data check because updateContentSize can run straight from
    // this method and sets mCurrentArticleView itself.
    isFirstTime = true;
    isCurrentArticle = true;
    mCurrentArticleView.reset();
    mNextArticleView.reset();
    mPreviousArticleView.reset();
    mCurrentArticlePageLoaded = false;
    // The category list, the JSON data and a template of type 3 are all needed before layout. If
    // one is missing, an activity view is shown and layout waits for ZVDataSourceDidAvailable.
    const bool ready = ZVDataSourceManager::sharedInstance().holdsCategoryList() && ZVUtilities::isJsonDataAvailabel() &&
                       ZVUtilities::isTemplateAvailabaleForType(3);
    if (ready) {
        updateContentSize();
        return;
    }
    if (containerView) ZVScreensShellSeam::setActivityViewForView(*containerView);
    observeNotification(ZVDataSourceDidAvailable, [this](const platform::Notification&) {
        // Observation ends before the layout starts, so a further notification does not build the
        // pages a second time.
        stopObservingNotification(ZVDataSourceDidAvailable);
        updateContentSize();
    });
}

void ZVArticleViewController::viewWillAppear(bool animated) {
    // Skips the base class call too. viewWillDisappear has the same guard, so both halves are left
    // out while an animation runs.
    if (animationInProgress) return;
    ZVGestureViewController::viewWillAppear(animated);
    if (animationType() == 3 && !isNeedToHideArticlePageController())
        // The pager takes the swipes.
        if (auto* gestures = dynamic_cast<ZVGestureRecognizerView*>(&view())) gestures->removeGesture();
    updateToolbarContent();
    if (navigationController()) navigationController()->setNavigationBarHidden(true, false);
    if (ZVAppSettingsManager::sharedInstance().shouldBackupArticlePage() && isBackUPView && mCurrentArticleView &&
        !mCurrentArticleView->isLoading()) {
        // Cleared before rendering, so the next appearance does not render the backup page again.
        // If the page is still loading, the flag stays set for a later appearance. In mode 3 the
        // neighbouring pages are the pager's work.
        isBackUPView = false;
        renderArticleContent();
        if (animationType() != 3) prepareNextAndPrevView();
    }
    if (canPushRedirectController && !isRedirectPushed) addLoadingOverLay();
}

void ZVArticleViewController::viewDidAppear(bool animated) {
    ZVGestureViewController::viewDidAppear(animated);
    // Must come before changeOrientation() at the end of this method, which does nothing while the
    // flag is set.
    isFirstTime = false;
    if (canPushRedirectController && !isRedirectPushed && !isVideoRedirect) {
        // Set before the push, so coming back to this screen does not push the redirect again.
        isRedirectPushed = true;
        pushRedirectController();
    }
    view().setUserInteractionEnabled(true);
    const Json interstitial = ZVAppSettingsManager::sharedInstance().shouldEnableInterstitialAd();
    const Json* counter = platform::objectForKey(interstitial, "displayCounter");
    // With a displayCounter of 5, four clicks are not enough and five are. A missing counter is
    // taken as 0. The branch returns, so this appearance skips changeOrientation().
    if (isAdsGetLoaded() && ZVDataSourceManager::sharedInstance().getClickCount() >= (counter ? platform::intValue(*counter) : 0)) {
        loadAdWithRequestType(2);
        return;
    }
    if (didInterstitialAdPresented) ZVDataSourceManager::sharedInstance().resetClickCount();
    changeOrientation();
}

void ZVArticleViewController::viewWillDisappear(bool animated) {
    if (animationInProgress) return;
    ZVGestureViewController::viewWillDisappear(animated);
    if (mCurrentArticleView) ZVScreensShellSeam::removeActivityView(*mCurrentArticleView);
}

void ZVArticleViewController::viewDidDisappear(bool animated) {
    ZVGestureViewController::viewDidDisappear(animated);
    auto& app = ZVUtilities::getAppDelegate();
    // The flag serves one redirect and is lowered as soon as the article goes off screen.
    if (app.isAppsUrlFinishRedirect()) app.setIsAppsUrlFinishRedirect(false);
    ZVScreensShellSeam::removeActivityView(view());
    sendArticleAnalytics(std::nullopt, std::nullopt);
    auto& defaults = platform::UserDefaults::standardUserDefaults();
    // A stored deep link is dropped when the article disappears, so it is not found again later,
    // unless remDeepLink() is set.
    if (defaults.stringForKey("deepLinkUrl") && !app.remDeepLink()) {
        defaults.removeObjectForKey("deepLinkUrl");
        defaults.synchronize();
    }
}
