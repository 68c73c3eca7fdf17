/*
 * Runs the thumbnail screen. Setting a photo source builds a data source that names this
 * controller as the cells' delegate, so a tapped thumbnail comes back here, is told to the grid's
 * own delegate and may lead to a photo browser being pushed. Row height, top inset and overlay
 * area all follow the current orientation and are worked out again after a turn. Appearing and
 * disappearing switch the loading of thumbnails on and off.
 */
#include "media/KMThumbsViewController.h"

#include "media/KMPhotoViewController.h"
#include "core/ZVUtilities.h"
#include "platform/Log.h"
#include "platform/ui/Application.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationController.h"

namespace {

// The status bar's orientation is also what the data source reads, so row heights and column
// counts agree.
platform::InterfaceOrientation currentOrientation() { return platform::Application::shared().statusBarOrientation(); }

}  // namespace

KMThumbsViewController::KMThumbsViewController() = default;

KMThumbsViewController::KMThumbsViewController(KMThumbsViewControllerDelegate* delegate) { setDelegate(delegate); }

void KMThumbsViewController::setDelegate(KMThumbsViewControllerDelegate* delegate) {
    delegate_ = delegate;
    // Clearing the delegate leaves a back button set earlier in place.
    if (!delegate_) return;
    auto button = std::make_shared<platform::Button>(platform::ButtonType::Custom);
    button->setFrame(platform::Rect{0, 0, 30, 30});
    button->setBackgroundImage(platform::Image::named("back-icon-zelvo.png"));
    button->addAction([this](platform::Control&) { backAction(); }, platform::ControlEventTouchUpInside);
    navigationItem().setLeftBarButtonItem(std::make_shared<platform::BarButtonItem>(button));
}

void KMThumbsViewController::backAction() {
    if (auto* navigation = navigationController()) navigation->popViewControllerAnimated(true);
}

void KMThumbsViewController::setPhotoSource(std::shared_ptr<KMPhotoSource> source) {
    // Setting the same source again keeps the present data source and title.
    if (source == photoSource_) return;
    photoSource_ = std::move(source);
    setTitle(photoSource_ ? photoSource_->title() : "");
    setDataSource(createDataSource());
}

std::shared_ptr<KMThumbsDataSource> KMThumbsViewController::createDataSource() {
    return std::make_shared<KMThumbsDataSource>(photoSource_, this);
}

void KMThumbsViewController::didRefreshModel() {
    KMTableViewController::didRefreshModel();
    // The title is read again because a refresh may have changed what the source reports.
    if (photoSource_) setTitle(photoSource_->title());
}

double KMThumbsViewController::barsHeight() const {
    const double status = platform::Application::shared().statusBarFrame().size.height;
    // A 20 point status bar gives 20 + 44 = 64 upright and 20 + 33 = 53 lying.
    return status + (platform::isLandscape(currentOrientation()) ? kLandscapeBarHeight : kPortraitBarHeight);
}

platform::Rect KMThumbsViewController::rectForOverlayView() {
    platform::Rect rect = KMTableViewController::rectForOverlayView();
    const double bars = barsHeight();
    // Moves the overlay below the bars and takes the same height off, so its bottom edge stays put
    // when the table starts at 0: with bars of 64, a rect at 0 and 480 high becomes one at 64 and
    // 416 high.
    rect.origin.y += bars - tableView().frame().origin.y;
    rect.size.height -= bars;
    return rect;
}

double KMThumbsViewController::rowHeightForOrientation() const {
    if (!ZVUtilities::isIpadApp()) return 80;
    // Thumbnail plus gap: 154 + 14 lying and 175 + 14 upright. These must change together with the
    // sizes the data source hands out.
    return platform::isLandscape(currentOrientation()) ? 168 : 189;
}

void KMThumbsViewController::loadView() {
    // The base goes first, since the lines below already use the table view.
    KMTableViewController::loadView();
    const bool tablet = ZVUtilities::isIpadApp();
    setRowHeight(rowHeightForOrientation());
    tableView().setBackgroundColor(tablet ? platform::Color::withWhite(89.0 / 255) : platform::Color::whiteColor());
    tableView().setSeparatorColor(std::nullopt);
    updateTableLayout();
}

void KMThumbsViewController::updateTableLayout() {
    platform::EdgeInsets insets;
    // Rows start beneath the bars with 12 points to spare: bars of 64 give an inset of 76.
    insets.top = barsHeight() + 4 + 8;
    tableView().setContentInset(insets);
}

void KMThumbsViewController::didRotateFromInterfaceOrientation(platform::InterfaceOrientation fromOrientation) {
    KMTableViewController::didRotateFromInterfaceOrientation(fromOrientation);
    // Phone rows are 80 high either way, so only the tablet needs a new height.
    if (ZVUtilities::isIpadApp()) setRowHeight(rowHeightForOrientation());
    updateTableLayout();
    // A turn can change the column count and with it the photo each row starts from, so the rows
    // are asked for again once height and inset are right.
    tableView().reloadData();
}

bool KMThumbsViewController::shouldAutorotateToInterfaceOrientation(platform::InterfaceOrientation orientation) const {
    if (ZVUtilities::isIpadApp()) return true;
    return orientation != platform::InterfaceOrientation::PortraitUpsideDown;
}

void KMThumbsViewController::suspendLoadingThumbnails(bool suspended) {
    // The isViewLoaded test keeps this from reaching for the table before the view exists.
    if (!photoSource_ || photoSource_->maxPhotoIndex() < 0 || !isViewLoaded()) return;
    for (long row = 0; row < tableView().numberOfRows(); ++row)
        if (auto* cell = dynamic_cast<KMThumbsTableViewCell*>(tableView().cellForRowAtIndexPath({0, row}).get()))
            cell->suspendLoading(suspended);
}

void KMThumbsViewController::viewDidAppear(bool animated) {
    KMTableViewController::viewDidAppear(animated);
    suspendLoadingThumbnails(false);
}

void KMThumbsViewController::viewDidDisappear(bool animated) {
    // Loading stops before the base handles the disappearance, mirroring viewDidAppear, where it
    // resumes after the base.
    suspendLoadingThumbnails(true);
    KMTableViewController::viewDidDisappear(animated);
}

void KMThumbsViewController::thumbsTableViewCellDidSelectPhoto(KMThumbsTableViewCell&, const std::shared_ptr<KMPhoto>& photo) {
    // The delegate may let the grid go; keep it for the rest of the call.
    auto keep = shared_from_this();
    // Without a delegate a tap does nothing; no browser is opened either.
    if (!delegate_) return;
    delegate_->thumbsViewControllerDidSelectPhoto(*this, photo);
    // The delegate hears of the pick before it is asked about navigation, so it is told even when
    // it then declines.
    if (!delegate_->thumbsViewControllerShouldNavigateToPhoto(*this, photo)) return;
    if (!photo || !photoSource_) return;
    if (auto* navigation = navigationController()) navigation->pushViewController(createPhotoViewController(photo), true);
}

std::shared_ptr<KMPhotoViewController> KMThumbsViewController::createPhotoViewController(const std::shared_ptr<KMPhoto>& photo) {
    // The browser gets the grid's own source, not a copy, so both work on the same set of photos.
    auto browser = std::make_shared<KMPhotoViewController>(photoSource_);
    browser->setCenterPhoto(photo);
    return browser;
}
