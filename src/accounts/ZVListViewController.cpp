// The app list screen's shell: interface files, the table that carries the grid, orientation, the
// launch hint and the overlays.

#include "accounts/ZVListViewController.h"

#include "appshell/Zelvo_IPadAppDelegate.h"
#include "core/CustomizationSingleton.h"
#include "core/StatusBarCustomizationInterface.h"
#include "core/ZVCache.h"
#include "core/ZVConstants.h"
#include "core/ZVEndpoints.h"
#include "core/ZVLocalizedString.h"
#include "core/ZVUtilities.h"
#include "platform/Bundle.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"
#include "platform/ui/Application.h"
#include "platform/ui/InterfaceFile.h"
#include "platform/ui/NavigationController.h"
#include "screens/ZVCustomWebPage.h"

using platform::Rect;

namespace {

// The tag by which startActivityIndicatorAnimation() finds an overlay that is already up, so it
// must not be given to another view on this screen.
constexpr int kLoadingOverlayTag = 1113;
constexpr int kBackButtonTag = 250;
constexpr double kStatusBarInset = 20;  // the status bar's height, which the table's content starts below

// Read from the defaults on each call and not kept, so a change of mode shows at the next use. As
// in the refresh code, the key's presence decides, not its value.
bool listShowcaseMode() { return platform::UserDefaults::standardUserDefaults().objectForKey("featuredapp").has_value(); }

bool landscapeOrientation(platform::InterfaceOrientation o) {
    return o == platform::InterfaceOrientation::LandscapeLeft || o == platform::InterfaceOrientation::LandscapeRight;
}

}  // namespace

// The phone has a single file, so landscape matters for the tablet only.
// willRotateToInterfaceOrientation() uses the same choice to load the file for the orientation to
// come.
std::string ZVListViewController::interfaceFileName(bool tablet, bool landscape) {
    if (!tablet) return "ZVListViewController_iPhone";
    return landscape ? "ZVListViewController-landscape" : "ZVListViewController";
}

std::shared_ptr<ZVListViewController> ZVListViewController::create() {
    const bool landscape = landscapeOrientation(platform::Application::shared().statusBarOrientation());
    return std::make_shared<ZVListViewController>(interfaceFileName(ZVUtilities::isIpadApp(), landscape));
}

ZVListViewController::ZVListViewController(std::string nibName) : platform::ViewController(std::move(nibName)) {}

// The flag is cleared first, because the weak pointers held by pending work expire only when the
// members are destroyed, after this body has run.
ZVListViewController::~ZVListViewController() {
    *alive_ = false;
    // The observer is still registered if the screen is destroyed without having disappeared
    // first.
    if (launchObserver_) platform::NotificationCenter::defaultCenter().removeObserver(launchObserver_);
    if (timer) timer->invalidate();
    // The table and the scroller are shared and can outlive this screen, for instance through
    // pulldownTableView(). Their plain pointers back to it must be cleared here, or they would
    // call into a destroyed object.
    if (pulldownTableView_) {
        pulldownTableView_->setDataSource(nullptr);
        pulldownTableView_->setTableDelegate(nullptr);
    }
    if (springBoardScroller) springBoardScroller->setDelegate(nullptr);
}

// The two flags are compared, not combined: while a rotation rebuilds the screen the status bar
// still shows the old orientation, so the answer is turned over. Status bar landscape with
// rotationFlag set gives portrait; with the flag clear it gives landscape.
bool ZVListViewController::effectiveLandscape() const {
    const bool statusLandscape = landscapeOrientation(platform::Application::shared().statusBarOrientation());
    return statusLandscape != rotationFlag;
}

