#pragma once
// The thumbnail grid: every photo of a photo source as rows of square thumbnails. A picked
// thumbnail is told to the grid's delegate; unless the delegate declines, the grid then opens
// the photo itself in a photo browser. A back button pops the grid. Thumbnails load only while the grid shows.
//
// Made by the screen factory (ZVScreenFactory::thumbsScreen). Main thread only.

#include "media/KMPhoto.h"
#include "media/KMTableViewController.h"
#include "media/KMThumbsDataSource.h"
#include "media/KMThumbsTableViewCell.h"

#include <memory>

class KMPhotoViewController;
class KMThumbsViewController;

class KMThumbsViewControllerDelegate {
public:
    virtual ~KMThumbsViewControllerDelegate() = default;
    virtual void thumbsViewControllerDidSelectPhoto(KMThumbsViewController& grid, const std::shared_ptr<KMPhoto>& photo) = 0;
    virtual bool thumbsViewControllerShouldNavigateToPhoto(KMThumbsViewController& /*grid*/,
                                                           const std::shared_ptr<KMPhoto>& /*photo*/) {
        return true;
    }
};

class KMThumbsViewController : public KMTableViewController, public KMThumbsTableViewCellDelegate {
public:
    // The height of the navigation bar over the grid, upright and lying.
    static constexpr double kPortraitBarHeight = 44;
    static constexpr double kLandscapeBarHeight = 33;

    KMThumbsViewController();
    explicit KMThumbsViewController(KMThumbsViewControllerDelegate* delegate);
    std::string className() const override { return "KMThumbsViewController"; }

    KMThumbsViewControllerDelegate* delegate() const { return delegate_; }
    // With a delegate the navigation bar gets the back button (30 × 30, "back-icon-zelvo.png").
    void setDelegate(KMThumbsViewControllerDelegate* delegate);
    const std::shared_ptr<KMPhotoSource>& photoSource() const { return photoSource_; }
    // A new source becomes the title and the table's data source.
    void setPhotoSource(std::shared_ptr<KMPhotoSource> source);
    std::shared_ptr<KMThumbsDataSource> createDataSource();
    // A photo browser over the grid's source, centred on `photo` (when the delegate lets the grid
    // open the picked photo itself).
    std::shared_ptr<KMPhotoViewController> createPhotoViewController(const std::shared_ptr<KMPhoto>& photo);

    // Visible rows stop (YES) or go on (NO) loading their thumbnails, once the source has photos.
    void suspendLoadingThumbnails(bool suspended);
    // Pops the grid (the back button's action).
    void backAction();
    // Status bar and bars over the grid: the status bar's height plus the bar's.
    double barsHeight() const;

    void loadView() override;
    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void didRefreshModel() override;
    platform::Rect rectForOverlayView() override;
    bool shouldAutorotateToInterfaceOrientation(platform::InterfaceOrientation orientation) const override;
    void didRotateFromInterfaceOrientation(platform::InterfaceOrientation fromOrientation) override;
    platform::StatusBarStyle preferredStatusBarStyle() const override { return platform::StatusBarStyle::LightContent; }

    void thumbsTableViewCellDidSelectPhoto(KMThumbsTableViewCell& cell, const std::shared_ptr<KMPhoto>& photo) override;

private:
    void updateTableLayout();
    double rowHeightForOrientation() const;

    std::shared_ptr<KMPhotoSource> photoSource_;
    KMThumbsViewControllerDelegate* delegate_ = nullptr;
};
