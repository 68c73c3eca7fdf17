/*
 * Draws the account's apps as pages of tiles, fetches their icons and starts the app whose tile is
 * tapped. A record's `index` ties the parts together: it is the tile's tag, the button's tag and
 * the number an icon download brings back, and appForIndex turns it into a position in
 * `numberOfAppsArray`. Layout runs from the frames to the content size, the page control and then
 * the tiles, each step using the one before. Icons are requested for the page in view, with
 * `downLoadProgressDict` holding the addresses under way. Background work touches the cache only;
 * screen and members are changed on the main thread.
 */
#include "accounts/ZVSpringBoardViewController.h"

#include <algorithm>
#include <cmath>

#include "accounts/ZVAppIconView.h"
#include "accounts/ZVViewerAccount.h"
#include "appshell/Zelvo_IPadAppDelegate.h"
#include "core/ZVCache.h"
#include "core/ZVConstants.h"
#include "core/ZVPixbuf.h"
#include "core/ZVUtilities.h"
#include "networking/ZVDataSource.h"
#include "networking/ZVImageDownloader.h"
#include "platform/Bundle.h"
#include "platform/DispatchQueue.h"
#include "platform/Log.h"
#include "platform/MainLoop.h"
#include "platform/UserDefaults.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"

using platform::Json;
using platform::Rect;

namespace {

// Icons and app data are stored under this one type. Lookups must use the same type as the store,
// or a kept file is not found.
constexpr int kSpringBoardIconCacheType = 4;

platform::UserDefaults& springBoardDefaults() { return platform::UserDefaults::standardUserDefaults(); }

Zelvo_IPadAppDelegate& springBoardAppDelegate() { return Zelvo_IPadAppDelegate::sharedInstance(); }

// Any orientation other than the two landscape ones counts as portrait. Only loading uses this; a
// rotation passes its own target orientation.
bool deviceLandscape() {
    const auto orientation = platform::Application::shared().deviceOrientation();
    return orientation == platform::DeviceOrientation::LandscapeLeft || orientation == platform::DeviceOrientation::LandscapeRight;
}

// A missing or null "netId" gives an empty string, which addSignOutButton takes as the sign to use
// the native way out.
std::string springBoardBuildNetId() {
    const Json* value = platform::Bundle::main().objectForInfoDictionaryKey("netId");
    return value && !value->is_null() ? platform::textOf(*value) : std::string();
}

// Falls back to the bundled picture in three cases: no address, nothing in the cache, or cached
// bytes that do not decode. A tile can therefore be drawn before its icon has arrived.
std::optional<platform::Image> iconFor(const std::string& url) {
    if (!url.empty())
        if (auto bytes = ZVCache::sharedCache().dataForPath(url, kSpringBoardIconCacheType))
            if (auto image = platform::Image::withData(*bytes)) return image;
    return platform::Image::named("_icon.png");
}

}  // namespace

// ---- the geometry ----------------------------------------------------------------------------------------

ZVSpringBoardViewController::Frames ZVSpringBoardViewController::framesFor(bool tablet, bool landscape) {
    // The view is taller than the scroller by 68 points on a tablet and 40 on a phone, in both
    // orientations. putPageIndicator fills that strip, so the two sizes must change together.
    if (tablet) return landscape ? Frames{{1024, 748}, {1024, 680}} : Frames{{768, 1004}, {768, 936}};
    return landscape ? Frames{{480, 300}, {480, 260}} : Frames{{320, 460}, {320, 420}};
}

// Rounds up: 20 apps give (20 + 19) / 20 = 1 page, 21 give 2, and none give 0.
long ZVSpringBoardViewController::pageCount(size_t apps) {
    return static_cast<long>((apps + kAppsPerPage - 1) / kAppsPerPage);
}

// The count picks the rows, and the columns are rounded up to hold the rest: 5 apps give 2 rows of
// 3, 10 give 3 rows of 4, 17 give 5 rows of 4. A count outside 1 to 20 leaves both at 0, so
// callers must not divide by the columns unchecked.
Json ZVSpringBoardViewController::gridForCount(long n) {
    auto ceilDiv = [](long a, long b) { return (a + b - 1) / b; };
    long rows = 0, columns = 0;
    if (n >= 1 && n <= 3) rows = 1, columns = n;
    else if (n >= 4 && n <= 6) rows = 2, columns = ceilDiv(n, 2);
    else if (n >= 7 && n <= 12) rows = 3, columns = ceilDiv(n, 3);
    else if (n >= 13 && n <= 16) rows = 4, columns = ceilDiv(n, 4);
    else if (n >= 17 && n <= 20) rows = 5, columns = ceilDiv(n, 5);
    return Json{{"ROW", rows}, {"COLUMNS", columns}};
}

