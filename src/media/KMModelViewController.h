#pragma once
// The photo browser toolkit's model screen: a screen that shows one model and picks what it shows
// from the model's state. Whenever the model loads, finishes, fails or changes (and when the screen
// is about to appear) the screen runs its update: it asks the model to load when it should, then
// shows a spinner while the model loads for the first time, the data once it can show the model,
// an error when the last load failed, or the empty state. Subclasses override the hooks.
//
// Main thread only.

#include "media/KMModel.h"
#include "platform/ui/ViewController.h"

#include <memory>
#include <optional>

class KMModelViewController : public platform::ViewController, public KMModelDelegate {
public:
    KMModelViewController() = default;
    ~KMModelViewController() override;
    std::string className() const override { return "KMModelViewController"; }

    const std::shared_ptr<KMModel>& model() const { return model_; }
    // Binds the model (this screen becomes one of its delegates) and runs the update.
    void setModel(std::shared_ptr<KMModel> model);
    // Runs the update again.
    void refresh();
    // The last load's failure of the model, if any.
    std::optional<platform::Error> modelError() const;

    // ---- hooks ----
    virtual bool shouldLoad() { return model_ && !model_->isLoaded() && !model_->isLoading(); }
    virtual bool shouldLoadMore() { return false; }
    virtual bool canShowModel() { return true; }
    // The model has been shown again.
    virtual void didRefreshModel() {}
    // The model has loaded; `firstTime` when it had not been shown before.
    virtual void didLoadModel(bool /*firstTime*/) {}
    virtual void showLoading(bool /*show*/) {}
    virtual void showEmpty(bool /*show*/) {}
    virtual void showError(bool /*show*/) {}

    void viewWillAppear(bool animated) override;

    void modelDidStartLoad(KMModel& model) override;
    void modelDidFinishLoad(KMModel& model) override;
    void modelDidFailLoadWithError(KMModel& model, const platform::Error& error) override;
    void modelDidChange(KMModel& model) override;

protected:
    void updateView();

private:
    void unbindModel();

    std::shared_ptr<KMModel> model_;
    bool shownOnce_ = false;
    bool updating_ = false;
};