// Replaces every outlet at once, both at the first load and when a rotation loads the other file.
// After it no outlet is null, which viewDidLoad() relies on when it uses them unchecked.
void ZVListViewController::bindOutlets(const platform::InterfaceFile& file) {
    headerView = file.outlet<platform::View>("headerView");
    emailLabel = file.outlet<platform::Label>("emailLabel");
    logoutBtn = file.outlet<platform::Button>("logoutBtn");
    refreshBtn = file.outlet<platform::Button>("refreshBtn");
    springBoardScroller = file.outlet<platform::ScrollView>("springBoardScroller");
    noAccountMessage = file.outlet<platform::Label>("noAccountMessage");
    progressOverlayView = file.outlet<platform::View>("progressOverlayView");
    progressView = file.outlet<platform::ProgressView>("progressView");
    loadingTextLabel = file.outlet<platform::Label>("loadingTextLabel");
    refreshView = file.outlet<platform::View>("refreshView");
    refreshActivityIndicator = file.outlet<platform::ActivityIndicatorView>("refreshActivityIndicator");
    // A file without some view still gives a working screen: the missing ones are made bare.
    if (!headerView) headerView = std::make_shared<platform::View>(Rect{{0, 0}, {768, 44}});
    if (!emailLabel) emailLabel = std::make_shared<platform::Label>(Rect{{10, 7}, {400, 30}});
    if (!logoutBtn) logoutBtn = std::make_shared<platform::Button>(Rect{{680, 7}, {80, 30}});
    if (!refreshBtn) refreshBtn = std::make_shared<platform::Button>(Rect{{600, 7}, {70, 30}});
    if (!springBoardScroller) springBoardScroller = std::make_shared<platform::ScrollView>(Rect{{0, 0}, {768, 960}});
    if (!noAccountMessage) noAccountMessage = std::make_shared<platform::Label>(Rect{{20, 200}, {700, 60}});
    if (!progressOverlayView) progressOverlayView = std::make_shared<platform::View>(Rect{{0, 0}, {768, 1004}});
    if (!progressView) progressView = std::make_shared<platform::ProgressView>(Rect{{234, 500}, {300, 9}});
    if (!loadingTextLabel) loadingTextLabel = std::make_shared<platform::Label>(Rect{{184, 440}, {400, 60}});
    if (!refreshView) refreshView = std::make_shared<platform::View>(Rect{{0, 0}, {768, 1004}});
    if (!refreshActivityIndicator) refreshActivityIndicator = std::make_shared<platform::ActivityIndicatorView>();
    // The action belongs to the button just bound, so it has to be added again on each binding; a
    // button from an earlier file does not pass it on.
    logoutBtn->addAction([this](platform::Control&) { doLogout(); }, platform::ControlEventTouchUpInside);
}

void ZVListViewController::loadView() {
    platform::Error error;
    auto file = platform::InterfaceFile::load(nibName(), &error);
    if (!file) {
        ZVLog("[APP_STATE] app list: interface file %s not read (%s); plain views instead", nibName().c_str(),
              error.localizedDescription().c_str());
        // An empty interface file has no outlets, so bindOutlets() makes all of them bare. Only
        // the root view must be supplied here, at the size of the screen.
        file.emplace();
        file->view = std::make_shared<platform::View>(Rect{{0, 0}, ZVUtilities::screenSize()});
    }
    bindOutlets(*file);
    setView(file->view);
}