std::pair<long, long> ZVSpringBoardViewController::drawnGrid(long n, bool landscape) {
    const Json grid = gridForCount(n);
    const long rows = grid["ROW"].get<long>(), columns = grid["COLUMNS"].get<long>();
    // Up to three apps stay in a single row in both orientations. Five apps, 2 by 3 in the table,
    // are drawn as 3 rows of 2 in portrait and 2 rows of 3 in landscape.
    if (n <= 3) return {rows, columns};
    const long larger = std::max(rows, columns), smaller = std::min(rows, columns);
    return landscape ? std::pair{smaller, larger} : std::pair{larger, smaller};
}

std::vector<Rect> ZVSpringBoardViewController::cellFrames(long page, long n, bool tablet, bool landscape,
                                                          platform::Size scroller) {
    std::vector<Rect> cells;
    // An empty page has a grid of 0 by 0, and the division by `columns` below would fail on it.
    if (n <= 0) return cells;
    const auto [rows, columns] = drawnGrid(n, landscape);
    const double side = cellSide(tablet);
    // The grid is centred within its page, and the page number shifts it by whole scroller widths.
    // For page 1 with 5 apps on a portrait tablet, `left` is 768 + (768 - 340) / 2 = 982 and `top`
    // is (936 - 510) / 2 = 213. App 3 falls in row 1, column 1, at (1152, 383).
    const double left = static_cast<double>(page) * scroller.width + (scroller.width - side * static_cast<double>(columns)) / 2;
    const double top = (scroller.height - side * static_cast<double>(rows)) / 2;
    for (long i = 0; i < n; ++i) {
        const long row = i / columns, column = i % columns;
        cells.emplace_back(left + static_cast<double>(column) * side, top + static_cast<double>(row) * side, side, side);
    }
    return cells;
}

// ---- the screen ------------------------------------------------------------------------------------------

ZVSpringBoardViewController::ZVSpringBoardViewController(std::string nibName) : platform::ViewController(std::move(nibName)) {}

ZVSpringBoardViewController::~ZVSpringBoardViewController() {
    *alive_ = false;
    // The scroller is shared and may outlive this object, so its pointer back here has to go. The
    // comparison leaves alone a delegate that someone else has set since.
    if (springBoardScroller && springBoardScroller->delegate() == this) springBoardScroller->setDelegate(nullptr);
}

// Only the bare view and scroller are made here. The tiles and the sign-out button follow in
// viewDidLoad, which needs both to exist.
void ZVSpringBoardViewController::loadView() {
    const Frames frames = framesFor(ZVUtilities::isIpadApp(), deviceLandscape());
    auto root = std::make_shared<platform::View>(Rect({0, 0}, frames.view));
    root->setBackgroundColor(platform::Color::rgba(0.1, 0.12, 0.16));
    springBoardScroller = std::make_shared<platform::ScrollView>(Rect({0, 0}, frames.scroller));
    springBoardScroller->setDelegate(this);
    root->addSubview(springBoardScroller);
    setView(root);
}

void ZVSpringBoardViewController::viewDidLoad() {
    platform::ViewController::viewDidLoad();
    ZVCache::sharedCache().createFolderForKey(kSpringBoardDirectory);
    springBoardScroller->setPagingEnabled(true);
    addSignOutButton();
    // The sign-out button is already in place at this point, so an account without apps can still
    // leave the screen.
    if (numberOfAppsArray.empty()) return;
    layoutForOrientation(deviceLandscape());
    putPageIndicator();
    requestAllImagesForPage(currentPage());
}

void ZVSpringBoardViewController::viewDidAppear(bool animated) {
    platform::ViewController::viewDidAppear(animated);
    mViewAppeared = true;
}

void ZVSpringBoardViewController::viewDidDisappear(bool animated) {
    platform::ViewController::viewDidDisappear(animated);
    mViewAppeared = false;
}

void ZVSpringBoardViewController::viewDidUnload() {
    // Cleared before the reference is dropped, since another holder may keep the scroller alive.
    if (springBoardScroller) springBoardScroller->setDelegate(nullptr);
    springBoardScroller.reset();
    layOutDict.clear();
}

