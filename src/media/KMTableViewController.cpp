/*
 * Keeps a table and a state overlay in step with the model behind the current data source. Model
 * callbacks arrive here as a delegate: a finished load or a change goes through refresh, which
 * reloads the table, while a start or a failure touches only the overlay. updateOverlay turns the
 * model's view state into texts from the data source, or removes the overlay when there is data.
 * The data source may be set before or after the view loads.
 */
#include "media/KMTableViewController.h"

#include "platform/ui/Application.h"

KMTableOverlayView::KMTableOverlayView(const platform::Rect& frame)
    : platform::View(frame),
      image_(std::make_shared<platform::ImageView>()),
      title_(std::make_shared<platform::Label>()),
      subtitle_(std::make_shared<platform::Label>()) {
    setBackgroundColor(platform::Color::clearColor());
    title_->setFont(platform::Font::boldSystemFont(18));
    title_->setTextAlignment(platform::TextAlignment::Center);
    title_->setTextColor(platform::Color::darkGrayColor());
    subtitle_->setFont(platform::Font::systemFont(14));
    subtitle_->setTextAlignment(platform::TextAlignment::Center);
    subtitle_->setTextColor(platform::Color::grayColor());
    subtitle_->setNumberOfLines(0);
    addSubview(image_);
    addSubview(title_);
    addSubview(subtitle_);
}

void KMTableOverlayView::show(const std::string& title, const std::string& subtitle,
                              const std::optional<platform::Image>& image) {
    title_->setText(title);
    subtitle_->setText(subtitle);
    image_->setImage(image);
    // layoutSubviews reads this flag to decide whether the image takes up room, hence the layout
    // request below.
    image_->setHidden(!image);
    setNeedsLayout();
}

void KMTableOverlayView::layoutSubviews() {
    platform::View::layoutSubviews();
    const platform::Size size = bounds().size;
    const double imageSide = image_->isHidden() ? 0 : 100;
    // The block is image, 30 for the title and 40 for the subtitle. In a height of 400 with an
    // image it is 170, so y starts at 115 and the title at 215; without one it is 70 and the title
    // starts at 165. A view shorter than the block starts at 0.
    const double block = imageSide + 30 + 40;
    double y = std::max(0.0, (size.height - block) / 2);
    image_->setFrame(platform::Rect{(size.width - imageSide) / 2, y, imageSide, imageSide});
    y += imageSide;
    title_->setFrame(platform::Rect{0, y, size.width, 30});
    subtitle_->setFrame(platform::Rect{20, y + 30, std::max(0.0, size.width - 40), 40});
}

KMTableViewController::KMTableViewController() = default;

KMTableViewController::~KMTableViewController() { unbindModel(); }

platform::TableView& KMTableViewController::tableView() {
    // Called for its side effect: it makes loadView run, which creates tableView_.
    view();
    return *tableView_;
}

void KMTableViewController::loadView() {
    const platform::Rect frame = platform::Application::shared().applicationFrame();
    auto root = std::make_shared<platform::View>(frame);
    root->setAutoresizingMask(platform::ViewAutoresizingFlexibleWidth | platform::ViewAutoresizingFlexibleHeight);
    tableView_ = std::make_shared<platform::TableView>(platform::Rect{{0, 0}, frame.size});
    tableView_->setAutoresizingMask(platform::ViewAutoresizingFlexibleWidth | platform::ViewAutoresizingFlexibleHeight);
    tableView_->setTableDelegate(this);
    // Picks up a data source that was set before the view existed.
    tableView_->setDataSource(dataSource_.get());
    root->addSubview(tableView_);
    setView(root);
}

void KMTableViewController::setDataSource(std::shared_ptr<KMTableViewDataSource> dataSource) {
    // Must come before the assignment, since the old data source may be what keeps the bound model
    // alive.
    unbindModel();
    dataSource_ = std::move(dataSource);
    if ((boundModel_ = model())) boundModel_->addDelegate(this);
    // The table gets a raw pointer, so it needs the new one before refresh reloads it.
    if (tableView_) tableView_->setDataSource(dataSource_.get());
    refresh();
}

void KMTableViewController::unbindModel() {
    if (boundModel_) boundModel_->removeDelegate(this);
    boundModel_ = nullptr;
}

void KMTableViewController::setRowHeight(double height) {
    rowHeight_ = height;
    if (tableView_) tableView_->reloadData();
}

void KMTableViewController::viewWillAppear(bool animated) {
    platform::ViewController::viewWillAppear(animated);
    // A model that still reports itself as not loaded is asked again at each appearance.
    if (KMModel* source = model(); source && !source->isLoaded() && !source->isLoading())
        source->load(KMURLRequestCachePolicyDefault, false);
    updateOverlay();
}

platform::Rect KMTableViewController::rectForOverlayView() { return tableView().frame(); }

double KMTableViewController::tableViewHeightForRowAtIndexPath(platform::TableView&, platform::IndexPath) {
    return rowHeight_;
}

// didRefreshModel comes last, so an override sees the table and overlay already updated; it is
// called even before the view loads.
void KMTableViewController::refresh() {
    if (tableView_) tableView_->reloadData();
    updateOverlay();
    didRefreshModel();
}

void KMTableViewController::updateOverlay() {
    KMModel* source = model();
    // Recorded before the view check, so shownState is current even while no view is loaded.
    shownState_ = source ? source->viewState() : KMModelViewState::Empty;
    // Without this return, rectForOverlayView would load the view through tableView().
    if (!isViewLoaded()) return;
    if (shownState_ == KMModelViewState::Data || !dataSource_) {
        if (overlay_) overlay_->removeFromSuperview();
        overlay_.reset();
        return;
    }
    if (!overlay_) overlay_ = std::make_shared<KMTableOverlayView>(rectForOverlayView());
    // An overlay kept from an earlier state takes the current rectangle, which may have changed
    // since it was created.
    overlay_->setFrame(rectForOverlayView());
    switch (shownState_) {
        case KMModelViewState::Loading:
            overlay_->show(dataSource_->titleForLoading(false), "", std::nullopt);
            break;
        case KMModelViewState::Empty:
            overlay_->show(dataSource_->titleForEmpty(), dataSource_->subtitleForEmpty(), dataSource_->imageForEmpty());
            break;
        case KMModelViewState::Error: {
            // source is not null here: without a model the state is Empty.
            const platform::Error error = source->loadError().value_or(platform::Error{});
            overlay_->show(dataSource_->titleForError(error), dataSource_->subtitleForError(error),
                           dataSource_->imageForError(error));
            break;
        }
        case KMModelViewState::Data:
            break;
    }
    if (!overlay_->superview()) view().addSubview(overlay_);
}

void KMTableViewController::modelDidStartLoad(KMModel&) { updateOverlay(); }
void KMTableViewController::modelDidFinishLoad(KMModel&) { refresh(); }
void KMTableViewController::modelDidFailLoadWithError(KMModel&, const platform::Error&) { updateOverlay(); }
void KMTableViewController::modelDidChange(KMModel&) { refresh(); }
