/*
 * Sends every trigger, whether a new model, a model event, refresh() or the view about to appear,
 * through updateView(). That may first ask the model to load, then turns on one of spinner, error,
 * empty state or data and switches the other overlays off.
 */
#include "media/KMModelViewController.h"

// The model is shared and may outlive the screen, while its delegate list holds raw pointers.
KMModelViewController::~KMModelViewController() { unbindModel(); }

void KMModelViewController::unbindModel() {
    if (model_) model_->removeDelegate(this);
}

void KMModelViewController::setModel(std::shared_ptr<KMModel> model) {
    if (model == model_) return;
    unbindModel();
    model_ = std::move(model);
    // Lets didLoadModel() run once more, for the new model.
    shownOnce_ = false;
    if (model_) model_->addDelegate(this);
    refresh();
}

void KMModelViewController::refresh() { updateView(); }

std::optional<platform::Error> KMModelViewController::modelError() const {
    return model_ ? model_->loadError() : std::nullopt;
}

void KMModelViewController::updateView() {
    // A load that finishes at once calls back into the update: it runs only once at a time.
    if (updating_) return;
    updating_ = true;
    if (model_ && shouldLoad()) model_->load(KMURLRequestCachePolicyDefault, false);
    else if (model_ && shouldLoadMore() && !model_->isLoading()) model_->load(KMURLRequestCachePolicyDefault, true);
    updating_ = false;

    // Read after the load call: updates nested inside it returned early, so a load that finished
    // at once is shown from here.
    const KMModelViewState state = model_ ? model_->viewState() : KMModelViewState::Empty;
    const bool loadingFirst = state == KMModelViewState::Loading;
    // Without a model this is false, so the empty state shows.
    const bool data = model_ && !loadingFirst && state != KMModelViewState::Error && canShowModel();
    showLoading(loadingFirst);
    showError(!loadingFirst && state == KMModelViewState::Error);
    showEmpty(!loadingFirst && state != KMModelViewState::Error && !data);
    if (!data) return;
    const bool firstTime = !shownOnce_;
    shownOnce_ = true;
    if (firstTime) didLoadModel(true);
    didRefreshModel();
}

void KMModelViewController::viewWillAppear(bool animated) {
    platform::ViewController::viewWillAppear(animated);
    updateView();
}

void KMModelViewController::modelDidStartLoad(KMModel&) { updateView(); }
void KMModelViewController::modelDidFinishLoad(KMModel&) { updateView(); }
void KMModelViewController::modelDidFailLoadWithError(KMModel&, const platform::Error&) { updateView(); }
void KMModelViewController::modelDidChange(KMModel&) { updateView(); }