unsigned ZVSpringBoardViewController::supportedInterfaceOrientations() const { return ZVUtilities::isIpadApp() ? 30u : 2u; }

bool ZVSpringBoardViewController::shouldAutorotateToInterfaceOrientation(platform::InterfaceOrientation orientation) const {
    // The grid follows the turn in willRotateToInterfaceOrientation.
    return ZVUtilities::isIpadApp() && orientation != platform::InterfaceOrientation::Unknown;
}

void ZVSpringBoardViewController::willRotateToInterfaceOrientation(platform::InterfaceOrientation orientation, double duration) {
    platform::ViewController::willRotateToInterfaceOrientation(orientation, duration);
    if (!ZVUtilities::isIpadApp() || !springBoardScroller) return;
    // Read before the layout, which rewrites the page control from an offset still measured in the
    // old width.
    const long page = currentPage();
    layoutForOrientation(platform::isLandscape(orientation));
    // Pages are as wide as the scroller, so the same page starts elsewhere after a turn: page 2
    // moves from 1536 in portrait to 2048 in landscape on a tablet.
    springBoardScroller->setContentOffset({static_cast<double>(page) * springBoardScroller->frame().size.width, 0});
}

// The page control is the only record of the current page. It does not exist for twenty apps or
// fewer, and the answer is then page 0.
long ZVSpringBoardViewController::currentPage() const {
    if (isViewLoaded())
        if (auto* control = dynamic_cast<platform::PageControl*>(const_cast<ZVSpringBoardViewController*>(this)->view().viewWithTag(kPageControlTag)))
            return control->currentPage();
    return 0;
}

void ZVSpringBoardViewController::layoutForOrientation(bool landscape) {
    if (!springBoardScroller) return;
    const Frames frames = framesFor(ZVUtilities::isIpadApp(), landscape);
    view().setFrame(Rect({0, 0}, frames.view));
    springBoardScroller->setFrame(Rect({0, 0}, frames.scroller));
    const long pages = pageCount(numberOfAppsArray.size());
    // Must come before putPageIndicator, which works out the number of pages from the content
    // width.
    springBoardScroller->setContentSize({static_cast<double>(pages) * frames.scroller.width, frames.scroller.height});
    putPageIndicator();
    // Tiles are drawn for every page at once; only the icon downloads wait until a page is shown.
    for (long page = 0; page < pages; ++page) drawAppsForPage(page, landscape);
    // Comes after the view's new frame, because the button is placed from the right edge.
    placeSignOutButton();
}

// With 45 apps, pages 0 and 1 hold 20 each, page 2 holds 5, and page 3 or a negative page gives 0.
long ZVSpringBoardViewController::getNumberOfAppsForPage(long page) const {
    const long total = static_cast<long>(numberOfAppsArray.size());
    const long first = page * kAppsPerPage;
    if (page < 0 || first >= total) return 0;
    return std::min<long>(kAppsPerPage, total - first);
}

// Records the grid as it is before any swap for the orientation. The drawing does not read this
// record; cellFrames works the grid out from the count again.
Json ZVSpringBoardViewController::setLayoutForPage(long page) {
    Json grid = gridForCount(getNumberOfAppsForPage(page));
    layOutDict[page] = grid;
    return grid;
}

// Positions count from kFirstIndex, so tag 503 means element 3. This holds only while each
// record's `index` is 500 plus its place in the array. The pointer leads into the array and is no
// longer valid once the array is changed.
const ZVAppInfo* ZVSpringBoardViewController::appForIndex(int index) const {
    const long position = static_cast<long>(index) - kFirstIndex;
    if (position < 0 || position >= static_cast<long>(numberOfAppsArray.size())) return nullptr;
    return &numberOfAppsArray[static_cast<size_t>(position)];
}