// Runs after the first load and again from willRotateToInterfaceOrientation() on the tablet, so
// every step must bear being repeated on a new root view. The list itself is not fetched here: the
// tiles come from whatever numberOfAppsArray_ holds by now.
void ZVListViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    auto& defaults = platform::UserDefaults::standardUserDefaults();
    const bool tablet = ZVUtilities::isIpadApp();
    const platform::Size screen = ZVUtilities::screenSize();
    platform::View& root = view();
    // 1.
    xMFirstAppOffset = 10;
    if (auto* nav = navigationController()) nav->setNavigationBarHidden(true, false);
    removeToolBarWebViewFromNavController();
    root.bringSubviewToFront(headerView.get());
    // 2.
    ZVCache::sharedCache().createFolderForKey(kSpringBoardDirectory);
    putBackButtonOverlayForView(root);
    springBoardScroller->setDelegate(this);
    resetSpringBoardScrollerFrame();
    // 3.
    refreshBtn->removeFromSuperview();
    // 4. The table that carries the grid.
    if (pulldownTableView_) {
        // On a second run the old table still points to this screen. It is detached and removed
        // before its replacement is made, so that only one table asks for the grid.
        pulldownTableView_->setDataSource(nullptr);
        pulldownTableView_->setTableDelegate(nullptr);
        pulldownTableView_->removeFromSuperview();
    }
    // effectiveLandscape() is used because the status bar lags behind during a rotation. On the
    // phone the table starts below the account bar, which step 8 places at y 20: a header 44 high
    // puts the table at y 64.
    Rect tableFrame = tablet ? (effectiveLandscape() ? Rect{{0, 60}, {1024, 768}} : Rect{{0, 60}, {768, 1024}})
                             : Rect{{0, headerView->frame().height() + 20}, {screen.width, screen.height - 60}};
    pulldownTableView_ = std::make_shared<platform::TableView>(tableFrame, platform::TableViewStyle::Plain);
    pulldownTableView_->setAutoresizingMask(platform::ViewAutoresizingFlexibleWidth);
    pulldownTableView_->setDataSource(this);
    pulldownTableView_->setTableDelegate(this);
    // Under a hidden navigation bar the table's content starts below the status bar, as the
    // platform's automatic inset places it: the grid's first header (drawn 4 points above the
    // row) would otherwise lie under the account bar.
    pulldownTableView_->setContentInset({kStatusBarInset, 0, 0, 0});
    // The inset alone does not move content that is already placed. An offset of -20 is the
    // resting position at the top with an inset of 20, so the table opens there and not 20 points
    // scrolled.
    pulldownTableView_->setContentOffset({0, -kStatusBarInset});
    pulldownTableView_->setBackgroundColor(platform::Color::whiteColor());
    pulldownTableView_->setSeparatorColor(platform::Color::clearColor());
    root.addSubview(pulldownTableView_);
    // Adding the table put it above the header, so the header is brought forward a second time.
    root.bringSubviewToFront(headerView.get());
    // 5. The refresh control; a begin/end pair right after, as the control settles its place.
    refresh_ = std::make_shared<platform::RefreshControl>();
    refresh_->setAttributedTitle("Pull to Refresh");
    refresh_->addAction([this](platform::Control&) { refreshAppsList(); }, platform::ControlEventValueChanged);
    pulldownTableView_->addSubview(refresh_);
    // Posted so that it runs after the current setup is done. The weak pointer lets a control that
    // was replaced in the meantime go, and the pair is then skipped.
    platform::MainLoop::main().post([weak = std::weak_ptr<platform::RefreshControl>(refresh_)] {
        if (auto control = weak.lock()) {
            control->beginRefreshing();
            control->endRefreshing();
        }
    });
    // 6.
    emailLabel->setText(defaults.stringForKey("uname").value_or(""));
    emailLabel->setTextAlignment(platform::TextAlignment::Left);
    Rect email = emailLabel->frame();
    email.origin.x = 10;
    emailLabel->setFrame(email);
    refreshBtn->setAlpha(0);
    // 7.
    if (!numberOfAppsArray_.empty()) {
        createAppIcons();
        requestAllImagesForPage();
    } else {
        noAccountMessage->setAlpha(1);
    }
    // 8. Status bar.
    if (auto customizer = CustomizationSingleton::sharedInstance().getInstance();
        customizer && customizer->isRefreshRequired(std::nullopt)) {
        if (auto bar = customizer->getUIView(std::nullopt)) root.addSubview(bar);
        customizer->setCustomStatusBarStyle(std::nullopt);
    }
    Rect header = headerView->frame();
    // The account bar is moved below the 20 points of the status bar and stretched to the screen,
    // since the interface file's width may not fit.
    header.origin.y = 20;
    header.size.width = screen.width;
    headerView->setFrame(header);
    Rect logout = logoutBtn->frame();
    // Keeps the button 10 points from the right edge: on a screen 768 wide, a button of 80 starts
    // at 768 - 80 - 10 = 678.
    logout.origin.x = screen.width - logout.width() - 10;
    logoutBtn->setFrame(logout);
    ZVUtilities::getAppDelegate().cutomizeStatusBar("http://appsurl/applist");
    // 9. Showcase mode.
    if (listShowcaseMode()) {
        logoutBtn->setTitle("Done", platform::ControlStateNormal);
        emailLabel->setTextAlignment(platform::TextAlignment::Left);
        Rect e = emailLabel->frame();
        e.origin.x = 10;
        emailLabel->setFrame(e);
        emailLabel->setText("App Showcase");
        refreshBtn->setAlpha(0);
    }
}

