#pragma once
// The paged grid of the account's apps: twenty icons a page, each opening its app when tapped,
// with a sign-out button (tag 250), a page control (tag 123) when there is more than one page, and
// a waiting overlay (tag 1113) while an app starts. Icons come through the facade's icon queue
// into the "SpringBoard" cache folder. The older form of the app list screen.
//
// Main thread only.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "networking/ZVAppInfo.h"
#include "networking/ZVOperation.h"
#include "platform/Values.h"
#include "platform/ui/PageControl.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/ViewController.h"

class ZVSpringBoardViewController : public platform::ViewController,
                                    public platform::ScrollViewDelegate,
                                    public ZVOperationDelegate {
public:
    static constexpr int kPageControlTag = 123;
    static constexpr int kSignOutTag = 250;
    static constexpr int kWaitingOverlayTag = 1113;
    static constexpr int kFirstIndex = 500;
    static constexpr int kAppsPerPage = 20;

    // ---- the geometry (pure) -------------------------------------------------------------------
    struct Frames {
        platform::Size view;
        platform::Size scroller;
    };
    static Frames framesFor(bool tablet, bool landscape);
    static long pageCount(size_t apps);
    // "ROW" and "COLUMNS" for `n` apps on a page.
    static platform::Json gridForCount(long n);
    // Rows and columns as drawn: the larger number as rows in portrait, as columns in landscape.
    static std::pair<long, long> drawnGrid(long n, bool landscape);
    static double cellSide(bool tablet) { return tablet ? 170 : 80; }
    // The cells of page `page` holding `n` apps, row by row, in the scroller's coordinates.
    static std::vector<platform::Rect> cellFrames(long page, long n, bool tablet, bool landscape, platform::Size scroller);

    explicit ZVSpringBoardViewController(std::string nibName = {});
    ~ZVSpringBoardViewController() override;
    std::string className() const override { return "ZVSpringBoardViewController"; }

    std::shared_ptr<platform::ScrollView> springBoardScroller;
    std::vector<ZVAppInfo> numberOfAppsArray;
    std::map<long, platform::Json> layOutDict;
    std::optional<std::map<std::string, int>> downLoadProgressDict;
    bool mViewAppeared = false;
    // Runs a tapped app's launch; empty: the application delegate's requestDataForAppLaunch.
    std::function<void()> launchRequested;

    void appIconTapped(int tag);
    void showLoginView();
    void showLoginView_Native();
    void appsJsonDataDidFinish(const std::string& url, const std::string& data);
    void iconDownloadDidFinish(ZVIconDownloader& operation) override;
    // The icon arrival with its parts (the operation's index, address, bytes or failure).
    void iconArrived(int operationIndex, const std::string& url, const std::optional<std::string>& bytes, bool failed);
    void layoutForOrientation(bool landscape);
    void drawAppsForPage(long page, bool landscape);
    platform::Json setLayoutForPage(long page);
    long getNumberOfAppsForPage(long page) const;
    void requestAllImagesForPage(long page);
    void putPageIndicator();
    void showWaitingOverlay(const std::string& text);

    void loadView() override;
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void viewDidUnload() override;
    unsigned supportedInterfaceOrientations() const override;
    bool shouldAutorotate() const override { return true; }
    bool shouldAutorotateToInterfaceOrientation(platform::InterfaceOrientation orientation) const override;
    void willRotateToInterfaceOrientation(platform::InterfaceOrientation orientation, double duration) override;
    void scrollViewDidEndDecelerating(platform::ScrollView& scrollView) override;

private:
    long currentPage() const;
    void addSignOutButton();
    void placeSignOutButton();
    const ZVAppInfo* appForIndex(int index) const;
    void launch();

    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