void ZVSpringBoardViewController::drawAppsForPage(long page, bool landscape) {
    const long n = getNumberOfAppsForPage(page);
    setLayoutForPage(page);
    const bool tablet = ZVUtilities::isIpadApp();
    const std::vector<Rect> cells = cellFrames(page, n, tablet, landscape, springBoardScroller->frame().size);
    std::weak_ptr<bool> alive = alive_;
    for (long i = 0; i < n; ++i) {
        const ZVAppInfo& record = numberOfAppsArray[static_cast<size_t>(page * kAppsPerPage + i)];
        // An existing tile is found by its tag and only moved, so a rotation adds no duplicates.
        // Button, title and icon are filled in once, when the tile is made; a later change to a
        // record does not reach its tile through here.
        auto tile = std::dynamic_pointer_cast<ZVAppIconView>(springBoardScroller->viewWithTagShared(record.index));
        if (!tile) {
            tile = std::make_shared<ZVAppIconView>();
            tile->setTag(record.index);
            tile->iconButton->setTag(record.index);
            const int tag = record.index;
            // The action captures the tag and not the record, so the app is looked up at the time
            // of the tap. The weak pointer expires with this controller, which keeps a tile that
            // outlives it from calling into it.
            tile->iconButton->addAction([this, alive, tag](platform::Control&) {
                if (!alive.expired()) appIconTapped(tag);
            }, platform::ControlEventTouchUpInside);
            tile->iconButton->setBackgroundColor(platform::Color::lightGrayColor());
            tile->iconButton->setBackgroundImage(iconFor(record.iconURL), platform::ControlStateNormal);
            tile->titleLabel->setText(record.appTitle);
            tile->appNetID = record.appNetID;
            springBoardScroller->addSubview(tile);
        }
        tile->setFrame(cells[static_cast<size_t>(i)]);
        tile->adjustSubviews();
    }
}

void ZVSpringBoardViewController::putPageIndicator() {
    // One page needs no indicator: 20 apps return here, 21 go on.
    if (numberOfAppsArray.size() <= static_cast<size_t>(kAppsPerPage) || !springBoardScroller) return;
    auto control = std::dynamic_pointer_cast<platform::PageControl>(view().viewWithTagShared(kPageControlTag));
    if (!control) {
        control = std::make_shared<platform::PageControl>();
        control->setTag(kPageControlTag);
        // Starting values only; both are replaced below, on this same call.
        control->setNumberOfPages(10);
        control->setCurrentPage(1);
        control->setUserInteractionEnabled(false);
        view().addSubview(control);
    }
    const Rect scroller = springBoardScroller->frame();
    // The content is a whole number of scroller widths, so the quotient is the page count: 2304 /
    // 768 = 3.
    control->setNumberOfPages(static_cast<long>(std::floor(springBoardScroller->contentSize().width / scroller.size.width)));
    control->setCurrentPage(static_cast<long>(std::floor(springBoardScroller->contentOffset().x / scroller.size.width)));
    control->setFrame(Rect(0, scroller.size.height, scroller.size.width, view().frame().size.height - scroller.size.height));
}

void ZVSpringBoardViewController::scrollViewDidEndDecelerating(platform::ScrollView& scrollView) {
    auto control = std::dynamic_pointer_cast<platform::PageControl>(view().viewWithTagShared(kPageControlTag));
    // Without a control there is a single page, whose icons viewDidLoad has already asked for. The
    // width is tested because it is the divisor below.
    if (!control || scrollView.frame().size.width <= 0) return;
    control->setCurrentPage(static_cast<long>(std::floor(scrollView.contentOffset().x / scrollView.frame().size.width)));
    requestAllImagesForPage(control->currentPage());
}

// ---- icons ---------------------------------------------------------------------------------------------------

void ZVSpringBoardViewController::requestAllImagesForPage(long page) {
    // Each icon takes one of three ways: with no address or a cached file the tile is redrawn at
    // once, an address already under way is skipped, and the rest are marked and requested. Two
    // apps sharing an address on a page therefore cause one request.
    const long first = page * kAppsPerPage;
    const long n = getNumberOfAppsForPage(page);
    for (long i = 0; i < n; ++i) {
        const ZVAppInfo& record = numberOfAppsArray[static_cast<size_t>(first + i)];
        const std::string& url = record.iconURL;
        if (url.empty() || ZVCache::sharedCache().hasDataForPath(url, kSpringBoardIconCacheType)) {
            if (auto* tile = dynamic_cast<ZVAppIconView*>(springBoardScroller->viewWithTag(record.index)))
                tile->iconButton->setBackgroundImage(iconFor(url), platform::ControlStateNormal);
            continue;
        }
        if (downLoadProgressDict && downLoadProgressDict->count(url)) continue;
        if (!downLoadProgressDict) downLoadProgressDict.emplace();
        (*downLoadProgressDict)[url] = 1;
        // shared_from_this needs this controller to be owned by a shared_ptr; a controller on the
        // stack would make it throw.
        auto self = std::dynamic_pointer_cast<ZVOperationDelegate>(shared_from_this());
        ZVDataSource::sharedInstance().getImageWithURLForIndex(url, self, record.index);
    }
}