void ZVListViewController::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    mViewAppeared = true;
    // Hidden on each appearance and not just at load, because a screen shown in between may have
    // brought the bar back.
    if (auto* nav = navigationController()) nav->setNavigationBarHidden(true, false);
    // The check keeps one observer at most, even if the screen appears twice without disappearing;
    // two would handle each launch notification twice.
    if (!launchObserver_)
        launchObserver_ = platform::NotificationCenter::defaultCenter().addObserver(
            "LaunchNotification", nullptr,
            [alive = std::weak_ptr<bool>(alive_), this](const platform::Notification& n) {
                if (auto a = alive.lock(); a && *a) receiveLaunchNotification(n);
            });
}

void ZVListViewController::viewWillDisappear(bool animated) {
    ViewController::viewWillDisappear(animated);
    mViewAppeared = false;
    if (launchObserver_) platform::NotificationCenter::defaultCenter().removeObserver(launchObserver_);
    // The token is emptied as well as removed, since viewWillAppear() registers again only when it
    // finds none. Launch notifications therefore reach the list only while it is on screen.
    launchObserver_ = {};
}

void ZVListViewController::viewDidUnload() {
    progressOverlayView.reset();
    progressView.reset();
    noAccountMessage.reset();
    refreshBtn.reset();
}

bool ZVListViewController::shouldAutorotateToInterfaceOrientation(platform::InterfaceOrientation) const {
    return ZVUtilities::isIpadApp();
}

// The phone keeps to the two portrait orientations, which matches its single interface file. The
// tablet takes all four and swaps files in willRotateToInterfaceOrientation().
unsigned ZVListViewController::supportedInterfaceOrientations() const {
    if (ZVUtilities::isIpadApp()) return platform::InterfaceOrientationMaskAll;
    return platform::InterfaceOrientationMaskPortrait | platform::InterfaceOrientationMaskPortraitUpsideDown;
}

// On the tablet a rotation builds the screen anew from the other interface file; the phone keeps
// its views.
void ZVListViewController::willRotateToInterfaceOrientation(platform::InterfaceOrientation orientation, double) {
    if (!ZVUtilities::isIpadApp()) {
        if (landscapeOrientation(orientation)) rotationFlag = false;
        return;
    }
    // Must be set before viewDidLoad() below: the status bar still reports the old orientation,
    // and effectiveLandscape() needs the flag to give the new one. Turning from portrait, it then
    // yields landscape and the 1024 wide table.
    rotationFlag = true;
    if (pulldownTableView_) pulldownTableView_->removeFromSuperview();
    auto file = platform::InterfaceFile::load(interfaceFileName(true, landscapeOrientation(orientation)));
    if (!file) return;
    // The order matters: the outlets and the root view must both be the new ones before
    // viewDidLoad() builds the table and places the header on them.
    bindOutlets(*file);
    setView(file->view);
    viewDidLoad();
}

// The header's width is set once more here, when the screen size is that of the finished rotation.
// A phone held in landscape is left out, as its layout stays portrait.
void ZVListViewController::didRotateFromInterfaceOrientation(platform::InterfaceOrientation) {
    if (!ZVUtilities::isIpadApp() && landscapeOrientation(platform::Application::shared().statusBarOrientation())) return;
    Rect header = headerView->frame();
    header.size.width = ZVUtilities::screenSize().width;
    headerView->setFrame(header);
}

// The whole grid is one row; the table is there to carry the refresh control and the scrolling.
long ZVListViewController::tableViewNumberOfRowsInSection(platform::TableView&, long) { return 1; }

// The row is as high as the grid. The value starts at 0, and a later change shows only once the
// table asks again, as after the reload in stopRefresh().
double ZVListViewController::tableViewHeightForRowAtIndexPath(platform::TableView&, platform::IndexPath) { return viewHeight; }

std::shared_ptr<platform::TableViewCell> ZVListViewController::tableViewCellForRowAtIndexPath(platform::TableView& table,
                                                                                              platform::IndexPath) {
    auto cell = table.dequeueReusableCellWithIdentifier("Cell");
    // The scroller is put into the cell only when the cell is made; a reused cell already holds
    // it. A rebuilt screen has a new table with no cells to reuse, so the newly bound scroller
    // gets a cell of its own.
    if (!cell) {
        cell = std::make_shared<platform::TableViewCell>("Cell");
        cell->contentView().setBackgroundColor(platform::Color::whiteColor());
        cell->contentView().addSubview(springBoardScroller);
        Rect frame = cell->frame();
        frame.size.width = table.frame().width();
        cell->setFrame(frame);
    }
    // Set on reused cells too, so the position holds even if the scroller's frame was changed in
    // between. Only y is touched; width and height stay as the layout left them.
    Rect scroller = springBoardScroller->frame();
    scroller.origin.y = listShowcaseMode() ? -50 : -30;
    springBoardScroller->setFrame(scroller);
    return cell;
}

