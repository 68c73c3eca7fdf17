#pragma once
// The photo browser toolkit's table screen: a table filled by a data source from its model, and
// an overlay for the model's state — "Loading..." with a spinner the first time, the data
// source's empty or error texts (and image) — placed in rectForOverlayView. When the model
// finishes loading (or changes) the table reloads and didRefreshModel is told.
//
// Main thread only.

#include "media/KMModel.h"
#include "media/KMTableViewDataSource.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"

#include <memory>

// The overlay of a state: an image, a title and a subtitle, centred.
class KMTableOverlayView : public platform::View {
public:
    explicit KMTableOverlayView(const platform::Rect& frame);
    std::string className() const override { return "KMTableOverlayView"; }
    void show(const std::string& title, const std::string& subtitle, const std::optional<platform::Image>& image);
    const platform::Label& titleLabel() const { return *title_; }
    const platform::Label& subtitleLabel() const { return *subtitle_; }
    const platform::ImageView& imageView() const { return *image_; }
    void layoutSubviews() override;

private:
    std::shared_ptr<platform::ImageView> image_;
    std::shared_ptr<platform::Label> title_;
    std::shared_ptr<platform::Label> subtitle_;
};

class KMTableViewController : public platform::ViewController,
                              public platform::TableViewDelegate,
                              public KMModelDelegate {
public:
    KMTableViewController();
    ~KMTableViewController() override;
    std::string className() const override { return "KMTableViewController"; }

    platform::TableView& tableView();
    const std::shared_ptr<KMTableViewDataSource>& dataSource() const { return dataSource_; }
    // Binds the data source and its model (this screen becomes one of the model's delegates),
    // reloads the table and shows the model's state.
    void setDataSource(std::shared_ptr<KMTableViewDataSource> dataSource);
    KMModel* model() const { return dataSource_ ? dataSource_->model() : nullptr; }

    double rowHeight() const { return rowHeight_; }
    void setRowHeight(double height);

    // The overlay shown for the model's state, or nil when the data shows.
    KMTableOverlayView* overlayView() const { return overlay_.get(); }
    KMModelViewState shownState() const { return shownState_; }
    // Where the overlay lies: the table's frame.
    virtual platform::Rect rectForOverlayView();
    // Told after the table was filled again from the model.
    virtual void didRefreshModel() {}

    void loadView() override;
    void viewWillAppear(bool animated) override;

    double tableViewHeightForRowAtIndexPath(platform::TableView& tableView, platform::IndexPath path) override;
    void modelDidStartLoad(KMModel& model) override;
    void modelDidFinishLoad(KMModel& model) override;
    void modelDidFailLoadWithError(KMModel& model, const platform::Error& error) override;
    void modelDidChange(KMModel& model) override;

protected:
    // Reloads the table and the overlay from the model.
    void refresh();
    void updateOverlay();

private:
    void unbindModel();

    std::shared_ptr<platform::TableView> tableView_;
    std::shared_ptr<KMTableViewDataSource> dataSource_;
    // The model this screen is a delegate of (kept apart: the data source may change first).
    KMModel* boundModel_ = nullptr;
    std::shared_ptr<KMTableOverlayView> overlay_;
    KMModelViewState shownState_ = KMModelViewState::Loading;
    double rowHeight_ = 44;
};