void ZVSpringBoardViewController::iconDownloadDidFinish(ZVIconDownloader& operation) {
    iconArrived(operation.operationIndex, operation.dataURL(), operation.responseData(), operation.error().has_value());
}

void ZVSpringBoardViewController::iconArrived(int operationIndex, const std::string& url,
                                              const std::optional<std::string>& bytes, bool failed) {
    // Dropping the last address resets the whole optional, so a dictionary with a value always
    // means that downloads are under way.
    auto forget = [this](const std::string& address) {
        if (!downLoadProgressDict) return;
        downLoadProgressDict->erase(address);
        if (downLoadProgressDict->empty()) downLoadProgressDict.reset();
    };
    // The address is released at once, so the next look at the page asks for the icon again.
    if (failed || !bytes || bytes->empty()) {
        forget(url);
        return;
    }
    const auto image = platform::Image::withData(*bytes);
    // Bytes count as a picture only if they also decode to pixels. This one result decides both
    // whether the file is kept and whether the tile changes.
    const bool picture = image && ZVDecodePixbuf(*image);
    // Kept in the background; the address leaves the running downloads once the file is there.
    std::weak_ptr<bool> alive = alive_;
    // The block takes copies of the bytes and the address, as the caller's may be gone by the time
    // it runs. Until the store is done the address stays marked, which stops a page shown in
    // between from starting a second download.
    platform::DispatchQueue::global().async([this, alive, url, data = *bytes, picture, forget] {
        // An error page is no icon: it is not kept, so the next look asks again.
        if (picture) ZVCache::sharedCache().storeDataOfTypeForPath(data, kSpringBoardIconCacheType, url);
        // Back on the main thread, where the controller is used and released, so the check and the
        // call to `forget` cannot be split by its destruction.
        platform::runOnMain([this, alive, url, forget] {
            if (!alive.expired()) forget(url);
        });
    });
    const ZVAppInfo* record = appForIndex(operationIndex);
    auto* tile = springBoardScroller ? dynamic_cast<ZVAppIconView*>(springBoardScroller->viewWithTag(operationIndex)) : nullptr;
    // The list may have changed while the download ran. The address is compared so that an icon is
    // not put on a different app that now has the same index.
    if (!tile || !record || record->iconURL != url || !picture) return;
    // The new icon starts faint and fades in to full over 0.8 seconds; the first alpha is set
    // outside the animation so that it applies at once.
    tile->iconButton->setAlpha(0.4);
    tile->iconButton->setBackgroundImage(image, platform::ControlStateNormal);
    platform::View::beginAnimations("animate");
    platform::View::setAnimationDuration(0.8);
    tile->iconButton->setAlpha(1);
    platform::View::commitAnimations();
}

void ZVSpringBoardViewController::appsJsonDataDidFinish(const std::string& url, const std::string& data) {
    // Only an answer that is JSON is kept.
    if (url.empty() || data.empty() || !platform::parseJson(data)) return;
    platform::DispatchQueue::global().async([url, data] {
        ZVCache::sharedCache().storeDataOfTypeForPath(data, kSpringBoardIconCacheType, url);
    });
}

// ---- launching and signing out -------------------------------------------------------------------------------

void ZVSpringBoardViewController::showWaitingOverlay(const std::string& text) {
    // A second call adds no second overlay; the one on screen comes to the front and keeps its
    // first text.
    if (auto existing = view().viewWithTagShared(kWaitingOverlayTag)) {
        view().bringSubviewToFront(existing.get());
        return;
    }
    const platform::Size screen = ZVUtilities::screenSize();
    auto overlay = std::make_shared<platform::View>(Rect({0, 0}, screen));
    overlay->setBackgroundColor(platform::Color::blackColor());
    overlay->setAlpha(0.5);
    overlay->setTag(kWaitingOverlayTag);
    auto spinner = std::make_shared<platform::ActivityIndicatorView>(platform::ActivityIndicatorViewStyle::WhiteLarge);
    spinner->setCenter({screen.width / 2, screen.height / 2});
    spinner->startAnimating();
    overlay->addSubview(spinner);
    auto label = std::make_shared<platform::Label>();
    label->setFrame(Rect(0, screen.height / 2 + 50, screen.width, 50));
    label->setText(text);
    label->setTextColor(platform::Color::whiteColor());
    label->setFont(platform::Font::systemFont(20));
    label->setTextAlignment(platform::TextAlignment::Center);
    label->setBackgroundColor(platform::Color::lightGrayColor());
    overlay->addSubview(label);
    view().addSubview(overlay);
}