void ZVListViewController::removeToolBarWebViewFromNavController() {
    auto nav = ZVUtilities::getAppDelegate().navController();
    // Checking isViewLoaded() first avoids creating the navigation view merely to search it.
    if (!nav || !nav->isViewLoaded()) return;
    // A copy is walked, as removing a subview changes the list it came from.
    const auto subviews = nav->view().subviews();
    for (const auto& subview : subviews)
        if (dynamic_cast<ZVCustomWebPage*>(subview.get())) subview->removeFromSuperview();
}

void ZVListViewController::showHintMessage() {
    if (listShowcaseMode()) return;
    auto& defaults = platform::UserDefaults::standardUserDefaults();
    // The hint is shown once per installation's defaults, and the flag is stored before the alert
    // goes up, so the next call returns here even if the alert was not answered. Showcase mode
    // returns earlier and leaves the flag unset.
    if (defaults.boolForKey("hintShown")) return;
    defaults.setBool(true, "hintShown");
    defaults.synchronize();
    platform::AlertView::create("",
                                "Tap the app icon to launch the app.\nTo view the app in preview mode, press and hold the "
                                "app icon for three seconds.",
                                nullptr, ZVLocalizedString("Ok"))
        ->show();
}

void ZVListViewController::startActivityIndicatorAnimation(const std::string& name) {
    platform::View& root = view();
    // The search can return the root view itself if it bears the tag, hence the second test. An
    // overlay found is only brought to the front: it keeps its first text, and a different name
    // passed now is not shown.
    if (platform::View* overlay = root.viewWithTag(kLoadingOverlayTag); overlay && overlay != &root) {
        root.bringSubviewToFront(overlay);
        return;
    }
    const platform::Size screen = ZVUtilities::screenSize();
    auto overlay = std::make_shared<platform::View>(Rect{{0, 0}, screen});
    overlay->setTag(kLoadingOverlayTag);
    overlay->setBackgroundColor(platform::Color::blackColor());
    overlay->setAlpha(0.5);
    auto spinner = std::make_shared<platform::ActivityIndicatorView>(platform::ActivityIndicatorViewStyle::WhiteLarge);
    spinner->setCenter({screen.width / 2, screen.height / 2});
    // The text sits below the spinner: on a screen 1024 high the spinner is centred at 512 and the
    // label starts at 562.
    auto label = std::make_shared<platform::Label>(Rect{{0, screen.height * 0.5 + 50}, {screen.width, 50}});
    label->setAutoresizingMask(platform::ViewAutoresizingFlexibleWidth);
    label->setTextColor(platform::Color::whiteColor());
    label->setTextAlignment(platform::TextAlignment::Center);
    label->setFont(platform::Font::systemFont(20));
    label->setBackgroundColor(platform::Color::lightGrayColor());
    label->setText("Loading " + name);
    overlay->addSubview(label);
    overlay->addSubview(spinner);
    spinner->startAnimating();
    root.addSubview(overlay);
}

void ZVListViewController::putBackButtonOverlayForView(platform::View& target) {
    const Rect frame{{target.frame().width() - 80, 10}, {60, 30}};
    // The existing button is looked up in this screen's own view, while the frame is measured from
    // the view passed in. For a target 768 wide the button lies at x 688, leaving 20 points to the
    // right of its 60.
    if (platform::View* existing = view().viewWithTag(kBackButtonTag); existing && existing != &view()) {
        existing->setFrame(frame);
        return;
    }
    // Made as the platform does, but added to no view: nothing changes on screen.
    auto button = std::make_shared<platform::Button>(frame, platform::ButtonType::System);
    button->setTitle("logout");
    button->setTag(kBackButtonTag);
}

std::string ZVListViewController::deviceType() { return ZVEndpoints::current().viewerDeviceType(); }
