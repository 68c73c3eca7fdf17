#pragma once
// The viewer mode's app list: the apps of the signed-in account (or of the showcase account) as
// icon tiles under one header per account, on a grid scroller that sits in the only row of a table
// whose refresh control signs in again and rebuilds the list. A tap launches an app, a long press
// launches it as a preview; sign-out leaves for the sign-in screen.
//
// The views come from the interface files "ZVListViewController" (tablet portrait),
// "ZVListViewController-landscape" and "ZVListViewController_iPhone". Sources by topic:
// +Layout (the grid), +Icons, +Launch, +Refresh (refresh and sign-out).
//
// Main thread only, except the launch record (on "backgroundOperationQueue") and the icon checks
// and stores (on global queues), which hand their results back to the main thread.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "accounts/ZVAppIconView.h"
#include "accounts/ZVAppListLayout.h"
#include "accounts/ZVAppListScreen.h"
#include "networking/ZVAppInfo.h"
#include "networking/ZVOperation.h"
#include "networking/ZVDownloadGate.h"
#include "platform/MainLoop.h"
#include "platform/NotificationCenter.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/InterfaceFile.h"
#include "platform/ui/Label.h"
#include "platform/ui/ProgressView.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"

class ZVListViewController : public platform::ViewController,
                             public ZVAppListScreen,
                             public platform::ScrollViewDelegate,
                             public platform::TableViewDataSource,
                             public platform::TableViewDelegate,
                             public platform::AlertViewDelegate,
                             public ZVOperationDelegate {
public:
    // Alert tags.
    static constexpr int kLogoutAlertTag = 300;
    static constexpr int kLaunchOfflineAlertTag = 305;
    static constexpr int kRefreshFailedAlertTag = 321;
    static constexpr int kFirstRecordIndex = 500;
    static constexpr double kStopRefreshSeconds = 2.5;
    static constexpr double kProgressTickSeconds = 0.2;

    // The screen with the interface file of the device and orientation in force.
    static std::shared_ptr<ZVListViewController> create();
    // The interface file's name for a device kind and orientation.
    static std::string interfaceFileName(bool tablet, bool landscape);
    explicit ZVListViewController(std::string nibName);
    ~ZVListViewController() override;
    std::string className() const override { return "ZVListViewController"; }

    // ---- Outlets (from the interface file) ----
    std::shared_ptr<platform::View> headerView;
    std::shared_ptr<platform::Label> emailLabel;
    std::shared_ptr<platform::Button> logoutBtn;
    std::shared_ptr<platform::Button> refreshBtn;
    std::shared_ptr<platform::ScrollView> springBoardScroller;
    std::shared_ptr<platform::Label> noAccountMessage;
    std::shared_ptr<platform::View> progressOverlayView;
    std::shared_ptr<platform::ProgressView> progressView;
    std::shared_ptr<platform::Label> loadingTextLabel;
    std::shared_ptr<platform::View> refreshView;
    std::shared_ptr<platform::ActivityIndicatorView> refreshActivityIndicator;

    // ---- Properties ----
    const std::vector<ZVAppInfo>& numberOfAppsArray() const { return numberOfAppsArray_; }
    void setNumberOfAppsArray(const std::vector<ZVAppInfo>& apps) override { numberOfAppsArray_ = apps; }
    // Icon URLs being downloaded; absent when none is.
    std::optional<std::map<std::string, int>> downLoadProgressDict;
    std::shared_ptr<platform::Timer> timer;
    bool fromMenu = false;
    void setFromMenu(bool value) override { fromMenu = value; }
    int count = 0;
    bool rotationFlag = false;
    double xMFirstAppOffset = 10;
    double viewHeight = 0;
    std::string accountNameMutable;
    bool mViewAppeared = false;
    std::shared_ptr<platform::TableView> pulldownTableView() const { return pulldownTableView_; }
    std::shared_ptr<platform::RefreshControl> refreshControl() const { return refresh_; }

    // ---- View life ----
    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidUnload() override;
    bool shouldAutorotateToInterfaceOrientation(platform::InterfaceOrientation orientation) const override;
    unsigned supportedInterfaceOrientations() const override;
    void willRotateToInterfaceOrientation(platform::InterfaceOrientation orientation, double duration) override;
    void didRotateFromInterfaceOrientation(platform::InterfaceOrientation fromOrientation) override;
    // Landscape by the status bar, turned over while a rotation rebuilds the screen.
    bool effectiveLandscape() const;

    // ---- Table ----
    long tableViewNumberOfRowsInSection(platform::TableView& tableView, long section) override;
    double tableViewHeightForRowAtIndexPath(platform::TableView& tableView, platform::IndexPath path) override;
    std::shared_ptr<platform::TableViewCell> tableViewCellForRowAtIndexPath(platform::TableView& tableView,
                                                                            platform::IndexPath path) override;

    // ---- Layout (+Layout) ----
    void resetSpringBoardScrollerFrame();
    void createAppIcons();
    void setUpLandscapeOrientation();
    void setUpPortraiteOrientation();
    void drawAppsAltIpad(const std::vector<ZVAppInfo>& apps, int orientation);
    void drawFeaturedAppsAltIpad(const std::vector<ZVAppInfo>& apps, int orientation);
    void drawAppsAlt(const std::vector<ZVAppInfo>& apps, int orientation);
    void drawFeaturedAppsAlt(const std::vector<ZVAppInfo>& apps, int orientation);
    // The build's showcase title table (network id → title) from the Info.plist "ZVShowcaseTitles".
    static std::map<std::string, std::string> showcaseTitles();

    // ---- Other operations ----
    void removeToolBarWebViewFromNavController();
    void showHintMessage();
    void startActivityIndicatorAnimation(const std::string& name);
    void putBackButtonOverlayForView(platform::View& view);
    static std::string deviceType();

    // ---- Icons (+Icons) ----
    // The icon URL for this device, or nothing (also for an address that is not http(s)).
    static std::optional<std::string> requestDeviceForIcons(const ZVAppInfo& app);
    static std::optional<platform::Image> getCachedImageForURLString(const std::optional<std::string>& url);
    void requestAllImagesForPage();
    void getImage(const std::optional<std::string>& url, int appIndex);
    void iconDownloadDidFinish(ZVIconDownloader& operation) override;
    // Stores a downloaded icon (only bytes that make an image), then has `screen` forget its
    // download. On a background thread.
    static void storeImageWithInfo(const std::weak_ptr<platform::ViewController>& screen, const std::string& url,
                                   const std::string& bytes);
    void removeObjectForImageDownloadedeURL(const std::string& url);
    // Asks `url` once and shows the blank icon on `tile` when it is refused (403, 404) or answers
    // nothing.
    void checkIconURL(const std::string& url, const std::shared_ptr<ZVAppIconView>& tile);
    static std::string blankIconName();
    // The images of the bundle that stand in for icons.
    static std::optional<platform::Image> bundleImage(const std::string& name);

    // ---- Launch (+Launch) ----
    void appIconTapped(platform::View& sender);
    void receiveLaunchNotification(const platform::Notification& notification);
    // The launch record, on "backgroundOperationQueue".
    static void sendAnaytics(const ZVAppInfo& app);
    void progressImageOverlay();
    void startCount();
    void updateUI();
    // The record at tag − 500, if any.
    const ZVAppInfo* appForTag(int tag) const;

    // ---- Refresh and sign-out (+Refresh) ----
    void refreshAppsList();
    void stopRefresh();
    // The refresh's answer (status and body), or its failure.
    void refreshDidFinish(const ZVJudgedAnswer& answer);
    void doLogout();
    void clickedButtonAtIndex(platform::AlertView& alert, long buttonIndex) override;
    void showLoginView();
    void showLoginView_Native();
    void animationDidStop(bool finished);

private:
    void bindOutlets(const platform::InterfaceFile& file);
    void applyPlan(const ZVAppListPlan& plan, bool showcase);
    ZVAppListGeometry geometry(bool showcase) const;
    std::shared_ptr<ZVAppIconView> makeOrReuseTile(const ZVAppInfo& app, bool& made);
    void launchApp(std::optional<ZVAppInfo> app);
    void hideRefreshOverlay();

    std::vector<ZVAppInfo> numberOfAppsArray_;
    std::shared_ptr<platform::TableView> pulldownTableView_;
    std::shared_ptr<platform::RefreshControl> refresh_;
    platform::ObserverToken launchObserver_;
    // The tag of the tile whose launch found no network; "TryAgain" launches it again.
    std::optional<int> offlineLaunchTag_;
    bool refreshing_ = false;
    // Lets work that comes back later find out that the screen is gone.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