// A set `launchRequested` replaces the delegate's launch entirely. Callers store the chosen app in
// the user defaults first, since nothing is passed along here.
void ZVSpringBoardViewController::launch() {
    if (launchRequested)
        launchRequested();
    else
        springBoardAppDelegate().requestDataForAppLaunch();
}

void ZVSpringBoardViewController::appIconTapped(int tag) {
    auto& store = springBoardDefaults();
    store.setString("", "threetap");
    const ZVAppInfo* record = appForIndex(tag);
    // A tag without a record still launches, but with the app keys removed and no overlay shown.
    if (!record) {
        ZVLog("Net Id Tapped:(none)");
        store.removeObjectForKey(ZVViewerAccount::kDynamicNetIdKey);
        store.removeObjectForKey("appTitle");
        store.synchronize();
        launch();
        return;
    }
    // A copy, because `record` points into the array and the calls below could change it.
    const ZVAppInfo tapped = *record;
    ZVLog("Net Id Tapped:%s", tapped.appNetID.c_str());
    // Comes before the keys are written, so the chosen app stands whatever the reset clears.
    springBoardAppDelegate().resetAllAppData();
    store.setString(tapped.appNetID, ZVViewerAccount::kDynamicNetIdKey);
    store.setString(tapped.appTitle, "appTitle");
    store.synchronize();
    showWaitingOverlay("Loading " + tapped.appTitle);
    launch();
}

void ZVSpringBoardViewController::addSignOutButton() {
    auto button = std::make_shared<platform::Button>(platform::ButtonType::System);
    button->setTag(kSignOutTag);
    button->setTitle("logout");
    const std::string netId = springBoardBuildNetId();
    std::weak_ptr<bool> alive = alive_;
    // The way out is chosen from the bundle's value when the button is made, not at the tap.
    button->addAction([this, alive, native = netId.empty()](platform::Control&) {
        if (alive.expired()) return;
        if (native)
            showLoginView_Native();
        else
            showLoginView();
    }, platform::ControlEventTouchUpInside);
    view().addSubview(button);
    placeSignOutButton();
}

void ZVSpringBoardViewController::placeSignOutButton() {
    // On a view 768 wide the button runs from 688 to 748, leaving 20 points to the edge.
    if (auto* button = view().viewWithTag(kSignOutTag)) button->setFrame(Rect(view().frame().size.width - 80, 15, 60, 30));
}

// Cancels the icon downloads and clears the account before choosing where to go, so both ways out
// leave no stored sign-in behind.
void ZVSpringBoardViewController::showLoginView() {
    ZVDataSource::sharedInstance().cancelSpringBoardImageOperation();
    ZVViewerAccount::clearCredentials();
    springBoardDefaults().removeObjectForKey(ZVViewerAccount::kAppListKey);
    springBoardDefaults().synchronize();
    const auto running = springBoardDefaults().stringForKey(ZVViewerAccount::kDynamicNetIdKey);
    // With no app chosen, or the build's own one, the screen underneath is the right place to
    // return to. If the build's id is "A" and the stored one "B", the home app has to be brought
    // back instead.
    if (!running || *running == springBoardBuildNetId()) {
        dismissViewController(true);
        return;
    }
    showWaitingOverlay("Home App");
    springBoardAppDelegate().resetToHomeApp();
}

// Unlike showLoginView, this does not look at which app was chosen: it always dismisses, clears
// the account, resets the app data and shows the delegate's own screen. That screen comes last,
// after the old data is reset.
void ZVSpringBoardViewController::showLoginView_Native() {
    dismissViewController(true);
    ZVDataSource::sharedInstance().cancelSpringBoardImageOperation();
    ZVViewerAccount::clearCredentials();
    springBoardDefaults().removeObjectForKey(ZVViewerAccount::kAppListKey);
    springBoardDefaults().synchronize();
    springBoardAppDelegate().resetAllAppData();
    springBoardAppDelegate().displayUITogetNet();
}
